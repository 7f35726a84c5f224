#pragma once

class QUrl;
class QWidget;

namespace lucor {

// Opens an address outside the program, with the desktop's handler for it
// (a web browser for a web address). When nothing opens it, the user is
// told so in a message box that names the address; whether it opened.
bool OpenExternalLink(const QUrl& address, QWidget* parent);

} // namespace lucor

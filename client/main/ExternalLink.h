#pragma once

class QProcess;
class QUrl;
class QWidget;

namespace lucor {

// Opens an address outside the program by handing it to the desktop's
// opener ("xdg-open" on the search path), without waiting for it or for the
// browser it starts. When there is no opener, it cannot start or it ends in
// failure, a message box over the parent names the address. Returns the
// running opener, which deletes itself once it has ended, or null when none
// could be started.
QProcess* OpenExternalLink(const QUrl& address, QWidget* parent);

} // namespace lucor

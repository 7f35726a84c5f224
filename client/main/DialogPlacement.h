#pragma once

class QWidget;

namespace lucor {

// Places a dialog before it is shown: centred over its parent's window, as
// Qt places it, then moved (and if need be made smaller) to lie wholly in
// the available area of the screen that shows that window. A dialog without
// a parent is placed on the primary screen.
void PlaceOnParentScreen(QWidget& dialog);

} // namespace lucor

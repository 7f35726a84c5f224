#pragma once

class QWidget;

namespace lucor {

// Places a dialog before it is shown: centred over its parent's window, as
// Qt places it, then moved (and if need be made smaller) to lie wholly in
// the available area of the screen that shows that window. A dialog without
// a parent is placed on the primary screen. It is placed again as it is
// shown, at the size its layout gives it then, and a dialog that grows while
// shown is moved back inside that area.
void PlaceOnParentScreen(QWidget& dialog);

} // namespace lucor

#pragma once

class QWidget;

namespace lucor {

// Return or Enter that picks an item of an open drop-down list below window
// only picks it: no shortcut of the window sees that key.
void KeepPickKeysInDropDowns(QWidget& window);

} // namespace lucor

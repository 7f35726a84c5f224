#pragma once

namespace lucor {

// The program's look, set before the application object is made:
// "plastique", or Fusion where that style's plugin is not installed.
void SetProgramStyle();

} // namespace lucor

#pragma once

#include "main/LucorHandles.h"

namespace lucor {

// How the main window and its parameter panels are told which controller to
// show and when to store their values into it.
class ILuObserver
{
public:
    // A controller was selected: build the per-controller widgets.
    virtual void AttachController(ILuController controller) = 0;
    // It is no longer selected: remove those widgets and forget it.
    virtual void DetachController(ILuController controller) = 0;
    // Copy the controller's values from the library into the widgets.
    virtual void ShowControllerValues(ILuController controller) = 0;
    // Store the widget values into the controller; they reach the device with
    // the next write.
    virtual void ApplyToController(ILuController controller) = 0;

protected:
    ~ILuObserver() = default;
};

} // namespace lucor

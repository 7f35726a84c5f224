#pragma once

// The tests' stand-in controller with what the status and lighthead pages
// show: identity, status values and one lighthead with its identity. All
// else is the stand-in of the window tests, which it wraps.

#include "CFakeController.h"

#include <memory>
#include <string>

namespace lucor::test {

struct PageState
{
    std::string vendor = "Vantrel";
    std::string uniqueAddress;
    std::string serialNumber;
    std::string firmwareVersion;
    std::string hardwareVersion;
    double temperature = 0;
    double inputVoltage = 0;
    double maxInputPower = 0;
    int faultCode = 0;
    bool autoDetectable = true;

    bool hasLighthead = false;
    std::string lightVendor;
    std::string lightModel;
    std::string lightSerial;
    std::string lightId;

    // What the program did.
    int connects = 0;
    int disconnects = 0;
};

class CPageController
{
public:
    CPageController();
    ~CPageController();
    CPageController(const CPageController&) = delete;
    CPageController& operator=(const CPageController&) = delete;

    FakeControllerState& Base();
    PageState& Page();
    void* Handle() const;

private:
    class CImpl;
    CFakeController m_base;
    std::unique_ptr<CImpl> m_impl;
};

} // namespace lucor::test

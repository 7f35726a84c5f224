#pragma once

#include "controllers/CLuControllerNWLUxBase.h"

namespace lucor {

// The controller class the discovery creates for every controller it finds,
// over a TCP connection or a serial port.
class CLuControllerNWLUX : public CLuControllerNWLUxBase
{
public:
    using CLuControllerNWLUxBase::CLuControllerNWLUxBase;

    // "vantrel/" + model + ".htm", the model made a safe file name.
    std::string GetDescriptionFileName() override;
    // Firmware 1.3 and later offer the trigger-active states; once seen, the
    // support is kept.
    void SetVersions(const std::string& firmware, const std::string& hardware) override;
};

} // namespace lucor

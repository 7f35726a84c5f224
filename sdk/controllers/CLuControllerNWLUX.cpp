#include "controllers/CLuControllerNWLUX.h"

#include "controllers/WireValues.h"

namespace lucor {

namespace {

constexpr const char* DESCRIPTION_FOLDER = "vantrel/";
constexpr const char* DESCRIPTION_SUFFIX = ".htm";
constexpr double TRIGGER_ACTIVE_FIRMWARE = 1.3;
constexpr char REPLACEMENT = '_';

// The model text is the device's: it must not lead out of the folder, so
// separators, control characters and ".." are replaced.
std::string SafeFileName(const std::string& text)
{
    std::string name = text;
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            c = REPLACEMENT;
    }
    for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name.replace(at, 2, 2, REPLACEMENT);
    return name;
}

} // namespace

std::string CLuControllerNWLUX::GetDescriptionFileName()
{
    return DESCRIPTION_FOLDER + SafeFileName(m_model) + DESCRIPTION_SUFFIX;
}

void CLuControllerNWLUX::SetVersions(const std::string& firmware, const std::string& hardware)
{
    CLuControllerNWLUxBase::SetVersions(firmware, hardware);
    if (LeadingNumber(firmware) >= TRIGGER_ACTIVE_FIRMWARE)
        m_triggerActiveAvailable = true;
}

} // namespace lucor

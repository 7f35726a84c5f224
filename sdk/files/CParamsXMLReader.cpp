/*
 * Reads a parameter file and applies it to a controller. Parsing walks the running mode, the
 * timing (edge and trigger inputs) and the physical outputs, turning each recognised element into
 * a setter closure queued in m_setters rather than acting at once. Only after the whole document
 * reads without error is the controller reset to its defaults and the setters run in document
 * order, so a damaged file changes nothing and an element given twice ends at its later value.
 * Unknown elements are skipped along with their contents.
 */
#include "files/CParamsXMLReader.h"

#include "api/LucorAssert.h"
#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "files/ParamsXMLTags.h"
#include "model/IRangeValue.h"

#include <QRegularExpression>
#include <QString>

#include <climits>
#include <cmath>
#include <utility>

namespace lucor {

namespace {

bool Is(const QStringRef& name, const char* tag)
{
    return name == QLatin1String(tag);
}

int RunningModeOfText(const QString& text)
{
    for (const params_xml::ModeText& entry : params_xml::RUNNING_MODES) {
        if (text == QLatin1String(entry.text))
            return entry.mode;
    }
    // Text that matches no table entry selects mode 1.
    return 1;
}

} // namespace

CParamsXMLReader::CParamsXMLReader(ILuController* controller) : m_controller(controller)
{
    LUCOR_ASSERT(m_controller);
}

bool CParamsXMLReader::Read(QIODevice* device)
{
    if (!m_controller)
        return false;
    setDevice(device);
    // Drops setters left by an earlier read that failed, since that read returned before clearing
    // them.
    m_setters.clear();

    if (ReadRoot(params_xml::FILE_KIND)) {
        ReadParams();
        ReadToEnd();
    }
    if (!ReadWhole())
        return false;
    // The reset comes first so that parameters absent from the file end at their defaults rather
    // than keeping their old values.
    m_controller->ResetParamsToDefault();
    for (const std::function<void()>& set : m_setters)
        set();
    m_setters.clear();
    return true;
}

void CParamsXMLReader::Later(std::function<void()> set)
{
    m_setters.push_back(std::move(set));
}

void CParamsXMLReader::ReadParams()
{
    // The pointer is captured by value, so the closures do not depend on the reader's members.
    ILuController* controller = m_controller;
    while (readNextStartElement()) {
        if (Is(name(), params_xml::RUNNING_MODE)) {
            const int mode = RunningModeOfText(Text());
            Later([controller, mode] { controller->SetRunningMode(mode); });
        } else if (Is(name(), params_xml::TIMING)) {
            ReadTiming();
        } else if (Is(name(), params_xml::PHYS_OUTPUT)) {
            ReadPhysOutput();
        } else {
            skipCurrentElement();
        }
    }
}

void CParamsXMLReader::ReadTiming()
{
    ILuTiming* timing = m_controller->GetTiming();
    while (readNextStartElement()) {
        if (Is(name(), params_xml::TRIGGER_EDGE)) {
            // Only the positive text gives edge 1; any other text, empty included, gives 2.
            const int edge = Text() == QLatin1String(params_xml::POSITIVE_EDGE) ? 1 : 2;
            Later([timing, edge] { timing->SetTriggerEdge(edge); });
        } else if (Is(name(), params_xml::TRIGGER_INPUT)) {
            ReadTriggerInput();
        } else {
            skipCurrentElement();
        }
    }
}

void CParamsXMLReader::ReadTriggerInput()
{
    // These are the defaults for absent elements: an input without an index applies to input 0,
    // one without a mode is disabled, and its times are 0.
    int index = 0;
    bool enabled = false;
    double delay = 0.0;
    double onTime = 0.0;
    double offTime = 0.0;
    while (readNextStartElement()) {
        if (Is(name(), params_xml::TRIGGER_INDEX))
            index = IntegerText();
        else if (Is(name(), params_xml::TRIGGER_MODE))
            enabled = Text() == QLatin1String(params_xml::ENABLED);
        else if (Is(name(), params_xml::DELAY_TIME))
            delay = NumberText();
        else if (Is(name(), params_xml::ON_TIME))
            onTime = NumberText();
        else if (Is(name(), params_xml::OFF_TIME))
            offTime = NumberText();
        else
            skipCurrentElement();
    }
    ILuTiming* timing = m_controller->GetTiming();
    // Indexes are checked against the input count while parsing, and an out-of-range input is
    // dropped together with its values.
    if (index < 0 || index >= timing->GetTriggerInputCount())
        return;
    // Mode 1 is written for an enabled input and 0 otherwise, before the three times.
    Later([timing, index, enabled, delay, onTime, offTime] {
        timing->SetTriggerMode(index, enabled ? 1 : 0);
        timing->GetTriggerDelayTime(index)->SetValue(delay);
        timing->GetTriggerOnTime(index)->SetValue(onTime);
        timing->GetTriggerOffTime(index)->SetValue(offTime);
    });
}

void CParamsXMLReader::ReadPhysOutput()
{
    while (readNextStartElement()) {
        if (Is(name(), params_xml::CURRENT_OUTPUT))
            ReadCurrentOutput();
        else if (Is(name(), params_xml::VOLTAGE_OUTPUT))
            ReadVoltageOutput();
        else
            skipCurrentElement();
    }
}

void CParamsXMLReader::ReadCurrentOutput()
{
    int channel = 0;
    double current = 0.0;
    // A channel without a trigger element is tied to trigger input 0.
    int trigger = 0;
    while (readNextStartElement()) {
        if (Is(name(), params_xml::CHANNEL_INDEX))
            channel = IntegerText();
        else if (Is(name(), params_xml::CURRENT))
            current = NumberText();
        else if (Is(name(), params_xml::TRIGGER_INDEX))
            trigger = IntegerText();
        else
            skipCurrentElement();
    }
    ILuPhysOutput* output = m_controller->GetPhysOutput();
    if (channel < 0 || channel >= output->GetCurrentOutputsCount())
        return;
    Later([output, channel, current, trigger] {
        output->GetCurrentOutputParams(channel)->SetValue(current);
        output->SetTriggerIndex(channel, trigger);
    });
}

void CParamsXMLReader::ReadVoltageOutput()
{
    int supply = 0;
    double voltage = 0.0;
    // Autosense is on only when the text equals the true text exactly.
    bool autosense = false;
    while (readNextStartElement()) {
        if (Is(name(), params_xml::SUPPLY_INDEX))
            supply = IntegerText();
        else if (Is(name(), params_xml::VOLTAGE))
            voltage = NumberText();
        else if (Is(name(), params_xml::AUTOSENSE))
            autosense = Text() == QLatin1String(params_xml::TRUE_TEXT);
        else
            skipCurrentElement();
    }
    ILuPhysOutput* output = m_controller->GetPhysOutput();
    if (supply < 0 || supply >= output->GetVoltageOutputsCount())
        return;
    Later([output, supply, voltage, autosense] {
        output->GetVoltageOutputParams(supply)->SetValue(voltage);
        output->SetVoltageOutputAutosense(supply, autosense);
    });
}

QString CParamsXMLReader::Text()
{
    return readElementText(SkipChildElements);
}

// Text that is not a number counts as 0; QString's conversions ignore the
// locale. A number beyond int saturates, so it stays out of every index range.
int CParamsXMLReader::IntegerText()
{
    const QString text = Text().trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // toLongLong fails both on garbage and on overflow, and the pattern tells these apart:
    // "-99999999999999999999" gives INT_MIN, while "12abc" gives 0.
    if (!ok) {
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(text).hasMatch())
            return 0;
        return text.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    }
    // A value such as 3000000000 saturates to INT_MAX and so fails every count check.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double CParamsXMLReader::NumberText()
{
    // A non-finite result counts as 0, so no setter receives infinity or NaN.
    const double value = Text().trimmed().toDouble();
    return std::isfinite(value) ? value : 0.0;
}

} // namespace lucor

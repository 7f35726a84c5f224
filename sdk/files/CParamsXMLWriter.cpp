/*
 * Turns one controller's held parameters into a parameter file. Write binds the device and emits,
 * in this fixed order, the prolog, the DTD, the versioned root, the running mode, the timing block
 * and the physical-output block, then closes the root. Its result reflects only the stream's error
 * state. The two helpers take their counts from the controller's timing and physical-output
 * objects. They write one element per input, channel or supply, each carrying its own index.
 */
#include "files/CParamsXMLWriter.h"

#include "api/LucorAssert.h"
#include "controllers/ILuController.h"
#include "controllers/ILuPhysOutput.h"
#include "controllers/ILuTiming.h"
#include "files/ParamsXMLTags.h"
#include "files/XmlNumbers.h"
#include "model/IRangeValue.h"

#include <QString>

namespace lucor {

namespace {

QLatin1String Tag(const char* name)
{
    return QLatin1String(name);
}

// Linear search of the mode table. A value with no entry is written as off: 4 gives "continuous",
// but 1, 32 or a bit set such as 6 give "off".
QLatin1String RunningModeText(int mode)
{
    for (const params_xml::ModeText& entry : params_xml::RUNNING_MODES) {
        if (entry.mode == mode)
            return Tag(entry.text);
    }
    return Tag(params_xml::MODE_OFF);
}

} // namespace

CParamsXMLWriter::CParamsXMLWriter(ILuController* controller) : m_controller(controller)
{
    LUCOR_ASSERT(m_controller);
    setAutoFormatting(true);
}

bool CParamsXMLWriter::Write(QIODevice* device)
{
    // A missing controller returns false before the device is touched.
    if (!m_controller)
        return false;
    setDevice(device);

    writeStartDocument();
    writeDTD(Tag(params_xml::DOCTYPE));
    writeStartElement(Tag(params_xml::ROOT));
    writeAttribute(Tag(params_xml::VERSION_ATTRIBUTE), Tag(params_xml::VERSION));
    // The stored mode goes through RunningModeText, so a value set unchecked, such as 32, is saved
    // as off.
    writeTextElement(Tag(params_xml::RUNNING_MODE), RunningModeText(m_controller->GetRunningMode()));
    WriteTiming();
    WritePhysOutput();
    writeEndElement();
    writeEndDocument();
    // hasError is set when writing to the device fails; the content itself is never checked.
    return !hasError();
}

void CParamsXMLWriter::WriteTiming()
{
    ILuTiming* timing = m_controller->GetTiming();
    writeStartElement(Tag(params_xml::TIMING));
    // Only edge 1 is positive; any other stored value (0, 2, 7) is saved as negative.
    writeTextElement(Tag(params_xml::TRIGGER_EDGE),
                     Tag(timing->GetTriggerEdge() == 1 ? params_xml::POSITIVE_EDGE : params_xml::NEGATIVE_EDGE));
    for (int i = 0; i < timing->GetTriggerInputCount(); ++i) {
        writeStartElement(Tag(params_xml::TRIGGER_INPUT));
        writeTextElement(Tag(params_xml::TRIGGER_INDEX), QString::number(i));
        // Only mode 1 is saved as enabled; every other value is saved as disabled.
        writeTextElement(Tag(params_xml::TRIGGER_MODE),
                         Tag(timing->GetTriggerMode(i) == 1 ? params_xml::ENABLED : params_xml::DISABLED));
        // XmlNumber keeps 6 significant digits, so 0.0012345678 s is written as 0.00123457.
        writeTextElement(Tag(params_xml::DELAY_TIME), XmlNumber(timing->GetTriggerDelayTime(i)->GetValue()));
        writeTextElement(Tag(params_xml::ON_TIME), XmlNumber(timing->GetTriggerOnTime(i)->GetValue()));
        writeTextElement(Tag(params_xml::OFF_TIME), XmlNumber(timing->GetTriggerOffTime(i)->GetValue()));
        writeEndElement();
    }
    writeEndElement();
}

void CParamsXMLWriter::WritePhysOutput()
{
    ILuPhysOutput* output = m_controller->GetPhysOutput();
    writeStartElement(Tag(params_xml::PHYS_OUTPUT));
    for (int i = 0; i < output->GetCurrentOutputsCount(); ++i) {
        writeStartElement(Tag(params_xml::CURRENT_OUTPUT));
        writeTextElement(Tag(params_xml::CHANNEL_INDEX), QString::number(i));
        writeTextElement(Tag(params_xml::CURRENT), XmlNumber(output->GetCurrentOutputParams(i)->GetValue()));
        // The channel's trigger index is written as stored, including -1 or an index past the last
        // input.
        writeTextElement(Tag(params_xml::TRIGGER_INDEX), QString::number(output->GetTriggerIndex(i)));
        writeEndElement();
    }
    // Voltage outputs follow every current output inside the same phys_output element.
    for (int i = 0; i < output->GetVoltageOutputsCount(); ++i) {
        writeStartElement(Tag(params_xml::VOLTAGE_OUTPUT));
        writeTextElement(Tag(params_xml::SUPPLY_INDEX), QString::number(i));
        writeTextElement(Tag(params_xml::VOLTAGE), XmlNumber(output->GetVoltageOutputParams(i)->GetValue()));
        writeTextElement(Tag(params_xml::AUTOSENSE),
                         Tag(output->GetVoltageOutputAutosense(i) ? params_xml::TRUE_TEXT : params_xml::FALSE_TEXT));
        writeEndElement();
    }
    writeEndElement();
}

} // namespace lucor

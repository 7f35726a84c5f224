/*
 * Writes a lighthead description as a definition document: a DTD, then the root with its version
 * attribute, then vendor, model and serial number, then one circuit element per record holding its
 * index, text fields, counts, LED type and numbers taken from the shared tag tables.
 */
#include "files/CDIDLightheadXMLWriter.h"

#include "api/LucorAssert.h"
#include "files/DIDLightheadXMLTags.h"
#include "files/XmlNumbers.h"
#include "model/CDIDLightheadFormat.h"

#include <QString>

namespace lucor {

namespace {

QString Latin1(const std::string& text)
{
    // Each byte becomes one character, so the reader's toLatin1 gives back the same bytes.
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

} // namespace

CDIDLightheadXMLWriter::CDIDLightheadXMLWriter(const CDIDLightheadFormat* description) : m_description(description)
{
    LUCOR_ASSERT(m_description);
    // Puts nested elements on their own indented lines.
    setAutoFormatting(true);
}

bool CDIDLightheadXMLWriter::Write(QIODevice* device)
{
    if (!m_description)
        return false;
    setDevice(device);

    writeStartDocument();
    writeDTD(QLatin1String(did_xml::DOCTYPE));
    writeStartElement(QLatin1String(did_xml::ROOT));
    writeAttribute(QLatin1String(did_xml::VERSION_ATTRIBUTE), QLatin1String(did_xml::VERSION));
    writeTextElement(QLatin1String(did_xml::VENDOR), Latin1(m_description->vendor));
    writeTextElement(QLatin1String(did_xml::MODEL), Latin1(m_description->model));
    writeTextElement(QLatin1String(did_xml::SERIAL_NUMBER), Latin1(m_description->serial_number));

    int index = 0;
    for (const CLightheadLEDData& record : m_description->circuits) {
        writeStartElement(QLatin1String(did_xml::CIRCUIT));
        // The index written is the record's position in the list, and the reader stores each
        // circuit at its index, so the list reads back in the same order.
        writeTextElement(QLatin1String(did_xml::CIRCUIT_INDEX), QString::number(index++));
        writeTextElement(QLatin1String(did_xml::DESCRIPTION), Latin1(record.description));
        writeTextElement(QLatin1String(did_xml::USER_DATA), QString::number(record.user_data));
        // The reader uses the same tables, so a field added to them is both written and read.
        for (const did_xml::CountField& count : did_xml::COUNT_FIELDS)
            writeTextElement(QLatin1String(count.tag), QString::number(record.*count.field));
        writeTextElement(QLatin1String(did_xml::LED_TYPE_ID), QString::number(record.led_type_id));
        for (const did_xml::NumberField& number : did_xml::NUMBER_FIELDS)
            writeTextElement(QLatin1String(number.tag), XmlNumber(record.*number.field));
        writeEndElement();
    }

    writeEndElement();
    writeEndDocument();
    return !hasError();
}

} // namespace lucor

#include "files/CDIDLightheadXMLReader.h"

#include "api/LucorAssert.h"
#include "files/DIDLightheadXMLTags.h"
#include "model/CDIDLightheadFormat.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace lucor {

namespace {

constexpr long long COUNT_MAX = 255;

// The low 16 bits of a number truncated toward zero; 0 when it is not finite.
std::uint16_t Low16Bits(double number)
{
    if (!std::isfinite(number))
        return 0;
    double low = std::fmod(std::trunc(number), 65536.0);
    if (low < 0.0)
        low += 65536.0;
    return static_cast<std::uint16_t>(low);
}

template <typename Field, size_t N> const Field* FindField(const Field (&fields)[N], const QStringRef& tag)
{
    for (const Field& field : fields) {
        if (tag == QLatin1String(field.tag))
            return &field;
    }
    return nullptr;
}

} // namespace

CDIDLightheadXMLReader::CDIDLightheadXMLReader(CDIDLightheadFormat* description) : m_description(description)
{
    LUCOR_ASSERT(m_description);
}

bool CDIDLightheadXMLReader::Read(QIODevice* device)
{
    if (!m_description)
        return false;
    setDevice(device);

    if (ReadRoot(did_xml::FILE_KIND)) {
        ReadDescription();
        ReadToEnd();
    }
    return ReadWhole();
}

void CDIDLightheadXMLReader::ReadDescription()
{
    m_description->Clear();
    while (readNextStartElement()) {
        if (name() == QLatin1String(did_xml::VENDOR))
            m_description->vendor = Latin1Text();
        else if (name() == QLatin1String(did_xml::MODEL))
            m_description->model = Latin1Text();
        else if (name() == QLatin1String(did_xml::SERIAL_NUMBER))
            m_description->serial_number = Latin1Text();
        else if (name() == QLatin1String(did_xml::CIRCUIT))
            ReadCircuit();
        else
            skipCurrentElement();
    }

    int firstChannel = 0;
    for (CLightheadLEDData& record : m_description->circuits) {
        record.first_channel = firstChannel;
        firstChannel += record.joined_channel_count;
    }
}

// Fields that the element lacks, and records that fill a gap before a higher
// index, keep the values of an empty record.
void CDIDLightheadXMLReader::ReadCircuit()
{
    CLightheadLEDData record;
    long long index = 0;
    while (readNextStartElement()) {
        const QStringRef tag = name();
        if (tag == QLatin1String(did_xml::CIRCUIT_INDEX)) {
            index = IntegerText();
        } else if (tag == QLatin1String(did_xml::DESCRIPTION)) {
            record.description = Latin1Text();
        } else if (tag == QLatin1String(did_xml::USER_DATA)) {
            record.user_data = static_cast<std::uint16_t>(IntegerText() & 0xFFFF);
        } else if (tag == QLatin1String(did_xml::LED_TYPE_ID)) {
            record.led_type_id = Low16Bits(NumberText());
        } else if (const did_xml::CountField* count = FindField(did_xml::COUNT_FIELDS, tag)) {
            // Counts stay within a byte, so neither a channel list nor a
            // first-channel sum can grow without bound.
            record.*count->field = static_cast<int>(std::clamp(IntegerText(), 0LL, COUNT_MAX));
        } else if (const did_xml::NumberField* number = FindField(did_xml::NUMBER_FIELDS, tag)) {
            record.*number->field = NumberText();
        } else {
            skipCurrentElement();
        }
    }
    if (hasError())
        return;

    // No signature holds more records, and a huge index must not grow the list.
    if (index < 0 || index >= LDID_MAX_CIRCUITS)
        return;
    std::vector<CLightheadLEDData>& circuits = m_description->circuits;
    if (index >= static_cast<long long>(circuits.size()))
        circuits.resize(static_cast<size_t>(index) + 1);
    circuits[static_cast<size_t>(index)] = record;
}

std::string CDIDLightheadXMLReader::Latin1Text()
{
    return readElementText(SkipChildElements).toLatin1().toStdString();
}

// Text that is not a number counts as 0; QString's conversions ignore the locale.
long long CDIDLightheadXMLReader::IntegerText()
{
    return readElementText(SkipChildElements).toLongLong();
}

double CDIDLightheadXMLReader::NumberText()
{
    return readElementText(SkipChildElements).toDouble();
}

} // namespace lucor

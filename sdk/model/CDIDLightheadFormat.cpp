/*
 * Translates between a paged EEPROM signature and a lighthead description. Page 0 holds a mark and
 * the circuit count, pages 1 to 3 hold vendor, model and serial text, and each page from
 * LDID_FIRST_CIRCUIT_PAGE on holds one circuit record of bytes and big-endian words in fixed
 * units. ReadFromSignature decodes the pages into the public fields, and WriteToSignature encodes
 * those fields back, rebuilding every page before it updates the CRC. On writing, helpers clamp
 * values into their field ranges; on reading, zero counts and a zero resistance become defaults.
 */
#include "model/CDIDLightheadFormat.h"

#include <algorithm>

namespace lucor {

namespace {

const QByteArray LDID_MARK("LDID");
constexpr int HEADER_PAGE = 0;
constexpr int VENDOR_PAGE = 1;
constexpr int MODEL_PAGE = 2;
constexpr int SERIAL_NUMBER_PAGE = 3;
constexpr int CIRCUIT_COUNT_BYTE = 6;
// One byte of each text page is never written, so on a zeroed page a zero byte always ends the
// text.
constexpr int PAGE_TEXT_SIZE = EEPROM_PAGE_SIZE - 1;
constexpr int DESCRIPTION_OFFSET = 23;
constexpr int DESCRIPTION_SIZE = 8;

// Stored words count these units; for example, a current word of 30 decodes to 0.03.
constexpr double CURRENT_UNIT = 0.001;
constexpr double POWER_UNIT = 0.001;
constexpr double TIME_UNIT = 0.00001;
constexpr double VOLTAGE_UNIT = 0.01;
constexpr double RESISTANCE_UNIT = 0.01;

constexpr unsigned BYTE_MAX = 0xFF;
constexpr unsigned WORD_MAX = 0xFFFF;

// Byte offsets of a circuit record page.
enum CircuitByte
{
    JOINED_COUNT = 0,
    SERIAL_COUNT = 1,
    PARALLEL_COUNT = 2,
    MAX_DC_CURRENT = 3,
    MAX_PULSE_CURRENT = 5,
    MAX_DC_POWER = 7,
    RC_THERMAL = 9,
    MAX_ON_TIME = 11,
    UF = 14,
    RF = 16,
    TYPE_ID = 18,
    WAVELENGTH = 20,
    USER_DATA = 21
};

unsigned Byte(const QByteArray& page, int offset)
{
    return static_cast<unsigned char>(page.at(offset));
}

unsigned Word(const QByteArray& page, int offset)
{
    // Bytes 0x01 0x2C give 0x012C, that is 300.
    return Byte(page, offset) << 8 | Byte(page, offset + 1);
}

void PutByte(QByteArray& page, int offset, unsigned value)
{
    page[offset] = static_cast<char>(value);
}

void PutWord(QByteArray& page, int offset, unsigned value)
{
    PutByte(page, offset, value >> 8);
    PutByte(page, offset + 1, value & 0xFF);
}

// A number truncated toward zero into [0, top]; NaN gives 0.
unsigned Saturated(double number, unsigned top)
{
    // The negated test also sends NaN to 0, because every comparison with NaN is false.
    if (!(number > 0.0))
        return 0;
    if (number >= top)
        return top;
    return static_cast<unsigned>(number);
}

unsigned Saturated(int number, unsigned top)
{
    return number <= 0 ? 0 : std::min(static_cast<unsigned>(number), top);
}

// Rounded to the nearest step of the unit, halves up.
unsigned Scaled(double value, double unit)
{
    // For example, 0.0786 with unit 0.001 gives 78.6 + 0.5 = 79.1, which is stored as 79; anything
    // over 65535 steps is stored as 65535.
    return Saturated(value / unit + 0.5, WORD_MAX);
}

// Text from the offset up to the first zero byte, at most size bytes.
std::string TextAt(const QByteArray& page, int offset, int size)
{
    // mid stops at the end of the page, so a short page yields a shorter field instead of a read
    // past its end.
    const QByteArray field = page.mid(offset, size);
    const int end = field.indexOf('\0');
    return (end < 0 ? field : field.left(end)).toStdString();
}

void PutText(QByteArray& page, int offset, const std::string& text, int size)
{
    // Longer text is cut at size bytes, and no terminator is written, so shorter text ends only
    // because the target bytes are already zero.
    const int length = std::min(static_cast<int>(text.size()), size);
    std::copy_n(text.data(), length, page.begin() + offset);
}

int CountAt(const QByteArray& page, int offset)
{
    const int count = static_cast<int>(Byte(page, offset));
    // A stored zero reads as 1, so a decoded circuit always has at least one channel, one LED in
    // series and one string.
    return count == 0 ? 1 : count;
}

CLightheadLEDData DecodeCircuit(const QByteArray& page)
{
    CLightheadLEDData record;
    record.joined_channel_count = CountAt(page, JOINED_COUNT);
    record.serial_count = CountAt(page, SERIAL_COUNT);
    record.parallel_count = CountAt(page, PARALLEL_COUNT);
    record.led_max_dc_current = Word(page, MAX_DC_CURRENT) * CURRENT_UNIT;
    record.led_max_pulse_current = Word(page, MAX_PULSE_CURRENT) * CURRENT_UNIT;
    record.led_max_dc_power = Word(page, MAX_DC_POWER) * POWER_UNIT;
    record.led_rc_thermal = Word(page, RC_THERMAL) * TIME_UNIT;
    record.led_max_on_time = Word(page, MAX_ON_TIME) * TIME_UNIT;
    record.led_uf = Word(page, UF) * VOLTAGE_UNIT;
    const unsigned rf = Word(page, RF);
    // A zero resistance word reads as 1.0 instead of 0.
    record.led_rf = rf == 0 ? 1.0 : rf * RESISTANCE_UNIT;
    record.led_type_id = static_cast<std::uint16_t>(Word(page, TYPE_ID));
    record.led_wavelength = Byte(page, WAVELENGTH);
    record.user_data = static_cast<std::uint16_t>(Word(page, USER_DATA));
    record.description = TextAt(page, DESCRIPTION_OFFSET, DESCRIPTION_SIZE);
    return record;
}

void EncodeCircuit(const CLightheadLEDData& record, QByteArray& page)
{
    // Counts and the wavelength saturate to 0..255 and scaled values to 0..65535 instead of
    // wrapping; a count saved as 0 reads back as 1.
    PutByte(page, JOINED_COUNT, Saturated(record.joined_channel_count, BYTE_MAX));
    PutByte(page, SERIAL_COUNT, Saturated(record.serial_count, BYTE_MAX));
    PutByte(page, PARALLEL_COUNT, Saturated(record.parallel_count, BYTE_MAX));
    PutWord(page, MAX_DC_CURRENT, Scaled(record.led_max_dc_current, CURRENT_UNIT));
    PutWord(page, MAX_PULSE_CURRENT, Scaled(record.led_max_pulse_current, CURRENT_UNIT));
    PutWord(page, MAX_DC_POWER, Scaled(record.led_max_dc_power, POWER_UNIT));
    PutWord(page, RC_THERMAL, Scaled(record.led_rc_thermal, TIME_UNIT));
    PutWord(page, MAX_ON_TIME, Scaled(record.led_max_on_time, TIME_UNIT));
    PutWord(page, UF, Scaled(record.led_uf, VOLTAGE_UNIT));
    PutWord(page, RF, Scaled(record.led_rf, RESISTANCE_UNIT));
    PutWord(page, TYPE_ID, record.led_type_id);
    PutByte(page, WAVELENGTH, Saturated(record.led_wavelength, BYTE_MAX));
    PutWord(page, USER_DATA, record.user_data);
    // An 8-byte description fills the field with no terminator, and TextAt still stops after 8
    // bytes.
    PutText(page, DESCRIPTION_OFFSET, record.description, DESCRIPTION_SIZE);
}

// Circuit pages of the signature's family.
int CircuitRoom(const CEepromSignature& signature)
{
    // The max keeps a family with fewer pages than LDID_FIRST_CIRCUIT_PAGE at zero room instead of
    // a negative count.
    return std::max(0, signature.GetPagesCount() - LDID_FIRST_CIRCUIT_PAGE);
}

QByteArray TextPage(const std::string& text)
{
    QByteArray page(EEPROM_PAGE_SIZE, '\0');
    PutText(page, 0, text, PAGE_TEXT_SIZE);
    return page;
}

} // namespace

void CDIDLightheadFormat::Clear()
{
    valid = false;
    id.clear();
    vendor.clear();
    model.clear();
    serial_number.clear();
    circuits.clear();
}

bool CDIDLightheadFormat::ReadFromSignature(const CEepromSignature& signature)
{
    // Without full pages the fields keep their old values and the result is false.
    if (!signature.ArePagesFull())
        return false;

    id = signature.GetIdQ().toHex().toUpper().toStdString();
    const QByteArray& header = *signature.GetPageQ(HEADER_PAGE);
    // valid reflects only the mark; the text and circuit pages are decoded even when it is false.
    valid = header.startsWith(LDID_MARK);

    // The count byte is signed; a damaged header must not ask for fewer than
    // none or more records than there are pages.
    const int stored = static_cast<signed char>(header.at(CIRCUIT_COUNT_BYTE));
    // For example, a stored 0xFF reads as -1 and clamps to 0 records.
    const int count = std::clamp(stored, 0, CircuitRoom(signature));

    vendor = TextAt(*signature.GetPageQ(VENDOR_PAGE), 0, PAGE_TEXT_SIZE);
    model = TextAt(*signature.GetPageQ(MODEL_PAGE), 0, PAGE_TEXT_SIZE);
    serial_number = TextAt(*signature.GetPageQ(SERIAL_NUMBER_PAGE), 0, PAGE_TEXT_SIZE);

    circuits.clear();
    // Channels are assigned one after another: joined counts 2, 1 and 3 give first channels 0, 2
    // and 3.
    int firstChannel = 0;
    for (int k = 0; k < count; ++k) {
        CLightheadLEDData record = DecodeCircuit(*signature.GetPageQ(LDID_FIRST_CIRCUIT_PAGE + k));
        record.first_channel = firstChannel;
        firstChannel += record.joined_channel_count;
        circuits.push_back(record);
    }
    return valid;
}

bool CDIDLightheadFormat::WriteToSignature(CEepromSignature& signature)
{
    // An incomplete signature is reinitialised with the 16-page family before anything is written.
    if (!signature.ArePagesFull())
        signature.Init(EEPROM_FAMILY_16_PAGES);

    const int pagesCount = signature.GetPagesCount();
    // Circuits beyond the available pages are dropped, and the header count records only the
    // circuits that are kept.
    const int count = std::min(static_cast<int>(circuits.size()), CircuitRoom(signature));

    QByteArray header(EEPROM_PAGE_SIZE, '\0');
    header.replace(0, LDID_MARK.size(), LDID_MARK);
    PutByte(header, CIRCUIT_COUNT_BYTE, static_cast<unsigned>(count));
    signature.SetPage(HEADER_PAGE, header);
    valid = true;

    signature.SetPage(VENDOR_PAGE, TextPage(vendor));
    signature.SetPage(MODEL_PAGE, TextPage(model));
    signature.SetPage(SERIAL_NUMBER_PAGE, TextPage(serial_number));

    // Every circuit page is rewritten, and those past count stay all zero, so records from an
    // earlier, longer write do not remain.
    for (int pageIndex = LDID_FIRST_CIRCUIT_PAGE; pageIndex < pagesCount; ++pageIndex) {
        QByteArray page(EEPROM_PAGE_SIZE, '\0');
        const int k = pageIndex - LDID_FIRST_CIRCUIT_PAGE;
        if (k < count)
            EncodeCircuit(circuits[k], page);
        signature.SetPage(pageIndex, page);
    }
    // The CRC is updated after the last SetPage so that it covers the final page contents.
    signature.UpdateCRC();
    return true;
}

} // namespace lucor

/*
 * Builds the memory image of a one-wire lighthead: an 8-byte identifier and a run of 32-byte pages
 * whose last byte is a CRC over the other 31. Page 0 carries a tag and the circuit count, and
 * pages 1 to 3 hold three text fields. Each page from 4 on holds one circuit record in
 * fixed-offset big-endian fields. DefaultLighthead ties the default description to an identifier
 * of family 0x23.
 */
#include "simulator/LightheadImage.h"

#include <algorithm>
#include <cmath>

namespace lucor::sim {

namespace {

constexpr int kPageSize = 32;
constexpr int kCircuitPageOffset = 4;

// Copies at most size Latin-1 characters; the rest of the field keeps the page's zero fill, and
// offset plus size must stay inside the page.
void PutText(QByteArray& page, int offset, int size, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(size);
    std::copy(bytes.begin(), bytes.end(), page.begin() + offset);
}

void Put16(QByteArray& page, int offset, int value)
{
    value = std::clamp(value, 0, 0xFFFF);
    // Big-endian: 700 is written as 0x02 then 0xBC.
    page[offset] = char(value >> 8);
    page[offset + 1] = char(value & 0xFF);
}

// A scaled field: the value in steps of unit, rounded to the nearest step.
void PutScaled(QByteArray& page, int offset, double value, double unit)
{
    // Adding 0.5 before truncation rounds to the nearest step: 0.7 in steps of 0.001 gives 700.5,
    // stored as 700. Negative values become 0, and anything from 65535 steps up saturates at
    // 0xFFFF.
    const double steps = value / unit + 0.5;
    Put16(page, offset, steps >= 65535.0 ? 0xFFFF : int(std::max(0.0, steps)));
}

void PutByte(QByteArray& page, int offset, int value)
{
    page[offset] = char(std::clamp(value, 0, 0xFF));
}

QByteArray CircuitPage(const CircuitRecord& c)
{
    QByteArray page(kPageSize, '\0');
    PutByte(page, 0, c.joinedChannels);
    PutByte(page, 1, c.serialCount);
    PutByte(page, 2, c.parallelCount);
    PutScaled(page, 3, c.maxDcCurrent, 0.001);
    PutScaled(page, 5, c.maxPulseCurrent, 0.001);
    PutScaled(page, 7, c.maxDcPower, 0.001);
    PutScaled(page, 9, c.rcThermal, 0.00001);
    PutScaled(page, 11, c.maxOnTime, 0.00001);
    PutScaled(page, 14, c.forwardVoltage, 0.01);
    PutScaled(page, 16, c.resistance, 0.01);
    Put16(page, 18, c.typeId);
    PutByte(page, 20, c.wavelength);
    Put16(page, 21, c.userData);
    PutText(page, 23, 8, c.description);
    return page;
}

} // namespace

quint8 Crc8(const QByteArray& bytes)
{
    quint8 crc = 0;
    // Bitwise, least-significant bit first, starting from zero.
    for (char b : bytes) {
        crc ^= quint8(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint8((crc >> 1) ^ 0x8C) : quint8(crc >> 1);
    }
    return crc;
}

int PageCountForFamily(quint8 family)
{
    switch (family) {
    case 0x20:
        return 4;
    case 0x23:
        return 16;
    case 0x43:
        return 80;
    default:
        return 0;
    }
}

QByteArray OneWireId(quint8 family, quint64 serial)
{
    QByteArray id(8, '\0');
    id[0] = char(family);
    // Only the low 48 bits of serial are used, least-significant byte first: serial 0x0102 gives
    // bytes 0x02, 0x01, then zeros.
    for (int i = 0; i < 6; ++i)
        id[1 + i] = char((serial >> (8 * i)) & 0xFF);
    id[7] = char(Crc8(id.left(7)));
    return id;
}

LightheadImage EncodeLighthead(const LightheadDescription& description, const QByteArray& id)
{
    LightheadImage image;
    image.id = id;
    // An empty id or a family with no known page count yields the id alone, with no pages.
    const int pageCount = id.isEmpty() ? 0 : PageCountForFamily(quint8(id[0]));
    if (pageCount == 0)
        return image;

    // Circuits beyond the pages left after the four header pages are dropped: a family with 16
    // pages takes at most 12, and one with 4 pages takes none.
    const int circuits = std::min<int>(int(description.circuits.size()), pageCount - kCircuitPageOffset);
    for (int p = 0; p < pageCount; ++p) {
        QByteArray page(kPageSize, '\0');
        if (p == 0) {
            PutText(page, 0, 4, "LDID");
            page[6] = char(std::max(0, circuits));
        } else if (p < kCircuitPageOffset) {
            const QString& text = p == 1 ? description.vendor : (p == 2 ? description.model : description.serialNumber);
            PutText(page, 0, kPageSize - 1, text);
        } else if (p - kCircuitPageOffset < circuits) {
            page = CircuitPage(description.circuits[p - kCircuitPageOffset]);
        }
        // Pages past the last circuit stay zero but still get their CRC.
        page[kPageSize - 1] = char(Crc8(page.left(kPageSize - 1)));
        image.pages.append(page);
    }
    return image;
}

LightheadDescription DefaultLightheadDescription(int circuits, quint64 serial)
{
    LightheadDescription description;
    description.vendor = "Norvake";
    description.model = "RL-630-4";
    // The low 24 bits always fit in 8 decimal digits, so serial 42 gives "RL00000042".
    description.serialNumber = QString("RL%1").arg(serial & 0xFFFFFF, 8, 10, QChar('0'));
    CircuitRecord red;
    red.joinedChannels = 1;
    red.serialCount = 4;
    red.parallelCount = 2;
    red.maxDcCurrent = 0.7;
    red.maxPulseCurrent = 4.0;
    red.maxDcPower = 6.0;
    red.rcThermal = 0.0364;
    red.maxOnTime = 0.1;
    red.forwardVoltage = 2.1;
    red.resistance = 4.0;
    red.typeId = 7;
    red.wavelength = 63;
    red.description = "RED";
    // The count is clamped to 12, the most circuits a 16-page image holds.
    description.circuits.assign(std::clamp(circuits, 0, 12), red);
    return description;
}

LightheadImage DefaultLighthead(int circuits, quint64 serial)
{
    return EncodeLighthead(DefaultLightheadDescription(circuits, serial), OneWireId(0x23, serial));
}

} // namespace lucor::sim

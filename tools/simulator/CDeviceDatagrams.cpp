// The datagram commands of the "Norvake#" family: identification, address
// change, group broadcast and the commands before a firmware update.
#include "simulator/CDevice.h"

#include "simulator/Wire.h"

#include <algorithm>

namespace lucor::sim {

namespace {

// A group body is applied only when its hex decodes to exactly this many bytes; other sizes are
// still answered, and their size is reported.
constexpr int kGroupBodySize = 72;
constexpr int kBodyEntries = 4; // trigger inputs and channels the body has room for

// Little-endian: the byte at offset is the lowest, e.g. 10 27 00 00 gives 0x2710 = 10000.
qint32 Int32At(const QByteArray& body, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(body[offset + i]);
    return qint32(value);
}

// Little-endian and signed, e.g. FF FF gives -1.
qint16 Int16At(const QByteArray& body, int offset)
{
    return qint16(quint16(quint8(body[offset]) | (quint8(body[offset + 1]) << 8)));
}

QByteArray LatinText(const QString& text)
{
    return text.toLatin1();
}

QByteArray AddressHex(const QString& text)
{
    // An address that does not parse is sent as 0.
    return Hex(ParseIPv4(text).value_or(0), 8);
}

} // namespace

QList<QByteArray> CDevice::Identification() const
{
    const ControllerConfig& c = m_config;
    const QByteArray mac = c.faults.lowerCaseMac ? LatinText(c.mac).toLower() : LatinText(c.mac);
    // When the reportedCount fault is set, it replaces all three counts on the "VT" line.
    auto count = [&](int actual) { return Decimal(c.faults.reportedCount.value_or(actual)); };
    QList<QByteArray> lines;
    lines += "VV#" + LatinText(c.vendor) + '#' + LatinText(c.family) + '#' + LatinText(c.hardwareVersion) + '#' +
             LatinText(c.firmwareVersion);
    lines += "VI#" + mac + '#' + (c.dhcp ? "D" : "F") + '#' + AddressHex(c.address) + '#' + AddressHex(c.mask);
    lines += "VN#" + LatinText(c.name);
    lines += "VA#" + LatinText(c.idCheckMode);
    lines += "VT#" + LatinText(c.model) + '#' + count(c.currentOutputs) + '#' + count(c.voltageOutputs) + '#' +
             count(c.triggerInputs);
    lines += "VL#" + Decimal(c.maxContinuousCurrentMa) + '#' + Decimal(c.maxPulseCurrentMa) + '#' +
             Decimal(c.minOutputVoltage) + '#' + Decimal(c.maxOutputVoltage);
    // The group is held to 0 to 255 and sent as two hex digits.
    lines += "VG#" + Hex(quint64(std::clamp(c.group, 0, 255)), 2);
    return lines;
}

QList<QByteArray> CDevice::OnDatagramCommand(const QByteArray& received, bool* addressChanged)
{
    QByteArray command = received;
    while (command.endsWith('\r') || command.endsWith('\n'))
        command.chop(1);
    const QList<QByteArray> fields = command.split('#');
    // Anything not starting with "Norvake#" gets no answer; an empty list means the device stays
    // silent.
    if (fields.size() < 2 || fields[0] != "Norvake")
        return {};
    const QByteArray& kind = fields[1];
    // "D" is identification only when nothing follows it.
    if (kind == "D" && fields.size() == 2)
        return Identification();
    if (kind == "I")
        return ChangeAddress(fields, addressChanged);
    if (kind == "G")
        return GroupBroadcast(fields);
    if ((kind == "E" || kind == "B") && fields.size() >= 3 && IsOwnSerialNumber(fields[2])) {
        // "E" counts an EEPROM erase and "B" a reset; "B" also sets the bootloader request, which
        // stays set until TakeBootloaderRequest reads it.
        ++(kind == "E" ? m_state.eepromEraseCount : m_state.resetCount);
        m_bootloaderRequested = m_bootloaderRequested || kind == "B";
        return {"Norvake!"};
    }
    return {};
}

bool CDevice::TakeBootloaderRequest()
{
    // Reading clears the flag, so each request is reported once.
    const bool requested = m_bootloaderRequested;
    m_bootloaderRequested = false;
    return requested;
}

bool CDevice::IsOwnSerialNumber(const QByteArray& text) const
{
    return QString::fromLatin1(text).compare(m_config.mac, Qt::CaseInsensitive) == 0;
}

// Norvake#I#serial#D|F#address#mask#name[#group]; a name may hold '#', the
// group is then the last field.
QList<QByteArray> CDevice::ChangeAddress(const QList<QByteArray>& fields, bool* addressChanged)
{
    if (fields.size() < 7 || !IsOwnSerialNumber(fields[2]))
        return {};
    const QString address = QString::fromLatin1(fields[4]);
    const QString mask = QString::fromLatin1(fields[5]);
    if (!ParseIPv4(address) || !ParseIPv4(mask))
        return {};
    QList<QByteArray> nameFields = fields.mid(6);
    int group = -1; // none, or not one the device can take
    if (fields.size() >= 8) {
        const qint64 value = ParseHex(nameFields.takeLast()).value_or(-1);
        group = value <= 255 ? int(value) : -1;
    }
    // In DHCP mode the address and mask stay as they are and addressChanged is not touched.
    m_config.dhcp = fields[3] == "D";
    // Without a DHCP server of its own the simulated network hands the device
    // its current address back.
    if (!m_config.dhcp) {
        if (addressChanged)
            *addressChanged = address != m_config.address;
        m_config.address = address;
        m_config.mask = mask;
    }
    m_config.name = QString::fromLatin1(nameFields.join('#'));
    if (group >= 0)
        m_config.group = group;
    return Identification();
}

// Norvake#G#gg#00#<body in hexadecimal>: only the devices of group gg take
// and answer it; the "VG" line of the answer tells how many body bytes came.
QList<QByteArray> CDevice::GroupBroadcast(const QList<QByteArray>& fields)
{
    if (fields.size() < 5)
        return {};
    const std::optional<qint64> group = ParseHex(fields[2]);
    // Devices of other groups do not answer.
    if (!group || *group != m_config.group)
        return {};
    const QByteArray body = FromHex(fields[4]).value_or(QByteArray());
    if (body.size() == kGroupBodySize)
        ApplyGroupBody(body);
    QList<QByteArray> lines = Identification();
    // Replaces the "VG" line that Identification put last with the group and the body size, e.g.
    // 72 bytes gives "48".
    lines.last() = "VG#" + Hex(quint64(m_config.group), 2) + '#' + Hex(quint64(body.size()), 2);
    return lines;
}

// Layout: byte 1 mode, 2 edge, 3 autosense, 4-7 voltage, 8-11 input modes, 12-27 delays, 28-43
// on-times, 44-59 off-times, 60-63 trigger indexes, 64-71 currents. The mode is applied last, so
// the currents just set are held to its limit.
void CDevice::ApplyGroupBody(const QByteArray& body)
{
    m_state.triggerEdgeCode = body[2] != 0 ? 1 : 0;
    if (!m_state.voltageOutputs.empty())
        SetVoltage(0, Int32At(body, 4), body[3]);
    const int inputs = std::min<int>(kBodyEntries, int(m_state.triggerInputs.size()));
    for (int i = 0; i < inputs; ++i) {
        m_state.triggerInputs[i].mode = body[8 + i] != 0 ? 1 : 0;
        SetTimes(i, Int32At(body, 12 + 4 * i), Int32At(body, 28 + 4 * i), Int32At(body, 44 + 4 * i));
    }
    const int channels = std::min<int>(kBodyEntries, int(m_state.currentOutputs.size()));
    for (int i = 0; i < channels; ++i) {
        // Signed, so a byte FF gives -1, which SetTriggerIndex turns into kNoTrigger.
        SetTriggerIndex(i, qint8(body[60 + i]));
        SetCurrent(i, Int16At(body, 64 + 2 * i));
    }
    SetRunningMode(quint8(body[1]));
}

} // namespace lucor::sim

/*
 * Forms the bootloader's serial records and UDP packets and the replies each one expects. A record
 * is its bytes and a checksum, in upper-case hexadecimal behind a lead character; CSerialRecords
 * stamps it with the current sequence number, which only forming the expected reply advances.
 * CBootloaderPackets numbers each packet anew and keeps that number for the reply built next,
 * whose chosen fields MatchPacketReply compares.
 */
#include "BootloaderMessages.h"

namespace lucor {

namespace {

// Numbers above this wrap to 0 before the next record, so 0xFFFF is never sent.
const quint32 LAST_SEQUENCE = 0xFFFE;
const int REPLY_SIZE = 19;
// A reply must reach its status word, the last field compared.
const int REPLY_FIELDS_SIZE = 18;

const quint16 STATUS_READY = 0x4000;
const quint16 STATUS_ERASED = 0xE000;
const quint16 STATUS_FIRST_DATA = 0x4010;
const quint16 STATUS_LAST_DATA = 0x4008;

void AppendWord(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

void PutWord(QByteArray& bytes, int offset, quint16 value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xFF);
}

// Bytes with their checksum, in upper-case hexadecimal after the lead
// character, ended by CR LF.
QByteArray Record(char lead, QByteArray bytes)
{
    bytes.append(char(Checksum(bytes)));
    return lead + bytes.toHex().toUpper() + "\r\n";
}

int HexDigit(QChar c)
{
    if (c >= '0' && c <= '9')
        return c.unicode() - '0';
    if (c >= 'A' && c <= 'F')
        return c.unicode() - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c.unicode() - 'a' + 10;
    return -1;
}

quint8 LastTwoAsHex(const QString& text)
{
    // Only the last two characters count, and one that is not hexadecimal makes the whole value 0:
    // "1G" gives 0, "1f" gives 0x1F.
    const QString two = text.right(2);
    int value = 0;
    for (const QChar c : two) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return 0;
        value = value * 16 + digit;
    }
    return quint8(value);
}

int CommandCode(int type)
{
    // A reset request goes out as command code 9; every other type is its own code.
    return type == SERIAL_RESET ? 9 : type;
}

// The status mask of each command's reply.
quint16 StatusMask(int command)
{
    switch (command) {
    case BOOTLOADER_CONNECT:
    case BOOTLOADER_RESET:
        return 0x4000;
    case BOOTLOADER_DATA:
        return 0x0038;
    case BOOTLOADER_ERASE:
        return 0x2000;
    default:
        return 0;
    }
}

bool SameBytes(const QByteArray& a, const QByteArray& b, int offset, int count)
{
    return a.mid(offset, count) == b.mid(offset, count);
}

quint16 WordAt(const QByteArray& bytes, int offset)
{
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

} // namespace

QList<QByteArray> SplitIntoPieces(const QByteArray& program)
{
    QList<QByteArray> pieces;
    for (int at = 0; at < program.size(); at += BOOTLOADER_PIECE_SIZE)
        pieces.append(program.mid(at, BOOTLOADER_PIECE_SIZE));
    return pieces;
}

quint8 Checksum(const QByteArray& bytes)
{
    quint8 sum = 0;
    for (const char c : bytes)
        sum = quint8(sum + quint8(c));
    // Two's complement of the byte sum: bytes 00 00 01 03 sum to 4, so the checksum is 0xFC; a sum
    // of 0 gives 0.
    return quint8(0x100 - sum);
}

quint16 DeviceAddress(const QString& serialNumber)
{
    QString rest = serialNumber;
    // Drops the characters at 10 and 11, so the high byte comes from the two before them; a serial
    // ending in "12AB" gives 0x12AB.
    rest.remove(10, 2);
    return quint16((LastTwoAsHex(rest) << 8) | LastTwoAsHex(serialNumber));
}

void CSerialRecords::StartProgramming()
{
    m_sequence = 0;
    m_firstDataRecord = true;
}

void CSerialRecords::WrapSequence()
{
    if (m_sequence > LAST_SEQUENCE)
        m_sequence = 0;
}

QByteArray CSerialRecords::BuildCommandRecord(int type)
{
    WrapSequence();
    QByteArray bytes;
    AppendWord(bytes, quint16(m_sequence));
    bytes.append(char(0x01));
    bytes.append(char(CommandCode(type)));
    // With sequence 0 and SERIAL_CONNECT this gives ":00000103FC" and CR LF.
    return Record(':', bytes);
}

QByteArray CSerialRecords::BuildDataRecord(const QByteArray& data)
{
    WrapSequence();
    QByteArray bytes;
    AppendWord(bytes, quint16(m_sequence));
    bytes.append(data);
    return Record('*', bytes);
}

QByteArray CSerialRecords::BuildExpectedRecordReply(int type)
{
    int code = CommandCode(type);
    quint16 status = STATUS_READY;
    switch (type) {
    case SERIAL_DATA:
        // Only the first data reply after StartProgramming expects 0x4010; each data reply clears
        // the flag, and the last-data reply leaves it as it is.
        status = m_firstDataRecord ? STATUS_FIRST_DATA : STATUS_READY;
        m_firstDataRecord = false;
        break;
    case SERIAL_LAST_DATA:
        // The last data record is answered under the data code 4, not its own type 8.
        code = SERIAL_DATA;
        status = STATUS_LAST_DATA;
        break;
    case SERIAL_ERASE:
    case SERIAL_CHECK_ERASED:
        status = STATUS_ERASED;
        break;
    default:
        break;
    }
    QByteArray bytes;
    bytes.append(char(0x30));
    bytes.append(char(0x00));
    AppendWord(bytes, quint16(m_sequence));
    bytes.append(char(code));
    AppendWord(bytes, status);
    // This is the only place the serial number advances, so every record must get its expected
    // reply before the next one is built.
    ++m_sequence;
    return Record('!', bytes);
}

QByteArray CBootloaderPackets::BuildBootloaderPacket(int command, const QString& serialNumber, const QByteArray& data)
{
    // The 16-bit counter wraps from 0xFFFF to 0 by itself; the number taken is kept for the
    // expected reply.
    m_lastSequence = m_sequence++;
    QByteArray packet;
    packet.append(char(0x5A));
    packet.append(char(0xA5));
    AppendWord(packet, DeviceAddress(serialNumber));
    AppendWord(packet, m_lastSequence);
    packet.append(char(command));
    if (command == BOOTLOADER_DATA)
        packet.append(data);
    return packet;
}

QByteArray CBootloaderPackets::BuildExpectedPacketReply(int command, const QString& serialNumber) const
{
    QByteArray reply(REPLY_SIZE, '\0');
    reply[0] = char(0x5A);
    reply[1] = char(0xA5);
    PutWord(reply, 4, m_lastSequence);
    reply[6] = char(command);
    PutWord(reply, 10, DeviceAddress(serialNumber));
    PutWord(reply, 16, StatusMask(command));
    return reply;
}

bool MatchPacketReply(const QByteArray& received, const QByteArray& expected)
{
    if (received.size() < REPLY_FIELDS_SIZE || expected.size() < REPLY_FIELDS_SIZE)
        return false;
    if (!SameBytes(received, expected, 0, 2) || received[6] != expected[6] || !SameBytes(received, expected, 10, 2) ||
        !SameBytes(received, expected, 4, 2))
        return false;
    // Any shared bit is enough: with the data mask 0x0038 a status of 0x0008 matches, and a
    // command without a mask never matches.
    return (WordAt(received, 16) & WordAt(expected, 16)) != 0;
}

} // namespace lucor

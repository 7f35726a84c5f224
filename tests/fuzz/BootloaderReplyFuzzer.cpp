// Bootloader replies of any bytes, in both forms: a datagram matched against
// the reply a packet expects, and the bytes a serial line delivers after a
// record or a text command. Nothing is accepted that the rules do not make
// a reply.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "tools/BootloaderMessages.h"
#include "tools/CBootloaderLink.h"

using namespace lucor;
using namespace lucor::fuzz;

namespace {

constexpr int kCommands[] = {BOOTLOADER_CONNECT, BOOTLOADER_DATA, BOOTLOADER_ERASE, BOOTLOADER_RESET};
constexpr int kRecordTypes[] = {SERIAL_RESET, SERIAL_CONNECT,   SERIAL_DATA,
                                SERIAL_ERASE, SERIAL_LAST_DATA, SERIAL_CHECK_ERASED};

// Reads a big-endian 16-bit word from bytes at and at + 1, so the bytes 0x12 and 0x34 give 0x1234;
// the caller must make sure both indices are in range.
quint16 Word(const QByteArray& bytes, int at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

// The reply's status word must share at least one bit with this mask. Data uses 0x0038, erase uses
// 0x2000, and connect and reset both use 0x4000.
quint16 Mask(int command)
{
    return command == BOOTLOADER_DATA ? 0x0038 : command == BOOTLOADER_ERASE ? 0x2000 : 0x4000;
}

// Input layout: byte 0 picks the command modulo 4, bytes 1 and 2 give the sequence number, bytes 3
// to 14 give the 12-character serial number, and the rest is the received datagram, which holds at
// least one byte after the size check.
void Datagram(const uint8_t* data, size_t size)
{
    if (size < 16)
        return;
    const int command = kCommands[data[0] % 4];
    const quint16 sequence = quint16((data[1] << 8) | data[2]);
    const QString serialNumber = QString::fromLatin1(Bytes(data + 3, 12));
    const QByteArray received = Bytes(data + 15, size - 15);

    CBootloaderPackets packets;
    packets.SetSequenceNumber(sequence);
    // At most 24 of the received bytes go in as the payload. The sequence number must show up at
    // offset 4 of the built packet, and the expected reply is always 19 bytes.
    const QByteArray packet = packets.BuildBootloaderPacket(command, serialNumber, received.left(24));
    const QByteArray expected = packets.BuildExpectedPacketReply(command, serialNumber);
    LUCOR_FUZZ_CHECK(expected.size() == 19 && Word(packet, 4) == sequence);

    const quint16 address = DeviceAddress(serialNumber);
    // Restates the reply rule independently: at least 18 bytes, the 0x5A 0xA5 header, the sequence
    // at offset 4, the command at 6, the device address at 10, and a status word at 16 carrying a
    // bit of the command's mask. MatchPacketReply must agree both ways, so it neither misses nor
    // over-accepts.
    const bool reply = received.size() >= 18 && quint8(received[0]) == 0x5A && quint8(received[1]) == 0xA5 &&
                       Word(received, 4) == sequence && received[6] == char(command) && Word(received, 10) == address &&
                       (Word(received, 16) & Mask(command)) != 0;
    LUCOR_FUZZ_CHECK(MatchPacketReply(received, expected) == reply);
}

// A single link, built once, serves every input. Each SerialReply call attaches its own connection
// and detaches it before the local goes out of scope.
CBootloaderLink& Link()
{
    static CBootloaderLink link(nullptr);
    return link;
}

// Input layout: byte 0 picks the record type modulo 6, byte 1 gives 1 to 3 tries, bytes 2 and 3
// give the sequence number, and the rest is split into chunks that arrive one per wait.
void SerialReply(const uint8_t* data, size_t size, bool textCommand)
{
    if (size < 4)
        return;
    const int type = kRecordTypes[data[0] % 6];
    const int tries = 1 + data[1] % 3;
    CSerialRecords records;
    records.SetSequenceNumber(quint32((data[2] << 8) | data[3]));
    const QList<QByteArray> chunks = SplitIntoChunks(Bytes(data + 4, size - 4));
    CChunkConnection connection(chunks);
    Link().SetSerialConnection(&connection);

    bool accepted = false;
    QByteArray expected;
    if (textCommand) {
        expected = "&#1\r";
        accepted = Link().SerialTextCommand("&Norvake#E#\r", expected, 0, tries);
    } else {
        const bool dataRecord = type == SERIAL_DATA || type == SERIAL_LAST_DATA;
        // Data and last-data records carry a fixed two-byte payload; every other type is sent as a
        // bare command record.
        const QByteArray record = dataRecord ? records.BuildDataRecord("\x12\x34") : records.BuildCommandRecord(type);
        expected = records.BuildExpectedRecordReply(type);
        LUCOR_FUZZ_CHECK(expected.size() == 19 && expected.endsWith("\r\n"));
        accepted = Link().SerialRecordCommand(record, expected, tries, 0);
    }
    Link().SetSerialConnection(nullptr);
    // An accepted reply must lie wholly within the bytes the stream actually delivered, so a
    // partial or absent reply is never taken as success.
    if (accepted)
        LUCOR_FUZZ_CHECK(connection.Delivered().contains(expected));
}

} // namespace

// Byte 0 picks the form.
LUCOR_FUZZ_TARGET(BootloaderReply)
{
    if (size < 1)
        return;
    // The remainder modulo 3 picks the form: 0 is a datagram, 1 is a serial record and 2 is a
    // serial text command.
    switch (data[0] % 3) {
    case 0:
        Datagram(data + 1, size - 1);
        break;
    case 1:
        SerialReply(data + 1, size - 1, false);
        break;
    default:
        SerialReply(data + 1, size - 1, true);
        break;
    }
}

// Records, packets and replies of the bootloader, and the application
// commands around an update, byte by byte.
#include "tools/ApplicationCommands.h"
#include "tools/BootloaderMessages.h"

#include <gtest/gtest.h>

using namespace lucor;

namespace {

// Each int is cut to a char, so values up to 0xFF give one byte each, in order.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

// A reply as a bootloader sends it: marker, sequence, command, address, status.
QByteArray Reply(quint16 sequence, int command, quint16 address, quint16 status)
{
    // Sequence, address and status go high byte first, e.g. sequence 0x0102 becomes 0x01, 0x02 at
    // indexes 4 and 5; bytes 2-3, 7-9, 12-15 and 18 stay zero.
    QByteArray reply(19, '\0');
    reply[0] = char(0x5A);
    reply[1] = char(0xA5);
    reply[4] = char(sequence >> 8);
    reply[5] = char(sequence);
    reply[6] = char(command);
    reply[10] = char(address >> 8);
    reply[11] = char(address);
    reply[16] = char(status >> 8);
    reply[17] = char(status);
    return reply;
}

} // namespace

// In each record here the last two hex digits are the two's complement of the sum of the bytes
// before them: ":00000103FC" sums 00+00+01+03 = 0x04, giving FC, and "!300000000340008D" sums
// 0x30+0x03+0x40 = 0x73, giving 8D.
TEST(SerialRecords, CommandRecordsAndTheirReplies)
{
    CSerialRecords records;
    EXPECT_EQ(records.BuildCommandRecord(SERIAL_CONNECT), ":00000103FC\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_CONNECT), "!300000000340008D\r\n");
    EXPECT_EQ(records.BuildCommandRecord(SERIAL_ERASE), ":00010107F7\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_ERASE), "!3000000107E000E8\r\n");
    EXPECT_EQ(records.BuildCommandRecord(SERIAL_CHECK_ERASED), ":00020109F4\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_CHECK_ERASED), "!3000000209E000E5\r\n");

    // Building a command uses the current number and then advances it, while the expected reply
    // reuses the number of the command just built: both carry 0102 and the number ends at 0x0103.
    records.SetSequenceNumber(0x0102);
    EXPECT_EQ(records.BuildCommandRecord(SERIAL_RESET), ":01020109F3\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_RESET), "!3000010209400084\r\n");
    EXPECT_EQ(records.SequenceNumber(), 0x0103u);
}

// StartProgramming makes the next data record use 0000, whatever number was set before it.
TEST(SerialRecords, DataRecordsFirstMiddleAndLast)
{
    CSerialRecords records;
    records.SetSequenceNumber(77);
    records.StartProgramming();
    EXPECT_EQ(records.BuildDataRecord(Bytes({0x12, 0x34})), "*00001234BA\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_DATA), "!300000000440107C\r\n");
    // Only the first data record of a run expects 0x4010.
    EXPECT_EQ(records.BuildDataRecord(Bytes({0x12, 0x34})), "*00011234B9\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_DATA), "!300000010440008B\r\n");
    // A number set in the middle of a run is used by the next data record, here 0005.
    records.SetSequenceNumber(5);
    EXPECT_EQ(records.BuildDataRecord(Bytes({0xAB})), "*0005AB50\r\n");
    // The last record of a run is expected with status 0x4008, the records after the first with
    // 0x4000.
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_LAST_DATA), "!300000050440087F\r\n");

    // A new run starts from 0 with its first record again.
    records.StartProgramming();
    EXPECT_EQ(records.BuildDataRecord(Bytes({0x12, 0x34})), "*00001234BA\r\n");
    EXPECT_EQ(records.BuildExpectedRecordReply(SERIAL_DATA), "!300000000440107C\r\n");

    const QByteArray full(BOOTLOADER_PIECE_SIZE, char(0xFF));
    // Nine characters frame each record: the marker, four hex digits of number, two of checksum
    // and CR LF; each data byte takes two hex digits.
    EXPECT_EQ(records.BuildDataRecord(full).size(), 9 + 2 * BOOTLOADER_PIECE_SIZE);
}

TEST(SerialRecords, SequenceNumberWrapsAfter0xFFFE)
{
    CSerialRecords records;
    records.SetSequenceNumber(0xFFFE);
    EXPECT_TRUE(records.BuildCommandRecord(SERIAL_CONNECT).startsWith(":FFFE"));
    EXPECT_TRUE(records.BuildExpectedRecordReply(SERIAL_CONNECT).startsWith("!3000FFFE"));
    // The number reads 0xFFFF after the build, yet the next record uses 0000, so 0xFFFF itself is
    // never sent in a record.
    EXPECT_EQ(records.SequenceNumber(), 0xFFFFu);
    EXPECT_TRUE(records.BuildDataRecord(Bytes({1})).startsWith("*0000"));
    EXPECT_TRUE(records.BuildExpectedRecordReply(SERIAL_DATA).startsWith("!30000000"));
}

TEST(BootloaderPackets, DeviceAddressFromTheSerialNumber)
{
    struct Case
    {
        const char* serial;
        quint16 address;
    };
    // In these cases the address comes from two-character hex pairs, matched case-blind: a
    // 12-character serial uses characters 8-11, shorter ones repeat their last pair or single
    // character, an empty one gives 0, and a pair that is not hex gives a 0x00 byte.
    const Case cases[] = {
        {"0000000089AB", 0x89AB},
        {"02a0b1c2ab89", 0xAB89},
        {"0123456789A", 0x899A}, // characters 8-9 and 9-10
        {"1234567", 0x6767},
        {"5", 0x0505},
        {"", 0x0000},
        {"00000000ZZ12", 0x0012},
        {"0000000012Z1", 0x1200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceAddress(c.serial), c.address) << c.serial;
}

TEST(BootloaderPackets, PacketsAndExpectedReplies)
{
    CBootloaderPackets packets;
    // A packet is the 0x5A 0xA5 marker, the device address high byte first, the 16-bit sequence
    // number and the command byte; the expected reply reuses the number of the last packet built,
    // so the data packet and its reply both carry 1.
    EXPECT_EQ(packets.BuildBootloaderPacket(BOOTLOADER_CONNECT, "0000000089AB"),
              Bytes({0x5A, 0xA5, 0x89, 0xAB, 0x00, 0x00, 0x03}));
    EXPECT_EQ(packets.BuildExpectedPacketReply(BOOTLOADER_CONNECT, "0000000089AB"),
              Reply(0, BOOTLOADER_CONNECT, 0x89AB, 0x4000));
    EXPECT_EQ(packets.BuildBootloaderPacket(BOOTLOADER_DATA, "0000000089AB", Bytes({1, 2, 3})),
              Bytes({0x5A, 0xA5, 0x89, 0xAB, 0x00, 0x01, 0x04, 1, 2, 3}));
    EXPECT_EQ(packets.BuildExpectedPacketReply(BOOTLOADER_DATA, "0000000089AB"),
              Reply(1, BOOTLOADER_DATA, 0x89AB, 0x0038));
    // Only command 4 carries data.
    EXPECT_EQ(packets.BuildBootloaderPacket(BOOTLOADER_ERASE, "0000000089AB", Bytes({1})).size(), 7);
    EXPECT_EQ(packets.BuildExpectedPacketReply(BOOTLOADER_ERASE, "0000000089AB"),
              Reply(2, BOOTLOADER_ERASE, 0x89AB, 0x2000));
    // Built only to advance the number, so the reset reply expects 3.
    packets.BuildBootloaderPacket(BOOTLOADER_RESET, "0000000089AB");
    EXPECT_EQ(packets.BuildExpectedPacketReply(BOOTLOADER_RESET, "0000000089AB"),
              Reply(3, BOOTLOADER_RESET, 0x89AB, 0x4000));

    // Packet numbers run through 0xFFFF and then wrap to 0x0000, unlike records, whose 0xFFFF is
    // skipped.
    packets.SetSequenceNumber(0xFFFF);
    EXPECT_EQ(packets.BuildBootloaderPacket(BOOTLOADER_CONNECT, "0000000089AB").mid(4, 2), Bytes({0xFF, 0xFF}));
    EXPECT_EQ(packets.BuildBootloaderPacket(BOOTLOADER_CONNECT, "0000000089AB").mid(4, 2), Bytes({0x00, 0x00}));
}

TEST(BootloaderPackets, MatchingReplies)
{
    const QByteArray connect = Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x4000);
    const QByteArray data = Reply(7, BOOTLOADER_DATA, 0x89AB, 0x0038);
    QByteArray otherBytes = Reply(7, BOOTLOADER_DATA, 0x89AB, 0x0008);
    otherBytes[2] = 'x'; // bytes that are not compared
    otherBytes[8] = 'y';
    otherBytes[13] = 'z';
    otherBytes[18] = 'w';
    struct Case
    {
        const char* name;
        QByteArray received;
        const QByteArray& expected;
        bool matches;
    };
    // The status is not compared for equality: 0xE000 passes against 0x4000 while 0x8000 fails,
    // and 0x0008 passes against 0x0038 while 0x4000 fails.
    const Case cases[] = {
        {"connect ready", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x4000), connect, true},
        {"connect with more bits", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0xE000), connect, true},
        {"connect not ready", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x8000), connect, false},
        {"piece status 0x0008", Reply(7, BOOTLOADER_DATA, 0x89AB, 0x0008), data, true},
        {"piece status 0x4000", Reply(7, BOOTLOADER_DATA, 0x89AB, 0x4000), data, false},
        {"uncompared bytes differ", otherBytes, data, true},
        {"another sequence number", Reply(8, BOOTLOADER_CONNECT, 0x89AB, 0x4000), connect, false},
        {"another command", Reply(7, BOOTLOADER_ERASE, 0x89AB, 0x4000), connect, false},
        {"another device", Reply(7, BOOTLOADER_CONNECT, 0x89AC, 0x4000), connect, false},
        {"no marker", QByteArray(19, '\0'), connect, false},
        {"18 bytes reach the status", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x4000).left(18), connect, true},
        {"17 bytes", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x4000).left(17), connect, false},
        {"7 bytes", Reply(7, BOOTLOADER_CONNECT, 0x89AB, 0x4000).left(7), connect, false},
        {"empty", QByteArray(), connect, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchPacketReply(c.received, c.expected), c.matches) << c.name;
    // The status ends at index 17, so an expected reply cut to 17 bytes fails even against a full
    // matching reply.
    EXPECT_FALSE(MatchPacketReply(connect, connect.left(17))) << "a short expected reply";
}

TEST(BootloaderPieces, PiecesOf24Bytes)
{
    struct Case
    {
        int size;
        QList<int> pieces;
    };
    // Pieces take 24 bytes each with the remainder last, e.g. 50 bytes give 24, 24 and 2; an empty
    // program gives no pieces, and joining them gives the program back.
    const Case cases[] = {{50, {24, 24, 2}}, {24, {24}}, {48, {24, 24}}, {1, {1}}, {0, {}}};
    for (const Case& c : cases) {
        QByteArray program;
        for (int i = 0; i < c.size; ++i)
            program += char(i);
        const QList<QByteArray> pieces = SplitIntoPieces(program);
        QList<int> sizes;
        for (const QByteArray& piece : pieces)
            sizes << piece.size();
        EXPECT_EQ(sizes, c.pieces) << c.size;
        EXPECT_EQ(pieces.join(), program);
    }
}

TEST(ApplicationCommands, BothPaths)
{
    const ApplicationCommand serialErase = EraseEepromCommand("02A0B1C20000", true);
    // On the serial path the command starts with '&' and ends with CR, and the expected reply is
    // "&#1\r", the command echoed, then the end marker with CR; the network path sends the bare
    // command and expects only the marker.
    EXPECT_EQ(serialErase.command, "&Norvake#E#02A0B1C20000\r");
    EXPECT_EQ(serialErase.expected, "&#1\rNorvake#E#02A0B1C20000\rNorvake!\r");
    const ApplicationCommand networkReset = ResetCommand("02A0B1C20000", false);
    EXPECT_EQ(networkReset.command, "Norvake#B#02A0B1C20000");
    EXPECT_EQ(networkReset.expected, "Norvake!");
    EXPECT_EQ(ResetCommand("X", true).expected, "&#1\rNorvake#B#X\rNorvake!\r");
    EXPECT_EQ(EraseEepromCommand("X", false).command, "Norvake#E#X");
}

TEST(ApplicationCommands, ControllerEepromMessage)
{
    QByteArray chunk(1000, 'a');
    chunk[10] = '\0';
    chunk[20] = '\r';
    // The header is "UF#", the chunk size in decimal and "#\r", 9 bytes for a size of 1000,
    // followed by the chunk unchanged, NUL and CR included.
    const QByteArray message = ControllerEepromMessage(chunk);
    EXPECT_EQ(message, "UF#1000#\r" + chunk);
    EXPECT_EQ(message.size(), 9 + 1000);
    // Only a reply with code 0 before the end marker counts as written; code 1 and an empty reply
    // do not.
    EXPECT_TRUE(ControllerEepromWritten("UR#0\rU!\r"));
    EXPECT_FALSE(ControllerEepromWritten("UR#1\rU!\r"));
    EXPECT_FALSE(ControllerEepromWritten(QByteArray()));
    EXPECT_STREQ(CONTROLLER_EEPROM_END_MARKER, "U!");
}

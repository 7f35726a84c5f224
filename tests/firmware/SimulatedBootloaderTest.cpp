// The simulated bootloader answers the program's own messages as a
// controller's bootloader does; the end-to-end tests rely on it.
#include "tools/ApplicationCommands.h"
#include "tools/BootloaderMessages.h"

#include "simulator/CBootloader.h"

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::sim;

namespace {

class SimulatedBootloaderTest : public ::testing::Test
{
protected:
    // Every test but the idle one starts with the bootloader already entered.
    void SetUp() override
    {
        config.mac = "02A0B1C289AB";
        bootloader.Enter();
    }

    std::optional<QByteArray> Packet(int command, const QByteArray& data = QByteArray())
    {
        return bootloader.OnPacket(packets.BuildBootloaderPacket(command, config.mac, data), config, now);
    }
    // True only when a reply exists and matches the reply the program expects for the command and
    // MAC.
    bool Answers(const std::optional<QByteArray>& reply, int command)
    {
        return reply && MatchPacketReply(*reply, packets.BuildExpectedPacketReply(command, config.mac));
    }
    // Reads bytes 16 and 17 big-endian, so the reply must be at least 18 bytes long.
    static quint16 Status(const QByteArray& reply) { return quint16(quint8(reply[16]) << 8 | quint8(reply[17])); }

    // A serial request of the type; true when the reply is the expected one.
    bool Record(int type, const QByteArray& data = QByteArray())
    {
        const QByteArray record = type == SERIAL_DATA || type == SERIAL_LAST_DATA ? records.BuildDataRecord(data)
                                                                                  : records.BuildCommandRecord(type);
        const QByteArray expected = records.BuildExpectedRecordReply(type);
        const std::optional<QByteArray> reply = bootloader.OnRecord(record, config, now);
        return reply && *reply == expected;
    }

    ControllerConfig config;
    CBootloader bootloader;
    CBootloaderPackets packets;
    CSerialRecords records;
    // One fixed time point is passed to every call, so restart times are exact offsets from it.
    CBootloader::Clock::time_point now = CBootloader::Clock::now();
};

} // namespace

// A bootloader that was never entered gives no reply, yet still records the request.
TEST_F(SimulatedBootloaderTest, AnswersOnlyWhileItRuns)
{
    CBootloader idle;
    EXPECT_FALSE(idle.OnPacket(packets.BuildBootloaderPacket(BOOTLOADER_CONNECT, config.mac), config, now));
    EXPECT_EQ(idle.State().requests.size(), 1) << "recorded all the same";
    const std::optional<QByteArray> reply = Packet(BOOTLOADER_CONNECT);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 19);
    EXPECT_TRUE(Answers(reply, BOOTLOADER_CONNECT));
    EXPECT_EQ(Status(*reply), 0x4000);
}

// The changes are a different byte 3, an unknown command in byte 6, a truncated 6-byte packet and
// an empty one. The record checks follow with a corrupted checksum and other malformed lines. A
// valid connect record ended by CR alone is still answered.
TEST_F(SimulatedBootloaderTest, IgnoresWhatIsNotARequestForIt)
{
    const QByteArray connect = packets.BuildBootloaderPacket(BOOTLOADER_CONNECT, config.mac);
    QByteArray otherDevice = connect;
    otherDevice[3] = char(0xAC);
    QByteArray unknownCommand = connect;
    unknownCommand[6] = char(5);
    for (const QByteArray& datagram : {otherDevice, unknownCommand, connect.left(6), QByteArray()})
        EXPECT_FALSE(bootloader.OnPacket(datagram, config, now)) << datagram.toHex().constData();
    QByteArray badChecksum = records.BuildCommandRecord(SERIAL_CONNECT);
    badChecksum[10] = 'D';
    for (const QByteArray& line : {badChecksum, QByteArray(":00000203FB\r\n"), QByteArray("&Norvake#E#02A0B1C289AB\r"),
                                   QByteArray("*0000\r\n"), QByteArray("\r\n")})
        EXPECT_FALSE(bootloader.OnRecord(line, config, now)) << line.constData();
    EXPECT_EQ(*bootloader.OnRecord(":00000103FC\r", config, now), "!300000000340008D\r\n");
}

// Data sent before erase gets a reply that does not match, and nothing is stored.
TEST_F(SimulatedBootloaderTest, ErasesBeforeItTakesData)
{
    std::optional<QByteArray> early = Packet(BOOTLOADER_DATA, "abc");
    ASSERT_TRUE(early);
    EXPECT_FALSE(Answers(early, BOOTLOADER_DATA));
    EXPECT_TRUE(bootloader.State().image.isEmpty());

    EXPECT_TRUE(Answers(Packet(BOOTLOADER_ERASE), BOOTLOADER_ERASE));
    const QByteArray first(24, 'a');
    const QByteArray second(24, 'b');
    std::optional<QByteArray> reply = Packet(BOOTLOADER_DATA, first);
    EXPECT_TRUE(Answers(reply, BOOTLOADER_DATA));
    EXPECT_EQ(Status(*reply), 0x4010);
    reply = Packet(BOOTLOADER_DATA, second);
    EXPECT_TRUE(Answers(reply, BOOTLOADER_DATA));
    EXPECT_EQ(Status(*reply), 0x4020);
    // Without a size, a piece shorter than 24 bytes completes the image.
    reply = Packet(BOOTLOADER_DATA, "c");
    EXPECT_TRUE(Answers(reply, BOOTLOADER_DATA));
    EXPECT_EQ(Status(*reply), 0x4008);
    EXPECT_EQ(bootloader.State().image, first + second + "c");
    EXPECT_FALSE(Answers(Packet(BOOTLOADER_DATA, "d"), BOOTLOADER_DATA)) << "the image is complete";
}

// The same piece sent twice gets the same reply, but is stored and counted once.
TEST_F(SimulatedBootloaderTest, RetryIsAnsweredAgainAndTakenOnce)
{
    Packet(BOOTLOADER_ERASE);
    const QByteArray piece = packets.BuildBootloaderPacket(BOOTLOADER_DATA, config.mac, QByteArray(24, 'x'));
    const std::optional<QByteArray> reply = bootloader.OnPacket(piece, config, now);
    EXPECT_EQ(bootloader.OnPacket(piece, config, now), reply);
    EXPECT_EQ(bootloader.State().image, QByteArray(24, 'x'));
    EXPECT_EQ(bootloader.State().pieces, 1);
}

TEST_F(SimulatedBootloaderTest, SerialRecordsAsTheProgramExpectsThem)
{
    // A 50-byte image is sent as 24 + 24 + 2 bytes, the last in a last-data record.
    config.bootloaderImageSize = 50;
    EXPECT_TRUE(Record(SERIAL_CONNECT));
    EXPECT_TRUE(Record(SERIAL_ERASE));
    EXPECT_TRUE(Record(SERIAL_CHECK_ERASED)) << "an erased memory has no application to start";
    EXPECT_EQ(bootloader.CurrentMode(), CBootloader::Mode::Bootloader);
    EXPECT_TRUE(Record(SERIAL_CONNECT));
    records.StartProgramming();
    const QByteArray program(50, 'p');
    EXPECT_TRUE(Record(SERIAL_DATA, program.left(24)));
    EXPECT_TRUE(Record(SERIAL_DATA, program.mid(24, 24)));
    EXPECT_TRUE(Record(SERIAL_LAST_DATA, program.mid(48)));
    EXPECT_EQ(bootloader.State().image, program);
    EXPECT_TRUE(Record(SERIAL_RESET));
    EXPECT_EQ(bootloader.CurrentMode(), CBootloader::Mode::Restarting);
}

// The restart is due 300 ms after the reset. It is not finished at 299 ms, and it completes at 300
// ms with one restart and one entry counted.
TEST_F(SimulatedBootloaderTest, ResetRestartsTheApplicationLater)
{
    config.restartMs = 300;
    EXPECT_TRUE(Answers(Packet(BOOTLOADER_RESET), BOOTLOADER_RESET)) << "the old application is still there";
    EXPECT_EQ(bootloader.CurrentMode(), CBootloader::Mode::Restarting);
    EXPECT_FALSE(Packet(BOOTLOADER_CONNECT)) << "nothing answers while it restarts";
    ASSERT_TRUE(bootloader.RestartDue());
    EXPECT_EQ(*bootloader.RestartDue(), now + std::chrono::milliseconds(300));
    EXPECT_FALSE(bootloader.FinishRestart(now + std::chrono::milliseconds(299)));
    EXPECT_TRUE(bootloader.FinishRestart(now + std::chrono::milliseconds(300)));
    EXPECT_EQ(bootloader.CurrentMode(), CBootloader::Mode::Application);
    EXPECT_EQ(bootloader.State().restarts, 1);
    EXPECT_EQ(bootloader.State().entries, 1);
}

TEST_F(SimulatedBootloaderTest, DeviceAddressAsTheProgramFormsIt)
{
    // The simulator must form the same address as the program, including for short, empty and
    // non-hex serials.
    for (const char* serial : {"02A0B1C289AB", "0123456789A", "1234567", "", "00000000ZZ12"})
        EXPECT_EQ(CBootloader::DeviceAddress(serial), DeviceAddress(serial)) << serial;
}

// The update steps over UDP against a simulated network controller: the
// application on UDP 30311, its bootloader on UDP 16388. Runs inside the
// private namespace.
#include "CDatagramFlood.h"
#include "TimeBounds.h"
#include "UpdateFixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>

#include <chrono>
#include <string>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// Serves both as the simulated controller's MAC and as the updater's serial number, so the
// application commands end with it.
const QString kSerialNumber = "02A0B1C289AB";

class NetworkUpdateTest : public UpdateFixture
{
protected:
    // One simulated network controller whose bootloader expects an image the size of the fixture's
    // program and restarts after 300 ms. The updater is pointed at its address and serial number.
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ControllerConfig config = DefaultNetworkConfig(0);
        config.mac = kSerialNumber;
        config.bootloaderImageSize = program.size();
        config.restartMs = 300;
        ASSERT_EQ(simulator.AddNetworkController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
        updater->SetNetworkPath(config.address);
        updater->SetSerialNumber(kSerialNumber);
    }

    // Asserts each step, so a later programming test only runs against an erased bootloader.
    void EnterAndErase()
    {
        EnterBootloader();
        ASSERT_TRUE(updater->ConnectBootloader());
        ASSERT_TRUE(updater->EraseProgramMemory());
    }

    // Rounds up: a program one byte over a whole number of pieces needs one piece more.
    static int Pieces(int bytes) { return (bytes + BOOTLOADER_PIECE_SIZE - 1) / BOOTLOADER_PIECE_SIZE; }
};

} // namespace

// Application commands are logged as a sent/received pair each. After ResetApplication the
// application no longer listens, and only then do the bootloader steps follow.
TEST_F(NetworkUpdateTest, ProgramsTheControllerAndItsApplicationComesBack)
{
    EXPECT_TRUE(updater->EraseControllerEeprom());
    EXPECT_TRUE(updater->ResetApplication());
    EXPECT_EQ(log, QStringList({"Sending command = Norvake#E#" + kSerialNumber, "Received message = Norvake!",
                                "Sending command = Norvake#B#" + kSerialNumber, "Received message = Norvake!"}));
    EXPECT_FALSE(simulator.Endpoint(0).listening) << "the application and its TCP port are down";
    EXPECT_TRUE(updater->ConnectBootloader());
    EXPECT_TRUE(updater->EraseProgramMemory());
    EXPECT_TRUE(updater->ProgramMemoryData(program));
    EXPECT_TRUE(updater->ResetBootloader());
    EXPECT_EQ(log.size(), 4) << "the bootloader's exchanges log nothing";

    const BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.image, program);
    EXPECT_EQ(state.eraseCount, 1);
    EXPECT_EQ(state.pieces, Pieces(program.size()));
    EXPECT_EQ(simulator.State(0).eepromEraseCount, 1);
    // One packet each, numbered in order from 0: connect, erase, the pieces, reset.
    ASSERT_EQ(state.requests.size(), 3 + Pieces(program.size()));
    EXPECT_EQ(state.requests[0], QByteArray::fromHex("5AA589AB000003"));
    // Bytes 4 and 5, read big-endian, must equal the request's index. No request may exceed 7
    // bytes plus one piece.
    for (int i = 0; i < state.requests.size(); ++i) {
        EXPECT_EQ(quint8(state.requests[i][4]) << 8 | quint8(state.requests[i][5]), i);
        EXPECT_LE(state.requests[i].size(), 7 + BOOTLOADER_PIECE_SIZE);
    }
    // The reset request repeats the first four bytes of connect, carries its own sequence number,
    // and ends in its own command byte.
    EXPECT_EQ(state.requests.last(), QByteArray::fromHex("5AA589AB") + state.requests.last().mid(4, 2) + '\x09');

    // Waits up to 5 s for the restart to bring the application's endpoint back.
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.Endpoint(0).listening; }, 5000));
    EXPECT_EQ(simulator.Bootloader(0).restarts, 1);
    EXPECT_TRUE(updater->EraseControllerEeprom()) << "the application answers again";
}

// With the bootloader running, the text command goes unanswered, and the log shows it sent three
// times before the updater gives up.
TEST_F(NetworkUpdateTest, ApplicationCommandsGoUnansweredWhileTheBootloaderRuns)
{
    ASSERT_TRUE(updater->ResetApplication());
    log.clear();
    EXPECT_FALSE(updater->EraseControllerEeprom());
    const QString sent = "Sending command = Norvake#E#" + kSerialNumber;
    EXPECT_EQ(log, QStringList({sent, sent, sent}));
    EXPECT_TRUE(updater->ConnectBootloader());
}

// The retry must resend the identical packet, sequence number included, so that the simulator
// takes the piece once. Requests are connect, erase, the first piece twice, then the rest.
TEST_F(NetworkUpdateTest, LostReplyIsRetriedAndThePieceProgrammedOnce)
{
    EnterAndErase();
    SetFaults([](ControllerFaults& f) { f.lostBootloaderReplies = 1; });
    EXPECT_TRUE(updater->ProgramMemoryData(program));
    const BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.image, program);
    EXPECT_EQ(state.pieces, Pieces(program.size()));
    ASSERT_EQ(state.requests.size(), 2 + Pieces(program.size()) + 1);
    EXPECT_EQ(state.requests[2], state.requests[3]) << "the retry sends the same packet";
}

// The first try goes out at 0 and the retry at 1,000 ms. The first try's reply arrives at 1,300 ms
// and must be accepted, even though it answers the earlier try.
TEST_F(NetworkUpdateTest, LateReplyToAnEarlierTryCounts)
{
    EnterBootloader();
    SetFaults([](ControllerFaults& f) { f.replyDelayMs = 1300; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(updater->ConnectBootloader());
    EXPECT_GE(clock.elapsed(), 1000);
    // The second try's own reply comes 1,300 ms after its send at 1,000 ms.
    EXPECT_LT(clock.elapsed(), 1300 + ScaledMsBelow(700, 1000)) << "accepted before the second try's own reply";
    EXPECT_EQ(simulator.Bootloader(0).requests.size(), 2) << "and before a third try";
}

// A 50-byte program with its second piece refused leaves the image at 24 bytes. Requests are
// connect, erase, piece one, and three identical tries of piece two, which makes 6.
TEST_F(NetworkUpdateTest, FailingPieceStopsProgramming)
{
    const QByteArray shortProgram = Program(50);
    SetImageSize(shortProgram.size());
    EnterAndErase();
    SetFaults([](ControllerFaults& f) { f.refusedPiece = 2; });
    EXPECT_FALSE(updater->ProgramMemoryData(shortProgram));
    const BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.image, shortProgram.left(24));
    // connect, erase, the first piece, three tries of the second; no third piece.
    ASSERT_EQ(state.requests.size(), 6);
    EXPECT_EQ(state.requests[3], state.requests[5]);
}

// The refused erase is tried three times after one connect, and the simulator erases nothing.
TEST_F(NetworkUpdateTest, FailingEraseFails)
{
    EnterBootloader();
    ASSERT_TRUE(updater->ConnectBootloader());
    SetFaults([](ControllerFaults& f) { f.refusedCommand = BOOTLOADER_ERASE; });
    EXPECT_FALSE(updater->EraseProgramMemory());
    const BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.eraseCount, 0);
    EXPECT_EQ(state.requests.size(), 1 + 3);
}

// Each case sends connect with 300 ms per try and 2 tries. The reply status sits at bytes 16 and
// 17, so 18 bytes reach it and 17 do not.
TEST_F(NetworkUpdateTest, RepliesThatDoNotAnswerAreIgnored)
{
    EnterBootloader();
    struct Case
    {
        const char* name;
        std::function<void(ControllerFaults&)> fault;
        bool answered;
    };
    const Case cases[] = {
        {"no fault", [](ControllerFaults&) {}, true},
        {"no reply", [](ControllerFaults& f) { f.silent = true; }, false},
        {"wrong sequence", [](ControllerFaults& f) { f.wrongSequence = true; }, false},
        {"wrong status", [](ControllerFaults& f) { f.refusedCommand = BOOTLOADER_CONNECT; }, false},
        {"from another port", [](ControllerFaults& f) { f.repliesFromOtherPort = true; }, false},
        {"from another address", [](ControllerFaults& f) { f.repliesFromAddress = "10.231.0.1"; }, false},
        {"17 bytes", [](ControllerFaults& f) { f.shortDatagramBytes = 17; }, false},
        {"18 bytes reach the status", [](ControllerFaults& f) { f.shortDatagramBytes = 18; }, true},
    };
    for (const Case& c : cases) {
        SetFaults(c.fault);
        EXPECT_EQ(updater->PacketCommand(BOOTLOADER_CONNECT, 300, 2), c.answered) << c.name;
    }
}

// A peer flooding the updater's socket holds an exchange no longer than its
// own schedule: what was pending before it is dropped at once, and what the
// flood left behind does not spoil the next exchange.
TEST_F(NetworkUpdateTest, AFloodOfDatagramsHoldsAnExchangeNoLongerThanItsSchedule)
{
    EnterBootloader();
    // The flood is aimed at the port the updater's socket is bound to.
    const quint16 updaterPort = updater->Link().Socket().localPort();
    // Two runs: one floods with reply-like text, the other with empty datagrams.
    for (const std::string& bytes : {std::string("Norvake!"), std::string()}) {
        CDatagramFlood flood("10.231.0.2", "10.231.0.1", updaterPort, std::chrono::milliseconds(ScaledMs(10000)), 8,
                             bytes);
        ASSERT_TRUE(simulator.WaitUntil([&] { return flood.Sent() > 10000; }, ScaledMs(2000)));
        QElapsedTimer clock;
        clock.start();
        // Two tries of 300 ms make the 600 ms schedule, and the bound allows scaled slack beyond
        // it.
        updater->PacketCommand(BOOTLOADER_CONNECT, 300, 2);
        EXPECT_LT(clock.elapsed(), 600 + ScaledMs(400)) << bytes.size() << " bytes each";
        flood.Stop();
        // Answered at the first try: a try lost to what the flood left
        // takes twice the bound, however slow the run.
        const int answeredMs = ScaledMs(300);
        clock.restart();
        // The timeout is twice answeredMs, so finishing under answeredMs proves the first try was
        // answered.
        EXPECT_TRUE(updater->PacketCommand(BOOTLOADER_CONNECT, 2 * answeredMs, 2)) << bytes.size() << " bytes each";
        EXPECT_LT(clock.elapsed(), answeredMs);
    }
}

// An answer that came before the command, behind more empty datagrams than
// one look at the socket passes, is dropped with them and not taken as the
// command's own.
TEST_F(NetworkUpdateTest, AnEarlierAnswerBehindEmptyDatagramsIsNotTakenForTheNextCommand)
{
    // 150 empty datagrams and then a matching reply are queued before the command is sent. The 50
    // ms pause lets them all arrive.
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress("10.231.0.2"), 0));
    const QHostAddress updaterAddress("10.231.0.1");
    const quint16 updaterPort = updater->Link().Socket().localPort();
    for (int n = 0; n < 150; ++n)
        ASSERT_EQ(peer.writeDatagram(QByteArray(), updaterAddress, updaterPort), 0);
    ASSERT_EQ(peer.writeDatagram("Norvake!", updaterAddress, updaterPort), 8);
    QThread::msleep(50);

    QElapsedTimer clock;
    clock.start();
    // One try of 300 ms. The stale reply must be discarded, so the command runs its full timeout
    // and fails.
    EXPECT_FALSE(updater->Link().UdpTextCommand("Norvake#E#" + kSerialNumber.toLatin1(), "Norvake!", 300, 1,
                                                 peer.localAddress(), peer.localPort()));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(log.join(" | ").toStdString(), ("Sending command = Norvake#E#" + kSerialNumber).toStdString());
}

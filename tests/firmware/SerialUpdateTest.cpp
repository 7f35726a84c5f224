// The update steps over a pseudo-terminal against a simulated serial
// controller: the application at 9600 baud, its bootloader's hexadecimal
// records at 115200 baud.
#include "PrivateSerialFolder.h"
#include "UpdateFixture.h"

#include <QSet>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

class SerialUpdateTest : public UpdateFixture
{
protected:
    // The pseudo-terminal links live in a private folder. The updater opens the port name the
    // simulator reports for controller 0.
    void SetUp() override
    {
        UpdateFixture::SetUp();
        ASSERT_TRUE(links.IsValid());
        simulator.SetSerialLinkDir(links.Path());
        ControllerConfig config = DefaultSerialConfig(0);
        config.bootloaderImageSize = program.size();
        config.restartMs = 300;
        ASSERT_EQ(simulator.AddSerialController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
        updater->SetSerialPath(simulator.Endpoint(0).comName);
        updater->SetSerialNumber(config.mac);
    }
    // Closes the updater's serial port after each test.
    void TearDown() override { updater->CloseSerialConnection(); }

    void EnterAndErase()
    {
        EnterBootloader();
        ASSERT_TRUE(updater->ConnectBootloader());
        ASSERT_TRUE(updater->EraseProgramMemory());
    }

    // The data records among the bootloader's requests.
    QList<QByteArray> DataRecords() const
    {
        QList<QByteArray> records;
        for (const QByteArray& request : simulator.Bootloader(0).requests) {
            if (request.trimmed().startsWith('*'))
                records << request.trimmed();
        }
        return records;
    }

    CPrivateSerialFolder links;
};

} // namespace

TEST_F(SerialUpdateTest, ProgramsTheControllerAndItsApplicationComesBack)
{
    EXPECT_TRUE(updater->EraseControllerEeprom());
    EXPECT_TRUE(updater->ResetApplication());
    EXPECT_TRUE(log.isEmpty()) << "the serial path logs nothing";
    EXPECT_TRUE(updater->ConnectBootloader());
    EXPECT_TRUE(updater->EraseProgramMemory());
    EXPECT_TRUE(updater->ProgramMemoryData(program));
    EXPECT_TRUE(updater->ResetBootloader());

    const BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.image, program);
    EXPECT_EQ(state.eraseCount, 1);
    EXPECT_EQ(simulator.State(0).eepromEraseCount, 1);
    // connect; erase, its check and connect again; the pieces; reset. A
    // slow reply may have cost a try, which repeats its record.
    QList<QByteArray> records;
    // Consecutive identical records are collapsed, so a retry caused by a slow reply does not
    // change the count.
    for (const QByteArray& request : state.requests) {
        if (records.isEmpty() || records.last() != request.trimmed())
            records << request.trimmed();
    }
    const int pieces = (program.size() + BOOTLOADER_PIECE_SIZE - 1) / BOOTLOADER_PIECE_SIZE;
    // The records are connect, then erase, its check and connect again, then one per piece, then
    // reset.
    ASSERT_EQ(records.size(), 1 + 3 + pieces + 1);
    EXPECT_EQ(records.first(), ":00000103FC");
    EXPECT_EQ(records[4].left(5), "*0000");
    // Numbered from 0 again for the pieces; the reset takes the next number.
    CSerialRecords reset;
    // The pieces are numbered from 0 to pieces - 1, so the reset record is built with the number
    // pieces.
    reset.SetSequenceNumber(quint32(pieces));
    EXPECT_EQ(records.last(), reset.BuildCommandRecord(SERIAL_RESET).trimmed());

    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.Bootloader(0).restarts == 1; }, 5000));
    EXPECT_TRUE(updater->EraseControllerEeprom()) << "the application answers again";
}

TEST_F(SerialUpdateTest, LostReplyIsRetriedAndThePieceProgrammedOnce)
{
    EnterAndErase();
    SetFaults([](ControllerFaults& f) { f.lostBootloaderReplies = 1; });
    EXPECT_TRUE(updater->ProgramMemoryData(program));
    EXPECT_EQ(simulator.Bootloader(0).image, program);
    const QList<QByteArray> records = DataRecords();
    ASSERT_GE(records.size(), 2);
    // The first data record was sent twice because its reply was lost.
    EXPECT_EQ(records[0], records[1]) << "the retry sends the same record with its own number";
    // Every retry was taken once (a slow reply may have cost another try).
    EXPECT_EQ(simulator.Bootloader(0).pieces, (program.size() + BOOTLOADER_PIECE_SIZE - 1) / BOOTLOADER_PIECE_SIZE);
    // There were more records than pieces, so at least one retry happened, while each piece was
    // still taken once.
    EXPECT_GT(records.size(), simulator.Bootloader(0).pieces);
}

TEST_F(SerialUpdateTest, FailingPieceStopsProgramming)
{
    const QByteArray shortProgram = Program(50);
    SetImageSize(shortProgram.size());
    EnterAndErase();
    SetFaults([](ControllerFaults& f) { f.refusedPiece = 2; });
    EXPECT_FALSE(updater->ProgramMemoryData(shortProgram));
    EXPECT_EQ(simulator.Bootloader(0).image, shortProgram.left(24));
    // Three tries of the second piece, no third piece.
    const QList<QByteArray> records = DataRecords();
    ASSERT_GE(records.size(), 4);
    // The refused second record appears three times, and only two distinct data records exist.
    EXPECT_EQ(records.count(records.last()), 3);
    EXPECT_EQ(QSet<QByteArray>(records.begin(), records.end()).size(), 2);
}

TEST_F(SerialUpdateTest, LateReplyToAnEarlierTryCounts)
{
    EnterBootloader();
    // A 150 ms reply delay makes the first try time out, yet connect still succeeds.
    SetFaults([](ControllerFaults& f) { f.replyDelayMs = 150; });
    EXPECT_TRUE(updater->ConnectBootloader());
    EXPECT_GE(simulator.Bootloader(0).requests.size(), 2) << "the first try saw no reply in time";
}

TEST_F(SerialUpdateTest, ReplyToAnotherNumberIsIgnored)
{
    EnterBootloader();
    SetFaults([](ControllerFaults& f) { f.wrongSequence = true; });
    EXPECT_FALSE(updater->ConnectBootloader());
    // Replies carry the wrong number, so connect fails after three records.
    EXPECT_EQ(simulator.Bootloader(0).requests.size(), 3);
}

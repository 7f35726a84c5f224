// The log page and its export with what a simulated controller reported
// through the real library during a read.
#include "SimulatedWindow.h"

#include <QDateTime>
#include <QFile>

namespace lucor::test {
namespace {

struct ExpectedRow
{
    const char* type;
    const char* source;
    const char* message;
};

using SimulatedLogExport = SimulatedWindowTest;

TEST_F(SimulatedLogExport, DeviceMessagesOfAReadAreExportedByteForByte)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const int device = AddNetwork(sim::DefaultNetworkConfig(0));
    StartSimulator();
    ASSERT_TRUE(SearchUntil(true, false, [this] { return SelectNamed("Line 1"); }));
    const qint64 from = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(ConnectSelected());

    // Sent as "XL" lines with the answer to the next read.
    for (const sim::DeviceMessage& message :
         {sim::DeviceMessage{1, 1004, 2, 0}, sim::DeviceMessage{2, 1016, 0, 3}, sim::DeviceMessage{0, 9, 5, 5},
          sim::DeviceMessage{3, 4, 0, 0}, sim::DeviceMessage{1, 1001, -1, 0}})
        simulator.QueueDeviceMessage(device, message);
    ASSERT_TRUE(ReadSelected());
    const ExpectedRow expected[] = {
        {"WARNING", "Controller",
         "Delay time on trigger input -1 limited because it exceeds minimum delay time allowed."},
        {"CRITICAL ERROR", "Controller", "Error: Temperature too high."},
        {"INFO", "Controller", "Empty message."},
        {"ERROR", "Controller", "Minimum offtime on trigger 0 limited because of MOSFET dissipation on channel 3."},
        {"WARNING", "Controller", "On time on trigger input 2 limited because it exceeds maximum On time allowed."},
        {"INFO", "LucorAPI", "Connected to device."},
    };
    const int rows = int(std::size(expected));
    QTreeWidget* list = window->m_logList;
    ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() >= rows; }));
    QCoreApplication::processEvents();
    const qint64 to = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(list->topLevelItemCount(), rows);

    // Each row in the export, newest first, as the view shows it; the
    // stamps are the library's, from the time of the test.
    QByteArray lines;
    for (int i = 0; i < rows; ++i) {
        const QString time = list->topLevelItem(i)->text(0);
        const qint64 stamp = QDateTime::fromString(time, QStringLiteral("yyyy.MM.dd_hh:mm:ss")).toSecsSinceEpoch();
        EXPECT_GE(stamp, from) << i;
        EXPECT_LE(stamp, to) << i;
        lines += time.toLatin1() + " | " + QByteArray(expected[i].type).leftJustified(14) + " | " + expected[i].source +
                 " | " + expected[i].message + " | \n";
    }

    const QString path = folder.filePath("controller.log");
    CModalScript script({CModalScript::ChooseFile(path)});
    window->m_logSaveButton->click();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(script.Seen().empty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), lines);
}

} // namespace
} // namespace lucor::test

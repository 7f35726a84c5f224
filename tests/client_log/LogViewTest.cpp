// The per-controller logs, the log page and the log export.
#include "ClientLogSupport.h"
#include "FileSizeLimit.h"
#include "SmallTmpfs.h"
#include "SpecialFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace lucor::test {
namespace {

constexpr int kLogPage = 3;

// Seconds since 1970 of a local date and time.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

EventMessage Message(int64_t time, uint32_t priority, const std::string& text, const std::string& source = "LucorAPI")
{
    EventMessage message;
    message.type = 3;
    message.time = time;
    message.priority = priority;
    message.message = text;
    message.source = source;
    return message;
}

class LogView : public StandInWindowTest
{
protected:
    // Two listed controllers, the first one selected.
    void ShowTwo()
    {
        DescribeNetworkController(AddController());
        DescribeNetworkController(AddController());
        ListAll();
        Select(0);
    }
    ILuController Controller(int i) const { return HandleOf(fakes[i]); }
    // Hands the message to the window as the bridge does, and lets the
    // queued rebuild run.
    void Log(const ILuController& device, const EventMessage& message)
    {
        window->OnLog(device, message);
        QCoreApplication::processEvents();
    }
    QTreeWidget* List() const { return window->m_logList; }
    QStringList Messages() const
    {
        QStringList texts;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            texts << List()->topLevelItem(i)->text(3);
        return texts;
    }
    QByteArray Export(const QString& path, std::vector<CModalScript::Step> more = {})
    {
        std::vector<CModalScript::Step> steps = {CModalScript::ChooseFile(path)};
        steps.insert(steps.end(), more.begin(), more.end());
        CModalScript script(steps);
        window->OnLogSaveButton();
        seen = script.Seen();
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return "<no file>";
        return file.readAll();
    }

    // The export showed one message box: its critical failure.
    void ExpectFailure(const QString& what, const QString& path, const QString& reason) const
    {
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Save log...");
        EXPECT_EQ(seen[0].text.toStdString(),
                  (what + "\n" + QDir::toNativeSeparators(path) + "\n" + reason).toStdString());
        EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    }

    QTemporaryDir folder;
    std::vector<SeenBox> seen;
};

TEST_F(LogView, RowsShowTimeTypeSourceAndMessageNewestFirst)
{
    ShowTwo();
    const int64_t t = LocalTime(2024, 3, 5, 14, 22, 7);
    Log(Controller(0), Message(t, 0, "Connected to device."));
    Log(Controller(0), Message(t + 1, 1, "Hot", "Controller"));
    Log(Controller(0), Message(t + 1, 2, "Hotter"));
    Log(Controller(0), Message(t - 3600, 3, "Broken"));

    ASSERT_EQ(List()->topLevelItemCount(), 4);
    // Same second: the later message stays above.
    EXPECT_EQ(Messages(), (QStringList{"Hotter", "Hot", "Connected to device.", "Broken"}));
    const QTreeWidgetItem* row = List()->topLevelItem(1);
    EXPECT_EQ(row->text(0), "2024.03.05_14:22:08");
    EXPECT_EQ(row->text(1), "WARNING");
    EXPECT_EQ(row->text(2), "Controller");
    EXPECT_EQ(List()->topLevelItem(0)->text(1), "ERROR");
    EXPECT_EQ(List()->topLevelItem(3)->text(0), "2024.03.05_13:22:07");
    EXPECT_EQ(List()->topLevelItem(3)->text(1), "CRITICAL ERROR");
    EXPECT_EQ(List()->headerItem()->text(0), "Time");
    EXPECT_EQ(List()->headerItem()->text(3), "Message");

    // An empty text arrives as such.
    Log(Controller(0), Message(t + 2, 0, ""));
    ASSERT_EQ(List()->topLevelItemCount(), 5);
    EXPECT_EQ(List()->topLevelItem(0)->text(3), "");
    EXPECT_EQ(List()->topLevelItem(0)->text(0), "2024.03.05_14:22:09");
}

TEST_F(LogView, MessagesGoToTheirControllerOrToEveryListedOne)
{
    ShowTwo();
    Log(Controller(1), Message(100, 0, "for B"));
    EXPECT_TRUE(Messages().isEmpty()); // A is selected
    Log(ILuController(), Message(101, 0, "for all"));
    EXPECT_EQ(Messages(), QStringList{"for all"});
    Select(1);
    EXPECT_EQ(Messages(), (QStringList{"for all", "for B"}));

    // A controller that is not listed keeps nothing.
    CFakeController stranger;
    Log(HandleOf(stranger), Message(102, 0, "stranger"));
    EXPECT_EQ(Messages(), (QStringList{"for all", "for B"}));
    Select(0);
    EXPECT_EQ(Messages(), QStringList{"for all"});

    // A search drops every message.
    ListAll();
    Select(0);
    EXPECT_TRUE(Messages().isEmpty());
    Select(1);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(LogView, WithoutListedControllersNothingIsKept)
{
    Log(ILuController(), Message(100, 0, "lost"));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    ShowTwo();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

TEST_F(LogView, EachLogKeepsItsNewest500)
{
    ShowTwo();
    for (int i = 0; i < 501; ++i)
        window->OnLog(Controller(0), Message(1000 + i, 0, std::to_string(i)));
    for (int i = 0; i < 499; ++i)
        window->OnLog(ILuController(), Message(5000 + i, 0, "all " + std::to_string(i)));
    QCoreApplication::processEvents();
    // A: 501 of its own minus the oldest, then 499 for all: the last 500.
    ASSERT_EQ(List()->topLevelItemCount(), 500);
    EXPECT_EQ(Messages().first(), "all 498");
    EXPECT_EQ(Messages().last(), "500");
    Select(1);
    ASSERT_EQ(List()->topLevelItemCount(), 499);
    EXPECT_EQ(Messages().last(), "all 0");
}

TEST_F(LogView, MinimumPriorityFiltersWithoutDeleting)
{
    ShowTwo();
    for (uint32_t priority = 0; priority < 4; ++priority)
        Log(Controller(0), Message(100 + priority, priority, std::to_string(priority)));
    window->m_logPriorityBox->setCurrentIndex(2);
    EXPECT_EQ(window->m_logPriorityBox->currentText(), "Error");
    EXPECT_EQ(Messages(), (QStringList{"3", "2"}));
    window->m_logPriorityBox->setCurrentIndex(3);
    EXPECT_EQ(Messages(), QStringList{"3"});
    // New messages are filtered as well.
    Log(Controller(0), Message(200, 1, "warning"));
    EXPECT_EQ(Messages(), QStringList{"3"});
    window->m_logPriorityBox->setCurrentIndex(0);
    EXPECT_EQ(Messages(), (QStringList{"warning", "3", "2", "1", "0"}));
}

TEST_F(LogView, ResetEmptiesOnlyTheSelectedLog)
{
    ShowTwo();
    Log(ILuController(), Message(100, 0, "both"));
    window->m_controllersTree->clearSelection();
    window->OnLogResetButton();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    Select(0);
    EXPECT_EQ(Messages(), QStringList{"both"});

    window->m_logResetButton->click();
    EXPECT_TRUE(Messages().isEmpty());
    Select(1);
    EXPECT_EQ(Messages(), QStringList{"both"});
}

TEST_F(LogView, ABurstOfReportsRebuildsOnceAndNoRebuildRunsOtherEvents)
{
    ShowTwo();
    window->m_tabWidget->setCurrentIndex(kLogPage);
    int rebuilds = 0;
    QObject::connect(List()->model(), &QAbstractItemModel::modelReset, [&rebuilds] { ++rebuilds; });
    for (int i = 0; i < 50; ++i)
        window->OnLog(Controller(0), Message(100 + i, 0, std::to_string(i)));
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(List()->topLevelItemCount(), 50);
    EXPECT_EQ(rebuilds, 1);

    // A rebuild with the log page shown leaves pending events pending.
    bool ranInside = false;
    QTimer::singleShot(0, [&ranInside] { ranInside = true; });
    window->UpdateControllerActions();
    window->OnLogPriorityChanged(0);
    EXPECT_FALSE(ranInside);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ranInside);
}

TEST_F(LogView, ExportWritesTheShownRowsInTheirFixedFormat)
{
    ShowTwo();
    const int64_t t = LocalTime(2024, 3, 5, 14, 22, 7);
    Log(Controller(0), Message(t, 0, "Connected to device."));
    Log(Controller(0), Message(t + 61, 2,
                               "Temperatur 85 \xb0"
                               "C",
                               "Controller"));
    Log(Controller(0), Message(t + 62, 3, "Broken"));
    Log(Controller(1), Message(t + 63, 3, "other controller"));

    const QString path = folder.filePath("a.log");
    const QByteArray expected = "2024.03.05_14:23:09 | CRITICAL ERROR | LucorAPI | Broken | \n"
                                "2024.03.05_14:23:08 | ERROR          | Controller | Temperatur 85 \xc2\xb0"
                                "C | \n"
                                "2024.03.05_14:22:07 | INFO           | LucorAPI | Connected to device. | \n";
    EXPECT_EQ(Export(path), expected);
    EXPECT_TRUE(seen.empty());

    // Only what the view shows, in the order it shows it; the old content
    // of a longer file goes.
    List()->sortByColumn(0, Qt::AscendingOrder);
    window->m_logPriorityBox->setCurrentIndex(2);
    EXPECT_EQ(Export(path, {CModalScript::Answer(QMessageBox::Yes)}),
              QByteArray("2024.03.05_14:23:08 | ERROR          | Controller | Temperatur 85 \xc2\xb0"
                         "C | \n"
                         "2024.03.05_14:23:09 | CRITICAL ERROR | LucorAPI | Broken | \n"));
    ASSERT_EQ(seen.size(), 1u); // the file dialog's overwrite question
}

TEST_F(LogView, ExportOfAnEmptyViewCreatesAnEmptyFile)
{
    const QString path = folder.filePath("empty.log");
    EXPECT_EQ(Export(path), QByteArray());
    EXPECT_TRUE(seen.empty());
}

TEST_F(LogView, ExportThatCannotCreateTheFileSaysSo)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    // Root may write anywhere: a folder that is a file stops everyone.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = folder.filePath("blocker/a.log");
    EXPECT_EQ(Export(path, {CModalScript::Answer(QMessageBox::Ok)}), "<no file>");
    ExpectFailure("Could not create file!", path, "Not a directory");
}

TEST_F(LogView, ExportToAFullDiskSaysSo)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    // A file that may not grow at all stands in for a full disk.
    const QString path = folder.filePath("full.log");
    {
        CFileSizeLimit limit(0);
        ASSERT_TRUE(limit.IsSet());
        Export(path, {CModalScript::Answer(QMessageBox::Ok)});
    }
    ExpectFailure("Could not write file!", path, "File too large");
}

// An export replaces the old file only when all of it went through: on a
// disk without a free page, or with room for part of the export only, the
// old file stays byte for byte, with its mode, and the reason shows.
TEST_F(LogView, ExportThatDoesNotGoThroughKeepsTheOldFile)
{
    ShowTwo();
    // Some 40 KiB of export, more than the page left free.
    for (int i = 0; i < 20; ++i)
        Log(Controller(0), Message(100 + i, 0, std::string(2000, char('a' + i))));
    CSmallTmpfs disk;
    ASSERT_TRUE(disk.IsMounted()) << disk.Reason().toStdString();
    const QString path = disk.FilePath("old.log");
    const QByteArray old = "2024.03.05_14:22:07 | INFO           | LucorAPI | kept | \n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QFile::Permissions mode = QFileInfo(path).permissions();
    for (const int pagesLeft : {0, 1}) {
        SCOPED_TRACE(pagesLeft);
        ASSERT_TRUE(disk.Fill(pagesLeft));
        EXPECT_EQ(Export(path, {CModalScript::Answer(QMessageBox::Yes), CModalScript::Answer(QMessageBox::Ok)}), old);
        ASSERT_EQ(seen.size(), 2u) << "no message";
        seen.erase(seen.begin()); // the file dialog's question
        ExpectFailure("Could not write file!", path, "No space left on device");
        EXPECT_EQ(QFileInfo(path).permissions(), mode);
        EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files), QStringList{"old.log"}) << "a new file left";
        QFile::remove(disk.FilePath(".filler"));
    }
}

// The export takes the place of the old file with all of its mode bits,
// read-only and set-ID bits too.
TEST_F(LogView, ExportKeepsTheModeOfTheFileItReplaces)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    const QString path = folder.filePath("a.log");
    for (const mode_t mode : {mode_t(0444), mode_t(02664), mode_t(04750), mode_t(0600)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_TRUE(Export(path, {CModalScript::Answer(QMessageBox::Yes)}).endsWith("| x | \n"));
        EXPECT_EQ(seen.size(), 1u); // the question only
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(QString::number(status.st_mode & 07777, 8).toStdString(), QString::number(mode, 8).toStdString());
        QFile::remove(path);
    }
}

// An export never writes into a pipe or a device, nor waits in the pipe's
// open for a reader: the name is refused at once and left as it was.
TEST_F(LogView, ExportRefusesNamesThatAreNotFiles)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    CFifoWatch fifo(folder.filePath("pipe.log"));
    ASSERT_TRUE(fifo.Made());
    QStringList names{folder.filePath("pipe.log")};
    if (MakeDeviceNode(folder.filePath("null.log")))
        names << folder.filePath("null.log");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The dialog first asks whether to replace what is there.
        Export(name, {CModalScript::Answer(QMessageBox::Yes), CModalScript::Answer(QMessageBox::Ok)});
        EXPECT_EQ(seen.size(), 2u) << "no message";
        if (seen.size() == 2) {
            seen.erase(seen.begin());
            ExpectFailure("Could not create file!", name, "Not a regular file: a folder, pipe, socket or device.");
        }
    }
    EXPECT_TRUE(fifo.StillAFifo());
    EXPECT_FALSE(fifo.Freed()) << "the export waited in the pipe's open";
    if (names.size() > 1) {
        EXPECT_TRUE(IsCharacterDevice(names[1]));
    }
}

// A name typed without a suffix gets the log's, so the file shows in a
// dialog that lists log files.
TEST_F(LogView, ExportAddsTheSuffix)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    Export(folder.filePath("today"));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"today.log"});
}

TEST_F(LogView, CancelledExportWritesNothing)
{
    ShowTwo();
    Log(Controller(0), Message(100, 0, "x"));
    CModalScript script({[](QWidget* modal) { modal->close(); }});
    window->OnLogSaveButton();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
} // namespace lucor::test

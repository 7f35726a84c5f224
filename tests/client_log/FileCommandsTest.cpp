// The main window's parameter and lighthead-definition files: what a failed
// open or save tells the user and leaves on screen, the names the save
// dialog gives and the filters the open dialogs offer.
#include "ClientLogSupport.h"
#include "SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSpinBox>
#include <QTemporaryDir>

namespace lucor::test {
namespace {

// A minimal well-formed parameter file: the tests cut it in half to get "Premature end of
// document." and append text to it to get "Extra content at end of document."
const QByteArray kParams = "<?xml version=\"1.0\"?>\n<lucor_params version=\"1.0\">\n"
                           "<running_mode>continuous</running_mode>\n</lucor_params>\n";

// Each test gets a fresh temporary folder for its files; seen holds the message boxes of the last
// Run only.
class FileCommands : public StandInWindowTest
{
protected:
    void SetUp() override
    {
        StandInWindowTest::SetUp();
        // Every path the tests build lies in this folder, so a folder that could not be made ends
        // the test here.
        ASSERT_TRUE(folder.isValid());
    }
    QString Put(const QString& name, const QByteArray& content) const
    {
        // A failed open is reported by EXPECT_TRUE, but the path is still returned so the test
        // goes on and fails at a clearer point.
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Runs the command; its file dialog is answered with the path, the
    // dialogs after it by the further steps, and the message boxes are kept.
    void Run(void (CLucorClient::*command)(), const QString& path, std::vector<CModalScript::Step> more = {})
    {
        // The command opens its file dialog before anything else, so the chosen file comes first
        // and the further steps answer later boxes in order.
        std::vector<CModalScript::Step> steps = {CModalScript::ChooseFile(path)};
        steps.insert(steps.end(), more.begin(), more.end());
        CModalScript script(steps);
        (window.get()->*command)();
        // Fails if the command showed fewer modals than there are steps.
        EXPECT_TRUE(script.Done());
        // Replaced, not appended, so ExpectFailure sees only this run's boxes.
        seen = script.Seen();
    }
    // The name filters and default suffix of the command's file dialog,
    // which is then cancelled.
    QStringList Filters(void (CLucorClient::*command)(), QString* suffix = nullptr)
    {
        QStringList filters;
        // The step closes whatever modal appears; if it is not a file dialog, filters stays empty
        // and the comparison fails.
        CModalScript script({[&filters, suffix](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                filters = dialog->nameFilters();
                if (suffix)
                    *suffix = dialog->defaultSuffix();
            }
            modal->close();
        }});
        (window.get()->*command)();
        return filters;
    }
    void ExpectFailure(const QString& title, const QString& what, const QString& path, const QString& reason) const
    {
        // Exactly one box: the failure, with no question before or after it.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, title);
        // Three lines, for example "Could not open file!", then the native form of the path, then
        // "Premature end of document.".
        EXPECT_EQ(seen[0].text, what + "\n" + QDir::toNativeSeparators(path) + "\n" + reason);
        EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
        // The box has a parent, so it belongs to the main window.
        EXPECT_TRUE(seen[0].hasParent);
    }
    // The first channel's current spin box; a value set here and never sent stands for an unsent
    // edit.
    QSpinBox* Current() const { return Outputs()->ChannelRows()[0].currentSpin; }

    QTemporaryDir folder;
    std::vector<SeenBox> seen;
};

// The panels keep what they showed, unsent edits included, so that Send
// does not write what a broken file left.
TEST_F(FileCommands, ParameterFileThatDoesNotReadSaysWhyAndChangesNothing)
{
    FakeControllerState& s = ShowOne();
    int loads = 0;
    // The comma operator counts the call, then yields false, so the library fails each load.
    s.loadParams = [&loads](const std::string&) { return ++loads, false; };
    Current()->setValue(1234);
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* reason;
    };
    // Each content fails in the XML reading with its own reason.
    const Case cases[] = {
        {"cut.lucor_par", kParams.left(kParams.size() / 2), "Premature end of document."},
        {"foreign.lucor_par", "<lucor_did version=\"1.0\"/>", "The file is not an LucorParams version 1.0 file."},
        {"garbage.lucor_par", kParams + "more", "Extra content at end of document."},
        {"text.lucor_par", "just text", "Start tag expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Put(c.name, c.content);
        // Ok dismisses the critical box so the command returns.
        Run(&CLucorClient::OnOpenParams, path, {CModalScript::Answer(QMessageBox::Ok)});
        ExpectFailure("Open parameters...", "Could not open file!", path, c.reason);
        EXPECT_EQ(Current()->value(), 1234);
        // Mode 2 is what ShowOne left; a failed open must not change it.
        EXPECT_EQ(window->m_modeCB->currentData().toInt(), 2);
    }
    // The library was still asked once per case, so four broken files give four calls.
    EXPECT_EQ(loads, 4);
}

TEST_F(FileCommands, ParameterFileThatReadsIsShown)
{
    FakeControllerState& s = ShowOne();
    // A successful load changes the fake's state; the window must show the new values.
    s.loadParams = [&s](const std::string&) {
        s.runningMode = 4;
        s.channels[0].current.value = 0.75;
        return true;
    };
    Current()->setValue(1234);
    Run(&CLucorClient::OnOpenParams, Put("good.lucor_par", kParams));
    EXPECT_TRUE(seen.empty());
    // 0.75 shows as 750, so the spin box counts thousandths.
    EXPECT_EQ(Current()->value(), 750);
    EXPECT_EQ(window->m_modeCB->currentData().toInt(), 4);
}

TEST_F(FileCommands, FailedParameterSaveSaysWhy)
{
    FakeControllerState& s = ShowOne();
    s.saveParams = [](const std::string&) { return false; };
    // Root may write anywhere: a folder that is a file stops everyone.
    Put("blocker", "");
    const QString blocked = folder.filePath("blocker/p.lucor_par");
    Run(&CLucorClient::OnSaveParams, blocked, {CModalScript::Answer(QMessageBox::Ok)});
    ExpectFailure("Save parameters...", "Could not create file!", blocked, "Not a directory");

    const QString path = folder.filePath("p.lucor_par");
    // The file can be created here, but the library reports failure, so the message says "write",
    // not "create".
    Run(&CLucorClient::OnSaveParams, path, {CModalScript::Answer(QMessageBox::Ok)});
    ExpectFailure("Save parameters...", "Could not write file!", path,
                  "Writing failed; an existing file was left as it was.");
    // Neither p.lucor_par nor any temporary file remains after the failed save.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"blocker"}) << "no trial file left";
}

TEST_F(FileCommands, SaveAddsTheSuffixAndAsksUnderThatName)
{
    FakeControllerState& s = ShowOne();
    std::vector<std::string> saved;
    // Records each path and creates the file, so a later save to the same name finds it there.
    s.saveParams = [&saved](const std::string& path) {
        saved.push_back(path);
        QFile file(QFile::decodeName(path.c_str()));
        return file.open(QIODevice::WriteOnly);
    };
    // params1 has no suffix and gets .lucor_par; params2.xml keeps its own.
    Run(&CLucorClient::OnSaveParams, folder.filePath("params1"));
    Run(&CLucorClient::OnSaveParams, folder.filePath("params2.xml"));
    EXPECT_TRUE(seen.empty());
    // The file with the suffix exists now: the dialog asks before it is replaced.
    Run(&CLucorClient::OnSaveParams, folder.filePath("params1"), {CModalScript::Answer(QMessageBox::Yes)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.contains("params1.lucor_par")) << seen[0].text.toStdString();
    const std::string expected = QFile::encodeName(folder.filePath("params1.lucor_par")).toStdString();
    // The library got the suffixed name both times, in the order of the saves.
    EXPECT_EQ(saved, (std::vector<std::string>{
                         expected, QFile::encodeName(folder.filePath("params2.xml")).toStdString(), expected}));

    QString suffix;
    // Filters cancels the dialog after reading it, so nothing is saved.
    EXPECT_EQ(Filters(&CLucorClient::OnSaveParams, &suffix), QStringList{"Lucor parameter files (*.lucor_par)"});
    EXPECT_EQ(suffix, "lucor_par");
}

TEST_F(FileCommands, OpenDialogsOfferAllFilesAfterTheirType)
{
    // The controller's lighthead is set not auto-detectable, as in the other lighthead-definition
    // tests.
    ShowOne([](FakeControllerState& s) { s.lightheadAutoDetectable = false; });
    EXPECT_EQ(Filters(&CLucorClient::OnOpenParams),
              (QStringList{"Lucor parameter files (*.lucor_par)", "All files (*)"}));
    EXPECT_EQ(Filters(&CLucorClient::OnLoadLightheadDef),
              (QStringList{"Lucor lighthead signature files (*.lucor_did)", "All files (*)"}));
}

TEST_F(FileCommands, DefinitionFileThatDoesNotLoadSaysWhy)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& state) { state.lightheadAutoDetectable = false; });
    int loads = 0;
    s.loadLightheadDef = [&loads](const std::string&) { return ++loads, false; };
    // Truncated XML: the reason comes from the XML reading.
    const QString cut = Put("cut.lucor_did", "<?xml version=\"1.0\"?><lucor_did version=\"1.0\"><vendor>V</ven");
    Run(&CLucorClient::OnLoadLightheadDef, cut, {CModalScript::Answer(QMessageBox::Ok)});
    ExpectFailure("Open lighthead signature...", "Could not open file!", cut, "Premature end of document.");

    // Well-formed, but the library refuses it, so the reason names the controller.
    const QString good = Put("good.lucor_did", "<?xml version=\"1.0\"?><lucor_did version=\"1.0\"/>");
    Run(&CLucorClient::OnLoadLightheadDef, good, {CModalScript::Answer(QMessageBox::Ok)});
    ExpectFailure("Open lighthead signature...", "Could not open file!", good,
                  "The controller does not take lighthead definition files.");
    // Both files reached the library, the truncated one included.
    EXPECT_EQ(loads, 2);
}

// The library takes file names as UTF-8, whatever the names hold.
TEST_F(FileCommands, NamesReachTheLibraryAsUtf8)
{
    FakeControllerState& s = ShowOne();
    std::vector<std::string> used;
    // QString::fromStdString decodes UTF-8; if the name came in any other encoding, the folder
    // would not be found, the open would fail, and a message box would appear.
    s.saveParams = [&used](const std::string& path) {
        used.push_back(path);
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::WriteOnly);
    };
    // Records the name and reports success, so the open shows no box.
    s.loadParams = [&used](const std::string& path) { return used.push_back(path), true; };
    // Non-ASCII folder and file names, so both parts of the path must be encoded the same way.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Prüfstand ☃ 測試")));
    const QString path = folder.filePath(QStringLiteral("Prüfstand ☃ 測試/Parameter ä€😀.lucor_par"));
    Run(&CLucorClient::OnSaveParams, path);
    Run(&CLucorClient::OnOpenParams, path);
    EXPECT_TRUE(seen.empty());
    const std::string utf8 = path.toUtf8().toStdString();
    EXPECT_EQ(used, (std::vector<std::string>{utf8, utf8}));
}

// A pipe or a device picked in a dialog is refused at once: the message
// tells why, and the program never waits in the pipe's open.
TEST_F(FileCommands, NamesThatAreNotFilesAreRefusedAtOnce)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& state) { state.lightheadAutoDetectable = false; });
    s.loadParams = [](const std::string&) { return false; };
    s.loadLightheadDef = [](const std::string&) { return false; };
    s.saveParams = [](const std::string&) { return false; };
    const QString notAFile = "Not a regular file: a folder, pipe, socket or device.";
    // Makes a FIFO at this path; Made, StillAFifo and Freed are checked below.
    CFifoWatch fifo(folder.filePath("pipe.lucor_par"));
    ASSERT_TRUE(fifo.Made());
    // A FIFO in the folder and /dev/null, a character device: both are refused before any open.
    for (const QString& name : {folder.filePath("pipe.lucor_par"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(name.toStdString());
        Run(&CLucorClient::OnOpenParams, name, {CModalScript::Answer(QMessageBox::Ok)});
        ExpectFailure("Open parameters...", "Could not open file!", name, notAFile);
        Run(&CLucorClient::OnLoadLightheadDef, name, {CModalScript::Answer(QMessageBox::Ok)});
        ExpectFailure("Open lighthead signature...", "Could not open file!", name, notAFile);
    }
    // The dialog first asks whether to replace what is there.
    Run(&CLucorClient::OnSaveParams, folder.filePath("pipe.lucor_par"),
        {CModalScript::Answer(QMessageBox::Yes), CModalScript::Answer(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 2u);
    // Drops the overwrite question so ExpectFailure sees the failure alone.
    seen.erase(seen.begin());
    ExpectFailure("Save parameters...", "Could not create file!", folder.filePath("pipe.lucor_par"), notAFile);
    // The pipe is still there, and the program did not block in the pipe's open.
    EXPECT_TRUE(fifo.StillAFifo());
    EXPECT_FALSE(fifo.Freed()) << "the program waited in the pipe's open";
}

} // namespace
} // namespace lucor::test

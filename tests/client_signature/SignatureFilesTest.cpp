#include "ClientTestSupport.h"
#include "FileSizeLimit.h"
#include "SignatureTestSupport.h"
#include "SmallTmpfs.h"
#include "SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace lucor::test {
namespace {

// What a message box showed.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class EditorFiles : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(folder.isValid());
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    void Save(const QString& file, QString* startFolder = nullptr)
    {
        CModalResponder responder({Pick(file, startFolder)});
        dialog->m_saveButton->click();
        EXPECT_EQ(responder.Unexpected(), 0);
    }
    void OpenFile(const QString& file, QString* startFolder = nullptr)
    {
        CModalResponder responder({Pick(file, startFolder)});
        dialog->m_openButton->click();
        EXPECT_EQ(responder.Unexpected(), 0);
    }
    // A file command that fails: the file dialog picks the file, and the
    // message box that follows is kept and closed.
    SeenBox OpenFailing(const QString& file) { return Failing(dialog->m_openButton, file); }
    SeenBox SaveFailing(const QString& file) { return Failing(dialog->m_saveButton, file); }
    // A save over a name that exists: the dialog asks first, and is told yes.
    SeenBox SaveOverFailing(const QString& file) { return Failing(dialog->m_saveButton, file, true); }
    SeenBox Failing(QAbstractButton* button, const QString& file, bool replaces = false)
    {
        SeenBox seen;
        // The name is typed: a folder that is a file cannot be selected. The
        // question before a replace comes up inside the file dialog's accept.
        std::deque<CModalResponder::Handler> steps{[file, replaces](QWidget* modal) {
            if (replaces)
                AnswerNextMessageBox(QMessageBox::Yes);
            ChooseFileIn(modal, file);
        }};
        steps.push_back([&seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                qobject_cast<QDialog*>(modal)->reject();
                return;
            }
            seen = SeenBox{box->windowTitle(), box->text(), box->icon()};
            box->button(QMessageBox::Ok)->click();
        });
        CModalResponder responder(steps);
        button->click();
        EXPECT_EQ(responder.Unexpected(), 0);
        EXPECT_TRUE(responder.AllAnswered());
        return seen;
    }
    // Saves over a name that exists, the file dialog told yes when it asks.
    void SaveOver(const QString& file)
    {
        CModalResponder responder({[file](QWidget* modal) {
            AnswerNextMessageBox(QMessageBox::Yes);
            ChooseFileIn(modal, file);
        }});
        dialog->m_saveButton->click();
        EXPECT_EQ(responder.Unexpected(), 0);
    }
    static QByteArray Contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Put(const QString& file, const QByteArray& contents)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }

    QTemporaryDir folder;
};

TEST_F(EditorFiles, SavedFileOpensInANewEditor)
{
    Holds(Description(2));
    Open();
    QString start;
    Save(Path("head.lucor_did"), &start);
    EXPECT_EQ(start, QDir(".").absolutePath());
    const QByteArray text = Contents(Path("head.lucor_did"));
    EXPECT_TRUE(text.contains("<lucor_did version=\"1.0\">"));
    EXPECT_TRUE(text.contains("<vendor>Norvake</vendor>"));
    EXPECT_TRUE(text.contains("<led_max_dc_power>0.079</led_max_dc_power>"));

    dialog = std::make_unique<CDidDlg>();
    dialog->SetController(ILuController());
    OpenFile(Path("head.lucor_did"));
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    EXPECT_EQ(dialog->m_serialEdit->text(), "SN42");
    EXPECT_EQ(dialog->m_uniqueIdLabel->text(), "2300000000000000");
    ASSERT_EQ(dialog->m_circuitsTab->count(), 2);
    EXPECT_EQ(Circuit(1)->m_description->text(), "C2");
    EXPECT_EQ(Circuit(0)->m_ledMaxOnTime->value(), 500000);
    EXPECT_EQ(RawRow(*dialog, 4), *dialog->Signature().GetPageQ(4));
    for (int page = 1; page < 16; ++page)
        EXPECT_EQ(*dialog->Signature().GetPageQ(page), *Eeprom().lighthead.GetPageQ(page)) << page;
}

TEST_F(EditorFiles, TheLastFolderIsKeptAndCancelChangesNothing)
{
    Holds(Description(1));
    Open();
    QDir(folder.path()).mkdir("sub");
    Save(folder.filePath("sub/one.lucor_did"));
    QString start;
    OpenFile(QString(), &start);
    EXPECT_EQ(start, folder.filePath("sub"));
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    Save(QString(), &start);
    EXPECT_EQ(start, folder.filePath("sub"));
    EXPECT_FALSE(QFile::exists(folder.filePath("sub/two.lucor_did")));
}

// The file that does not read says why and leaves the image and the views as
// they were.
TEST_F(EditorFiles, FilesThatDoNotReadSayWhy)
{
    Holds(Description(2));
    Open();
    const QByteArray before = *dialog->Signature().GetPageQ(1);
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* reason;
    };
    const Case cases[] = {
        {"params.lucor_did", "<?xml version=\"1.0\"?><lucor_params version=\"1.0\"></lucor_params>",
         "The file is not an LucorDid version 1.0 file."},
        {"broken.lucor_did", "<?xml version=\"1.0\"?><lucor_did version=\"1.0\"><vendor>Other</model>",
         "Opening and ending tag mismatch."},
        {"cut.lucor_did", "<?xml version=\"1.0\"?><lucor_did version=\"1.0\"><vendor>Other</vendor>",
         "Premature end of document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(Path(c.name), c.content);
        const SeenBox box = OpenFailing(Path(c.name));
        EXPECT_EQ(box.title.toStdString(), "Open lighthead signature...");
        EXPECT_EQ(box.text.toStdString(),
                  ("Could not open file!\n" + QDir::toNativeSeparators(Path(c.name)) + "\n" + c.reason).toStdString());
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
        EXPECT_EQ(dialog->m_circuitsTab->count(), 2);
        EXPECT_EQ(*dialog->Signature().GetPageQ(1), before);
    }
}

TEST_F(EditorFiles, FailedSaveSaysWhy)
{
    Holds(Description(1));
    Open();
    // Root may write anywhere: a folder that is a file stops everyone.
    Put(Path("blocker"), "");
    const SeenBox box = SaveFailing(Path("blocker/head.lucor_did"));
    EXPECT_EQ(box.title, "Save lighthead signature...");
    EXPECT_EQ(box.text, "Could not create file!\n" + QDir::toNativeSeparators(Path("blocker/head.lucor_did")) +
                            "\nNot a directory");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

// A save that does not go through leaves the old file byte for byte, mode
// included, says why, and leaves nothing beside it: a disk without a free
// page, and a limit that cuts the file after a few bytes.
TEST_F(EditorFiles, SaveThatDoesNotGoThroughKeepsTheOldFileAndSaysWhy)
{
    Holds(Description(2));
    Open();
    CSmallTmpfs disk;
    ASSERT_TRUE(disk.IsMounted()) << disk.Reason().toStdString();
    const QString path = disk.FilePath("head.lucor_did");
    const QByteArray old = "<?xml version=\"1.0\"?>\n<lucor_did version=\"1.0\">the old head</lucor_did>\n";
    Put(path, old);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    struct Case
    {
        const char* name;
        bool full;
        rlim_t sizeLimit;
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", true, RLIM_INFINITY, "No space left on device"},
        {"file cut after 64 bytes", false, 64, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.full) {
            ASSERT_TRUE(disk.Fill());
        }
        SeenBox box;
        {
            CFileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.IsSet());
            box = SaveOverFailing(path);
        }
        EXPECT_EQ(box.title.toStdString(), "Save lighthead signature...");
        EXPECT_EQ(box.text.toStdString(),
                  ("Could not write file!\n" + QDir::toNativeSeparators(path) + "\n" + c.reason).toStdString());
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(Contents(path), old);
        EXPECT_EQ(QFileInfo(path).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
        EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files), QStringList{"head.lucor_did"}) << "a new file left";
        QFile::remove(disk.FilePath(".filler"));
    }
}

// The saved file takes the place of the old one with all of its mode bits,
// read-only and set-ID bits too.
TEST_F(EditorFiles, SaveKeepsTheModeOfTheFileItReplaces)
{
    Holds(Description(1));
    Open();
    const QString path = Path("head.lucor_did");
    for (const mode_t mode : {mode_t(0444), mode_t(02664), mode_t(04750), mode_t(0600)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        Put(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        SaveOver(path);
        EXPECT_TRUE(Contents(path).contains("<vendor>Norvake</vendor>"));
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(QString::number(status.st_mode & 07777, 8).toStdString(), QString::number(mode, 8).toStdString());
        QFile::remove(path);
    }
}

// A pipe or a device is refused at once, with the reason: the editor never
// waits in the pipe's open, and a save leaves the name as it was.
TEST_F(EditorFiles, NamesThatAreNotFilesAreRefusedAtOnce)
{
    Holds(Description(1));
    Open();
    const QString notAFile = "\nNot a regular file: a folder, pipe, socket or device.";
    CFifoWatch fifo(Path("pipe.lucor_did"));
    ASSERT_TRUE(fifo.Made());
    for (const QString& name : {Path("pipe.lucor_did"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(name.toStdString());
        const SeenBox box = OpenFailing(name);
        EXPECT_EQ(box.text.toStdString(), ("Could not open file!\n" + name + notAFile).toStdString());
        EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    }
    QStringList saved{Path("pipe.lucor_did")};
    if (MakeDeviceNode(Path("null.lucor_did")))
        saved << Path("null.lucor_did");
    for (const QString& name : saved) {
        SCOPED_TRACE(name.toStdString());
        const SeenBox box = SaveOverFailing(name);
        EXPECT_EQ(box.text.toStdString(), ("Could not create file!\n" + name + notAFile).toStdString());
    }
    EXPECT_TRUE(fifo.StillAFifo());
    if (saved.size() > 1) {
        EXPECT_TRUE(IsCharacterDevice(saved[1]));
    }
    EXPECT_FALSE(fifo.Freed()) << "the editor waited in the pipe's open";
}

// Raw pages without the description's mark are not saved.
TEST_F(EditorFiles, ImageWithoutADescriptionIsNotSaved)
{
    Holds(Description(1));
    Open();
    dialog->m_dataTab->setCurrentIndex(1);
    dialog->m_dataTable->item(0, 0)->setText("00");
    const SeenBox box = SaveFailing(Path("head.lucor_did"));
    EXPECT_EQ(box.title.toStdString(), "Save lighthead signature...");
    EXPECT_EQ(box.text.toStdString(), ("Could not write file!\n" + QDir::toNativeSeparators(Path("head.lucor_did")) +
                                       "\nThe signature holds no valid lighthead description.")
                                          .toStdString());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A name typed without a suffix gets the type's; the open dialog lists the
// type's files first, then all files.
TEST_F(EditorFiles, SaveAddsTheSuffixAndOpenOffersAllFiles)
{
    Holds(Description(1));
    Open();
    QStringList filters;
    QString suffix;
    {
        CModalResponder responder({[&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(files);
            filters = files->nameFilters();
            suffix = files->defaultSuffix();
            Pick(Path("head"))(modal);
        }});
        dialog->m_saveButton->click();
        EXPECT_EQ(responder.Unexpected(), 0);
    }
    EXPECT_EQ(filters, QStringList{"Lucor lighthead signature files (*.lucor_did)"});
    EXPECT_EQ(suffix, "lucor_did");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"head.lucor_did"});

    CModalResponder responder({[&filters](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal))
            filters = files->nameFilters();
        qobject_cast<QDialog*>(modal)->reject();
    }});
    dialog->m_openButton->click();
    EXPECT_EQ(filters, (QStringList{"Lucor lighthead signature files (*.lucor_did)", "All files (*)"}));
}

// Opening a file replaces a blank left by a short read: no warning then.
TEST_F(EditorFiles, AnOpenedFileIsWrittenWithThePlainQuestion)
{
    Holds(Description(3));
    Open();
    Save(Path("three.lucor_did"));
    Eeprom().readPages = 2;
    dialog->m_readButton->click();
    OpenFile(Path("three.lucor_did"));
    EXPECT_EQ(dialog->m_circuitsTab->count(), 3);
    Write(QMessageBox::No);
    EXPECT_EQ(question, "Write new digital lighthead signature?\n");
}

} // namespace
} // namespace lucor::test

#include "SignatureTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lucor::test {
namespace {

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

// The file that does not read leaves the image and the views as they were.
TEST_F(EditorFiles, FilesThatDoNotReadAreIgnored)
{
    Holds(Description(2));
    Open();
    const QByteArray before = *dialog->Signature().GetPageQ(1);
    Put(Path("params.lucor_did"), "<?xml version=\"1.0\"?><lucor_params version=\"1.0\"></lucor_params>");
    OpenFile(Path("params.lucor_did"));
    Put(Path("broken.lucor_did"), "<?xml version=\"1.0\"?><lucor_did version=\"1.0\"><vendor>Other</vend");
    OpenFile(Path("broken.lucor_did"));
    EXPECT_EQ(dialog->m_vendorEdit->text(), "Norvake");
    EXPECT_EQ(dialog->m_circuitsTab->count(), 2);
    EXPECT_EQ(*dialog->Signature().GetPageQ(1), before);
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

// The names that the controller's file operations take: regular files only,
// opened without waiting, and paths used byte for byte as UTF-8.
#include "ControllerSamples.h"
#include "SpecialFiles.h"

#include "files/CDIDLightheadXMLWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace lucor;
using namespace lucor::test;

namespace {

class FileNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    std::string Bytes(const QString& name) const { return QFile::encodeName(folder.filePath(name)).toStdString(); }
    // A file under a name given as raw bytes, inside the folder.
    bool PutRaw(const std::string& name, const QByteArray& content) const
    {
        const std::string path = QFile::encodeName(folder.path()).toStdString() + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        return ::close(fd) == 0 && written;
    }
    QByteArray Definition() const
    {
        QByteArray text;
        QBuffer buffer(&text);
        buffer.open(QIODevice::WriteOnly);
        CDIDLightheadFormat format = SampleLighthead();
        CDIDLightheadXMLWriter writer(&format);
        EXPECT_TRUE(writer.Write(&buffer));
        return text;
    }
    QStringList Entries() const { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }

    QTemporaryDir folder;
};

const QByteArray kContinuous = "<lucor_params version=\"1.0\"><running_mode>continuous</running_mode></lucor_params>";

// A pipe would hold the open until another program writes, a device the
// read; neither is a document. Each read refuses them without opening them.
TEST_F(FileNamesTest, ReadsTakeOnlyRegularFiles)
{
    CFifoWatch fifo(folder.filePath("fifo"));
    ASSERT_TRUE(fifo.Made());
    const std::string names[] = {Bytes("fifo"), QFile::encodeName(folder.path()).toStdString(), "/dev/null"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto params = MakeNetworkController();
        params->SetRunningMode(RUNNING_MODE_CONTINUOUS);
        EXPECT_FALSE(params->LoadParamsFromFile(name));
        EXPECT_EQ(params->GetRunningMode(), RUNNING_MODE_CONTINUOUS) << "nothing changed, defaults included";

        CBaseController definitions(&IdleApi(), nullptr);
        EXPECT_FALSE(definitions.LoadLightheadDefFromFile(name));
        EXPECT_EQ(definitions.GetLightheadCount(), 0);
    }
    EXPECT_FALSE(fifo.Freed()) << "a read waited in the pipe's open for a writer";
}

// A save never writes through a pipe or a device, nor replaces one with a
// file: the name stays what it was.
TEST_F(FileNamesTest, SavesReplaceOnlyRegularFiles)
{
    CFifoWatch fifo(folder.filePath("fifo"));
    ASSERT_TRUE(fifo.Made());
    auto source = MakeNetworkController();
    EXPECT_FALSE(source->SaveParamsToFile(Bytes("fifo")));
    EXPECT_TRUE(fifo.StillAFifo());
    EXPECT_FALSE(fifo.Freed());
    EXPECT_FALSE(source->SaveParamsToFile(QFile::encodeName(folder.path()).toStdString()));

    QStringList expected{"fifo"};
    const QString device = folder.filePath("null");
    if (MakeDeviceNode(device)) {
        expected << "null";
        EXPECT_FALSE(source->SaveParamsToFile(Bytes("null")));
        EXPECT_TRUE(IsCharacterDevice(device)) << "the device node was replaced";
    }
    EXPECT_EQ(Entries(), expected) << "no file left behind";

    ASSERT_TRUE(source->SaveParamsToFile(Bytes("p.lucor_par"))) << "a regular file is still replaced";
    EXPECT_TRUE(source->SaveParamsToFile(Bytes("p.lucor_par")));
}

// A name that is not UTF-8 would reach the system as another name: two
// different names as the same file. It is refused, and nothing is written or
// read under it.
TEST_F(FileNamesTest, PathsThatAreNotUtf8AreRefused)
{
    const std::string names[] = {
        "\xe9t\xe9 1.lucor_par", // Latin-1
        "\xe8t\xe8 1.lucor_par",
        "a\xc3",                 // cut short
        "\xc0\xaf.lucor_par",    // over-long slash
        "\xed\xa0\x80.lucor_par", // a surrogate
        "\xff",
    };
    auto source = MakeNetworkController();
    source->SetRunningMode(RUNNING_MODE_SOFTWARE_TRIGGER);
    for (const std::string& name : names) {
        SCOPED_TRACE(QByteArray::fromStdString(name).toHex().toStdString());
        const std::string path = QFile::encodeName(folder.path()).toStdString() + "/" + name;
        EXPECT_FALSE(source->SaveParamsToFile(path));
        EXPECT_TRUE(Entries().isEmpty()) << Entries().join(", ").toStdString();

        ASSERT_TRUE(PutRaw(name, kContinuous));
        auto target = MakeNetworkController();
        EXPECT_FALSE(target->LoadParamsFromFile(path));
        EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_OFF) << "nothing read";

        ASSERT_TRUE(PutRaw(name, Definition()));
        CBaseController definitions(&IdleApi(), nullptr);
        EXPECT_FALSE(definitions.LoadLightheadDefFromFile(path));
        EXPECT_EQ(definitions.GetLightheadCount(), 0);
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
}

TEST_F(FileNamesTest, Utf8PathsAreUsedAsGiven)
{
    const QString sub = QStringLiteral("Prüfstand ☃ 測試");
    ASSERT_TRUE(QDir(folder.path()).mkdir(sub));
    const QString name = QStringLiteral("Parameter ä€😀");
    const std::string path = (folder.path() + "/" + sub + "/" + name).toUtf8().toStdString();

    auto source = MakeNetworkController();
    source->SetRunningMode(RUNNING_MODE_EXTERNAL_SWITCH);
    ASSERT_TRUE(source->SaveParamsToFile(path));
    EXPECT_EQ(QDir(folder.filePath(sub)).entryList(QDir::Files), QStringList{name});
    auto target = MakeNetworkController();
    ASSERT_TRUE(target->LoadParamsFromFile(path));
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_EXTERNAL_SWITCH);

    const QString definition = folder.filePath(sub + "/Kopf ☃.lucor_did");
    QFile file(definition);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Definition());
    file.close();
    CBaseController definitions(&IdleApi(), nullptr);
    ASSERT_TRUE(definitions.LoadLightheadDefFromFile(definition.toUtf8().toStdString()));
    EXPECT_EQ(definitions.GetLightheadCount(), 1);
}

} // namespace

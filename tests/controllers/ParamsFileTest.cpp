// The parameter file (*.lucor_par): what is written, what is read back, and
// what a failed save or a foreign file leaves behind.
#include "ControllerSamples.h"
#include "FileSizeLimit.h"
#include "GermanNumbers.h"
#include "SmallTmpfs.h"

#include "files/CParamsXMLReader.h"
#include "files/CParamsXMLWriter.h"
#include "files/CXmlFileReader.h"
#include "files/ParamsXMLTags.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::test;

namespace {

// Fixture that gives each test its own temporary folder. Save writes a controller's parameters
// into it and returns the bytes; Load puts given bytes into in.lucor_par and lets a controller
// read that file.
class ParamsFileTest : public ::testing::Test
{
protected:
    // Turns a name inside the folder into the native 8-bit path that the controller's std::string
    // file calls take, using Qt's file name encoding.
    std::string PathOf(const QString& name) { return QFile::encodeName(folder.filePath(name)).toStdString(); }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void. A failed save is recorded, and the test goes on with whatever readAll
    // yields.
    QByteArray Save(ILuController& source, const QString& name = "p.lucor_par")
    {
        EXPECT_TRUE(source.SaveParamsToFile(PathOf(name)));
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Always writes to in.lucor_par and truncates it first, so the loops that load case after case
    // never see the tail of a longer earlier case. The result is the controller's own verdict on
    // the file.
    bool Load(ILuController& target, const QByteArray& content)
    {
        QFile file(folder.filePath("in.lucor_par"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        return target.LoadParamsFromFile(PathOf("in.lucor_par"));
    }

    // Values that every range of the sample controller allows.
    void Edit(CLuControllerNWLUX& c)
    {
        c.SetRunningMode(RUNNING_MODE_SOFTWARE_TRIGGER);
        // Edge 2 is the edge the file writes as negative_edge, as RoundTrip checks.
        c.SetTriggerEdge(2);
        for (int i = 0; i < 4; ++i) {
            // Inputs 0 and 2 get mode 0 and inputs 1 and 3 get mode 1; input 0's mode appears in
            // the file as disabled.
            c.SetTriggerMode(i, i % 2);
            // Input 0 gets (10 + 0) * 1e-6 = 1e-05 seconds, the delay text RoundTrip looks for.
            c.GetTriggerDelayTime(i)->SetValue((10 + i) * 1e-6);
            c.GetTriggerOnTime(i)->SetValue(0.5 + i * 0.1);
            c.GetTriggerOffTime(i)->SetValue(1.5e-3 * (i + 1));
            // Channel 0 gets 0.35 and channel 3 gets 3.35; RoundTrip finds the first one written
            // as <current>0.35</current>.
            c.GetCurrentOutputParams(i)->SetValue(0.35 + i);
            // Indices run 3, 2, 1, 0, so no channel holds an index equal to its own number, and a
            // load that stored them by position would show.
            c.SetTriggerIndex(i, 3 - i);
        }
        // Supply 0 gets 24 V with autosense off, while a file without these values gives autosense
        // on, as RootOnlyGivesDefaults shows.
        c.GetVoltageOutputParams(0)->SetValue(24.0);
        c.SetVoltageOutputAutosense(0, false);
    }

    // QTemporaryDir removes itself and everything in it when the fixture is destroyed, so files
    // never carry over from one test to the next.
    QTemporaryDir folder;
};

TEST_F(ParamsFileTest, RoundTrip)
{
    // The counts 4, 1 and 4 show up in the file as four trigger_input, one voltage_output and four
    // current_output elements.
    auto source = MakeNetworkController(4, 1, 4);
    Edit(*source);
    const QByteArray text = Save(*source);
    // The header must match byte for byte: declaration, document type and the root with version
    // 1.0, each ending in a newline.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE lucor_params>\n"
                                "<lucor_params version=\"1.0\">\n"));
    EXPECT_EQ(text.count("<trigger_input>"), 4);
    EXPECT_EQ(text.count("<current_output>"), 4);
    EXPECT_EQ(text.count("<voltage_output>"), 1);
    EXPECT_TRUE(text.contains("<running_mode>software_trigger</running_mode>"));
    EXPECT_TRUE(text.contains("<trigger_edge>negative_edge</trigger_edge>"));
    EXPECT_TRUE(text.contains("<trigger_mode>disabled</trigger_mode>"));
    // Numbers are written in their shortest form with a two-digit exponent, so input 0's delay of
    // 10e-6 becomes 1e-05.
    EXPECT_TRUE(text.contains("<delay_time>1e-05</delay_time>"));
    EXPECT_TRUE(text.contains("<current>0.35</current>"));
    EXPECT_TRUE(text.contains("<voltage>24</voltage>"));
    EXPECT_TRUE(text.contains("<autosense>false</autosense>"));

    // A second controller of the same shape reads the file that Save left as p.lucor_par.
    auto target = MakeNetworkController(4, 1, 4);
    ASSERT_TRUE(target->LoadParamsFromFile(PathOf("p.lucor_par")));
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_SOFTWARE_TRIGGER);
    EXPECT_EQ(target->GetTriggerEdge(), 2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(target->GetTriggerMode(i), i % 2);
        // Times are compared with the source's own values under EXPECT_DOUBLE_EQ, which allows a
        // few units in the last place, since values like 0.5 + 3 * 0.1 are not exact in binary.
        EXPECT_DOUBLE_EQ(target->GetTriggerDelayTime(i)->GetValue(), source->GetTriggerDelayTime(i)->GetValue());
        EXPECT_DOUBLE_EQ(target->GetTriggerOnTime(i)->GetValue(), source->GetTriggerOnTime(i)->GetValue());
        EXPECT_DOUBLE_EQ(target->GetTriggerOffTime(i)->GetValue(), source->GetTriggerOffTime(i)->GetValue());
        EXPECT_DOUBLE_EQ(target->GetCurrentOutputParams(i)->GetValue(), 0.35 + i);
        EXPECT_EQ(target->GetTriggerIndex(i), 3 - i);
    }
    // 24 is exact in binary, so the voltage is compared exactly.
    EXPECT_EQ(target->GetVoltageOutputParams(0)->GetValue(), 24.0);
    EXPECT_FALSE(target->GetVoltageOutputAutosense(0));
}

TEST_F(ParamsFileTest, UnknownModeAndNoEdgeAreWrittenAsOffAndNegative)
{
    // The save succeeds even though mode 32 and edge 0 have no name in the file; they come out as
    // off and negative_edge.
    CBaseController source(&IdleApi(), nullptr); // trigger edge 0
    source.SetRunningMode(32);
    const QByteArray text = Save(source);
    EXPECT_TRUE(text.contains("<running_mode>off</running_mode>"));
    EXPECT_TRUE(text.contains("<trigger_edge>negative_edge</trigger_edge>"));

    // The target is set to continuous first, so OFF after the load can only come from the file.
    auto target = MakeNetworkController();
    target->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    ASSERT_TRUE(target->LoadParamsFromFile(PathOf("p.lucor_par")));
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_EQ(target->GetTriggerEdge(), 2);
}

// Trigger inputs are placed by trigger_index. A missing index means input 0, and an index outside
// 0..3 drops the whole element.
TEST_F(ParamsFileTest, TriggerInputsByIndex)
{
    auto target = MakeNetworkController(4, 1, 4);
    // On-times start at 0.5, away from the 1e-6 they are reset to, so the reset before the file is
    // applied is visible.
    for (int i = 0; i < 4; ++i)
        target->GetTriggerOnTime(i)->SetValue(0.5);
    // The file has four elements: index 7, which is beyond four inputs; an index too big for any
    // integer type; one without an index whose on_time sits beside an on_time nested in an unknown
    // element; and one that holds only index 1.
    ASSERT_TRUE(Load(*target, "<lucor_params version=\"1.0\"><timing>"
                              "<trigger_input><trigger_index>7</trigger_index><trigger_mode>enabled</trigger_mode>"
                              "<on_time>0.25</on_time></trigger_input>"
                              "<trigger_input><trigger_index>99999999999999999999</trigger_index>"
                              "<trigger_mode>enabled</trigger_mode></trigger_input>"
                              "<trigger_input><trigger_mode>enabled</trigger_mode><on_time>0.125</on_time>"
                              "<unknown><on_time>0.9</on_time></unknown></trigger_input>"
                              "<trigger_input><trigger_index>1</trigger_index></trigger_input>"
                              "</timing></lucor_params>"));
    EXPECT_EQ(target->GetTriggerMode(0), 1) << "no index: input 0";
    // 0.125 from the direct child is taken; the on_time 0.9 inside <unknown> is not read.
    EXPECT_EQ(target->GetTriggerOnTime(0)->GetValue(), 0.125);
    EXPECT_EQ(target->GetTriggerMode(1), 0) << "only an index: disabled, times at their minimum";
    EXPECT_DOUBLE_EQ(target->GetTriggerOnTime(1)->GetValue(), 1e-6);
    EXPECT_DOUBLE_EQ(target->GetTriggerDelayTime(1)->GetValue(), 2e-6);
    EXPECT_DOUBLE_EQ(target->GetTriggerOffTime(1)->GetValue(), 200e-6);
    // No surviving element names inputs 2 and 3, so they keep the defaults applied before the
    // file.
    for (int i : {2, 3}) {
        EXPECT_EQ(target->GetTriggerMode(i), 0) << "defaults; index 7 and the huge index are dropped";
        EXPECT_DOUBLE_EQ(target->GetTriggerOnTime(i)->GetValue(), 1e-6);
    }
}

// The reader accepts this file but corrects or drops individual values. The load still succeeds,
// and each value is handled on its own.
TEST_F(ParamsFileTest, OutputsByIndexAndClampedValues)
{
    auto target = MakeNetworkController(2, 1, 2);
    // Channel 2 is beyond the two channels and is dropped. <other/> and the mis-cased Continuous
    // are passed over without failing the file.
    ASSERT_TRUE(Load(*target, "<lucor_params version=\"1.0\"><phys_output>"
                              "<current_output><channel_index>1</channel_index><current>99</current>"
                              "<trigger_index>-1</trigger_index></current_output>"
                              "<current_output><channel_index>2</channel_index><current>1</current>"
                              "</current_output>"
                              "<voltage_output><supply_index>0</supply_index><voltage>1,5</voltage>"
                              "<autosense>TRUE</autosense></voltage_output>"
                              "<other/></phys_output><running_mode>Continuous</running_mode></lucor_params>"));
    // 99 is clamped to the top of the channel's range, which is 20 here.
    EXPECT_EQ(target->GetCurrentOutputParams(1)->GetValue(), 20.0) << "clamped by the range";
    EXPECT_EQ(target->GetTriggerIndex(1), -1) << "stored as the setter takes it";
    EXPECT_EQ(target->GetVoltageOutputParams(0)->GetValue(), 5.0) << "\"1,5\" is no number: 0, clamped";
    EXPECT_FALSE(target->GetVoltageOutputAutosense(0)) << "only \"true\" is true";
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_OFF) << "names match case-sensitively";
}

// A root with nothing in it is a valid file. It puts every value back to its default, undoing the
// changes made just before.
TEST_F(ParamsFileTest, RootOnlyGivesDefaults)
{
    auto target = MakeNetworkController(2, 1, 2);
    target->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    target->GetCurrentOutputParams(0)->SetValue(1.0);
    target->SetVoltageOutputAutosense(0, false);
    // A declaration and a document type without entities are accepted on one line.
    ASSERT_TRUE(Load(*target, "<?xml version=\"1.0\"?><!DOCTYPE lucor_params><lucor_params version=\"1.0\"/>"));
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_EQ(target->GetCurrentOutputParams(0)->GetValue(), 0.0);
    EXPECT_TRUE(target->GetVoltageOutputAutosense(0));
    EXPECT_EQ(target->GetTriggerMode(0), 0);
}

// Everything a parameter file can set, and the trigger-active states that a
// reset would touch, as one text to compare.
std::string ModelText(CLuControllerNWLUX& c)
{
    // std::to_string prints doubles with six decimals, so times compare only to the microsecond:
    // 1e-6 is "0.000001", and smaller differences vanish from the text.
    std::string text = "mode " + std::to_string(c.GetRunningMode()) + " edge " + std::to_string(c.GetTriggerEdge());
    for (int i = 0; i < c.GetTriggerInputCount(); ++i)
        text += " | in" + std::to_string(i) + " " + std::to_string(c.GetTriggerMode(i)) + " " +
                std::to_string(c.GetTriggerActive(i)) + " " + std::to_string(c.GetTriggerDelayTime(i)->GetValue()) +
                " " + std::to_string(c.GetTriggerOnTime(i)->GetValue()) + " " +
                std::to_string(c.GetTriggerOffTime(i)->GetValue());
    for (int i = 0; i < c.GetCurrentOutputsCount(); ++i)
        text += " | ch" + std::to_string(i) + " " + std::to_string(c.GetCurrentOutputParams(i)->GetValue()) + " " +
                std::to_string(c.GetTriggerIndex(i));
    for (int i = 0; i < c.GetVoltageOutputsCount(); ++i)
        text += " | out" + std::to_string(i) + " " + std::to_string(c.GetVoltageOutputParams(i)->GetValue()) + " " +
                std::to_string(c.GetVoltageOutputAutosense(i));
    return text;
}

// A file that does not read whole changes nothing, wherever it breaks off.
TEST_F(ParamsFileTest, FilesThatDoNotReadChangeNothing)
{
    // A default controller's file gives the complete text that the truncated cases are cut from.
    auto source = MakeNetworkController(4, 1, 4);
    const QByteArray complete = Save(*source, "defaults.lucor_par");
    struct Case
    {
        const char* what;
        QByteArray content;
    };
    // "cut after the last value" ends just before </phys_output>, so every value has been seen but
    // the document never closes. "declared entity" is well-formed XML refused for its entity.
    // "broken element" leaves voltage_output unclosed.
    const Case cases[] = {
        {"cut short", complete.left(complete.size() / 2)},
        {"cut after the last value", complete.left(complete.lastIndexOf("</phys_output>"))},
        {"not XML", "not xml at all"},
        {"empty", ""},
        {"wrong root", "<lucor_did version=\"1.0\"/>"},
        {"wrong version", "<lucor_params version=\"2.0\"/>"},
        {"no version", "<lucor_params/>"},
        {"declared entity", "<?xml version=\"1.0\"?><!DOCTYPE lucor_params [<!ENTITY a \"aaaaaaaa\">]>"
                            "<lucor_params version=\"1.0\"><running_mode>&a;</running_mode></lucor_params>"},
        {"trailing garbage", complete + "<lucor_params version=\"1.0\"/>"},
        {"broken element", "<lucor_params version=\"1.0\"><phys_output><current_output>"
                           "<channel_index>1</channel_index><current>0.5</current></current_output>"
                           "<voltage_output><voltage>12</voltage></phys_output></lucor_params>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh controller holding Edit's values, which differ from the defaults
        // a load applies first, so either a reset or a partly applied file would change the text.
        auto target = MakeNetworkController(4, 1, 4);
        Edit(*target);
        const std::string before = ModelText(*target);
        EXPECT_FALSE(Load(*target, c.content));
        EXPECT_EQ(ModelText(*target), before);
    }

    // Files that cannot be opened or read.
    const std::string unreadable[] = {PathOf("missing.lucor_par"), QFile::encodeName(folder.path()).toStdString(),
                                      "/proc/self/mem"};
    for (const std::string& path : unreadable) {
        SCOPED_TRACE(path);
        auto target = MakeNetworkController(4, 1, 4);
        Edit(*target);
        const std::string before = ModelText(*target);
        EXPECT_FALSE(target->LoadParamsFromFile(path));
        EXPECT_EQ(ModelText(*target), before);
    }
}

// The program explains a failed load by checking the file itself: the check
// fails where the reader fails, with the same reason.
TEST_F(ParamsFileTest, CheckGivesTheReadersReason)
{
    auto source = MakeNetworkController(4, 1, 4);
    const QByteArray complete = Save(*source, "complete.lucor_par");
    struct Case
    {
        QByteArray content;
        QString reason;
    };
    // An empty reason means both the check and the read succeed. Each other reason is the exact
    // error string both must give.
    const Case cases[] = {
        {complete, ""},
        {complete.left(complete.size() / 2), "Premature end of document."},
        {"<lucor_did version=\"1.0\"/>", "The file is not an LucorParams version 1.0 file."},
        {complete + "<x/>", "Extra content at end of document."},
        {"<!DOCTYPE lucor_params [<!ENTITY a \"a\">]><lucor_params version=\"1.0\"/>",
         "The document type declares entities, which are not accepted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // The same buffer serves first the check and then the reader.
        QBuffer buffer;
        buffer.setData(c.content);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
        CXmlFileReader check;
        // Check must return true exactly when no reason is expected.
        EXPECT_EQ(check.Check(&buffer, params_xml::FILE_KIND), c.reason.isEmpty());
        EXPECT_EQ(check.errorString(), c.reason);
        // Check has read through the buffer, so it is rewound before the reader starts.
        buffer.seek(0);
        // The reader writes into source; for the complete file, that reads back the values source
        // was saved from.
        CParamsXMLReader reader(source.get());
        EXPECT_EQ(reader.Read(&buffer), c.reason.isEmpty());
        EXPECT_EQ(reader.errorString(), c.reason);
    }

    QFile unreadable("/proc/self/mem");
    ASSERT_TRUE(unreadable.open(QIODevice::ReadOnly | QIODevice::Text));
    CXmlFileReader check;
    // The check reports the device's own error string, which for /proc/self/mem is the text of
    // EIO.
    EXPECT_FALSE(check.Check(&unreadable, params_xml::FILE_KIND));
    EXPECT_EQ(check.errorString(), "Input/output error") << "the file's own error";
}

// What a file sets takes effect in the file's order, after the defaults.
TEST_F(ParamsFileTest, ACompleteFileAppliesInItsOrder)
{
    auto target = MakeNetworkController(4, 1, 4);
    Edit(*target);
    // The file has two running_mode elements and two current_output elements without
    // channel_index, which both land on channel 0. Edge and trigger modes are absent.
    ASSERT_TRUE(Load(*target, "<lucor_params version=\"1.0\"><running_mode>continuous</running_mode>"
                              "<phys_output><current_output><current>0.5</current></current_output>"
                              "<current_output><current>0.75</current></current_output></phys_output>"
                              "<running_mode>external_switch</running_mode></lucor_params>"));
    EXPECT_EQ(target->GetRunningMode(), RUNNING_MODE_EXTERNAL_SWITCH) << "the later element wins";
    EXPECT_EQ(target->GetCurrentOutputParams(0)->GetValue(), 0.75);
    EXPECT_EQ(target->GetCurrentOutputParams(1)->GetValue(), 0.0) << "not in the file: its default";
    // Edit set edge 2 and mode 1 on input 1. The file names neither, so they are back at their
    // defaults, 1 and 0.
    EXPECT_EQ(target->GetTriggerEdge(), 1);
    EXPECT_EQ(target->GetTriggerMode(1), 0);
}

TEST_F(ParamsFileTest, NumbersIgnoreTheProcessLocale)
{
    auto source = MakeNetworkController(1, 1, 1);
    source->GetTriggerOnTime(0)->SetValue(1.5e-5);
    source->GetCurrentOutputParams(0)->SetValue(0.25);
    CGermanNumbers german;
    // The test runs only while CGermanNumbers reports itself active; otherwise it is skipped.
    if (!german.IsActive())
        GTEST_SKIP() << "no German locale on this machine";
    const QByteArray text = Save(*source);
    EXPECT_TRUE(text.contains("<on_time>1.5e-05</on_time>"));
    EXPECT_TRUE(text.contains("<current>0.25</current>"));
    // No comma appears anywhere in the file: every number is written with a point.
    EXPECT_FALSE(text.contains(','));
    auto target = MakeNetworkController(1, 1, 1);
    ASSERT_TRUE(target->LoadParamsFromFile(PathOf("p.lucor_par")));
    EXPECT_DOUBLE_EQ(target->GetTriggerOnTime(0)->GetValue(), 1.5e-5);
    EXPECT_DOUBLE_EQ(target->GetCurrentOutputParams(0)->GetValue(), 0.25);
}

TEST_F(ParamsFileTest, FailedSaveKeepsTheOldFile)
{
    auto source = MakeNetworkController(4, 1, 4);
    // A folder that does not exist makes the save fail, and the listing at the end shows it left
    // nothing behind.
    EXPECT_FALSE(source->SaveParamsToFile(PathOf("no-such-folder/p.lucor_par")));

    // The old file holds the defaults, and Edit then makes the next save differ from it.
    const QByteArray old = Save(*source, "keep.lucor_par");
    Edit(*source);

    // Writes beyond a few bytes fail.
    bool saved_ok;
    {
        // The limit lives only in this block, so the later read-back is not limited. IsSet must
        // confirm it took effect before the save's result means anything.
        CFileSizeLimit limit(64);
        ASSERT_TRUE(limit.IsSet());
        saved_ok = source->SaveParamsToFile(PathOf("keep.lucor_par"));
    }

    EXPECT_FALSE(saved_ok);
    QFile file(folder.filePath("keep.lucor_par"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // The folder holds only keep.lucor_par: neither failed save left a file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"keep.lucor_par"}) << "no temporary file left";
}

// On a disk without a free page the old file stays byte for byte, and no
// new one is left beside it.
TEST_F(ParamsFileTest, SaveToAFullDiskKeepsTheOldFile)
{
    auto source = MakeNetworkController(4, 1, 4);
    CSmallTmpfs disk;
    // CSmallTmpfs must have mounted its small file system; otherwise the test stops and prints the
    // reason.
    ASSERT_TRUE(disk.IsMounted()) << disk.Reason().toStdString();
    const QString path = disk.FilePath("keep.lucor_par");
    // A first save on the empty disk succeeds and gives the bytes that must survive.
    ASSERT_TRUE(source->SaveParamsToFile(QFile::encodeName(path).toStdString()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    Edit(*source);
    // Fill uses up the free space, so the second save cannot write its new content.
    ASSERT_TRUE(disk.Fill());
    EXPECT_FALSE(source->SaveParamsToFile(QFile::encodeName(path).toStdString()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files), QStringList{"keep.lucor_par"}) << "a new file left";
}

// The saved file takes the place of the old one with all of its mode bits,
// read-only and set-ID bits too.
TEST_F(ParamsFileTest, SaveKeepsTheModeOfTheFileItReplaces)
{
    auto source = MakeNetworkController();
    const QByteArray path = QFile::encodeName(folder.filePath("p.lucor_par"));
    // The modes are read-only 0444, set-group-ID 02664, set-user-ID 04750 and plain 0600, and the
    // replaced file must keep each one.
    for (const mode_t mode : {mode_t(0444), mode_t(02664), mode_t(04750), mode_t(0600)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        // Each round creates a fresh empty file and then gives it the mode.
        QFile old(folder.filePath("p.lucor_par"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
        EXPECT_TRUE(source->SaveParamsToFile(path.toStdString()));
        struct stat status;
        ASSERT_EQ(::stat(path.constData(), &status), 0);
        // A size above 0 shows that new content went in, even over a read-only file.
        EXPECT_GT(status.st_size, 0);
        // Masking with 07777 keeps the permission and set-ID bits but drops the file type.
        // Comparing octal strings makes a failure print readable modes.
        EXPECT_EQ(QString::number(status.st_mode & 07777, 8).toStdString(), QString::number(mode, 8).toStdString());
        // The file is removed each round, so the next open for writing is not stopped by a
        // read-only mode left behind.
        QFile::remove(folder.filePath("p.lucor_par"));
    }
}

// A device whose writes fail.
class CFullDevice : public QIODevice
{
public:
    // Opens itself write-only, so the writer gets an open device on which every write returns -1.
    CFullDevice() { open(WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(ParamsFileTest, WriterReportsAFailingDevice)
{
    auto source = MakeNetworkController();
    CFullDevice device;
    CParamsXMLWriter writer(source.get());
    // A device write returning -1 must make Write report failure.
    EXPECT_FALSE(writer.Write(&device));
}

} // namespace

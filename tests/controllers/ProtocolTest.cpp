// The controller text protocol: every reply line the library understands, the
// lines it must ignore, the write commands and the wire conversions.
#include "ControllerSamples.h"
#include "GermanNumbers.h"

#include "controllers/DeviceProtocol.h"
#include "controllers/WireValues.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace lucor;
using namespace lucor::test;

namespace {

// Every case assumes these record sizes: index 4 is beyond the trigger and channel lists, and
// index 2 is beyond the supply list.
constexpr int TRIGGERS = 4;
constexpr int CHANNELS = 4;
constexpr int SUPPLIES = 2;
// A 16-character ID; LS lines built from it are taken as a valid lighthead ID.
const char* const SAMPLE_ID = "2310203040506001";

// Sizes the three lists before clearing the record, so every case starts from the same record with
// room for the indices it uses.
DeviceRecord EmptyRecord()
{
    DeviceRecord record;
    record.triggerEntries.resize(TRIGGERS);
    record.currentEntries.resize(CHANNELS);
    record.voltageEntries.resize(SUPPLIES);
    ClearDeviceRecord(record);
    return record;
}

// All the bytes of a literal, NUL bytes too.
template <size_t N> QByteArray Raw(const char (&text)[N])
{
    // N - 1 leaves out the literal's terminating NUL but keeps the NUL bytes inside it, where the
    // const char* constructor would stop.
    return QByteArray(text, static_cast<int>(N - 1));
}

// 64 hex digits make one page: Page('B') is the text of 32 bytes of 0xBB, as the page case checks.
QString Page(char fill, int digits = 64)
{
    return QString(digits, QLatin1Char(fill));
}

// Splits the line, then applies it with default units in the given scope, which defaults to
// read-all.
ReplyLine Apply(const QString& line, DeviceRecord& record, ReplyScope scope = ReplyScope::READ_ALL)
{
    return ApplyReplyLine(SplitReplyLine(line), scope, WireUnits(), record);
}

// Each entry's fields are checked in one EXPECT, so a failure names the entry index. Pages are
// compared for as many pages as a holds.
void ExpectSameRecord(const DeviceRecord& a, const DeviceRecord& b)
{
    EXPECT_EQ(a.runningMode, b.runningMode);
    EXPECT_EQ(a.triggerEdge, b.triggerEdge);
    for (size_t i = 0; i < a.triggerEntries.size(); ++i) {
        const DeviceTriggerEntry &x = a.triggerEntries[i], &y = b.triggerEntries[i];
        EXPECT_TRUE(x.mode == y.mode && x.active == y.active && x.delayTime == y.delayTime && x.onTime == y.onTime &&
                    x.offTime == y.offTime && x.eventCount == y.eventCount)
            << "trigger entry " << i;
    }
    for (size_t i = 0; i < a.currentEntries.size(); ++i) {
        const DeviceCurrentEntry &x = a.currentEntries[i], &y = b.currentEntries[i];
        EXPECT_TRUE(x.triggerIndex == y.triggerIndex && x.current == y.current && x.loadCurrent == y.loadCurrent &&
                    x.loadVoltage == y.loadVoltage)
            << "current entry " << i;
    }
    for (size_t i = 0; i < a.voltageEntries.size(); ++i) {
        const DeviceVoltageEntry &x = a.voltageEntries[i], &y = b.voltageEntries[i];
        EXPECT_TRUE(x.autosense == y.autosense && x.voltage == y.voltage && x.optimalVoltage == y.optimalVoltage &&
                    x.measuredVoltage == y.measuredVoltage)
            << "voltage entry " << i;
    }
    EXPECT_EQ(a.faultCode, b.faultCode);
    EXPECT_EQ(a.temperature, b.temperature);
    EXPECT_EQ(a.inputVoltage, b.inputVoltage);
    EXPECT_EQ(a.maxInputPower, b.maxInputPower);
    EXPECT_EQ(a.analogIdPresent, b.analogIdPresent);
    EXPECT_EQ(a.analogId, b.analogId);
    EXPECT_EQ(a.lightheadImage.GetIdQ(), b.lightheadImage.GetIdQ());
    for (int i = 0; i < a.lightheadImage.GetPagesCount(); ++i)
        EXPECT_EQ(*a.lightheadImage.GetPageQ(i), *b.lightheadImage.GetPageQ(i)) << "page " << i;
}

using Check = std::function<void(const DeviceRecord&)>;

// One case holds a line, the lines applied before it, and what applying it in a given scope must
// give.
struct ReplyCase
{
    std::string name;
    QStringList before; // applied first, in the read scope
    QString line;
    ReplyScope scope;
    ReplyLine::Kind kind;
    char section; // of an end line
    Check check;  // none: the record is unchanged
};

// gtest prints parameters through PrintTo; this prints the case's name instead of its raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every read takes the same value lines; only its end line is its own.
const ReplyScope READ = ReplyScope::READ_ALL;
// Short names for the scopes and kinds that fill the table below.
const ReplyScope WRITE = ReplyScope::WRITE_PARAMS;
const ReplyScope ACTIVE = ReplyScope::WRITE_TRIGGER_ACTIVE;
const ReplyLine::Kind IGNORED = ReplyLine::IGNORED;
const ReplyLine::Kind VALUE = ReplyLine::VALUE;
const ReplyLine::Kind END = ReplyLine::END_LINE;
const ReplyLine::Kind MESSAGE = ReplyLine::DEVICE_MESSAGE;
const ReplyLine::Kind DAMAGED = ReplyLine::DAMAGED;

// Table of single reply lines. No DAMAGED or IGNORED case has a check, so each of those must leave
// the record exactly as it was.
std::vector<ReplyCase> ReplyCases()
{
    const QString id = QString::fromLatin1(SAMPLE_ID);
    // Page lines need an ID first, because a page line without one is ignored, so page cases apply
    // ls before.
    const QString ls = "LS#" + id;
    // Worked numbers in the table: PC#2#350 is 350 thousandths, so 0.35. PE keeps the low byte of
    // its code, so 256 acts as 0, which is positive edge 1, while code 1 is negative edge 2. PM's
    // 261 leaves 5 after the modulo. TC's 12.5 mA is 0.0125. PT counts microseconds.
    return {
        // End lines: each read ends at its own only.
        {"read all ends", {}, "A!", READ, END, 'A', nullptr},
        {"parameters end", {}, "P!", ReplyScope::READ_PARAMS, END, 'P', nullptr},
        {"status ends", {}, "T!", ReplyScope::READ_STATUS, END, 'T', nullptr},
        {"trigger actives end", {}, "N!", ReplyScope::READ_TRIGGER_ACTIVE, END, 'N', nullptr},
        {"lighthead ends, incomplete image cleared",
         {ls, "LM#0#" + Page('a')},
         "L!",
         ReplyScope::READ_LIGHTHEAD,
         END,
         'L',
         [](const DeviceRecord& r) {
             // A lighthead read that ends holding only page 0 of the ID's 16 pages throws the
             // partial image away: family 0, no pages.
             EXPECT_EQ(r.lightheadImage.GetFamily(), 0);
             EXPECT_EQ(r.lightheadImage.GetPagesCount(), 0);
         }},
        {"read all does not end at another read's end", {}, "P!", READ, IGNORED, 0, nullptr},
        {"status read does not end at a read-all's end", {}, "A!", ReplyScope::READ_STATUS, IGNORED, 0, nullptr},
        {"parameter read does not end at the status end", {}, "T!", ReplyScope::READ_PARAMS, IGNORED, 0, nullptr},
        {"lighthead read does not end at a read-all's end", {}, "A!", ReplyScope::READ_LIGHTHEAD, IGNORED, 0, nullptr},
        {"lighthead end of a read-all that did not ask for it leaves the image",
         {ls, "LM#0#" + Page('a')},
         "L!",
         READ,
         IGNORED,
         0,
         nullptr},
        {"end line with trailing fields", {}, "A!#x", READ, END, 'A', nullptr},
        {"store end is no read end", {}, "S!", READ, IGNORED, 0, nullptr},
        {"unknown section end", {}, "Z!", READ, IGNORED, 0, nullptr},
        {"write ends with S!", {}, "S!", WRITE, END, 'S', nullptr},
        {"write ignores read ends", {}, "P!", WRITE, IGNORED, 0, nullptr},
        {"trigger-active write ends with N!", {}, "N!", ACTIVE, END, 'N', nullptr},
        {"trigger-active write ignores S!", {}, "S!", ACTIVE, IGNORED, 0, nullptr},
        // Lighthead lines.
        {"analog ID",
         {},
         "LA#17",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // LA gives an analog ID and marks it present.
             EXPECT_TRUE(r.analogIdPresent);
             EXPECT_EQ(r.analogId, 17);
         }},
        {"EEPROM ID, family first",
         {},
         ls,
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // The family comes from the ID, before any page arrives; with no page yet, the image
             // is not full.
             EXPECT_EQ(r.lightheadImage.GetFamily(), EEPROM_FAMILY_16_PAGES);
             EXPECT_EQ(r.lightheadImage.GetIdQ(), SampleId());
             EXPECT_FALSE(r.lightheadImage.ArePagesFull());
         }},
        // An ID that is not one would delete the lighthead: the read fails.
        {"ID of 14 digits", {}, "LS#23102030405060", READ, DAMAGED, 0, nullptr},
        {"ID of 15 digits", {}, "LS#231020304050600", READ, DAMAGED, 0, nullptr},
        {"ID that is not hexadecimal", {}, "LS#231020304050600Z", READ, DAMAGED, 0, nullptr},
        {"ID of 16 characters, not all hexadecimal", {}, "LS#23102030405060 1", READ, DAMAGED, 0, nullptr},
        {"ID of 16 characters with a G", {}, "LS#231020304050600G", READ, DAMAGED, 0, nullptr},
        {"page",
         {ls},
         "LM#15#" + Page('B'),
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(*r.lightheadImage.GetPageQ(15), QByteArray(32, '\xBB')); }},
        {"page beyond the family", {ls}, "LM#16#" + Page('B'), READ, IGNORED, 0, nullptr},
        {"negative page", {ls}, "LM#-1#" + Page('B'), READ, IGNORED, 0, nullptr},
        {"page of 62 digits", {ls}, "LM#0#" + Page('B', 62), READ, DAMAGED, 0, nullptr},
        {"page of 63 digits", {ls}, "LM#3#" + Page('B', 63), READ, DAMAGED, 0, nullptr},
        {"page of 65 digits", {ls}, "LM#0#" + Page('B', 65), READ, DAMAGED, 0, nullptr},
        {"page with a digit that is not hexadecimal", {ls}, "LM#0#" + Page('B', 63) + "g", READ, DAMAGED, 0, nullptr},
        {"bad data of a page beyond the family", {ls}, "LM#16#00FF", READ, IGNORED, 0, nullptr},
        {"page that is not a number", {ls}, "LM#x#" + Page('B'), READ, DAMAGED, 0, nullptr},
        {"page without an ID", {}, "LM#0#" + Page('B'), READ, IGNORED, 0, nullptr},
        {"page without data", {ls}, "LM#0", READ, DAMAGED, 0, nullptr},
        {"page beyond the family without data", {ls}, "LM#16", READ, IGNORED, 0, nullptr},
        // Parameter lines.
        {"current",
         {},
         "PC#2#350",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_DOUBLE_EQ(r.currentEntries[2].current, 0.35); }},
        {"current with the line end",
         {},
         "PC#2#350\r",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_DOUBLE_EQ(r.currentEntries[2].current, 0.35); }},
        {"current of a channel beyond the list", {}, "PC#4#350", READ, IGNORED, 0, nullptr},
        {"current of a negative channel", {}, "PC#-1#350", READ, IGNORED, 0, nullptr},
        {"current without its value", {}, "PC#2", READ, DAMAGED, 0, nullptr},
        {"edge 0 is positive",
         {"PE#1"},
         "PE#0",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEdge, 1); }},
        {"edge 256 is positive (low byte)",
         {"PE#1"},
         "PE#256",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEdge, 1); }},
        {"edge 1 is negative", {}, "PE#1", READ, VALUE, 0, [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEdge, 2); }},
        {"edge without a code", {}, "PE", READ, DAMAGED, 0, nullptr},
        {"channel trigger",
         {},
         "PI#1#3",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.currentEntries[1].triggerIndex, 3); }},
        {"channel trigger none",
         {},
         "PI#1#-1",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.currentEntries[1].triggerIndex, -1); }},
        {"mode code 3 is software trigger",
         {},
         "PM#0#3",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.runningMode, RUNNING_MODE_SOFTWARE_TRIGGER); }},
        {"mode code 0 is off",
         {"PM#0#2"},
         "PM#0#0",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.runningMode, RUNNING_MODE_OFF); }},
        {"mode code 9 is off",
         {"PM#0#2"},
         "PM#0#9",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.runningMode, RUNNING_MODE_OFF); }},
        {"mode code 261 is taken modulo 256",
         {},
         "PM#0#261",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.runningMode, RUNNING_MODE_INTERNAL_TRIGGER); }},
        {"mode without its code", {}, "PM#0", READ, DAMAGED, 0, nullptr},
        {"trigger mode sets active too",
         {"NN#0#2"},
         "PN#0#1",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // PN sets the mode and writes the same value into active, replacing the 2 from the NN
             // line before it.
             EXPECT_EQ(r.triggerEntries[0].mode, 1);
             EXPECT_EQ(r.triggerEntries[0].active, 1);
         }},
        {"voltage output",
         {},
         "PO#1#24#1",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // Supply 1 is the last of SUPPLIES = 2; the third field is autosense.
             EXPECT_EQ(r.voltageEntries[1].voltage, 24.0);
             EXPECT_EQ(r.voltageEntries[1].autosense, 1);
         }},
        {"voltage output without autosense", {}, "PO#1#24", READ, DAMAGED, 0, nullptr},
        {"voltage output beyond the list", {}, "PO#2#24#1", READ, IGNORED, 0, nullptr},
        {"trigger times in microseconds",
         {},
         "PT#1#10#100#1000",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // PT fields are delay, on and off in microseconds: 10, 100 and 1000 give 10e-6,
             // 100e-6 and 1e-3 seconds.
             EXPECT_DOUBLE_EQ(r.triggerEntries[1].delayTime, 10e-6);
             EXPECT_DOUBLE_EQ(r.triggerEntries[1].onTime, 100e-6);
             EXPECT_DOUBLE_EQ(r.triggerEntries[1].offTime, 1000e-6);
         }},
        {"trigger times with one field", {}, "PT#1", READ, DAMAGED, 0, nullptr},
        {"trigger times without the off time", {}, "PT#1#10#100", READ, DAMAGED, 0, nullptr},
        {"trigger times of a negative input", {}, "PT#-1#9#9#9", READ, IGNORED, 0, nullptr},
        // Trigger-active lines.
        {"active after a mode line: 1 AND 2",
         {"PN#0#1"},
         "NN#0#1",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // NN keeps only bit 2 of its value: 1 & 2 = 0, so active drops to 0 while PN's mode 1
             // stays.
             EXPECT_EQ(r.triggerEntries[0].mode, 1);
             EXPECT_EQ(r.triggerEntries[0].active, 0);
         }},
        {"active 2",
         {"PN#0#1"},
         "NN#0#2",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEntries[0].active, 2); }},
        {"active 3 AND 2",
         {},
         "NN#3#3",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEntries[3].active, 2); }},
        {"active of an input beyond the list", {}, "NN#4#2", READ, IGNORED, 0, nullptr},
        // Status lines.
        {"load current in decimal milliamperes",
         {},
         "TC#2#12.5",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_DOUBLE_EQ(r.currentEntries[2].loadCurrent, 0.0125); }},
        {"fault code", {}, "TE#5", READ, VALUE, 0, [](const DeviceRecord& r) { EXPECT_EQ(r.faultCode, 5); }},
        {"temperature", {}, "TH#41.5", READ, VALUE, 0, [](const DeviceRecord& r) { EXPECT_EQ(r.temperature, 41.5); }},
        // A number that is not one is no 0 the device sent.
        {"temperature that is not a number", {"TH#41.5"}, "TH#warm", READ, DAMAGED, 0, nullptr},
        {"temperature nan", {"TH#41.5"}, "TH#nan", READ, DAMAGED, 0, nullptr},
        {"temperature with a decimal comma", {"TH#41.5"}, "TH#41,5", READ, DAMAGED, 0, nullptr},
        {"temperature with an exponent",
         {},
         "TH#4.15e1",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.temperature, 41.5); }},
        {"current beyond 32 bits", {}, "PC#2#2147483648", READ, DAMAGED, 0, nullptr},
        {"negative current",
         {},
         "PC#2#-5",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.currentEntries[2].current, -0.005); }},
        {"channel that is not a number", {}, "PC#two#350", READ, DAMAGED, 0, nullptr},
        {"bad value of a channel beyond the list", {}, "PC#9#abc", READ, IGNORED, 0, nullptr},
        {"empty value", {}, "PE#", READ, DAMAGED, 0, nullptr},
        {"unread field of the mode",
         {},
         "PM#x#3",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.runningMode, 8); }},
        {"input voltage",
         {},
         "TI#23.9",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.inputVoltage, 23.9); }},
        {"input power",
         {},
         "TL#120.5",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.maxInputPower, 120.5); }},
        {"optimal and measured voltage",
         {},
         "TO#0#12.5#11.9",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) {
             // TO carries the optimal and then the measured voltage; with fewer than four fields,
             // the line is ignored, not damaged.
             EXPECT_EQ(r.voltageEntries[0].optimalVoltage, 12.5);
             EXPECT_EQ(r.voltageEntries[0].measuredVoltage, 11.9);
         }},
        {"optimal voltage with 3 fields", {}, "TO#0#12.5", READ, IGNORED, 0, nullptr},
        {"optimal voltage with 2 fields", {}, "TO#0", READ, IGNORED, 0, nullptr},
        {"event count",
         {},
         "TR#3#42",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEntries[3].eventCount, 42); }},
        {"event count with a plus sign",
         {},
         "TR#3#+7",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.triggerEntries[3].eventCount, 7); }},
        {"load voltage",
         {},
         "TV#1#3.25",
         READ,
         VALUE,
         0,
         [](const DeviceRecord& r) { EXPECT_EQ(r.currentEntries[1].loadVoltage, 3.25); }},
        {"status line without its value", {}, "TV#1", READ, DAMAGED, 0, nullptr},
        {"short line in a write", {}, "PC#2", WRITE, IGNORED, 0, nullptr},
        // Device messages.
        {"device message", {}, "XL#1#1004#2#0", READ, MESSAGE, 0, nullptr},
        {"device message in a write", {}, "XL#2#1016#0#3", WRITE, MESSAGE, 0, nullptr},
        {"device message with three fields", {}, "XL#1#2", READ, IGNORED, 0, nullptr},
        // Lines that match nothing.
        {"empty line", {}, "", READ, IGNORED, 0, nullptr},
        {"one-letter tag", {}, "P", READ, IGNORED, 0, nullptr},
        {"empty tag", {}, "#", READ, IGNORED, 0, nullptr},
        {"unknown tag", {}, "QQ#1#2#3", READ, IGNORED, 0, nullptr},
        {"lower-case tag", {}, "pc#2#350", READ, IGNORED, 0, nullptr},
        {"bytes that are no text", {}, QString::fromLatin1("\xFF\xFE\x80\x01garbage"), READ, IGNORED, 0, nullptr},
        {"value line in a write", {}, "PC#2#350", WRITE, IGNORED, 0, nullptr},
        {"value line in a trigger-active write", {}, "NN#0#2", ACTIVE, IGNORED, 0, nullptr},
    };
}

// Runs each table case as its own parameterized test.
class ReplyLineTest : public ::testing::TestWithParam<ReplyCase>
{
};

// Each before-line must apply as VALUE in the read scope. The record is copied after them, so a
// case without a check is compared with exactly that state.
TEST_P(ReplyLineTest, StoresWhatTheLineReports)
{
    const ReplyCase& c = GetParam();
    DeviceRecord record = EmptyRecord();
    for (const QString& line : c.before)
        ASSERT_EQ(Apply(line, record).kind, VALUE) << line.toStdString();
    const DeviceRecord before = record;

    // Only the line under test uses the case's scope.
    const ReplyLine reply = Apply(c.line, record, c.scope);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.section, c.section);
    if (c.check)
        c.check(record);
    else
        ExpectSameRecord(record, before);
}

// gtest names allow only letters, digits and underscores, so "edge 256 is positive (low byte)"
// becomes edge_256_is_positive__low_byte_. The mapped names must still differ from one another.
INSTANTIATE_TEST_SUITE_P(EveryTag, ReplyLineTest, ::testing::ValuesIn(ReplyCases()),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// All four fields of XL are kept as signed numbers, -4 included.
TEST(ReplyLine, DeviceMessageCarriesItsFourNumbers)
{
    DeviceRecord record = EmptyRecord();
    const ReplyLine reply = Apply("XL#2#1016#-4#3", record);
    ASSERT_EQ(reply.kind, MESSAGE);
    EXPECT_EQ(reply.message[0], 2);
    EXPECT_EQ(reply.message[1], 1016);
    EXPECT_EQ(reply.message[2], -4);
    EXPECT_EQ(reply.message[3], 3);
}

// Applies every line LightheadLines builds for the sample image in the read-all scope. At the end
// the image is full and holds the sample ID and the sample's page 0.
TEST(ReplyLine, CompleteImageSurvivesItsEndLine)
{
    DeviceRecord record = EmptyRecord();
    const CEepromSignature pages = ImageOf(SampleLighthead());
    for (const QString& line : LightheadLines(SampleId(), pages))
        Apply(line, record);
    EXPECT_TRUE(record.lightheadImage.ArePagesFull());
    EXPECT_EQ(record.lightheadImage.GetIdQ(), SampleId());
    EXPECT_EQ(*record.lightheadImage.GetPageQ(0), *pages.GetPageQ(0));
}

namespace {

// A whole line of every tag the library understands, about entries that
// EmptyRecord holds (its pages once the sample ID is set).
QStringList LineOfEveryTag()
{
    // Indices stay inside EmptyRecord's lists: channel 2 of 4, supply 1 of 2, trigger 3 of 4, and
    // page 0 of the ID's family.
    return {"LA#17",
            "LM#0#" + Page('B'),
            QString("LS#") + SAMPLE_ID,
            "NN#1#2",
            "PC#2#350",
            "PE#1",
            "PI#1#2",
            "PM#0#3",
            "PN#1#0",
            "PO#1#24#1",
            "PT#1#10#100#1000",
            "TC#2#12.5",
            "TE#3",
            "TH#41.5",
            "TI#24",
            "TL#60",
            "TO#0#12.5#11.9",
            "TR#3#42",
            "TV#1#3.25",
            "XL#1#1004#2#0"};
}

} // namespace

// Every tag, cut after each field short of what it reads: a read cannot take
// the line and must fail, so it is damage; a write does not look at it. A
// short "TO" line and a short device message are ignored.
TEST(ReplyLine, EveryTagCutShortIsDamageInARead)
{
    const QString ls = QString("LS#") + SAMPLE_ID;
    const QStringList lines = LineOfEveryTag();
    for (const QString& line : lines) {
        const QStringList fields = SplitReplyLine(line);
        // TO and XL lines with too few fields count as ignored instead.
        const bool shortIsIgnored = fields[0] == "TO" || fields[0] == "XL";
        DeviceRecord whole = EmptyRecord();
        // The ID goes in first so that page 0 of the LM line lies within the family. The whole
        // line must be taken before its cuts mean anything.
        Apply(ls, whole);
        EXPECT_NE(Apply(line, whole).kind, IGNORED) << line.toStdString();
        // Each shorter prefix of the fields is tried: PT#1#10#100#1000 gives the cuts PT, PT#1,
        // PT#1#10 and PT#1#10#100.
        for (int n = 1; n < fields.size(); ++n) {
            const QString cut = fields.mid(0, n).join('#');
            SCOPED_TRACE(cut.toStdString());
            DeviceRecord record = EmptyRecord();
            Apply(ls, record);
            const DeviceRecord before = record;
            EXPECT_EQ(Apply(cut, record).kind, shortIsIgnored ? IGNORED : DAMAGED);
            // The write and trigger-active scopes ignore the same cuts, and none of the three
            // applies may change the record.
            EXPECT_EQ(Apply(cut, record, WRITE).kind, IGNORED);
            EXPECT_EQ(Apply(cut, record, ACTIVE).kind, IGNORED);
            ExpectSameRecord(record, before);
        }
    }
}

// Every field that a tag reads, given a text of no form it has: a read
// cannot take the line and must fail. A device message keeps what it
// reads of its numbers.
TEST(ReplyLine, EveryReadFieldNotOfItsFormIsDamageInARead)
{
    const QString ls = QString("LS#") + SAMPLE_ID;
    const QStringList lines = LineOfEveryTag();
    for (const QString& line : lines) {
        const QStringList fields = SplitReplyLine(line);
        for (int n = 1; n < fields.size(); ++n) {
            if (fields[0] == "XL" || (fields[0] == "PM" && n == 1))
                continue; // not read, or a device message
            // Four spoilers: trailing junk "1x", an empty field, a word "x", and an inner space "1
            // 2".
            for (const QString& bad : {QString("1x"), QString(), QString("x"), QString("1 2")}) {
                QStringList spoiled = fields;
                spoiled[n] = bad;
                SCOPED_TRACE(spoiled.join('#').toStdString());
                DeviceRecord record = EmptyRecord();
                Apply(ls, record);
                const DeviceRecord before = record;
                // The field list goes to ApplyReplyLine as built, without being joined and split
                // again.
                EXPECT_EQ(ApplyReplyLine(spoiled, READ, WireUnits(), record).kind, DAMAGED);
                EXPECT_EQ(ApplyReplyLine(spoiled, WRITE, WireUnits(), record).kind, IGNORED);
                ExpectSameRecord(record, before);
            }
        }
    }
    DeviceRecord record = EmptyRecord();
    // XL with "2x" in a number stays a device message rather than damage.
    EXPECT_EQ(Apply("XL#1#1004#2x#0", record).kind, MESSAGE);
}

// What the line reader drops (a line cut by a NUL byte, or longer than it
// reads) is damage when it begins a line that a read takes.
TEST(ReplyLine, DroppedBytesOfALineTheReadTakesAreDamage)
{
    // PT#1# plus 1019 nines is 5 + 1019 = 1024 bytes, the same length as the 1024 Zs; only the
    // known tag makes the first one damage.
    const struct
    {
        const char* name;
        QByteArray bytes;
        ReplyLine::Kind read;
    } cases[] = {
        {"NUL after the tag", Raw("TH\0#41.5\r"), DAMAGED},
        {"NUL inside a number",
         Raw("PT#1#1\0"
             "0#100#1000\r"),
         DAMAGED},
        {"NUL before the line end has come", Raw("LS\0"), DAMAGED},
        {"NUL inside a \"TO\" line", Raw("TO#0\0#12.5#11.9\r"), DAMAGED},
        {"NUL inside a read's end line", Raw("A!\0\r"), DAMAGED},
        {"NUL inside another read's end line", Raw("P!\0\r"), IGNORED},
        {"NUL inside a write's end line", Raw("S!\0\r"), IGNORED},
        {"NUL inside a device message", Raw("XL\0#1#1004#2#0\r"), IGNORED},
        {"NUL inside an unknown tag", Raw("QQ\0#1\r"), IGNORED},
        // The tag is judged with the NUL bytes left out.
        {"NUL inside the tag", Raw("T\0H#41.5\r"), DAMAGED},
        {"NUL first", Raw("\0TH#41.5\r"), DAMAGED},
        {"NUL first, of the previous line's end", Raw("\0PC#1#700\r"), DAMAGED},
        {"NUL before a read's end line", Raw("\0A!\r"), DAMAGED},
        {"NUL first of an unknown tag", Raw("\0QQ#1\r"), IGNORED},
        {"NUL alone", Raw("\0\r"), IGNORED},
        {"NUL inside a lower-case tag", Raw("th\0#41.5\r"), IGNORED},
        {"overlong line of a known tag", "PT#1#" + QByteArray(1019, '9'), DAMAGED},
        {"overlong line of no known tag", QByteArray(1024, 'Z'), IGNORED},
    };
    // Only a read can be damaged by dropped bytes; the write and trigger-active scopes ignore
    // every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeDroppedBytes(c.bytes, READ).kind, c.read);
        EXPECT_EQ(JudgeDroppedBytes(c.bytes, WRITE).kind, IGNORED);
        EXPECT_EQ(JudgeDroppedBytes(c.bytes, ACTIVE).kind, IGNORED);
    }
    // A damaged end line still ends its read, which then fails.
    EXPECT_EQ(JudgeDroppedBytes(Raw("A!\0\r"), READ).section, 'A');
    EXPECT_EQ(JudgeDroppedBytes(Raw("\0A!\r"), READ).section, 'A');
    // A damaged value line carries no section.
    EXPECT_EQ(JudgeDroppedBytes(Raw("TH\0#41.5\r"), READ).section, 0);
}

TEST(ReplyLine, SplitKeepsEmptyFields)
{
    // A trailing separator yields an empty last field.
    EXPECT_EQ(SplitReplyLine("A#"), (QStringList{"A", ""}));
    // Both trailing carriage returns are cut, while the two empty fields stay.
    EXPECT_EQ(SplitReplyLine("PT#1##\r\r"), (QStringList{"PT", "1", "", ""}));
}

// Sending.

TEST(WireValues, UnitsRoundHalfUpAndSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double value;
        unsigned units;
    } cases[] = {
        {0.3504, 350}, {0.35, 350}, {0.3506, 351}, {0.0, 0},  {0.0004, 0},     {0.0005, 1},
        {-0.0004, 0},  {-1.0, 0},   {nan, 0},      {-inf, 0}, {inf, UINT_MAX}, {1e12, UINT_MAX},
    };
    // ToWireUnits divides by the step and rounds half up: 0.3504 / 0.001 = 350.4 gives 350, 350.6
    // gives 351 and 0.5 gives 1. Negatives and NaN give 0, while infinity and 1e12 (1e15 units)
    // saturate to UINT_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(ToWireUnits(c.value, 0.001), c.units) << c.value;
    // 100e-6 / 1e-6 must come out as 100, not 99, despite the binary rounding of both values.
    EXPECT_EQ(ToWireUnits(100e-6, 1e-6), 100u);
    EXPECT_EQ(ToWireUnits(2e-6, 1e-6), 2u);
}

TEST(WireValues, VoltsTruncateAndSaturate)
{
    // Volts drop their fraction, so 24.99 goes out as 24; 5e9 is above UINT_MAX, about 4.29e9, and
    // saturates.
    EXPECT_EQ(ToWireVolts(24.99), 24u);
    EXPECT_EQ(ToWireVolts(11.9), 11u);
    EXPECT_EQ(ToWireVolts(-0.5), 0u);
    EXPECT_EQ(ToWireVolts(-30.0), 0u);
    EXPECT_EQ(ToWireVolts(std::numeric_limits<double>::quiet_NaN()), 0u);
    EXPECT_EQ(ToWireVolts(5e9), UINT_MAX);
}

TEST(WireValues, NumbersReadAsTheCLibraryReadsThem)
{
    // WireInt skips leading space and stops at the first non-digit. It gives 0 when no number
    // starts the text, "+-3" included, and clamps overflow to INT_MAX or INT_MIN.
    EXPECT_EQ(WireInt("350"), 350);
    EXPECT_EQ(WireInt(" 12abc"), 12);
    EXPECT_EQ(WireInt("-7"), -7);
    EXPECT_EQ(WireInt("abc"), 0);
    EXPECT_EQ(WireInt(""), 0);
    EXPECT_EQ(WireInt("+-3"), 0);
    EXPECT_EQ(WireInt("99999999999"), INT_MAX);
    EXPECT_EQ(WireInt("-99999999999"), INT_MIN);
    // WireDouble stops at a comma, so "1,5" is 1. Infinity and overflow both give 0.
    EXPECT_EQ(WireDouble("12.5"), 12.5);
    EXPECT_EQ(WireDouble("1,5"), 1.0);
    EXPECT_EQ(WireDouble("-2.5e1x"), -25.0);
    EXPECT_EQ(WireDouble("inf"), 0.0);
    EXPECT_EQ(WireDouble("1e999"), 0.0);
    // LeadingNumber reads a decimal prefix: "1.3.2" is 1.3, "1.10" is 1.1 (below 1.3, not a
    // version above 1.9), and a leading letter gives 0.
    EXPECT_DOUBLE_EQ(LeadingNumber("1.3.2"), 1.3);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.10"), 1.1);
    EXPECT_EQ(LeadingNumber("v1.3"), 0.0);
}

TEST(WireValues, NumbersIgnoreTheProcessLocale)
{
    CGermanNumbers german;
    // The test is skipped unless CGermanNumbers reports itself active; while it is, wire numbers
    // must still read with a point.
    if (!german.IsActive())
        GTEST_SKIP() << "no German locale on this machine";
    EXPECT_DOUBLE_EQ(WireDouble("1.3"), 1.3);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.3"), 1.3);
    DeviceRecord record = EmptyRecord();
    Apply("TC#2#12.5", record);
    // A TC line read under that locale still turns 12.5 mA into 0.0125.
    EXPECT_DOUBLE_EQ(record.currentEntries[2].loadCurrent, 0.0125);
}

TEST(WireValues, ModeAndEdgeCodes)
{
    // Parallel arrays of each mode and its code: 32, 0 and -1 all give code 0, while 64 gives 5.
    const int modes[] = {1, 2, 4, 8, 16, 32, 64, 0, -1};
    const unsigned codes[] = {0, 1, 2, 3, 4, 0, 5, 0, 0};
    for (size_t i = 0; i < sizeof modes / sizeof modes[0]; ++i)
        EXPECT_EQ(RunningModeToCode(modes[i]), codes[i]) << modes[i];
    // Codes 1 to 5 survive a trip to a mode and back.
    for (int code = 1; code <= 5; ++code)
        EXPECT_EQ(RunningModeToCode(CodeToRunningMode(code)), static_cast<unsigned>(code));
    // Edge 2 goes out as 1, and edges 1 and 0 as 0, the reverse of PE#1 being read as edge 2.
    EXPECT_EQ(TriggerEdgeToCode(2), 1u);
    EXPECT_EQ(TriggerEdgeToCode(1), 0u);
    EXPECT_EQ(TriggerEdgeToCode(0), 0u);
}

TEST(Commands, ParameterWrite)
{
    // Two triggers, three channels and one supply, with values at the limits of what the wire
    // carries.
    DeviceRecord record;
    record.triggerEntries.resize(2);
    record.currentEntries.resize(3);
    record.voltageEntries.resize(1);
    record.runningMode = RUNNING_MODE_SOFTWARE_TRIGGER;
    record.triggerEdge = 2;
    // 0.0010004 s is 1000.4 microseconds, which rounds to 1000.
    record.triggerEntries[0] = {1, 1, 2e-6, 100e-6, 0.0010004, 0};
    // NaN and -1.0 seconds go out as 0 microseconds, and 1e9 seconds saturates to 4294967295.
    record.triggerEntries[1] = {2, 0, std::numeric_limits<double>::quiet_NaN(), -1.0, 1e9, 0};
    record.currentEntries[0] = {1, 0.3504, 0, 0};
    // A trigger index of -1 goes out as 255 in the PI line.
    record.currentEntries[1] = {-1, 0.3506, 0, 0};
    record.currentEntries[2] = {2, std::numeric_limits<double>::infinity(), 0, 0};
    // 24.99 V is truncated to 24, and this entry's autosense field goes out as 0.
    record.voltageEntries[0] = {2, 24.99, 0, 0};

    // Counts 2, 1 and 3 give two trigger groups, one PO and three channel groups. The order is
    // edge, triggers, supplies, channels, mode, then the SP store command, each group in one
    // buffer.
    const std::vector<QByteArray> commands = WriteParamsCommands(record, 2, 1, 3, WireUnits());
    const std::vector<QByteArray> expected = {
        "PE#1\r",
        "PT#0#2#100#1000\rPN#0#1\r",
        "PT#1#0#0#4294967295\rPN#1#0\r",
        "PO#0#24#0\r",
        "PC#0#350\rPI#0#1\r",
        "PC#1#351\rPI#1#255\r",
        "PC#2#4294967295\rPI#2#255\r",
        "PM#0#3\r",
        "SP\r",
    };
    EXPECT_EQ(commands, expected);
}

TEST(Commands, LoopsStayWithinTheRecord)
{
    DeviceRecord record;
    record.triggerEntries.resize(1);
    // The record holds one trigger and no channels or supplies. So the larger counts yield only
    // that trigger's PT and PN besides PE, PM and SP.
    const std::vector<QByteArray> commands = WriteParamsCommands(record, 3, 2, 2, WireUnits());
    EXPECT_EQ(commands.size(), 4u) << "PE, one PT+PN, PM, SP";
    // Five inputs are asked for, but the record holds one trigger, so there is one command.
    EXPECT_EQ(WriteTriggerActiveCommands(record, 5).size(), 1u);
}

TEST(Commands, TriggerActiveWriteAndReads)
{
    DeviceRecord record;
    record.triggerEntries.resize(2);
    record.triggerEntries[0].active = 1;
    // The trigger-active write uses tag N with each input's active value, and a count of 0 gives
    // no commands.
    EXPECT_EQ(WriteTriggerActiveCommands(record, 2), (std::vector<QByteArray>{"N#0#1\r", "N#1#0\r"}));
    EXPECT_TRUE(WriteTriggerActiveCommands(record, 0).empty());
    // Each read has its own two-letter command ending in a carriage return.
    EXPECT_EQ(ReadCommand(TRANSACTION_READ_ALL), "RA\r");
    EXPECT_EQ(ReadCommand(TRANSACTION_READ_PARAMS), "RP\r");
    EXPECT_EQ(ReadCommand(TRANSACTION_READ_STATUS), "RT\r");
    EXPECT_EQ(ReadCommand(TRANSACTION_READ_LIGHTHEAD), "RL\r");
    EXPECT_EQ(ReadCommand(TRANSACTION_READ_TRIGGER_ACTIVE), "RN\r");
    // A parameter write sends no read command.
    EXPECT_TRUE(ReadCommand(TRANSACTION_WRITE_PARAMS).isEmpty());
    EXPECT_EQ(SoftwareTriggerCommand(3), "XT#3\r");
    // ScopeOfTransaction ties each transaction to the reply scope whose end line closes it.
    EXPECT_EQ(ScopeOfTransaction(TRANSACTION_WRITE_PARAMS), ReplyScope::WRITE_PARAMS);
    EXPECT_EQ(ScopeOfTransaction(TRANSACTION_WRITE_TRIGGER_ACTIVE), ReplyScope::WRITE_TRIGGER_ACTIVE);
    EXPECT_EQ(ScopeOfTransaction(TRANSACTION_READ_STATUS), ReplyScope::READ_STATUS);
    EXPECT_EQ(EndLineOf(ReplyScope::READ_ALL), "A!\r");
    // A lighthead read ends at L!, and a parameter write ends at S!.
    EXPECT_EQ(EndLineOf(ScopeOfTransaction(TRANSACTION_READ_LIGHTHEAD)), "L!\r");
    EXPECT_EQ(EndLineOf(ScopeOfTransaction(TRANSACTION_WRITE_PARAMS)), "S!\r");
}

} // namespace

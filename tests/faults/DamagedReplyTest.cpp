// Damaged reply lines end to end, over TCP inside the private network
// namespace and over a serial line behind a pseudo-terminal. A line that a
// read takes but cannot read (cut short, or cut by a NUL byte) fails the
// read: the model and the lighthead stay as they were, and the next read is
// unaffected; so do the simulator's switches that cut or split every line.
// Lines of no known tag, short device messages and other garbage are
// skipped and the read succeeds. A line longer than the line reader's
// look-ahead goes whole, up to its line end, and is judged by its start.
#include "ModelSnapshot.h"
#include "MovedOnState.h"
#include "SimulatedController.h"

#include "model/IRangeValue.h"

#include <string>
#include <tuple>
#include <vector>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// All the bytes of a literal, NUL bytes too.
template <size_t N> QByteArray Raw(const char (&text)[N])
{
    return QByteArray(text, static_cast<int>(N - 1));
}

struct DamageCase
{
    std::string name;
    int transaction;
    ControllerFaults faults;
    bool fails;                // else the read succeeds as if the damage were not there
    const char* tag = nullptr; // of the first damaged line, which the failure names; none: where it falls
};

// The answer line that begins with line goes out as replacement.
ControllerFaults Replaced(const QByteArray& line, const QByteArray& replacement)
{
    ControllerFaults faults;
    faults.replacedLine = line;
    faults.replacement = replacement;
    return faults;
}

ControllerFaults ShortLines()
{
    ControllerFaults faults;
    faults.shortLines = true;
    return faults;
}

ControllerFaults NulBytes(NulPlace place = NulPlace::AfterTag)
{
    ControllerFaults faults;
    faults.nulBytes = true;
    faults.nulPlace = place;
    return faults;
}

ControllerFaults SpoiledHex(HexSpoil spoil)
{
    ControllerFaults faults;
    faults.spoiledHex = spoil;
    return faults;
}

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

// The lines of the device in its moved-on state. Lines that stay
// ignored go out after a line whose text is known ("TE#3", "LA#17"), so
// that nothing the device holds is lost with them.
const DamageCase kDamages[] = {
    // Every tag cut short.
    {"LA", TRANSACTION_READ_ALL, Replaced("LA#", "LA"), true, "LA"},
    {"LM", TRANSACTION_READ_LIGHTHEAD, Replaced("LM#3#", "LM#3"), true, "LM"},
    {"LS", TRANSACTION_READ_ALL, Replaced("LS#", "LS"), true, "LS"},
    {"LSOfALightheadRead", TRANSACTION_READ_LIGHTHEAD, Replaced("LS#", "LS"), true, "LS"},
    {"NN", TRANSACTION_READ_TRIGGER_ACTIVE, Replaced("NN#2#", "NN#2"), true, "NN"},
    {"PC", TRANSACTION_READ_ALL, Replaced("PC#1#", "PC#1"), true, "PC"},
    {"PE", TRANSACTION_READ_ALL, Replaced("PE#", "PE"), true, "PE"},
    {"PI", TRANSACTION_READ_PARAMS, Replaced("PI#3#", "PI#3"), true, "PI"},
    {"PM", TRANSACTION_READ_PARAMS, Replaced("PM#", "PM#0"), true, "PM"},
    {"PN", TRANSACTION_READ_PARAMS, Replaced("PN#2#", "PN#2"), true, "PN"},
    {"PO", TRANSACTION_READ_PARAMS, Replaced("PO#0#", "PO#0#24"), true, "PO"},
    {"PTCutAfterItsIndex", TRANSACTION_READ_ALL, Replaced("PT#1#", "PT#1"), true, "PT"},
    {"PTWithoutItsOffTime", TRANSACTION_READ_PARAMS, Replaced("PT#1#", "PT#1#17#30"), true, "PT"},
    {"TC", TRANSACTION_READ_STATUS, Replaced("TC#1#", "TC#1"), true, "TC"},
    {"TE", TRANSACTION_READ_STATUS, Replaced("TE#", "TE"), true, "TE"},
    {"TH", TRANSACTION_READ_ALL, Replaced("TH#", "TH"), true, "TH"},
    {"TI", TRANSACTION_READ_STATUS, Replaced("TI#", "TI"), true, "TI"},
    {"TL", TRANSACTION_READ_STATUS, Replaced("TL#", "TL"), true, "TL"},
    {"TR", TRANSACTION_READ_STATUS, Replaced("TR#0#", "TR#0"), true, "TR"},
    {"TV", TRANSACTION_READ_STATUS, Replaced("TV#1#", "TV#1"), true, "TV"},
    // A NUL byte wherever it falls.
    {"NulBeforeTheTag", TRANSACTION_READ_ALL, Replaced("TH#", Raw("\0TH#41.5")), true, "TH"},
    {"NulInsideTheTag", TRANSACTION_READ_ALL, Replaced("TH#", Raw("T\0H#41.5")), true, "TH"},
    {"NulAfterTheTag", TRANSACTION_READ_ALL, Replaced("TH#", Raw("TH\0#41.5")), true, "TH"},
    {"NulBeforeACurrent", TRANSACTION_READ_ALL, Replaced("PC#1#", Raw("\0PC#1#700")), true, "PC"},
    {"NulInsideANumber", TRANSACTION_READ_PARAMS,
     Replaced("PT#1#", Raw("PT#1#17#3\0"
                           "0#400")),
     true, "PT"},
    {"NulAtTheLineEnd", TRANSACTION_READ_STATUS, Replaced("TE#", Raw("TE#3\0")), true, "TE"},
    {"NulInsideTheLightheadId", TRANSACTION_READ_ALL,
     Replaced("LS#", Raw("LS#0\0"
                         "000000000000000")),
     true, "LS"},
    {"NulInsideTheTriggerActives", TRANSACTION_READ_TRIGGER_ACTIVE, Replaced("NN#0#", Raw("NN\0#0#3")), true, "NN"},
    {"NulInsideTheEndLine", TRANSACTION_READ_PARAMS, Replaced("P!", Raw("P!\0")), true, "P!"},
    {"NulBeforeTheEndLine", TRANSACTION_READ_ALL, Replaced("A!", Raw("\0A!")), true, "A!"},
    // Fields not of their form.
    {"LightheadIdOf15Digits", TRANSACTION_READ_ALL, SpoiledHex(HexSpoil::DigitLost), true, "LS"},
    {"LightheadIdNotHexadecimal", TRANSACTION_READ_ALL, SpoiledHex(HexSpoil::NotHexadecimal), true, "LS"},
    {"LightheadIdOf15DigitsOfALightheadRead", TRANSACTION_READ_LIGHTHEAD, SpoiledHex(HexSpoil::DigitLost), true, "LS"},
    {"PageOf63Digits", TRANSACTION_READ_LIGHTHEAD, Replaced("LM#3#", "LM#3#" + QByteArray(63, 'A')), true, "LM"},
    {"PageNotHexadecimal", TRANSACTION_READ_LIGHTHEAD, Replaced("LM#0#", "LM#0#" + QByteArray(63, 'A') + "G"), true,
     "LM"},
    {"TemperatureWithADecimalComma", TRANSACTION_READ_STATUS, Replaced("TH#", "TH#41,5"), true, "TH"},
    {"TriggerTimeWithALetter", TRANSACTION_READ_PARAMS, Replaced("PT#1#", "PT#1#17#30#4O0"), true, "PT"},
    {"ChannelThatIsNoNumber", TRANSACTION_READ_ALL, Replaced("PC#1#", "PC#one#700"), true, "PC"},
    {"EdgeWithoutItsValue", TRANSACTION_READ_PARAMS, Replaced("PE#", "PE#"), true, "PE"},
    {"CountBeyond32Bits", TRANSACTION_READ_STATUS, Replaced("TR#0#", "TR#0#99999999999"), true, "TR"},
    // The simulator's switches, on every line.
    {"ShortLinesSwitch", TRANSACTION_READ_ALL, ShortLines(), true, "PT"},
    {"NulBytesSwitch", TRANSACTION_READ_ALL, NulBytes(), true, "PE"},
    {"NulBytesSwitchBeforeTheTag", TRANSACTION_READ_ALL, NulBytes(NulPlace::BeforeTag), true, "PE"},
    {"NulBytesSwitchInsideTheTag", TRANSACTION_READ_STATUS, NulBytes(NulPlace::InsideTag), true, "TE"},
    {"NulBytesSwitchInTheLastField", TRANSACTION_READ_PARAMS, NulBytes(NulPlace::InLastField), true, "PE"},
    // "\r\0": which line comes first with its NUL depends on where the
    // handshake's answer was cut.
    {"NulBytesSwitchAfterTheLineEnd", TRANSACTION_READ_ALL, NulBytes(NulPlace::AfterLineEnd), true},
    {"NulBytesSwitchAfterTheLineEndOfALightheadRead", TRANSACTION_READ_LIGHTHEAD, NulBytes(NulPlace::AfterLineEnd),
     true},
    {"SpoiledHexSwitchOfALightheadRead", TRANSACTION_READ_LIGHTHEAD, SpoiledHex(HexSpoil::NotHexadecimal), true, "LS"},
    // Lines that stay ignored.
    {"UnknownTag", TRANSACTION_READ_ALL, Replaced("TE#", "TE#3\rQQ#1#2#3"), false},
    {"NulInsideAnUnknownTag", TRANSACTION_READ_ALL, Replaced("TE#", Raw("TE#3\rQQ\0#1#2")), false},
    {"NulBeforeAnUnknownTag", TRANSACTION_READ_ALL, Replaced("TE#", Raw("TE#3\r\0QQ#1#2")), false},
    {"ShortDeviceMessage", TRANSACTION_READ_STATUS, Replaced("TE#", "TE#3\rXL#1#2"), false},
    {"NulInsideADeviceMessage", TRANSACTION_READ_STATUS, Replaced("TE#", Raw("TE#3\rXL\0#1#1004#2#0")), false},
    {"ShortOptimalVoltage", TRANSACTION_READ_STATUS, Replaced("TE#", "TE#3\rTO#0"), false},
    {"Garbage", TRANSACTION_READ_ALL, Replaced("TE#", "TE#3\r\xFF\xFE\x80\x01garbage\rP\r\r#\rZ\r~~~~#~~~~"), false},
    {"EntryBeyondTheList", TRANSACTION_READ_PARAMS, Replaced("PM#", "PC#9#100\rPM#0#2"), false},
    {"BadValueOfAnEntryBeyondTheList", TRANSACTION_READ_PARAMS, Replaced("PM#", "PC#9#abc\rPM#0#2"), false},
    {"PageBeyondTheImage", TRANSACTION_READ_LIGHTHEAD, Replaced("LA#", "LA#17\rLM#99"), false},
    {"BadDataOfAPageBeyondTheImage", TRANSACTION_READ_LIGHTHEAD, Replaced("LA#", "LA#17\rLM#99#00FF"), false},
};

// Lines longer than the line reader's look-ahead (1024 bytes) go whole, up
// to their line end, however long: the rest after the cut is no line of its
// own, neither a value nor an end line, whole or in 64-byte pieces (so that
// the cut falls between two reads). Their lengths: the line end just inside
// the look-ahead and its last byte, then the rest just behind the cut and 64
// KiB on.
struct OverlongLength
{
    const char* name;
    int before; // bytes before the rest; below 0: the whole line with its end is 1024 + before + 1 bytes
};
const OverlongLength kOverlongLengths[] = {
    {"JustUnderTheLookAhead", -2}, {"AtTheLookAhead", -1}, {"OverTheLookAhead", 1024}, {"Of64KiB", 64 * 1024}};

// A line of no known tag whose bytes from before on read rest.
QByteArray OverlongLine(const OverlongLength& length, const QByteArray& rest)
{
    const QByteArray head = "QQ#";
    const int before = length.before >= 0 ? length.before : 1024 + length.before - int(rest.size());
    return head + QByteArray(before - int(head.size()), 'Z') + rest;
}

ControllerFaults InPieces(ControllerFaults faults)
{
    faults.answerPieceBytes = 64;
    return faults;
}

std::vector<DamageCase> OverlongCases()
{
    std::vector<DamageCase> cases;
    for (const OverlongLength& length : kOverlongLengths) {
        const std::string name = length.name;
        // A temperature after the device's own, and an end line before the
        // status, whose lines are still to come when the line has been read.
        const ControllerFaults temperature = Replaced("A!", OverlongLine(length, "TH#99.5") + "\rA!");
        ControllerFaults endLine = Replaced("TE#", OverlongLine(length, "A!") + "\rTE#3");
        endLine.pauseAfterReplacementMs = 100;
        cases.push_back({"RestReadsATemperature" + name, TRANSACTION_READ_ALL, temperature, false});
        cases.push_back({"RestReadsATemperatureInPieces" + name, TRANSACTION_READ_ALL, InPieces(temperature), false});
        cases.push_back({"RestReadsAnEndLine" + name, TRANSACTION_READ_ALL, endLine, false});
        cases.push_back({"RestReadsAnEndLineInPieces" + name, TRANSACTION_READ_ALL, InPieces(endLine), false});
        if (length.before < 0)
            continue;
        // A known tag too long to be read is a damaged line of that tag.
        const ControllerFaults known = Replaced("TH#", "TH#" + QByteArray(length.before, '0') + "99.5");
        cases.push_back({"KnownTag" + name, TRANSACTION_READ_ALL, known, true, "TH"});
        cases.push_back({"KnownTagInPieces" + name, TRANSACTION_READ_ALL, InPieces(known), true, "TH"});
    }
    return cases;
}

// The command that opens each read.
std::string CommandOf(int transaction)
{
    switch (transaction) {
    case TRANSACTION_READ_ALL:
        return "RA";
    case TRANSACTION_READ_PARAMS:
        return "RP";
    case TRANSACTION_READ_STATUS:
        return "RT";
    case TRANSACTION_READ_LIGHTHEAD:
        return "RL";
    default:
        return "RN";
    }
}

// The library's error messages about replies.
std::vector<EventMessage> ControllerErrors(CMessageLog& log)
{
    std::vector<EventMessage> errors;
    for (EventMessage& message : log.Take()) {
        if (message.source == "Controller" && message.priority == 2)
            errors.push_back(std::move(message));
    }
    return errors;
}

const ControllerKind kKinds[] = {ControllerKind::Network, ControllerKind::Serial};

class DamagedReplyTest : public SimulatedControllerTest,
                         public ::testing::WithParamInterface<std::tuple<ControllerKind, DamageCase>>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        controller = StartOneController(std::get<0>(GetParam()), [](ControllerConfig& c) { c.analogId = 17; });
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->Connect());
        ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
        ASSERT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
        ASSERT_EQ(controller->GetLightheadCount(), 1);
        simulator.SetState(0, MovedOnState(simulator.State(0)));
    }

    CLuControllerNWLUX* controller = nullptr;
};

TEST_P(DamagedReplyTest, FailsTheReadOrIsSkipped)
{
    const DamageCase& c = std::get<1>(GetParam());
    const std::string before = ModelSnapshot(*controller);
    simulator.SetFaults(0, c.faults);
    messages.Take();
    const bool read = Transact(controller, c.transaction);
    const std::string after = ModelSnapshot(*controller);
    EXPECT_EQ(controller->GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_EQ(controller->GetTransaction(), 0);
    simulator.SetFaults(0, ControllerFaults());
    const std::vector<EventMessage> errors = ControllerErrors(messages);

    if (!c.fails) {
        EXPECT_TRUE(read);
        EXPECT_TRUE(errors.empty());
        ASSERT_TRUE(Transact(controller, c.transaction));
        EXPECT_EQ(after, ModelSnapshot(*controller)) << "the skipped line took nothing away";
        return;
    }
    EXPECT_FALSE(read) << "a read of a line it cannot read fails";
    EXPECT_EQ(after, before) << "a failed read changes nothing";
    // One message says why, naming the command and the line.
    ASSERT_EQ(errors.size(), 1u);
    const std::string text = errors[0].message;
    EXPECT_NE(text.find('"' + CommandOf(c.transaction) + '"'), std::string::npos) << text;
    if (c.tag) {
        EXPECT_NE(text.find('"' + std::string(c.tag) + '"'), std::string::npos) << text;
    }

    // A parameter read takes the status values from the record: still those
    // of the read before the damaged one.
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_PARAMS));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 32.5);
    EXPECT_EQ(controller->GetFaultCode(), 0);
    EXPECT_NEAR(controller->GetTriggerDelayTime(0)->GetValue(), 17e-6, 1e-12);
    EXPECT_NEAR(controller->GetCurrentOutputParams(1)->GetValue(), 0.7, 1e-12);
    EXPECT_EQ(controller->GetLightheadCount(), 1);

    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_DOUBLE_EQ(controller->GetTemperature(), 41.5);
    EXPECT_EQ(controller->GetFaultCode(), 3);
    EXPECT_EQ(controller->GetLightheadCount(), 1);
}

std::string CaseName(const ::testing::TestParamInfo<DamagedReplyTest::ParamType>& info)
{
    const bool network = std::get<0>(info.param) == ControllerKind::Network;
    return std::string(network ? "Tcp_" : "Serial_") + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Replies, DamagedReplyTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kDamages)),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(OverlongLines, DamagedReplyTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(OverlongCases())),
                         CaseName);

} // namespace

namespace {

class DamagedTimedOutReadTest : public SimulatedControllerTest, public ::testing::WithParamInterface<ControllerKind>
{
};

// A damaged line and no end line after it: the read ends by its time-out,
// and says why all the same, as a read that ended does.
TEST_P(DamagedTimedOutReadTest, SaysWhyItFailed)
{
    CLuControllerNWLUX* controller = StartOneController(GetParam());
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->Connect());
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    const std::string before = ModelSnapshot(*controller);
    simulator.SetState(0, MovedOnState(simulator.State(0)));
    simulator.SetFaults(0, Replaced("A!", "TH#4x"));
    api->SetOperationTimeout(0.5);
    messages.Take();

    EXPECT_FALSE(Transact(controller, TRANSACTION_READ_ALL));
    EXPECT_EQ(ModelSnapshot(*controller), before);
    const std::vector<EventMessage> errors = ControllerErrors(messages);
    ASSERT_EQ(errors.size(), 1u) << "the read that ran out of time on a damaged reply said nothing";
    EXPECT_NE(errors[0].message.find("\"RA\""), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find("\"TH\""), std::string::npos) << errors[0].message;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedTimedOutReadTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ControllerKind>& info) {
                             return std::string(info.param == ControllerKind::Network ? "Tcp" : "Serial");
                         });

} // namespace

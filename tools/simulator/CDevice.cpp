/*
 * Answers text-protocol lines from the controller's configuration and state. OnLine removes line
 * ends, passes lines starting with "&" to the datagram commands, and otherwise splits at '#' and
 * picks a branch by the tag. Reads build their answer through the Append helpers. Writes go
 * through ApplyWrite into setters that hold each value to the configured limits and queue a
 * warning when they change it. Queued warnings leave as "XL" lines only when TakeMessages runs,
 * just before a read's terminator, so a write's warnings wait for the next read, "N" or "SP".
 */
#include "simulator/CDevice.h"

#include "simulator/Wire.h"

#include <algorithm>
#include <cmath>

namespace lucor::sim {

namespace {

constexpr int kTimeMax = 1000000; // 1 s in microseconds
// Lower bounds in microseconds for delay, on-time and off-time, used by SetTimes; the upper bound
// for all three is kTimeMax.
constexpr int kDelayMin = 2;
constexpr int kOnTimeMin = 1;
constexpr int kOffTimeMin = 200;
// Reported as a channel's trigger index when the requested trigger names no existing input.
constexpr int kNoTrigger = 255;
// In this running mode the continuous current and voltage limits and codes apply; every other mode
// uses the pulse ones.
constexpr int kModeContinuous = 2;
// Mode codes above this, or below 0, set the running mode to 0.
constexpr int kLastModeCode = 5;
// An "UL" page is taken only when its hex field decodes to exactly this many bytes, which is 64
// hex digits.
constexpr int kPageSize = 32;
// Largest firmware length an "UF" line may announce (16 MiB); 0, negative or larger lengths are
// refused at once.
constexpr qint64 kMaxFirmwareBytes = 16 * 1024 * 1024;
constexpr int kWarning = 1;

// Device message codes of the limits it applies.
enum LimitCode
{
    // ClampTime reports a value above the range as codeLow + 1, so the code after each _MIN code
    // (1002, 1004, 1006) stands for the matching upper limit.
    LIMIT_DELAY_MIN = 1001,
    LIMIT_ON_TIME_MIN = 1003,
    LIMIT_OFF_TIME_MIN = 1005,
    LIMIT_CURRENT_CONTINUOUS = 1007,
    LIMIT_CURRENT_PULSE = 1008,
    LIMIT_VOLTAGE_MIN = 1009,
    LIMIT_VOLTAGE_CONTINUOUS = 1010,
    LIMIT_VOLTAGE_PULSE = 1011
};

// Joins the tag and its values with '#', e.g. Tagged("PN", {"0", "1"}) gives "PN#0#1"; with no
// values only the tag remains.
QByteArray Tagged(const char* tag, std::initializer_list<QByteArray> values)
{
    QByteArray line(tag);
    for (const QByteArray& value : values)
        line += '#' + value;
    return line;
}

// The index field of a line when it names an entry of a list of count.
std::optional<int> Index(const QByteArray& field, size_t count)
{
    // Rejects text that does not parse, negative values and values at or above count, e.g. with
    // count 4 only 0 to 3 pass; with count 0 nothing does.
    const std::optional<qint64> value = ParseInteger(field);
    if (!value || *value < 0 || *value >= qint64(count))
        return std::nullopt;
    return int(*value);
}

// Any nonzero value, negative ones included, becomes 1, so stored flags are only 0 or 1.
int Flag(qint64 value)
{
    return value != 0 ? 1 : 0;
}

} // namespace

// The state starts from InitialState, so its lists match the configured counts from the outset.
CDevice::CDevice(const ControllerConfig& config) : m_config(config), m_state(InitialState(config))
{
}

void CDevice::SetConfig(const ControllerConfig& config)
{
    m_config = config;
    ResizeState();
}

void CDevice::SetState(const ControllerState& state)
{
    m_state = state;
    ResizeState();
}

// Called after both SetConfig and SetState, so a state whose list sizes differ from the
// configuration is cut or padded to fit.
void CDevice::ResizeState()
{
    const ControllerState initial = InitialState(m_config);
    // Keeps the first min(old, new) entries and appends the rest from the initial state, e.g.
    // growing from 2 to 4 inputs keeps 0 and 1 and takes 2 and 3 fresh; shrinking from 4 to 2
    // drops 2 and 3.
    auto follow = [](auto& list, const auto& fresh) {
        const size_t kept = std::min(list.size(), fresh.size());
        list.resize(kept);
        list.insert(list.end(), fresh.begin() + kept, fresh.end());
    };
    follow(m_state.triggerInputs, initial.triggerInputs);
    follow(m_state.voltageOutputs, initial.voltageOutputs);
    follow(m_state.currentOutputs, initial.currentOutputs);
}

void CDevice::QueueMessage(const DeviceMessage& message)
{
    m_messages.append(message);
}

CDevice::Answer CDevice::OnLine(const QByteArray& received)
{
    QByteArray line = received;
    // Removes every CR and LF, including any inside the line.
    line.replace('\r', QByteArray()).replace('\n', QByteArray());
    Answer answer;
    // An "&" line is answered with "&#1", then the command echoed, then the datagram command's own
    // lines (none when it is not answered); the address-change flag is handed through.
    if (line.startsWith('&')) {
        const QByteArray command = line.mid(1);
        answer.lines = {"&#1", command};
        answer.lines += OnDatagramCommand(command, &answer.addressChanged);
        return answer;
    }
    const QList<QByteArray> fields = line.split('#');
    const QByteArray& tag = fields[0];
    QList<QByteArray>& out = answer.lines;
    if (tag == "+") {
        // Marks the answer as the handshake so the caller can tell it from the other answers.
        answer.handshake = true;
        out = {"+"};
    } else if (tag == "*") {
        out = {"*#1"};
    } else if (tag == "RV") {
        out = Identification();
        out += "V!";
    } else if (tag == "RA") {
        AppendParameters(out);
        AppendStatus(out);
        AppendLightheadId(out);
        AppendAnalogId(out);
        AppendTriggerActive(out);
        TakeMessages(out);
        out += "A!";
    } else if (tag == "RP") {
        AppendParameters(out);
        TakeMessages(out);
        out += "P!";
    } else if (tag == "RT") {
        AppendStatus(out);
        TakeMessages(out);
        out += "T!";
    } else if (tag == "RL") {
        AppendLightheadId(out);
        AppendLightheadPages(out);
        AppendAnalogId(out);
        TakeMessages(out);
        out += "L!";
    } else if (tag == "RN") {
        AppendTriggerActive(out);
        TakeMessages(out);
        out += "N!";
    } else if (tag == "SP") {
        // Applies the running mode's current limit before counting the store, so warnings for
        // clamped currents go out in this answer's "XL" lines.
        ClampCurrentsToMode();
        ++m_state.storeCount;
        TakeMessages(out);
        out += "S!";
    } else if (tag == "N" && fields.size() >= 3) {
        const std::optional<int> input = Index(fields[1], m_state.triggerInputs.size());
        const std::optional<qint64> active = ParseInteger(fields[2]);
        // An invalid input or active field leaves the state as it was, but "N!" is still sent.
        if (input && active)
            m_state.triggerInputs[*input].active = Flag(*active);
        TakeMessages(out);
        out += "N!";
    } else if (tag == "XT" && fields.size() >= 2) {
        // Counts one trigger event; the answer has no lines.
        if (const std::optional<int> input = Index(fields[1], m_state.triggerInputs.size()))
            ++m_state.triggerInputs[*input].eventCount;
    } else if (tag == "UL") {
        // Its answer is fixed ("UL#…", "U!") and takes no queued messages.
        return StoreEepromPage(fields);
    } else if (tag == "UF" && fields.size() >= 2) {
        const std::optional<qint64> length = ParseInteger(fields[1]);
        // A valid length sends no lines now; rawBytes tells the caller to read that many bytes and
        // pass them to OnRawPayload. E.g. "UF#0" gets "UR#1" at once.
        if (length && *length > 0 && *length <= kMaxFirmwareBytes)
            answer.rawBytes = *length;
        else
            out = {"UR#1", "U!"};
    } else {
        // Any other tag counts as a write: the answer is empty, and warnings it queues wait for
        // the next read.
        ApplyWrite(fields);
    }
    return answer;
}

// The payload's content is ignored; only the refusedFirmwareData fault decides between "UR#0" and
// "UR#1".
CDevice::Answer CDevice::OnRawPayload(const QByteArray&)
{
    Answer answer;
    answer.lines = {m_config.faults.refusedFirmwareData ? "UR#1" : "UR#0", "U!"};
    return answer;
}

// Starts with the refusal "UL#1" and switches to "UL#0" only when the page index is valid, the hex
// decodes to 32 bytes and that page is not the configured refused one. The page is stored in the
// configuration, so a later "RL" returns it in its "LM" lines.
CDevice::Answer CDevice::StoreEepromPage(const QList<QByteArray>& fields)
{
    Answer answer;
    answer.lines = {"UL#1", "U!"};
    if (fields.size() < 3)
        return answer;
    const std::optional<int> page = Index(fields[1], m_config.lighthead.pages.size());
    const std::optional<QByteArray> bytes = FromHex(fields[2]);
    if (!page || !bytes || bytes->size() != kPageSize || m_config.faults.refusedEepromPage == *page)
        return answer;
    m_config.lighthead.pages[*page] = *bytes;
    answer.lines[0] = "UL#0";
    return answer;
}

void CDevice::ApplyWrite(const QList<QByteArray>& fields)
{
    const QByteArray& tag = fields[0];
    // values[k] is field k+1 parsed; has(n) is true only when the first n of them parse.
    QList<std::optional<qint64>> values;
    for (int i = 1; i < fields.size(); ++i)
        values.append(ParseInteger(fields[i]));
    auto has = [&](int count) {
        if (values.size() < count)
            return false;
        return std::all_of(values.begin(), values.begin() + count, [](const auto& v) { return v.has_value(); });
    };
    // The index is fields[1], i.e. values[0], e.g. "PT#1#10#5#300" sets input 1 to delay 10,
    // on-time 5, off-time 300.
    auto index = [&](size_t count) { return Index(fields[1], count); };

    if (tag == "PE" && has(1)) {
        m_state.triggerEdgeCode = Flag(*values[0]);
    } else if (tag == "PT" && has(4)) {
        if (const auto i = index(m_state.triggerInputs.size()))
            SetTimes(*i, *values[1], *values[2], *values[3]);
    } else if (tag == "PN" && has(2)) {
        if (const auto i = index(m_state.triggerInputs.size()))
            m_state.triggerInputs[*i].mode = Flag(*values[1]);
    } else if (tag == "PO" && has(3)) {
        if (const auto i = index(m_state.voltageOutputs.size()))
            SetVoltage(*i, *values[1], *values[2]);
    } else if (tag == "PC" && has(2)) {
        if (const auto i = index(m_state.currentOutputs.size()))
            SetCurrent(*i, *values[1]);
    } else if (tag == "PI" && has(2)) {
        if (const auto i = index(m_state.currentOutputs.size()))
            SetTriggerIndex(*i, *values[1]);
    } else if (tag == "PM" && has(2)) {
        // The mode is the second value; the first is not used, matching the fixed "0" that
        // AppendParameters writes in "PM". Unknown tags and short writes are dropped without a
        // reply.
        SetRunningMode(*values[1]);
    }
}

// Each time is clamped on its own, e.g. delay 1 becomes 2 with warning 1001, and off-time 2000000
// becomes 1000000 with warning 1006.
void CDevice::SetTimes(int input, qint64 delay, qint64 onTime, qint64 offTime)
{
    TriggerInput& t = m_state.triggerInputs[input];
    t.delayUs = ClampTime(delay, kDelayMin, kTimeMax, input, LIMIT_DELAY_MIN);
    t.onTimeUs = ClampTime(onTime, kOnTimeMin, kTimeMax, input, LIMIT_ON_TIME_MIN);
    t.offTimeUs = ClampTime(offTime, kOffTimeMin, kTimeMax, input, LIMIT_OFF_TIME_MIN);
}

void CDevice::SetVoltage(int output, qint64 volts, qint64 autosense)
{
    // Configured limits are rounded inward, e.g. 11.5 to 48.9 V allows whole volts 12 to 48.
    const int low = int(std::ceil(m_config.minOutputVoltage));
    const int high = int(std::floor(m_config.maxOutputVoltage));
    if (volts < low) {
        QueueMessage({kWarning, LIMIT_VOLTAGE_MIN, output, 0});
        volts = low;
    } else if (volts > high) {
        // The code for exceeding the maximum depends on the running mode in force at the time of
        // the write.
        const bool continuous = m_state.runningModeCode == kModeContinuous;
        QueueMessage({kWarning, continuous ? LIMIT_VOLTAGE_CONTINUOUS : LIMIT_VOLTAGE_PULSE, output, 0});
        volts = high;
    }
    VoltageOutput& v = m_state.voltageOutputs[output];
    v.voltage = int(volts);
    v.autosense = Flag(autosense);
    // Optimal and measured voltages follow the set value at once.
    v.optimalVoltage = v.voltage;
    v.measuredVoltage = v.voltage;
}

void CDevice::SetCurrent(int channel, qint64 milliamperes)
{
    // The pulse limit is the device's absolute one; the mode's own limit
    // applies once the running mode is known (PM, SP).
    const int top = int(std::floor(m_config.maxPulseCurrentMa));
    // Negative currents become 0 without a warning; only values above the pulse maximum queue one.
    qint64 current = std::max<qint64>(0, milliamperes);
    if (current > top) {
        QueueMessage({kWarning, LIMIT_CURRENT_PULSE, channel, 0});
        current = std::max(0, top);
    }
    m_state.currentOutputs[channel].currentMa = int(current);
}

void CDevice::SetTriggerIndex(int channel, qint64 trigger)
{
    // Out-of-range triggers, negatives included, are stored as kNoTrigger without a warning.
    m_state.currentOutputs[channel].triggerIndex =
        trigger >= 0 && trigger < qint64(m_state.triggerInputs.size()) ? int(trigger) : kNoTrigger;
}

void CDevice::SetRunningMode(qint64 code)
{
    // An unknown code falls back to 0 without a warning, then the currents are held to the new
    // mode's limit, e.g. switching to mode 2 with 900 mA and a 500 mA continuous maximum gives 500
    // mA and LIMIT_CURRENT_CONTINUOUS.
    m_state.runningModeCode = code >= 0 && code <= kLastModeCode ? int(code) : 0;
    ClampCurrentsToMode();
}

// Returns the value held to [low, high]; the warning carries codeLow below the range and codeLow +
// 1 above it, with the input index as its first number.
int CDevice::ClampTime(qint64 value, int low, int high, int index, int codeLow)
{
    if (value < low) {
        QueueMessage({kWarning, codeLow, index, 0});
        return low;
    }
    if (value > high) {
        QueueMessage({kWarning, codeLow + 1, index, 0});
        return high;
    }
    return int(value);
}

// Only lowers currents above the mode's maximum; a negative maximum gives 0.
void CDevice::ClampCurrentsToMode()
{
    const bool continuous = m_state.runningModeCode == kModeContinuous;
    const int top = int(std::floor(continuous ? m_config.maxContinuousCurrentMa : m_config.maxPulseCurrentMa));
    for (int i = 0; i < int(m_state.currentOutputs.size()); ++i) {
        CurrentOutput& output = m_state.currentOutputs[i];
        if (output.currentMa > top) {
            QueueMessage({kWarning, continuous ? LIMIT_CURRENT_CONTINUOUS : LIMIT_CURRENT_PULSE, i, 0});
            output.currentMa = std::max(0, top);
        }
    }
}

// Order: "PE", then "PT" and "PN" per input, "PO" per voltage output, "PC" and "PI" per channel,
// and "PM" last with a fixed first field "0".
void CDevice::AppendParameters(QList<QByteArray>& lines) const
{
    lines += Tagged("PE", {Decimal(qint64(m_state.triggerEdgeCode))});
    for (int i = 0; i < int(m_state.triggerInputs.size()); ++i) {
        const TriggerInput& t = m_state.triggerInputs[i];
        lines += Tagged("PT", {Decimal(qint64(i)), Decimal(qint64(t.delayUs)), Decimal(qint64(t.onTimeUs)),
                               Decimal(qint64(t.offTimeUs))});
        lines += Tagged("PN", {Decimal(qint64(i)), Decimal(qint64(t.mode))});
    }
    for (int i = 0; i < int(m_state.voltageOutputs.size()); ++i) {
        const VoltageOutput& v = m_state.voltageOutputs[i];
        lines += Tagged("PO", {Decimal(qint64(i)), Decimal(qint64(v.voltage)), Decimal(qint64(v.autosense))});
    }
    for (int i = 0; i < int(m_state.currentOutputs.size()); ++i) {
        const CurrentOutput& c = m_state.currentOutputs[i];
        lines += Tagged("PC", {Decimal(qint64(i)), Decimal(qint64(c.currentMa))});
        lines += Tagged("PI", {Decimal(qint64(i)), Decimal(qint64(c.triggerIndex))});
    }
    lines += Tagged("PM", {"0", Decimal(qint64(m_state.runningModeCode))});
}

void CDevice::AppendStatus(QList<QByteArray>& lines) const
{
    lines += Tagged("TE", {Decimal(qint64(m_state.faultCode))});
    lines += Tagged("TH", {Decimal(m_state.temperature)});
    lines += Tagged("TI", {Decimal(m_state.inputVoltage)});
    lines += Tagged("TL", {Decimal(m_state.maxInputPower)});
    for (int i = 0; i < int(m_state.triggerInputs.size()); ++i)
        lines += Tagged("TR", {Decimal(qint64(i)), Decimal(qint64(m_state.triggerInputs[i].eventCount))});
    for (int i = 0; i < int(m_state.voltageOutputs.size()); ++i) {
        const VoltageOutput& v = m_state.voltageOutputs[i];
        lines += Tagged("TO", {Decimal(qint64(i)), Decimal(v.optimalVoltage), Decimal(v.measuredVoltage)});
    }
    for (int i = 0; i < int(m_state.currentOutputs.size()); ++i) {
        const CurrentOutput& c = m_state.currentOutputs[i];
        lines += Tagged("TC", {Decimal(qint64(i)), Decimal(c.loadCurrentMa)});
        lines += Tagged("TV", {Decimal(qint64(i)), Decimal(c.loadVoltage)});
    }
}

void CDevice::AppendLightheadId(QList<QByteArray>& lines) const
{
    const QByteArray& id = m_config.lighthead.id;
    // Only an ID of exactly 8 bytes is sent, as 16 upper-case hex digits; any other size is sent
    // as 16 zeros.
    lines += Tagged("LS", {id.size() == 8 ? id.toHex().toUpper() : QByteArray(16, '0')});
}

void CDevice::AppendAnalogId(QList<QByteArray>& lines) const
{
    // The "LA" line is left out when no analog ID is configured.
    if (m_config.analogId)
        lines += Tagged("LA", {Decimal(qint64(*m_config.analogId))});
}

void CDevice::AppendLightheadPages(QList<QByteArray>& lines) const
{
    const QList<QByteArray>& pages = m_config.lighthead.pages;
    for (int p = 0; p < pages.size(); ++p)
        lines += Tagged("LM", {Decimal(qint64(p)), pages[p].toHex().toUpper()});
}

void CDevice::AppendTriggerActive(QList<QByteArray>& lines) const
{
    // Bit 0 tells the input's mode, bit 1 whether it is active.
    for (int i = 0; i < int(m_state.triggerInputs.size()); ++i) {
        const TriggerInput& t = m_state.triggerInputs[i];
        // E.g. mode 1 and active gives 3, mode 0 and active gives 2; Flag keeps both fields at 0
        // or 1, so the bits cannot overlap.
        lines += Tagged("NN", {Decimal(qint64(i)), Decimal(qint64(t.mode | (t.active << 1)))});
    }
}

void CDevice::TakeMessages(QList<QByteArray>& lines)
{
    for (const DeviceMessage& m : m_messages) {
        lines += Tagged("XL", {Decimal(qint64(m.priority)), Decimal(qint64(m.code)), Decimal(qint64(m.number1)),
                               Decimal(qint64(m.number2))});
    }
    // Cleared after listing, so each queued message goes out in exactly one answer.
    m_messages.clear();
}

} // namespace lucor::sim

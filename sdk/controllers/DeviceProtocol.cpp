/*
 * Maps transaction types to read commands and reply scopes, builds the write commands, and checks
 * each reply line before applying it to a DeviceRecord. A reply line loses its carriage returns
 * and is split on '#'. Its first two characters form a section-item tag, which is looked up in
 * TAG_NEEDS to get the field count, each field's form and the record list its first field indexes.
 * ApplyReplyLine passes a line through end-line, unknown-tag, device-message, scope, index, length
 * and form checks in that order, so ApplyValueLine only ever sees a fully checked line.
 * JudgeDroppedBytes gives the matching verdict for bytes that never formed a whole line.
 */
#include "controllers/DeviceProtocol.h"

#include "api/LucorDefs.h"
#include "controllers/WireValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lucor {

namespace {

// A byte takes two hexadecimal digits, so these are the exact field lengths an ID or a page must
// have on the wire.
constexpr int IMAGE_ID_DIGITS = 2 * EEPROM_ID_SIZE;
constexpr int IMAGE_PAGE_DIGITS = 2 * EEPROM_PAGE_SIZE;

// The section letter whose end line ("X!" form) closes a reply in this scope. Both trigger-active
// scopes end on the same 'N' line, and any other scope value yields 0.
char EndSection(ReplyScope scope)
{
    switch (scope) {
    case ReplyScope::READ_ALL:
        return 'A';
    case ReplyScope::READ_PARAMS:
        return 'P';
    case ReplyScope::READ_STATUS:
        return 'T';
    case ReplyScope::READ_LIGHTHEAD:
        return 'L';
    case ReplyScope::READ_TRIGGER_ACTIVE:
    case ReplyScope::WRITE_TRIGGER_ACTIVE:
        return 'N';
    case ReplyScope::WRITE_PARAMS:
        return 'S';
    }
    return 0;
}

bool IsEndOfScope(char section, ReplyScope scope)
{
    return section == EndSection(scope);
}

// Exactly the given number of hexadecimal digits, decoded; empty otherwise.
QByteArray HexField(const QString& field, int digits)
{
    // Every character is checked before decoding because QByteArray::fromHex skips invalid
    // characters instead of failing. With 4 digits, "0A1F" gives two bytes, while "0A1G" or "0A1"
    // gives an empty array.
    if (field.size() != digits)
        return QByteArray();
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(field.toLatin1());
}

// The list that a line's first field indexes.
enum class Indexed
{
    NOTHING,
    TRIGGER,
    CURRENT,
    VOLTAGE,
    PAGE
};

// The fields each tag reads after its tag, one letter each: 'i' a decimal
// integer, 'd' a decimal number, 'x' the 16 hexadecimal digits of a
// lighthead ID, 'p' the 64 of a page, '-' not read. A read fails on a line
// with fewer fields, except a short "TO" line, which is ignored, as the
// protocol has it, and a short device message, which loses only its
// message.
struct TagNeed
{
    char section;
    char item;
    const char* forms;
    Indexed indexed;
    bool shortFails;

    // Counts the tag plus one field per form letter; "PT" with "iiii" needs 5 fields: the tag, the
    // trigger index and three times.
    int Fields() const { return 1 + static_cast<int>(std::strlen(forms)); }
};

// Only "TO" and "XL" have shortFails false. In "PM" the '-' leaves the first field present but
// unchecked, and its value is taken from the second.
constexpr TagNeed TAG_NEEDS[] = {
    {'L', 'A', "i", Indexed::NOTHING, true},    {'L', 'M', "ip", Indexed::PAGE, true},
    {'L', 'S', "x", Indexed::NOTHING, true},    {'N', 'N', "ii", Indexed::TRIGGER, true},
    {'P', 'C', "ii", Indexed::CURRENT, true},   {'P', 'E', "i", Indexed::NOTHING, true},
    {'P', 'I', "ii", Indexed::CURRENT, true},   {'P', 'M', "-i", Indexed::NOTHING, true},
    {'P', 'N', "ii", Indexed::TRIGGER, true},   {'P', 'O', "iii", Indexed::VOLTAGE, true},
    {'P', 'T', "iiii", Indexed::TRIGGER, true}, {'T', 'C', "id", Indexed::CURRENT, true},
    {'T', 'E', "i", Indexed::NOTHING, true},    {'T', 'H', "d", Indexed::NOTHING, true},
    {'T', 'I', "d", Indexed::NOTHING, true},    {'T', 'L', "d", Indexed::NOTHING, true},
    {'T', 'O', "idd", Indexed::VOLTAGE, false}, {'T', 'R', "ii", Indexed::TRIGGER, true},
    {'T', 'V', "id", Indexed::CURRENT, true},   {'X', 'L', "iiii", Indexed::NOTHING, false},
};

// Null for a tag that is not understood.
const TagNeed* NeedOf(char section, char item)
{
    for (const TagNeed& need : TAG_NEEDS) {
        if (need.section == section && need.item == item)
            return &need;
    }
    return nullptr;
}

bool IsDeviceMessage(char section, char item)
{
    return section == 'X' && item == 'L';
}

// The number of entries in the list a line indexes, used to range-check the index; pages are
// counted in the lighthead image rather than in a vector.
int IndexedCount(Indexed indexed, const DeviceRecord& record)
{
    switch (indexed) {
    case Indexed::NOTHING:
        return 0;
    case Indexed::TRIGGER:
        return static_cast<int>(record.triggerEntries.size());
    case Indexed::CURRENT:
        return static_cast<int>(record.currentEntries.size());
    case Indexed::VOLTAGE:
        return static_cast<int>(record.voltageEntries.size());
    case Indexed::PAGE:
        return record.lightheadImage.GetPagesCount();
    }
    return 0;
}

// A line about an entry the record does not hold tells nothing, whatever
// else it carries. An index that is no number is left to the form check.
bool NamesNoEntry(const TagNeed& need, const QStringList& f, const DeviceRecord& record)
{
    // Fewer than two fields, or an index that is not an integer, returns false, so that the length
    // and form checks decide the line. "PC#7#100" with four current entries names no entry and is
    // ignored.
    if (need.indexed == Indexed::NOTHING || f.size() < 2 || !IsWireInt(f[1]))
        return false;
    const int index = WireInt(f[1]);
    return index < 0 || index >= IndexedCount(need.indexed, record);
}

bool HasItsForm(char form, const QString& field)
{
    switch (form) {
    case 'i':
        return IsWireInt(field);
    case 'd':
        return IsWireDouble(field);
    case 'x':
        return HexField(field, IMAGE_ID_DIGITS).size() == EEPROM_ID_SIZE;
    case 'p':
        return HexField(field, IMAGE_PAGE_DIGITS).size() == EEPROM_PAGE_SIZE;
    default:
        return true;
    }
}

bool FieldsHaveTheirForms(const TagNeed& need, const QStringList& f)
{
    // Field i is checked against form letter i-1 because the forms skip the tag; the caller has
    // already ensured that f holds at least Fields() entries.
    for (int i = 1; i < need.Fields(); ++i) {
        if (!HasItsForm(need.forms[i - 1], f[i]))
            return false;
    }
    return true;
}

// The entry a line's first field names; the line has been checked.
template <typename T> T& EntryAt(std::vector<T>& list, const QString& field)
{
    // Unchecked indexing; it relies on NamesNoEntry having rejected any index outside the list.
    return list[static_cast<size_t>(WireInt(field))];
}

// A whole value line of a read, about an entry the record holds, every
// field of its form.
void ApplyValueLine(char section, char item, const QStringList& f, const WireUnits& units, DeviceRecord& record)
{
    const auto tag = [&](char s, char i) { return section == s && item == i; };

    if (tag('L', 'A')) {
        record.analogIdPresent = true;
        record.analogId = WireInt(f[1]);
    } else if (tag('L', 'M')) {
        record.lightheadImage.SetPage(WireInt(f[1]), HexField(f[2], IMAGE_PAGE_DIGITS));
    } else if (tag('L', 'S')) {
        record.lightheadImage.SetId(HexField(f[1], IMAGE_ID_DIGITS));
    } else if (tag('N', 'N')) {
        EntryAt(record.triggerEntries, f[1]).active = WireInt(f[2]) & 2;
    } else if (tag('P', 'C')) {
        EntryAt(record.currentEntries, f[1]).current = WireInt(f[2]) * units.current;
    } else if (tag('P', 'E')) {
        record.triggerEdge = CodeToTriggerEdge(WireInt(f[1]));
    } else if (tag('P', 'I')) {
        EntryAt(record.currentEntries, f[1]).triggerIndex = WireInt(f[2]);
    } else if (tag('P', 'M')) {
        // The value comes from the second field after the tag, because the first is the '-' field
        // and is not read.
        record.runningMode = CodeToRunningMode(WireInt(f[2]));
    } else if (tag('P', 'N')) {
        DeviceTriggerEntry& entry = EntryAt(record.triggerEntries, f[1]);
        entry.mode = WireInt(f[2]);
        // A parameter read sets active from mode as well; only an "NN" line sets active on its
        // own.
        entry.active = entry.mode;
    } else if (tag('P', 'O')) {
        DeviceVoltageEntry& entry = EntryAt(record.voltageEntries, f[1]);
        entry.voltage = WireInt(f[2]);
        entry.autosense = WireInt(f[3]);
    } else if (tag('P', 'T')) {
        DeviceTriggerEntry& entry = EntryAt(record.triggerEntries, f[1]);
        entry.delayTime = WireInt(f[2]) * units.time;
        entry.onTime = WireInt(f[3]) * units.time;
        entry.offTime = WireInt(f[4]) * units.time;
    } else if (tag('T', 'C')) {
        EntryAt(record.currentEntries, f[1]).loadCurrent = WireDouble(f[2]) * units.current;
    } else if (tag('T', 'E')) {
        record.faultCode = WireInt(f[1]);
    } else if (tag('T', 'H')) {
        record.temperature = WireDouble(f[1]);
    } else if (tag('T', 'I')) {
        record.inputVoltage = WireDouble(f[1]);
    } else if (tag('T', 'L')) {
        record.maxInputPower = WireDouble(f[1]);
    } else if (tag('T', 'O')) {
        DeviceVoltageEntry& entry = EntryAt(record.voltageEntries, f[1]);
        entry.optimalVoltage = WireDouble(f[2]);
        entry.measuredVoltage = WireDouble(f[3]);
    } else if (tag('T', 'R')) {
        EntryAt(record.triggerEntries, f[1]).eventCount = WireInt(f[2]);
    } else if (tag('T', 'V')) {
        EntryAt(record.currentEntries, f[1]).loadVoltage = WireDouble(f[2]);
    }
}

template <typename... Args> QByteArray FormatCommand(const char* format, Args... args)
{
    // Formats into a fixed 128-byte buffer. snprintf returns the length it wanted to write, so the
    // clamp keeps the result within what was actually written: a negative return gives an empty
    // command and an over-long text is cut to 127 bytes.
    char text[128];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return QByteArray(text, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
}

int ListLimit(int count, size_t listSize)
{
    // Keeps the caller's count between 0 and the record's list size so the loops never index past
    // the record; 6 trigger inputs with 4 entries gives 4.
    return std::clamp(count, 0, static_cast<int>(listSize));
}

} // namespace

ReplyScope ScopeOfTransaction(int type)
{
    switch (type) {
    case TRANSACTION_READ_PARAMS:
        return ReplyScope::READ_PARAMS;
    case TRANSACTION_READ_STATUS:
        return ReplyScope::READ_STATUS;
    case TRANSACTION_READ_LIGHTHEAD:
        return ReplyScope::READ_LIGHTHEAD;
    case TRANSACTION_READ_TRIGGER_ACTIVE:
        return ReplyScope::READ_TRIGGER_ACTIVE;
    case TRANSACTION_WRITE_PARAMS:
        return ReplyScope::WRITE_PARAMS;
    case TRANSACTION_WRITE_TRIGGER_ACTIVE:
        return ReplyScope::WRITE_TRIGGER_ACTIVE;
    // Any type not listed above, raw send included, falls back to READ_ALL.
    default:
        return ReplyScope::READ_ALL;
    }
}

bool IsReadScope(ReplyScope scope)
{
    return scope != ReplyScope::WRITE_PARAMS && scope != ReplyScope::WRITE_TRIGGER_ACTIVE;
}

QByteArray EndLineOf(ReplyScope scope)
{
    // READ_PARAMS gives "P!\r" and WRITE_PARAMS gives "S!\r"; this is the end marker passed with
    // each command of that scope.
    return QByteArray(1, EndSection(scope)) + "!\r";
}

QStringList SplitReplyLine(const QString& line)
{
    QString text = line;
    // Carriage returns are removed anywhere in the line, not only at its end, before the split on
    // '#'.
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('#'));
}

QString ReplyTag(const QString& text)
{
    // split always returns at least one part, so [0] exists even for empty text. left(2) gives
    // fewer characters when the first part is shorter.
    return SplitReplyLine(text)[0].left(2);
}

ReplyLine ApplyReplyLine(const QStringList& fields, ReplyScope scope, const WireUnits& units, DeviceRecord& record)
{
    ReplyLine result;
    if (fields.isEmpty() || fields[0].size() < 2)
        return result;
    const char section = fields[0][0].toLatin1();
    const char item = fields[0][1].toLatin1();

    // End lines are checked before the tag table because no "!" item has a TAG_NEEDS entry. An end
    // line that belongs to another scope is ignored, like any unknown line.
    if (item == '!') {
        if (!IsEndOfScope(section, scope))
            return result;
        // A lighthead image whose pages did not all arrive is cleared rather than kept partial.
        if (section == 'L' && !record.lightheadImage.ArePagesFull())
            record.lightheadImage.Clear();
        result.kind = ReplyLine::END_LINE;
        result.section = section;
        return result;
    }

    const TagNeed* need = NeedOf(section, item);
    if (!need)
        return result;
    // Device messages are taken in every scope, writes included, and before the index check. A
    // short message is dropped, which loses only that message.
    if (IsDeviceMessage(section, item)) {
        if (fields.size() < need->Fields())
            return result;
        for (int i = 0; i < 4; ++i)
            result.message[i] = WireInt(fields[i + 1]);
        result.kind = ReplyLine::DEVICE_MESSAGE;
        return result;
    }
    // Write scopes ignore value lines. A line that names an absent entry is ignored before its
    // length is checked, so even a short line of that kind is not marked damaged.
    if (!IsReadScope(scope) || NamesNoEntry(*need, fields, record))
        return result;
    // A short line is damaged unless its tag has shortFails false, as "TO" does; such a line is
    // ignored.
    if (fields.size() < need->Fields()) {
        if (need->shortFails)
            result.kind = ReplyLine::DAMAGED;
        return result;
    }
    if (!FieldsHaveTheirForms(*need, fields)) {
        result.kind = ReplyLine::DAMAGED;
        return result;
    }
    ApplyValueLine(section, item, fields, units, record);
    result.kind = ReplyLine::VALUE;
    return result;
}

QString TextWithoutNul(const QByteArray& bytes)
{
    QByteArray text = bytes;
    text.replace('\0', QByteArray());
    return QString::fromLatin1(text);
}

ReplyLine JudgeDroppedBytes(const QByteArray& bytes, ReplyScope scope)
{
    // Judges bytes that arrived without a line terminator: NULs are removed and only the tag is
    // examined. In a read scope, a known value tag or this scope's end line is damaged, and only
    // the end line also sets section, which tells the caller the read is over. Device messages and
    // unknown tags are never marked damaged.
    ReplyLine result;
    const QString tag = ReplyTag(TextWithoutNul(bytes));
    if (!IsReadScope(scope) || tag.size() < 2)
        return result;
    const char section = tag[0].toLatin1();
    const char item = tag[1].toLatin1();
    if (item == '!') {
        if (!IsEndOfScope(section, scope))
            return result;
        result.section = section;
    } else if (!NeedOf(section, item) || IsDeviceMessage(section, item)) {
        return result;
    }
    result.kind = ReplyLine::DAMAGED;
    return result;
}

QByteArray ReadCommand(int type)
{
    // Only read types have a command; every other type gives an empty array.
    switch (type) {
    case TRANSACTION_READ_ALL:
        return "RA\r";
    case TRANSACTION_READ_PARAMS:
        return "RP\r";
    case TRANSACTION_READ_STATUS:
        return "RT\r";
    case TRANSACTION_READ_LIGHTHEAD:
        return READ_LIGHTHEAD_COMMAND;
    case TRANSACTION_READ_TRIGGER_ACTIVE:
        return "RN\r";
    default:
        return QByteArray();
    }
}

std::vector<QByteArray> WriteParamsCommands(const DeviceRecord& record, int triggerInputs, int voltageOutputs,
                                            int currentOutputs, const WireUnits& units)
{
    // The commands keep a fixed order: edge, each trigger's times and mode, each voltage output,
    // each current output with its trigger, the running mode, and finally "SP", the only command
    // whose answer is awaited. Trigger and current entries pack two '\r'-ended commands into one
    // array.
    std::vector<QByteArray> commands;
    commands.push_back(FormatCommand("PE#%u\r", TriggerEdgeToCode(record.triggerEdge)));

    const int triggers = ListLimit(triggerInputs, record.triggerEntries.size());
    for (int i = 0; i < triggers; ++i) {
        const DeviceTriggerEntry& entry = record.triggerEntries[static_cast<size_t>(i)];
        commands.push_back(FormatCommand("PT#%d#%u#%u#%u\rPN#%d#%d\r", i, ToWireUnits(entry.delayTime, units.time),
                                         ToWireUnits(entry.onTime, units.time), ToWireUnits(entry.offTime, units.time),
                                         i, entry.mode == 1 ? 1 : 0));
    }
    const int voltages = ListLimit(voltageOutputs, record.voltageEntries.size());
    for (int i = 0; i < voltages; ++i) {
        const DeviceVoltageEntry& entry = record.voltageEntries[static_cast<size_t>(i)];
        commands.push_back(
            FormatCommand("PO#%d#%u#%u\r", i, ToWireVolts(entry.voltage), entry.autosense == 1 ? 1u : 0u));
    }
    const int currents = ListLimit(currentOutputs, record.currentEntries.size());
    for (int i = 0; i < currents; ++i) {
        const DeviceCurrentEntry& entry = record.currentEntries[static_cast<size_t>(i)];
        // A current output tied to a trigger index outside 0 to triggerInputs-1 is sent with
        // NO_TRIGGER_CODE instead; for example, index 3 with 2 trigger inputs.
        const bool named = entry.triggerIndex >= 0 && entry.triggerIndex < triggerInputs;
        const int trigger = named ? entry.triggerIndex : static_cast<int>(NO_TRIGGER_CODE);
        commands.push_back(
            FormatCommand("PC#%d#%u\rPI#%d#%d\r", i, ToWireUnits(entry.current, units.current), i, trigger));
    }
    commands.push_back(FormatCommand("PM#0#%u\r", RunningModeToCode(record.runningMode)));
    commands.push_back("SP\r");
    return commands;
}

std::vector<QByteArray> WriteTriggerActiveCommands(const DeviceRecord& record, int triggerInputs)
{
    std::vector<QByteArray> commands;
    const int triggers = ListLimit(triggerInputs, record.triggerEntries.size());
    for (int i = 0; i < triggers; ++i)
        commands.push_back(FormatCommand("N#%d#%d\r", i, record.triggerEntries[static_cast<size_t>(i)].active));
    return commands;
}

// The device reads the index unsigned; a negative one arrives as its two's
// complement, as it always has.
QByteArray SoftwareTriggerCommand(int triggerIndex)
{
    // For example, -1 is sent as the largest unsigned int.
    return FormatCommand("XT#%u\r", static_cast<unsigned>(triggerIndex));
}

} // namespace lucor

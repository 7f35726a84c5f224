#include "controllers/DeviceProtocol.h"

#include "api/LucorDefs.h"
#include "connections/ByteText.h"
#include "controllers/WireValues.h"

#include <algorithm>
#include <cstdio>

namespace lucor {

namespace {

constexpr int IMAGE_ID_DIGITS = 2 * EEPROM_ID_SIZE;
constexpr int IMAGE_PAGE_DIGITS = 2 * EEPROM_PAGE_SIZE;

bool IsEndOfScope(char section, ReplyScope scope)
{
    switch (scope) {
    case ReplyScope::READ:
        return section == 'A' || section == 'L' || section == 'N' || section == 'P' || section == 'T';
    case ReplyScope::WRITE_PARAMS:
        return section == 'S';
    case ReplyScope::WRITE_TRIGGER_ACTIVE:
        return section == 'N';
    }
    return false;
}

// Exactly the given number of hexadecimal digits, decoded; empty otherwise.
QByteArray HexField(const QString& field, int digits)
{
    if (field.size() != digits)
        return QByteArray();
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(field.toLatin1());
}

// The entry a field's index names; null outside the list.
template <typename T> T* EntryAt(std::vector<T>& list, const QString& field)
{
    const int index = WireInt(field);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<size_t>(index)];
}

// The fields each tag reads, and whether a read fails on a line with
// fewer. A short "TO" line is ignored, as the protocol has it; a short
// device message loses only its message.
struct TagNeed
{
    char section;
    char item;
    int fields;
    bool shortFails;
};

constexpr TagNeed TAG_NEEDS[] = {
    {'L', 'A', 2, true}, {'L', 'M', 3, true},  {'L', 'S', 2, true}, {'N', 'N', 3, true}, {'P', 'C', 3, true},
    {'P', 'E', 2, true}, {'P', 'I', 3, true},  {'P', 'M', 3, true}, {'P', 'N', 3, true}, {'P', 'O', 4, true},
    {'P', 'T', 5, true}, {'T', 'C', 3, true},  {'T', 'E', 2, true}, {'T', 'H', 2, true}, {'T', 'I', 2, true},
    {'T', 'L', 2, true}, {'T', 'O', 4, false}, {'T', 'R', 3, true}, {'T', 'V', 3, true}, {'X', 'L', 5, false},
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

// A short line of a read: "LM" needs its data only for a page of the image.
ReplyLine::Kind ShortLineKind(const TagNeed& need, const QStringList& f, const DeviceRecord& record)
{
    if (!need.shortFails)
        return ReplyLine::IGNORED;
    if (need.section == 'L' && need.item == 'M' && f.size() == 2) {
        const int page = WireInt(f[1]);
        if (page < 0 || page >= record.lightheadImage.GetPagesCount())
            return ReplyLine::IGNORED;
    }
    return ReplyLine::DAMAGED;
}

// A value line of a read; false when it changed nothing.
bool ApplyValueLine(char section, char item, const QStringList& f, const WireUnits& units, DeviceRecord& record)
{
    const auto tag = [&](char s, char i) { return section == s && item == i; };

    if (tag('L', 'A')) {
        record.analogIdPresent = true;
        record.analogId = WireInt(f[1]);
    } else if (tag('L', 'M')) {
        const int page = WireInt(f[1]);
        const QByteArray data = HexField(f[2], IMAGE_PAGE_DIGITS);
        if (page < 0 || page >= record.lightheadImage.GetPagesCount() || data.size() != EEPROM_PAGE_SIZE)
            return false;
        record.lightheadImage.SetPage(page, data);
    } else if (tag('L', 'S')) {
        const QByteArray id = HexField(f[1], IMAGE_ID_DIGITS);
        if (id.size() != EEPROM_ID_SIZE)
            return false;
        record.lightheadImage.SetId(id);
    } else if (tag('N', 'N')) {
        DeviceTriggerEntry* entry = EntryAt(record.triggerEntries, f[1]);
        if (!entry)
            return false;
        entry->active = WireInt(f[2]) & 2;
    } else if (tag('P', 'C')) {
        DeviceCurrentEntry* entry = EntryAt(record.currentEntries, f[1]);
        if (!entry)
            return false;
        entry->current = WireInt(f[2]) * units.current;
    } else if (tag('P', 'E')) {
        record.triggerEdge = CodeToTriggerEdge(WireInt(f[1]));
    } else if (tag('P', 'I')) {
        DeviceCurrentEntry* entry = EntryAt(record.currentEntries, f[1]);
        if (!entry)
            return false;
        entry->triggerIndex = WireInt(f[2]);
    } else if (tag('P', 'M')) {
        record.runningMode = CodeToRunningMode(WireInt(f[2]));
    } else if (tag('P', 'N')) {
        DeviceTriggerEntry* entry = EntryAt(record.triggerEntries, f[1]);
        if (!entry)
            return false;
        entry->mode = WireInt(f[2]);
        entry->active = entry->mode;
    } else if (tag('P', 'O')) {
        DeviceVoltageEntry* entry = EntryAt(record.voltageEntries, f[1]);
        if (!entry)
            return false;
        entry->voltage = WireInt(f[2]);
        entry->autosense = WireInt(f[3]);
    } else if (tag('P', 'T')) {
        DeviceTriggerEntry* entry = EntryAt(record.triggerEntries, f[1]);
        if (!entry)
            return false;
        entry->delayTime = WireInt(f[2]) * units.time;
        entry->onTime = WireInt(f[3]) * units.time;
        entry->offTime = WireInt(f[4]) * units.time;
    } else if (tag('T', 'C')) {
        DeviceCurrentEntry* entry = EntryAt(record.currentEntries, f[1]);
        if (!entry)
            return false;
        entry->loadCurrent = WireDouble(f[2]) * units.current;
    } else if (tag('T', 'E')) {
        record.faultCode = WireInt(f[1]);
    } else if (tag('T', 'H')) {
        record.temperature = WireDouble(f[1]);
    } else if (tag('T', 'I')) {
        record.inputVoltage = WireDouble(f[1]);
    } else if (tag('T', 'L')) {
        record.maxInputPower = WireDouble(f[1]);
    } else if (tag('T', 'O')) {
        DeviceVoltageEntry* entry = EntryAt(record.voltageEntries, f[1]);
        if (!entry)
            return false;
        entry->optimalVoltage = WireDouble(f[2]);
        entry->measuredVoltage = WireDouble(f[3]);
    } else if (tag('T', 'R')) {
        DeviceTriggerEntry* entry = EntryAt(record.triggerEntries, f[1]);
        if (!entry)
            return false;
        entry->eventCount = WireInt(f[2]);
    } else if (tag('T', 'V')) {
        DeviceCurrentEntry* entry = EntryAt(record.currentEntries, f[1]);
        if (!entry)
            return false;
        entry->loadVoltage = WireDouble(f[2]);
    } else {
        return false;
    }
    return true;
}

template <typename... Args> QByteArray FormatCommand(const char* format, Args... args)
{
    char text[128];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return QByteArray(text, std::clamp(n, 0, static_cast<int>(sizeof text) - 1));
}

int ListLimit(int count, size_t listSize)
{
    return std::clamp(count, 0, static_cast<int>(listSize));
}

} // namespace

ReplyScope ScopeOfTransaction(int type)
{
    if (type == TRANSACTION_WRITE_PARAMS)
        return ReplyScope::WRITE_PARAMS;
    if (type == TRANSACTION_WRITE_TRIGGER_ACTIVE)
        return ReplyScope::WRITE_TRIGGER_ACTIVE;
    return ReplyScope::READ;
}

QStringList SplitReplyLine(const QString& line)
{
    QString text = line;
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('#'));
}

ReplyLine ApplyReplyLine(const QStringList& fields, ReplyScope scope, const WireUnits& units, DeviceRecord& record)
{
    ReplyLine result;
    if (fields.isEmpty() || fields[0].size() < 2)
        return result;
    const char section = fields[0][0].toLatin1();
    const char item = fields[0][1].toLatin1();

    if (item == '!') {
        if (!IsEndOfScope(section, scope))
            return result;
        if (section == 'L' && !record.lightheadImage.ArePagesFull())
            record.lightheadImage.Clear();
        result.kind = ReplyLine::END_LINE;
        result.section = section;
        return result;
    }

    const TagNeed* need = NeedOf(section, item);
    if (!need)
        return result;
    if (fields.size() < need->fields) {
        if (scope == ReplyScope::READ)
            result.kind = ShortLineKind(*need, fields, record);
        return result;
    }

    if (IsDeviceMessage(section, item)) {
        for (int i = 0; i < 4; ++i)
            result.message[i] = WireInt(fields[i + 1]);
        result.kind = ReplyLine::DEVICE_MESSAGE;
        return result;
    }
    if (scope != ReplyScope::READ)
        return result;
    if (ApplyValueLine(section, item, fields, units, record))
        result.kind = ReplyLine::VALUE;
    return result;
}

ReplyLine::Kind DroppedBytesKind(const QByteArray& bytes, ReplyScope scope)
{
    const QStringList fields = SplitReplyLine(BytesToText(bytes));
    if (scope != ReplyScope::READ || fields[0].size() < 2)
        return ReplyLine::IGNORED;
    const char section = fields[0][0].toLatin1();
    const char item = fields[0][1].toLatin1();
    const bool taken = item == '!' ? IsEndOfScope(section, scope)
                                   : NeedOf(section, item) != nullptr && !IsDeviceMessage(section, item);
    return taken ? ReplyLine::DAMAGED : ReplyLine::IGNORED;
}

QByteArray ReadCommand(int type)
{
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
    return FormatCommand("XT#%u\r", static_cast<unsigned>(triggerIndex));
}

} // namespace lucor

/*
 * Builds a group-broadcast datagram text from name/value pairs, and counts the body bytes a
 * datagram carries. Each pair is parsed and stored into a ParameterSet by field name; per-input
 * and per-channel fields also take the digit after '#' as their index, and unknown names are
 * ignored. The set must then hold a group and an in-range value for every field of every entry, or
 * nothing is built. The values are packed into a fixed 72-byte body, which is sent as upper-case
 * hexadecimal after a header made of the prefix, two group digits and the group end.
 */
#include "api/GroupBroadcastDatagram.h"
#include "controllers/WireValues.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

namespace lucor {

namespace {

const char DATAGRAM_PREFIX[] = "Norvake#G#";
const char DATAGRAM_GROUP_END[] = "#00#";
constexpr size_t GROUP_DIGITS = 2;
// The prefix has 10 characters and the group end has 4, so the header is 10 + 2 + 4 = 16
// characters.
constexpr size_t HEADER_LENGTH = sizeof DATAGRAM_PREFIX - 1 + GROUP_DIGITS + sizeof DATAGRAM_GROUP_END - 1;

// The body is sent as 144 hex digits, so a full datagram is 160 characters.
constexpr size_t BODY_SIZE = 72;
// Trigger inputs and channels the body has room for.
constexpr size_t BODY_ENTRIES = 4;

enum class Scope
{
    Single,
    Input,
    Channel
};

// Where a value is kept in its entry.
enum Slot
{
    // Slot numbers restart for each scope. A single entry uses slots 0 to 3, an input entry uses 0
    // to 3 and a channel entry uses 0 and 1; SLOT_COUNT sizes every Entry.
    SLOT_RUN_MODE = 0,
    SLOT_TRIGGER_EDGE,
    SLOT_OUTPUT_VOLTAGE,
    SLOT_OUTPUT_VOLTAGE_MODE,
    SLOT_DELAY = 0,
    SLOT_ON_TIME,
    SLOT_OFF_TIME,
    SLOT_TRIGGER_MODE,
    SLOT_CURRENT = 0,
    SLOT_TRIGGER_INDEX,
    SLOT_COUNT = 4
};

struct Field
{
    const char* name;
    Scope scope;
    int slot;
    int minimum;
    int maximum;
    // An empty text reads as 0; the others have no meaningful 0 and are
    // refused when empty.
    bool emptyReadsAsZero;
};

// IsComplete checks each field against its inclusive range, for example TriggerEdge 1 or 2 and
// ChannelTriggerIndex -1 to 3.
const Field FIELDS[] = {
    {"RunMode", Scope::Single, SLOT_RUN_MODE, 1, 64, false},
    {"TriggerEdge", Scope::Single, SLOT_TRIGGER_EDGE, 1, 2, false},
    {"OutputVoltage", Scope::Single, SLOT_OUTPUT_VOLTAGE, 5, 200, true},
    {"OutputVoltageMode", Scope::Single, SLOT_OUTPUT_VOLTAGE_MODE, 0, 1, false},
    {"TriggerDelayTime", Scope::Input, SLOT_DELAY, 2, 1000000, true},
    {"TriggerOnTime", Scope::Input, SLOT_ON_TIME, 1, 1000000, true},
    {"TriggerOffTime", Scope::Input, SLOT_OFF_TIME, 200, 1000000, true},
    {"TriggerMode", Scope::Input, SLOT_TRIGGER_MODE, 0, 1, false},
    {"ChannelCurrent", Scope::Channel, SLOT_CURRENT, 0, 10000, true},
    {"ChannelTriggerIndex", Scope::Channel, SLOT_TRIGGER_INDEX, -1, 3, false},
};

using Entry = std::array<std::optional<int>, SLOT_COUNT>;

// Input 0, channel 0 and voltage output 0 always take part.
struct ParameterSet
{
    Entry single;
    // Input 0 and channel 0 exist from the start, so their fields must always be given or
    // IsComplete fails.
    std::vector<Entry> inputs = std::vector<Entry>(1);
    std::vector<Entry> channels = std::vector<Entry>(1);
    std::optional<unsigned long> group;

    std::vector<Entry>& List(Scope scope) { return scope == Scope::Input ? inputs : channels; }
};

struct DecimalReading
{
    bool negative = false;
    uint64_t magnitude = 0;
    bool overflow = false;
};

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C library's decimal reading: leading white space, an optional sign,
// the leading digits; no digits read as 0.
DecimalReading ReadDecimal(const std::string& text)
{
    DecimalReading reading;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        reading.negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // This test keeps magnitude * 10 + digit inside uint64_t. When it would not fit, reading
        // stops and the overflow flag is set.
        if (reading.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            reading.overflow = true;
            break;
        }
        reading.magnitude = reading.magnitude * 10 + digit;
    }
    return reading;
}

std::optional<int> ReadInteger(const std::string& text)
{
    const DecimalReading r = ReadDecimal(text);
    // A negative number may go one higher: "2147483648" is refused, while "-2147483648" reads as
    // the int minimum.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int>::max()) + (r.negative ? 1 : 0);
    if (r.overflow || r.magnitude > limit)
        return std::nullopt;
    const int64_t value = static_cast<int64_t>(r.magnitude);
    // Text after the digits is ignored, so " -12ab" reads as -12.
    return static_cast<int>(r.negative ? -value : value);
}

// A negative group would wrap around to a huge number.
std::optional<unsigned long> ReadGroup(const std::string& text)
{
    const DecimalReading r = ReadDecimal(text);
    // "-0" passes as group 0; any other negative is refused.
    if (r.overflow || r.magnitude > std::numeric_limits<unsigned long>::max() || (r.negative && r.magnitude != 0))
        return std::nullopt;
    return static_cast<unsigned long>(r.magnitude);
}

const Field* FindField(const std::string& name)
{
    for (const Field& field : FIELDS) {
        if (name == field.name)
            return &field;
    }
    return nullptr;
}

// Only the one character after '#' is the index; a non-digit there reads as 0.
std::optional<size_t> ReadIndex(const std::string& key, size_t hash)
{
    // A key with no '#', or with nothing after it, has no index, so its input or channel field is
    // refused.
    if (hash == std::string::npos || hash + 1 >= key.size())
        return std::nullopt;
    const char c = key[hash + 1];
    // For example, key "TriggerOnTime#2" gives 2, "#x" gives 0, "#12" gives 1, and "#5" is refused
    // because only four entries fit.
    const size_t index = c >= '0' && c <= '9' ? static_cast<size_t>(c - '0') : 0;
    if (index >= BODY_ENTRIES)
        return std::nullopt;
    return index;
}

bool Store(ParameterSet& set, const std::string& key, const std::string& value)
{
    const size_t hash = key.find('#');
    const std::string name = key.substr(0, hash);
    // An empty or unreadable group fails the whole build. A later GroupID pair replaces an earlier
    // one, and repeated field keys also overwrite.
    if (name == "GroupID") {
        set.group = value.empty() ? std::nullopt : ReadGroup(value);
        return set.group.has_value();
    }
    const Field* field = FindField(name);
    // Names not found in FIELDS are accepted and skipped.
    if (!field)
        return true;
    if (value.empty() && !field->emptyReadsAsZero)
        return false;
    const std::optional<int> number = ReadInteger(value);
    if (!number)
        return false;
    if (field->scope == Scope::Single) {
        set.single[field->slot] = number;
        return true;
    }
    const std::optional<size_t> index = ReadIndex(key, hash);
    if (!index)
        return false;
    std::vector<Entry>& list = set.List(field->scope);
    // Setting index 2 grows the list to three entries, so entry 1 must then be given as well or
    // IsComplete fails.
    if (*index >= list.size())
        list.resize(*index + 1);
    list[*index][field->slot] = number;
    return true;
}

bool InRange(const Entry& entry, const Field& field)
{
    const std::optional<int>& value = entry[field.slot];
    return value && *value >= field.minimum && *value <= field.maximum;
}

bool IsComplete(ParameterSet& set)
{
    if (!set.group)
        return false;
    for (const Field& field : FIELDS) {
        if (field.scope == Scope::Single) {
            if (!InRange(set.single, field))
                return false;
            continue;
        }
        // Every entry of the list, up to the highest index given, is checked for each field of
        // this scope.
        for (const Entry& entry : set.List(field.scope)) {
            if (!InRange(entry, field))
                return false;
        }
    }
    return true;
}

using Body = std::array<uint8_t, BODY_SIZE>;

// Little-endian, two's complement.
void Put(Body& body, size_t offset, size_t size, int value)
{
    // For example, -1 in one byte gives 0xFF, and 200 in four bytes gives C8 00 00 00.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < size; ++i)
        body[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

Body Encode(const ParameterSet& set)
{
    Body body{};
    // Byte 0 stays zero, byte 1 holds the run mode code, byte 2 the trigger edge minus one, byte 3
    // the voltage mode and bytes 4 to 7 the output voltage. For input i, the trigger mode goes at
    // 8+i and the delay, on and off times at 12+4i, 28+4i and 44+4i. For channel j, the trigger
    // index goes at 60+j and the current at 64+2j, so four of each fill exactly 72 bytes.
    body[1] = static_cast<uint8_t>(RunningModeToCode(*set.single[SLOT_RUN_MODE]));
    Put(body, 2, 1, *set.single[SLOT_TRIGGER_EDGE] - 1);
    Put(body, 3, 1, *set.single[SLOT_OUTPUT_VOLTAGE_MODE]);
    Put(body, 4, 4, *set.single[SLOT_OUTPUT_VOLTAGE]);
    for (size_t i = 0; i < set.inputs.size(); ++i) {
        const Entry& input = set.inputs[i];
        Put(body, 8 + i, 1, *input[SLOT_TRIGGER_MODE]);
        Put(body, 12 + 4 * i, 4, *input[SLOT_DELAY]);
        Put(body, 28 + 4 * i, 4, *input[SLOT_ON_TIME]);
        Put(body, 44 + 4 * i, 4, *input[SLOT_OFF_TIME]);
    }
    for (size_t j = 0; j < set.channels.size(); ++j) {
        const Entry& channel = set.channels[j];
        Put(body, 60 + j, 1, *channel[SLOT_TRIGGER_INDEX]);
        Put(body, 64 + 2 * j, 2, *channel[SLOT_CURRENT]);
    }
    return body;
}

// The group in upper-case hexadecimal, at least two digits; only the first
// two travel.
std::string GroupText(unsigned long group)
{
    char text[2 * sizeof group + 1];
    // Group 5 gives "05"; group 0x1AB gives "1AB", of which "1A" is sent.
    std::snprintf(text, sizeof text, "%02lX", group);
    return std::string(text, GROUP_DIGITS);
}

} // namespace

bool BuildGroupBroadcastDatagram(const GroupBroadcastParams& params, std::string& datagram)
{
    ParameterSet set;
    // Pairs are stored in order, and the first one refused ends the build with datagram left
    // untouched.
    for (const auto& [key, value] : params) {
        if (!Store(set, key, value))
            return false;
    }
    if (!IsComplete(set))
        return false;
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    std::string text = DATAGRAM_PREFIX + GroupText(*set.group) + DATAGRAM_GROUP_END;
    // Each byte becomes two digits, high nibble first, so 0xC8 gives "C8".
    for (uint8_t byte : Encode(set)) {
        text += HEX_DIGITS[byte >> 4];
        text += HEX_DIGITS[byte & 15];
    }
    datagram = std::move(text);
    return true;
}

int GroupBroadcastBodyBytes(const std::string& datagram)
{
    // A text shorter than the 16-character header counts as 0 bytes; a full datagram gives (160 -
    // 16) / 2 = 72.
    return datagram.size() < HEADER_LENGTH ? 0 : static_cast<int>((datagram.size() - HEADER_LENGTH) / 2);
}

} // namespace lucor

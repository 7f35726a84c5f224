#pragma once

#include "controllers/DeviceRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace lucor {

// The controller text protocol: lines end in "\r" and split at '#' into
// fields; the first field is the tag (section letter, item).

// Seconds per device time unit and amperes per device current unit.
struct WireUnits
{
    double time = 1e-6;
    double current = 0.001;
};

// Which reply lines a transaction understands: a read takes every value line
// and its own end line only ("A!", "P!", "T!", "L!", "N!"), so that the late
// reply of a read given up cannot end it; a write only its own end line and
// device messages.
enum class ReplyScope
{
    READ_ALL,
    READ_PARAMS,
    READ_STATUS,
    READ_LIGHTHEAD, // also a read-all once it has asked for the lighthead
    READ_TRIGGER_ACTIVE,
    WRITE_PARAMS,
    WRITE_TRIGGER_ACTIVE
};

ReplyScope ScopeOfTransaction(int type);
bool IsReadScope(ReplyScope scope);
// The end line that closes a scope's reply, with its line end ("A!\r").
QByteArray EndLineOf(ReplyScope scope);

// What one reply line was.
struct ReplyLine
{
    enum Kind
    {
        IGNORED,
        VALUE,          // stored in the record
        END_LINE,       // section closes; see section
        DEVICE_MESSAGE, // "XL": see message
        DAMAGED         // a line the read takes that it cannot read: the read fails
    };
    Kind kind = IGNORED;
    char section = 0;
    // Priority, code, first number, second number.
    int message[4] = {0, 0, 0, 0};
};

// Removes every "\r" and splits at '#', keeping empty fields.
QStringList SplitReplyLine(const QString& line);

// The tag of a line's text: its first field, of two characters at most.
QString ReplyTag(const QString& text);

// Stores what a line reports in the record. Lines whose index lies outside
// the record's lists (or whose page lies outside the image) are ignored;
// so are, in a read, the short lines that have a meaning of their own
// ("TO", "XL"). Any other line of fewer fields than its tag reads, or with
// a field read that is not of its form (a decimal integer of 32 bits, a
// decimal number, 16 or 64 hexadecimal digits), is DAMAGED in a read and
// ignored in a write: what it would set is not what the device sent. "L!"
// clears a lighthead image that is not complete.
ReplyLine ApplyReplyLine(const QStringList& fields, ReplyScope scope, const WireUnits& units, DeviceRecord& record);

// Bytes that the line reader had to drop (a line with a NUL byte, or one
// longer than it reads), judged by their text with the NUL bytes left out:
// DAMAGED when that begins with the tag of a line that the read takes (a
// value or its end line; section then names the end line), else IGNORED.
ReplyLine JudgeDroppedBytes(const QByteArray& bytes, ReplyScope scope);
// The text of received bytes with any NUL bytes left out.
QString TextWithoutNul(const QByteArray& bytes);

// The command that opens a read ("RA\r", ...); empty for the other types.
QByteArray ReadCommand(int type);
// The parameter write, one element per write: "PE", "PT"+"PN" per trigger
// input, "PO" per voltage output, "PC"+"PI" per current output, "PM", "SP".
// The loops run over the given counts, within the record's lists.
std::vector<QByteArray> WriteParamsCommands(const DeviceRecord& record, int triggerInputs, int voltageOutputs,
                                            int currentOutputs, const WireUnits& units);
// "N#%d#%d\r" per trigger input.
std::vector<QByteArray> WriteTriggerActiveCommands(const DeviceRecord& record, int triggerInputs);
QByteArray SoftwareTriggerCommand(int triggerIndex);

// The handshakes around every exchange.
constexpr const char* OPEN_COMMAND = "+\r";
constexpr const char* OPEN_REPLY = "+";
constexpr const char* CLOSE_COMMAND = "-\r";
constexpr const char* CLOSE_REPLY = "-";
constexpr const char* LINE_TERMINATOR = "\r";
// Asks for the lighthead lines, also inside a read-all that finds a new lighthead.
constexpr const char* READ_LIGHTHEAD_COMMAND = "RL\r";
// Sent for a channel whose trigger index names no trigger input.
constexpr unsigned NO_TRIGGER_CODE = 255;

} // namespace lucor

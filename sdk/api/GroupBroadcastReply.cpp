/*
 * Turns one controller answer to a group datagram into a row for the host. ReadFields splits the
 * identification lines at '#' and keeps the MAC, the address, the model, the name and the byte
 * count from the "VG" line. FormatGroupBroadcastReply drops the row when that count equals the
 * body size; otherwise it pads the address and model into columns.
 */
#include "api/GroupBroadcastReply.h"

#include "api/ILucorAPI.h"
#include "api/IdentificationLines.h"

#include <QList>

#include <optional>

namespace lucor {

namespace {

const char COLUMN_GAP[] = "   ";
// Minimum column widths. Padded never cuts, so a wider text pushes the later columns to the right.
constexpr size_t ADDRESS_WIDTH = 16;
constexpr size_t MODEL_WIDTH = 11;

struct ReplyFields
{
    std::string mac;
    uint32_t address = 0;
    std::string model;
    std::string name;
    // Set only by a "VG" line with at least three fields, so an unset value never compares equal
    // to bodyBytes.
    std::optional<qint64> confirmedBytes;
};

// Hexadecimal text; 0 when it does not parse.
qint64 Hex(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 16);
    return ok ? value : 0;
}

ReplyFields ReadFields(const QByteArray& datagram)
{
    ReplyFields fields;
    for (const QByteArray& line : IdentificationReplyLines(datagram)) {
        const QList<QByteArray> f = line.split('#');
        // split always returns at least one element, so f[0] exists even for an empty line.
        const QByteArray& tag = f[0];
        if (tag == "VI" && f.size() >= 5) {
            fields.mac = f[1].toStdString();
            // Field 3 is the address in hexadecimal; a field that does not parse gives address 0.
            fields.address = static_cast<uint32_t>(Hex(f[3]));
        } else if (tag == "VG" && f.size() >= 3) {
            fields.confirmedBytes = Hex(f[2]);
        } else if (tag == "VN" && f.size() >= 2) {
            fields.name = f[1].toStdString();
        } else if (tag == "VT" && f.size() >= 2) {
            fields.model = f[1].toStdString();
        }
    }
    return fields;
}

// Longer texts are not cut.
std::string Padded(std::string text, size_t width)
{
    // Example: "VANT" at width 11 gets seven spaces appended.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

} // namespace

std::string FormatGroupBroadcastReply(ILucorAPI& api, const QByteArray& datagram, int bodyBytes)
{
    const ReplyFields fields = ReadFields(datagram);
    // A "VG" line without the count (the form of a plain identification)
    // confirms nothing.
    if (fields.confirmedBytes == bodyBytes)
        return {};
    return fields.mac + COLUMN_GAP + Padded(api.IPAddressToString(fields.address), ADDRESS_WIDTH) + COLUMN_GAP +
           Padded(fields.model, MODEL_WIDTH) + COLUMN_GAP + fields.name;
}

} // namespace lucor

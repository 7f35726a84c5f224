/*
 * Turns a device's answer lines into the bytes sent on the wire, changed as the ControllerFaults
 * settings ask. Shape alters one line, LineEnd picks the terminator, and StreamBytes or Datagrams
 * build the serial or UDP output from them. Garbage lines cycle through a fixed table and noise
 * comes from a xorshift state, and both of these, like the flood counter, persist between calls,
 * so output depends on earlier calls.
 */
#include "simulator/CReplyShaper.h"

#include <iterator>

namespace lucor::sim {

namespace {

// Lines a confused device might send: none of them names a valid entry or
// ends a section, so a careful reader skips every one.
const char* const kGarbage[] = {
    "", "#", "P", "\xFF\xFE\x80\x01garbage", "QQ#1#2#3", "PT#-1#9#9#9", "TO#0", "LM#99#00FF", "Z", "~~~~#~~~~",
};

} // namespace

QByteArray CReplyShaper::Shape(const QByteArray& line, const ControllerFaults& faults)
{
    QByteArray shaped = line;
    // Lines without '#' are not shortened and get no NUL, whatever the faults ask.
    const int firstSeparator = shaped.indexOf('#');
    if (faults.shortLines && firstSeparator >= 0) {
        const int second = shaped.indexOf('#', firstSeparator + 1);
        // Keeps the tag and first field, e.g. "PT#0#10#5#300" becomes "PT#0".
        if (second >= 0)
            shaped.truncate(second);
    }
    // Only lighthead ID and page lines are spoiled: their last character is dropped or replaced by
    // 'G', which is not a hex digit.
    if (faults.spoiledHex != HexSpoil::None && (shaped.startsWith("LS#") || shaped.startsWith("LM#"))) {
        if (faults.spoiledHex == HexSpoil::DigitLost)
            shaped.chop(1);
        else
            shaped[shaped.size() - 1] = 'G';
    }
    if (faults.nulBytes && firstSeparator >= 0) {
        switch (faults.nulPlace) {
        case NulPlace::BeforeTag:
            shaped.prepend('\0');
            break;
        case NulPlace::InsideTag:
            shaped.insert(1, '\0');
            break;
        case NulPlace::AfterTag:
            // firstSeparator was found before any shortening or chopping; both only touch later
            // characters, so it still points at the first '#'.
            shaped.insert(firstSeparator, '\0');
            break;
        case NulPlace::InLastField:
            shaped.insert(shaped.size() - 1, '\0');
            break;
        case NulPlace::AfterLineEnd:
            break;
        }
    }
    return shaped;
}

QByteArray CReplyShaper::LineEnd(const ControllerFaults& faults)
{
    // A NUL after the line end is added here, not by Shape.
    QByteArray end = faults.crlfLineEnds ? QByteArray("\r\n") : QByteArray("\r");
    if (faults.nulBytes && faults.nulPlace == NulPlace::AfterLineEnd)
        end += '\0';
    return end;
}

QByteArray CReplyShaper::NextGarbage()
{
    const QByteArray garbage(kGarbage[m_garbageIndex]);
    // Wraps around, so the lines repeat in table order.
    m_garbageIndex = (m_garbageIndex + 1) % int(std::size(kGarbage));
    return garbage;
}

QByteArray CReplyShaper::StreamBytes(const QList<QByteArray>& lines, const ControllerFaults& faults,
                                     int* replacedEnd)
{
    if (replacedEnd)
        *replacedEnd = -1;
    QByteArray bytes;
    if (lines.isEmpty())
        return bytes;
    // The overlong prefix has no line end of its own, so it joins the first line.
    if (faults.overlongLineBytes > 0)
        bytes += QByteArray(faults.overlongLineBytes, 'Z');
    const QByteArray end = LineEnd(faults);
    for (const QByteArray& line : lines) {
        if (faults.garbageLines && line.contains('#'))
            bytes += NextGarbage() + end;
        // A line starting with replacedLine is sent as the replacement without shaping;
        // replacedEnd gets the byte offset just past the first such line's end, or -1 when there
        // is none.
        const bool replaced = !faults.replacedLine.isEmpty() && line.startsWith(faults.replacedLine);
        bytes += (replaced ? faults.replacement : Shape(line, faults)) + end;
        if (replaced && replacedEnd && *replacedEnd < 0)
            *replacedEnd = int(bytes.size());
    }
    return bytes;
}

QList<QByteArray> CReplyShaper::Datagrams(const QList<QByteArray>& lines, const ControllerFaults& faults)
{
    QList<QByteArray> datagrams;
    if (lines.isEmpty())
        return datagrams;
    // Order: an optional empty datagram, one garbage datagram, then every shaped line in one
    // datagram joined by line ends, with none after the last.
    if (faults.emptyDatagrams)
        datagrams += QByteArray();
    if (faults.garbageLines)
        datagrams += NextGarbage();
    QList<QByteArray> shaped;
    for (const QByteArray& line : lines)
        shaped += Shape(line, faults);
    datagrams += shaped.join(LineEnd(faults));
    return datagrams;
}

QByteArray CReplyShaper::NoiseBytes(qint64 count)
{
    QByteArray bytes(int(count), '\0');
    for (char& byte : bytes) {
        // xorshift32
        m_noiseState ^= m_noiseState << 13;
        m_noiseState ^= m_noiseState >> 17;
        m_noiseState ^= m_noiseState << 5;
        // Each byte is the low byte of the state after one xorshift step.
        byte = char(m_noiseState & 0xFF);
    }
    return bytes;
}

QByteArray CReplyShaper::FloodLines(int count, const ControllerFaults& faults)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "TX#" + QByteArray::number(m_floodCount++) + LineEnd(faults);
    return bytes;
}

} // namespace lucor::sim

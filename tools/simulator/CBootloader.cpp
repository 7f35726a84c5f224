/*
 * Simulates a controller's bootloader, which answers UDP packets through OnPacket and hexadecimal
 * serial records through OnRecord. It answers only after Enter has put it in bootloader mode, and
 * every request is logged first, ignored or not. Valid requests go through Answer, which replays
 * the stored reply for a repeated request, and otherwise lets Take run the command and builds the
 * reply for the transport. Erase clears the image, data pieces rebuild it until it is complete,
 * and reset starts a timed restart that FinishRestart completes into application mode. Faults in
 * the config can silence it, refuse commands or pieces, corrupt replies or drop them.
 */
#include "simulator/CBootloader.h"

#include "simulator/Wire.h"

#include <algorithm>

namespace lucor::sim {

namespace {

// Magic 0x5A 0xA5, device address word, sequence word and command byte: 7 bytes before any data.
constexpr int kPacketHeader = 7;
// The status word sits at 16 and 17, leaving one trailing zero byte.
constexpr int kReplySize = 19;
constexpr int kCommandRecordBytes = 5; // sequence, 0x01, command, checksum
// Without a configured image size, a piece shorter than this ends the image.
constexpr int kPieceSize = 24;

enum Command
{
    CONNECT = 3,
    DATA = 4,
    ERASE = 7,
    RESET = 9
};

// Status words. The serial line and UDP differ only for a piece between
// the first and the last one.
constexpr quint16 kReady = 0x4000;
constexpr quint16 kErased = 0xE000;
constexpr quint16 kFirstPiece = 0x4010;
constexpr quint16 kLastPiece = 0x4008;
constexpr quint16 kPieceSerial = 0x4000;
constexpr quint16 kPieceUdp = 0x4020;
constexpr quint16 kRefused = 0x8000;

// Big-endian: bytes 0x12 0x34 give 0x1234.
quint16 Word(const QByteArray& bytes, int offset)
{
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

void PutWord(QByteArray& bytes, int offset, quint16 value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xFF);
}

// The two's complement of the byte sum, so appending it makes the bytes add up to 0 mod 256: 0x01
// 0x02 sum to 3, giving 0xFD, and 3 + 0xFD = 0x100. Over bytes that already include a valid
// checksum it returns 0.
quint8 Checksum(const QByteArray& bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return quint8(-sum);
}

// Strips CR and LF only at both ends: "\r\n:00\r\n" becomes ":00".
QByteArray WithoutLineEnds(const QByteArray& line)
{
    int from = 0;
    int to = line.size();
    while (from < to && (line[from] == '\r' || line[from] == '\n'))
        ++from;
    while (to > from && (line[to - 1] == '\r' || line[to - 1] == '\n'))
        --to;
    return line.mid(from, to - from);
}

// Parses the last two characters as hexadecimal, giving 0 when they do not parse.
quint8 HexByteAtEnd(const QString& text)
{
    bool ok = false;
    const uint value = text.right(2).toUInt(&ok, 16);
    return ok ? quint8(value) : 0;
}

} // namespace

// For a 12-character serial number, characters 8 and 9 give the high byte and 10 and 11 the low
// one: "0011223344AB" gives 0x44AB.
quint16 CBootloader::DeviceAddress(const QString& serialNumber)
{
    QString rest = serialNumber;
    rest.remove(10, 2);
    return quint16((HexByteAtEnd(rest) << 8) | HexByteAtEnd(serialNumber));
}

// Clearing the last request keeps a repeat from an earlier session from being answered with an old
// reply. The image and its validity survive, so reset without erasing can still start a complete
// application.
void CBootloader::Enter()
{
    m_mode = Mode::Bootloader;
    ++m_state.entries;
    m_erased = false;
    m_lastRequest.clear();
    m_lastReply.clear();
}

// Requires the magic, this device's address derived from the MAC, one of the four commands, and a
// payload for DATA. The whole datagram is the repeat key.
std::optional<QByteArray> CBootloader::OnPacket(const QByteArray& datagram, const ControllerConfig& config,
                                                Clock::time_point now)
{
    m_state.requests += datagram;
    if (m_mode != Mode::Bootloader || config.faults.silent || datagram.size() < kPacketHeader)
        return std::nullopt;
    if (quint8(datagram[0]) != 0x5A || quint8(datagram[1]) != 0xA5 || Word(datagram, 2) != DeviceAddress(config.mac))
        return std::nullopt;
    Request request;
    request.sequence = Word(datagram, 4);
    request.command = quint8(datagram[6]);
    request.data = datagram.mid(kPacketHeader);
    if (request.command != CONNECT && request.command != DATA && request.command != ERASE && request.command != RESET)
        return std::nullopt;
    if (request.command == DATA && request.data.isEmpty())
        return std::nullopt;
    return Answer(Transport::Udp, datagram, request, config, now);
}

// ":" sequence 01 command checksum, or "*" sequence data checksum, in
// hexadecimal; the checksum makes the bytes add up to 0.
std::optional<QByteArray> CBootloader::OnRecord(const QByteArray& line, const ControllerConfig& config,
                                                Clock::time_point now)
{
    m_state.requests += line;
    if (m_mode != Mode::Bootloader || config.faults.silent)
        return std::nullopt;
    const QByteArray text = WithoutLineEnds(line);
    if (text.size() < 2)
        return std::nullopt;
    // At least a sequence word, one byte and the checksum, all adding up to 0.
    const std::optional<QByteArray> bytes = FromHex(text.mid(1));
    if (!bytes || bytes->size() < 4 || Checksum(*bytes) != 0)
        return std::nullopt;
    Request request;
    request.sequence = Word(*bytes, 0);
    if (text[0] == ':') {
        // Exactly 5 bytes with 0x01 at 2; a ':' record cannot carry DATA.
        if (bytes->size() != kCommandRecordBytes || (*bytes)[2] != 0x01)
            return std::nullopt;
        request.command = quint8((*bytes)[3]);
        if (request.command != CONNECT && request.command != ERASE && request.command != RESET)
            return std::nullopt;
    } else if (text[0] == '*') {
        request.command = DATA;
        // The payload lies between the sequence word and the checksum: for 6 bytes it is bytes 2
        // to 4.
        request.data = bytes->mid(2, bytes->size() - 3);
    } else {
        return std::nullopt;
    }
    // The key is the text without line ends, so a resend with other line ends still counts as a
    // repeat.
    return Answer(Transport::Serial, text, request, config, now);
}

std::optional<QByteArray> CBootloader::Answer(Transport transport, const QByteArray& key, const Request& request,
                                              const ControllerConfig& config, Clock::time_point now)
{
    // A repeat replays the stored reply without running the command again, so a resent piece is
    // not appended twice; it passes through Deliver and can be dropped too.
    if (key == m_lastRequest)
        return Deliver(m_lastReply, config);
    const quint16 status = Take(transport, request, config, now);
    Request replyTo = request;
    // The wrongSequence fault echoes the sequence plus one; the stored reply keeps this fault and
    // any truncation, so repeats get the same bytes.
    if (config.faults.wrongSequence)
        replyTo.sequence = quint16(replyTo.sequence + 1);
    QByteArray reply;
    if (transport == Transport::Udp) {
        reply = PacketReply(replyTo, status, DeviceAddress(config.mac));
        if (config.faults.shortDatagramBytes > 0)
            reply.truncate(config.faults.shortDatagramBytes);
    } else {
        reply = RecordReply(replyTo, status);
    }
    m_lastRequest = key;
    m_lastReply = reply;
    return Deliver(reply, config);
}

std::optional<QByteArray> CBootloader::Deliver(const QByteArray& reply, const ControllerConfig& config)
{
    // Drops the first lostBootloaderReplies replies; Enter does not reset the count.
    if (m_repliesLost < config.faults.lostBootloaderReplies) {
        ++m_repliesLost;
        return std::nullopt;
    }
    return reply;
}

quint16 CBootloader::Take(Transport transport, const Request& request, const ControllerConfig& config,
                          Clock::time_point now)
{
    // A refused command changes no state.
    if (config.faults.refusedCommand == request.command)
        return kRefused;
    switch (request.command) {
    case CONNECT:
        return kReady;
    case ERASE:
        m_erased = true;
        m_state.image.clear();
        m_state.pieces = 0;
        m_state.applicationValid = false;
        ++m_state.eraseCount;
        return kErased;
    case DATA:
        return TakePiece(transport, request.data, config);
    // Only RESET reaches here, since OnPacket and OnRecord pass no other command.
    default:
        // An erased program memory has no application to start.
        if (!m_state.applicationValid)
            return kErased;
        m_mode = Mode::Restarting;
        // A negative restartMs is treated as 0.
        m_restartDue = now + std::chrono::milliseconds(std::max(0, config.restartMs));
        return kReady;
    }
}

quint16 CBootloader::TakePiece(Transport transport, const QByteArray& data, const ControllerConfig& config)
{
    // Erase first; a complete image takes no more.
    if (!m_erased || m_state.applicationValid || config.faults.refusedPiece == m_state.pieces + 1)
        return kRefused;
    const int expected = config.bootloaderImageSize;
    if (expected > 0 && m_state.image.size() + data.size() > expected)
        return kRefused;
    m_state.image += data;
    ++m_state.pieces;
    // With a configured size of 48, pieces of 24 and 24 give kFirstPiece, then kLastPiece. Without
    // one, pieces of 24, 24 and 10 end on the 10. A piece that completes the image reports
    // kLastPiece even when it is the first.
    if (expected > 0 ? m_state.image.size() == expected : data.size() < kPieceSize) {
        m_state.applicationValid = true;
        return kLastPiece;
    }
    if (m_state.pieces == 1)
        return kFirstPiece;
    return transport == Transport::Udp ? kPieceUdp : kPieceSerial;
}

// 0x5A 0xA5, sequence at 4, command at 6, device address at 10, status at
// 16; the other bytes are 0.
QByteArray CBootloader::PacketReply(const Request& request, quint16 status, quint16 address)
{
    // Zero-filled, so every byte left unset is 0.
    QByteArray reply(kReplySize, '\0');
    reply[0] = char(0x5A);
    reply[1] = char(0xA5);
    PutWord(reply, 4, request.sequence);
    reply[6] = char(request.command);
    PutWord(reply, 10, address);
    PutWord(reply, 16, status);
    return reply;
}

// "!" 30 00 sequence command status checksum in hexadecimal, CR LF.
QByteArray CBootloader::RecordReply(const Request& request, quint16 status)
{
    // 0x30, 0x00, sequence at 2, command at 4 and status at 5 make 7 bytes, plus the checksum,
    // which gives 16 hex digits after "!".
    QByteArray bytes(7, '\0');
    bytes[0] = char(0x30);
    PutWord(bytes, 2, request.sequence);
    bytes[4] = char(request.command);
    PutWord(bytes, 5, status);
    bytes += char(Checksum(bytes));
    return '!' + bytes.toHex().toUpper() + "\r\n";
}

std::optional<CBootloader::Clock::time_point> CBootloader::RestartDue() const
{
    // A time exists only while a restart is pending, so the caller knows when to call
    // FinishRestart.
    if (m_mode != Mode::Restarting)
        return std::nullopt;
    return m_restartDue;
}

bool CBootloader::FinishRestart(Clock::time_point now)
{
    // Returns false before the due time or with no restart pending. After it succeeds, packets and
    // records get no answer until Enter is called again.
    if (m_mode != Mode::Restarting || now < m_restartDue)
        return false;
    m_mode = Mode::Application;
    ++m_state.restarts;
    return true;
}

BootloaderState CBootloader::State() const
{
    // active and restarting come from the mode, not from the stored state.
    BootloaderState state = m_state;
    state.active = m_mode == Mode::Bootloader;
    state.restarting = m_mode == Mode::Restarting;
    return state;
}

} // namespace lucor::sim

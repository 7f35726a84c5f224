/*
 * Runs one simulated controller's streams. Each TCP connection taken from the listener, or the
 * controller side of the pseudo-terminal, becomes a CStreamSession. ServeStreams reads every
 * session until it would block and passes the bytes to OnInput. OnInput splits them into events
 * and gives lines to the device, or to the bootloader while the application is down. The shaped
 * answer, flood and noise are then queued with due times, and Flush writes them out. The device
 * config's faults decide what is answered, when and in what pieces, and OnFaultsChanged restarts
 * the per-session counting. NextDue tells the caller when to serve again, and a bootloader request
 * from TCP waits until every session has been served.
 */
#include "simulator/CSimController.h"

#include "simulator/Wire.h"

#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lucor::sim {

namespace {

// A flood tick queues this many lines, and ticks come every kFloodInterval. While the peer keeps
// up, that offers up to 32000 lines per second.
constexpr int kFloodLinesPerTick = 64;
constexpr auto kFloodInterval = std::chrono::milliseconds(2);
// The flood waits while this much of it has not been taken by the peer.
constexpr qint64 kFloodBacklog = 64 * 1024;
// A noisy session asks to be served again this soon, so its noise is topped up in steps of about
// five milliseconds' worth.
constexpr auto kNoiseInterval = std::chrono::milliseconds(5);
// The gap between the pieces of one answer when answerPieceBytes splits it.
constexpr auto kAnswerPieceInterval = std::chrono::milliseconds(1);

// "RA" of "RA\r", "PT" of "PT#0#1\r".
QByteArray CommandOf(const QByteArray& line)
{
    QByteArray command = line.split('#').first();
    // Removing '\r' matters only for a command without '#', where the line end stays in the first
    // piece.
    command.replace('\r', QByteArray());
    return command;
}

} // namespace

CSimController::CSimController(ControllerKind kind, const ControllerConfig& config) : m_kind(kind), m_device(config)
{
}

bool CSimController::OpenListener(QString* error)
{
    // Reopening closes the old socket first. For a network controller this also drops every
    // session accepted on it.
    CloseListener();
    const ControllerConfig& config = m_device.Config();
    const std::optional<quint32> address = ParseIPv4(config.address);
    if (!address) {
        *error = QString("not an IPv4 address: %1").arg(config.address);
        return false;
    }
    // The socket is non-blocking so Accept can loop until accept4 fails with EAGAIN.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString("socket: %1").arg(std::strerror(errno));
        return false;
    }
    // SO_REUSEADDR lets the listener bind the same port again at once, as when ServeBootloader
    // reopens it after a restart, while old connections on that port still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(config.tcpPort);
    local.sin_addr.s_addr = htonl(*address);
    // The short circuit stops at the first failing call, so errno belongs to it. The descriptor is
    // closed and m_listenFd stays -1.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(fd, 8) != 0) {
        *error = QString("TCP %1:%2: %3").arg(config.address).arg(config.tcpPort).arg(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    return true;
}

void CSimController::CloseListener()
{
    // A serial controller's only session is its terminal's, which does not depend on the listener,
    // so it is kept.
    if (m_kind == ControllerKind::Network)
        m_sessions.clear();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}

void CSimController::Accept()
{
    if (m_listenFd < 0)
        return;
    // Takes every pending connection in one call. accept4 returns -1 once none is waiting, or on
    // any other error, and that ends the loop.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_sessions.push_back(std::make_unique<CStreamSession>(fd, true, true));
        // This counts every connection ever accepted, unlike OpenConnections, which counts only
        // those still open.
        ++m_accepted;
    }
}

bool CSimController::OpenTerminal(const QString& linkDir, const QString& nodeName, QString* error)
{
    if (!m_terminal.Open(error))
        return false;
    if (!linkDir.isEmpty()) {
        if (!m_terminal.CreateLink(linkDir, nodeName, error)) {
            // A failed link closes the terminal again, so a failed call leaves no terminal and
            // adds no session.
            m_terminal.Close();
            return false;
        }
        // Without a link directory m_comName is not touched.
        m_comName = CPseudoTerminal::ComNameForNode(nodeName);
    }
    m_sessions.push_back(std::make_unique<CStreamSession>(m_terminal.ControllerFd(), false, false));
    return true;
}

bool CSimController::ReplaceTerminal(QString* error)
{
    // The path is read before the terminal closes. The directory and node name are then recovered
    // from it: "/tmp/dev/ttyUSB0" gives "/tmp/dev" and "ttyUSB0". An empty path gives an empty
    // directory, and OpenTerminal then makes no link.
    const QString linkPath = m_terminal.LinkPath();
    // The sessions go before Close because the terminal session reads and writes the terminal's
    // controller descriptor.
    m_sessions.clear();
    m_terminal.Close();
    const QFileInfo link(linkPath);
    return OpenTerminal(linkPath.isEmpty() ? QString() : link.path(), link.fileName(), error);
}

int CSimController::OpenConnections() const
{
    // The terminal session of a serial controller is not counted as a connection.
    return m_kind == ControllerKind::Network ? int(m_sessions.size()) : 0;
}

qint64 CSimController::UnsentAnswerBytes() const
{
    // Counts bytes queued on every session but not yet written, including those whose due time has
    // not come.
    qint64 bytes = 0;
    for (const std::unique_ptr<CStreamSession>& session : m_sessions)
        bytes += session->PendingBytes();
    return bytes;
}

void CSimController::CloseAll()
{
    CloseListener();
    CloseBootloaderSocket();
    m_sessions.clear();
    m_terminal.Close();
}

void CSimController::ClearReceived()
{
    // m_dashRecord indexes m_receivedLines. If it were left stale, a later DashReturn would add
    // '\r' to an unrelated line.
    m_receivedLines.clear();
    m_receivedBytes.clear();
    m_receivedFirmware.clear();
    m_dashRecord = -1;
    m_bootloader.ClearReceived();
}

bool CSimController::Answering(const CStreamSession& session) const
{
    // Either the controller-wide silent fault, or this session was silenced after dropAfterLines
    // on a serial line.
    return !m_device.Config().faults.silent && !session.silenced;
}

void CSimController::Answer(CStreamSession& session, const CDevice::Answer& answer, Clock::time_point now)
{
    const ControllerFaults& faults = m_device.Config().faults;
    // noHandshakeAnswer suppresses handshake answers only. Other answers still go out.
    if (!Answering(session) || (answer.handshake && faults.noHandshakeAnswer))
        return;
    int replacedEnd = -1;
    const QByteArray bytes = m_shaper.StreamBytes(answer.lines, faults, &replacedEnd);
    // handshakeDelayMs, when set, replaces replyDelayMs for handshake answers only. A negative
    // delay counts as zero.
    const int delayMs = answer.handshake ? faults.handshakeDelayMs.value_or(faults.replyDelayMs) : faults.replyDelayMs;
    auto due = now + std::chrono::milliseconds(std::max(0, delayMs));
    // Without a pause or a replaced line, the answer is queued whole. Otherwise it is split at
    // replacedEnd: for 20 bytes with replacedEnd 8 and a 100 ms pause, the first 8 bytes start at
    // due, and the other 12 start 100 ms after the time returned for the first part.
    if (faults.pauseAfterReplacementMs <= 0 || replacedEnd < 0) {
        QueueInPieces(session, bytes, due);
        return;
    }
    due = QueueInPieces(session, bytes.left(replacedEnd), due);
    QueueInPieces(session, bytes.mid(replacedEnd), due + std::chrono::milliseconds(faults.pauseAfterReplacementMs));
}

CSimController::Clock::time_point CSimController::QueueInPieces(CStreamSession& session, const QByteArray& bytes,
                                                                Clock::time_point due)
{
    const int piece = m_device.Config().faults.answerPieceBytes;
    // A piece size of zero or less means the whole answer goes in one piece at due.
    if (piece <= 0) {
        session.Queue(bytes, due);
        return due;
    }
    // The returned time is one interval past the last piece. For 10 bytes in pieces of 4, pieces
    // go at due, due+1ms and due+2ms, and due+3ms is returned. Empty bytes return due unchanged.
    for (int at = 0; at < bytes.size(); at += piece, due += kAnswerPieceInterval)
        session.Queue(bytes.mid(at, piece), due);
    return due;
}

void CSimController::OnFaultsChanged()
{
    m_bootloader.OnFaultsChanged();
    for (const auto& session : m_sessions) {
        // Resetting the count makes the next line the first under the new faults. The unfinished
        // line is then sent again, and answeredLines counts from that line.
        session->linesSinceFaults = 0;
        if (!session->strayed)
            continue;
        // Stray bytes end on the line as well: a later reader finds none.
        session->noisy = false;
        session->strayed = false;
        session->DropPending();
        // Only a serial line has terminal input to drain. A network session drops only its own
        // queue.
        if (m_kind == ControllerKind::Serial)
            m_terminal.DropUnreadInput();
    }
}

bool CSimController::StrayBytesFor(CStreamSession& session, Clock::time_point now)
{
    const ControllerFaults& faults = m_device.Config().faults;
    // The unfinished line goes out only for the first line after the faults were set, and at once
    // rather than after the reply delay.
    if (++session.linesSinceFaults == 1 && !faults.unfinishedLine.isEmpty()) {
        session.Queue(faults.unfinishedLine, now);
        session.strayed = true;
    }
    const bool answers =
        Answering(session) && (faults.answeredLines < 0 || session.linesSinceFaults <= faults.answeredLines);
    // Noise starts at the first unanswered line when a rate is set. It then runs until
    // OnFaultsChanged clears noisy.
    if (!answers && faults.noiseBytesPerSecond > 0 && !session.noisy) {
        session.noisy = true;
        session.strayed = true;
        session.noiseStart = now;
        session.noiseSent = 0;
    }
    return answers;
}

void CSimController::Noise(CStreamSession& session, Clock::time_point now)
{
    const int rate = m_device.Config().faults.noiseBytesPerSecond;
    if (!session.noisy || rate <= 0)
        return;
    // owed is what the rate has produced since noiseStart minus what was already counted. For
    // example, rate 1000, 0.5 s after the start and 300 counted gives 200 owed.
    const double seconds = std::chrono::duration<double>(now - session.noiseStart).count();
    qint64 owed = qint64(seconds * rate) - session.noiseSent;
    // A line that nobody reads loses the noise, as a receiver overruns: at
    // most a tenth of a second's worth waits.
    const qint64 most = std::max<qint64>(1, rate / 10) - session.PendingBytes();
    // Continuing that example with 40 bytes pending: most is 100-40=60, so 140 bytes are counted
    // as lost, 60 are queued, and noiseSent reaches 500. When more than a tenth of a second's
    // worth is already pending, most is negative, all owed bytes are counted as lost and nothing
    // is queued.
    if (owed > most) {
        session.noiseSent += owed - std::max<qint64>(0, most);
        owed = most;
    }
    if (owed <= 0)
        return;
    session.Queue(m_shaper.NoiseBytes(owed), now);
    session.noiseSent += owed;
}

bool CSimController::OnInput(CStreamSession& session, const QByteArray& bytes, Clock::time_point now, bool* moved)
{
    // Every byte is recorded before it is parsed, including raw payloads and lines the device
    // never answers.
    m_receivedBytes += bytes;
    session.Append(bytes);
    // Takes every complete event from the session's buffer. Next returns None when the rest is
    // incomplete.
    for (;;) {
        const CStreamSession::Event event = session.Next();
        if (event.kind == CStreamSession::Event::None)
            break;
        // Outside application mode, lines go to the bootloader, and raw, dash and dash-return
        // events are dropped unrecorded.
        if (m_bootloader.CurrentMode() != CBootloader::Mode::Application) {
            // The bootloader reads records only; while the application
            // restarts the line is not read at all.
            if (event.kind != CStreamSession::Event::Line)
                continue;
            m_receivedLines += event.bytes;
            // Bootloader replies bypass the shaper. Of the faults, only replyDelayMs applies to
            // them.
            if (const std::optional<QByteArray> reply = m_bootloader.OnRecord(event.bytes, m_device.Config(), now))
                session.Queue(*reply,
                              now + std::chrono::milliseconds(std::max(0, m_device.Config().faults.replyDelayMs)));
            continue;
        }
        if (event.kind == CStreamSession::Event::DashReturn) {
            // Only a dash line sets m_dashRecord, and every other line resets it to -1. So only a
            // dash that was the last line gets its '\r', turning "-" into "-\r".
            if (m_dashRecord >= 0 && m_dashRecord < m_receivedLines.size())
                m_receivedLines[m_dashRecord] += '\r';
            continue;
        }
        if (event.kind == CStreamSession::Event::Raw) {
            m_receivedFirmware += event.bytes;
            // Raw bytes are the payload that an earlier answer's rawBytes told the session to
            // expect. They are kept apart and are not recorded as lines.
            Answer(session, m_device.OnRawPayload(event.bytes), now);
            continue;
        }
        m_receivedLines += event.bytes;
        m_dashRecord = event.kind == CStreamSession::Event::Dash ? m_receivedLines.size() - 1 : -1;
        const ControllerFaults& faults = m_device.Config().faults;
        // The flood starts at the first line after lineFlood is set. Nothing in this file sets
        // flooding back to false.
        if (faults.lineFlood && !session.flooding) {
            session.flooding = true;
            session.nextFlood = now;
        }
        // With dropAfterLines 3, the third line ends a TCP connection before it is answered. A
        // serial line cannot be dropped, so it falls silent from that line on.
        if (faults.dropAfterLines > 0 && ++session.linesReceived >= faults.dropAfterLines) {
            if (m_kind == ControllerKind::Network)
                return false;
            session.silenced = true;
        }
        // A device that keeps quiet takes nothing in either.
        if (!StrayBytesFor(session, now))
            continue;
        if (event.kind == CStreamSession::Event::Dash) {
            // A lone dash is echoed as "-" without reaching the device or the shaper.
            session.Queue("-", now + std::chrono::milliseconds(std::max(0, faults.replyDelayMs)));
            continue;
        }
        const CDevice::Answer answer = m_device.OnLine(event.bytes);
        // Tells the session how many of the following bytes are payload and not lines.
        if (answer.rawBytes > 0)
            session.ExpectRaw(answer.rawBytes);
        if (answer.addressChanged && moved)
            *moved = true;
        Answer(session, answer, now);
        // Only the session that sent the named command is closed, and only once its queue has
        // emptied (see ServeStreams).
        if (m_kind == ControllerKind::Network && !faults.closeAfterAnswerTo.isEmpty() &&
            CommandOf(event.bytes) == faults.closeAfterAnswerTo)
            session.closeOnceAnswered = true;
        if (m_device.TakeBootloaderRequest()) {
            // A serial line goes on at once; a network controller's streams
            // end, which waits until they are served.
            if (m_kind == ControllerKind::Serial)
                EnterBootloader();
            else
                m_bootloaderRequested = true;
        }
    }
    return true;
}

void CSimController::Flood(CStreamSession& session, Clock::time_point now)
{
    if (!session.flooding || !Answering(session) || now < session.nextFlood)
        return;
    // A lagging peer skips this tick's lines, but the tick still advances. The flood resumes on
    // schedule once less than 64 KiB is pending.
    if (session.PendingBytes() < kFloodBacklog)
        session.Queue(m_shaper.FloodLines(kFloodLinesPerTick, m_device.Config().faults), now);
    session.nextFlood = now + kFloodInterval;
}

bool CSimController::ServeStreams(Clock::time_point now)
{
    bool moved = false;
    // Each session is read until it reports EAGAIN, so one call takes in everything available.
    char buffer[65536];
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        CStreamSession& session = **it;
        bool alive = true;
        for (;;) {
            const ssize_t got = ::read(session.Fd(), buffer, sizeof buffer);
            if (got > 0) {
                alive = OnInput(session, QByteArray(buffer, int(got)), now, &moved);
                if (!alive) {
                    session.Flush(now); // what was answered before the drop still leaves
                    break;
                }
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // End of a TCP stream, or an error; a terminal stays as it is.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                alive = m_kind == ControllerKind::Serial;
            break;
        }
        if (alive) {
            Flood(session, now);
            Noise(session, now);
            // A false Flush ends a TCP session. A serial session is kept whatever Flush returns.
            alive = session.Flush(now) || m_kind == ControllerKind::Serial;
            // closeAfterAnswerTo closes the connection only after every queued byte, delayed
            // pieces included, has been written.
            if (session.closeOnceAnswered && session.PendingBytes() == 0)
                alive = false;
        }
        // erase returns the following element, so removing a session does not skip the next one.
        it = alive ? it + 1 : m_sessions.erase(it);
        // Sessions after this one are not read on this pass.
        if (moved)
            break; // the caller moves the device, which ends its connections
    }
    // The deferred entry runs after the loop because CloseListener clears m_sessions, which must
    // not happen during the iteration.
    if (m_bootloaderRequested) {
        m_bootloaderRequested = false;
        EnterBootloader();
    }
    return moved;
}

std::optional<CSimController::Clock::time_point> CSimController::NextDue() const
{
    std::optional<Clock::time_point> due;
    // Keeps the earliest of the candidates given and ignores empty ones.
    auto earlier = [&](std::optional<Clock::time_point> next) {
        if (next && (!due || *next < *due))
            due = next;
    };
    for (const auto& session : m_sessions) {
        std::optional<Clock::time_point> next = session->NextDue();
        if (session->flooding && (!next || session->nextFlood < *next))
            next = session->nextFlood;
        // Noise has no schedule of its own, so a noisy session asks to be served within
        // kNoiseInterval of this call.
        const auto nextNoise = Clock::now() + kNoiseInterval;
        if (session->noisy && (!next || nextNoise < *next))
            next = nextNoise;
        earlier(next);
    }
    earlier(m_bootloader.RestartDue());
    // Only the front reply is looked at, since it is the next one SendDueBootloaderReplies sends.
    if (!m_bootloaderReplies.empty())
        earlier(m_bootloaderReplies.front().due);
    return due;
}

QList<QByteArray> CSimController::AnswerDatagram(const QByteArray& datagram, bool* moved)
{
    // Datagrams ignore a session's silenced flag. Only the controller-wide silent fault and the
    // bootloader keep them unanswered.
    if (m_device.Config().faults.silent || m_bootloader.CurrentMode() != CBootloader::Mode::Application)
        return {};
    const QList<QByteArray> lines = m_device.OnDatagramCommand(datagram, moved);
    const QList<QByteArray> datagrams = m_shaper.Datagrams(lines, m_device.Config().faults);
    // The request is taken after the answer is built, so that answer still goes out.
    if (m_device.TakeBootloaderRequest())
        EnterBootloader();
    return datagrams;
}

quint32 CSimController::OwnAddress() const
{
    // A missing or unparsable address gives 0, which PlugIn and Hears treat as no address.
    return ParseIPv4(m_device.Config().address).value_or(0);
}

void CSimController::PlugIn(const std::vector<LocalNetwork>& networks)
{
    const quint32 address = OwnAddress();
    // m_linkAddress is set only when the address lies on a local network. Otherwise it stays 0,
    // and the device hears only datagrams sent to its own address.
    if (address != 0 && OnAnyLink(networks, address))
        m_linkAddress = address;
}

bool CSimController::Hears(quint32 destination, int interfaceIndex, const std::vector<LocalNetwork>& networks) const
{
    const quint32 address = OwnAddress();
    if (address == 0)
        return false;
    if (destination == address)
        return true;
    // Broadcasts count only on the interface of the link found at PlugIn, which is checked with
    // that first address, not the current one.
    if (m_linkAddress == 0 || !OnLink(networks, interfaceIndex, m_linkAddress))
        return false;
    const quint32 mask = ParseIPv4(m_device.Config().mask).value_or(0xFFFFFFFF);
    return destination == INADDR_BROADCAST || destination == (address | ~mask);
}

} // namespace lucor::sim

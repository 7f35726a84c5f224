// The kernel's own terminal interface (termios2) reaches every rate the
// driver offers and saves a port's settings exactly; it cannot share a file
// with the C library's <termios.h>.
#include "platform/SerialLine.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace lucor {

// Kept behind a pointer so the header needs no termios2; Open fills it with the port's settings as
// found, and Close writes them back.
struct CSerialLine::CSavedSettings
{
    termios2 settings;
};

namespace {

// One standard rate and its Bnnn constant for the speed field of c_cflag.
struct RateCode
{
    int rate;
    unsigned code;
};

// Rates with a code of their own; any other goes through BOTHER.
constexpr RateCode RATE_CODES[] = {{1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
                                   {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
                                   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};

// Repeats the call as long as it fails with EINTR, so a signal never shows as a failure; any other
// result is returned as is.
template <typename Call> auto RetryOnSignal(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

// For 115200 the loop finds B115200; for 250000 no entry matches and BOTHER stays, so the kernel
// takes the exact number from c_ispeed and c_ospeed.
void SetBaudRate(termios2& t, int rate)
{
    unsigned code = BOTHER;
    for (const RateCode& known : RATE_CODES) {
        if (known.rate == rate)
            code = known.code;
    }
    // Clearing the input-rate field makes input run at the output rate.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code;
    t.c_ispeed = static_cast<speed_t>(rate);
    t.c_ospeed = static_cast<speed_t>(rate);
}

void SetDataBits(termios2& t, int bits)
{
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Sizes outside 5 to 8 leave the character size as it was, which also keeps sizes[bits - 5]
    // inside the table.
    if (bits < 5 || bits > 8)
        return;
    t.c_cflag = (t.c_cflag & ~CSIZE) | sizes[bits - 5];
}

void SetParity(termios2& t, SerialParity parity)
{
    // All three parity bits are cleared first, so no bit of the previous mode mixes with the new
    // one.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case SerialParity::None:
        break;
    case SerialParity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case SerialParity::Even:
        t.c_cflag |= PARENB;
        break;
    case SerialParity::Mark:
        // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), without it always 0
        // (space).
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SerialParity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
}

// UARTs send one and a half stop bits for 5-bit characters when asked for two.
void SetStopBits(termios2& t, SerialStopBits stopBits)
{
    if (stopBits == SerialStopBits::One)
        t.c_cflag &= ~CSTOPB;
    else
        t.c_cflag |= CSTOPB;
}

void SetFlowControl(termios2& t, SerialFlowControl flow)
{
    // Both kinds are cleared first, so None leaves neither switched on.
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF);
    if (flow == SerialFlowControl::Hardware)
        t.c_cflag |= CRTSCTS;
    else if (flow == SerialFlowControl::XonXoff)
        t.c_iflag |= IXON | IXOFF;
}

// Bytes pass unchanged in both directions, reads return at once with what
// is there, and the modem status lines do not gate the line.
void SetRaw(termios2& t)
{
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

void Apply(termios2& t, const SerialLineSettings& settings)
{
    // Raw mode goes first and the given fields override its bits: XonXoff sets IXON and IXOFF
    // again after SetRaw cleared them.
    SetRaw(t);
    if (settings.baudRate)
        SetBaudRate(t, *settings.baudRate);
    if (settings.dataBits)
        SetDataBits(t, *settings.dataBits);
    if (settings.stopBits)
        SetStopBits(t, *settings.stopBits);
    if (settings.parity)
        SetParity(t, *settings.parity);
    if (settings.flowControl)
        SetFlowControl(t, *settings.flowControl);
}

} // namespace

CSerialLine::CSerialLine() = default;

CSerialLine::~CSerialLine()
{
    Close();
}

bool CSerialLine::Open(const std::string& node, const SerialLineSettings& settings)
{
    // A second Open on an open line fails and leaves the first one as it was.
    if (IsOpen())
        return false;
    // O_NONBLOCK stays on, which is what keeps reads and writes from blocking; O_NOCTTY keeps the
    // port from becoming the process's controlling terminal.
    const int fd = RetryOnSignal([&] { return ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return false;

    auto saved = std::make_unique<CSavedSettings>();
    // Each check below runs only if the one before succeeded: a node that is no character device,
    // a lock held by another open, or a node without terminal settings all close fd.
    struct stat status;
    // The lock is what keeps a second open of a port in use out.
    const bool usable = fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) &&
                        RetryOnSignal([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 &&
                        ioctl(fd, TCGETS2, &saved->settings) == 0;
    if (!usable) {
        ::close(fd);
        return false;
    }

    // The saved copy stays untouched so that Close, or a refused open, can put it back.
    termios2 working = saved->settings;
    Apply(working, settings);
    termios2 applied{};
    // The settings are read back because only an exact rate counts: asked for 250000, a line that
    // reads back 249600 makes Open fail.
    const bool accepted = ioctl(fd, TCSETS2, &working) == 0 && ioctl(fd, TCGETS2, &applied) == 0 &&
                          (!settings.baudRate || applied.c_ospeed == static_cast<speed_t>(*settings.baudRate));
    if (!accepted) {
        // TCSETS2 may have taken effect before the check failed, so the port's own settings go
        // back first.
        ioctl(fd, TCSETS2, &saved->settings);
        ::close(fd);
        return false;
    }

    // Members are set only once every step succeeded, so a failed Open leaves the object closed.
    m_fd = fd;
    m_writeTimeoutPerByte = settings.writeTimeoutPerByte;
    m_saved = std::move(saved);
    return true;
}

void CSerialLine::Close()
{
    if (!IsOpen())
        return;
    // m_saved is set and reset together with m_fd, so it holds the settings found at Open whenever
    // the line is open.
    ioctl(m_fd, TCSETS2, &m_saved->settings);
    ::close(m_fd);
    m_fd = -1;
    m_saved.reset();
}

bool CSerialLine::IsHungUp() const
{
    if (!IsOpen())
        return false;
    pollfd line{m_fd, POLLIN, 0};
    // A zero time-out polls without waiting; POLLHUP and POLLNVAL come back in revents even though
    // only POLLIN was asked for.
    return RetryOnSignal([&] { return poll(&line, 1, 0); }) > 0 && (line.revents & (POLLHUP | POLLNVAL)) != 0;
}

int64_t CSerialLine::QueuedInput() const
{
    int queued = 0;
    // FIONREAD fills an int, which is widened on return.
    if (!IsOpen() || ioctl(m_fd, FIONREAD, &queued) != 0)
        return -1;
    return queued;
}

int64_t CSerialLine::Read(char* data, int64_t maxSize)
{
    if (!IsOpen() || maxSize < 0)
        return -1;
    const ssize_t got = RetryOnSignal([&] { return ::read(m_fd, data, static_cast<size_t>(maxSize)); });
    // On this non-blocking descriptor an empty queue is EAGAIN, returned as 0 rather than as a
    // failure.
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    return got;
}

int64_t CSerialLine::Write(const char* data, int64_t size)
{
    if (!IsOpen() || size < 0)
        return -1;
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole write: at 2 ms per byte, 100 bytes get 200 ms in total,
    // however many partial writes it takes.
    const bool limited = m_writeTimeoutPerByte > 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(limited ? m_writeTimeoutPerByte * static_cast<uint64_t>(size) : 0);
    int64_t written = 0;
    while (written < size) {
        const ssize_t sent =
            RetryOnSignal([&] { return ::write(m_fd, data + written, static_cast<size_t>(size - written)); });
        // A partial write carries on with the rest.
        if (sent > 0) {
            written += sent;
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // The driver's buffer is full: wait for room, within the time-out.
        int waitMs = -1;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Out of time: the bytes written so far are returned, which may be fewer than size.
            if (left <= 0)
                break;
            // Capped at 1000000 ms, about 16.7 minutes, to fit poll's int; without a limit, -1
            // waits until there is room.
            waitMs = left > 1000000 ? 1000000 : static_cast<int>(left);
        }
        pollfd room{m_fd, POLLOUT, 0};
        const int ready = RetryOnSignal([&] { return poll(&room, 1, waitMs); });
        // An error or hang-up ends the write with -1, even when some bytes already went out.
        if (ready < 0 || (room.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
    }
    return written;
}

bool CSerialLine::Drain()
{
    // Equivalent of tcdrain(): TCSBRK with a non-zero argument sends no break.
    return IsOpen() && RetryOnSignal([&] { return ioctl(m_fd, TCSBRK, 1); }) == 0;
}

} // namespace lucor

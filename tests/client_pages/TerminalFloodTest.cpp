// The test terminal under more datagrams than it can show at once: the window
// keeps answering, what it shows is in the order sent, and the view does not
// grow without end. The terminal sends, so this program runs only inside a
// private network namespace.
#include "CDatagramFlood.h"
#include "ClientTestSupport.h"
#include "PrivateSerialFolder.h"

#include "tools/CUdpDlg.h"

#include <QDir>
#include <QHostAddress>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lucor::test {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the paints of a widget while a condition holds.
class CPaintCount : public QObject
{
public:
    explicit CPaintCount(std::function<bool()> counting) : m_counting(std::move(counting)) {}
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_counting())
            ++m_count;
        return false;
    }

private:
    std::function<bool()> m_counting;
    int m_count = 0;
};

class TerminalFlood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(noPorts.IsValid());
        ASSERT_TRUE(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
        terminal = std::make_unique<CUdpDlg>(nullptr, "127.0.0.1");
        terminal->show();
        // The terminal's port, from a datagram that it sends to the peer.
        terminal->m_port->setText(QString::number(peer.localPort()));
        terminal->m_message->setPlainText("hello");
        QTest::mouseClick(terminal->m_sendButton, Qt::LeftButton);
        ASSERT_TRUE(peer.waitForReadyRead(ScaledMs(3000)));
        terminalPort = peer.receiveDatagram().senderPort();
    }
    void TearDown() override { terminal.reset(); }

    QTextDocument& View() const { return *terminal->m_received->document(); }
    QString LastLine() const { return View().lastBlock().text(); }
    // Sends until the terminal shows it as its last line: everything sent
    // before it has been shown then.
    bool ShowsAtLast(const QByteArray& marker)
    {
        return WaitUntil(
            [&] {
                peer.writeDatagram(marker, QHostAddress(QHostAddress::LocalHost), terminalPort);
                return WaitUntil([&] { return LastLine() == QString::fromLatin1(marker); }, 200);
            },
            10000);
    }

    // No serial port of the machine is listed.
    CPrivateSerialFolder noPorts;
    QUdpSocket peer;
    std::unique_ptr<CUdpDlg> terminal;
    quint16 terminalPort = 0;
};

// Bursts of more datagrams than one turn of the event loop shows: each one
// once, in the order sent, below its sender line.
TEST_F(TerminalFlood, EveryDatagramOfBurstsLargerThanATurnIsShownInOrder)
{
    constexpr int kBursts = 8;
    constexpr int kBurst = 200;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int k = 0; k < kBurst; ++k)
            peer.writeDatagram(QByteArray::number(burst * kBurst + k), QHostAddress(QHostAddress::LocalHost),
                               terminalPort);
        ASSERT_TRUE(WaitUntil([&] { return LastLine() == QString::number((burst + 1) * kBurst - 1); }))
            << "burst " << burst << " ends with " << LastLine().toStdString();
    }
    QStringList expected;
    const QString sender = QStringLiteral("[Received from IP Address:127.0.0.1, UDP Port:%1]").arg(peer.localPort());
    for (int n = 0; n < kBursts * kBurst; ++n)
        expected << sender << QString::number(n);
    EXPECT_TRUE(terminal->m_received->toPlainText() == expected.join('\n'));
}

// A flood of numbered datagrams from three senders, longer than the view
// holds: the window repaints, fires a timer and takes a click while it lasts;
// each sender's datagrams are shown in the order sent (those the system
// dropped on the way aside); the view keeps no more than its most, and no
// history of what it dropped.
TEST_F(TerminalFlood, AFloodLeavesTheWindowAnsweringAndTheViewInOrderAndBounded)
{
    const std::chrono::milliseconds floodTime(4000);
    const Clock::time_point floodEnd = Clock::now() + floodTime;
    QTimer timer; // also the context of every connection below
    qint64 shownCharacters = 0;
    QObject::connect(&View(), &QTextDocument::contentsChange, &timer,
                     [&](int, int, int added) { shownCharacters += added; });
    // Only what happens in the flood's second half counts, once it is being
    // shown, and not too near its end.
    const auto flooding = [&] {
        const Clock::time_point now = Clock::now();
        return shownCharacters > 0 && now > floodEnd - floodTime / 2 && now < floodEnd - std::chrono::milliseconds(200);
    };

    CPaintCount paints(flooding);
    terminal->m_received->viewport()->installEventFilter(&paints);
    int ticks = 0;
    bool clickPosted = false;
    bool clickedDuringFlood = false;
    QPushButton* clear = terminal->m_clearRecievedWindow;
    QObject::connect(clear, &QPushButton::clicked, &timer,
                     [&] { clickedDuringFlood = clickedDuringFlood || flooding(); });
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!flooding())
            return;
        ++ticks;
        if (clickPosted)
            return;
        // As the window system would deliver it: through the event queue.
        clickPosted = true;
        const QPoint centre = clear->rect().center();
        const QPoint global = clear->mapToGlobal(centre);
        QCoreApplication::postEvent(clear, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                           Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(clear, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                           Qt::NoButton, Qt::NoModifier));
    });
    timer.start();
    {
        CDatagramFlood flood("127.0.0.1", "127.0.0.1", terminalPort, floodTime, 3, std::string(16, 'x'), 0, true);
        QTest::qWait(static_cast<int>(floodTime.count()));
    }
    timer.stop();
    ASSERT_TRUE(ShowsAtLast("end"));

    EXPECT_GE(ticks, 5);
    EXPECT_GE(paints.Count(), 5);
    EXPECT_TRUE(clickedDuringFlood);

    ASSERT_GT(shownCharacters, CUdpDlg::kMostShownCharacters) << "the flood never filled the view";
    EXPECT_LE(View().characterCount(), CUdpDlg::kMostShownCharacters);
    EXPECT_EQ(View().availableUndoSteps(), 0);

    const QRegularExpression numbered(QStringLiteral("^(\\d):(\\d+):x{16}$"));
    std::map<int, long> lastNumber;
    int datagrams = 0;
    for (QTextBlock block = View().firstBlock(); block.isValid(); block = block.next()) {
        const QRegularExpressionMatch match = numbered.match(block.text());
        if (!match.hasMatch())
            continue;
        ++datagrams;
        const int sender = match.captured(1).toInt();
        const long number = match.captured(2).toLong();
        if (lastNumber.count(sender)) {
            EXPECT_GT(number, lastNumber[sender]) << "sender " << sender;
        }
        lastNumber[sender] = number;
        // Each below its sender line, unless the line went with the oldest.
        if (block != View().firstBlock()) {
            EXPECT_TRUE(block.previous().text().startsWith("[Received from IP Address:127.0.0.1, UDP Port:"))
                << block.previous().text().toStdString();
        }
    }
    EXPECT_GT(datagrams, 0);
}

// One socket of the terminal: its descriptor and where a peer reaches it.
struct TerminalSocket
{
    int descriptor = -1;
    QHostAddress address;
    quint16 port = 0;
};

// The descriptor of this process's UDP socket bound to the address and
// port (any port when 0); -1 when there is none.
int BoundUdpDescriptor(const QHostAddress& address, quint16 port)
{
    for (const QString& entry : QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = entry.toInt();
        int type = 0;
        socklen_t size = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_DGRAM)
            continue;
        sockaddr_in own{};
        size = sizeof own;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0 || own.sin_family != AF_INET)
            continue;
        if (QHostAddress(ntohl(own.sin_addr.s_addr)) == address && (port == 0 || ntohs(own.sin_port) == port))
            return fd;
    }
    return -1;
}

quint16 PortOf(int descriptor)
{
    sockaddr_in own{};
    socklen_t size = sizeof own;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&own), &size);
    return ntohs(own.sin_port);
}

// Datagrams waiting at a descriptor, taken from it.
int TakeWaiting(int descriptor)
{
    int taken = 0;
    char byte = 0;
    while (recv(descriptor, &byte, sizeof byte, MSG_DONTWAIT) >= 0)
        ++taken;
    return taken;
}

// Datagrams waiting at each of the terminal's sockets when its event loop
// next runs: its own socket, then one per local address in the order it
// reads them.
struct WaitingCase
{
    const char* name;
    std::vector<int> counts;
};

void PrintTo(const WaitingCase& waiting, std::ostream* out)
{
    *out << waiting.name;
}

class TerminalSockets : public TerminalFlood, public ::testing::WithParamInterface<WaitingCase>
{
protected:
    // The terminal's own socket takes what comes to its port on loopback;
    // each per-address socket is bound to its address and a free port, in
    // the order of the system's interfaces.
    void FindSockets()
    {
        TerminalSocket own{BoundUdpDescriptor(QHostAddress(QHostAddress::AnyIPv4), terminalPort),
                           QHostAddress(QHostAddress::LocalHost), terminalPort};
        ASSERT_GE(own.descriptor, 0) << "the terminal's own socket is not bound to the any-address";
        sockets.push_back(own);
        for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
                const QHostAddress address = entry.ip();
                if (address == QHostAddress::LocalHost || address.protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                const int descriptor = BoundUdpDescriptor(address, 0);
                ASSERT_GE(descriptor, 0) << "no socket of the terminal at " << address.toString().toStdString();
                sockets.push_back(TerminalSocket{descriptor, address, PortOf(descriptor)});
            }
        }
        // Room for every datagram of a case, so that none is dropped on the way.
        const int buffer = 1 << 20;
        for (const TerminalSocket& socket : sockets)
            ASSERT_EQ(setsockopt(socket.descriptor, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
    }

    std::vector<TerminalSocket> sockets;
};

// However many wait at which of its sockets, each is shown once, in the
// order it was sent there, even when a turn ends at its most with one
// socket emptied and the rest waiting at another that has already signalled;
// and every socket is heard afterwards.
TEST_P(TerminalSockets, EveryWaitingDatagramIsShownOnceInOrder)
{
    const std::vector<int>& counts = GetParam().counts;
    ASSERT_NO_FATAL_FAILURE(FindSockets());
    ASSERT_GE(sockets.size(), counts.size()) << "the namespace has too few local addresses";

    // All of them before the terminal's event loop runs again.
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    int total = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
        for (int n = 0; n < counts[s]; ++n) {
            const QByteArray bytes = "s" + QByteArray::number(int(s)) + ":" + QByteArray::number(n);
            ASSERT_EQ(sender.writeDatagram(bytes, sockets[s].address, sockets[s].port), bytes.size());
        }
        total += counts[s];
    }

    const QRegularExpression numbered(QStringLiteral("^s(\\d+):(\\d+)$"));
    std::vector<std::vector<int>> shown(counts.size());
    const auto collect = [&] {
        for (std::vector<int>& numbers : shown)
            numbers.clear();
        int all = 0;
        for (QTextBlock block = View().firstBlock(); block.isValid(); block = block.next()) {
            const QRegularExpressionMatch match = numbered.match(block.text());
            if (!match.hasMatch())
                continue;
            const size_t s = match.captured(1).toUInt();
            if (s < shown.size())
                shown[s].push_back(match.captured(2).toInt());
            ++all;
        }
        return all;
    };
    const bool allShown = WaitUntil([&] { return collect() >= total; }, 3000);
    collect();
    for (size_t s = 0; s < counts.size(); ++s) {
        // What the socket received: what was shown and what still waits there.
        const int waiting = TakeWaiting(sockets[s].descriptor);
        const std::string where = "socket " + std::to_string(s) + " at " + sockets[s].address.toString().toStdString();
        EXPECT_EQ(int(shown[s].size()) + waiting, counts[s]) << where << ": not all arrived";
        EXPECT_EQ(int(shown[s].size()), counts[s]) << where << ": " << waiting << " still waiting unshown";
        for (size_t k = 0; k < shown[s].size(); ++k) {
            EXPECT_EQ(shown[s][k], int(k)) << where;
            if (shown[s][k] != int(k))
                break;
        }
    }
    ASSERT_TRUE(allShown);

    // Each socket is still heard afterwards, alone: also one whose signal
    // came after another turn had taken its datagrams.
    for (size_t s = 0; s < sockets.size(); ++s) {
        const QByteArray probe = "probe " + QByteArray::number(int(s));
        ASSERT_EQ(sender.writeDatagram(probe, sockets[s].address, sockets[s].port), probe.size());
        EXPECT_TRUE(WaitUntil([&] { return LastLine() == QString::fromLatin1(probe); }, 3000))
            << "socket " << s << " at " << sockets[s].address.toString().toStdString() << " no longer heard";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waiting, TerminalSockets,
    ::testing::Values(WaitingCase{"TwoTurnsAtTheOwnOneBehindTheFirstAddress", {256, 5}},
                      WaitingCase{"TwoTurnsAtTheOwnOneBehindBothAddresses", {256, 5, 5}},
                      WaitingCase{"TwoTurnsAtTheFirstAddressOneBehindTheSecond", {0, 256, 5}},
                      WaitingCase{"OneTurnEachAtTwoAndSomeAtTheThird", {128, 128, 3}},
                      WaitingCase{"OneTurnAtTheOwnSomeBehind", {128, 5}},
                      WaitingCase{"AFewAtTheOwnTwoTurnsBehind", {5, 256}},
                      WaitingCase{"AFewAtTheFirstAddressOnly", {0, 3}},
                      WaitingCase{"AFewAtEach", {5, 3, 3}}),
    [](const ::testing::TestParamInfo<WaitingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace lucor::test

// The test terminal under more datagrams than it can show at once: the window
// keeps answering, what it shows is in the order sent, and the view does not
// grow without end. The terminal sends, so this program runs only inside a
// private network namespace.
#include "CDatagramFlood.h"
#include "ClientTestSupport.h"
#include "PrivateSerialFolder.h"

#include "tools/CUdpDlg.h"

#include <QHostAddress>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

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

} // namespace
} // namespace lucor::test

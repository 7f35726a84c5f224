// The serial port over pseudo-terminals.
#include "SerialFolder.h"
#include "TimeBounds.h"

#include "api/CLucorAPI.h"
#include "connections/CSerialPort.h"
#include "platform/SerialPortNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <thread>

using namespace lucor;
using namespace lucor::test;

namespace {

using SerialPortTest = SerialFolderTest;

// COM33 is the first USB adapter, ttyUSB0.
const QString PORT = "COM33";
const QString NODE = "ttyUSB0";

// What another program may have left on the line.
void SetLine(int fd, speed_t speed, tcflag_t size, tcflag_t parity, tcflag_t local = 0)
{
    termios t;
    tcgetattr(fd, &t);
    cfsetspeed(&t, speed);
    // Clearing size, parity enable and odd before setting the new bits keeps earlier values from
    // combining with them; local flags such as ICANON and ECHO are only added.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD)) | size | parity;
    t.c_lflag |= local;
    tcsetattr(fd, TCSANOW, &t);
}

} // namespace

TEST_F(SerialPortTest, OpensWritesReadsAndCloses)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    EXPECT_EQ(port.GetPortName(), PORT);
    EXPECT_FALSE(port.IsOpen());
    // Each Open here passes a time in seconds, 0.5 s.
    ASSERT_TRUE(port.Open(0.5));
    EXPECT_TRUE(port.IsOpen());

    EXPECT_EQ(port.Write("RV\r"), 3);
    EXPECT_EQ(line->Receive(3), QByteArray("RV\r"));

    // Splitting at the "\r" leaves the "\n" as the next byte; Peek shows it without taking it.
    line->Send("VV#Norvake#NWLUX\r\nV!\r");
    ASSERT_TRUE(port.WaitForReadyRead(0.5));
    QString text;
    EXPECT_TRUE(CLucorAPI::ReadUntil(&port, text, "\r\n"));
    EXPECT_EQ(text, "VV#Norvake#NWLUX\r");
    EXPECT_EQ(port.Peek(1), QByteArray("\n"));

    port.Close(1.0);
    EXPECT_FALSE(port.IsOpen());
    // Closing leaves nothing to read.
    EXPECT_EQ(port.BytesAvailable(), 0);
}

// COM34 maps to ttyUSB1, which the folder lacks; COM97 and COM0 map to no node; a bare node name
// is no port name.
TEST_F(SerialPortTest, PortsWithoutALineDoNotOpen)
{
    // COM34 has no node in the folder; COM97 maps to none at all.
    for (const QString& name : {QString("COM34"), QString("COM97"), QString("COM0"), QString("ttyUSB0")}) {
        CSerialPort port(name, SERIAL_SETTINGS_9600_8N1);
        EXPECT_FALSE(port.Open(0.5)) << name.toStdString();
    }
    // A regular file gives COM34 a node, but not a terminal, so Open still fails.
    QFile file(folder.Path() + "/ttyUSB1");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CSerialPort notATerminal("COM34", SERIAL_SETTINGS_9600_8N1);
    EXPECT_FALSE(notATerminal.Open(0.5));
}

TEST_F(SerialPortTest, OpenDropsStaleInput)
{
    auto line = Line(NODE);
    // 2048 bytes wait on the slave before the port is opened; Open must discard them, quickly and
    // entirely, so that only the reply sent after it is read.
    ASSERT_TRUE(line->SendQueued(QByteArray(2048, 's'), ScaledMs(5000)));
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(port.Open(0.5));
    EXPECT_LT(clock.elapsed(), ScaledMs(1500));
    EXPECT_EQ(port.BytesAvailable(), 0);

    line->Send("*#1\r");
    EXPECT_TRUE(port.WaitForReadyRead(0.5));
    EXPECT_EQ(port.ReadAll(), QByteArray("*#1\r"));
}

// A line cut on one connection is no part of the next one's input.
TEST_F(SerialPortTest, ANewConnectionCutsNoLineOfTheOldOne)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    line->Send(QByteArray(1024, 'x'));
    QElapsedTimer clock;
    clock.start();
    // Waiting until all 1024 bytes are held makes ReadUntil see a full look-ahead and begin a cut,
    // rather than a partial line it would wait on.
    while (port.BytesAvailable() < 1024 && clock.elapsed() < ScaledMs(2000))
        port.WaitForReadyRead(0.02);
    QString text;
    EXPECT_FALSE(CLucorAPI::ReadUntil(&port, text, "\r"));
    ASSERT_FALSE(port.CutLineEnds().isEmpty());

    // Closing and opening again ends the cut, so "A!\r" reads as a whole line and not as the tail
    // of the old one.
    port.Close(1.0);
    ASSERT_TRUE(port.Open(0.5));
    line->Send("A!\r");
    ASSERT_TRUE(port.WaitForReadyRead(ScaledMs(1000) / 1000.0));
    EXPECT_TRUE(CLucorAPI::ReadUntil(&port, text, "\r"));
    EXPECT_EQ(text, "A!\r");
}

TEST_F(SerialPortTest, OpeningAnOpenPortDrainsButDoesNotReconfigure)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    // The line is changed to 4800 behind the open port's back.
    SetLine(line->SlaveFd(), B4800, CS8, 0);
    ASSERT_TRUE(line->SendQueued("stale", ScaledMs(5000)));
    // A second Open of an open port drops the waiting "stale" but leaves the speed at 4800, not
    // the 9600 of its settings.
    EXPECT_TRUE(port.Open(0.5));
    EXPECT_EQ(port.BytesAvailable(), 0);
    EXPECT_EQ(ReadLineState(line->SlaveFd()).speed, 4800u);
}

TEST_F(SerialPortTest, APortInUseCannotBeOpenedAgain)
{
    auto line = Line(NODE);
    CSerialPort first(PORT, SERIAL_SETTINGS_9600_8N1);
    CSerialPort second(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(first.Open(0.5));
    // A second port object cannot take a line the first holds; once the first closes, it can.
    EXPECT_FALSE(second.Open(0.5));
    EXPECT_FALSE(second.IsOpen());
    first.Close(1.0);
    EXPECT_TRUE(second.Open(0.5));
}

TEST_F(SerialPortTest, CloseRestoresTheSettingsThePortHad)
{
    auto line = Line(NODE);
    // The line starts as another program may leave it: 4800 baud, 7 bits, parity, canonical mode
    // with echo.
    SetLine(line->SlaveFd(), B4800, CS7, PARENB, ICANON | ECHO);
    const LineState before = ReadLineState(line->SlaveFd());

    CSerialPort port(PORT, SERIAL_SETTINGS_115200_8N1);
    ASSERT_TRUE(port.Open(0.5));
    // While open, the line runs at 115200 with 8 bits, no parity and no canonical mode or echo.
    const LineState open = ReadLineState(line->SlaveFd());
    EXPECT_EQ(open.speed, 115200u);
    EXPECT_EQ(open.cflag & CSIZE, static_cast<unsigned>(CS8));
    EXPECT_EQ(open.cflag & PARENB, 0u);
    EXPECT_EQ(open.lflag & (ICANON | ECHO), 0u);

    port.Close(1.0);
    const LineState after = ReadLineState(line->SlaveFd());
    // Close puts back each field recorded before the open.
    EXPECT_EQ(after.speed, before.speed);
    EXPECT_EQ(after.cflag, before.cflag);
    EXPECT_EQ(after.iflag, before.iflag);
    EXPECT_EQ(after.lflag, before.lflag);
}

TEST(SerialPortSettingsTest, CodesBecomeLineSettings)
{
    using P = SerialParity;
    using S = SerialStopBits;
    using F = SerialFlowControl;
    const struct
    {
        SerialPortSettings settings;
        int baud;
        int dataBits;
        P parity;
        S stopBits;
        F flow;
        uint64_t perByte;
    } cases[] = {
        {{12, 3, 0, 0, 0, 0, 0}, 9600, 8, P::None, S::One, F::None, 0},
        {{19, 3, 0, 0, 0, 0, 0}, 115200, 8, P::None, S::One, F::None, 0},
        {{8, 0, 1, 1, 1, 0, 100}, 1200, 5, P::Odd, S::OneAndHalf, F::Hardware, 100},
        {{9, 1, 2, 2, 2, 2, 5}, 1200, 6, P::Even, S::Two, F::XonXoff, 2005},
        {{10, 2, 3, 0, 0, 0, 0}, 2400, 7, P::Mark, S::One, F::None, 0},
        {{11, 3, 4, 0, 0, 0, 0}, 4800, 8, P::Space, S::One, F::None, 0},
        {{13, 3, 0, 0, 0, 0, 0}, 14400, 8, P::None, S::One, F::None, 0},
        {{14, 3, 0, 0, 0, 0, 0}, 19200, 8, P::None, S::One, F::None, 0},
        {{15, 3, 0, 0, 0, 0, 0}, 38400, 8, P::None, S::One, F::None, 0},
        {{16, 3, 0, 0, 0, 0, 0}, 56000, 8, P::None, S::One, F::None, 0},
        {{17, 3, 0, 0, 0, 0, 0}, 57600, 8, P::None, S::One, F::None, 0},
        {{20, 3, 0, 0, 0, 0, 0}, 128000, 8, P::None, S::One, F::None, 0},
        {{21, 3, 0, 0, 0, 0, 0}, 256000, 8, P::None, S::One, F::None, 0},
    };
    for (const auto& c : cases) {
        const SerialLineSettings line = ToSerialLineSettings(c.settings);
        EXPECT_EQ(line.baudRate, c.baud);
        EXPECT_EQ(line.dataBits, c.dataBits) << c.baud;
        EXPECT_EQ(line.parity, c.parity) << c.baud;
        EXPECT_EQ(line.stopBits, c.stopBits) << c.baud;
        EXPECT_EQ(line.flowControl, c.flow) << c.baud;
        EXPECT_EQ(line.writeTimeoutPerByte, c.perByte) << c.baud;
    }
    // Flow code 3 gives no flow control value at all rather than a wrong one.
    EXPECT_FALSE(ToSerialLineSettings({12, 3, 0, 0, 3, 0, 0}).flowControl.has_value());
}

// Pseudo-terminals take rates, stop bits, flow control and the mark/space
// and odd flags, but keep 8 data bits and no parity enable whatever is set.
TEST_F(SerialPortTest, SettingsReachTheLine)
{
    const struct
    {
        SerialPortSettings settings;
        unsigned long speed;
        tcflag_t cflagMask;
        tcflag_t cflag;
        tcflag_t iflagMask;
        tcflag_t iflag;
    } cases[] = {
        {{19, 3, 0, 0, 0, 0, 0}, 115200, PARODD | CMSPAR | CSTOPB | CRTSCTS, 0, IXON | IXOFF, 0},
        {{8, 3, 0, 0, 0, 0, 0}, 1200, 0, 0, 0, 0},
        {{9, 3, 0, 0, 0, 0, 0}, 1200, 0, 0, 0, 0},
        {{13, 3, 0, 0, 0, 0, 0}, 14400, 0, 0, 0, 0},
        {{16, 3, 0, 0, 0, 0, 0}, 56000, 0, 0, 0, 0},
        {{21, 3, 0, 0, 0, 0, 0}, 256000, 0, 0, 0, 0},
        {{12, 3, 1, 0, 0, 0, 0}, 9600, PARODD | CMSPAR, PARODD, 0, 0},
        {{12, 3, 2, 0, 0, 0, 0}, 9600, PARODD | CMSPAR, 0, 0, 0},
        {{12, 3, 3, 0, 0, 0, 0}, 9600, PARODD | CMSPAR, PARODD | CMSPAR, 0, 0},
        {{12, 3, 4, 0, 0, 0, 0}, 9600, PARODD | CMSPAR, CMSPAR, 0, 0},
        {{12, 3, 0, 2, 0, 0, 0}, 9600, CSTOPB, CSTOPB, 0, 0},
        {{12, 3, 0, 0, 1, 0, 0}, 9600, CRTSCTS, CRTSCTS, IXON | IXOFF, 0},
        {{12, 3, 0, 0, 2, 0, 0}, 9600, CRTSCTS, 0, IXON | IXOFF, IXON | IXOFF},
    };
    auto line = Line(NODE);
    // One pseudo-terminal serves all rows, so each row reads the settings its own port set on the
    // same slave.
    for (const auto& c : cases) {
        CSerialPort port(PORT, c.settings);
        ASSERT_TRUE(port.Open(0.5)) << c.speed;
        const LineState state = ReadLineState(line->SlaveFd());
        EXPECT_EQ(state.speed, c.speed);
        EXPECT_EQ(state.cflag & c.cflagMask, c.cflag) << c.speed << " " << c.settings.parity;
        EXPECT_EQ(state.iflag & c.iflagMask, c.iflag) << c.speed << " " << c.settings.flowControl;
    }
}

TEST_F(SerialPortTest, UnknownCodesAreACallersError)
{
    // The threadsafe style runs each death case in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto line = Line(NODE);
    const struct
    {
        SerialPortSettings settings;
        const char* assertion;
    } cases[] = {{{18, 3, 0, 0, 0, 0, 0}, "rate != 0"},
                 {{12, 4, 0, 0, 0, 0, 0}, "dataBitsKnown"},
                 {{12, 3, 5, 0, 0, 0, 0}, "parityKnown"},
                 {{12, 3, 0, 3, 0, 0, 0}, "stopBitsKnown"}};
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                CSerialPort port(PORT, c.settings);
                port.Open(0.5);
            },
            c.assertion);
    }
}

TEST_F(SerialPortTest, ReadTakesNoMoreThanAsked)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    line->Send("0123456789");
    EXPECT_EQ(port.BytesAvailable(), 10);
    // Read(3) takes "012" and leaves 7 bytes; Read(100) returns only those 7, and a further Read
    // returns nothing.
    EXPECT_EQ(port.Read(3), QByteArray("012"));
    EXPECT_EQ(port.BytesAvailable(), 7);
    EXPECT_EQ(port.Read(100), QByteArray("3456789"));
    EXPECT_TRUE(port.Read(100).isEmpty());
}

TEST_F(SerialPortTest, WaitForReadyReadPollsEveryTwentyMilliseconds)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    const struct
    {
        double seconds;
        qint64 least;
        qint64 most;
    } silent[] = {{0.05, 55, 200}, {0.1, 95, 250}};
    for (const auto& c : silent) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(port.WaitForReadyRead(c.seconds));
        EXPECT_GE(clock.elapsed(), c.least) << c.seconds;
        EXPECT_LE(clock.elapsed(), ScaledMs(c.most)) << c.seconds;
    }
    // No wait at all: fifty of them take less than one poll each would.
    QElapsedTimer zeroWaits;
    zeroWaits.start();
    // A zero wait does not poll at all, so fifty of them stay well under fifty polls' time.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(port.WaitForReadyRead(0.0));
    EXPECT_LT(zeroWaits.elapsed(), ScaledMs(250)) << "not 50 polls of 20 ms";

    // The byte comes 50 ms into a 5 s wait, which must return soon after it.
    std::thread device([&line] {
        usleep(50000);
        line->Send("+");
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(port.WaitForReadyRead(5.0));
    EXPECT_LT(clock.elapsed(), ScaledMs(500)) << "as the byte came, not after the wait's time";
    device.join();
    // The byte is still unread, so even a zero wait reports input ready.
    EXPECT_TRUE(port.WaitForReadyRead(0.0));
}

// A line begun gets its time to end, as on TCP: bytes already held do not
// cut the reader's waits short. Should the end come later still, the read
// fails only once it has waited.
TEST_F(SerialPortTest, ALineBegunIsGivenItsWaitsToEnd)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    // "VV#Nor" is held before the read starts; its line end comes from a thread 5 ms later.
    ASSERT_TRUE(line->SendQueued("VV#Nor"));
    std::thread device([&line] {
        usleep(5000);
        line->Send("vake\r");
    });
    QElapsedTimer clock;
    clock.start();
    QString text;
    const bool read = CLucorAPI::ReadUntil(&port, text, "\r");
    const qint64 waited = clock.elapsed();
    device.join();
    if (read)
        EXPECT_EQ(text, "VV#Norvake\r");
    else
        EXPECT_GE(waited, 40) << "returned at once on the bytes it had looked at";
}

TEST_F(SerialPortTest, AHeldLineTakesAWriteNoLongerThanItsTimeout)
{
    auto line = Line(NODE);
    // XON/XOFF, 5 ms per byte.
    CSerialPort port(PORT, {12, 3, 0, 0, 2, 0, 5});
    ASSERT_TRUE(port.Open(0.5));
    // XOFF from the device holds the port's output, so a write of four bytes at 5 ms each gives up
    // and reports 0 bytes written.
    line->Send("\x13");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(port.Write("abcd"), 0);
    EXPECT_LT(clock.elapsed(), ScaledMs(500));
    // XON releases the line, and the next write goes through whole.
    line->Send("\x11");
    EXPECT_EQ(port.Write("ok"), 2);
    EXPECT_EQ(line->Receive(2), QByteArray("ok"));
}

TEST_F(SerialPortTest, WriteToAHungUpLineFails)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    // Closing the master hangs the line up: a write then fails with -1 and a read finds nothing.
    line->CloseMaster();
    EXPECT_EQ(port.Write("+\r"), -1);
    EXPECT_TRUE(port.Read(10).isEmpty());
}

// A line that hung up is no longer open: an exchange on it ends at once, and
// opening the port again reaches the line plugged in under its name.
TEST_F(SerialPortTest, AHungUpLineIsNoLongerOpen)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    line->CloseMaster();
    EXPECT_FALSE(port.IsOpen());
    QElapsedTimer clock;
    clock.start();
    // On a line no longer open, fifty tries of 0.1 s end at once instead of taking five seconds.
    EXPECT_FALSE(CLucorAPI::SendAndWait(50, 0.1, &port, "+\r", "+"));
    EXPECT_LT(clock.elapsed(), ScaledMs(500)) << "not 50 attempts of 0.1 s";

    line.reset();
    // The old link must be removed before a new pair can be linked under the same name.
    ASSERT_TRUE(QFile::remove(folder.Path() + "/" + NODE));
    line = Line(NODE);
    ASSERT_TRUE(port.Open(0.5));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Write("ok"), 2);
    EXPECT_EQ(line->Receive(2), QByteArray("ok"));
}

TEST_F(SerialPortTest, SendAndWaitWithADevice)
{
    auto line = Line(NODE);
    CSerialPort port(PORT, SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(port.Open(0.5));
    // The device answers "*\r" with "*#1\r", and the matched reply stays readable afterwards.
    std::thread device([&line] {
        if (line->Receive(2) == "*\r")
            line->Send("*#1\r");
    });
    EXPECT_TRUE(CLucorAPI::SendAndWait(3, 0.5, &port, "*\r", "*#1"));
    device.join();
    QString text;
    EXPECT_TRUE(CLucorAPI::ReadUntil(&port, text, "\r\n"));
    EXPECT_EQ(text, "*#1\r");
}

TEST_F(SerialPortTest, EnumerationListsThePortsPresent)
{
    auto first = Line("ttyS0");
    // ttyS0 and ttyS2 are listed as COM1 and COM3; a regular file, a link to nothing, a folder and
    // ttyS32, past the 32 ttyS numbers, are not.
    auto third = Line("ttyS2");
    // Not character devices, or no line: never listed.
    QFile file(folder.Path() + "/ttyUSB5");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::link(folder.Path() + "/missing", folder.Path() + "/ttyACM0");
    QDir(folder.Path()).mkdir("ttyACM1");
    // Beyond the map.
    auto unmapped = Line("ttyS32");

    // A port in use is listed all the same and left as it is.
    CSerialPort held("COM3", SERIAL_SETTINGS_9600_8N1);
    ASSERT_TRUE(held.Open(0.5));
    // A port held open is listed too, and still reads its input afterwards.
    EXPECT_EQ(CSerialPort::EnumeratePorts(), (QStringList{"COM1", "COM3"}));
    EXPECT_TRUE(held.IsOpen());
    third->Send("x");
    EXPECT_EQ(held.ReadAll(), QByteArray("x"));
}

TEST_F(SerialPortTest, EnumerationOfAnEmptyFolderIsEmpty)
{
    EXPECT_TRUE(CSerialPort::EnumeratePorts().isEmpty());
}

TEST(SerialPortNamesTest, NamesMapOntoNodes)
{
    // COM1 to COM32 map to ttyS0 to ttyS31, COM33 to COM64 to ttyUSB0 to ttyUSB31, and COM65 to
    // COM96 to ttyACM0 to ttyACM31; a number outside 1 to 96, a leading zero, lowercase, a sign, a
    // space, path characters or an overflowing number maps to no node.
    qputenv("LUCOR_SERIAL_DIR", "/lines");
    const struct
    {
        const char* name;
        const char* node;
    } cases[] = {
        {"COM1", "/lines/ttyS0"},
        {"COM32", "/lines/ttyS31"},
        {"COM33", "/lines/ttyUSB0"},
        {"COM64", "/lines/ttyUSB31"},
        {"COM65", "/lines/ttyACM0"},
        {"COM96", "/lines/ttyACM31"},
        {"COM97", ""},
        {"COM255", ""},
        {"COM256", ""},
        {"COM0", ""},
        {"COM01", ""},
        {"com1", ""},
        {"COM+1", ""},
        {"COM1/../../etc/passwd", ""},
        {"COM", ""},
        {"", ""},
        {"COM 1", ""},
        {"COM4294967297", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialPortNode(c.name), c.node) << c.name;
    // Without the variable, nodes are looked for under /dev.
    qunsetenv("LUCOR_SERIAL_DIR");
    EXPECT_EQ(SerialPortNode("COM2"), "/dev/ttyS1");
}

TEST_F(SerialFolderTest, APortWhoseKernelTypeReadsZeroHasNoUart)
{
    auto line = Line("ttyS0");
    struct stat status;
    ASSERT_EQ(stat(line->SlavePath().toLocal8Bit().constData(), &status), 0);
    // The entry is named major:minor from the slave's device number, as the node's folder under
    // sysChar.
    const QString entry = QString("%1:%2").arg(major(status.st_rdev)).arg(minor(status.st_rdev));
    QTemporaryDir sysChar;
    ASSERT_TRUE(QDir(sysChar.path()).mkdir(entry));
    QFile type(sysChar.path() + "/" + entry + "/type");
    const std::string node = SerialPortNode("COM1");

    // With no type file the node counts as present; a type of 4 keeps it present, and a type of 0
    // marks it absent.
    EXPECT_TRUE(SerialNodePresent(node, sysChar.path().toStdString()));
    ASSERT_TRUE(type.open(QIODevice::WriteOnly));
    type.write("4\n");
    type.close();
    EXPECT_TRUE(SerialNodePresent(node, sysChar.path().toStdString()));
    ASSERT_TRUE(type.open(QIODevice::WriteOnly | QIODevice::Truncate));
    type.write("0\n");
    type.close();
    EXPECT_FALSE(SerialNodePresent(node, sysChar.path().toStdString()));
}

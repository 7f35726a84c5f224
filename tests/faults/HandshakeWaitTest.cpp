// The opening handshake against a simulated controller, over TCP inside the
// private network namespace and over a pseudo-terminal. A device that
// answers with other bytes, hides its answer behind a NUL byte, or floods
// instead of answering, fails the handshake at its time-out with the waiting
// thread asleep rather than polling the bytes it already looked at; a device
// that answers, at once or a try late, is found as promptly as ever.
#include "CoreApplication.h"
#include "PrivateSerialFolder.h"
#include "TimeBounds.h"

#include "api/CLucorAPI.h"
#include "connections/CSerialPort.h"
#include "connections/CTcpSocket.h"
#include "simulator/CSimulator.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

#include <time.h>

#include <memory>
#include <ostream>

using namespace lucor;
using namespace lucor::sim;
using lucor::test::ScaledMs;

namespace {

// The engine's tries of 0.1 s, as many as a second's budget gives it.
constexpr int kTries = 10;
constexpr double kTryTime = 0.1;
constexpr qint64 kTimeoutMs = 1000;
// A thread that polls comes near the wall time; asleep, it stays far below
// it also on a busy machine under a sanitizer.
constexpr double kMostBusyShare = 0.3;
constexpr int kLateMs = 150;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

enum class Device
{
    Sound,
    OneTryLate,
    OtherAnswer,
    NulBeforeAnswer,
    FloodWithoutAnswer,
};

struct HandshakeCase
{
    const char* name;
    ControllerKind kind;
    Device device;
};

void PrintTo(const HandshakeCase& c, std::ostream* out)
{
    *out << c.name;
}

ControllerFaults FaultsOf(Device device)
{
    ControllerFaults faults;
    if (device == Device::OneTryLate)
        faults.replyDelayMs = kLateMs;
    if (device == Device::OtherAnswer || device == Device::FloodWithoutAnswer) {
        faults.replacedLine = "+";
        faults.replacement = "E";
    }
    if (device == Device::NulBeforeAnswer) {
        // Text ends at its first NUL byte: the answer behind it is never seen.
        faults.replacedLine = "+";
        faults.replacement = QByteArray("\0+", 2);
    }
    faults.lineFlood = device == Device::FloodWithoutAnswer;
    return faults;
}

class HandshakeWaitTest : public ::testing::TestWithParam<HandshakeCase>
{
protected:
    void SetUp() override
    {
        test::EnsureCoreApplication();
        ASSERT_TRUE(links.IsValid());
        simulator.SetSerialLinkDir(links.Path());
        const bool network = GetParam().kind == ControllerKind::Network;
        ControllerConfig config = network ? DefaultNetworkConfig(0) : DefaultSerialConfig(0);
        config.faults = FaultsOf(GetParam().device);
        const int index = network ? simulator.AddNetworkController(config) : simulator.AddSerialController(config);
        ASSERT_EQ(index, 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        const ControllerEndpoint endpoint = simulator.Endpoint(0);
        if (network)
            connection = std::make_unique<CTcpSocket>(QHostAddress(endpoint.address), endpoint.tcpPort);
        else
            connection = std::make_unique<CSerialPort>(endpoint.comName, SERIAL_SETTINGS_9600_8N1);
        ASSERT_TRUE(connection->Open(2.0));
    }

    void TearDown() override
    {
        if (connection)
            connection->Close(1.0);
        connection.reset();
        simulator.Stop();
    }

    bool Handshake() { return CLucorAPI::SendAndWait(kTries, kTryTime, connection.get(), "+\r", "+"); }

    test::CPrivateSerialFolder links;
    CSimulator simulator;
    std::unique_ptr<IConnection> connection;
};

class FailingHandshakeTest : public HandshakeWaitTest
{
};

class AnsweredHandshakeTest : public HandshakeWaitTest
{
};

} // namespace

TEST_P(FailingHandshakeTest, EndsAtItsTimeOutWithTheThreadAsleep)
{
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = ThreadCpuMs();
    EXPECT_FALSE(Handshake());
    const double cpu = ThreadCpuMs() - cpuBefore;
    const qint64 wall = clock.elapsed();
    EXPECT_GE(wall, kTimeoutMs - kTries) << "every try waits its time";
    EXPECT_LE(wall, kTimeoutMs + ScaledMs(500));
    EXPECT_LT(cpu, kMostBusyShare * static_cast<double>(wall)) << "busy " << cpu << " ms of " << wall << " ms";
}

TEST_P(AnsweredHandshakeTest, FindsTheAnswerWhenItComes)
{
    const qint64 answerMs = GetParam().device == Device::OneTryLate ? kLateMs : 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(Handshake());
    EXPECT_LE(clock.elapsed(), answerMs + ScaledMs(100));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FailingHandshakeTest,
    ::testing::Values(HandshakeCase{"TcpOtherAnswer", ControllerKind::Network, Device::OtherAnswer},
                      HandshakeCase{"TcpNulBeforeAnswer", ControllerKind::Network, Device::NulBeforeAnswer},
                      HandshakeCase{"TcpFlood", ControllerKind::Network, Device::FloodWithoutAnswer},
                      HandshakeCase{"SerialOtherAnswer", ControllerKind::Serial, Device::OtherAnswer},
                      HandshakeCase{"SerialNulBeforeAnswer", ControllerKind::Serial, Device::NulBeforeAnswer},
                      HandshakeCase{"SerialFlood", ControllerKind::Serial, Device::FloodWithoutAnswer}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Devices, AnsweredHandshakeTest,
    ::testing::Values(HandshakeCase{"TcpSound", ControllerKind::Network, Device::Sound},
                      HandshakeCase{"TcpOneTryLate", ControllerKind::Network, Device::OneTryLate},
                      HandshakeCase{"SerialSound", ControllerKind::Serial, Device::Sound},
                      HandshakeCase{"SerialOneTryLate", ControllerKind::Serial, Device::OneTryLate}),
    [](const auto& info) { return std::string(info.param.name); });

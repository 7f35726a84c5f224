// A peer at a controller's address that sends without end, over TCP inside
// the private network namespace and over a serial line behind a
// pseudo-terminal, from the start or in answer to the opening handshake:
// the memory the process holds stays within a few MiB, a read fails within
// its time-out, Disconnect returns at once, and a sound device on the next
// connection reads whole, its longest reply (a lighthead of the largest
// EEPROM) included.
#include "CFloodingPeer.h"
#include "MemoryUse.h"
#include "PtyPair.h"
#include "SimulatedController.h"
#include "TimeBounds.h"

#include "connections/CSerialPort.h"
#include "connections/CTcpSocket.h"
#include "model/ILuSignatureBase.h"
#include "model/IRangeValue.h"
#include "simulator/LightheadImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QThread>

#include <memory>
#include <ostream>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

// Bound on how far the process's memory may grow, checked once after the flood and again after
// Disconnect: 4 × 1024 × 1024 = 4194304 bytes.
constexpr qint64 kFewMiB = 4 * 1024 * 1024;
// Before the bound the process grew by some 8 MiB a second; this shows it
// as well as a longer flood would.
constexpr unsigned long kFloodMs = 3000;
// Operation time-out in seconds handed to the API; a failed handshake or read must end within it
// plus a scaled second of slack.
constexpr double kTimeout = 2.0;
// The peer and the sound device listen on different loopback addresses, so the simulated device
// cannot answer during the flood and can later be moved onto the peer's address.
const char* const kPeerAddress = "127.0.0.2";
const char* const kSoundAddress = "127.0.0.3";
constexpr quint16 kPort = 30313;
const char* const kPortName = "COM33";
// Name of the pseudo-terminal node in the serial folder that the peer serves;
// PutTheSoundDeviceThere replaces this node with a link to the simulated device's terminal.
const char* const kNodeName = "ttyUSB0";

// Appends whole copies of piece until the size is reached, so the result may overshoot: "TX#0\r"
// is 5 bytes, and 13108 copies give 65540 bytes for a size of 65536.
QByteArray Repeated(const QByteArray& piece, int size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += piece;
    return bytes;
}

struct FloodCase
{
    const char* name;
    ControllerKind kind;
    CFloodingPeer::Start start;
    QByteArray chunk;
};

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

// One flood chunk is a single line that never ends, 64 KiB of 'Z'; the other is a stream of
// complete short lines.
const QByteArray kNoLineEnd(64 * 1024, 'Z');
const QByteArray kLines = Repeated("TX#0\r", 64 * 1024);

const FloodCase kCases[] = {
    {"TcpFromTheAccept", ControllerKind::Network, CFloodingPeer::Start::AtOnce, kNoLineEnd},
    {"TcpLinesFromTheAccept", ControllerKind::Network, CFloodingPeer::Start::AtOnce, kLines},
    {"TcpAfterTheHandshake", ControllerKind::Network, CFloodingPeer::Start::AfterHandshake, kNoLineEnd},
    {"TcpLinesAfterTheHandshake", ControllerKind::Network, CFloodingPeer::Start::AfterHandshake, kLines},
    {"SerialFromTheOpen", ControllerKind::Serial, CFloodingPeer::Start::AtOnce, kNoLineEnd},
    {"SerialAfterTheHandshake", ControllerKind::Serial, CFloodingPeer::Start::AfterHandshake, kNoLineEnd},
    {"SerialLinesAfterTheHandshake", ControllerKind::Serial, CFloodingPeer::Start::AfterHandshake, kLines},
};

class FloodTest : public SimulatedControllerTest, public ::testing::WithParamInterface<FloodCase>
{
protected:
    void SetUp() override
    {
        SimulatedControllerTest::SetUp();
        ASSERT_TRUE(serialFolder.IsValid());

        // The sound device waits elsewhere until the flood is over.
        ControllerConfig config = Network() ? DefaultNetworkConfig(0) : DefaultSerialConfig(0);
        // Over TCP the sound device starts at its own address; the peer holds kPeerAddress until
        // the flood is over.
        if (Network())
            config.address = kSoundAddress;
        const quint64 serial = 0x1234;
        // The same serial goes into the lighthead description and its one-wire id; the final
        // checks read the family back from the signature.
        config.lighthead = EncodeLighthead(DefaultLightheadDescription(4, serial), OneWireId(0x43, serial));
        const int index = Network() ? simulator.AddNetworkController(config) : simulator.AddSerialController(config);
        ASSERT_EQ(index, 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
        ControllerState state = simulator.State(0);
        // 800 mA on output 1 is read back at the end as 0.8, which shows the last read reached the
        // sound device.
        state.currentOutputs[1].currentMa = 800;
        simulator.SetState(0, state);

        // Each case chooses when the peer starts sending and which chunk it repeats.
        peer = std::make_unique<CFloodingPeer>(GetParam().start, GetParam().chunk);
        if (Network()) {
            ASSERT_TRUE(peer->Listen(kPeerAddress, kPort));
        } else {
            line = std::make_unique<CPtyPair>(serialFolder.Path(), kNodeName);
            ASSERT_TRUE(line->IsValid());
            peer->Serve(line->MasterFd());
        }
        const bool network = Network();
        // The factory deletes the connection it is handed and replaces it with one aimed at the
        // peer, so the controller's first connection meets the flood.
        controller = AddController(0, [network](CLucorAPI* owner, IConnection* made) -> CLuControllerNWLUX* {
            delete made;
            IConnection* connection = nullptr;
            if (network)
                connection = new CTcpSocket(QHostAddress(kPeerAddress), kPort);
            else
                connection = new CSerialPort(kPortName, SERIAL_SETTINGS_9600_8N1);
            return new CLuControllerNWLUX(owner, connection);
        });
        ASSERT_NE(controller, nullptr);
        api->SetOperationTimeout(kTimeout);
    }

    void TearDown() override
    {
        // The peer is null if SetUp failed before creating it.
        if (peer)
            peer->Stop();
        SimulatedControllerTest::TearDown();
    }

    bool Network() const { return GetParam().kind == ControllerKind::Network; }

    // The flood is over; the sound device takes the peer's place.
    void PutTheSoundDeviceThere()
    {
        // Over TCP the device is moved to the peer's address, and the wait lasts until it listens
        // there; over serial the node is relinked to the device's terminal. Either way the next
        // Connect reaches the device under the same name.
        peer->Stop();
        if (Network()) {
            ControllerConfig config = simulator.Config(0);
            config.address = kPeerAddress;
            simulator.SetConfig(0, config);
            ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.Endpoint(0).listening; }, ScaledMs(2000)));
        } else {
            const QString node = serialFolder.Path() + "/" + kNodeName;
            ASSERT_TRUE(QFile::remove(node));
            ASSERT_TRUE(QFile::link(simulator.Endpoint(0).terminalPath, node));
        }
    }

    std::unique_ptr<CPtyPair> line;
    std::unique_ptr<CFloodingPeer> peer;
    CLuControllerNWLUX* controller = nullptr;
};

// Within the time-out, with room for a busy machine.
void ExpectWithinTheTimeout(const QElapsedTimer& clock, const char* what)
{
    // 2.0 s becomes 2000 ms, plus a scaled second for a busy machine.
    EXPECT_LE(clock.elapsed(), static_cast<qint64>(kTimeout * 1000) + ScaledMs(1000)) << what;
}

} // namespace

TEST_P(FloodTest, MemoryStaysBoundedAndTheNextConnectionReadsWhole)
{
    // Sampled before Connect, so the controller's own buffering counts toward the growth.
    const qint64 before = MemoryInUse();
    ASSERT_GT(before, 0);
    QElapsedTimer flood;
    flood.start();
    ASSERT_TRUE(controller->Connect());

    QElapsedTimer clock;
    clock.start();
    // When the flood starts at once, it runs for kFloodMs before the handshake, which then finds
    // no "+". Otherwise the handshake succeeds and the read fails; the test then sleeps out the
    // rest of kFloodMs, so each case floods for at least that long before memory is measured.
    if (GetParam().start == CFloodingPeer::Start::AtOnce) {
        QThread::msleep(kFloodMs);
        clock.start();
        EXPECT_FALSE(controller->BeginTransaction(TRANSACTION_READ_PARAMS)) << "no \"+\" in the flood";
        ExpectWithinTheTimeout(clock, "the handshake");
    } else {
        ASSERT_TRUE(controller->BeginTransaction(TRANSACTION_READ_PARAMS));
        EXPECT_FALSE(controller->WaitForTransaction()) << "no end line in the flood";
        ExpectWithinTheTimeout(clock, "the read");
        if (flood.elapsed() < static_cast<qint64>(kFloodMs))
            QThread::msleep(kFloodMs - static_cast<unsigned long>(flood.elapsed()));
    }
    const qint64 flooded = MemoryInUse() - before;
    EXPECT_LE(flooded, kFewMiB) << "grew by " << flooded / 1024 << " KiB while the peer sent "
                                << peer->BytesSent() / 1024 << " KiB";

    clock.start();
    controller->Disconnect();
    EXPECT_LE(clock.elapsed(), ScaledMs(1000)) << "Disconnect";
    // Checked a second time, so that memory freed only by Disconnect still counts.
    const qint64 left = MemoryInUse() - before;
    EXPECT_LE(left, kFewMiB) << "still " << left / 1024 << " KiB after Disconnect";
    EXPECT_FALSE(controller->IsConnected());

    PutTheSoundDeviceThere();
    ASSERT_TRUE(controller->Connect());
    // A read-all of the largest reply: every one of the 80 pages must arrive, so no bound on the
    // line may cut a sound reply short.
    ASSERT_TRUE(Transact(controller, TRANSACTION_READ_ALL));
    ASSERT_EQ(controller->GetSignatureCount(), 1);
    ILuSignatureBase* signature = controller->GetSignature(0);
    EXPECT_EQ(signature->GetFamily(), 0x43);
    EXPECT_EQ(signature->GetPagesCount(), 80);
    EXPECT_TRUE(signature->ArePagesFull()) << "the whole image";
    EXPECT_EQ(controller->GetLightheadCount(), 1);
    EXPECT_DOUBLE_EQ(controller->GetCurrentOutputParams(1)->GetValue(), 0.8);
    controller->Disconnect();
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Peers, FloodTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

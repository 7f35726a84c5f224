// The address change end to end: the datagram the simulated controller
// takes, the pause after its answer, and the changes that fail.
#include "DiscoveryFixture.h"
#include "SearchAgain.h"

#include <QMap>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

class AddressChangeTest : public DiscoveryFixture
{
protected:
    void SetUp() override
    {
        DiscoveryFixture::SetUp();
        // On the second link, which a send that names no source address
        // (leaving by the route of 255.255.255.255) would never reach.
        device = AddNetwork(DefaultNetworkConfig(1));
        Start();
        ASSERT_TRUE(FindTheDevice());
        ASSERT_EQ(Listed().size(), 1u);
        controller = Listed()[0];
    }

    bool FindTheDevice()
    {
        return SearchUntilListed([&] { return Find(CONNECTION_NETWORK, "NWLUX"); },
                                 [&] { return !Listed().empty(); });
    }

    bool Change(const std::vector<std::string>& params)
    {
        changeStarted = Clock::now();
        const bool changed = controller->ChangeConnectionParams(params);
        changeMs = MsSince(changeStarted, Clock::now());
        return changed;
    }

    using Clock = std::chrono::steady_clock;
    static double MsSince(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    // Address-change datagrams that reached the controllers' port, by sender.
    QMap<QString, int> AddressChangesBySender() const
    {
        QMap<QString, int> senders;
        for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
            if (datagram.bytes.startsWith("Norvake#I#"))
                ++senders[datagram.senderAddress + ":" + QString::number(datagram.senderPort)];
        }
        return senders;
    }

    int device = -1;
    ILuController* controller = nullptr;
    Clock::time_point changeStarted;
    double changeMs = 0.0;
};

} // namespace

TEST_F(AddressChangeTest, TheDeviceTakesTheChangeAndTheCallReturnsAfterTheDevicesPause)
{
    ASSERT_TRUE(Change({"10.231.1.2", "255.255.255.0", "PERSISTENT", "Line A", "26"}));
    EXPECT_GE(changeMs, 10000);
    EXPECT_LT(changeMs, 10000 + ScaledMs(2000));
    EXPECT_GE(ReceivedDatagrams("Norvake#I#02A0B1C20001#F#10.231.1.2#255.255.255.0#Line A#1a"), 1);
    EXPECT_EQ(simulator.Config(device).name, "Line A");
    EXPECT_EQ(simulator.Config(device).group, 26);
    EXPECT_FALSE(simulator.Config(device).dhcp);

    // The object shows the device as it was found until the next search.
    EXPECT_EQ(controller->GetUserDefinedName(), "Line 2");
    EXPECT_EQ(controller->GetUserDefinedGroup(), "1");
    ASSERT_TRUE(FindTheDevice());
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed()[0]->GetUserDefinedName(), "Line A");
    EXPECT_EQ(Listed()[0]->GetUserDefinedGroup(), "26");
    EXPECT_EQ(Listed()[0]->GetConnectionParam(0), "10.231.1.2");
}

TEST_F(AddressChangeTest, RefusedListsSendNothingAndAnUnansweredChangeFailsAfterThreeTries)
{
    const std::vector<std::vector<std::string>> refused = {
        {"10.231.0.2", "255.255.255.0", "PERSISTENT"},
        {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line#A", "26"},
        {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line\rA", "26"},
        {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line\nA"},
        {"10.231.0.2", "255.255.255.0", "PERSISTENT", std::string("Line\0A", 6)},
        {"10.231.0", "255.255.255.0", "DHCP", "Line A"},
        {"10.231.0.2", "255.255.255.0#1", "DHCP", "Line A"},
    };
    for (const std::vector<std::string>& params : refused) {
        EXPECT_FALSE(Change(params)) << params[0] << " / " << params[1] << " / " << params[3];
        EXPECT_LT(changeMs, ScaledMs(500));
    }
    // Nothing changes while the connection is open.
    const std::vector<std::string> valid = {"10.231.1.2", "255.255.255.0", "DHCP", "Line B", "3"};
    ASSERT_TRUE(controller->Connect());
    EXPECT_FALSE(Change(valid));
    controller->Disconnect();
    EXPECT_TRUE(AddressChangesBySender().isEmpty());

    ControllerFaults silent;
    silent.silent = true;
    simulator.SetFaults(device, silent);
    api->SetOperationTimeout(0.5);
    EXPECT_FALSE(Change(valid));
    // Three tries, told apart by their datagrams.
    const QMap<QString, int> senders = AddressChangesBySender();
    ASSERT_FALSE(senders.isEmpty());
    for (auto it = senders.begin(); it != senders.end(); ++it)
        EXPECT_EQ(it.value(), 3) << qPrintable(it.key());
    // Each try lasts what was left of the 0.5 s when the worker took the
    // change up, which it did before the first try reached the device: the
    // call took at least three times 0.5 s less twice that moment.
    const QList<ReceivedDatagram> received = simulator.ReceivedDatagrams();
    const auto firstTry = std::find_if(received.begin(), received.end(), [](const ReceivedDatagram& datagram) {
        return datagram.bytes.startsWith("Norvake#I#");
    });
    ASSERT_NE(firstTry, received.end());
    const double firstTryMs = MsSince(changeStarted, firstTry->received);
    EXPECT_GE(changeMs, 1500 - 2 * firstTryMs) << "the first try reached the device after " << firstTryMs << " ms";
    EXPECT_LT(changeMs, 1500 + ScaledMs(1000));
    EXPECT_EQ(simulator.Config(device).name, "Line 2");
}

// A bystander's identification, as a search run elsewhere gets it, reaches
// the change's socket during every try while the addressed device stays
// silent: it names another device, so it is no answer, and the change fails
// without the pause.
TEST_F(AddressChangeTest, AnotherDevicesIdentificationDoesNotAnswerTheChange)
{
    const int bystander = AddNetwork(DefaultNetworkConfig(0));
    ControllerFaults silent;
    silent.silent = true;
    simulator.SetFaults(device, silent);
    api->SetOperationTimeout(0.5);

    // Each try, once it has reached the simulator, gets the bystander's
    // identification at the socket it came from.
    std::vector<Clock::time_point> answered;
    std::thread bystanderAnswers([&] {
        for (size_t tries = 0; tries < 3; ++tries) {
            std::optional<ReceivedDatagram> attempt;
            const bool arrived = simulator.WaitUntil(
                [&] {
                    size_t seen = 0;
                    for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
                        if (datagram.bytes.startsWith("Norvake#I#") && seen++ == tries)
                            attempt = datagram;
                    }
                    return attempt.has_value();
                },
                ScaledMs(3000));
            if (!arrived)
                return;
            simulator.AnswerAsIfFrom(bystander, "Norvake#D", attempt->senderAddress, attempt->senderPort);
            answered.push_back(Clock::now());
        }
    });
    EXPECT_FALSE(Change({"10.231.1.2", "255.255.255.0", "DHCP", "Line B", "3"}));
    bystanderAnswers.join();
    EXPECT_LT(changeMs, 1500 + ScaledMs(1000)) << "a bystander's reply was taken as the answer";
    // Its first reply was on its way while the change still waited.
    ASSERT_FALSE(answered.empty());
    EXPECT_LT(MsSince(changeStarted, answered.front()), changeMs);
    EXPECT_EQ(simulator.Config(device).name, "Line 2");
    EXPECT_EQ(simulator.Config(bystander).name, DefaultNetworkConfig(0).name);
}

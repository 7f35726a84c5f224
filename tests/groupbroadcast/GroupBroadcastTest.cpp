// The group broadcast end to end: the SDK sends through every address of the
// private namespace, the simulator's controllers decode the body and answer.
#include "BroadcastSamples.h"
#include "CDatagramFlood.h"
#include "CNetnsChanges.h"
#include "ManyControllersLink.h"
#include "MemoryUse.h"
#include "SimulatorSteps.h"
#include "TimeBounds.h"

#include "simulator/CSimulator.h"

#include <lucor/LucorSDK.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <thread>

using namespace lucor;
using namespace lucor::sim;
using namespace lucor::test;

namespace {

constexpr quint16 kGroupBroadcastPort = 30310;

// How a controller whose answer lacks the count of bytes it took is listed
// (its shortened "VI" line carries neither MAC nor address).
std::string RefusalRow(const std::string& name)
{
    return "   0.0.0.0" + std::string(9 + 3, ' ') + "VANT-NWLU4 " + "   " + name;
}

ControllerFaults Refusing(int replyDelayMs = 0)
{
    ControllerFaults faults;
    faults.shortLines = true;
    faults.replyDelayMs = replyDelayMs;
    return faults;
}

class GroupBroadcastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        ASSERT_NE(api, nullptr);
    }

    void TearDown() override
    {
        simulator.Stop();
        lucor_ExitLucorAPI();
    }

    // Controller n ("Line n+1") in the group, on link n % 2; the third one
    // and later at a further address of their link.
    void Add(int n, int group, const ControllerFaults& faults = {})
    {
        ControllerConfig config = n >= 2 ? NetworkOnLink(links, n, n % 2, n + 1) : DefaultNetworkConfig(n);
        config.group = group;
        config.faults = faults;
        ASSERT_EQ(simulator.AddNetworkController(config), n) << qPrintable(simulator.LastError());
    }

    bool Broadcast(const GroupBroadcastParams& params, double timeout)
    {
        lucor_ILucorAPI_SetOperationTimeout(api, timeout);
        QElapsedTimer clock;
        clock.start();
        const bool sent = lucor_ILucorAPI_GroupBroadcast(api, &params, &rows);
        elapsedMs = clock.elapsed();
        return sent;
    }

    int RowsOf(const std::string& name) const
    {
        return static_cast<int>(std::count(rows.begin(), rows.end(), RefusalRow(name)));
    }

    // Lets anything still under way arrive, then what reached UDP 30311.
    QList<ReceivedDatagram> Arrived()
    {
        QThread::msleep(200);
        return simulator.ReceivedDatagrams();
    }

    lucor_ILucorAPI* api = nullptr;
    CNetnsChanges links; // taken back after the simulator has gone
    CSimulator simulator;
    // Rows are appended to what the caller's list holds.
    std::vector<std::string> rows{"earlier row"};
    qint64 elapsedMs = 0;
};

} // namespace

TEST_F(GroupBroadcastTest, TheGroupDecodesTheBodyAndOtherGroupsStaySilent)
{
    Add(0, 26);
    Add(1, 27, Refusing());
    ASSERT_TRUE(simulator.Start());
    const ControllerState before = simulator.State(1);

    ASSERT_TRUE(Broadcast(ProgramList("26"), 0.5));
    EXPECT_EQ(rows, std::vector<std::string>{"earlier row"});

    const QList<ReceivedDatagram> arrived = Arrived();
    ASSERT_FALSE(arrived.isEmpty());
    for (const ReceivedDatagram& d : arrived)
        EXPECT_EQ(d.bytes.toStdString(), ProgramDatagram("1A"));

    const ControllerState s = simulator.State(0);
    EXPECT_EQ(s.runningModeCode, 4);
    EXPECT_EQ(s.triggerEdgeCode, 1);
    EXPECT_EQ(s.voltageOutputs[0].voltage, 24);
    EXPECT_EQ(s.voltageOutputs[0].autosense, 1);
    const int times[2][4] = {{100, 500, 1000, 1}, {1000000, 1, 200, 0}};
    for (int i = 0; i < 2; ++i) {
        const TriggerInput& t = s.triggerInputs[i];
        EXPECT_EQ((std::vector<int>{t.delayUs, t.onTimeUs, t.offTimeUs, t.mode}),
                  (std::vector<int>(times[i], times[i] + 4)))
            << "input " << i;
    }
    const int channels[4][2] = {{1500, 0}, {0, 255}, {10000, 1}, {250, 3}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(s.currentOutputs[j].currentMa, channels[j][0]) << "channel " << j;
        EXPECT_EQ(s.currentOutputs[j].triggerIndex, channels[j][1]) << "channel " << j;
    }

    const ControllerState other = simulator.State(1);
    EXPECT_EQ(other.runningModeCode, before.runningModeCode);
    EXPECT_EQ(other.voltageOutputs[0].voltage, before.voltageOutputs[0].voltage);
    EXPECT_EQ(other.currentOutputs[0].currentMa, before.currentOutputs[0].currentMa);
}

TEST_F(GroupBroadcastTest, EveryRefusalOfTheGroupIsListedForEachAnswer)
{
    Add(0, 5);
    Add(1, 5, Refusing());
    Add(2, 6, Refusing());
    ASSERT_TRUE(simulator.Start());

    ASSERT_TRUE(Broadcast(ProgramList("5"), 0.5));
    // One answer per copy of the broadcast that reached the controller; the
    // other group's controller heard it too.
    const auto copiesTo = [this](int index) {
        int copies = 0;
        for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams())
            copies += datagram.reached.contains(index) ? 1 : 0;
        return copies;
    };
    const int copies = copiesTo(1);
    ASSERT_GT(copies, 0);
    EXPECT_EQ(rows.size(), 1u + static_cast<size_t>(copies));
    EXPECT_EQ(rows.front(), "earlier row");
    EXPECT_EQ(RowsOf("Line 2"), copies);
    EXPECT_GT(copiesTo(2), 0);
    EXPECT_EQ(RowsOf("Line 3"), 0);
}

// Hundreds of the group's controllers refusing at once: each of their
// answers is listed, none lost to the burst.
TEST_F(GroupBroadcastTest, ABurstOfAnswersFromManyControllersIsListedWhole)
{
    constexpr int kControllers = 500;
    ASSERT_TRUE(MakeManyControllersLink(links));
    for (int n = 0; n < kControllers; ++n) {
        ControllerConfig config = OnManyControllersLink(n);
        config.group = 1;
        config.faults = Refusing();
        ASSERT_EQ(simulator.AddNetworkController(config), n) << qPrintable(simulator.LastError());
    }
    ASSERT_TRUE(simulator.Start());

    // Time for the simulator to send every answer on a slow run; what a full
    // buffer loses does not come later.
    const int collectMs = ScaledMs(1000);
    ASSERT_TRUE(Broadcast(ProgramList("1"), collectMs / 1000.0));
    EXPECT_GE(elapsedMs, collectMs);
    EXPECT_LT(elapsedMs, collectMs + ScaledMs(500));
    std::vector<int> copies(kControllers, 0);
    for (const ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
        for (int index : datagram.reached)
            ++copies[static_cast<size_t>(index)];
    }
    int unlisted = 0;
    for (int n = 0; n < kControllers; ++n) {
        ASSERT_GT(copies[static_cast<size_t>(n)], 0) << "controller " << n << " heard the broadcast";
        unlisted += copies[static_cast<size_t>(n)] - RowsOf(simulator.Config(n).name.toStdString());
    }
    EXPECT_EQ(unlisted, 0) << "answers not listed";
    EXPECT_EQ(rows.size(), 1u + static_cast<size_t>(std::accumulate(copies.begin(), copies.end(), 0)));
}

TEST_F(GroupBroadcastTest, AnswersAreCollectedForExactlyTheOperationTimeout)
{
    Add(0, 1, Refusing(200));
    Add(1, 1, Refusing(1500));
    ASSERT_TRUE(simulator.Start());

    ASSERT_TRUE(Broadcast(ProgramList("1"), 0.8));
    EXPECT_GE(elapsedMs, 800);
    EXPECT_LT(elapsedMs, 800 + ScaledMs(500));
    EXPECT_GT(RowsOf("Line 1"), 0);
    EXPECT_EQ(RowsOf("Line 2"), 0);
}

// A peer that floods the port with empty datagrams holds the collection no
// longer than its time, and the answers, which reach the sockets of the
// interfaces, are all listed meanwhile.
TEST_F(GroupBroadcastTest, AFloodOfEmptyDatagramsHoldsTheCollectionNoLongerThanItsTime)
{
    Add(0, 1, Refusing());
    Add(1, 1, Refusing());
    ASSERT_TRUE(simulator.Start());
    CDatagramFlood flood("10.231.0.2", "10.231.0.1", kGroupBroadcastPort,
                              std::chrono::milliseconds(ScaledMs(6000)));
    ASSERT_TRUE(simulator.WaitUntil([&] { return flood.Sent() > 10000; }, ScaledMs(2000)));

    ASSERT_TRUE(Broadcast(ProgramList("1"), 0.5));
    EXPECT_GT(flood.Sent(), 50000) << "the flood went on through the collection";
    flood.Stop();
    EXPECT_GE(elapsedMs, 500);
    EXPECT_LT(elapsedMs, 500 + ScaledMs(500));
    EXPECT_GT(RowsOf("Line 1"), 0);
    EXPECT_GT(RowsOf("Line 2"), 0);
}

// What a peer sends into a collection for all of its 3 s: answers far longer
// than one frame holds, junk, or answers of ever new controllers. What one
// call keeps stays bounded (rows, memory) and the call keeps its time; the
// refusals of the group's own controllers are still listed unless the
// bound on rows is what the flood reached.
TEST_F(GroupBroadcastTest, WhatOneCollectionKeepsIsBoundedWhateverArrivesInItsWindow)
{
    constexpr qint64 kMostGrowth = 32 * 1024 * 1024;
    constexpr double kWindow = 3.0;
    const std::string identification = "VV#Norvake#NWLUX#2.0#1.3\rVI#02A0B1C2FFFF#F#0A0A0A0A#FFFFFF00\rVT#VANT-NWLU4#4#1#4\r"
                                       "VN#";
    struct FloodCase
    {
        const char* name;
        std::string bytes;
        // 0: without pause. The long answers at a rate a reader keeps up
        // with, so that the flood's own copying does not slow the reader.
        long perSecond;
        size_t mostFloodRows;
        bool ownListed;
    };
    const FloodCase cases[] = {
        {"answers with a name of 60,000 characters", identification + std::string(60000, 'N'), 3000, 0, true},
        {"one-byte junk", "x", 0, 64, true},
        {"answers of a forged controller", identification + "Forged", 0, 4096, false},
    };
    Add(0, 1, Refusing());
    Add(1, 1, Refusing());
    ASSERT_TRUE(simulator.Start());
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        rows.clear();
        rows.shrink_to_fit();
        CDatagramFlood flood("10.231.0.2", "10.231.0.1", kGroupBroadcastPort,
                             std::chrono::milliseconds(ScaledMs(6000) + 3000), 2, c.bytes, c.perSecond);
        ASSERT_TRUE(simulator.WaitUntil([&] { return flood.Sent() > 1000; }, ScaledMs(2000)));

        const qint64 before = MemoryInUse();
        std::atomic<bool> collecting{true};
        std::atomic<qint64> most{before};
        std::thread sampler([&] {
            while (collecting) {
                most = std::max<qint64>(most, MemoryInUse());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const bool sent = Broadcast(ProgramList("1"), kWindow);
        most = std::max<qint64>(most, MemoryInUse());
        collecting = false;
        sampler.join();
        flood.Stop();
        ASSERT_TRUE(sent);
        EXPECT_LT(most - before, kMostGrowth) << "MiB more: " << (most - before) / (1024 * 1024);
        EXPECT_GE(elapsedMs, 3000);
        EXPECT_LT(elapsedMs, 3000 + ScaledMs(500));
        const size_t ownRows = static_cast<size_t>(RowsOf("Line 1") + RowsOf("Line 2"));
        std::cout << c.name << ": " << flood.Sent() << " sent, " << rows.size() << " rows, "
                  << (most - before) / 1024 << " KiB more" << std::endl;
        EXPECT_LE(rows.size(), 4096u);
        EXPECT_LE(rows.size() - ownRows, c.mostFloodRows);
        if (c.ownListed) {
            EXPECT_GT(RowsOf("Line 1"), 0);
            EXPECT_GT(RowsOf("Line 2"), 0);
        }
    }
}

TEST_F(GroupBroadcastTest, ATimeoutOf0CollectsForTheFallbackOf3Seconds)
{
    Add(0, 1, Refusing(1500));
    ASSERT_TRUE(simulator.Start());

    ASSERT_TRUE(Broadcast(ProgramList("1"), 0.0));
    EXPECT_GE(elapsedMs, 3000);
    EXPECT_LT(elapsedMs, 3000 + ScaledMs(500));
    EXPECT_GT(RowsOf("Line 1"), 0);
    EXPECT_EQ(lucor_ILucorAPI_GetOperationTimeout(api), 0.0);
}

TEST_F(GroupBroadcastTest, ARefusedListReturnsAtOnceAndSendsNothing)
{
    Add(0, 1);
    ASSERT_TRUE(simulator.Start());

    GroupBroadcastParams otherModel = ProgramList("1");
    otherModel[0].second = "VANT-NWLU6";
    GroupBroadcastParams badMode = ProgramList("1");
    badMode[2].second = "0";
    for (const GroupBroadcastParams& params : {otherModel, badMode, GroupBroadcastParams{}}) {
        EXPECT_FALSE(Broadcast(params, 3.0));
        EXPECT_LT(elapsedMs, ScaledMs(500));
    }
    EXPECT_EQ(rows, std::vector<std::string>{"earlier row"});
    EXPECT_TRUE(Arrived().isEmpty());
    EXPECT_EQ(simulator.State(0).runningModeCode, InitialState(simulator.Config(0)).runningModeCode);
}

TEST_F(GroupBroadcastTest, APortHeldByAnotherProgramMeansNothingWasSent)
{
    Add(0, 1);
    ASSERT_TRUE(simulator.Start());
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), kGroupBroadcastPort, QUdpSocket::DontShareAddress));

    EXPECT_FALSE(Broadcast(ProgramList("1"), 3.0));
    EXPECT_LT(elapsedMs, ScaledMs(500));
    EXPECT_EQ(rows, std::vector<std::string>{"earlier row"});
    EXPECT_TRUE(Arrived().isEmpty());

    holder.close();
    EXPECT_TRUE(Broadcast(ProgramList("1"), 0.2));
    EXPECT_FALSE(Arrived().isEmpty());
}

TEST_F(GroupBroadcastTest, WithoutAnAddressToSendFromNothingIsSent)
{
    // Only inside the private namespace (the guard of this program sees to it).
    CNetnsChanges changes;
    for (int k : {0, 1})
        for (const char* side : {"a", "b"}) {
            const std::string device = "v" + std::string(side) + std::to_string(k);
            const std::string address = "10.231." + std::to_string(k) + (*side == 'a' ? ".1/24" : ".2/24");
            ASSERT_TRUE(changes.Ip("-4 addr flush dev " + device, "addr add " + address + " dev " + device));
        }

    EXPECT_FALSE(Broadcast(ProgramList("1"), 3.0));
    EXPECT_LT(elapsedMs, ScaledMs(500));
    EXPECT_EQ(rows, std::vector<std::string>{"earlier row"});
}

// The order is taken where the events happen: the broadcast collects for its
// 1 s from after its datagram left, which was after the clock below started,
// and a search that waits for it sends its first request after that; the
// simulator stamps each datagram as it takes it in.
TEST_F(GroupBroadcastTest, NoOtherOperationOverlapsABroadcast)
{
    Add(0, 1);
    ASSERT_TRUE(simulator.Start());
    lucor_ILucorAPI_SetOperationTimeout(api, 1.0);

    const auto broadcastCalled = std::chrono::steady_clock::now();
    std::unique_ptr<QThread> caller(QThread::create([&] {
        const GroupBroadcastParams params = ProgramList("1");
        std::vector<std::string> replies;
        EXPECT_TRUE(lucor_ILucorAPI_GroupBroadcast(api, &params, &replies));
    }));
    caller->start();
    ASSERT_TRUE(simulator.WaitUntil([&] { return !simulator.ReceivedDatagrams().isEmpty(); }, ScaledMs(2000)));

    EXPECT_TRUE(lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX"));
    ASSERT_TRUE(caller->wait(ScaledMs(5000)));
    const QList<ReceivedDatagram> received = simulator.ReceivedDatagrams();
    ASSERT_TRUE(received.front().bytes.startsWith("Norvake#G#")) << received.front().bytes.constData();
    const auto firstRequest = std::find_if(received.begin(), received.end(),
                                           [](const ReceivedDatagram& d) { return d.bytes == "Norvake#D"; });
    ASSERT_NE(firstRequest, received.end()) << "the search sent its requests";
    EXPECT_GE(firstRequest->received - broadcastCalled, std::chrono::milliseconds(1000))
        << "the search's first request came "
        << std::chrono::duration_cast<std::chrono::milliseconds>(firstRequest->received - broadcastCalled).count()
        << " ms after the broadcast was called";
}

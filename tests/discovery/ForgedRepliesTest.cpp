// Searches answered by a peer that forges identification replies under new
// MACs every time: what the library keeps stays bounded, searches do not
// slow down, and a controller a host took stays usable.
#include "CForgingPeer.h"
#include "MemoryUse.h"
#include "PrivateSerialFolder.h"
#include "TimeBounds.h"

#include <lucor/LucorSDK.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace lucor::test;

namespace {

constexpr int kSearches = 50;
constexpr int kForgedPerSearch = 200;
// What one search lists at most.
constexpr unsigned kMostListed = 1024;

class ForgedRepliesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ports.IsValid());
        lucor_InitLucorAPI();
        api = lucor_GetLucorAPI();
        ASSERT_NE(api, nullptr);
    }

    void TearDown() override { lucor_ExitLucorAPI(); }

    // One search; its duration.
    qint64 Search()
    {
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX"));
        return clock.elapsed();
    }

    unsigned ListedCount()
    {
        lucor_ILuController** list = nullptr;
        unsigned count = 0;
        lucor_ILucorAPI_GetAllControllers(api, &list, &count);
        return count;
    }

    CPrivateSerialFolder ports;
    lucor_ILucorAPI* api = nullptr;
};

double Mean(const std::vector<qint64>& values, size_t from, size_t count)
{
    return std::accumulate(values.begin() + static_cast<std::ptrdiff_t>(from),
                           values.begin() + static_cast<std::ptrdiff_t>(from + count), 0.0) /
           static_cast<double>(count);
}

} // namespace

// Each search drops the controllers of the one before, which no host ever
// held: kept, they took some 4 KiB each, and every later search compared
// them all. (A host that takes every list holds every handle: those stay.)
TEST_F(ForgedRepliesTest, MemoryAndSearchTimeStayFlatAndAHeldHandleStaysValid)
{
    CForgingPeer peer(kForgedPerSearch);
    ASSERT_TRUE(peer.IsBound());
    Search();
    const int heldRound = peer.Round();
    const QString heldMac = CForgingPeer::Mac(heldRound, 0);
    std::string heldUnique;
    for (int at = 0; at < heldMac.size(); at += 2)
        heldUnique += (at > 0 ? ":" : "") + heldMac.mid(at, 2).toStdString();
    lucor_ILuController* held = lucor_ILucorAPI_GetControllerByUnique(api, heldUnique.c_str());
    ASSERT_NE(held, nullptr) << "the first search listed no forged controller " << heldUnique;

    std::vector<qint64> searchMs;
    std::vector<qint64> memory;
    for (int search = 0; search < kSearches; ++search) {
        peer.NextRound();
        searchMs.push_back(Search());
        memory.push_back(MemoryInUse());
    }
    // Taken only now: the host never asked for the controllers of the
    // rounds between.
    EXPECT_GT(ListedCount(), 0u) << "the last search heard no forged reply";

    // After a few rounds the allocator has what it needs; from there on the
    // process holds about the same.
    const qint64 settled = memory[4];
    const qint64 most = *std::max_element(memory.begin() + 5, memory.end());
    EXPECT_LT(most - settled, 8 * 1024 * 1024) << "grew from " << settled << " to " << most << " bytes";
    const double early = Mean(searchMs, 1, 5);
    const double late = Mean(searchMs, searchMs.size() - 5, 5);
    EXPECT_LT(late, early * 1.25 + static_cast<double>(ScaledMs(50)))
        << "searches took " << early << " ms early on, " << late << " ms at the end";

    // Dropped long ago, the handle still answers as a controller that is
    // not connected.
    EXPECT_EQ(std::string(lucor_ILuController_GetUserDefinedName(held)), CForgingPeer::Name(heldRound, 0).toStdString());
    EXPECT_EQ(std::string(lucor_ILuController_GetUniqueAddress(held)), heldUnique);
    EXPECT_FALSE(lucor_ILuController_IsConnected(held));
    lucor_ILucorAPI_SetOperationTimeout(api, 1.0);
    EXPECT_FALSE(lucor_ILuController_Connect(held)) << "no controller behind the forged reply";
    EXPECT_FALSE(lucor_ILuController_BeginTransaction(held, LUCOR_TRANSACTION_READ_ALL));
}

// However many answer one search, it lists no more than its bound.
TEST_F(ForgedRepliesTest, OneSearchListsAtMostItsBound)
{
    CForgingPeer peer(static_cast<int>(kMostListed) + 200);
    ASSERT_TRUE(peer.IsBound());
    Search();
    const unsigned listed = ListedCount();
    EXPECT_LE(listed, kMostListed);
    EXPECT_GT(listed, 0u);
}

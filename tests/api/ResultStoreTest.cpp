// Per-thread result slots and array holders.
#include "api/CThreadResults.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lucor;

// Fill copies the vector into the holder. An empty vector leaves Data null and Count zero. A
// refill with the same number of elements keeps the same block in place, and only its contents
// change. A refill with a different count, such as one element after three, reports the new count,
// and emptying the holder again gives back a null pointer.
TEST(ResultArray, EmptyGivesNullAndSameSizeRefillKeepsTheBlock)
{
    TResultArray<int> array;
    array.Fill(std::vector<int>{});
    EXPECT_EQ(array.Data(), nullptr);
    EXPECT_EQ(array.Count(), 0);

    array.Fill(std::vector<int>{1, 2, 3});
    int* block = array.Data();
    ASSERT_NE(block, nullptr);
    array.Fill(std::vector<int>{4, 5, 6});
    EXPECT_EQ(array.Data(), block);
    EXPECT_EQ(array.Data()[2], 6);

    array.Fill(std::vector<int>{7});
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(array.Data()[0], 7);
    array.Fill(std::vector<int>{});
    EXPECT_EQ(array.Data(), nullptr);
}

// Sixteen threads each fetch their own set and write "theirs" into the same slot. After they are
// joined, the main thread's set is still at the same address and its text still reads "mine", and
// no thread's set is the main thread's.
TEST(ThreadResults, EachThreadHasItsOwnSetThatNeverMoves)
{
    CThreadResults& store = CThreadResults::Instance();
    CResultSet* mine = &store.ThreadSet();
    const char* text = store.Text(SLOT_API_VERSION, "mine");
    std::vector<CResultSet*> others(16);
    std::vector<std::thread> threads;
    for (auto& other : others)
        threads.emplace_back([&store, &other] {
            other = &store.ThreadSet();
            store.Text(SLOT_API_VERSION, "theirs");
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(&store.ThreadSet(), mine);
    EXPECT_STREQ(text, "mine");
    for (CResultSet* other : others)
        EXPECT_NE(other, mine);
}

// Short-lived host threads leave nothing behind: a thread's set goes with it,
// and a thread started later gets a set of its own again.
TEST(ThreadResults, AThreadsSetEndsWithTheThread)
{
    CThreadResults& store = CThreadResults::Instance();
    // Creating the calling thread's set before the count is taken means before does not depend on
    // whether an earlier test already created it.
    store.ThreadSet();
    const size_t before = store.SetCount();
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<std::thread> threads;
        for (int n = 0; n < 50; ++n)
            threads.emplace_back([&store] {
                // Each thread fills text slots, the parameter list and an int array, so its set
                // holds allocated data that must be released along with it.
                store.Text(SLOT_API_VERSION, "1.3.0.0");
                const char* text = store.Text(SLOT_UNIQUE_ADDRESS, "02:A0:B1:C2:00:00");
                store.ThreadSet().params.assign(4, "PERSISTENT");
                store.ThreadSet().ints[0].Fill(std::vector<int>{1, 2, 3});
                EXPECT_STREQ(text, "02:A0:B1:C2:00:00");
            });
        for (auto& thread : threads)
            thread.join();
    }
    // A thousand threads in 20 batches each made a set. An unchanged count after every join shows
    // that each set ended with its thread.
    EXPECT_EQ(store.SetCount(), before);
    EXPECT_STREQ(store.Text(SLOT_API_VERSION, "mine"), "mine");
}

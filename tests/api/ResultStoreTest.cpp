// Per-thread result slots and array holders.
#include "api/CThreadResults.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lucor;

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

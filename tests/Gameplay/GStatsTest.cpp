// The gameplay statistics: requests change the one table, keys outside it
// are ignored, completion reaches the listener once, and the profile's
// block is read only with its 44 values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Gameplay/GStatsImpl.hpp"

namespace {

using Qiv::Memcard::IMemcardSavable;

// Counts the calls of each callback and copies mGets when a fetch completes, so the test can
// inspect the results after the request has moved on.
struct Listener : GStatsListener {
    int sets = 0, gets = 0, all = 0;
    std::vector<GStatsImpl::Stat> seen;
    void OnSetComplete(const GStatsImpl *) override { ++sets; }
    void OnGetComplete(const GStatsImpl *impl) override {
        ++gets;
        seen = impl->mGets;
    }
    void OnAllComplete(const GStatsImpl *) override { ++all; }
};

// The statistics table is static and shared by all requests, so what one test writes would be seen
// by the next. The fixture copies the table out before a test and back after it.
class Stats : public ::testing::Test {
protected:
    // mSaved is an array member, not a pointer, so sizeof gives the bytes of the whole table.
    void SetUp() override { std::memcpy(mSaved, GStatsImpl::SavableStats::mStats, sizeof(mSaved)); }
    void TearDown() override {
        std::memcpy(GStatsImpl::SavableStats::mStats, mSaved, sizeof(mSaved));
        IMemcardSavable::sAbortLoad = false;
    }
    static float &Stat(int key) { return GStatsImpl::SavableStats::mStats[key]; }
    float mSaved[GStatsImpl::SavableStats::kNumStats];
};

TEST_F(Stats, TwoRequestsAddingOneRaiseTheTableByTwo) {
    // The starting value is read instead of assumed, because the table is static and may already
    // hold something.
    const float before = Stat(StatVars::PERFECT_TIRE_GRIP);
    // The request dies at the end of each pass; its effect stays in the table, which is why the
    // two additions sum to 2.
    for (int i = 0; i < 2; ++i) {
        GStats request;
        request.AddStat(StatVars::PERFECT_TIRE_GRIP, 1.0f);
        request.Execute();
    }
    EXPECT_FLOAT_EQ(Stat(StatVars::PERFECT_TIRE_GRIP), before + 2.0f);
    GStats set;
    set.SetStat(StatVars::BIG_CRASH, 4.5f);
    EXPECT_FLOAT_EQ(Stat(StatVars::BIG_CRASH), 4.5f) << "applied at once, before Execute";
}

TEST_F(Stats, OperationsAndKeysOutsideTheTable) {
    GStats request;
    GStatsImpl *impl = request.GetImpl();
    Stat(5) = 3.0f;
    // The rows build on each other, starting from 3: max with 2 keeps 3, max with 7 gives 7, min
    // with 9 keeps 7, min with -1 gives -1, adding 1.5 gives 0.5, and setting gives 8. Reordering
    // them changes the expected values.
    const struct {
        StatOp op;
        float value, expected;
    } ops[] = {{SOP_MAX, 2.0f, 3.0f},   {SOP_MAX, 7.0f, 7.0f}, {SOP_MIN, 9.0f, 7.0f},
               {SOP_MIN, -1.0f, -1.0f}, {SOP_ADD, 1.5f, 0.5f}, {SOP_SET, 8.0f, 8.0f}};
    for (const auto &o : ops) {
        impl->UpdateStat(5, o.value, o.op);
        EXPECT_FLOAT_EQ(Stat(5), o.expected) << o.op << " " << o.value;
    }
    // Copied after the operations above, so slot 5 holds 8 here and any later change shows up as a
    // difference.
    const std::vector<float> table(GStatsImpl::SavableStats::mStats,
                                   GStatsImpl::SavableStats::mStats + GStatsImpl::SavableStats::kNumStats);
    for (int key : {-1, -2, -1000, int{StatVars::NUM_TOTAL_KEYS}, 45, 1 << 20})
        request.SetStat(key, 99.0f);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), GStatsImpl::SavableStats::mStats))
        << "nothing changed";
}

TEST_F(Stats, CompletionReachesTheListenerOnceAndReleasesTheRequest) {
    Listener listener;
    {
        // This request lives only in the inner block, but the listener outlives it; its count of 1
        // carries over and makes the final total 2.
        GStats request(&listener, 2, 2);
        request.Execute();
        EXPECT_EQ(listener.all, 1) << "nothing pending: complete at once";
        EXPECT_EQ(listener.sets + listener.gets, 0);
        EXPECT_EQ(request.GetImpl()->mRefCount, 1) << "the completion dropped its reference";
    }
    // Keys asked of the retriever come back as zeros, sorted by key.
    GStats request(&listener);
    GStatsImpl *impl = request.GetImpl();
    // Given out of order on purpose: sorting turns 31, 4, 17 into 4, 17, 31, so 4 is expected
    // first and 31 last.
    impl->mRGetKeys = {31, 4, 17};
    impl->AddRef(); // as Execute does for the pending fetch
    // With the set half marked as done, the fetch is the last thing outstanding, and its success
    // completes the whole request.
    impl->mSetComplete = true;
    impl->OnRetrieveSuccess();
    ASSERT_EQ(listener.seen.size(), 3u);
    EXPECT_EQ(listener.seen[0], GStatsImpl::Stat(4, 0.0f));
    EXPECT_EQ(listener.seen[2], GStatsImpl::Stat(31, 0.0f));
    EXPECT_TRUE(impl->mRGetKeys.empty());
    EXPECT_EQ(listener.all, 2);
    EXPECT_EQ(impl->mRefCount, 1);
}

// A profile record written with `count` values.
struct Block : IMemcardSavable {
    int count;
    explicit Block(int n) : count(n) {}
    void SaveData(int) override {
        // The count goes ahead of the values, so a reader can compare it with its own before
        // taking any of them.
        WriteIntToChunk(count, 0);
        for (int i = 0; i < count; ++i)
            WriteFloatToChunk(static_cast<float>(i) + 0.25f, 0);
    }
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
};

TEST_F(Stats, AProfileBlockOfAnotherCountIsRefusedAndTheTableKept) {
    alignas(16) char buffer[2048] = {};
    Stat(10) = 77.0f;
    // 43 and 45 miss the table's 44 by one on either side, and 0 is a record with no values.
    for (int count : {43, 45, 0}) {
        Block written(count);
        ASSERT_NE(written.SaveToBuffer(buffer, buffer + sizeof(buffer), 0), nullptr);
        // The flag is static and would still be set from the previous pass, so it is cleared
        // before the load under test.
        IMemcardSavable::sAbortLoad = false;
        GStatsImpl::mSavableStats.LoadFromBuffer(buffer, buffer + sizeof(buffer), 0);
        EXPECT_TRUE(IMemcardSavable::sAbortLoad) << count;
        // Value 10 in the written record is 10.25 for counts 43 and 45; finding 77 shows that
        // nothing was copied before the refusal.
        EXPECT_FLOAT_EQ(Stat(10), 77.0f) << count;
    }
    Block good(GStatsImpl::SavableStats::kNumStats);
    ASSERT_NE(good.SaveToBuffer(buffer, buffer + sizeof(buffer), 0), nullptr);
    IMemcardSavable::sAbortLoad = false;
    GStatsImpl::mSavableStats.LoadFromBuffer(buffer, buffer + sizeof(buffer), 0);
    EXPECT_FALSE(IMemcardSavable::sAbortLoad);
    EXPECT_FLOAT_EQ(Stat(10), 10.25f);
    // Slot 43 is the last of the 44, so the load ran to the end of the table.
    EXPECT_FLOAT_EQ(Stat(43), 43.25f);
}

} // namespace

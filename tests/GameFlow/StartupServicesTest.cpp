// The track-streaming pool and the audio asset loads as start-up and the
// game flow use them.

#include "Nokra/bMemory.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "World/CarLoader.hpp"
#include "World/TrackStreamer.hpp"

#include <gtest/gtest.h>

namespace {

// The fixture opens a fresh streamer for each test and closes its pool afterwards. 200000 is not a
// multiple of 128 (it is 1562.5 blocks), so the pool becomes 1563 * 128 = 200064 bytes, the figure
// the tests calculate with.
class TrackStreamerPool : public ::testing::Test {
protected:
    void SetUp() override { streamer.InitMemoryPool(200000); }
    void TearDown() override { streamer.CloseMemoryPool(); }
    TrackStreamer streamer;
};

int gCallbacks = 0;
void *gCallbackParam = nullptr;
// Keeps its results in globals because the loaders take a plain function pointer. The count
// outlives a test, so each test that uses it sets gCallbacks to 0 first.
void CountCallback(void *param) {
    gCallbacks += 1;
    gCallbackParam = param;
}

} // namespace

TEST_F(TrackStreamerPool, PoolIsRoundedTo128AndLendsFromItsTop) {
    EXPECT_EQ(streamer.GetMemoryPoolSize(), 200064);
    void *low = streamer.AllocateUserMemory(1000, "low", 0);
    void *high = streamer.AllocateUserMemory(1000, "high", 0);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_TRUE(streamer.IsUserMemory(low));
    // Lent blocks are nodes of the pool's own allocator, from its top (lowest address).
    ASSERT_NE(streamer.GetMemoryPool(), nullptr);
    TSMemoryNode *node = streamer.GetMemoryPool()->FindNode(low);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsUserAllocation());
    EXPECT_EQ(node->Address, streamer.GetMemoryPool()->GetBottomAddress());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(low) % 128, 0u);
    EXPECT_TRUE(streamer.IsUserMemory(high));
    EXPECT_NE(high, low);
    // The size reported is what is left to lend, not the size the pool was opened with. Each
    // 1000-byte request takes 8 * 128 = 1024 bytes, leaving 200064 - 2048 = 198016, while
    // GetUserMemorySize below still answers with the 1000 bytes asked for.
    EXPECT_EQ(streamer.GetMemoryPoolSize(), 200064 - 2 * 1024);
    EXPECT_EQ(streamer.GetUserMemorySize(low), 1000);
    streamer.FreeUserMemory(high);
    streamer.FreeUserMemory(low);
    streamer.FreeUserMemory(nullptr);
}

TEST_F(TrackStreamerPool, ARequestThePoolCannotHoldGoesToTheMainPool) {
    void *big = streamer.AllocateUserMemory(300000, "big", 0);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(streamer.IsUserMemory(big));
    EXPECT_EQ(bGetMallocPool(big), 0);
    // Callers need not know which pool a block came from: the same free call takes a lent block, a
    // main-pool block and, as the test above shows, null.
    streamer.FreeUserMemory(big);
    EXPECT_EQ(streamer.AllocateUserMemory(0, "none", 0), nullptr);
}

TEST_F(TrackStreamerPool, MakingSpaceSucceedsOnlyWhenTheRoomIsThere) {
    // With a forced defragmentation the call succeeds even for a size far beyond the pool, so true
    // does not prove there is room. Without force the size decides: 150000 fits in 200064 and
    // 250000 does not.
    EXPECT_TRUE(streamer.MakeSpaceInPool(0x7FFFFFFF, true, FORCE_DEFRAG_BOTTOM));
    EXPECT_TRUE(streamer.MakeSpaceInPool(1, true, FORCE_DEFRAG_TOP));
    EXPECT_TRUE(streamer.MakeSpaceInPool(150000, true, NO_FORCE_DEFRAG));
    EXPECT_FALSE(streamer.MakeSpaceInPool(250000, true, NO_FORCE_DEFRAG));
    // TearDown closes the pool a second time after this, so CloseMemoryPool has to accept a pool
    // that is already closed.
    streamer.CloseMemoryPool();
    EXPECT_FALSE(streamer.MakeSpaceInPool(1, true, NO_FORCE_DEFRAG));
    EXPECT_FALSE(streamer.IsUserMemory(nullptr));
}

TEST_F(TrackStreamerPool, RegionOpensAndCloses) {
    EXPECT_EQ(streamer.GetRegionFilename(), nullptr);
    streamer.InitRegion("TRACKS\\STREAML6R_FE.BUN", false);
    ASSERT_NE(streamer.GetRegionFilename(), nullptr);
    EXPECT_STREQ(streamer.GetRegionFilename(), "TRACKS\\STREAML6R_FE.BUN");
    EXPECT_FALSE(streamer.IsLoadingInProgress());
    streamer.CloseRegion();
    EXPECT_EQ(streamer.GetRegionFilename(), nullptr);
}

TEST_F(TrackStreamerPool, MovableUserBlocksKeepTheirMoverUntilFreed) {
    void *block = streamer.AllocateUserMemory(512, "entry", 0);
    void *outside = streamer.AllocateUserMemory(300000, "outside", 0);
    auto mover = [](void *, void *, int) {};
    streamer.SetUserMemoryIsDefragmentable(block, mover);
    streamer.SetUserMemoryIsDefragmentable(outside, mover); // not in the pool: never moved
    // Starts as true so that the false expected below can only have been written by
    // GetUserMemoryMover. A block counts as not loaded until SetUserMemoryIsLoaded is called for
    // it.
    bool loaded = true;
    // The unary plus turns the captureless lambda into a plain function pointer, which can be
    // compared with the mover returned.
    EXPECT_EQ(streamer.GetUserMemoryMover(block, &loaded), +mover);
    EXPECT_FALSE(loaded);
    streamer.SetUserMemoryIsLoaded(block);
    streamer.GetUserMemoryMover(block, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(streamer.GetUserMemoryMover(outside), nullptr);
    streamer.FreeUserMemory(block);
    EXPECT_EQ(streamer.GetUserMemoryMover(block), nullptr);
    streamer.FreeUserMemory(outside);
}

TEST(CarLoaderPool, IsCarvedFromTheTrackStreamingPoolAndReleased) {
    // This test works on the global streamer instead of a fixture's own, so it needs that pool
    // closed on entry and closes it again at the end.
    ASSERT_EQ(TheTrackStreamer.GetMemoryPoolSize(), 0);
    CarLoader loader;
    loader.SetMemoryPoolSize(100000); // no streaming pool: no car pool
    EXPECT_EQ(loader.MemoryPoolMem, nullptr);
    EXPECT_EQ(CarLoaderMemoryPoolNumber, -1);
    TheTrackStreamer.InitMemoryPool(400000);
    loader.SetMemoryPoolSize(300000);
    ASSERT_NE(loader.MemoryPoolMem, nullptr);
    EXPECT_EQ(loader.MemoryPoolSize, 300000);
    EXPECT_TRUE(TheTrackStreamer.IsUserMemory(loader.MemoryPoolMem));
    int pool = CarLoaderMemoryPoolNumber;
    // Pool 0 is the main pool and -1 means no car pool, so a pool of the loader's own has a number
    // above 0.
    ASSERT_GT(pool, 0);
    void *car = bMalloc(1000, pool);
    EXPECT_TRUE(bIsInMemoryPool(pool, car));
    bFree(car);
    // A new size re-carves the pool; more than the streaming pool holds
    // removes the old pool and makes none.
    loader.SetMemoryPoolSize(350000);
    // 350000 fits in the 400000-byte streaming pool only if the old 300000 bytes are given back
    // before the new block is asked for.
    EXPECT_EQ(loader.MemoryPoolSize, 350000);
    loader.SetMemoryPoolSize(500000);
    EXPECT_EQ(loader.MemoryPoolMem, nullptr);
    EXPECT_EQ(CarLoaderMemoryPoolNumber, -1);
    loader.SetMemoryPoolSize(200000);
    EXPECT_NE(loader.MemoryPoolMem, nullptr);
    // Size 0 gives the car pool back. This comes before CloseMemoryPool because the car pool's
    // memory is lent from the streaming pool.
    loader.SetMemoryPoolSize(0);
    EXPECT_EQ(loader.MemoryPoolMem, nullptr);
    EXPECT_EQ(CarLoaderMemoryPoolNumber, -1);
    TheTrackStreamer.CloseMemoryPool();
}

TEST(DaruLoads, WithTheAudioRootTheFrontEndLoadCallsBackAtTheThirdUpdate) {
    InitDARUMgr();
    QivXSound *root = new ("AUD:QivXSound") QivXSound();
    gCallbacks = 0;
    // Only the address of this variable matters: it shows that the callback receives the very
    // pointer handed to the load.
    int marker = 0;
    LoadDaruFrontEnd(CountCallback, &marker);
    // The first two updates after a front-end load are skipped.
    for (int update = 1; update <= 2; ++update) {
        root->Update(0.016f);
        EXPECT_EQ(gCallbacks, 0) << update;
    }
    root->Update(0.016f);
    EXPECT_EQ(gCallbacks, 1);
    EXPECT_EQ(gCallbackParam, &marker);
    EXPECT_FALSE(root->AreResourceLoadsPending());
    // A further update calls nobody again.
    root->Update(0.016f);
    EXPECT_EQ(gCallbacks, 1);
    UnloadDaruFrontEnd();
    EXPECT_EQ(root->GetStreamManager(), nullptr);
    delete root;
    EXPECT_EQ(g_pQivXSound, nullptr);
}

TEST(DaruLoads, WithoutTheAudioRootALoadCompletesAtOnce) {
    InitDARUMgr();
    // With no audio root there is no Update to wait for, so the callback runs inside the load call
    // itself. A root left behind by another test would change that, hence the check.
    ASSERT_EQ(g_pQivXSound, nullptr);
    gCallbacks = 0;
    LoadDaruInGame(CountCallback, nullptr);
    EXPECT_EQ(gCallbacks, 1);
    EXPECT_FALSE(DaruLoadsPending());
    UnloadDaruInGame();
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 0);
}

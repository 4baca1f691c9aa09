// Gameplay vaults: the pack measured at start-up, the slots, and vaults
// streamed in and out of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Core/GAttribAllocators.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bSanitize.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

using GameplayTest::GameplayData;
using GameplayTest::GameplayOptions;
using GameplayTest::Vault;

// One vault per slot role, two for races, one with both the track and the
// race flag, one with no role; the race references the core's marker.
const char *kCore = R"(
collection gameplay core_marker parent marker
Template 0
TemplateBinding 5
Position 1 2 3
collection gameplay core_watch parent activity
Template 0
TemplateBinding 1
racestart track_t_layout
)";

// race_a has two objects and the others one, which makes it the largest by object count. Its run
// names both the core's marker and its own gate, so connections across vaults and inside one are
// covered. The list is not in sorted order.
std::vector<std::string> Transients() {
    return {
        Vault("race_a", "collection gameplay race_a_run parent activity\nTemplateBinding 1\n"
                        "Checkpoint core_marker race_a_gate\n"
                        "collection gameplay race_a_gate parent trigger\nTemplateBinding 6\n"),
        Vault("race_b", "collection gameplay race_b_run parent activity\nTemplateBinding 1\n"
                        "Checkpoint core_marker\n"),
        Vault("region_r", "collection gameplay region_spot parent marker\nTemplateBinding 5\n"),
        Vault("bin_n", "collection gameplay bin_gate parent trigger\nTemplateBinding 6\n"),
        Vault("track_t", "collection gameplay track_t_layout parent track_layout\nTemplateBinding 7\n"),
        Vault("loose", "collection gameplay loose_marker parent marker\nTemplateBinding 5\n"),
    };
}

// As the race database marks them.
void MarkRoles(GManager &m) {
    // The names must already be found in the manager, as the results are used without a check.
    // Vaults not named here, such as loose and the core, are left without a role.
    m.FindVault("race_a")->SetRaceFlag();
    m.FindVault("race_b")->SetRaceFlag();
    m.FindVault("region_r")->SetRegionFlag();
    m.FindVault("bin_n")->SetRaceBinFlag();
    m.FindVault("track_t")->SetTrackFlag();
    // The second flag on the same vault lets a test see which role wins when both apply.
    m.FindVault("track_t")->SetRaceFlag();
}

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The caller
// must make sure that four bytes remain at that offset.
uint32_t Read32(const std::vector<uint8_t> &v, size_t at) {
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

// The roles are set through the hook before streaming begins, since they decide which slot a vault
// uses and so how large each slot has to be.
GameplayOptions Marked() {
    GameplayOptions o;
    o.mBeforeStreaming = MarkRoles;
    return o;
}

// Starts the event system for each test and clears its queues afterwards, so no message outlives
// the objects it concerns.
class GVaults : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

TEST_F(GVaults, NamesAreFoundOnlyWithTheirExactCase) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    // The core and the six vaults of Transients.
    ASSERT_EQ(m.GetVaultCount(), 7u);
    // Strictly less also rules out two vaults with the same name.
    for (uint32_t i = 1; i < m.GetVaultCount(); ++i)
        EXPECT_LT(std::string(m.GetVault(i - 1)->GetName()), m.GetVault(i)->GetName())
            << "the pack is sorted";
    // Looking up a vault's own name must lead back to the same object, from the first entry to the
    // last.
    for (uint32_t i = 0; i < m.GetVaultCount(); ++i)
        EXPECT_EQ(m.FindVault(m.GetVault(i)->GetName()), m.GetVault(i));
    // Wrong case, a name cut short, a trailing space, a bare prefix, a name past the end of the
    // order and the empty name must all miss.
    for (const char *name : {"GPCORE", "Gpcore", "gpcor", "gpcore ", "race_", "zz", ""})
        EXPECT_EQ(m.FindVault(name), nullptr) << name;
    EXPECT_EQ(m.FindVault(nullptr), nullptr);
}

TEST_F(GVaults, SlotsFollowTheFlagsTrackFirst) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    // Race bin, region, race and track have slots 0 to 3. track_t has both the track and the race
    // flag and gets 3, not 2. The vault without a role and the core have no slot, shown as -1.
    const struct {
        const char *vault;
        int slot;
    } cases[] = {{"bin_n", 0}, {"region_r", 1}, {"race_a", 2}, {"track_t", 3}, {"loose", -1}, {"gpcore", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(m.FindVault(c.vault)->GetSlot(), c.slot) << c.vault;
    // Each slot is as large as the largest vault that can take it.
    EXPECT_EQ(m.GetSlotSize(2),
              std::max(m.FindVault("race_a")->GetFootprint(), m.FindVault("race_b")->GetFootprint()));
    // Only the track vault counts for this slot, and its race flag does not make it count for slot
    // 2 above.
    EXPECT_EQ(m.GetSlotSize(3), m.FindVault("track_t")->GetFootprint());
}

TEST_F(GVaults, PartsAreRoundedUpToSixteenBytes) {
    // Multiples of 16 stay as they are, including 0, and anything else goes up to the next one: 1
    // becomes 16, 17 becomes 32 and 33 becomes 48.
    const struct {
        uint32_t bin, vlt, binRounded, vltRounded;
    } cases[] = {{0, 0, 0, 0}, {1, 17, 16, 32}, {16, 15, 16, 16}, {33, 64, 48, 64}};
    for (const auto &c : cases) {
        const AttribVaultPackEntry e{0, c.bin, c.vlt, 64, 128};
        GVault v(e, "v");
        EXPECT_EQ(v.GetDataSize(), c.binRounded) << c.bin;
        EXPECT_EQ(v.GetLoadDataSize(), c.vltRounded) << c.vlt;
        // The footprint here is the bin part alone; the vlt part is load data and is not included.
        EXPECT_EQ(v.GetFootprint(), c.binRounded) << "nothing measured yet";
        EXPECT_FALSE(v.IsLoaded());
    }
}

// Start-up loads each vault once to learn its sizes and unloads it again. The sizes must survive
// the unloading, while the registrations, load times and temporary memory must not.
TEST_F(GVaults, StartUpMeasuresEveryVaultThenKeepsOnlyTheCore) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    GVault *core = m.FindVault("gpcore");
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->IsLoaded());
    EXPECT_TRUE(core->IsResident());
    EXPECT_NE(core->mLoadTime, 0u);
    // core_marker and core_watch.
    EXPECT_EQ(core->GetObjectCount(), 2u);
    for (uint32_t i = 0; i < m.GetVaultCount(); ++i) {
        GVault *v = m.GetVault(i);
        if (v == core)
            continue;
        EXPECT_FALSE(v->IsLoaded()) << v->GetName();
        EXPECT_EQ(v->mLoadTime, 0u) << v->GetName();
        EXPECT_GT(v->mAttribObjSize, 0u) << v->GetName() << ": measured";
        // More than the block's own header, so room for objects was measured as well.
        EXPECT_GT(v->mGameObjSize, sizeof(GObjectBlock)) << v->GetName();
        // A vault's two parts are registered under its name with .bin and .vlt. A leftover of
        // either would show that the unloading was incomplete.
        EXPECT_EQ(FindDepFile((std::string(v->GetName()) + ".bin").c_str()), nullptr) << v->GetName();
        EXPECT_EQ(FindVault((std::string(v->GetName()) + ".vlt").c_str()), nullptr) << v->GetName();
    }
    EXPECT_EQ(m.FindVault("race_a")->GetObjectCount(), 2u);
    // The measuring pool went with them; the pack image too.
    EXPECT_LT(m.mTransientPoolNumber, 0);
    EXPECT_EQ(m.mLoadingPackImage, nullptr);
    // The core has 2 objects and the largest streamed vault, race_a, also 2, so the limit is 2 + 3
    // * 2 = 8.
    EXPECT_EQ(m.mMaxObjects, core->GetObjectCount() + 3 * 2u) << "the core's and three of the largest";
}

// Both race vaults use slot 2. A lock makes UnloadSlot refuse, but a load into the slot replaces
// the locked vault all the same, so a lock does not protect a vault from the next load.
TEST_F(GVaults, ASecondRaceVaultTakesTheSlotOfALockedFirstThatUnloadSlotKeeps) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    GVault *a = m.FindVault("race_a"), *b = m.FindVault("race_b");
    ASSERT_TRUE(m.LoadVaultSync(a, true));
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(m.GetVaultInSlot(2), a);
    a->LockVault();
    EXPECT_FALSE(m.UnloadSlot(2));
    EXPECT_TRUE(a->IsLoaded());
    ASSERT_TRUE(m.LoadVaultSync(b, true));
    EXPECT_FALSE(a->IsLoaded()) << "a load takes the slot whatever locks it";
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_EQ(m.GetVaultInSlot(2), b);
    // Balances the earlier LockVault; the lock belongs to the vault, and a is no longer in the
    // slot when it is released.
    a->UnlockVault();
    EXPECT_TRUE(m.UnloadSlot(2));
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_EQ(m.GetVaultInSlot(2), nullptr);
    // The return value tells whether something was unloaded, so an empty slot gives false.
    EXPECT_FALSE(m.UnloadSlot(2)) << "nothing left";
}

// Notes the order in which vaults are told they go.
struct NotedManager : GManager {
    NotedManager() : GManager(GameplayKeys::kVaultPackName) {}
    // Notes the name and does nothing else, so the order of these calls is the order of unloading.
    void NotifyVaultUnloading(GVault *v) override { mUnloading.push_back(v->GetName()); }
    std::vector<std::string> mUnloading;
};

TEST_F(GVaults, TheMaskUnloadsTheRegionSlotBeforeTheRaceBinSlot) {
    GameplayOptions o = Marked();
    // The pointer is kept beside the options because the notes are read through this type, while
    // the data hands out a plain GManager.
    auto *manager = new NotedManager;
    o.mManager = manager;
    GameplayData data(kCore, Transients(), o);
    GManager &m = data.Manager();
    for (const char *name : {"bin_n", "region_r", "race_a", "track_t"})
        ASSERT_TRUE(m.LoadVaultSync(m.FindVault(name), true)) << name;
    // Drops whatever was noted up to here, so the list holds only the unloads of the next call.
    manager->mUnloading.clear();
    // The vaults were loaded with bin_n first, so the expected order of region_r and then bin_n
    // comes from the slots and not from the loading.
    m.UnloadTransientVaults(nullptr, 0, GVault::kFlag_RaceBin | GVault::kFlag_Region);
    EXPECT_EQ(manager->mUnloading, (std::vector<std::string>{"region_r", "bin_n"}));
    EXPECT_TRUE(m.FindVault("race_a")->IsLoaded());
    // Kept vaults stay; the others go region, race, track, race bin.
    ASSERT_TRUE(m.LoadVaultSync(m.FindVault("bin_n"), true));
    GVault *keep = m.FindVault("track_t");
    manager->mUnloading.clear();
    // The region slot is empty since the first call and track_t is on the keep list, which leaves
    // race_a and bin_n to go.
    m.UnloadTransientVaults(&keep, 1, 0x3C);
    EXPECT_EQ(manager->mUnloading, (std::vector<std::string>{"race_a", "bin_n"}));
    EXPECT_TRUE(keep->IsLoaded());
    // A vault on the keep list must come back without a lock, or a later UnloadSlot would refuse
    // it.
    EXPECT_FALSE(keep->IsLocked()) << "unlocked again";
}

// What the main pool holds (every block and its size), the bytes free in the
// attribute database's heap and in the small-block heap, and the attribute
// bytes counted.
// Kept outside the pools it describes.
template <class T> struct OutsideAllocator {
    typedef T value_type;
    OutsideAllocator() = default;
    // Containers may convert the allocator to another element type, which needs this constructor;
    // there is no state to carry over.
    template <class U> OutsideAllocator(const OutsideAllocator<U> &) {}
    // Plain malloc is used so that recording the pools does not add blocks to the pools being
    // recorded.
    T *allocate(size_t n) { return static_cast<T *>(std::malloc(n * sizeof(T))); }
    void deallocate(T *p, size_t) { std::free(p); }
    // There is no state, so memory taken through one instance can be freed through any other.
    bool operator==(const OutsideAllocator &) const { return true; }
};

// A snapshot that can be compared. Blocks are held by address and size, so a block freed and
// replaced elsewhere counts as a difference even when the totals agree.
struct Pools {
    std::vector<std::pair<void *, int>, OutsideAllocator<std::pair<void *, int>>> mPool0;
    uint64_t mAttrib;
    uint64_t mFast;
    int64_t mAttribBytes;
    // Compares member by member, and the block list in order, so both lists must have been sorted
    // first.
    bool operator==(const Pools &) const = default;
};

// Free memory is the part of the heap not counted as used plus what waits on the free lists.
// Walking the lists makes the result independent of whether a freed block went back to the heap or
// onto a list.
uint64_t HeapFree(const FastMem &heap) {
    uint64_t n = heap.mBytes - heap.GetUsed();
    // List i holds blocks of (i + 1) * 16 bytes: 16 for list 0, 64 for list 3.
    for (int i = 0; i < FastMem::NUM_LISTS; ++i)
        for (void *p = heap.GetFreeListHead(i); p; p = bLoadHiddenLink(p))
            n += static_cast<uint64_t>(i + 1) * 16;
    return n;
}

Pools Measure() {
    Pools p;
    // Static because 65536 pointers take 512 KB with 8-byte pointers, which is much for a stack
    // frame, and because a heap buffer could show up in the measurement.
    static void *blocks[1 << 16];
    const int n = bMemoryGetAllocations(0, blocks, 1 << 16);
    for (int i = 0; i < n; ++i)
        p.mPool0.emplace_back(blocks[i], bGetMallocSize(blocks[i]));
    // Sorted by address, so two snapshots do not depend on the order in which the blocks were
    // reported.
    std::sort(p.mPool0.begin(), p.mPool0.end());
    // With an allocator of another type the figure is 0, and comparing two snapshots then says
    // nothing about that heap.
    auto *attrib = dynamic_cast<AttribAllocator *>(AttribAlloc::GetAllocator());
    p.mAttrib = attrib ? HeapFree(attrib->mHeap) : 0;
    p.mFast = HeapFree(gFastMem);
    p.mAttribBytes = Attrib::gCurrMemory;
    return p;
}

// Gives only the totals, for failure messages. Two snapshots can print alike and still differ in
// the address or size of a block.
std::string Describe(const Pools &p) {
    return std::to_string(p.mPool0.size()) + " blocks, " + std::to_string(p.mAttrib) + " " +
           std::to_string(p.mFast) + " " + std::to_string(p.mAttribBytes);
}

// Streams every vault twice with gameplay running, checking each load
// against the start-up measurement; the pools before and after.
void StreamAll(GManager &m, Pools *ready, Pools *after) {
    // Taken before gameplay begins, to match the second snapshot, which is taken after gameplay
    // has ended and the vaults are out.
    if (ready)
        *ready = Measure();
    m.BeginGameplay();
    // race_a and race_b share a slot, so one replaces the other within a round; the second round
    // also loads into slots that have been used before.
    for (int round = 0; round < 2; ++round)
        for (const char *name : {"race_a", "race_b", "region_r", "bin_n", "track_t"}) {
            GVault *v = m.FindVault(name);
            // A failed assertion returns from this helper only, and the caller goes on. The helper
            // has to return void for these macros to compile.
            ASSERT_TRUE(m.LoadVaultSync(v, true)) << name;
            // The same allocations as measured, inside the measured room.
            auto *a = dynamic_cast<BlockLoadingAttribAllocator *>(v->mAttribAllocator);
            ASSERT_NE(a, nullptr) << name;
            // Equal, not merely within bounds: a different total would mean that the streamed load
            // allocates differently from the measured one.
            EXPECT_EQ(a->mAllocBytes, v->mAttribObjSize) << name;
            EXPECT_EQ(a->mRefused, 0u) << name;
            EXPECT_LE(a->mAllocPtr, a->mRegionEnd) << name;
            ASSERT_NE(v->GetObjectBlock(), nullptr) << name << ": objects while gameplay runs";
            EXPECT_EQ(v->GetObjectBlock()->GetTotalObjectCount(), v->GetObjectCount()) << name;
            // The used bytes do not include the block's header, so its size is added, rounded up
            // to 16 in the same way as the vault parts.
            EXPECT_LE(v->GetObjectBlock()->GetUsedBytes() + ((sizeof(GObjectBlock) + 15) & ~size_t(15)),
                      v->mGameObjSize)
                << name;
            EXPECT_LE(v->GetFootprint(), m.GetSlotSize(v->GetSlot())) << name;
        }
    // Gameplay ends first, so the objects are gone before the vaults that hold their data are
    // unloaded.
    m.EndGameplay();
    m.UnloadTransientVaults(nullptr, 0, 0x3C);
    if (after)
        *after = Measure();
}

TEST_F(GVaults, StreamingLeavesThePoolsAsTheyWereAndStaysInsideItsRegion) {
    // Declared ahead of the snapshots and kept through all the runs, so the snapshots compare one
    // and the same database.
    GameplayTest::GameplayDatabase database;
    // The first run makes what the game makes once (the file layer's records, heaps).
    {
        // Its own block destroys this run before the first snapshot; without it, things made once
        // would look like a leak of the run under test.
        GameplayData warm(kCore, Transients(), Marked());
        StreamAll(warm.Manager(), nullptr, nullptr);
    }
    const Pools before = Measure();
    Pools ready, after;
    {
        GameplayData data(kCore, Transients(), Marked());
        StreamAll(data.Manager(), &ready, &after);
        // Repeats the streaming on the same manager, so a small loss per run that one pass might
        // hide would show in the next snapshot.
        StreamAll(data.Manager(), nullptr, nullptr);
        EXPECT_EQ(Measure(), after) << "the same again";
    }
    // The streamed vaults never touched the general heaps; the manager gave all back.
    EXPECT_EQ(after, ready) << Describe(after) << " / " << Describe(ready);
    // The manager has been destroyed by now, so this covers its start-up and shutdown, where the
    // comparison above covers streaming alone.
    EXPECT_EQ(Measure(), before) << Describe(Measure()) << " / " << Describe(before);
}

TEST_F(GVaults, StreamedObjectsConnectToTheCoreAndGoWithTheirVault) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    m.BeginGameplay();
    // The collection's vault is not in yet, so there is no object to find even though gameplay is
    // running.
    EXPECT_EQ(data.Object("race_a_run"), nullptr);
    ASSERT_TRUE(m.LoadVaultSync(m.FindVault("race_a"), true));
    GRuntimeInstance *run = data.Object("race_a_run");
    ASSERT_NE(run, nullptr);
    const uint32_t checkpoint = Attrib::StringToKey("Checkpoint");
    // Index 0 leads into the core and index 1 into race_a itself, in the order of the Checkpoint
    // field.
    EXPECT_EQ(run->GetConnectedInstance(checkpoint, 0), data.Object("core_marker"));
    EXPECT_EQ(run->GetConnectedInstance(checkpoint, 1), data.Object("race_a_gate"));
    EXPECT_EQ(m.FindVaultContaining(Attrib::StringToKey("race_a_run")), m.FindVault("race_a"));
    ASSERT_TRUE(m.LoadVaultSync(m.FindVault("race_b"), true));
    // race_b took slot 2, so the objects of race_a went with it.
    EXPECT_EQ(data.Object("race_a_run"), nullptr);
    // A vault taken out alone: nothing stays connected to its objects.
    ASSERT_TRUE(m.LoadVaultSync(m.FindVault("track_t"), true));
    // This is the opposite direction: a core object that names a streamed one. Its connection is
    // made when track_t comes in, long after core_watch was created.
    GRuntimeInstance *watch = data.Object("core_watch");
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->GetConnectedInstance(Attrib::StringToKey("racestart"), 0),
              data.Object("track_t_layout"));
    ASSERT_TRUE(m.UnloadSlot(3));
    // core_watch outlives the track's objects, so its connection has to become null instead of
    // pointing at a destroyed object.
    EXPECT_EQ(watch->GetConnectedInstance(Attrib::StringToKey("racestart"), 0), nullptr);
    EXPECT_EQ(data.Object("race_a_gate"), nullptr);
    GRuntimeInstance *b = data.Object("race_b_run");
    ASSERT_NE(b, nullptr);
    // Unloading the track slot left the race slot and its connection to the core alone.
    EXPECT_EQ(b->GetConnectedInstance(checkpoint, 0), data.Object("core_marker"));
    m.EndGameplay();
    EXPECT_EQ(data.Object("race_b_run"), nullptr);
    EXPECT_EQ(m.mWorstHashCollision, 0u);
    // Ending gameplay destroys the objects, but the vault's data stays in its slot.
    EXPECT_TRUE(m.FindVault("race_b")->IsLoaded()) << "vaults outlive gameplay";
}

TEST_F(GVaults, LoadSyncTransientConnectsOnceAllAreIn) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    m.BeginGameplay();
    // A null entry in the list is allowed and skipped; the count of 3 includes it.
    GVault *list[] = {m.FindVault("race_a"), m.FindVault("track_t"), nullptr};
    m.LoadSyncTransient(list, 3);
    EXPECT_TRUE(list[0]->IsLoaded());
    EXPECT_TRUE(list[1]->IsLoaded());
    // No lock may remain after the call, so the slots can be unloaded normally later.
    EXPECT_FALSE(list[0]->IsLocked());
    // Both ends are in the same vault here, which shows that the objects were connected after
    // being created.
    EXPECT_EQ(data.Object("race_a_run")->GetConnectedInstance(Attrib::StringToKey("Checkpoint"), 1),
              data.Object("race_a_gate"));
    m.EndGameplay();
}

TEST_F(GVaults, VaultsThatCannotComeInAreReportedAndChangeNothing) {
    GameplayData data(kCore, Transients(), Marked());
    GManager &m = data.Manager();
    // Puts a vault into the slot first, so the refusals below can be seen to leave it there.
    ASSERT_TRUE(m.LoadVaultSync(m.FindVault("race_a"), true));
    PrintCapture print;
    EXPECT_FALSE(m.LoadVaultSync(m.FindVault("loose"), true));
    EXPECT_NE(print.Get().find("vault \"loose\" has no slot"), std::string::npos) << print.Get();
    EXPECT_FALSE(m.LoadVaultSync(nullptr, true));
    // A vault that outgrew its slot (a slot sized for less) is not loaded.
    m.mSlotSize[2] = m.FindVault("race_b")->GetFootprint() - 16;
    // The size is checked before the old vault is taken out; checked later, the refusal would
    // leave the slot empty.
    EXPECT_FALSE(m.LoadVaultSync(m.FindVault("race_b"), true));
    EXPECT_NE(print.Get().find("vault \"race_b\" needs"), std::string::npos) << print.Get();
    EXPECT_TRUE(m.FindVault("race_a")->IsLoaded()) << "the slot keeps its vault";
    EXPECT_EQ(m.GetVaultInSlot(2), m.FindVault("race_a"));
}

// These loads fail after the slot has been cleared, unlike a refusal for size. So race_a is gone
// and race_b is not in, and the slot must be empty and usable again.
TEST_F(GVaults, AShortReadOrARefusedImageLeavesNothingRegistered) {
    // The sound pack is built once, and each case changes its own copy of it.
    std::vector<uint8_t> pack = GameplayTest::GameplayPack(kCore, Transients());
    struct Case {
        const char *what;
        bool damageImage;
    };
    for (const Case c : {Case{"short read", false}, Case{"refused image", true}}) {
        SCOPED_TRACE(c.what);
        // The compressed copy is sound; the plain copy streamed from is not.
        std::vector<uint8_t> plain = pack;
        // Compressed from the undamaged pack, so start-up can measure all the vaults and the
        // damage is met only when streaming.
        const std::vector<uint8_t> compressed = LZWriteBlock(pack);
        // race_b is entry 2 of the sorted pack: bin_n, gpcore, loose, race_a, race_b, ...
        AttribVaultPackEntry e;
        // The pack begins with 16 bytes, followed by entries of 20 bytes, so entry 4 starts at 16
        // + 80 = 96.
        std::memcpy(&e, plain.data() + 16 + 20 * 4, sizeof(e));
        // The word at offset 8 tells where the names begin. The check stops the test if sorting
        // has put another vault at index 4, since the damage would then hit the wrong one.
        ASSERT_EQ(
            std::string(reinterpret_cast<const char *>(plain.data()) + Read32(plain, 8) + e.mVaultNameOffset),
            "race_b");
        GameplayOptions o = Marked();
        o.mCompressed = &compressed;
        std::unique_ptr<GameplayData> data;
        // The damaged image must be in place before the data is built from it, while the short
        // file is made afterwards by changing the registered entry.
        if (c.damageImage) {
            // The image's first chunk claims more than the image holds.
            const uint32_t v = 0x7FFFFFF0u;
            // The chunk's size stands 4 bytes into it. The value is about 2 GB, far beyond the end
            // of the image.
            std::memcpy(plain.data() + e.mVltOffset + 4, &v, 4);
            data = std::make_unique<GameplayData>(plain, o);
        } else {
            data = std::make_unique<GameplayData>(plain, o);
            // Only part of the plain copy is there to read.
            MemoryFileEntry *file = FindMemoryFileEntry("GLOBAL\\GAMEPLAY.BIN");
            ASSERT_NE(file, nullptr);
            // Cuts the file where the vlt part of race_b starts, so reading that part comes up
            // short while race_a can still be read.
            file->MemorySize = static_cast<int32_t>(e.mVltOffset);
        }
        GManager &m = data->Manager();
        ASSERT_TRUE(m.LoadVaultSync(m.FindVault("race_a"), true));
        PrintCapture print;
        EXPECT_FALSE(m.LoadVaultSync(m.FindVault("race_b"), true));
        // The failure must be reported by name; the other checks only show that nothing was left
        // behind.
        EXPECT_NE(print.Get().find("race_b"), std::string::npos) << print.Get();
        EXPECT_FALSE(m.FindVault("race_b")->IsLoaded());
        // The allocator made for the load is gone as well, so nothing keeps pointing into the
        // slot's memory.
        EXPECT_EQ(m.FindVault("race_b")->mAttribAllocator, nullptr);
        EXPECT_EQ(m.GetVaultInSlot(2), nullptr) << "the slot is free, its old vault gone";
        EXPECT_FALSE(m.FindVault("race_a")->IsLoaded());
        EXPECT_EQ(FindDepFile("race_b.bin"), nullptr);
        EXPECT_EQ(FindVault("race_b.vlt"), nullptr);
        // The slot serves the next vault.
        EXPECT_TRUE(m.LoadVaultSync(m.FindVault("race_a"), true));
    }
}

// A streamed vault that brings classes of its own (as a damaged one may)
// fills the database's class table while its measuring allocator is
// current: the table grows and is freed through the database's heap.
TEST_F(GVaults, ClassesFromAMeasuredVaultGrowTheClassTableInTheDatabaseHeap) {
    GameplayTest::GameplayDatabase database;
    // A reference to the live table, so the sizes read before and after the start-up belong to the
    // same table.
    const Attrib::ClassTable &classes = Attrib::Database::sThis->mPrivates.mClasses;
    // One class more than the table has room for makes it grow.
    const uint32_t before = classes.mTableSize;
    // Free places plus one: a table of 16 with 10 entries would get 7 new classes, the last of
    // which no longer fits.
    const uint32_t extra = classes.mTableSize - classes.mNumEntries + 1;
    std::string text = "type int 4 i32\n";
    for (uint32_t i = 0; i < extra; ++i)
        text += "class streamed_class_" + std::to_string(i) + "\nfield a int\n";
    std::vector<std::string> vaults = Transients();
    // MarkRoles gives this vault no role, so it has no slot. It is still measured at start-up, and
    // that is when its classes reach the table.
    vaults.push_back(Vault("classy", text));
    GameplayData data(kCore, vaults, Marked());
    ASSERT_NE(data.Vault("classy"), nullptr);
    EXPECT_GT(data.Vault("classy")->mAttribObjSize, 0u) << "measured";
    // Proves that the case was reached: if the table had not grown, the check of where it lives
    // would say nothing.
    EXPECT_GT(classes.mTableSize, before) << "the table grew";
    // The database's heap serves small blocks itself and larger ones from
    // pool 0; the measuring pool is another pool.
    const auto *heap = dynamic_cast<AttribAllocator *>(Attrib::Database::sThis->mPrivates.mTableAllocator);
    const uint8_t *table = reinterpret_cast<const uint8_t *>(classes.mTable);
    // The range includes the heap's first byte and excludes the byte just past its end.
    const bool inHeap = heap && table >= heap->mHeap.GetBlock() &&
                        table < heap->mHeap.GetBlock() + AttribAllocator::kHeapBytes;
    // The pool is asked for only if the table lies outside the heap's own block.
    EXPECT_TRUE(inHeap || bGetMallocPool(table) == 0) << "pool " << bGetMallocPool(table);
}

} // namespace

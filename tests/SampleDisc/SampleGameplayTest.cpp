// The sample disc's gameplay pack, read from the built disc as start-up
// reads it: measured, its core kept, its transient vaults streamed from the
// disc into their slots.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMapManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

using Attrib::StringToKey;

namespace {

// Process-wide services start once for the suite, while the disc, the file system and the database
// vault are set up afresh for each test. TearDown goes backwards through that: the gameplay
// manager first, then the vault, the memory the vault's making handed out, and the file system
// last.
class SampleGameplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        THREAD_init();
        TIMER_setvideomode(1);
        TIMER_init(100);
        // Made only when no table exists yet, so a pool already in use in this process is kept
        // along with its strings.
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(256 * 1024);
        AttribAlloc::Init();
        EventTest::Start();
    }
    void SetUp() override {
        const char *build = std::getenv("TW_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "TW_BUILD_DIR is not set";
        const std::filesystem::path iso = std::filesystem::path(build) / "disc.iso";
        ASSERT_TRUE(std::filesystem::exists(iso)) << iso << " was not made";
        ASSERT_TRUE(Host::Cdvd::InsertImageFile(iso.c_str()));
        sceCdInit(CDVD_INIT_INIT);
        // Kept whole so TearDown can put back every option; the copy changes only the disc type
        // and the open file limit.
        mSavedOpts = gFileSysOpts;
        FILESYSOPTS o = mSavedOpts;
        o.DiscType = 2;
        o.MaxOpenFiles = 32;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
        // A failed ASSERT above leaves SetUp early, yet gtest still runs TearDown. This flag then
        // tells it to skip closing a file system that never came up.
        mMounted = true;
        ASSERT_EQ(bInitDisculatorDriver("JYX\\ZDIR.BIN", "JYX\\"), 1);
        int size = 0;
        void *pack = bGetFile("GLOBAL\\ATTRIBUTES.BIN", &size, 0x1040);
        ASSERT_NE(pack, nullptr);
        gDatabaseVault = InitializeSingleAttributeVault(pack, static_cast<uint32_t>(size), "db", &mDbData, 0,
                                                        true, "GLOBAL\\ATTRIBUTES.BIN");
        // Freed before the check below, so the pack goes back even when no vault was made. What
        // the vault needs afterwards is in mDbData, held until the vault has been released.
        bFree(pack);
        ASSERT_NE(gDatabaseVault, nullptr);
        mSource = GManager::sMeasuringPoolSource;
        GManager::sMeasuringPoolSource = 0;
    }
    void TearDown() override {
        // Goes while the database vault is still loaded. When SetUp failed before the test made a
        // manager, deleting a null pointer does nothing.
        delete GManagerBase::mObj;
        GManager::sMeasuringPoolSource = mSource;
        EventSys::ClearQueues(-1);
        if (gDatabaseVault) {
            gDatabaseVault->Clean();
            gDatabaseVault->Deinitialize();
            if (Attrib::Database::sThis)
                Attrib::Database::sThis->CollectGarbage();
            gDatabaseVault->Release();
            gDatabaseVault = nullptr;
            // Both names come from the "db" given to the vault in SetUp.
            RemoveDepFile("db.bin");
            RemoveVault("db.vlt");
        }
        if (mDbData)
            bFree(mDbData);
        if (!mMounted)
            return;
        bServiceFileSystem();
        bFileFlushCachedFiles();
        // The loop only sleeps, so the count must be brought down elsewhere; the ten-second limit
        // keeps a close that never finishes from hanging the run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bFileNumPendingCloses.load() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bCloseDisculatorDriver();
        FILE_restore();
        FILE_setopts(&mSavedOpts);
        Host::Cdvd::Eject();
    }

    FILESYSOPTS mSavedOpts{};
    bool mMounted = false;
    void *mDbData = nullptr;
    int mSource = 7;
};

TEST_F(SampleGameplay, ThePackIsMeasuredAndItsVaultsStreamFromTheDisc) {
    GManager::Init(GameplayKeys::kVaultPackName);
    GManager *m = GManager::Get();
    ASSERT_NE(m, nullptr);
    // The resident core and the four transient vaults listed in roles below.
    ASSERT_EQ(m->GetVaultCount(), 5u);
    GVault *core = m->FindVault("gpcore");
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->IsResident());
    for (const char *kind : GameplayKeys::kTemplateNames) {
        const Attrib::Gen::gameplay t(StringToKey(kind));
        EXPECT_TRUE(t.GetConstCollection() && t.Template()) << kind;
    }
    ASSERT_NE(GMapManager::mObj, nullptr);
    ASSERT_EQ(GMapManager::mObj->mMaps.size(), 1u);
    EXPECT_EQ(GMapManager::mObj->mMaps[0]->GetNumRegions(), 2u);
    // One vault per slot role, as the race database marks them.
    const struct {
        const char *vault;
        void (GVault::*mark)();
        int slot;
    } roles[] = {{"l6r_bin_01", &GVault::SetRaceBinFlag, 0},
                 {"l6r_region", &GVault::SetRegionFlag, 1},
                 {"l6r_sprint", &GVault::SetRaceFlag, 2},
                 {"l6r_track_a", &GVault::SetTrackFlag, 3}};
    for (const auto &r : roles) {
        GVault *v = m->FindVault(r.vault);
        ASSERT_NE(v, nullptr) << r.vault;
        // Nothing has asked for these vaults to be loaded yet, so the count comes from the
        // measuring done in Init.
        EXPECT_GT(v->GetObjectCount(), 0u) << r.vault;
        (v->*r.mark)();
        // The mark decides the slot: after SetTrackFlag, for example, l6r_track_a must answer 3.
        EXPECT_EQ(v->GetSlot(), r.slot) << r.vault;
    }
    GManagerBase::InitializeVaultStreaming();
    m->BeginGameplay();
    GActivity *roam = FindObject<GActivity>(StringToKey("free_roam"));
    ASSERT_NE(roam, nullptr);
    EXPECT_TRUE(roam->GetIsRunning()) << "free roam starts with gameplay";
    EXPECT_FALSE(FindObject<GActivity>(StringToKey("debug_world"))->GetIsRunning());
    EXPECT_NE(FindObject<GMarker>(StringToKey("career_start_l6r_a")), nullptr);
    EXPECT_EQ(roam->GetConnectedInstance(StringToKey("TargetActivity"), 0), roam);
    // Loaded in table order, so the race in l6r_sprint arrives before the grid in l6r_track_a, and
    // the link between them has to be completed by the later load.
    for (const auto &r : roles)
        ASSERT_TRUE(m->LoadVaultSync(m->FindVault(r.vault), true)) << r.vault;
    // The race names its track's grid in another vault: connected once both are in.
    GRuntimeInstance *race = m->FindInstance(StringToKey("l6r_sprint_race"));
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 0),
              m->FindInstance(StringToKey("l6r_a_grid")));
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("Checkpoint"), 1),
              m->FindInstance(StringToKey("l6r_sprint_finish")));
    // Only the track vault is dropped. The race's own vault stays loaded, so the race pointer can
    // still be asked, and just its link to the grid turns null.
    m->UnloadTransientVaults(nullptr, 0, GVault::kFlag_Track);
    EXPECT_EQ(race->GetConnectedInstance(StringToKey("racestart"), 0), nullptr) << "its vault went";
    // Three transient vaults and the core are still loaded here; ending gameplay must clear the
    // instances of all of them without a separate unload.
    m->EndGameplay();
    EXPECT_EQ(m->GetNumInstances(), 0u);
}

} // namespace

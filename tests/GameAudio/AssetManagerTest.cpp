// The asset manager on a disc of the sample disc's banks and images (made by
// tools/modbank and the interface-image writer), read through the game's
// file layer from a host folder.

#include "AudioTestSupport.hpp"

#include "Database/CarDatabaseSupport.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "Support/RaceSupport.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Support/GameFakes.hpp"
#include "Support/CareerGameDouble.hpp"
#include "QivXSound/SFX_Common.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/cmn/pathtrackimp.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "QivXSound/SndLog.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Speech/MusicFlow.hpp"
#include "Speech/SoundAI.hpp"
#include "Support/MessageCatch.hpp"
#include "Animation/NIS.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALManager.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Music.hpp"
#include "Misc/Timer.hpp"
#include "Support/DALSupport.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "Misc/QueuedFile.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/DARUMgrTables.hpp"
#include "World/TrackStreamer.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "snd/source/library/cmn/sndaems.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace AudioTest;
namespace fs = std::filesystem;

namespace {

// The folder that holds the built sample disc, taken from the environment; the working directory
// serves when the variable is not set.
std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

// Makes a queue entry for one asset and the object that waits for it. The object may be null, when
// nobody is to be started after the load. Most callers load banks, so that is the default type.
stSndAssetQueue Request(const char *name, eSNDDATAPATH path, SndBase *object,
                        eSNDDATATYPE type = SDT_DARU_ASYNCSPUMEM) {
    stSndAssetQueue q;
    q.Asset.eDataType = type;
    q.Asset.FileName = SndAssetKey(name);
    q.Asset.DataPath = path;
    q.pThis = object;
    return q;
}

// Gives each test a host folder of its own with a copy of the sounds, a started sound driver and
// an empty asset manager, and takes them down in the reverse direction.
class AssetManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample disc's sound folder as the host folder's.
        const fs::path from = fs::path(BuildDir()) / "SOUND";
        ASSERT_TRUE(fs::exists(from / "GLOBAL" / "CMN_MODULES.ABK")) << "the sample disc is built";
        // A copy, not the build folder itself, so that the broken bank below can be added without
        // changing what other tests read.
        fs::copy(from, fs::path(mDir.Path) / "sound", fs::copy_options::recursive);
        // The temporary stream is destroyed at the end of the statement, which writes and closes
        // the file before any load can ask for it.
        std::ofstream(fs::path(mDir.Path) / "sound" / "IG_GLOBAL" / "BROKEN.ABK") << "not a module bank";
        InitQueuedFiles();
        // The pool outlives a test, so only the first test in the process makes it, with 2 << 20
        // bytes, that is 2 MiB.
        if (!TheTrackStreamer.GetMemoryPoolSize())
            TheTrackStreamer.InitMemoryPool(2 << 20);
        // Ends what an earlier test in the same process may have left in the registry, before the
        // driver starts and registers again.
        Ruri::System::Shutdown();
        Host::Iop::StartSoundDriverModule();
        mRig.mRoot.InitializeDriver();
        // The variable's presence turns logging on, whatever its value.
        gLogSound = std::getenv("TW_LOG_SOUND") != nullptr;
        ASSERT_TRUE(Snd::System::IsInited());
    }
    void TearDown() override {
        // The manager can be absent here, since TearDown also runs after SetUp stopped at a failed
        // ASSERT.
        if (gDARUMgr) {
            // Unloading by index takes the front record each time until the list is empty. The
            // records go before the slots, because a record may point at the slot it was loaded
            // into.
            while (gDARUMgr->m_nEndOfList > 0)
                gDARUMgr->UnloadSndData(0);
            gDARUMgr->DestroySlots();
        }
        // File reads have to finish before the sound system goes, as a read may still be filling a
        // buffer that belongs to it.
        BlockWhileQueuedFileBusy();
        SNDSYS_restore();
        // The registry's blocks go back to the slot pool before the wrapper deletes it.
        Ruri::System::Shutdown();
        delete mRig.mRoot.m_pQivXSND8Wrapper;
        // mRig is destroyed after TearDown, so its root must not keep a pointer to the deleted
        // wrapper.
        mRig.mRoot.m_pQivXSND8Wrapper = nullptr;
    }
    // Services the file reads and the manager until nothing is pending.
    void Drain(const std::function<void()> &each = nullptr) {
        // One round is one frame of the game: reads are delivered, the manager acts on them, the
        // sound library works and its clock moves one tick; then the caller's check runs. The
        // limit of 2000 rounds turns a stuck load into a failure instead of a hang.
        for (int n = 0; n < 2000 && gDARUMgr->AreResourceLoadsPending(); ++n) {
            ServiceQueuedFiles();
            gDARUMgr->Update();
            SNDSYS_service();
            Host::Audio::AdvanceTicks(1);
            if (each)
                each();
        }
        // One more update runs even if nothing was pending on entry. The ASSERT after it ends
        // Drain alone, and its message gives the state of the manager and of the first record.
        gDARUMgr->Update();
        ASSERT_FALSE(gDARUMgr->AreResourceLoadsPending())
            << "current " << gDARUMgr->m_pCurLoadSDLP << " reading " << gDARUMgr->m_IsWaitingForFileCB
            << " pending " << gDARUMgr->m_ItemsPendingAsyncResolve << " at "
            << gDARUMgr->m_nCurLoadedBankIndex << " of " << gDARUMgr->m_nEndOfList << " size "
            << g_SndAssetList[0].nSize << " handle " << g_SndAssetList[0].Handle << " async "
            << g_SndAssetList[0].bResolvedAsync << " done " << SNDAEMS_asyncloadmodulebankmemdone()
            << " location " << g_SndAssetList[0].MemLocation;
    }
    Rig mRig;
    // The folder that the game's file layer reads from during the test.
    GameFileTest::HostDirectory mDir;
};

TEST_F(AssetManager, OneRecordServesTwoWaitersAndAnObjectWaitsForAllItsAssets) {
    Object a, b, both;
    stSndAssetQueue q = Request("CMN_MODULES.abk", SNDPATH_GLOBAL, &a);
    // A request for a file already listed adds a waiter to its record and no second record. The
    // four requests in this test therefore make two records.
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    q.pThis = &b;
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    q.pThis = &both;
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    stSndAssetQueue second = Request("MISC_MODULES.abk", SNDPATH_INGAME, &both);
    gDARUMgr->QueueFileLoad(second, eBANK_SLOT_NONE);
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 2);
    // Set only in a round where the first bank is loaded and the second is not. If no such round
    // came, the check on the object that waits for both would not have run, so the flag is tested
    // afterwards.
    bool sawFirstAlone = false;
    Drain([&] {
        if (gDARUMgr->IsAssetLoaded(q.Asset.FileName) >= 0 &&
            gDARUMgr->IsAssetLoaded(second.Asset.FileName) < 0) {
            sawFirstAlone = true;
            EXPECT_EQ(both.mInits, 0);
        }
    });
    EXPECT_TRUE(sawFirstAlone);
    EXPECT_EQ(a.mInits, 1);
    EXPECT_EQ(b.mInits, 1);
    EXPECT_EQ(both.mInits, 1);
    // Waiters leave the list once they have been started, so none remains to be started twice.
    EXPECT_EQ(gDARUMgr->mWaitForResolve.Count(), 0);
    // Record 0 is CMN_MODULES, the first file queued.
    const stSndDataLoadParams &r = g_SndAssetList[0];
    EXPECT_TRUE(r.bResolvedSync);
    EXPECT_GT(r.Handle, 0);
    EXPECT_EQ(r.pmem, nullptr) << "the read buffer goes once the bank is resident";
}

TEST_F(AssetManager, AMissingFileOrARefusedBankDropsItsRecordAndItsWaiters) {
    // Four objects for five requests: one waits for two files, of which one does not exist. Good
    // files stand before and after the bad ones, to show that a failure does not stop the queue.
    Object first, missing, refused, last;
    stSndAssetQueue q = Request("CMN_MODULES.abk", SNDPATH_GLOBAL, &first);
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    stSndAssetQueue gone = Request("NO_SUCH.abk", SNDPATH_INGAME, &missing);
    gDARUMgr->QueueFileLoad(gone, eBANK_SLOT_NONE);
    // The object waiting for the missing file also waits for a file that is there.
    stSndAssetQueue alsoThere = Request("RN_MODULES.abk", SNDPATH_INGAME, &missing);
    gDARUMgr->QueueFileLoad(alsoThere, eBANK_SLOT_NONE);
    stSndAssetQueue broken = Request("BROKEN.abk", SNDPATH_INGAME, &refused);
    gDARUMgr->QueueFileLoad(broken, eBANK_SLOT_NONE);
    stSndAssetQueue tail = Request("Hills.fx", SNDPATH_FXEDIT, &last, SDT_GENERIC_DATA);
    gDARUMgr->QueueFileLoad(tail, eBANK_SLOT_NONE);
    Drain();
    EXPECT_EQ(first.mInits, 1);
    // One lost file is enough: the object is dropped although RN_MODULES, which it also waits for,
    // loads and stays listed.
    EXPECT_EQ(missing.mInits, 0);
    EXPECT_EQ(refused.mInits, 0);
    EXPECT_EQ(last.mInits, 1);
    EXPECT_EQ(gDARUMgr->IsAssetInList(gone.Asset.FileName), -1);
    EXPECT_EQ(gDARUMgr->IsAssetInList(broken.Asset.FileName), -1);
    EXPECT_GE(gDARUMgr->IsAssetLoaded(alsoThere.Asset.FileName), 0);
    // Five records were queued and two dropped.
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 3);
    // Plain data stays where it was read.
    const int fx = gDARUMgr->IsAssetLoaded(tail.Asset.FileName);
    ASSERT_GE(fx, 0);
    EXPECT_NE(g_SndAssetList[fx].pmem, nullptr);
    EXPECT_GT(g_SndAssetList[fx].nSize, 0);
}

TEST_F(AssetManager, BulkModeReadsTheNextFileWhileABankResolves) {
    // Without bulk mode a read and a resolve need not overlap; the flag allows the next read to
    // start while a bank is still being taken into sound memory.
    gDARUMgr->m_bBulkLoad = true;
    for (const char *name : {"MISC_MODULES.abk", "RN_MODULES.abk", "STITCH_MODULES.abk"}) {
        stSndAssetQueue q = Request(name, SNDPATH_INGAME, nullptr);
        gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    }
    bool overlapped = false;
    // Both conditions have to hold in the same round, and |= remembers that they once did, since
    // the overlap is over by the time Drain returns.
    Drain([&] { overlapped |= gDARUMgr->m_ItemsPendingAsyncResolve > 0 && gDARUMgr->m_IsWaitingForFileCB; });
    EXPECT_TRUE(overlapped);
    // All three banks end up resident with their read buffers released, whatever the order in
    // which reads and resolves came.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(g_SndAssetList[i].bResolvedSync) << i;
        EXPECT_EQ(g_SndAssetList[i].pmem, nullptr) << i;
    }
    EXPECT_EQ(gDARUMgr->m_ItemsPendingAsyncResolve, 0);
}

TEST_F(AssetManager, AOnePlayerRaceTakesItsSlotsFromTheTopOfSoundRam) {
    // The counts of wanted slots by type are static and must be filled in before InitializeSlots
    // reads them. Nine player types with one slot and three slots for the computer cars make the
    // twelve expected below.
    int *required = QivXDaruManager::m_RequiredSlots;
    for (int t : {eBANK_SLOT_PLAYER_DARU_ENGINE, eBANK_SLOT_PLAYER_SLVA_ENGINE, eBANK_SLOT_PLAYER_SLVD_ENGINE,
                  eBANK_SLOT_PLAYER_SWTN, eBANK_SLOT_PLAYER_GEARS, eBANK_SLOT_PLAYER_FORCEDINDUCTION,
                  eBANK_SLOT_PLAYER_NOS, eBANK_SLOT_PLAYER_DAMAGE, eBANK_SLOT_PLAYER_RAD_DAMAGE})
        required[t] = 1;
    required[eBANK_SLOT_AI_DARU_ENGINE] = 3;
    gDARUMgr->InitializeSlots();
    const int top = gDARUMgr->m_SPU_UpperAddress;
    // Guards the subtraction below: the computer cars' slots are expected within the top 141000 of
    // the range, and the player's under it.
    ASSERT_GT(top, 141000);
    BankSlotSystem &slots = gDARUMgr->mBankSlots;
    ASSERT_EQ(slots.Count(), 12);
    // Holds the lowest address taken so far, starting at the top. Every slot has to end exactly
    // there, so the walk finds gaps as well as overlaps: a first slot of size n has to start at
    // top - n.
    int below = top;
    int ai = 0;
    for (int i = 0; i < slots.Count(); ++i) {
        const stBankSlot &s = slots[i];
        // A slot without sound RAM takes no part in the stacking, so it must not move the running
        // address.
        if (s.BANKMemSize == 0)
            continue;
        // Each slot with sound RAM lies below the one registered before it.
        EXPECT_EQ(s.BANKmemLocation + s.BANKMemSize, below) << QivXDaruManager::GetSlotName(s.Type);
        below = s.BANKmemLocation;
        if (s.Type == eBANK_SLOT_AI_DARU_ENGINE) {
            EXPECT_GE(s.BANKmemLocation, top - 141000);
            ++ai;
        } else {
            EXPECT_LT(s.BANKmemLocation, top - 141000);
        }
    }
    EXPECT_EQ(ai, 3);
    // The manager's own mark for the end of the slots agrees with the lowest slot found by the
    // walk.
    EXPECT_EQ(gDARUMgr->m_SPUMainAllocsEnd, below);
    // A bank in a slot takes its resident part from the slot's main part
    // (and its samples from the slot's sound RAM).
    stSndAssetQueue q = Request("ROOTS_07.abk", SNDPATH_BLOWER, nullptr);
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_PLAYER_FORCEDINDUCTION);
    // The list was empty before this request, so the record is number 0. Its slot is tied to it
    // when the request is queued, ahead of the load.
    stBankSlot *slot = g_SndAssetList[0].mBankSlot;
    ASSERT_NE(slot, nullptr);
    Drain();
    EXPECT_TRUE(g_SndAssetList[0].bResolvedSync);
    // pLastAlloc moves up from the start of the slot's main part as memory is taken. The record's
    // own allocation count stays 0 because the bank lives in the slot.
    EXPECT_GT(slot->pLastAlloc, slot->MAINmemLocation);
    EXPECT_EQ(g_SndAssetList[0].resallocs.mCount, 0);
    // A second request for the only slot of a type is dropped.
    Object late;
    stSndAssetQueue other = Request("TURBO_03.abk", SNDPATH_BLOWER, &late);
    gDARUMgr->QueueFileLoad(other, eBANK_SLOT_PLAYER_FORCEDINDUCTION);
    EXPECT_EQ(gDARUMgr->IsAssetInList(other.Asset.FileName), -1);
    // Unloading gives the slot back: it no longer names a record and its allocation mark returns
    // to the start, so another bank can use it from the beginning.
    gDARUMgr->UnloadSndData(q.Asset.FileName);
    EXPECT_EQ(slot->pAssetParams, nullptr);
    EXPECT_EQ(slot->pLastAlloc, slot->MAINmemLocation);
    gDARUMgr->DestroySlots();
    EXPECT_EQ(gDARUMgr->mBankSlots.Count(), 0);
    // DestroySlots also resets the wanted counts, so this test's twelve slots do not carry over
    // into the next one.
    EXPECT_EQ(QivXDaruManager::m_RequiredSlots[eBANK_SLOT_AI_DARU_ENGINE], 0);
}

// A per-car slot that takes the bank's resident part but not its sample
// bank (the header in the slot's main part, the samples in its sound RAM):
// the bank is refused rather than listed as loaded with a header in the read
// buffer that goes after the load, or with no bank set up at all; its object
// never starts, its record goes, the slot's memory comes back, and the loads
// after it go on.
TEST_F(AssetManager, ABankWhoseSampleBankDoesNotFitItsSlotIsRefusedAndTheSlotFreed) {
    // The bank is read straight from the build folder to learn its part sizes, from which the
    // cases work out slots that are just large enough or too small.
    std::ifstream in(fs::path(BuildDir()) / "SOUND" / "SHIFTING" / "GEARS_01.ABK", std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the fixed offsets read below lie inside the file.
    ASSERT_GT(file.size(), 92u);
    int32_t resident = 0, sfx = 0, header = 0;
    // memcpy avoids unaligned reads. The number at 24 is the resident part's size, the one at 32
    // is the offset of the sample bank, and the header's size stands 8 bytes into that bank.
    std::memcpy(&resident, file.data() + 24, 4);
    std::memcpy(&sfx, file.data() + 32, 4);
    ASSERT_GT(sfx, 0);
    // The header size takes bytes sfx + 8 to sfx + 11, so the file has to reach at least sfx + 12.
    ASSERT_LT(static_cast<size_t>(sfx) + 12, file.size());
    std::memcpy(&header, file.data() + sfx + 8, 4);
    // The second case leaves 64 bytes after the resident part. It only fails as intended if the
    // header needs more than that.
    ASSERT_GT(header, 64);
    // What a slot offers in sound RAM and main memory, and whether the bank is expected to fit.
    // The failing cases each take away one of the two, so that the cause of a refusal is known.
    const struct Case {
        const char *what;
        int soundRam, main;
        bool fits;
    } cases[] = {
        {"room for the header", 28672, resident + header + 64, true},
        {"no room for the header", 28672, resident + 64, false},
        {"no sound RAM for the samples", 0, resident + header + 64, false},
    };
    for (const Case &c : cases) {
        // Registers a single slot of the case's sizes; the end of the loop body removes it again,
        // so a case starts with no slots and an empty list.
        gDARUMgr->RegisterSlots(eBANK_SLOT_PLAYER_GEARS, 1, c.soundRam, c.main);
        ASSERT_EQ(gDARUMgr->mBankSlots.Count(), 1);
        stBankSlot *slot = &gDARUMgr->mBankSlots[0];
        Object gears, after;
        stSndAssetQueue q = Request("GEARS_01.abk", SNDPATH_SHIFT, &gears);
        gDARUMgr->QueueFileLoad(q, eBANK_SLOT_PLAYER_GEARS);
        ASSERT_EQ(slot->pAssetParams, &g_SndAssetList[0]) << c.what;
        // A plain bank queued behind the one under test. It has to load in all three cases, which
        // shows that a refusal leaves the queue working.
        stSndAssetQueue next = Request("CMN_MODULES.abk", SNDPATH_GLOBAL, &after);
        gDARUMgr->QueueFileLoad(next, eBANK_SLOT_NONE);
        Drain();
        EXPECT_EQ(gDARUMgr->IsAssetLoaded(q.Asset.FileName) >= 0, c.fits) << c.what;
        EXPECT_EQ(gears.mInits, c.fits ? 1 : 0) << c.what;
        EXPECT_EQ(after.mInits, 1) << c.what;
        EXPECT_GE(gDARUMgr->IsAssetLoaded(next.Asset.FileName), 0) << c.what;
        if (c.fits) {
            // The resident part alone would leave the mark at or near its own end; a mark beyond
            // it means that the header was placed in the slot too.
            EXPECT_GT(slot->pLastAlloc, slot->MAINmemLocation + resident) << "the header in the slot";
        } else {
            EXPECT_EQ(gDARUMgr->IsAssetInList(q.Asset.FileName), -1) << c.what;
            EXPECT_EQ(slot->pAssetParams, nullptr) << c.what;
            // The resident part had already been taken from the slot when the sample bank failed,
            // so this checks that the refusal gives that memory back.
            EXPECT_EQ(slot->pLastAlloc, slot->MAINmemLocation) << c.what;
        }
        // Records go before the slots they may point at.
        while (gDARUMgr->m_nEndOfList > 0)
            gDARUMgr->UnloadSndData(0);
        gDARUMgr->DestroySlots();
    }
}

TEST_F(AssetManager, AFortyNinthRecordIsRefusedAndItsObjectNeverStarts) {
    // Static storage, so the characters are still there when TearDown runs after the test body has
    // returned.
    static char names[49][24];
    for (int i = 0; i < 48; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "X%02d.dat", i);
        stSndAssetQueue q = Request(names[i], SNDPATH_FXEDIT, nullptr, SDT_GENERIC_DATA);
        gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    }
    // 48 is the capacity of the list: the requests X00.dat to X47.dat fill it.
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 48);
    Object extra;
    stSndAssetQueue mine = Request("Hills.fx", SNDPATH_FXEDIT, &extra, SDT_GENERIC_DATA);
    // Refused without a record and without a waiter. If a waiter were left, its object would wait
    // for a load that nobody has listed.
    gDARUMgr->QueueFileLoad(mine, eBANK_SLOT_NONE);
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 48);
    // Requests with a null object count as waiters as well, one for each of the 48 records.
    EXPECT_EQ(gDARUMgr->mWaitForResolve.Count(), 48);
    // None of the 48 exists: each is dropped in turn, and nothing waits.
    Drain();
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 0);
    EXPECT_EQ(extra.mInits, 0);
}

TEST_F(AssetManager, ResolvingWithNoPendingRecordClearsTheCount) {
    gDARUMgr->m_bBulkLoad = true;
    // Set by hand to a count that the empty list cannot explain. Resolving finds no record for it
    // and has to bring it to 0, or the manager would go on reporting pending loads.
    gDARUMgr->m_ItemsPendingAsyncResolve = 2;
    gDARUMgr->ResolvePendingAsyncLoads();
    EXPECT_EQ(gDARUMgr->m_ItemsPendingAsyncResolve, 0);
    EXPECT_FALSE(gDARUMgr->AreResourceLoadsPending());
}

TEST_F(AssetManager, APathLongerThanItsBufferIsRefused) {
    static char longName[200];
    // Fills 199 characters. The last byte of the static array stays 0 and ends the string.
    std::memset(longName, 'a', sizeof(longName) - 1);
    Object o;
    stSndAssetQueue q = Request(longName, SNDPATH_INGAME, &o);
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    Drain();
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 0);
    EXPECT_EQ(o.mInits, 0);
    // The path buffer still holds a terminated string that fits, so nothing was written past its
    // end.
    EXPECT_LT(std::strlen(gDARUMgr->m_csTemp1), sizeof(gDARUMgr->m_csTemp1));
}

// An object whose initialisation asks for an unload: the unload waits for
// the update's end instead of waiting inside it.
class Unloader : public Object {
public:
    // The base call counts the start first. The record is looked for right after the unload
    // request, while the manager is still inside its update.
    void InitSFX() override {
        Object::InitSFX();
        gDARUMgr->UnloadSndData(mKey);
        mListedDuringInit = gDARUMgr->IsAssetInList(mKey) >= 0;
    }
    // Has to be set before the load, because InitSFX uses it to name the record to unload.
    Attrib::StringKey mKey{};
    bool mListedDuringInit = false;
};

TEST_F(AssetManager, AnUnloadAskedForInsideAnUpdateWaitsForItsEnd) {
    Unloader o;
    stSndAssetQueue q = Request("Hills.fx", SNDPATH_FXEDIT, &o, SDT_GENERIC_DATA);
    o.mKey = q.Asset.FileName;
    gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
    Drain();
    EXPECT_EQ(o.mInits, 1);
    // Still listed during the start and gone after Drain: together the two checks show that the
    // unload was put off and not lost.
    EXPECT_TRUE(o.mListedDuringInit);
    EXPECT_EQ(gDARUMgr->IsAssetInList(q.Asset.FileName), -1);
}

// The wrapper and the loading phases, on the same disc.
class Wrapper : public AssetManager {};

TEST_F(Wrapper, AChangedAudioOptionReinitialisesTheLibraryUnderTheErrorState) {
    QivXSND8Wrapper &w = *mRig.mRoot.m_pQivXSND8Wrapper;
    EXPECT_EQ(Snd::outputmode, Snd::OUTPUTMODE_PROLOGIC2);
    // One option value written to the data layer, whether the library is to be started anew, and
    // the output mode expected afterwards. The steps build on one another, since an update
    // compares the option with the one before it.
    struct Step {
        int option;
        bool reinit;
        Snd::OutputMode mode;
    } const steps[] = {
        {1, false, Snd::OUTPUTMODE_PROLOGIC2}, // the default: nothing changed
        {0, true, Snd::OUTPUTMODE_MONO},       // mono
        {1, true, Snd::OUTPUTMODE_PROLOGIC2},  // stereo maps to Pro Logic II
        {2, true, Snd::OUTPUTMODE_PROLOGIC2},  // Pro Logic after stereo re-initialises too
        {7, true, Snd::OUTPUTMODE_PROLOGIC2},  // outside 0-2: stored, no mode call
    };
    for (const Step &s : steps) {
        DALTest::SetInt(5066, s.option);
        // Cleared first, so that an error bit found below was put there by this step's update and
        // not by an earlier one.
        g_PrevActiveCtlStates = 0;
        w.Update();
        EXPECT_EQ(Snd::outputmode, s.mode) << s.option;
        EXPECT_EQ(w.m_eCurrentAudioMode, s.option) << s.option;
        EXPECT_EQ(w.m_eLastAudioMode, s.option) << s.option;
        // The shift binds before the &, so this tests the single error bit of the previous states.
        // The error state is switched on and off within one update: it shows in the previous
        // states but is no longer active.
        EXPECT_EQ((g_PrevActiveCtlStates >> SNDSTATE_ERROR & 1u) != 0, s.reinit) << s.option;
        EXPECT_FALSE(IsSoundControlStateActive(SNDSTATE_ERROR)) << s.option;
    }
    // The memory card's mode alone changes nothing.
    DALTest::SetInt(5066, 1);
    // Settles on option 1 after the last step's 7, so that the next update has no change of option
    // to act on.
    w.Update();
    // This sets the current mode without touching the option. The following update leaves the
    // output mode and the states as they were, which shows that it goes by the option and not by
    // the current mode.
    EXPECT_EQ(QivXSound::SetAudioModeFromMemoryCard(AUDIO_MODE_MONO), AUDIO_MODE_MONO);
    EXPECT_EQ(w.m_eCurrentAudioMode, AUDIO_MODE_MONO);
    g_PrevActiveCtlStates = 0;
    w.Update();
    EXPECT_EQ(Snd::outputmode, Snd::OUTPUTMODE_PROLOGIC2);
    EXPECT_EQ(g_PrevActiveCtlStates, 0u);
    // Removes the test's value, so later tests read the option as they would without it.
    DALTest::ClearInt(5066);
}

TEST_F(Wrapper, TheFrontEndLoadKeepsTheStatesUnderTheSystemHudAndClearsThemOtherwise) {
    // The same load twice: first with the system HUD state on, when the active states survive,
    // then without it, when they are all cleared.
    for (const bool hud : {true, false}) {
        if (hud)
            SetSoundControlState(true, SNDSTATE_SYSTEM_HUD, "test");
        SetSoundControlState(true, SNDSTATE_PAUSE, "test");
        // Taken after both states are set, so equality below means that the load changed no bit.
        const uint32_t before = g_ActiveCtlStates;
        mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
        EXPECT_EQ(g_ActiveCtlStates, hud ? before : 0u);
        // Follows the HUD in the same way: all bits are on when it is active, none otherwise.
        EXPECT_EQ(g_ActiveSFXStates, hud ? 0xFFFFFFFFu : 0u);
        EXPECT_EQ(mRig.mRoot.GetSndGameMode(), SND_FRONTEND);
        EXPECT_EQ(gnHasStartLoadFEBeenProcessed, 2);
        EXPECT_NE(mRig.mRoot.GetStreamManager(), nullptr);
        mRig.mRoot.UnloadFrontEndSoundBanks();
        EXPECT_EQ(mRig.mRoot.GetStreamManager(), nullptr);
        // Puts both states back so the second round starts without the HUD. In that round the load
        // has cleared them already.
        SetSoundControlState(false, SNDSTATE_SYSTEM_HUD, "test");
        SetSoundControlState(false, SNDSTATE_PAUSE, "test");
    }
}

TEST_F(Wrapper, TheInGameLoadQueuesNinePresetsAndTakesTheSplitScreenMix) {
    Manager main(0), music(1);
    QivXSound::m_pStateMgr[eMM_MAIN] = &main;
    QivXSound::m_pStateMgr[eMM_MUSIC] = &music;
    // The split-screen option decides both the mix and the speech mode, and the second round also
    // shows that loading works again after an unload.
    for (const int split : {0, 1}) {
        DALTest::SetInt(3035, split);
        int called = 0;
        // The lambda captures nothing, so it can be passed as a plain function pointer, and gets
        // the counter through its argument. The counter has to live until Drain has run, as the
        // call comes at the end of the load.
        mRig.mRoot.LoadInGameSoundBanks([](void *p) { ++*static_cast<int *>(p); }, &called);
        EXPECT_EQ(mRig.mRoot.GetPlayerMixMode(), split ? QivXS3D_TWO_PLAYER_MIX : QivXS3D_SINGLE_PLAYER_MIX);
        EXPECT_EQ(Speech::Manager::m_speechMode, split ? 3 : 1);
        EXPECT_EQ(mRig.mRoot.GetSndGameMode(), SND_STREETRACE);
        EXPECT_TRUE(gDARUMgr->m_bBulkLoad);
        int presets = 0;
        for (int i = 0; i < gDARUMgr->m_nEndOfList; ++i)
            presets += g_SndAssetList[i].AssetDescription.DataPath == SNDPATH_FXEDIT;
        // Collects folder and name of every record for the failure message, with "?" where a key
        // carries no text.
        std::string listed;
        for (int i = 0; i < gDARUMgr->m_nEndOfList; ++i)
            listed += std::to_string(g_SndAssetList[i].AssetDescription.DataPath) + ":" +
                      (g_SndAssetList[i].AssetDescription.FileName.GetString()
                           ? g_SndAssetList[i].AssetDescription.FileName.GetString()
                           : "?") +
                      " ";
        EXPECT_EQ(presets, 9) << "twelve names, three of them repeated: " << listed;
        Drain();
        EXPECT_EQ(called, 1);
        // The load switches bulk mode on for itself, and the manager goes back to reading one file
        // at a time when it is done.
        EXPECT_FALSE(gDARUMgr->m_bBulkLoad);
        // Drops the calls recorded during the load, so the list compared below holds the unload's
        // calls only.
        Calls().clear();
        mRig.mRoot.UnLoadInGameSoundBanks();
        EXPECT_EQ(Calls(), std::vector<std::string>{"exit 0"}) << "only the main manager leaves its world";
        EXPECT_EQ(gDARUMgr->m_nEndOfList, 0);
        EXPECT_EQ(mRig.mRoot.GetStreamManager(), nullptr);
    }
    DALTest::ClearInt(3035);
}

} // namespace

namespace {

// The source tree's folder, with the same fall-back to the working directory as BuildDir.
std::string SourceDir() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    return d ? d : ".";
}

// Tells whether an address lies in the audio memory pool. The range includes its start but not its
// end, and without a pool the answer is no.
bool InAudioPool(const void *p) {
    const auto *start = static_cast<const char *>(gAudioMemoryManager.GetMemoryPoolStart());
    const auto *at = static_cast<const char *>(p);
    return start && at >= start && at < start + gAudioMemoryManager.GetMemoryPoolSize();
}

// The value types and the audiosystem class as the sample database has
// them, so that the generated accessor reads this test's collection.
std::string AudioClasses() {
    // Copies selected lines of the database text. A "class" line switches the copying on or off,
    // "field" lines leave it as it is, and any other line ends it; vault, version and type lines
    // are taken wherever they stand. A file that cannot be opened gives an empty string.
    std::ifstream in(fs::path(SourceDir()) / "data" / "GLOBAL" / "ATTRIBUTES.vaults");
    std::string out, line;
    bool audio = false;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            audio = line == "class audiosystem";
        else if (line.rfind("field ", 0) != 0)
            audio = false;
        if (audio || line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 ||
            line.rfind("type ", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// The music object that the root currently knows, or null if there is none or it is of another
// type. Loads and unloads replace the object, so the tests ask again after each of them.
SFXObj_Music *MusicObject(QivXSound &root) {
    return dynamic_cast<SFXObj_Music *>(root.GetSFXBase_Object(0x40010000u));
}

} // namespace

// The music slot on the sample disc's music project and stream, named by an
// audio collection "torqueway" of the test's database.
class MusicState : public AssetManager {
protected:
    void SetUp() override {
        AssetManager::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked here before building on it.
        if (HasFatalFailure())
            return;
        // The collection's text is followed by the class definitions it needs. It must be in place
        // before the boot load, which reads the audio attributes from the database.
        mDb.emplace("collection audiosystem torqueway\nROUTEWEAVER_MapFile TORQUEWAY.map\n"
                    "ROUTEWEAVER_MusFile TORQUEWAY.MUS\n",
                    AudioClasses());
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        ASSERT_NE(QivXSound::GetStateMgr(eMM_MUSIC), nullptr);
        // The boot load: the audio attributes and the type records.
        mRig.mRoot.InitializeSoundBootLoad();
        ASSERT_NE(mRig.mRoot.GetAttributes()->GetConstCollection(), nullptr);
    }
    void TearDown() override {
        // Takes the music objects and their stream down while the database and the sound library
        // they use still exist.
        mRig.mRoot.UnloadFrontEndSoundBanks();
        // The root's views of the collection go before the database does.
        for (Attrib::Gen::audiosystem **view : {&mRig.mRoot.mAttributes, &mRig.mRoot.mLocalAttr})
            if (*view) {
                (*view)->~audiosystem();
                gAudioMemoryManager.FreeMemory(*view);
                *view = nullptr;
            }
        mDb.reset();
        AssetManager::TearDown();
    }
    // Optional, so that SetUp can build the database after the base is ready and TearDown can end
    // it before the base goes.
    std::optional<CarDatabase::Loaded> mDb;
};

TEST_F(MusicState, TheFrontEndMakesTheMusicObjectsByRecordAndPlaysTheProjectOnTheMusicStream) {
    // The load only queues the files. Drain has to run before the objects hold their project and
    // are playing.
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    CSTATEMGR_Base *music = QivXSound::GetStateMgr(eMM_MUSIC);
    ASSERT_EQ(music->GetStateObjCount(), 1);
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->objectID, 0x10000);
    SFXCTL *controller = music->GetStateObj(0)->GetSFXCTLObject(SFXCTL_MUSIC);
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->GetTypeName(), "SFXCTL_Music");
    EXPECT_EQ(object->m_pSFXCTL_Music, controller);
    EXPECT_EQ(g_pSFXCTL_Music, controller);
    EXPECT_TRUE(InAudioPool(object));
    EXPECT_TRUE(InAudioPool(controller));
    // The project is the asset manager's copy, added to the library; its
    // stream track plays on the music channel, whose buffer is audio memory.
    const int record = gDARUMgr->IsAssetLoaded(SndAssetKey("TORQUEWAY.map"));
    ASSERT_GE(record, 0);
    // The same address and not a copy, so the record has to stay loaded as long as the music
    // object uses the project.
    EXPECT_EQ(object->m_RWParms.pmapfile, g_SndAssetList[record].pmem);
    EXPECT_EQ(SFXCTL_Music::m_pRWParms, &object->m_RWParms);
    EXPECT_TRUE(object->m_RWParms.bdataloaded);
    EXPECT_TRUE(object->m_RWParms.bAttached);
    EXPECT_NE(object->m_Flags & IS_PATH_INITED, 0u);
    EXPECT_EQ(object->m_MusicType, eRW_TYPE_SPLASH);
    QivXS_StreamChannel *channel = mRig.mRoot.GetStreamManager()->GetStreamChannel(STYPE_MUSIC);
    ASSERT_NE(channel, nullptr);
    EXPECT_GE(channel->m_handle, 0);
    // The library's overhead for the stream, then 163840 bytes, which is five blocks of 32768,
    // then the extra blocks set by INCREASE_MUSICSTREAM_BLOCKS.
    EXPECT_EQ(channel->m_BufferSize, SNDSTRM_overhead(32, 8) + 163840 + INCREASE_MUSICSTREAM_BLOCKS * 32768);
    EXPECT_TRUE(InAudioPool(channel->m_buffer));
    const auto *track =
        static_cast<Path::PathTrackSndStream *>(PATH_gettrackimp(object->m_RWParms.PATH_TRACK));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->mBuffer, channel->m_buffer);

    // Entered again, the slot holds one music state, whose new object has the project.
    music->EnterWorld(SND_FRONTEND);
    Drain();
    EXPECT_EQ(music->GetStateObjCount(), 1);
    object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(SFXCTL_Music::m_pRWParms, &object->m_RWParms);
    EXPECT_TRUE(object->m_RWParms.bdataloaded && object->m_RWParms.bAttached);

    mRig.mRoot.UnloadFrontEndSoundBanks();
    EXPECT_EQ(music->GetStateObjCount(), 0);
    EXPECT_EQ(MusicObject(mRig.mRoot), nullptr);
    // The shared pointers lead into the destroyed objects, so the unload has to clear them for
    // code that tests them for null.
    EXPECT_EQ(SFXCTL_Music::m_pRWParms, nullptr);
    EXPECT_EQ(g_pSFXCTL_Music, nullptr);
}

TEST_F(MusicState, TheInGameUnloadTakesTheMusicObjectsWithTheStreamAndProjectAndLeavesTheirState) {
    // The banks have to be loaded before InitializeInGame makes the objects, and the second Drain
    // lets what those objects ask for come in.
    mRig.mRoot.LoadInGameSoundBanks(nullptr, nullptr);
    Drain();
    mRig.mRoot.InitializeInGame();
    Drain();
    CSTATEMGR_Base *music = QivXSound::GetStateMgr(eMM_MUSIC);
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_MusicType, eRW_TYPE_LICENSED);
    EXPECT_TRUE(object->m_RWParms.bdataloaded && object->m_RWParms.bAttached) << "the bulk load's project";
    // Counts the records from the music project's folder. The bulk load and the music object both
    // need the project, yet it is listed once.
    int listed = 0;
    for (int i = 0; i < gDARUMgr->m_nEndOfList; ++i)
        listed += g_SndAssetList[i].AssetDescription.DataPath == SNDPATH_ROUTEWEAVER;
    EXPECT_EQ(listed, 1);

    mRig.mRoot.UnLoadInGameSoundBanks();
    EXPECT_TRUE(music->bIsInitialized) << "the music slot stays in its world";
    // Unlike the front end's unload, which leaves no state at all, this one keeps the state and
    // empties it: neither a sound object nor a controller remains.
    ASSERT_EQ(music->GetStateObjCount(), 1);
    EXPECT_EQ(music->GetStateObj(0)->GetHeadSFXOBJ(), nullptr);
    EXPECT_EQ(music->GetStateObj(0)->GetSFXCTLObject(SFXCTL_MUSIC), nullptr);
    EXPECT_EQ(SFXCTL_Music::m_pRWParms, nullptr);
    EXPECT_EQ(mRig.mRoot.GetStreamManager(), nullptr);
    EXPECT_EQ(gDARUMgr->m_nEndOfList, 0);

    // The front end after the race makes the music afresh, once.
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    // The state kept by the in-game unload is replaced and not added to, so the count stays at 1.
    EXPECT_EQ(music->GetStateObjCount(), 1);
    object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->m_RWParms.bdataloaded && object->m_RWParms.bAttached);
}

// The music's level is the mixer output of where the game is and what plays;
// without a mix map, full scale.
TEST_F(MusicState, TheMusicLevelIsTheMixerOutputOfTheMusicStateAndType) {
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    // The update writes the track's gain only for a path that has been set up, so the cases below
    // would mean nothing without this.
    ASSERT_NE(object->m_Flags & IS_PATH_INITED, 0u);
    const PATHTRACK *track = PATHI_gettrackptr(object->m_RWParms.PATH_TRACK);
    ASSERT_NE(track, nullptr);
    // The mixer below is local to the test while the music object lives until TearDown, so the
    // original pointer has to be kept and put back.
    Tarvel::DMixIO *const before = object->m_pDMixIO;
    // Output n of the block reads 2,580 × (n + 1): a gain of 0.1 × (n + 1).
    int block[16] = {};
    // Two outputs share an int, the even one in the low half and the odd one in the high half. The
    // stored number is 255 below the value it reads as: 2325 for output 0 and 4905 for output 1
    // fill block[0]. The largest, 20385, fits its half without touching the sign.
    for (int n = 0; n < 8; ++n)
        block[n / 2] |= (2580 * (n + 1) - 255) << (n % 2 ? 16 : 0);
    Tarvel::DMixIO mixer;
    mixer.SetDMixOutputPtr(block);
    struct Case {
        eMUSIC_STATE State;
        eMUSIC_TYPE Type;
        bool Mixer;
        float Gain;
    };
    // Read the gain as an output number: 0.5 is output 4, 0.1 is output 0. The front end uses
    // different outputs for ambience and licensed music, and the off state is silent with or
    // without a mixer.
    const Case cases[] = {
        {MUSIC_FE, eRW_TYPE_AMBIENCE, true, 0.5f},         {MUSIC_FE, eRW_TYPE_LICENSED, true, 0.1f},
        {MUSIC_HUB, eRW_TYPE_AMBIENCE, true, 0.3f},        {MUSIC_PRE_RACE, eRW_TYPE_AMBIENCE, true, 0.6f},
        {MUSIC_IN_RACE, eRW_TYPE_INTERACTIVE, true, 0.2f}, {MUSIC_POST_RACE, eRW_TYPE_LICENSED, true, 0.2f},
        {MUSIC_OFF, eRW_TYPE_AMBIENCE, true, 0.0f},        {MUSIC_FE, eRW_TYPE_AMBIENCE, false, 1.0f},
        {MUSIC_OFF, eRW_TYPE_AMBIENCE, false, 0.0f},
    };
    for (const Case &c : cases) {
        object->m_pDMixIO = c.Mixer ? &mixer : nullptr;
        object->mMusicState = c.State;
        object->m_MusicType = c.Type;
        object->ProcessUpdate();
        EXPECT_NEAR(track->gain, c.Gain, 1e-4f)
            << "state " << c.State << " type " << c.Type << (c.Mixer ? " with a mixer" : " without");
    }
    // The mixer hears which kind of music plays.
    int inputs[16] = {};
    // The inputs are a block of their own, written by UpdateParams, while the outputs above were
    // read by ProcessUpdate.
    mixer.SetDMixInputPtr(inputs);
    object->m_pDMixIO = &mixer;
    // The state is off throughout, so the inputs are seen to follow the type of music and not the
    // state.
    object->mMusicState = MUSIC_OFF;
    const std::pair<eMUSIC_TYPE, std::array<int, 3>> kinds[] = {
        {eRW_TYPE_LICENSED, {32767, 0, 0}},
        {eRW_TYPE_INTERACTIVE, {0, 32767, 0}},
        {eRW_TYPE_AMBIENCE, {0, 0, 32767}},
        {eRW_TYPE_SPLASH, {0, 0, 0}},
    };
    // One input goes to 32767 for each of the first three types and the others return to 0. The
    // splash type follows last and leaves none set, so an input is also seen to be cleared.
    for (const auto &[type, want] : kinds) {
        object->m_MusicType = type;
        object->UpdateParams(0.0f);
        EXPECT_EQ((std::array<int, 3>{inputs[0], inputs[1], inputs[2]}), want) << "type " << type;
    }
    // Done before the local mixer and its two blocks go out of scope.
    object->m_pDMixIO = before;
}

// The music volumes at the values given for a test's time.
class MusicVolumes {
public:
    // Keeps both current values before setting new ones; the destructor writes them back, also
    // when an ASSERT ends the test early.
    MusicVolumes(float frontEnd, float inGame) {
        DALTest::EnsureOptions();
        for (const auto &[id, v] : {std::pair<int, float>{DAL_OPTIONS_FE_MUSIC_VOL, frontEnd},
                                    std::pair<int, float>{DAL_OPTIONS_IG_MUSIC_VOL, inGame}}) {
            // Stays 0 if the data layer has no value to give.
            float kept = 0.0f;
            gTheDALManager.GetFloat(id, kept);
            mKept.emplace_back(id, kept);
            gTheDALManager.SetFloat(id, v);
        }
    }
    ~MusicVolumes() {
        for (const auto &[id, v] : mKept)
            gTheDALManager.SetFloat(id, v);
    }

private:
    std::vector<std::pair<int, float>> mKept;
};

// Sends go to the music library only while no send waits for its answer
// (the progress callback's), and not twice for the same event unless a
// race restart forgot it.
TEST_F(MusicState, APostedEventHoldsTheNextAndARestartLetsTheSameEventAgain) {
    // Both volumes are full, because a song's event is refused when the music is silent.
    const MusicVolumes volumes(1.0f, 1.0f);
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    ASSERT_EQ(parms, &object->m_RWParms);
    // Two of the sample project's song events.
    constexpr uint32_t kSong = 17825793, kOther = 17825794;
    object->mMusicState = MUSIC_FE;
    object->m_MusicType = eRW_TYPE_LICENSED;
    // Loading the front end may have posted an event of its own. Without clearing the flag the
    // first send below could be dropped as unanswered.
    parms->b_PathEventPosted = false;
    object->SendPathEvent(kSong, false, true);
    ASSERT_EQ(object->m_CurPathEvent, kSong) << "the project takes the song's event";
    EXPECT_TRUE(parms->b_PathEventPosted);
    // The object remembers kSong, so the refused event left no trace and is not kept for later.
    object->SendPathEvent(kOther, true, false);
    EXPECT_EQ(object->m_CurPathEvent, kSong) << "dropped while the last is unanswered";
    // The library answers for the music's voice: the next send goes.
    SFXCTL_Music::SongProgressCallback(parms->PATH_VOICE, 3);
    EXPECT_FALSE(parms->b_PathEventPosted);
    // The flag is the evidence here: the current event is kSong before and after, but a real send
    // would have set the flag again.
    object->SendPathEvent(kSong, false, false);
    EXPECT_FALSE(parms->b_PathEventPosted) << "the same event again is no send";
    // Forgetting means that the current event becomes 0, after which kSong differs from it and can
    // be sent.
    object->MessageRestart(MRestartRace());
    EXPECT_EQ(object->m_CurPathEvent, 0u);
    object->SendPathEvent(kSong, false, false);
    EXPECT_TRUE(parms->b_PathEventPosted) << "after a restart it is";
    EXPECT_EQ(object->m_CurPathEvent, kSong);
    // A send moves the current event to the previous one, and that was the 0 left by the restart.
    EXPECT_EQ(object->m_PrevPathEvent, 0u);
}

// With both music volumes at 0 the music object posts the front end's and
// the race's ambience and nothing else: no song starts, a song's event is
// refused.
TEST_F(MusicState, WithBothMusicVolumesAtZeroOnlyAmbienceIsPosted) {
    const MusicVolumes volumes(0.0f, 0.0f);
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    ASSERT_NE(parms, nullptr);
    constexpr uint32_t kFrontEndAmbience = 23319795, kRaceAmbience = 16986457;
    std::vector<uint32_t> posted;
    // Runs one action and notes the event if it changed. The posted flag is cleared first, so a
    // send is not held back by the one before it. A repeat of the current event leaves no entry.
    auto step = [&](auto &&f) {
        parms->b_PathEventPosted = false;
        const uint32_t before = object->m_CurPathEvent;
        f();
        if (object->m_CurPathEvent != before)
            posted.push_back(object->m_CurPathEvent);
    };
    step([&] { object->MessageStartRouteweaver(MControlRouteweaver(false, 0, 0, 0)); });
    // State and type are put in place by hand, so the update sees a front end that has just
    // finished its splash music.
    step([&] {
        object->mMusicState = MUSIC_FE;
        object->m_MusicType = eRW_TYPE_SPLASH;
        object->UpdateParams(0.0f);
    });
    const MControlRouteweaver screen(false, 0, 5, 0);
    step([&] { object->MessageFrontendScreen(screen); });
    step([&] {
        object->mMusicState = MUSIC_IN_RACE;
        object->m_MusicType = eRW_TYPE_LICENSED;
        object->UpdateParams(0.0f);
    });
    // The last step asks for a song directly. It adds no entry, so the event of the race's
    // ambience stays current.
    step([&] {
        object->m_MusicType = eRW_TYPE_LICENSED;
        object->SendPathEvent(17825793, true, true);
    });
    // Five steps and two entries: the front end's ambience appears once for the first three steps,
    // the race's ambience once for the last two.
    EXPECT_EQ(posted, (std::vector<uint32_t>{kFrontEndAmbience, kRaceAmbience}));
    EXPECT_EQ(object->m_MusicType, eRW_TYPE_LICENSED) << "the refused song changed nothing but its type";
}

// The library's progress callback: any answer clears the posted flag, only
// the music's voice marks a song's end (node -1) or a new node (its
// banner); and the project count never goes below 0 however often a track
// is destroyed.
TEST_F(MusicState, TheProgressCallbackMarksOnlyTheMusicsVoiceAndTheProjectCountStopsAtZero) {
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    stRWParms *parms = SFXCTL_Music::m_pRWParms;
    ASSERT_NE(parms, nullptr);
    struct Case {
        bool Voice;
        int Node;
        bool AboutToStop, Chyron;
    };
    // The first two cases answer for a track that is not the music's, once with the ending node
    // -1, to show that the node alone marks nothing.
    for (const Case &c : {Case{false, 4, false, false}, Case{false, -1, false, false},
                          Case{true, -1, true, false}, Case{true, 4, false, true}}) {
        SCOPED_TRACE(testing::Message() << (c.Voice ? "the voice" : "another track") << ", node " << c.Node);
        parms->b_PathEventPosted = true;
        parms->songAboutToStop = false;
        parms->notifyChyron = false;
        // PATH_VOICE + 1 serves as a voice other than the music's.
        SFXCTL_Music::SongProgressCallback(c.Voice ? parms->PATH_VOICE : parms->PATH_VOICE + 1, c.Node);
        EXPECT_FALSE(parms->b_PathEventPosted);
        EXPECT_EQ(parms->songAboutToStop, c.AboutToStop);
        EXPECT_EQ(parms->notifyChyron, c.Chyron);
        // The node is stored for the music's voice, -1 included; for another track the test makes
        // no demand on it.
        if (c.Voice) {
            EXPECT_EQ(parms->curnodeparm, c.Node);
        }
    }
    parms->songAboutToStop = parms->notifyChyron = false;
    // A block of a track the project does not have, destroyed twice.
    SFXCTL_Music *controller = object->m_pSFXCTL_Music;
    ASSERT_NE(controller, nullptr);
    // Kept because the two calls below bring the count to 0 while the real project is still
    // loaded.
    const int count = controller->m_projrefcnt;
    ASSERT_EQ(count, 1);
    // Zero-filled apart from the track number, so destroying it cannot reach the real project's
    // track or voice.
    stRWParms other{};
    other.PATH_TRACK = 0x11000020;
    for (int i = 0; i < 2; ++i) {
        // DestroyTrack clears the shared pointer, so it is set again for the second call. The
        // count goes from 1 to 0 and then stays at 0.
        SFXCTL_Music::m_pRWParms = &other;
        controller->DestroyTrack(&other);
        EXPECT_EQ(SFXCTL_Music::m_pRWParms, nullptr) << i;
        EXPECT_EQ(controller->m_projrefcnt, 0) << i;
    }
    // Count and pointer go back to the real project, so that TearDown releases it in the usual
    // way.
    controller->m_projrefcnt = count;
    SFXCTL_Music::m_pRWParms = parms;
    EXPECT_NE(PATH_gettrackimp(parms->PATH_TRACK), nullptr) << "the project's own track stays";
}

// A false start in a career drag race posts the lost drag race's event (as
// a lost drag race does), with force, as interactive music in the race.
TEST_F(MusicState, AFalseStartInACareerDragRacePostsTheLostDragRacesEvent) {
    const MusicVolumes volumes(1.0f, 1.0f);
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    SFXObj_Music *object = MusicObject(mRig.mRoot);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(SFXCTL_Music::m_pRWParms, nullptr);
    // The hub is declared before the career that is given its address, so it also outlives it.
    GHub day(Attrib::StringToKey("test_drag_day"));
    const GameplayTest::StandAloneCareer career(&day);
    ASSERT_EQ(GTorquewayGame::CurrentHub(), &day);
    ASSERT_FALSE(day.GetPracticeMode());
    // The event depends on the race being a drag race, so the race status gets a summary with the
    // heads-up drag type before the message is sent.
    RaceTest::SummaryRace race;
    race.mIndex.mRaceType = static_cast<int8_t>(GRace::kRaceType_Drag_HeadsUp);
    GRaceStatus status;
    status.SetRaceParameters(&race.mRace);
    ASSERT_TRUE(GRaceStatus::Exists());
    Fakes::Log log;
    Fakes::Car car(log, 0x1000001u);
    Fakes::PlayerEntity player(log, true, 0);
    // Puts the player in the car. The message carries only the car's handle, and this link is what
    // makes it the player's.
    Fakes::Drive(player, car);
    constexpr uint32_t kLostDrag = 18693230;
    object->m_CurPathEvent = kLostDrag; // forced: the same event goes again
    object->mMusicState = MUSIC_FE;
    object->m_MusicType = eRW_TYPE_LICENSED;
    SFXCTL_Music::m_pRWParms->b_PathEventPosted = false;
    // A marker. The current event is already the lost-drag event and would look the same after a
    // send, so the change of the previous event from 7 is what proves it.
    object->m_PrevPathEvent = 7;
    object->MessagePlayerFinishedRace(MNotifyRacerFinished(car.Handle(), GRacerInfo::kReason_FalseStart));
    EXPECT_EQ(object->m_CurPathEvent, kLostDrag);
    EXPECT_EQ(object->m_PrevPathEvent, kLostDrag) << "sent";
    EXPECT_EQ(object->mMusicState, MUSIC_IN_RACE);
    EXPECT_EQ(object->m_MusicType, eRW_TYPE_INTERACTIVE);
    // Another racer's false start posts nothing.
    Fakes::Car other(log, 0x1000002u);
    SFXCTL_Music::m_pRWParms->b_PathEventPosted = false;
    object->m_PrevPathEvent = 7;
    object->MessagePlayerFinishedRace(MNotifyRacerFinished(other.Handle(), GRacerInfo::kReason_FalseStart));
    EXPECT_EQ(object->m_PrevPathEvent, 7u);
}

// The common one-shot object's banks by the audio collection's three common
// banks: the front end's only in the front end, the drift race's only in a
// drift race (into the computer cars' DARU-engine slot), the one heard
// everywhere always.
class CommonBanks : public AssetManager {
protected:
    void SetUp() override {
        AssetManager::SetUp();
        if (HasFatalFailure())
            return;
        // The three names are, in order, the front end's bank, the one loaded everywhere and the
        // drift race's, as the cases below tell them apart.
        mDb.emplace("collection audiosystem torqueway\n0x9849F8DF FE.DMB ALWAYS.abk DRIFT.abk\n",
                    AudioClasses());
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        mRig.mRoot.InitializeSoundBootLoad();
        // The one-shot object takes its attributes through the global root, so that is pointed at
        // the rig's root for the test and put back first thing in TearDown.
        mSaved = g_pQivXSound;
        g_pQivXSound = &mRig.mRoot;
    }
    void TearDown() override {
        g_pQivXSound = mSaved;
        // As in the music fixture, the views leave audio memory before the database they refer to
        // is destroyed.
        for (Attrib::Gen::audiosystem **view : {&mRig.mRoot.mAttributes, &mRig.mRoot.mLocalAttr})
            if (*view) {
                (*view)->~audiosystem();
                gAudioMemoryManager.FreeMemory(*view);
                *view = nullptr;
            }
        mDb.reset();
        AssetManager::TearDown();
    }
    std::optional<CarDatabase::Loaded> mDb;
    QivXSound *mSaved = nullptr;
};

TEST_F(CommonBanks, TheDriftBankGoesToTheAICarsSlotAndTheFrontEndsOnlyToTheFrontEnd) {
    RaceTest::SummaryRace race;
    // A mode and a race type with the banks expected for them. The last case has a race status but
    // no race in it, and must not be taken for a drift race.
    struct Case {
        const char *what;
        eSndGameMode mode;
        int raceType; // -1: no race status; -2: a race status without parameters
        bool fe, drift;
    } const cases[] = {
        {"front end", SND_FRONTEND, -1, true, false},
        {"grip race", SND_STREETRACE, 6, false, false},
        {"drift race", SND_DRIFTRACE, 23, false, true},
        {"drag race", SND_DRAGRACE, 16, false, false},
        {"race status without parameters", SND_STREETRACE, -2, false, false},
    };
    for (const Case &c : cases) {
        // A new manager for each case, so that the look-ups below find this case's requests only.
        InitDARUMgr();
        // One slot of the computer cars' type added by hand, so the drift bank has somewhere to
        // go. Without a free slot of its type a request is dropped.
        stBankSlot ai;
        ai.Type = eBANK_SLOT_AI_DARU_ENGINE;
        ASSERT_TRUE(gDARUMgr->mBankSlots.Append(ai));
        mRig.mRoot.SetSndGameMode(c.mode);
        if (c.raceType != -1) {
            GRaceStatus::Init();
            race.mIndex.mRaceType = static_cast<int8_t>(c.raceType);
            // The status is given null for the case of -2, where the type written on the line
            // above has no effect.
            GRaceStatus::Get().SetRaceParameters(c.raceType >= 0 ? &race.mRace : nullptr);
        }
        std::unique_ptr<SndBase> common(SndTypes::CreateSFX_Common(0));
        // Only queues the requests. The test looks at the list and at the slots, so no load is
        // run.
        common->SetupLoadData();
        EXPECT_GE(gDARUMgr->IsAssetInList(SndAssetKey("ALWAYS.abk")), 0) << c.what;
        EXPECT_EQ(gDARUMgr->IsAssetInList(SndAssetKey("FE.DMB")) >= 0, c.fe) << c.what;
        const int drift = gDARUMgr->IsAssetInList(SndAssetKey("DRIFT.abk"));
        EXPECT_EQ(drift >= 0, c.drift) << c.what;
        if (drift >= 0) {
            ASSERT_NE(g_SndAssetList[drift].mBankSlot, nullptr);
            EXPECT_EQ(g_SndAssetList[drift].mBankSlot->Type, eBANK_SLOT_AI_DARU_ENGINE);
        }
        // The other two banks are loaded outside the slots, so they leave the drift bank's slot
        // free.
        for (const char *name : {"ALWAYS.abk", "FE.DMB"}) {
            const int i = gDARUMgr->IsAssetInList(SndAssetKey(name));
            if (i >= 0) {
                EXPECT_EQ(g_SndAssetList[i].mBankSlot, nullptr) << c.what << ": " << name;
            }
        }
        // The object goes while the manager and the race status it was set up with still exist.
        common.reset();
        if (c.raceType != -1) {
            GRaceStatus::Get().SetRaceParameters(nullptr);
            GRaceStatus::Shutdown();
        }
        gDARUMgr->DestroySlots();
    }
    // Leaves TearDown an empty manager without the last case's unread requests.
    InitDARUMgr();
}

namespace {

// The data layer's music volumes (front end 5012, race 5014), set by the test.
class MusicVolume : public DALInterface {
public:
    // Puts itself in the data layer's table in place of the interface for these ids and remembers
    // the old one, which the destructor puts back.
    explicit MusicVolume(float v)
        : DALInterface(kSlot), mPrevious(gTheDALManager.mInterfaces[kSlot]), mVolume(v) {
        gTheDALManager.mInterfaces[kSlot] = this;
    }
    ~MusicVolume() override { gTheDALManager.mInterfaces[kSlot] = mPrevious; }
    // Other ids in the same slot get false while this object is in place, because the call is not
    // passed on to the old interface.
    bool GetFloat(int id, float &out, int, int, int) override {
        if (id != 5012 && id != 5014)
            return false;
        out = mVolume;
        return true;
    }
    // The table has one interface per block of ids, found by whole-number division. Both volumes
    // are served by this one object, so 5014 has to fall in the same block as 5012.
    static constexpr int kSlot = 5012 / DALInterface::mDALEnumInterval;
    DALInterface *mPrevious;
    float mVolume;
};

// A cut scene that plays while the test says so.
class CutScene : public INIS {
public:
    // The test passes the scene to nobody: while the object exists, the flow finds it and asks
    // whether it is playing.
    CAnimScene *GetAnimScene() const override { return nullptr; }
    bool IsPlaying() const override { return mPlaying; }
    bool mPlaying = false;
};

// Moves the game's clock by hand at 4000 ticks a second, so 1.5 seconds are 6000 ticks. Time
// stands still otherwise, which makes the exact comparisons below possible.
void Advance(float seconds) {
    RealTimer.PackedTime += static_cast<int32_t>(seconds * 4000.0f);
}

} // namespace

// The music flow on the front end's music object: running from "Init", its
// clock held through a cut scene, reset by a silent music volume, and the
// post-race notifications.
TEST_F(MusicState, TheMusicFlowRunsWithTheMusicAndHoldsItsClockThroughCutScenes) {
    mRig.mRoot.LoadFrontEndSoundBanks(nullptr, nullptr);
    Drain();
    ASSERT_NE(MusicObject(mRig.mRoot), nullptr);
    EventTest::Start();
    MusicVolume volume(0.8f);
    // The clock is global, so it is kept here and restored at the end of the test.
    const Timer saved = RealTimer;
    RealTimer = Timer(40000);
    Speech::MusicFlow flow;
    Catch<MControlRouteweaver> control(EventSys::Hash32("Control"));
    EXPECT_EQ(flow.GetState(), Speech::MusicFlow::kIdle);
    EXPECT_EQ(flow.mFlags, 3u);
    flow.Update();
    EXPECT_TRUE(control.mGot.empty()) << "an idle flow is silent";

    // The first number becomes the start event and the second the music type; starting also takes
    // the current time as the flow's start.
    MNotifyMusicFlow(5, 2).Send(EventSys::Hash32("Init"));
    EXPECT_EQ(flow.GetState(), Speech::MusicFlow::kRunning);
    EXPECT_EQ(flow.mStartEvent, 5);
    EXPECT_FLOAT_EQ(flow.mTopSpeed, 160.0f) << "no player";
    const Timer started = flow.mTimer;
    EXPECT_EQ(started.PackedTime, RealTimer.PackedTime);
    Advance(1.0f);
    flow.Update();
    EXPECT_FLOAT_EQ(flow.mElapsed, 1.0f);
    ASSERT_EQ(control.mGot.size(), 1u);
    // A control message is sent for the step even though the intensity has not moved.
    EXPECT_EQ(control.mGot[0].fPathControl, 0u) << "the intensity stays 0";
    // "Init" while running changes nothing.
    MNotifyMusicFlow(9, 3).Send(EventSys::Hash32("Init"));
    EXPECT_EQ(flow.mStartEvent, 5);
    EXPECT_EQ(flow.mCurMusicType, 2);
    EXPECT_EQ(flow.mTimer.PackedTime, started.PackedTime);

    // A cut scene holds the clock; when it ends the start moves by the hold.
    {
        CutScene scene;
        scene.mPlaying = true;
        // With the start at 0 s the clock reads 1 s before the scene. The first update in the
        // scene comes at 3 s and begins the hold, the next at 4 s. The scene is over at the update
        // at 4.5 s, so the hold is 1.5 s and the elapsed time 4.5 - 1.5 = 3 s.
        Advance(2.0f);
        flow.Update();
        Advance(1.0f);
        flow.Update();
        EXPECT_FLOAT_EQ(flow.mElapsed, 1.0f);
        scene.mPlaying = false;
        Advance(0.5f);
        flow.Update();
        EXPECT_EQ(flow.mTimer.PackedTime, started.PackedTime + 6000) << "held 1.5 s";
        EXPECT_FLOAT_EQ(flow.mElapsed, 3.0f);
    }
    // One message before the scene and three from the updates around it, so a held clock does not
    // stop the messages.
    EXPECT_EQ(control.mGot.size(), 4u) << "one control message a step while running";

    // A silent music volume resets the flow and sends nothing.
    volume.mVolume = 0.0f;
    flow.Update();
    EXPECT_EQ(flow.GetState(), Speech::MusicFlow::kIdle);
    EXPECT_EQ(flow.mFlags, 3u);
    EXPECT_EQ(control.mGot.size(), 4u);
    // Sound is back, but the flow stays idle: it needs a new "Init" to run.
    volume.mVolume = 0.8f;

    // After the race: a win while idle forces the music's cue; 2 or more does nothing.
    Catch<MControlRouteweaver> force(EventSys::Hash32("Force"));
    // The first number is the outcome: 1 is a win and 0 is not, while 2 is ignored.
    MNotifyMusicFlow(2, 0).Send(EventSys::Hash32("PostRaceFlow"));
    EXPECT_TRUE(force.mGot.empty());
    MNotifyMusicFlow(1, 0).Send(EventSys::Hash32("PostRaceFlow"));
    ASSERT_EQ(force.mGot.size(), 1u);
    EXPECT_EQ(force.mGot[0].fPathControl, 1u);
    EXPECT_NE(flow.mFlags & Speech::MusicFlow::PLAYER_WON, 0u);
    // While running it stays running, marked post-race; a transition idles it.
    MNotifyMusicFlow(0, 0).Send(EventSys::Hash32("Init"));
    MNotifyMusicFlow(0, 0).Send(EventSys::Hash32("PostRaceFlow"));
    EXPECT_EQ(flow.GetState(), Speech::MusicFlow::kRunning);
    EXPECT_NE(flow.mFlags & Speech::MusicFlow::POSTRACE, 0u);
    EXPECT_EQ(flow.mFlags & Speech::MusicFlow::PLAYER_WON, 0u);
    EXPECT_EQ(force.mGot.size(), 1u);
    MNotifyMusicFlow(0, 0).Send(EventSys::Hash32("Transition"));
    EXPECT_EQ(flow.GetState(), Speech::MusicFlow::kIdle);
    RealTimer = saved;
}

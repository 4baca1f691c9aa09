// The game-flow scheduler, the loading monitor, the build region, pool
// sizing, the resource loader's delayed callbacks and the platform's tables.

#include "World/TimeOfDay.hpp"
#include "Host/display/Display.hpp"
#include "Host/iop/sif.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/CodeOverlay.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "PS2MemcardManager.hpp"
#include "PSX2Platform.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Render/Render.hpp"
#include "World/RaceStarter.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEUserProfile.hpp"
#include "Support/DALSupport.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/FEManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <gtest/gtest.h>

#include "Nokra/bSharedString.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace {
// Shared log of the step functions below. Tests clear it before arming a step and then compare the
// whole list, so both the order and the number of calls are checked.
std::vector<std::string> gCalls;

void StepC(int) {
    gCalls.push_back("C");
}
// The parameter goes into the log, so "B7" proves that the value given when the step was armed
// reaches the call.
void StepB(int p) {
    gCalls.push_back("B" + std::to_string(p));
    TheGameFlowManager.SetSingleFunction(StepC, "C");
}
void StepA(int) {
    gCalls.push_back("A");
    TheGameFlowManager.SetSingleFunction(StepB, "B", 7);
}
// This step arms itself again while it runs. A service that simply ran until nothing was armed
// would never return from it.
void SelfArming(int) {
    gCalls.push_back("S");
    TheGameFlowManager.SetSingleFunction(SelfArming, "S");
}
} // namespace

// StepA arms StepB with 7 and StepB arms StepC, and one Service call must run the whole chain,
// giving A, B7, C. A step that arms itself must instead wait for the next Service, so two services
// give two entries.
TEST(GameFlowManager, AChainRunsInOneServiceAndASelfArmingStepOncePerFrame) {
    gCalls.clear();
    TheGameFlowManager.SetSingleFunction(StepA, "A");
    TheGameFlowManager.Service();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A", "B7", "C"}));
    // StepC arms nothing, so the chain ends with the slot empty. Service must clear the slot
    // without wiping out what a step armed while it ran.
    EXPECT_EQ(TheGameFlowManager.pSingleFunction, nullptr);
    gCalls.clear();
    TheGameFlowManager.SetSingleFunction(SelfArming, "S");
    TheGameFlowManager.Service();
    TheGameFlowManager.Service();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"S", "S"}));
    // SelfArming is still armed after the second service. The manager is global, so the slot is
    // emptied here or a later Service in the same process would run the step again.
    TheGameFlowManager.SetSingleFunction(nullptr, nullptr);
}

// The manager either has a step to run or waits for a callback, not both. SetSingleFunction drops
// the waiting flag, and SetWaitingForCallback drops the armed function and records the new phase.
TEST(GameFlowManager, ArmingAndWaitingCancelEachOther) {
    TheGameFlowManager.SetWaitingForCallback("x", 3);
    EXPECT_TRUE(TheGameFlowManager.WaitingForCallback);
    TheGameFlowManager.SetSingleFunction(StepC, "C");
    EXPECT_FALSE(TheGameFlowManager.WaitingForCallback);
    TheGameFlowManager.SetWaitingForCallback("y", 4);
    EXPECT_EQ(TheGameFlowManager.pSingleFunction, nullptr);
    EXPECT_EQ(TheGameFlowManager.CallbackPhase, 4);
    TheGameFlowManager.ClearWaitingForCallback();
}

TEST(GameFlowManager, StateNames) {
    EXPECT_STREQ(GetGameFlowStateName(GAMEFLOW_STATE_IN_FRONTEND), "GAMEFLOW_STATE_IN_FRONTEND");
    EXPECT_STREQ(GetGameFlowStateName(GAMEFLOW_STATE_EXIT_DEMO_DISC), "GAMEFLOW_STATE_EXIT_DEMO_DISC");
    // A value without a name gives a fixed placeholder string rather than null, so the result can
    // be printed without a check.
    EXPECT_STREQ(GetGameFlowStateName(static_cast<GameFlowState>(12)), "GAMEFLOW_STATE_?");
}

// The suffix goes before the name's first dot; midday keeps the name.
TEST(GameFlow, TimeOfDayNameTakesTheSuffixBeforeTheDot) {
    char out[40];
    GetTODFilename(eTOD_SUNSET, "TRACKS\\STREAML6R_A.BUN", out, sizeof(out));
    EXPECT_STREQ(out, "TRACKS\\STREAML6R_A_Sunset.BUN");
    GetTODFilename(eTOD_MIDDAY, "TRACKS\\L6R_A.BUN", out, sizeof(out));
    EXPECT_STREQ(out, "TRACKS\\L6R_A.BUN");
    // Without a dot there is no place for the suffix, so even sunset copies the name unchanged.
    GetTODFilename(eTOD_SUNSET, "TRACKS\\NODOT", out, sizeof(out));
    EXPECT_STREQ(out, "TRACKS\\NODOT");
}

// Each flag is held on its own: clearing the NIS flag leaves the race-start flag set, so the
// monitor still reports loading. eLOADING_RESET_ALL then clears what remains without naming it.
TEST(LoadingMonitor, BitsAndReset) {
    LoadingMonitor::Initialize();
    LoadingMonitor &m = *LoadingMonitor::mInstance;
    m.SetLoadingFlag(LoadingMonitor::eLOADING_NIS);
    m.SetLoadingFlag(LoadingMonitor::eLOADING_START_RACE);
    m.UnsetLoadingFlag(LoadingMonitor::eLOADING_NIS);
    EXPECT_TRUE(m.IsLoading());
    m.UnsetLoadingFlag(LoadingMonitor::eLOADING_RESET_ALL);
    EXPECT_FALSE(m.IsLoading());
}

// The current language decides the subtitles and the country code: Russian gives no subtitles and
// "RU", English gives subtitles and "GB". The checks after those run with English set.
TEST(BuildRegion, RussianEuropeanVariant) {
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_RUSSIAN);
    EXPECT_FALSE(BuildRegion::ShouldShowSubtitles());
    EXPECT_STREQ(BuildRegion::GetCountryISOCode(), "RU");
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
    EXPECT_TRUE(BuildRegion::ShouldShowSubtitles());
    EXPECT_STREQ(BuildRegion::GetCountryISOCode(), "GB");
    // A language without a code gives null, not an empty string, so callers must test the pointer
    // before using it as text.
    EXPECT_EQ(BuildRegion::GetLanguageISOCode(Localize::eLANGUAGE_NORWEGIAN), nullptr);
    EXPECT_TRUE(BuildRegion::IsPal());
    EXPECT_TRUE(BuildRegion::IsLanguageValid(15));
    EXPECT_FALSE(BuildRegion::IsLanguageValid(0));
    EXPECT_EQ(GetBuildRegionVideoMode(), MODE_PAL);
    EXPECT_STREQ(BuildRegion::GetSlusCode(), "ZKTR_40913");
}

TEST(Platform, TheRussianVariantAlwaysGivesRussian) {
    // The nine console values 0 to 8 must give the same answer, so the console's own language
    // setting has no influence here.
    for (int console = 0; console < 9; ++console)
        EXPECT_EQ(PS2_MapOSLanguage(console), Localize::eLANGUAGE_RUSSIAN) << console;
}

// The pool sizes are worked out from global switches on each call, so the loop sets all three
// switches before it asks for either size.
TEST(GlobalLoads, PoolSizes) {
    struct Case {
        int Emergency, Sound, Preculling;
        bool Split;
        int Car, Track;
    };
    // Sizes are in bytes. Emergency memory takes 262144 from each pool, leaving 3065856 and
    // 8237056. With sound off the track pool is 9011200 + 524288 = 9535488. The preculling row
    // halves the car pool to 1664000 and ends at 9011200 + 1048576 = 10059776 for the track pool.
    // Splitting changes the car pool alone.
    const Case cases[] = {
        {0, 1, 0, false, 3328000, 8499200},
        {0, 1, 0, true, 1536000, 8499200},
        {1, 1, 0, false, 3328000 - 262144, 8499200 - 262144},
        {0, 0, 0, false, 3328000, 9011200 + 524288},
        {0, 0, 1, false, 3328000 / 2, 9011200 + 1048576},
    };
    for (const Case &c : cases) {
        EmergencySaveMemory = c.Emergency;
        IsSoundEnabled = c.Sound;
        RunPrecullingTool = c.Preculling;
        EXPECT_EQ(CalculateCarLoaderPoolSize(c.Split), c.Car);
        EXPECT_EQ(CalculateTrackStreamerPoolSize(), c.Track);
    }
    // The switches are globals that other code in this process reads, so they go back to the plain
    // setting of the first row.
    EmergencySaveMemory = 0;
    IsSoundEnabled = 1;
    RunPrecullingTool = 0;
}

// The timer starts at 4000 and the resume at 12000 is ignored because it already runs. The first
// suspend adds 12000 - 4000 = 8000 ticks, which is 2.0 at 4000 ticks a unit. The second suspend
// must add nothing, or the total would be 4.0.
TEST(GlobalLoads, PlayTimerSuspendsOnceAndResumesOnce) {
    DemoDiscManager m;
    RealTimer = Timer(4000);
    m.ResumePlayTimer();
    RealTimer = Timer(12000);
    m.ResumePlayTimer(); // running: unchanged
    EXPECT_EQ(m.StartPlayTime.PackedTime, 4000);
    m.SuspendPlayTimer();
    m.SuspendPlayTimer();
    EXPECT_FLOAT_EQ(m.TotalPlayTime, 2.0f);
    RealTimer = Timer(0);
}

namespace {
std::vector<std::string> gDelayed;
void Later(void *) {
    gDelayed.push_back("later");
}
void Same(void *) {
    gDelayed.push_back("same");
}
// Runs inside a service and queues two more callbacks. The last argument decides when they run:
// true holds Later back for the next service, false lets Same run in the one already under way.
// Later is queued first on purpose, so that order alone can't explain the result.
void First(void *) {
    gDelayed.push_back("first");
    SetDelayedResourceCallback(Later, nullptr, true);
    SetDelayedResourceCallback(Same, nullptr, false);
}
} // namespace

TEST(ResourceLoader, NonRecursiveCallbacksWaitForTheNextService) {
    gDelayed.clear();
    SetDelayedResourceCallback(First, nullptr, false);
    ServiceResourceLoading();
    EXPECT_EQ(gDelayed, (std::vector<std::string>{"first", "same"}));
    // Later is still queued, and a waiting callback counts as unfinished loading even when no file
    // is being read.
    EXPECT_FALSE(IsResourceLoadingComplete());
    ServiceResourceLoading();
    EXPECT_EQ(gDelayed, (std::vector<std::string>{"first", "same", "later"}));
    EXPECT_TRUE(IsResourceLoadingComplete());
}

// The queue holds eight callbacks. The ninth is turned down with false and not stored, so a caller
// that ignores the result loses its callback. The single service afterwards runs the eight and
// leaves the queue empty for the next test.
TEST(ResourceLoader, ANinthDelayedCallbackIsRefused) {
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SetDelayedResourceCallback(Later, nullptr, false));
    EXPECT_FALSE(SetDelayedResourceCallback(Later, nullptr, false));
    gDelayed.clear();
    ServiceResourceLoading();
    EXPECT_EQ(gDelayed.size(), 8u);
}

namespace {
std::vector<std::string> gCompleted;
// The parameter is the file's own name, passed through StartedFile as a plain pointer. The string
// must therefore outlive the load, which the literals used here do.
void Completed(void *param) {
    gCompleted.push_back(static_cast<const char *>(param));
}

// A file created and started with its read still in flight.
ResourceFile *StartedFile(const char *name, ResourceFileType type) {
    ResourceFile *f = LoadResourceFile(name, type, 0, Completed, const_cast<char *>(name), 0, 0);
    // Setting the count by hand keeps the file unfinished until the test itself calls
    // FileTransferCallback, so the test chooses which read comes back first.
    f->FileTransfersInProgress = 1;
    return f;
}
} // namespace

// Files complete in the order they were made, one per service, whichever
// read came back first.
TEST(ResourceLoader, FilesCompleteInCreationOrder) {
    gCompleted.clear();
    ResourceFile *a = StartedFile("A.BUN", RESOURCE_FILE_TRACK);
    ResourceFile *b = StartedFile("B.BUN", RESOURCE_FILE_TRACK);
    // B's read returns while A's is still out. Two services follow, to show that B is held back by
    // A and is not just one service late.
    ResourceFile::FileTransferCallback(b, 0);
    ServiceResourceLoading();
    ServiceResourceLoading();
    EXPECT_TRUE(gCompleted.empty()) << "B waits for A";
    EXPECT_FALSE(b->IsLoaded());
    ResourceFile::FileTransferCallback(a, 0);
    ServiceResourceLoading();
    // B has been ready since before A, yet this service completes A alone. B needs a service of
    // its own.
    EXPECT_EQ(gCompleted, std::vector<std::string>{"A.BUN"});
    ServiceResourceLoading();
    EXPECT_EQ(gCompleted, (std::vector<std::string>{"A.BUN", "B.BUN"}));
    EXPECT_TRUE(IsResourceLoadingComplete());
    UnloadResourceFile(b);
    UnloadResourceFile(a);
}

// Of two files of one name (or one type), the newer is found.
TEST(ResourceLoader, FindResourceFileChoosesTheNewestOfTwo) {
    // Files keep their names in the shared string pool.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(64 * 1024);
    gCompleted.clear();
    // The two names differ only in case, and the lookups use a third spelling. Names must be
    // compared without regard to case for the newer file to hide the older one.
    ResourceFile *older = LoadResourceFile("SAME.BUN", RESOURCE_FILE_NIS, 0, nullptr, nullptr, 0, 0);
    ResourceFile *newer = LoadResourceFile("same.bun", RESOURCE_FILE_NIS, 0, nullptr, nullptr, 0, 0);
    WaitForResourceLoadingComplete();
    EXPECT_EQ(FindResourceFile("Same.Bun"), newer);
    EXPECT_EQ(FindResourceFile(RESOURCE_FILE_NIS), newer);
    // Unloading the newer file must bring the older one back into view, both by name and by type.
    // When that is gone too, the lookup gives null.
    UnloadResourceFile(newer);
    EXPECT_EQ(FindResourceFile("SAME.BUN"), older);
    EXPECT_EQ(FindResourceFile(RESOURCE_FILE_NIS), older);
    UnloadResourceFile(older);
    EXPECT_EQ(FindResourceFile("SAME.BUN"), nullptr);
    EXPECT_EQ(FindResourceFile(RESOURCE_FILE_NIS), nullptr);
}

TEST(ResourceLoader, ChunkNames) {
    EXPECT_STREQ(GetChunkName(0x80000000u), "BCHUNK_NULL");
    // An id without a name is written as eight hexadecimal digits, so 0x34026 is padded to
    // 0x00034026.
    EXPECT_STREQ(GetChunkName(0x34026), "BCHUNK_0x00034026");
}

TEST(Platform, ModuleBundlesLoadEveryGoodModule) {
    Host::Iop::Reset();
    std::vector<uint8_t> bundle;
    StartupDisc::AddModule(bundle, "A.IRX", "x=1");
    StartupDisc::AddModule(bundle, "SMAP.IRX", "");
    StartupDisc::AddModule(bundle, "C.IRX", "");
    // A vector promises no 128-byte alignment, so the bundle is copied into a buffer that has it
    // before the loader gets the pointer. The size check below guards that copy.
    alignas(128) static uint8_t aligned[4096];
    ASSERT_LE(bundle.size(), sizeof(aligned));
    std::copy(bundle.begin(), bundle.end(), aligned);
    EXPECT_TRUE(LoadIRXModulesFromBundleFile(aligned, static_cast<int>(bundle.size()), "test.bun"));
    ASSERT_EQ(Host::Iop::GetModuleCount(), 3);
    EXPECT_STREQ(Host::Iop::GetModuleName(0), "A.IRX");
    EXPECT_STREQ(Host::Iop::GetModuleArgs(0), "x=1");
    EXPECT_STREQ(Host::Iop::GetModuleName(2), "C.IRX");

    // The second fails: the third still loads and the result is false.
    Host::Iop::Reset();
    // Cleared first, so that the 1 checked at the end can only come from this load.
    NetworkFailedToLoad = 0;
    std::vector<uint8_t> two;
    StartupDisc::AddModule(two, "B.IRX", "");
    StartupDisc::AddModule(two, "SMAP.IRX", "");
    StartupDisc::AddModule(two, "D.IRX", "");
    std::copy(two.begin(), two.end(), aligned);
    Host::Iop::InjectLoadFailure(1);
    EXPECT_FALSE(LoadIRXModulesFromBundleFile(aligned, static_cast<int>(two.size()), "t.bun"));
    // The failure hits SMAP.IRX in the middle, so B.IRX and D.IRX remain and D.IRX moves up to
    // index 1. Losing SMAP.IRX also sets NetworkFailedToLoad.
    ASSERT_EQ(Host::Iop::GetModuleCount(), 2);
    EXPECT_STREQ(Host::Iop::GetModuleName(1), "D.IRX");
    EXPECT_EQ(NetworkFailedToLoad, 1);
}

TEST(Platform, DamagedModuleHeadersAreRefused) {
    Host::Iop::Reset();
    std::vector<uint8_t> bundle;
    StartupDisc::AddModule(bundle, "A.IRX", "");
    StartupDisc::AddModule(bundle, "B.IRX", "");
    alignas(128) static uint8_t aligned[4096];
    std::copy(bundle.begin(), bundle.end(), aligned);
    // The first module claims an image larger than its chunk.
    aligned[128] = 0xFF;
    aligned[129] = 0xFF;
    // One bad header makes the result false but does not end the walk through the bundle: the
    // damaged A.IRX is skipped and B.IRX is still loaded.
    EXPECT_FALSE(LoadIRXModulesFromBundleFile(aligned, static_cast<int>(bundle.size()), "bad.bun"));
    ASSERT_EQ(Host::Iop::GetModuleCount(), 1);
    EXPECT_STREQ(Host::Iop::GetModuleName(0), "B.IRX");
}

TEST(Platform, EuropeanSaveTitleId) {
    // The id has twelve characters, and the thirteenth byte holds the terminator. A smaller buffer
    // would be overrun, as GetTitleId is given no size.
    char id[13];
    Qiv::Memcard::PS2MemcardManager::GetTitleId(id);
    EXPECT_STREQ(id, "BEZKTR-40913");
}

namespace {
int gLoadedChunks = 0;
// Registered below for both loading and unloading, so the counter rises in either case. A test
// that checks it must clear it just before the step it measures.
int CountingLoader(bChunk *) {
    ++gLoadedChunks;
    return 1;
}
} // namespace

// The same hand-made file is finished twice, first with a failed read and then with a good one.
// Failure must free the chunk memory and call no loader; success must keep the memory and call the
// loader once.
TEST(ResourceLoader, AFailedReadFreesTheMemoryAndLoadsNothing) {
    InitResourceLoader();
    // Nothing else refers to this object: constructing it is what makes the loader known for the
    // id. It is static so that it stays valid after the test returns.
    static bChunkLoader loader(0x7E0001, CountingLoader, CountingLoader);
    for (int error : {1, 0}) {
        ResourceFile *f = new ResourceFile;
        ASSERT_NE(f, nullptr);
        // The fields are set after this, since clearing the object later would wipe them. The
        // zeros also stand for the members the test does not set.
        std::memset(static_cast<void *>(f), 0, sizeof(ResourceFile));
        f->mEnableFreeMemory = true;
        f->Filename = "test.bun";
        f->SizeofChunks = 16;
        f->pFirstChunk = static_cast<bChunk *>(bMalloc(16, 0));
        ASSERT_NE(f->pFirstChunk, nullptr);
        // One whole chunk: the id, a payload size of 8, then 8 bytes of payload. With the 8-byte
        // header that makes the 16 bytes given in SizeofChunks.
        const uint32_t words[4] = {0x7E0001, 8, 0, 0};
        std::memcpy(f->pFirstChunk, words, sizeof(words));
        f->FileTransfersInProgress = 1;
        gLoadedChunks = 0;
        ResourceFile::FileTransferCallback(f, error);
        f->LoadResourceIfFileTransferFinished();
        // A failed read still ends as loaded, so that waiting code does not hang. TransferFailed
        // is what tells the two outcomes apart.
        EXPECT_TRUE(f->IsLoaded());
        EXPECT_EQ(gLoadedChunks, error ? 0 : 1) << error;
        EXPECT_EQ(f->pFirstChunk == nullptr, error != 0) << error;
        EXPECT_EQ(f->TransferFailed, error);
        // Called after both outcomes, so it must also cope with a chunk pointer that the failed
        // read has already set to null.
        f->FreeMemory();
        delete f;
    }
}

// While a race is loaded, the overlay region serves as a memory pool that pool 0 overflows into.
// Unloading must undo both halves: the pool number returns to 0 and pool 0's overflow link to -1,
// or later allocations could land in memory that is the overlay's again.
TEST(CodeOverlay, ARaceLoadMakesTheRegionAnOverflowPoolUntilTheRegionUnloads) {
    EnableCodeOverlay = 1;
    EnableCodeOverlayDebuggingOnly = 0;
    CodeOverlayUnloadingGame(); // no pool yet: nothing happens
    EXPECT_EQ(CodeOverlayMemoryPoolNumber, 0);
    CodeOverlayLoadingGame();
    int pool = CodeOverlayMemoryPoolNumber;
    ASSERT_GT(pool, 0);
    EXPECT_EQ(MemoryPoolInfoTable[0].OverflowPoolNumber, pool);
    EXPECT_TRUE(bIsInMemoryPool(pool, GetCodeOverlayRegion() + 1024));
    CodeOverlayUnloadingGame();
    EXPECT_EQ(CodeOverlayMemoryPoolNumber, 0);
    EXPECT_EQ(MemoryPoolInfoTable[0].OverflowPoolNumber, -1);
}

// The two blocks are left allocated on purpose. Closing the pool counts blocks, not bytes (2, not
// 768), and must still take the pool down and unlink it.
TEST(CodeOverlay, ClosingThePoolWithLiveBlocksReportsALeakAndGoesOn) {
    EnableCodeOverlay = 1;
    EnableCodeOverlayDebuggingOnly = 0;
    CodeOverlayLoadingGame();
    int pool = CodeOverlayMemoryPoolNumber;
    ASSERT_GT(pool, 0);
    void *a = bMalloc(256, pool);
    void *b = bMalloc(512, pool);
    ASSERT_TRUE(bIsInMemoryPool(pool, a));
    ASSERT_TRUE(bIsInMemoryPool(pool, b));
    CodeOverlayUnloadingGame();
    EXPECT_EQ(CodeOverlayLeakedBlocks, 2);
    EXPECT_EQ(CodeOverlayMemoryPoolNumber, 0);
    EXPECT_EQ(MemoryPoolInfoTable[0].OverflowPoolNumber, -1);
    // The pool can be made again at the next race load.
    CodeOverlayLoadingGame();
    ASSERT_GT(CodeOverlayMemoryPoolNumber, 0);
    CodeOverlayUnloadingGame();
    // The count belongs to the latest close. This pool had no live blocks, so the 2 from before is
    // replaced by 0.
    EXPECT_EQ(CodeOverlayLeakedBlocks, 0);
}

TEST(CodeOverlay, TheDebuggingFormFillsTrapsAndMakesNoPool) {
    EnableCodeOverlay = 0;
    EnableCodeOverlayDebuggingOnly = 1;
    CodeOverlayLoadingGame();
    EXPECT_EQ(CodeOverlayMemoryPoolNumber, 0);
    const unsigned char *region = GetCodeOverlayRegion();
    uint32_t first[2], last[2];
    std::memcpy(first, region, 8);
    // The last pair starts below size - 8 by at least 8 bytes.
    int lastPair = (kCodeOverlaySize - 16) / 8 * 8;
    // Pairs start at multiples of 8. As an example, a size of 100 gives (100 - 16) / 8 * 8 = 80,
    // which is below 100 - 8 = 92. Reading there shows that the filling reaches the end of the
    // region and not just its start.
    std::memcpy(last, region + lastPair, 8);
    EXPECT_EQ(first[0], 13u);
    EXPECT_EQ(first[1], 0x03E00008u);
    EXPECT_EQ(last[0], 13u);
    EnableCodeOverlay = 1;
    EnableCodeOverlayDebuggingOnly = 0;
}

namespace {
// What the solid-list loader saw: the chunk's address and its number.
struct SeenChunk {
    const char *At;
    int Number;
};
std::vector<SeenChunk> gSolidLoads;
std::vector<SeenChunk> gSolidUnloads;
// The number lies 16 bytes in, behind the 8-byte header of the solid list and the 8-byte header of
// the chunk inside it. It is copied out with memcpy, so its address needs no particular alignment.
int SolidNumber(bChunk *chunk) {
    int n;
    std::memcpy(&n, reinterpret_cast<const char *>(chunk) + 16, sizeof(n));
    return n;
}
int LoadSolid(bChunk *chunk) {
    gSolidLoads.push_back({reinterpret_cast<const char *>(chunk), SolidNumber(chunk)});
    return 1;
}
// The number is read from the old place at the time of the unload. It comes out right only if the
// chunk is unloaded before anything is moved over it.
int UnloadSolid(bChunk *chunk) {
    gSolidUnloads.push_back({reinterpret_cast<const char *>(chunk), SolidNumber(chunk)});
    return 1;
}
} // namespace

// A bundle moved within one buffer must have each solid list unloaded at its old address and
// loaded at its new one, with none lost between batches, whichever way it moves.
TEST(ResourceLoader, MovingABundleMovesEveryRange) {
    static bChunkLoader solids(0x80134000u, LoadSolid, UnloadSolid);
    static bChunkLoader inside(0x7E0002, CountingLoader, CountingLoader);
    // Every solid list is a range of its own: far more ranges than one batch.
    constexpr int kSolids = 600;
    ChunkWriter w;
    for (int i = 0; i < kSolids; ++i) {
        w.BeginChunk(0x80134000u);
        w.AddChunk(0x7E0002, &i, sizeof(i));
        w.EndChunk();
    }
    const std::vector<uint8_t> &bundle = w.Bytes();
    const int size = static_cast<int>(bundle.size());
    alignas(64) static char area[3 * 16384];
    // The higher of the two positions starts 2 * 4096 bytes into the area, so the bundle must fit
    // behind that.
    ASSERT_LE(bundle.size() + 2 * 4096, sizeof(area));
    // Up and down by less than the bundle's size: source and destination overlap.
    for (int offset : {4096, -4096}) {
        // Moving up goes from 4096 to 8192, moving down from 8192 to 4096. Each of the 600 lists
        // takes at least 20 bytes, so the bundle is over 4096 bytes long and the two places
        // overlap.
        char *from = area + 4096 + (offset < 0 ? 4096 : 0);
        char *to = from + offset;
        std::memset(area, 0, sizeof(area));
        std::memcpy(from, bundle.data(), bundle.size());
        gSolidLoads.clear();
        gSolidUnloads.clear();
        MoveChunks(to, from, size, "moved.bun");
        ASSERT_EQ(gSolidUnloads.size(), static_cast<size_t>(kSolids)) << offset;
        ASSERT_EQ(gSolidLoads.size(), static_cast<size_t>(kSolids)) << offset;
        EXPECT_EQ(std::memcmp(to, bundle.data(), bundle.size()), 0) << offset;
        for (int k = 0; k < kSolids; ++k) {
            // Moving up goes last to first, moving down first to last, so
            // nothing is overwritten before it has moved.
            int expected = offset > 0 ? kSolids - 1 - k : k;
            const SeenChunk &u = gSolidUnloads[static_cast<size_t>(k)];
            const SeenChunk &l = gSolidLoads[static_cast<size_t>(k)];
            ASSERT_EQ(u.Number, expected) << offset << " " << k;
            ASSERT_EQ(l.Number, expected) << offset << " " << k;
            // The unload must have seen the chunk as far into the old copy as the load saw it into
            // the new one.
            EXPECT_EQ(u.At, from + (l.At - to)) << k;
            // The lists are equally long, so list n starts at n times size / 600. This ties the
            // number read from the chunk to its address.
            EXPECT_EQ(l.At - to, static_cast<ptrdiff_t>(expected) * (size / kSolids)) << k;
        }
        EXPECT_EQ(ChunkMovementOffset, 0);
    }
}

TEST(RaceStarter, EveryRaceSwitchReachesTheRaceParameters) {
    // The member initialisers copy the switches at the moment the object is made, so it must be
    // declared before any switch is changed.
    struct Saved {
        int laps = SkipFENumLaps, ai = SkipFENumAICars, players = SkipFENumPlayerCars, type = SkipFERaceType,
            cops = SkipFEMaxCops, practice = SkipFEPracticeMode, difficulty = SkipFEDifficulty,
            track = SkipFETrackNumber;
        float oncoming = SkipFETrafficOncoming;
    } saved;
    TheRaceParameters.InitWithDefaults();
    EXPECT_EQ(TheRaceParameters.TrackNumber, 7000);
    EXPECT_EQ(TheRaceParameters.TrafficDensity, eTRAFFICDENSITY_HIGH);
    EXPECT_EQ(TheRaceParameters.NumAICars, 7);
    // The default places are 7 and 8. The start below gives 6 and 7 for five computer cars, so
    // places left at their defaults would be noticed.
    EXPECT_EQ(TheRaceParameters.PlayerStartPosition[0], 7);
    EXPECT_EQ(TheRaceParameters.PlayerStartPosition[1], 8);
    EXPECT_EQ(TheRaceParameters.PlayerDriverNumber[1], -1);
    TheRaceParameters.RollingStartSpeed = 12.0f; // not a switch: kept

    SkipFETrackNumber = 6001;
    SkipFENumLaps = 5;
    SkipFENumAICars = 5;
    SkipFENumPlayerCars = 2;
    SkipFERaceType = 1;
    SkipFEMaxCops = 3;
    SkipFEPracticeMode = 1;
    SkipFEDifficulty = 2;
    SkipFETrafficOncoming = 0.25f;
    RaceStarter::StartSkipFERace();
    const RaceParameters &p = TheRaceParameters;
    EXPECT_EQ(p.TrackNumber, 6001);
    EXPECT_EQ(p.NumLapsInRace, 5);
    EXPECT_EQ(p.NumAICars, 5);
    EXPECT_EQ(p.NumPlayerCars, 2);
    EXPECT_EQ(p.RaceType, 1);
    EXPECT_EQ(p.nMaxCops, 3);
    EXPECT_EQ(p.bIsPracticeMode, 1);
    // The one difficulty switch sets both the cops' and the opponents' strength.
    EXPECT_EQ(p.CopStrength, eOPPONENTSTRENGTH_HIGH);
    EXPECT_EQ(p.OpponentStrength, eOPPONENTSTRENGTH_HIGH);
    EXPECT_EQ(p.TrafficOncoming, 0.25f);
    // The players start behind the five computer cars.
    EXPECT_EQ(p.PlayerStartPosition[0], 6);
    EXPECT_EQ(p.PlayerStartPosition[1], 7);
    EXPECT_EQ(p.DamageEnabled, SkipFEDamageEnabled);
    // The start writes over the parameters that have a switch and does not reset the rest, so a
    // value set beforehand survives.
    EXPECT_EQ(p.RollingStartSpeed, 12.0f);
    EXPECT_EQ(p.TrafficDensity, eTRAFFICDENSITY_HIGH) << "applied by the quick game, not here";
    EXPECT_STREQ(TheGameFlowManager.pSingleFunctionName, "LoadingRegion");

    // The start armed a loading step on the global manager. It is removed by hand so that a later
    // Service does not begin a real load.
    TheGameFlowManager.pSingleFunction = nullptr;
    TheGameFlowManager.pSingleFunctionName = nullptr;
    SkipFENumLaps = saved.laps;
    SkipFENumAICars = saved.ai;
    SkipFENumPlayerCars = saved.players;
    SkipFERaceType = saved.type;
    SkipFEMaxCops = saved.cops;
    SkipFEPracticeMode = saved.practice;
    SkipFEDifficulty = saved.difficulty;
    SkipFETrackNumber = saved.track;
    SkipFETrafficOncoming = saved.oncoming;
    TheRaceParameters.InitWithDefaults();
}

TEST(Platform, TheVerticalBlankCountsFields) {
    // Headless: one field for every frame shown.
    Host::Display::SetHeadless(true);
    Render::Init();
    // The test compares differences from this value, since the counter is not reset. The unsigned
    // subtraction stays right even if the counter wraps.
    uint32_t before = FrameCounter;
    for (int i = 0; i < 5; ++i)
        eDisplayFrame();
    EXPECT_EQ(FrameCounter - before, 5u);
    EXPECT_NE(LastFrameCounterTick, 0u);
    UnregisterPSX2VBlankHandler();
    eDisplayFrame();
    EXPECT_EQ(FrameCounter - before, 5u) << "no handler, no count";

    // With a display the fields come from a clock, whether frames are shown or not.
    Host::Display::SetHeadless(false);
    // The display system is set for this mode already: only the handler comes back.
    RegisterPSX2VBlankHandler();
    before = FrameCounter;
    // No frame is shown in this loop, so a rising count can only come from the clock. The limit of
    // 200 turns makes a stopped clock fail the test instead of hanging it.
    for (int i = 0; i < 200 && FrameCounter - before < 3; ++i)
        bThreadYield(10);
    EXPECT_GE(FrameCounter - before, 3u);
    Host::Display::Stop();
    UnregisterPSX2VBlankHandler();
    Host::Display::SetHeadless(true);
}

namespace {
// Saves the direct race's switches a test changes and puts them back.
struct SkipFESwitches {
    int skip = SkipFE, players = SkipFENumPlayerCars, config1 = SkipFEControllerConfig1,
        config2 = SkipFEControllerConfig2, pov = SkipFEPovType1;
    // Runs however the test ends, also when a failed ASSERT returns early. Besides the switches it
    // disarms the step the race start left behind and resets the race parameters and the message
    // adapter.
    ~SkipFESwitches() {
        SkipFE = skip;
        SkipFENumPlayerCars = players;
        SkipFEControllerConfig1 = config1;
        SkipFEControllerConfig2 = config2;
        SkipFEPovType1 = pov;
        TheGameFlowManager.pSingleFunction = nullptr;
        TheGameFlowManager.pSingleFunctionName = nullptr;
        TheRaceParameters.InitWithDefaults();
        GIMessageAdapter::Clear();
    }
};

// The run's profile for the options the race start writes, back at its defaults afterwards.
struct DefaultOptions {
    // Initialised before the constructor's body runs, so the options exist by the time Default is
    // called on them.
    UserProfile &profile = DALTest::EnsureOptions();
    DefaultOptions() { profile.GetOptions().Default(); }
    ~DefaultOptions() { profile.GetOptions().Default(); }
};

// Starts from -99, which no test here expects, so a failed read cannot pass for a real option.
// EXPECT is used because ASSERT cannot return from a function that gives a value.
int OptionInt(int id, int player) {
    int v = -99;
    EXPECT_TRUE(gTheDALManager.GetInt(id, v, player)) << id;
    return v;
}
} // namespace

TEST(RaceStarter, TheDirectRaceGivesItsPlayersTheFirstPortsAndGoesOffline) {
    SkipFESwitches saved;
    // The manager is not passed to StartSkipFERace, yet its ports are checked afterwards:
    // constructing it is what makes it the one the race start uses.
    FEManager fe;
    struct Case {
        int players;
        int ports[4];
    };
    const Case cases[] = {
        {1, {0, -1, -1, -1}},
        {2, {0, 1, -1, -1}},
        {3, {0, 1, 2, -1}},
        {4, {0, 1, 2, 3}},
    };
    SkipFE = 1;
    for (const Case &c : cases) {
        for (int p = 0; p < 4; ++p)
            fe.SetPlayersJoystickPort(p, 3 - p); // every player holds some other port first
        // The case before leaves the adapter offline, so without this the check would pass even if
        // the start did nothing.
        GIMessageAdapter::Clear();
        SkipFENumPlayerCars = c.players;
        RaceStarter::StartSkipFERace();
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(fe.GetPlayersJoystickPort(p), c.ports[p]) << c.players << " player(s), player " << p;
        EXPECT_EQ(GIMessageAdapter::Get(), static_cast<unsigned int>(GIMessageAdapter::kMode_Offline));
    }

    // Without the switch the ports and the message adapter are left alone.
    SkipFE = 0;
    GIMessageAdapter::Clear();
    // A one-player start with the switch on would have set this player's port to -1, so the 3
    // shows that the ports were not touched.
    fe.SetPlayersJoystickPort(1, 3);
    SkipFENumPlayerCars = 1;
    RaceStarter::StartSkipFERace();
    EXPECT_EQ(fe.GetPlayersJoystickPort(1), 3);
    EXPECT_EQ(GIMessageAdapter::Get(), 0u);
}

TEST(RaceStarter, TheDirectRaceWritesTheControllerAndCameraOptions) {
    SkipFESwitches saved;
    DefaultOptions options;
    // The two players begin with different set-ups, 0 and 1, so a value written to the wrong
    // player shows.
    gTheDALManager.SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0, 0);
    gTheDALManager.SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1, 1);

    // -1 leaves a player's controller set-up as it is.
    SkipFEControllerConfig1 = 1;
    SkipFEControllerConfig2 = -1;
    SkipFEPovType1 = POV_BUMPER;
    RaceStarter::StartSkipFERace();
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0), 1);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1), 1);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CAMERA, 0), PSC_BUMPER);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CAMERA, 1), PSC_BUMPER) << "both players take player 1's view";

    // The roles are swapped: player 0 must now keep the 1 written above, while player 1 changes
    // from 1 to 0.
    SkipFEControllerConfig1 = -1;
    SkipFEControllerConfig2 = 0;
    SkipFEPovType1 = POV_HOOD;
    RaceStarter::StartSkipFERace();
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0), 1);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1), 0);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CAMERA, 0), PSC_HOOD);
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CAMERA, 1), PSC_HOOD);

    // The switch's default is the far view.
    SkipFEPovType1 = 3;
    RaceStarter::StartSkipFERace();
    EXPECT_EQ(OptionInt(DAL_OPTIONS_CAMERA, 0), PSC_FAR);
}

TEST(RaceStarter, FreeRoamKeepsTheEntryPointAndLeavesTheFrontEndOrLoadsTheTrack) {
    SkipFESwitches saved;
    FEManager fe;
    // SkipFESwitches does not cover the flow state, so the test keeps it and puts it back itself.
    const GameFlowState state = TheGameFlowManager.CurrentGameFlowState;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // From the front end the first step must be to unload it; from a race the track load is armed
    // directly. The steps are only armed here, not run, so their names are what can be checked.
    RaceStarter::StartCareerFreeRoam(2);
    EXPECT_EQ(fe.GetEntryPoint(), 2);
    EXPECT_STREQ(TheGameFlowManager.pSingleFunctionName, "UnloadingFrontEnd");

    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    RaceStarter::StartCareerFreeRoam(5);
    EXPECT_EQ(fe.GetEntryPoint(), 5);
    EXPECT_STREQ(TheGameFlowManager.pSingleFunctionName, "LoadingRegion");
    TheGameFlowManager.CurrentGameFlowState = state;
}

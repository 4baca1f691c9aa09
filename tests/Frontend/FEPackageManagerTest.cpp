// Package records, the screen factory and the package manager over package
// chunks made by the package writer.
#include "tests/EventSys/EventTestSupport.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRaceMultiClass.hpp"
#include "Frontend/MenuScreens/Loading/FEBlackScreen.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/FngWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// A chunk kept in an aligned buffer, as a bundle holds it.
struct ChunkBytes {
    // The buffer is made of 32-bit words so that the chunk header can be read in place on a
    // four-byte boundary. The pointer from get() lasts as long as this buffer: moving a ChunkBytes
    // carries the buffer along, while copying one makes a second chunk at another address.
    std::vector<uint32_t> words;
    bChunk *get() { return reinterpret_cast<bChunk *>(words.data()); }
};

// Builds a chunk from a three-line description, a package of the given name holding one Image, so
// callers choose just the name and whether the content is compressed. Failures are reported with
// EXPECT, so the function still returns a chunk after one and the caller carries on.
ChunkBytes PackageChunk(const std::string &name, bool lz) {
    fng::Package pkg;
    std::string error;
    EXPECT_TRUE(
        fng::ReadPackageDescription({"package " + name, "object Image A", "endobject"}, 1, pkg, error));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(fng::WritePackageChunk(pkg, lz, bytes, error)) << error;
    ChunkBytes c;
    // The byte count is rounded up to whole words, so 10 bytes take (10 + 3) / 4 = 3 words. resize
    // fills them with zero, which leaves the padding after the copied bytes defined.
    c.words.resize((bytes.size() + 3) / 4);
    std::memcpy(c.words.data(), bytes.data(), bytes.size());
    return c;
}

// Stands in for the front end's flow object. The overrides only count, so what the base class does
// for a new screen does not happen through them; a test that wants it must call the base method by
// its qualified name.
class CountingRoot : public FEManager {
public:
    int Constructed = 0;
    int Destructed = 0;
    // With -1, IsGameMode answers false for modes 0 and up, so a screen chosen by game mode finds
    // no match unless a test sets this.
    int Mode = -1;
    void OnScreenConstructed(MenuScreen *) override { ++Constructed; }
    void OnScreenDestructed() override { ++Destructed; }
    bool IsGameMode(int mode) const override { return mode == Mode; }
};

class FEPackageManagerTest : public ::testing::Test {
protected:
    // The memory pool is prepared before the manager, and the manager pointer is fetched only
    // after Init. The record count must start at zero, because the tests compare list heads and
    // totals that a leftover record would change.
    void SetUp() override {
        InitFEngMemoryPool();
        FEPackageManager::Init();
        mgr = FEPackageManager::mInstance;
        ASSERT_NE(mgr, nullptr);
        ASSERT_EQ(mgr->GetNumRecords(), 0);
    }
    // Records go first and engine packages second, since a record can still point at its package
    // while it is being unloaded. Deleting the packages first would leave such a record with a
    // dangling pointer.
    void TearDown() override {
        for (ChunkBytes &c : chunks)
            FEPackageManager::UnloaderFEngPackage(c.get());
        // Checks each test for a leaked record: one made for a chunk that was not kept in chunks
        // would still be listed here.
        EXPECT_EQ(mgr->GetNumRecords(), 0);
        for (FEPackage *p : packages)
            delete p;
    }
    // The chunk is stored in the fixture before it is loaded, so the record refers to a buffer
    // that lives until TearDown. The record is then looked up by chunk address instead of by name,
    // which gives the new one even when an earlier chunk carries the same package name.
    FEPackageData *Add(const std::string &name, bool lz = false) {
        chunks.push_back(PackageChunk(name, lz));
        EXPECT_EQ(FEPackageManager::LoaderFEngPackage(chunks.back().get()), 1);
        return mgr->FindFEPackageData(chunks.back().get());
    }
    // An engine package of that name, loaded as the engine would.
    FEPackage *Load(const std::string &name, int priority = 0) {
        uint32_t size = 0;
        // The lookup is by name, so with two records of one name this loads whichever the manager
        // finds first. UnloadingReachesTheRecordOfThatPackage has to allow for that.
        unsigned char *data = mgr->GetPackageData(name.c_str(), &size);
        EXPECT_NE(data, nullptr) << name;
        FEPackage *p = data ? engine.LoadPackage(data, size, false) : nullptr;
        if (p) {
            // The priority is set before the manager hears of the package, so that whatever
            // PackageWasLoaded decides from it sees the final value.
            p->Priority = priority;
            packages.push_back(p);
            mgr->PackageWasLoaded(p);
        }
        return p;
    }
    // A loaded permanent package and a loaded plain one.
    std::pair<FEPackageData *, FEPackageData *> LoadPermanentAndPlain() {
        FEPackageData *keep = Add("FeMainMenu.fng");
        FEPackageData *go = Add("FEICEGradient.fng");
        Load("FeMainMenu.fng");
        Load("FEICEGradient.fng");
        // The flag is set after loading; closing has to read it at the time of the call.
        keep->IsPermanent = 1;
        return {keep, go};
    }
    FEPackageManager *mgr = nullptr;
    FEngine engine;
    CountingRoot root;
    // Growth of this vector moves its elements, and a moved vector keeps its storage, so chunk
    // pointers held by records stay valid as more chunks are added.
    std::vector<ChunkBytes> chunks;
    // Holds the packages that TearDown deletes. Closing or unloading one through the manager does
    // not take it off this list, so a test may still read the package afterwards.
    std::vector<FEPackage *> packages;
};

TEST_F(FEPackageManagerTest, TheFactoryTableHoldsItsRowsInOrder) {
    EXPECT_STREQ(ScreenFactoryData[0].FEngPackageFilename, "FeMainMenu.fng");
    EXPECT_STREQ(ScreenFactoryData[103].FEngPackageFilename, "FE_RaceDayDefineEvents_NEW.fng");
    // Two rows share one file name, so a file name is not a unique key in this table. Rows without
    // a constructor are legal too, and code that walks the table must expect a null function.
    int multi = 0, without = 0;
    for (const ScreenFactoryDatum &row : ScreenFactoryData) {
        multi += std::strcmp(row.FEngPackageFilename, "FePostRaceMultiClass.fng") == 0;
        without += row.ConstructorFunction == nullptr;
    }
    EXPECT_EQ(multi, 2);
    EXPECT_GT(without, 0);
    // By FEHashUpper: the name in capitals finds the main menu's row.
    EXPECT_EQ(FEPackageData::FindScreenCreateData(FEHashUpper("FEMAINMENU.FNG")), &ScreenFactoryData[0]);
    EXPECT_EQ(FEPackageData::FindScreenCreateData(FEHashUpper("NoSuch.fng")), nullptr);
}

TEST_F(FEPackageManagerTest, TheFactoryBuildsOneScreenAndChoosesByArgument) {
    // Two rows carry this name, yet one call gives one screen, of the class checked below.
    MenuScreen *s = FEPackageData::ScreenFactory(FEHashUpper("FePostRaceMultiClass.fng"), nullptr, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(typeid(*s), typeid(FEPostRaceMultiClass));
    EXPECT_EQ(root.Constructed, 0); // no package: no flow is told
    delete s;
    // Both arguments give a screen and both are kept in ConstructData, but only 1 gives a
    // FeBlackScreen. The argument therefore picks the class as well as being handed on.
    for (int arg : {0, 1}) {
        MenuScreen *b = FEPackageData::ScreenFactory(FEHashUpper("FeBlackScreen.fng"), nullptr, arg);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(typeid(*b) == typeid(FeBlackScreen), arg == 1) << arg;
        EXPECT_EQ(b->ConstructData.Arg, arg);
        delete b;
    }
    EXPECT_EQ(FEPackageData::ScreenFactory(FEHashUpper("DiscError.fng"), nullptr, 0), nullptr);
    // The colour chooser by game mode; no mode, no screen.
    EXPECT_EQ(FEPackageData::ScreenFactory(FEHashUpper("FePaint.fng"), nullptr, 0), nullptr);
}

// A lookup by name has a side effect: the record found becomes the head of the list. Code that
// walks the list with First and Next must not look up names on the way.
TEST_F(FEPackageManagerTest, RecordsAreFoundByAnyFormOfTheNameAndMovedToTheHead) {
    FEPackageData *menu = Add("FeMainMenu.fng");
    FEPackageData *other = Add("FEICEGradient.fng");
    ASSERT_TRUE(menu && other);
    EXPECT_EQ(menu->CreateData, &ScreenFactoryData[0]);
    // The older record is still first, so neither adding a record nor finding it by chunk address
    // moves it to the head.
    EXPECT_EQ(mgr->First(), menu);
    // The three forms differ in letter case, and the first has a directory in front. All must lead
    // to the same record, so neither case nor path may count in the comparison.
    for (const char *name : {"FRONTEND\\FEICEGRADIENT.FNG", "fEiCeGrAdIeNt.fng", "FEICEGradient.fng"}) {
        EXPECT_EQ(mgr->FindFEPackageData(name), other) << name;
        EXPECT_EQ(mgr->First(), other);
    }
    EXPECT_EQ(mgr->FindFEPackageData("Missing.fng"), nullptr);
    EXPECT_FALSE(FEPackageManager::SetPackageDataArg("Missing.fng", 3));
    // Setting the argument goes through the lookup by name as well, which is why the menu's record
    // is at the head again two lines below.
    EXPECT_TRUE(FEPackageManager::SetPackageDataArg("FeMainMenu.fng", 3));
    EXPECT_EQ(menu->mArg, 3);
    EXPECT_EQ(mgr->First(), menu);
    EXPECT_TRUE(mgr->GetVisibility("FeMainMenu.fng"));
    // Another chunk identifier is declined.
    uint32_t other_chunk[4] = {0x30201, 8, 0, 0};
    // A result of 0 means the chunk was not taken. This array is not in chunks, so a record
    // wrongly made for it would outlive the unloading and fail the count in TearDown.
    EXPECT_EQ(FEPackageManager::LoaderFEngPackage(reinterpret_cast<bChunk *>(other_chunk)), 0);
}

TEST_F(FEPackageManagerTest, ActiveScreensGetMessagesAndSumTheirNames) {
    EXPECT_EQ(FEngGetActiveScreensChecksum(), 0u);
    Add("FeMainMenu.fng");
    Add("Qiv_Tunq.fng");
    FEPackage *menu = Load("FeMainMenu.fng");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(root.Constructed, 1);
    MenuScreen *screen = mgr->FindScreen("FeMainMenu.fng");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(typeid(*screen), typeid(FeMainMenu));
    // The link runs both ways: the record knows its package, and the package's user parameter
    // points back to the record until it is unloaded.
    EXPECT_EQ(menu->pUserParam, mgr->FindFEPackageData("FeMainMenu.fng"));
    // With one screen counted, the sum is just the hash of that screen's name.
    unsigned sum = bStringHash("FeMainMenu.fng");
    EXPECT_EQ(FEngGetActiveScreensChecksum(), sum);
    FEPackage *chyron = Load("Qiv_Tunq.fng", 101);
    ASSERT_NE(chyron, nullptr);
    EXPECT_EQ(root.Constructed, 1); // an overlay is no flow screen
    // The second package was loaded at priority 101, and the sum has not changed.
    EXPECT_EQ(FEngGetActiveScreensChecksum(), sum);

    mgr->NotificationMessage(0x1234, nullptr, 1, menu);
    EXPECT_EQ(screen->GetLastNotified(), 0x1234u);
    // This package was never given to the manager, so no record is bound to it. A message from it
    // must reach no screen, and the menu's screen keeps 0x1234.
    FEPackage stranger;
    mgr->NotificationMessage(0x5678, nullptr, 1, &stranger);
    EXPECT_EQ(screen->GetLastNotified(), 0x1234u);
    FEPackageManager::Tick();
    EXPECT_EQ(screen->GetLastNotified(), FEPackageManager::TICK_MESSAGE);
    // The mouse-state broadcast skips packages that take no input.
    mgr->BroadcastMessage(FEPackageManager::MOUSE_STATE_MESSAGE);
    EXPECT_EQ(screen->GetLastNotified(), FEPackageManager::TICK_MESSAGE);

    // Unloading destroys the screen and clears the back pointer but leaves the package object
    // itself alive, which is why menu can still be read below.
    mgr->PackageWillBeUnloaded(menu);
    EXPECT_EQ(mgr->FindScreen("FeMainMenu.fng"), nullptr);
    EXPECT_EQ(root.Destructed, 1);
    EXPECT_EQ(menu->pUserParam, nullptr);
}

TEST_F(FEPackageManagerTest, BroadcastReachesEveryLoadedScreen) {
    // 40 records with screens: the same row for 40 distinct chunks.
    for (int i = 0; i < 40; ++i) {
        chunks.push_back(PackageChunk("FeMainMenu.fng", false));
        FEPackageManager::LoaderFEngPackage(chunks.back().get());
        FEPackageData *d = mgr->FindFEPackageData(chunks.back().get());
        ASSERT_NE(d, nullptr);
        // These packages bypass the engine: a bare object gets a name and is bound straight to its
        // record by Activate. Going by name would not do, since the 40 records share one.
        auto *p = new FEPackage();
        p->SetName("FeMainMenu.fng");
        packages.push_back(p);
        d->Activate(p, 0);
    }
    FEPackageManager::Tick();
    // Counts records whose screen last heard the tick. The pointer is tested first, so a record
    // without a screen adds 0 and is not dereferenced.
    int reached = 0;
    for (FEPackageData *d = mgr->First(); d; d = mgr->Next(d))
        reached += d->pScreen && d->pScreen->GetLastNotified() == FEPackageManager::TICK_MESSAGE;
    EXPECT_EQ(reached, 40);
}

TEST_F(FEPackageManagerTest, CloseAllKeepsPermanentPackagesUnlessAsked) {
    auto [keep, go] = LoadPermanentAndPlain();
    mgr->CloseAllPackages(0);
    EXPECT_NE(keep->pPackage, nullptr);
    EXPECT_EQ(go->pPackage, nullptr);
    mgr->CloseAllPackages(1);
    EXPECT_EQ(keep->pPackage, nullptr);
    // Closing a package unbinds it from its record but keeps the record. Records leave the list
    // when their chunk is unloaded.
    EXPECT_EQ(mgr->GetNumRecords(), 2);
}

// Leaving the front end closes its packages (not the permanent ones) and
// forgets the options remembered for its states.
TEST_F(FEPackageManagerTest, StoppingTheFrontEndClosesItsPackagesAndForgetsItsOptions) {
    auto [keep, go] = LoadPermanentAndPlain();
    // Two different states, 3 and 5, so two options are remembered; the count is asserted before
    // StopFE so that the zero afterwards means something.
    root.OnOptionSelected(3, FEStateManager::PAD_ACCEPT);
    root.OnOptionSelected(5, FEStateManager::PAD_ACCEPT);
    ASSERT_EQ(root.GetNumStateOptions(), 2);
    root.StopFE();
    EXPECT_NE(keep->pPackage, nullptr);
    EXPECT_EQ(go->pPackage, nullptr);
    EXPECT_EQ(go->pScreen, nullptr);
    EXPECT_EQ(root.GetNumStateOptions(), 0);
    EXPECT_FALSE(root.IsFEStarted());
    // The permanent package outlived StopFE, so it is closed here by the call that includes
    // permanent ones.
    mgr->CloseAllPackages(1);
}

// Each screen the front end builds, and each refresh, ends the garage's
// camera shot; the garage is known only while its package is up.
TEST_F(FEPackageManagerTest, TheGarageIsToldOfEachNewScreenAndRefreshWhileItIsUp) {
    EventTest::Start(); // the garage posts to the game's queue as it comes up
    Add("FeGarageMain.fng");
    Load("FeGarageMain.fng", 100);
    FeGarageMain *garage = FeGarageMain::spInstance;
    ASSERT_NE(garage, nullptr);
    // A pending enter animation is started by the first.
    garage->mTimeToStartFEngEnter = 1.0f;
    // The qualified call runs the base class's own handling, which CountingRoot's override
    // replaces with a counter.
    root.FEManager::OnScreenConstructed(nullptr);
    EXPECT_EQ(garage->mTimeToStartFEngEnter, 0.0f);
    garage->mTimeToStartFEngEnter = 1.0f;
    // With a shot marked as playing, the refresh must leave the pending time at 1.0, whereas the
    // call above brought it to 0.
    garage->mICECamPlaying = true;
    root.OnRefresh();
    EXPECT_EQ(garage->mTimeToStartFEngEnter, 1.0f) << "kept while a shot plays";
    mgr->CloseAllPackages(1);
    EXPECT_EQ(FeGarageMain::spInstance, nullptr);
    // The garage is gone and its instance pointer is null, so a refresh must cope with having no
    // garage to tell.
    root.OnRefresh();
}

TEST_F(FEPackageManagerTest, CompressedPackagesDecodeToExactlyTheirSize) {
    FEPackageData *d = Add("FEICEGradient.fng", true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNameHash(), FEHashUpper("FEICEGradient.fng"));
    EXPECT_EQ(d->CreateData, FEPackageData::FindScreenCreateData(FEHashUpper("FEICEGradient.fng")));
    FEPackage *p = Load("FEICEGradient.fng");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "FEICEGradient.fng");
    // A second request while loaded reuses the copy.
    unsigned char *first = d->DataChunk;
    EXPECT_EQ(mgr->GetPackageData("FEICEGradient.fng"), first);
    mgr->PackageWillBeUnloaded(p);
    EXPECT_EQ(d->DataChunk, nullptr);

    // Claiming 2 GiB, or decoding short, is refused.
    auto *payload = reinterpret_cast<unsigned char *>(d->MyChunk->GetData());
    LZHeader header;
    // The compression header starts four bytes into the payload. It is copied out and back with
    // memcpy, and the original is kept so that it can be restored at the end.
    std::memcpy(&header, payload + 4, sizeof header);
    LZHeader big = header;
    big.UncompressedSize = 0x80000000u;
    std::memcpy(payload + 4, &big, sizeof big);
    EXPECT_EQ(mgr->GetPackageData("FEICEGradient.fng"), nullptr);
    LZHeader longer = header;
    // The stream still decodes to the old size, 16 bytes less than the header now claims. A
    // decoder that trusted the claim would hand out a buffer with an unfilled tail.
    longer.UncompressedSize = header.UncompressedSize + 16;
    std::memcpy(payload + 4, &longer, sizeof longer);
    EXPECT_EQ(mgr->GetPackageData("FEICEGradient.fng"), nullptr);
    // With the true header back, the request succeeds again, so the two refusals left the record
    // usable.
    std::memcpy(payload + 4, &header, sizeof header);
    EXPECT_NE(mgr->GetPackageData("FEICEGradient.fng"), nullptr);
}

TEST_F(FEPackageManagerTest, AnOldPackageHasNoNameHash) {
    ChunkBytes c = PackageChunk("FeMainMenu.fng", false);
    auto *data = reinterpret_cast<unsigned char *>(c.get()->GetData());
    uint32_t version = 0x1FFFF;
    // The version is changed before the chunk is pushed, because push_back copies the bytes and a
    // later change to c would not reach the loaded chunk.
    std::memcpy(data + 16, &version, 4);
    chunks.push_back(c);
    FEPackageManager::LoaderFEngPackage(chunks.back().get());
    FEPackageData *d = mgr->FindFEPackageData(chunks.back().get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNameHash(), 0u);
    EXPECT_EQ(d->CreateData, nullptr);
    // With a name hash of 0 the record cannot be reached by name and has no factory row; only the
    // lookup by chunk address finds it.
    EXPECT_EQ(mgr->FindFEPackageData("FeMainMenu.fng"), nullptr);
}

} // namespace

namespace {

// Two chunks carrying packages of one name: unloading one package leaves
// the other record bound to its own.
TEST_F(FEPackageManagerTest, UnloadingReachesTheRecordOfThatPackage) {
    FEPackageData *plain = Add("FEICEGradient.fng");
    FEPackageData *packed = Add("FEICEGradient.fng", true);
    ASSERT_TRUE(plain && packed);
    FEPackage *a = Load("FEICEGradient.fng");
    ASSERT_NE(a, nullptr);
    // Either record may have answered the load by name. The package's user parameter tells which
    // one did, so the test does not depend on list order.
    FEPackageData *first = static_cast<FEPackageData *>(a->pUserParam);
    FEPackageData *second = first == plain ? packed : plain;
    uint32_t size = 0;
    // Data comes from the second record directly and Activate binds it by hand, since another load
    // by name could land on the first record again.
    unsigned char *data = second->GetDataChunk("FEICEGradient.fng", &size);
    ASSERT_NE(data, nullptr);
    FEPackage *b = engine.LoadPackage(data, size, false);
    ASSERT_NE(b, nullptr);
    packages.push_back(b);
    second->Activate(b, 0);
    // Both packages have the same name, so the record to release must be found by the package
    // pointer. Matching by name could unbind a instead.
    mgr->PackageWillBeUnloaded(b);
    EXPECT_EQ(second->pPackage, nullptr);
    EXPECT_EQ(first->pPackage, a);
}

} // namespace

namespace {

// What a record frees is what it allocated: a chunk's header rewritten after
// the load (by a loader resolving its bundle in place) neither frees a plain
// package's bytes in the bundle nor leaks a compressed package's copy.
TEST_F(FEPackageManagerTest, ARecordFreesOnlyTheCopyItMadeWhateverItsChunkReadsAtUnload) {
    FEPackageData *plain = Add("FEICEGradient.fng");
    ASSERT_NE(plain, nullptr);
    bChunk *plainChunk = chunks.back().get();
    // A plain package is used in place: the pointer returned is the chunk's own data, not an
    // allocation, so there is nothing for the record to free.
    EXPECT_EQ(static_cast<void *>(plain->GetDataChunk("FEICEGradient.fng")), plainChunk->GetData());
    const uint32_t packedID = BCHUNK_FENG_PACKAGE_COMPRESSED;
    // The first four bytes of the chunk are its identifier. The plain chunk now reads as
    // compressed, and an unloader that went by this would free memory inside the bundle.
    std::memcpy(plainChunk, &packedID, 4);
    EXPECT_EQ(FEPackageManager::UnloaderFEngPackage(plainChunk), 1);
    EXPECT_EQ(mgr->FindFEPackageData(plainChunk), nullptr);

    FEPackageData *packed = Add("FEICEGradient.fng", true);
    ASSERT_NE(packed, nullptr);
    // Measured after Add, so the drop below comes from decoding alone. After the unload the figure
    // must be exactly this again: less would mean a leaked copy.
    const int freeBefore = bCountFreeMemory(0);
    bChunk *packedChunk = chunks.back().get();
    ASSERT_NE(packed->GetDataChunk("FEICEGradient.fng"), nullptr);
    EXPECT_LT(bCountFreeMemory(0), freeBefore) << "the decoded copy is allocated";
    const uint32_t plainID = BCHUNK_FENG_PACKAGE;
    // The reverse case: a chunk that now reads as plain would leave the decoded copy behind if the
    // unloader went by the identifier.
    std::memcpy(packedChunk, &plainID, 4);
    EXPECT_EQ(FEPackageManager::UnloaderFEngPackage(packedChunk), 1);
    EXPECT_EQ(bCountFreeMemory(0), freeBefore) << "the copy went with its record";
}

} // namespace

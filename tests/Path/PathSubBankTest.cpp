// Sub-banks of a bank track: loads through the platform adapter, the
// budget and purge modes, unloading, and loads that meet a running one.

#include "PathTestSupport.hpp"

#include "Host/cdvd/HostFileIo.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/filesys/filesysopts.hpp"

namespace {

using PathTest::Build;
using PathTest::Current;
using namespace Path;

// A bank track whose banks are not given to the sound library: each "bank"
// gets a handle at once, and its transfer ends when the test says.
class FakeBank : public PathTrackSndBank {
public:
    explicit FakeBank(int slots) : PathTrackSndBank(slots) {}
    // Slots still loaded when the bank is destroyed own a file buffer. Freeing it here, as
    // RemoveSubBank does on an unload, keeps the engine's count of lent blocks at zero in
    // TearDown.
    ~FakeBank() override {
        for (int i = 0; i < mMaxSubBanks; ++i) {
            PATHI_memfree(mSubBanks[i].filedata);
            mSubBanks[i].filedata = nullptr;
        }
    }
    // A missing slot or null data gives -8 and leaves `adds` alone, so the counter holds accepted
    // loads only. Sub-bank 2, for example, gets handle 102.
    int AddSubBank(int n, void *data) override {
        PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
        if (!s || !data)
            return -8;
        s->bankhandle = 100 + n;
        s->external = 1; // nothing for the sound library to remove
        ++adds;
        return 7;
    }
    // With `transferred` false a load stays open after its file is read, which lets a test hold
    // one load running while another is asked for.
    int AddSubBankDone(int n) override { return GetSubBankPtr(n) && transferred; }
    int DetachSubBankHeader(int, int) override { return 0; }
    // The buffer is freed and the number recorded before the base class handles the slot. Numbers
    // without a slot are not recorded, so `removed` lists real unloads in the order they happened.
    int RemoveSubBank(int n) override {
        PATHSUBBANKSTATUS *s = GetSubBankPtr(n);
        if (s) {
            PATHI_memfree(s->filedata);
            s->filedata = nullptr;
            removed.push_back(n);
        }
        return PathTrackSndBank::RemoveSubBank(n);
    }
    int adds = 0;
    bool transferred = true;
    std::vector<int> removed;
};

struct SubBank {
    // Sizes are in KB: Load multiplies their sum by 1024 for the file it writes.
    int aram, mram, priority;
};

class PathSubBank : public PathTest::Engine {
protected:
    // The root directory and the options have to be in place before FILE_init.
    void SetUp() override {
        PathTest::Engine::SetUp();
        TestSupport::StartSystem();
        dir = std::make_unique<TestSupport::TempDir>("tw_pathsub");
        ASSERT_TRUE(Host::HostFiles::SetRoot(dir->path.c_str()));
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        o.DiscType = 0;
        FILE_setopts(&o);
        ASSERT_EQ(FILE_init(nullptr, 0), 1);
    }
    // The file system goes down before its directory is deleted, and the default options are put
    // back so that later tests do not inherit DiscType 0.
    void TearDown() override {
        FILE_restore();
        FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
        FILE_setopts(&o);
        dir.reset();
        PathTest::Engine::TearDown();
    }
    // Track 1 of a project as a bank track of these sub-banks, each file
    // there as big as its info says; node n plays from sub-bank n.
    PATHTRACK *Load(const std::vector<SubBank> &subbanks, int purgemode, int maxaram, int maxmram,
                    const char *file = "MUSIC.XYZ", std::vector<MusicProject::Event> events = {}) {
        MusicProject::Project p = PathTest::Loop(static_cast<int>(subbanks.size()));
        p.tracks[1].fields.Set("purgemode", purgemode).Set("maxaram", maxaram).Set("maxmram", maxmram);
        for (size_t n = 0; n < subbanks.size(); ++n) {
            MusicProject::Fields f;
            f.Set("aramsize", subbanks[n].aram)
                .Set("mramsize", subbanks[n].mram)
                .Set("priority", subbanks[n].priority);
            p.tracks[1].subbanks.push_back(f);
            // The sub-bank number sits above the low 16 bits of the sample offset: node 1 gets
            // 0x10000 and so belongs to sub-bank 1.
            p.samples[n].offset = static_cast<uint32_t>(n << 16);
            // Drops the last four characters, so "MUSIC.XYZ" gives MUSIC0.mus, MUSIC1.mus and so
            // on. A name under four characters is kept whole, as "AB" in AB0.mus.
            const std::string stem =
                std::string(file).size() >= 4 ? std::string(file, std::strlen(file) - 4) : file;
            dir->Write(stem + std::to_string(n) + ".mus",
                       std::string(static_cast<size_t>(subbanks[n].aram + subbanks[n].mram) * 1024, 'b'));
        }
        p.events = std::move(events);
        EXPECT_EQ(Add(Build(p)), 0);
        EXPECT_EQ(PATH_createstreamtrack(0x11000002, file, 100), 0);
        PATHTRACK *t = PATHI_gettrackptr(0x11000002);
        bank = new FakeBank(3);
        t->trackimp = bank;
        t->ramtrack = 1;
        // The track info is looked up in the current project. The lock ends with this function, so
        // each test takes its own Current after Load.
        Current current;
        bank->SetTrackInfo(PATHI_gettrackinfo(1));
        return t;
    }
    std::unique_ptr<TestSupport::TempDir> dir;
    // The bank of the latest Load, the same object as the track's trackimp; the fixture does not
    // delete it.
    FakeBank *bank = nullptr;
};

TEST_F(PathSubBank, ALoadOverBudgetUnloadsTheLowestPriorityFirst) {
    PATHTRACK *t = Load({{40, 5, 3}, {50, 10, 1}, {5, 6, 9}}, 2, 100, 20);
    Current current;
    ASSERT_EQ(PATHI_loadbank(t, 0), 0);
    ASSERT_EQ(PATHI_loadbank(t, 1), 0);
    EXPECT_EQ(t->subbankaramuse, 90u);
    EXPECT_EQ(t->subbankmramuse, 15u);
    // A sub-bank that is already loaded is refused, and the totals stay at 90 and 15.
    EXPECT_EQ(PATHI_loadbank(t, 1), -188);
    // 95 KB of sound memory fit, 21 KB of main memory do not: sub-bank 1 (priority 1) goes.
    ASSERT_EQ(PATHI_loadbank(t, 2), 0);
    EXPECT_EQ(bank->removed, std::vector<int>{1});
    // What remains is sub-banks 0 and 2: 40 + 5 KB of sound memory and 5 + 6 KB of main memory.
    EXPECT_EQ(t->subbankaramuse, 45u);
    EXPECT_EQ(t->subbankmramuse, 11u);
    ASSERT_NE(bank->GetSubBankPtr(2), nullptr);
    EXPECT_TRUE(bank->GetSubBankPtr(2)->ready);
    EXPECT_EQ(MapGet(bank->GetSubBankPtr(2)->info.bytes, kSubBank_priority), 9);
    EXPECT_EQ(PATHI_loadbank(t, 3), -8);
}

TEST_F(PathSubBank, OfEqualPrioritiesThePlayedLongerAgoGoes) {
    struct Case {
        int purgemode;
        int lastplay0, lastplay1;
        std::vector<int> removed;
    };
    // Two loads take 20 of the 25 KB and the third would make 30, so one unload is enough. Times
    // 500 and 300 remove sub-bank 1, a tie removes the lower number, and purge mode 0 removes
    // nothing.
    const Case cases[] = {{2, 500, 300, {1}}, {2, 300, 300, {0}}, {1, 200, 400, {0}}, {0, 200, 100, {}}};
    for (const Case &c : cases) {
        PATHTRACK *t = Load({{10, 0, 2}, {10, 0, 2}, {10, 0, 2}}, c.purgemode, 25, 100);
        Current current;
        ASSERT_EQ(PATHI_loadbank(t, 0), 0);
        ASSERT_EQ(PATHI_loadbank(t, 1), 0);
        bank->GetSubBankPtr(0)->lastplaytime = c.lastplay0;
        bank->GetSubBankPtr(1)->lastplaytime = c.lastplay1;
        EXPECT_EQ(PATHI_loadbank(t, 2), 0) << "loaded anyway over budget when a slot is free";
        EXPECT_EQ(bank->removed, c.removed) << c.purgemode << " " << c.lastplay0 << " " << c.lastplay1;
        // The project is destroyed and the next one loaded without the lock held by `current`. It
        // is taken again afterwards so that the destructor's unlock at the end of the pass has a
        // lock to release.
        PATHI_unlock();
        PATH_destroy(-1);
        PATHI_lock("test", 0x7FFFFFFF);
    }
}

TEST_F(PathSubBank, UnloadingTheSubBankOfTheCurrentNodeStopsTheTrack) {
    PATHTRACK *t = Load({{10, 0, 1}, {10, 0, 1}}, 0, 0, 0);
    Current current;
    ASSERT_EQ(PATHI_loadbank(t, 0), 0);
    ASSERT_EQ(PATHI_loadbank(t, 1), 0);
    // Set directly, as nothing plays here: unloading sub-bank 0 must leave the node alone,
    // unloading sub-bank 1 must reset it to -1.
    t->node = 1; // plays from sub-bank 1
    EXPECT_EQ(PATHI_unloadbank(t, 0), 0);
    EXPECT_EQ(t->node, 1);
    EXPECT_EQ(PATHI_unloadbank(t, 1), 0);
    EXPECT_EQ(t->node, -1);
    EXPECT_EQ(PATHI_unloadbank(t, 1), -8) << "not loaded";
    EXPECT_EQ(t->subbankaramuse, 0u);
}

TEST_F(PathSubBank, AShortMusicFileNameIsTheStemWhole) {
    PATHTRACK *t = Load({{1, 0, 1}}, 0, 0, 0, "AB");
    Current current;
    // Success shows that the engine built the same name as Load did, AB0.mus.
    EXPECT_EQ(PATHI_loadbank(t, 0), 0);
    EXPECT_EQ(bank->adds, 1);
}

TEST_F(PathSubBank, AFailedReadLeavesNoSlotAndALaterLoadTriesAgain) {
    PATHTRACK *t = Load({{2, 1, 1}}, 0, 0, 0);
    std::remove((dir->path + "/MUSIC0.mus").c_str());
    Current current;
    EXPECT_EQ(PATHI_loadbank(t, 0), -39);
    EXPECT_EQ(bank->GetSubBankPtr(0), nullptr);
    // Back at -1, the track counts no load as running, so the failure does not block the next
    // attempt.
    EXPECT_EQ(t->loadingsubbank, -1);
    dir->Write("MUSIC0.mus", std::string(1024, 'b'));
    EXPECT_EQ(PATHI_loadbank(t, 0), -39) << "shorter than its info says";
    // 2 KB and 1 KB from the sub-bank's info make the 3 KB the engine expects.
    dir->Write("MUSIC0.mus", std::string(3 * 1024, 'b'));
    EXPECT_EQ(PATHI_loadbank(t, 0), 0);
    EXPECT_TRUE(bank->GetSubBankPtr(0)->ready);
}

TEST_F(PathSubBank, ALoadThatMeetsARunningLoadWaitsForIt) {
    auto loadbank = [](int n) {
        MusicProject::Action a;
        a.fields.Set("track", 0x01000002).Set("type", PATHACTION_LOADBANK).Set("loadbank_subbanknum", n);
        return a;
    };
    MusicProject::Event e;
    e.fields.Set("eventID", 5);
    e.actions = {loadbank(0), loadbank(1)};
    PATHTRACK *t = Load({{1, 0, 1}, {1, 0, 1}}, 0, 0, 0, "MUSIC.XYZ", {e});
    // Cleared before the event is sent, so the first load cannot finish in the pass that starts
    // it.
    bank->transferred = false;
    PathTest::SetClock(40000);
    ASSERT_EQ(PATH_event(-1, 0x01000005), 0);
    // The clock counts passes of 10 ms, so each step of 10 moves the engine on by exactly one
    // pass.
    PathTest::SetClock(40010);
    PATHI_servicetask();
    EXPECT_EQ(t->loadingsubbank, 0);
    EXPECT_EQ(bank->adds, 1);
    PathTest::SetClock(40020);
    PATHI_servicetask();
    EXPECT_EQ(bank->adds, 1) << "sub-bank 1 waits";
    // The event stays queued while its second action is held back; the index returns to 0 once
    // both loads are done.
    EXPECT_EQ(Path::rwstates[0]->eventindex, 1);
    bank->transferred = true;
    // Passes at 40030, 40040 and 40050 ms give the first load time to complete and the second to
    // start and finish.
    for (int i = 3; i < 6; ++i) {
        PathTest::SetClock(40000 + 10 * static_cast<uint64_t>(i));
        PATHI_servicetask();
    }
    EXPECT_EQ(bank->adds, 2);
    ASSERT_NE(bank->GetSubBankPtr(1), nullptr);
    EXPECT_TRUE(bank->GetSubBankPtr(0)->ready);
    EXPECT_TRUE(bank->GetSubBankPtr(1)->ready);
    EXPECT_EQ(Path::rwstates[0]->eventindex, 0);
}

} // namespace

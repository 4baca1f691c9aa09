// The memory-card manager on a host card: requests through the library,
// callbacks through the game interface and the memory-card command queue to
// a recording flow, the handlers' own steps, entries and their times, and
// the input log's capture and replay of the library's callbacks.

#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Database/DAL/DALMemcardCommands.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Misc/bFile.hpp"
#include "World/TrackStreamer.hpp"
#include "Nokra/bSharedString.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/CardFileSupport.hpp"
#include "Support/CareerBodySupport.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"
#include "ovurmemcard/source/lib/ps2/MemcardInterfaceImpl.hpp"

using namespace Qiv::Memcard;
using namespace OvurmcIface;

namespace {

// Narrows by dropping the high byte of each UTF-16 unit, so it suits ASCII texts only: u"Hello"
// becomes "Hello". A null pointer gives an empty string, since the loop tests the pointer before
// reading through it.
std::string Narrow(const char16_t *s) {
    std::string o;
    for (; s && *s; ++s)
        o += static_cast<char>(*s);
    return o;
}

// A flow that writes down each command it is handed and ends it at once.
struct RecordingFlow : MCStateManager {
    // The line goes into the log before TaskDone ends the command, so a command that starts from
    // inside TaskDone is still noted after this one. Each handler has to come through here: a
    // command that is not ended holds up the ones queued behind it.
    void Note(const std::string &line) {
        log.push_back(line);
        JyxMemcardInterface::TaskDone();
    }
    void OnBootupCheckDone(CardStatus s, const BootupCheckResults &) override {
        Note("bootup " + std::to_string(s));
    }
    void OnCardChanged(TaskResult r, CardStatus s) override {
        Note("changed " + std::to_string(r) + " " + std::to_string(s));
    }
    void OnCardChecked(const CardInfo *c) override {
        Note("checked " + std::to_string(c->mStatus) + " " + std::to_string(c->mFreeSpace));
    }
    void OnCardRemoved() override { Note("removed"); }
    void OnDeleteDone(const char *n) override { Note(std::string("deleted ") + n); }
    // The first number is the task result and the second the card status, both as plain enum
    // values, which is how the tests match lines such as "failed 1 8".
    void OnFailed(TaskResult r, CardStatus s) override {
        Note("failed " + std::to_string(r) + " " + std::to_string(s));
    }
    void OnFindEntriesDone(CardStatus s) override { Note("finddone " + std::to_string(s)); }
    void OnLoadDone(const char *n) override { Note(std::string("loaded ") + n); }
    void OnRetry(CardStatus s) override { Note("retry " + std::to_string(s)); }
    void OnSaveDone(const char *n) override { Note(std::string("saved ") + n); }
    void OnSaveCheckDone(TaskResult r, CardStatus s) override {
        Note("savecheck " + std::to_string(r) + " " + std::to_string(s));
    }
    void OnSetAutosaveDone(TaskResult r, CardStatus s, AutosaveState a) override {
        Note("autosave " + std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(a));
    }
    void OnSetMonitorDone(CardStatus s, MonitorState m) override {
        Note("monitor " + std::to_string(s) + " " + std::to_string(m));
    }
    // The log gets only the number of choices, while the wording goes to texts, so two runs can be
    // compared by log without depending on message files. Four choices give a line like "show 4
    // Odd|Yes|No|Maybe" in texts and "show 4" in log.
    void OnShowMessage(const char16_t *text, unsigned int n, const char16_t *const *choices) override {
        std::string line = "show " + std::to_string(n) + " " + Narrow(text);
        for (unsigned i = 0; i < n; ++i)
            line += "|" + Narrow(choices[i]);
        texts.push_back(line);
        // The affirmative choice of a question is its second.
        if (n)
            answer = n >= 2 ? CHOICE_OPTION2 : CHOICE_OPTION1;
        // The answer is only remembered here. The loop that drives the updates passes it to
        // MessageDone after the update has returned, so the manager is not re-entered from its own
        // callback.
        Note("show " + std::to_string(n));
    }
    void OnClearMessage() override { Note("clear"); }
    // Looks at the last line alone and matches by prefix: "loaded AMarlo" ends a request, while
    // "show 2", "clear", "changed 0 0" and "savecheck 0 0" do not. The prefix has to be "saved"
    // and not "save", or a save check would count as the end of a save.
    bool Ended() const {
        if (log.empty())
            return false;
        const std::string &l = log.back();
        for (const char *end : {"saved", "loaded", "deleted", "failed", "finddone", "bootup", "autosave"})
            if (l.rfind(end, 0) == 0)
                return true;
        return false;
    }
    std::vector<std::string> log, texts;
    MessageChoices answer = CHOICE_NONE;
};

// A save file whose description carries an icon: the tests run without the
// disc, whose icon a save names in its icon.sys.
template <class File> struct WithIcon : File {
    // The base call comes first because it sets the info pointer that the test below reads
    // through. An icon the base did supply is kept; only a null one is replaced with 256 bytes of
    // filler.
    void InitPS2SaveInfo(SaveInfo *&info) override {
        File::InitPS2SaveInfo(info);
        if (!info->mPs2Info.mStaticIconData) {
            info->mPs2Info.mStaticIconData = static_cast<char *>(bMalloc(256, 0));
            std::memset(info->mPs2Info.mStaticIconData, 0x11, 256);
            info->mPs2Info.mStaticIconDataSize = 256;
        }
    }
};

// Gives each test its own card directory and a recorder in place of a real card flow. The manager,
// the interface and the user profile are shared by the whole process, so what a test changes in
// them has to be put back in TearDown or reset in SetUp.
class MemcardManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        char name[] = "/tmp/tw-manager-XXXXXX";
        // mkdtemp replaces the X's inside name, which is why it is a writable array and why dir is
        // taken from it afterwards. The directory has to be set before Mount.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        char problem[256];
        ASSERT_TRUE(Host::Memcard::SetSaveDirectory(dir.c_str(), problem, sizeof(problem))) << problem;
        Host::Memcard::Mount();
        IsMemcardEnabled = 1;
        MemcardManager::SetMemcardEnabled(true);
        manager = MemcardManager::spInstance;
        ASSERT_NE(manager, nullptr);
        // A test that ran earlier with cards switched off made the interface
        // without starting the library: the language's load starts it now.
        if (!manager->mpIMemcard)
            manager->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
        ASSERT_NE(manager->mpIMemcard, nullptr) << "the first language started the library";
        jyx = JyxMemcardInterface::sInstance;
        // The interface now points at a member of this fixture, so TearDown has to unregister it
        // before the fixture is destroyed.
        jyx->RegisterInterface(&flow);
        // A request a card flow of another test left behind goes.
        manager->mHeldRequests.clear();
        manager->mHoldRequests = false;
        // The card file's name comes from this: the type letter A followed by the profile name
        // gives "AMarlo", which later lines of the tests expect.
        UserProfile::spUserProfiles[0]->SetName("Marlo");
        manager->SetMessage(MESSAGE_HIDE, ID_ALLMESSAGES);
    }
    void TearDown() override {
        Ridero::StopCapturing();
        Ridero::StopReplaying();
        // A set-up that stopped early has no manager state to undo.
        if (manager && manager->mpIMemcard && jyx) {
            // A request a flow left for the next update goes with the test.
            manager->mHeldRequests.clear();
            manager->mHoldRequests = false;
            // The flow is ended and the recorder unregistered before the queue is drained, so that
            // leftover commands are not delivered to a recorder about to go away.
            manager->OnExitFlow();
            jyx->RegisterInterface(nullptr);
            auto *queue = static_cast<DALMemcardTaskInterface *>(
                gTheDALManager.mInterfaces[DAL_INTERFACE_MEMCARD_TASKS]);
            // Each TaskDone takes one command off the queue, which is what ends the loop. A
            // command left here would block or reach the flow of the next test.
            while (queue && !queue->mQueue.empty())
                JyxMemcardInterface::TaskDone();
            // Drops a task the library is still working on, before its card directory is removed
            // below.
            manager->mpIMemcard->GetImpl()->ClearTask();
        }
        // Undoes the tests that switch the cards off; the flag is global and the next test would
        // inherit it.
        IsMemcardEnabled = 1;
        Host::Memcard::Reset();
        // rmdir removes only an empty directory, so a test that writes a new kind of file there
        // has to add its name to this list. Names that do not exist are simply skipped by remove.
        for (const char *f :
             {"card1", "card1.tmp", "card2", "card2.tmp", "CaptureRidero.jlg", "ReplayRidero.jlg"})
            std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    // Frames until the flow has the request's end (bounded).
    bool Run(int frames = 3000) {
        // Stops when two things hold together: the log's last line is an end, and the library has
        // no active task. The second matters when a test did not clear the log, because the end of
        // the previous request is then still the last line.
        for (int i = 0; i < frames; ++i) {
            manager->Update(1000);
            // A question is answered once, after the update that raised it. Resetting the answer
            // keeps the next frame from answering again a message that is already gone.
            if (flow.answer != CHOICE_NONE) {
                manager->MessageDone(flow.answer);
                flow.answer = CHOICE_NONE;
            }
            if (flow.Ended() && !manager->mpIMemcard->GetImpl()->HasActiveTask())
                return true;
        }
        return false;
    }
    // An empty log gives an empty string, so a test that got no callback fails on the comparison
    // instead of reading past the vector.
    std::string Last() const { return flow.log.empty() ? "" : flow.log.back(); }

    std::string dir;
    MemcardManager *manager = nullptr;
    JyxMemcardInterface *jyx = nullptr;
    RecordingFlow flow;
};

using CardFileSupport::CardFilesOfSize;
using CardFileSupport::ReadCardFile;
using CardFileSupport::WriteCardFile;

using CardFileSupport::Word;

// The cases sit on the edges of days and leap years. 5097600 is 59 days, and 2000 has 31 days
// before February, so day index 59 is 29 February. 247224605 is 2861 days and 34205 seconds, which
// is 9:30:05 on 1 November 2007.
TEST(MemcardEntryTimes, SecondsSince2000BecomeCalendarTimes) {
    struct Case {
        uint32_t seconds;
        uint16_t y, mo, d, h, mi, s;
    } cases[] = {
        {0, 2000, 1, 1, 0, 0, 0},           {86399, 2000, 1, 1, 23, 59, 59},
        {86400, 2000, 1, 2, 0, 0, 0},       {5097600, 2000, 2, 29, 0, 0, 0},
        {247224605, 2007, 11, 1, 9, 30, 5}, {257644799, 2008, 2, 29, 23, 59, 59},
        {257644800, 2008, 3, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const MemcardEntry e("01", 1, c.seconds);
        EXPECT_EQ(e.mTime.year, c.y) << c.seconds;
        EXPECT_EQ(e.mTime.month, c.mo) << c.seconds;
        EXPECT_EQ(e.mTime.day, c.d) << c.seconds;
        EXPECT_EQ(e.mTime.hour, c.h) << c.seconds;
        EXPECT_EQ(e.mTime.minute, c.mi) << c.seconds;
        EXPECT_EQ(e.mTime.second, c.s) << c.seconds;
        // The weekday stays 0 for dates that fall on different weekdays, such as 1 and 2 January
        // 2000, so it is not a computed value and must not be relied on.
        EXPECT_EQ(e.mTime.dayOfWeek, 0) << c.seconds;
    }
}

TEST(MemcardEntryTimes, OrderByDateAndByName) {
    // a and b share a time and differ in name, so the two orders can be told apart: by date
    // neither comes before the other, by name "Al" comes first.
    const MemcardEntry a("Bo", 0, 1000), b("Al", 0, 1000), c("Cy", 0, 2000);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b > a) << "equal times: neither is later";
    EXPECT_TRUE(c > a);
    // The date order puts the later entry first: c with 2000 seconds sorts before a with 1000.
    EXPECT_TRUE(MemcardEntry::SortByDate(&c, &a));
    EXPECT_TRUE(MemcardEntry::SortByName(&b, &a));
    EXPECT_FALSE(MemcardEntry::SortByName(&a, &b));
    const MemcardEntry longName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0, 0);
    // The name given has 36 characters, so the last six are dropped.
    EXPECT_EQ(std::strlen(longName.mFilename), 30u) << "cut at 30 characters";
}

// A file dropped while it holds its buffers (a flow ended mid-request)
// gives both back to where they came from.
TEST_F(MemcardManagerTest, AFileDroppedWithItsBuffersGivesThemBack) {
    const auto userMemory = [] { return TheTrackStreamer.CountUserAllocations(nullptr, nullptr); };
    // A profile's body comes from pool 7, the headers from pool 0.
    const auto poolsFree = [] { return bCountFreeMemory(0) + bCountFreeMemory(7); };
    // The factories are plain function pointers, which lambdas without captures convert to. They
    // return the interface type, so the delete below goes through the interface, as an owner that
    // knows no concrete type would do it.
    struct Case {
        const char *what;
        IMemcardFile *(*make)();
    } cases[] = {
        {"profile", [] { return static_cast<IMemcardFile *>(new MemcardProfile); }},
        {"career", [] { return static_cast<IMemcardFile *>(new MemcardCareer); }},
    };
    for (const Case &c : cases) {
        const int freeBefore = poolsFree(), userBefore = userMemory();
        IMemcardFile *file = c.make();
        // (false only says no room could be made beyond the buffers)
        file->CreateDataBuffers();
        ASSERT_NE(file->mpDataBuffer, nullptr) << c.what;
        ASSERT_NE(file->mpHeaderBuffer, nullptr) << c.what;
        // The buffers may come from the memory pools or from the track streamer's user memory, so
        // either change proves that something was taken. Requiring a particular one would tie the
        // test to how full the pools are.
        EXPECT_TRUE(poolsFree() < freeBefore || userMemory() > userBefore) << c.what << " took memory";
        delete file;
        // Both counts have to match exactly. Memory returned to the wrong place would leave one
        // count short even if the total were right.
        EXPECT_EQ(poolsFree(), freeBefore) << c.what;
        EXPECT_EQ(userMemory(), userBefore) << c.what;
    }
}

TEST_F(MemcardManagerTest, SaveFindLoadAndDeleteReachTheFlowThroughTheQueue) {
    WithIcon<MemcardProfile> profile;
    WithIcon<MemcardCareer> career;
    manager->Save(&profile, false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "saved AMarlo") << ::testing::PrintToString(flow.log);
    // Slot 1 becomes the two-digit name "01", and the type letter C in front makes "C01" on the
    // card.
    career.InitFileNameWithSlot(1);
    manager->Save(&career, false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "saved C01") << ::testing::PrintToString(flow.log);

    flow.log.clear();
    manager->FindAllEntries(&profile, false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "finddone 0");
    // Both files are on the card by now; the search goes by the type of the file passed in. The
    // entry is listed without its type letter, as "Marlo" and not "AMarlo".
    ASSERT_EQ(manager->GetNumEntries(), 1u) << "the career is not a profile entry";
    EXPECT_STREQ(manager->GetEntries()[0]->mFilename, "Marlo");
    EXPECT_EQ(profile.mNumEntriesFound, 1);

    // The profile in memory gets another name so that a load which changed nothing would show. The
    // file object is then pointed back at "Marlo", since that is the name the card knows.
    UserProfile::spUserProfiles[0]->SetName("Other");
    profile.InitFilename("Marlo");
    flow.log.clear();
    manager->Load(&profile, false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "loaded AMarlo");
    char name[64] = {};
    UserProfile::spUserProfiles[0]->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "Marlo") << "the loaded profile's name";

    // The data files as they lie on the card: header words, then the user header.
    const std::vector<std::string> profiles = CardFilesOfSize(10332), careers = CardFilesOfSize(460856);
    // The sizes are sums of three parts. A profile is 28 header bytes, 64 of user header and 10240
    // of body, 10332 in all; a career is 28 + 28 + 460800 = 460856. The tests find files by these
    // totals, so a change of any part has to be carried into each of them.
    ASSERT_EQ(profiles.size(), 1u);
    ASSERT_EQ(careers.size(), 1u);
    const std::vector<uint8_t> p = ReadCardFile(profiles[0]), c = ReadCardFile(careers[0]);
    ASSERT_EQ(p.size(), 10332u);
    ASSERT_EQ(c.size(), 460856u);
    EXPECT_EQ(std::memcmp(p.data(), "20CM", 4), 0);
    // Word 4 holds the size of the whole file, word 8 that of the user header and word 12 that of
    // the body, so 28 + word 8 is where the body starts.
    EXPECT_EQ(Word(p, 4), 10332u);
    EXPECT_EQ(Word(p, 8), 64u);
    EXPECT_EQ(Word(p, 12), 10240u);
    // The profile name lies 20 bytes into the user header. Building the string from a pointer
    // relies on the terminating zero stored after the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.data() + 28 + 20)), "Marlo");
    EXPECT_EQ(Word(c, 8), 28u);
    EXPECT_EQ(Word(c, 12), 460800u);

    flow.log.clear();
    manager->Delete(&career);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "deleted C01");
    EXPECT_TRUE(CardFilesOfSize(460856).empty());
    // The log still ends in "deleted C01", which counts as an end, so the wait here depends on the
    // library being busy with the load.
    manager->Load(&career, true);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "failed 1 9") << "the deleted career is not found";
}

// The digest a separate tool gives for bytes of a block, in hex.
std::string Md5sumOf(const uint8_t *bytes, size_t size) {
    // The bytes go through a temporary file to the md5sum program, so the digest is computed by
    // code that shares nothing with the game's. Each failure path returns an empty string, which
    // cannot equal the 32 digits it is compared with, so a missing tool fails the test rather than
    // passing it.
    char name[] = "/tmp/tw-block-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return "";
    const bool written = write(fd, bytes, size) == static_cast<ssize_t>(size);
    close(fd);
    std::string out;
    // A short write leaves the pipe null, so a digest of a partial file is not produced.
    if (FILE *p = written ? popen(("md5sum '" + std::string(name) + "'").c_str(), "r") : nullptr) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, p))
            out.assign(line, strnlen(line, 32));
        pclose(p);
    }
    std::remove(name);
    return out;
}

// Lower-case and two digits per byte, the form md5sum prints: the byte 10 becomes "0a". Without
// the padding the two strings would differ in length.
std::string Hex(const uint8_t *bytes, size_t size) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// A career saved on the card keeps its gameplay block, which a separate
// digest tool agrees with, and its race statistics; a block changed under
// fresh file and body signatures is refused and the defaults stay.
TEST_F(MemcardManagerTest, ACareerOnTheCardKeepsItsGameplayBlockAndRaceStatistics) {
    EventTest::Start();
    GameplayTest::GameplayData data("");
    GManager &m = data.Manager();
    GMoviePlayer::Initialize();
    GMoviePlayer::Get()->Reset();
    // Statistics that exist already belong to someone else, so they are only reset at the end;
    // only those made here are shut down.
    const bool madeStats = !GRaceStatistics::Exists();
    if (madeStats)
        GRaceStatistics::Init();
    GRaceStatistics &stats = *GRaceStatistics::Get();
    // A destructor does the clean-up so that it also runs when a failed ASSERT returns early. It
    // is declared after data, so it runs while the gameplay data still exists. The statistics are
    // reset before Shutdown, because Get needs them to exist.
    struct Restore {
        bool madeStats;
        ~Restore() {
            GCareer::sHubData.clear();
            GCareer::sCareerSaveInfo = {};
            GMoviePlayer::Get()->Reset();
            IMemcardSavable::sAbortLoad = false;
            GRaceStatistics::Get()->Reset();
            if (madeStats)
                GRaceStatistics::Shutdown();
            EventSys::ClearQueues(-1);
        }
    } restore{madeStats};
    constexpr uint32_t kRace = 0x5EED1234u;
    // Sets one recognisable value in each part the career has to carry: a hiding spot, a race day,
    // the save info, a queued movie and a race record. The ASSERT inside a lambda leaves only the
    // lambda, not the test.
    auto play = [&] {
        m.mHidingSpotFound[2] = 0xCAFEu;
        GCareer::sHubData = {{0x055DB9CAu, 2, 9100}};
        GCareer::sCareerSaveInfo = {};
        GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
        GMoviePlayer::Get()->Queue("FMV03_BattleMachine");
        stats.Reset();
        GRaceSaveInfo *record = stats.GetScoreInfo(kRace);
        ASSERT_NE(record, nullptr);
        record->mPoints = 777;
        record->mFlags = GRaceStatistics::kCompleted_ContextCareer;
    };
    // Puts the same parts back to their defaults, so that a value found after a load can only have
    // come from the card.
    auto forget = [&] {
        m.ResetAllGameplayData();
        GCareer::ResetCareerData();
        GMoviePlayer::Get()->Reset();
        stats.Reset();
    };
    play();
    WithIcon<MemcardCareer> career;
    career.InitFileNameWithSlot(1);
    manager->Save(&career, false);
    ASSERT_TRUE(Run());
    ASSERT_EQ(Last(), "saved C01") << ::testing::PrintToString(flow.log);

    // On the card: the file's header, the user header, then the body.
    const std::vector<std::string> files = CardFilesOfSize(460856);
    ASSERT_EQ(files.size(), 1u);
    std::vector<uint8_t> file = ReadCardFile(files[0]);
    ASSERT_EQ(file.size(), 460856u);
    // The file header is followed by the user header, whose size is word 8. With 28 bytes each,
    // the body of a career starts at byte 56.
    const size_t bodyAt = OvurmcIface::FileHeader::kSize + Word(file, 8);
    char *body = reinterpret_cast<char *>(file.data() + bodyAt);
    int32_t payload = 0;
    // The block is returned as a pointer into the file bytes held here, which lets the later steps
    // change it in place. The file vector must not be resized while block and body are in use.
    const uint8_t *block = CareerBodyTest::GameplayBlock(body, payload);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(payload, 65536);
    EXPECT_EQ(std::memcmp(block + 16, "Game", 4), 0);
    // The block's first 16 bytes are its digest, so they are left out of what is hashed: 65536 -
    // 16 = 65520 bytes, starting at the "Game" mark.
    EXPECT_EQ(Md5sumOf(block + 16, 65536 - 16), Hex(block, 16)) << "md5sum over bytes 16 on";

    // Without this the loaded values would be compared with the ones play left in memory, and a
    // load that did nothing would pass.
    forget();
    flow.log.clear();
    manager->Load(&career, false);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "loaded C01") << ::testing::PrintToString(flow.log);
    EXPECT_EQ(m.mHidingSpotFound[2], 0xCAFEu);
    ASSERT_EQ(GCareer::sHubData.size(), 1u);
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 9100u);
    EXPECT_EQ(GCareer::sCareerSaveInfo.mDDayFlowDone, 1u);
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV03_BattleMachine");
    EXPECT_EQ(stats.GetBestScore(kRace), 777u) << "the race statistics came back";
    EXPECT_TRUE(stats.CheckRaceScoreFlags(kRace, GRaceStatistics::kCompleted_ContextCareer));

    // One byte of the block changed, the body and the file signed again: only
    // the block's own digest can tell.
    const size_t flipAt = static_cast<size_t>(block - file.data()) + 40000;
    // Flipping one bit is sure to change the byte, whatever it held. Offset 40000 lies inside the
    // 65536 bytes of the block and well past its digest.
    file[flipAt] ^= 0x04;
    const uint32_t bodySize = Word(file, 12);
    uint8_t signature[16];
    // Signed into a separate buffer and copied into the body's first 16 bytes afterwards, so the
    // body is not altered while it is being read.
    SignBody(body, bodySize, signature);
    std::memcpy(body, signature, 16);
    OvurmcIface::FileHeader header;
    // The header is built after the body carries its new signature, because it is computed from
    // the final body bytes. In the other order the file would be refused as a whole and the
    // block's digest would not be reached.
    header.Build(file.data() + OvurmcIface::FileHeader::kSize, Word(file, 8), body, bodySize);
    uint8_t stored[OvurmcIface::FileHeader::kSize];
    header.Store(stored);
    std::memcpy(file.data(), stored, sizeof stored);
    ASSERT_TRUE(WriteCardFile(files[0], file));
    play();
    forget();
    // A value that is neither the default 0 nor the stored 0xCAFE, so that the 0 expected after
    // the load shows that the load itself set the defaults.
    m.mHidingSpotFound[2] = 1;
    flow.log.clear();
    PrintCapture print;
    manager->Load(&career, false);
    ASSERT_TRUE(Run());
    EXPECT_NE(print.Get().find("the gameplay block is unreadable (the digest does not match)"),
              std::string::npos)
        << print.Get();
    EXPECT_EQ(m.mHidingSpotFound[2], 0u) << "the defaults, not the stored value";
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 0u);
    EXPECT_EQ(GCareer::sCareerSaveInfo.mDDayFlowDone, 0u);
    // The movie was queued when the career was saved, so finding it here would mean that part of
    // the refused block had been applied.
    EXPECT_FALSE(GMoviePlayer::Get()->IsQueued("FMV03_BattleMachine"));
}

TEST_F(MemcardManagerTest, DamagedFilesLoadAsCorruptedAndChangeNoRecord) {
    WithIcon<MemcardProfile> profile;
    manager->Save(&profile, true);
    ASSERT_TRUE(Run());
    const std::vector<std::string> files = CardFilesOfSize(10332);
    ASSERT_EQ(files.size(), 1u);
    const std::vector<uint8_t> good = ReadCardFile(files[0]);
    ASSERT_EQ(good.size(), 10332u);
    // The offsets follow the file's parts: 16, 20 and 24 lie in the 28-byte header, 28 + 5 in the
    // user header, and 28 + 64 onward in the body. For the cut file, at is not used.
    struct Damage {
        const char *what;
        size_t at;
        size_t keep; // bytes kept; 0 keeps all
    } damages[] = {
        {"file signature", 24, 0},   {"header checksum", 16, 0},       {"body checksum", 20, 0},
        {"header bytes", 28 + 5, 0}, {"body bytes", 28 + 64 + 100, 0}, {"record count", 28 + 64 + 16, 0},
        {"cut short", 0, 5000},
    };
    // Each round starts from a fresh copy of the good bytes, so one kind of damage is tried at a
    // time. XOR with a value other than zero is sure to change the byte.
    for (const Damage &d : damages) {
        std::vector<uint8_t> bad = good;
        if (d.keep)
            bad.resize(d.keep);
        else
            bad[d.at] ^= 0x5A;
        ASSERT_TRUE(WriteCardFile(files[0], bad)) << d.what;

        // Set again in each round, so that a damaged file which did change the profile is caught
        // in its own round.
        UserProfile::spUserProfiles[0]->SetName("Other");
        flow.log.clear();
        manager->Load(&profile, true);
        ASSERT_TRUE(Run()) << d.what;
        EXPECT_EQ(Last(), "failed 1 8") << d.what;
        char name[64] = {};
        UserProfile::spUserProfiles[0]->GetName(name, sizeof(name));
        EXPECT_STREQ(name, "Other") << d.what << ": no record changes";
    }
}

TEST_F(MemcardManagerTest, CardPulledMidLoadAndTheRemovalWatch) {
    WithIcon<MemcardCareer> career;
    career.InitFileNameWithSlot(2);
    manager->Save(&career, true);
    ASSERT_TRUE(Run());
    flow.log.clear();
    manager->Load(&career, true);
    bool pulled = false;
    // Written out instead of calling Run, because the card has to go at a chosen moment, on the
    // third update and while the library is at work. If the library is idle at that frame the card
    // stays in, and the check on pulled fails rather than letting the test pass without a pull.
    for (int i = 0; i < 3000 && !flow.Ended(); ++i) {
        manager->Update(1000);
        if (!pulled && manager->mpIMemcard->GetImpl()->HasActiveTask() && i == 2) {
            Host::Memcard::Eject(0);
            pulled = true;
        }
    }
    ASSERT_TRUE(pulled);
    ASSERT_TRUE(flow.Ended());
    // Only the result is fixed here. The card status depends on how far the load had come when the
    // card went, so it is printed but not compared.
    EXPECT_EQ(Last().rfind("failed 1", 0), 0u) << Last();
    Host::Memcard::Insert(0);
    // The log already ends in a failure, so this only waits for the library to become idle after
    // the card is back.
    ASSERT_TRUE(Run());

    // Autosave switched off answers at once; on, the watch reports the card's removal.
    flow.log.clear();
    manager->SetAutosave(AUTOSAVE_DISABLE);
    // Checked without an update in between, which is what answering at once means. The last number
    // is the autosave state: 0 for off, 1 for on.
    EXPECT_EQ(Last(), "autosave 0 0 0");
    EXPECT_FALSE(manager->mAutosaveEnabled);
    flow.log.clear();
    manager->SetAutosave(AUTOSAVE_ENABLE);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "autosave 0 0 1");
    EXPECT_TRUE(manager->mAutosaveEnabled);
    // Nothing is requested after this. The removal has to be noticed by the updates alone, within
    // 50 of them, and it also switches autosave off in the manager.
    Host::Memcard::Eject(0);
    for (int i = 0; i < 50 && Last() != "removed"; ++i)
        manager->Update(1000);
    EXPECT_EQ(Last(), "removed");
    EXPECT_EQ(manager->GetCardStatus(), STATUS_CARD_REMOVED);
    EXPECT_FALSE(manager->mAutosaveEnabled);
}

TEST_F(MemcardManagerTest, TheStartUpCheckLooksForEverySaveTypeAndReleasesItsParameters) {
    WithIcon<MemcardProfile> profile;
    manager->Save(&profile, true);
    ASSERT_TRUE(Run());
    flow.log.clear();
    manager->BootupCheck();
    // The parameters have to outlive the call, since the library goes on reading them during the
    // updates that follow. The manager frees them and clears the pointer when the check is done.
    ASSERT_NE(manager->mpBootupParams, nullptr);
    EXPECT_EQ(manager->mpBootupParams->mNumEntryNamePattern, 2u) << "one pattern per start-up save type";
    // A pattern is the type's letter and a star, so "A*" finds "AMarlo" and "C*" finds "C01".
    EXPECT_STREQ(manager->mpBootupParams->mEntryNamePattern[0], "A*");
    EXPECT_STREQ(manager->mpBootupParams->mEntryNamePattern[1], "C*");
    EXPECT_EQ(manager->mpBootupParams->mValidCardIds, static_cast<uint32_t>(PORT1_SLOT1));
    ASSERT_TRUE(Run());
    EXPECT_EQ(Last(), "bootup 0");
    EXPECT_EQ(manager->mpBootupParams, nullptr) << "released when the check ends";
    EXPECT_EQ(manager->GetCardStatus(), STATUS_OK);
}

// A profile whose body cannot be built.
struct UnbuildableProfile : MemcardProfile {
    // Returning false makes the save fail while its data is being built, before anything is handed
    // to the library.
    bool SaveData() override { return false; }
};

TEST_F(MemcardManagerTest, ASaveThatCannotBeBuiltFailsThroughTheCallbacksWithoutACardCall) {
    UnbuildableProfile file;
    file.InitFilename("Marlo");
    // The failure is held until the next update. A flow can therefore start a save without being
    // called back from inside its own call.
    manager->Save(&file, false);
    EXPECT_FALSE(manager->mpIMemcard->GetImpl()->HasActiveTask()) << "no library call";
    EXPECT_TRUE(flow.log.empty()) << "reported from the update, as the library's results are";
    manager->Update(16);
    EXPECT_EQ(Last(), "failed 1 7");
    EXPECT_EQ(manager->GetCardStatus(), STATUS_CARD_ERROR);
    EXPECT_TRUE(CardFilesOfSize(10332).empty());
    manager->OnExitFlow();
}

TEST_F(MemcardManagerTest, HandlersKeepTheManagersState) {
    // The interface's own file object is used, so no save is needed: the handlers are called
    // directly, in place of the library.
    MemcardProfile &profile = jyx->mProfile;
    manager->mpCurFile = &profile;
    char *header = nullptr, *body = nullptr;
    // One byte over the 10240 a profile body holds is refused, and the buffer pointers are left
    // null. The exact size is accepted and gives out the file's own two buffers, so the library
    // writes straight into them and the caller does not own them.
    EXPECT_EQ(manager->OnLoadReady("AMarlo", 64, 10241, header, body), TASK_CANCEL);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(manager->OnLoadReady("AMarlo", 64, 10240, header, body), TASK_CONTINUE);
    EXPECT_EQ(header, profile.mpHeaderBuffer);
    EXPECT_EQ(body, profile.mpDataBuffer);
    EXPECT_NE(body, nullptr);
    manager->mpCurFile = nullptr;
    // With no current file there is nothing to check the data against, so the answer is corrupt
    // even though the pointer is valid.
    EXPECT_EQ(manager->OnCheckLoadedData(body), DATA_CORRUPT);

    // The status passed in is not what the manager keeps: a changed card counts as removed, even
    // when the call reports success and STATUS_OK.
    manager->OnCardChanged(RESULT_SUCCESS, STATUS_OK);
    EXPECT_EQ(manager->GetCardStatus(), STATUS_CARD_REMOVED);
    manager->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_ENABLE);
    EXPECT_TRUE(manager->mAutosaveEnabled);
    manager->OnSetAutosaveDone(RESULT_SUCCESS, STATUS_OK, AUTOSAVE_DISABLE);
    manager->OnCardRemoved();
    EXPECT_FALSE(manager->mAutosaveEnabled);

    // Three found entries, one no longer than its prefix: two listed.
    manager->mpCurFile = &jyx->mCareer;
    manager->OnClearEntries();
    // "C" has nothing after the type letter, so it would be an entry with an empty name and is
    // left out. The other two arrive in the order 02, 01 and are listed as 01, 02.
    char n1[] = "C02", n2[] = "C", n3[] = "C01";
    for (char *n : {n1, n2, n3}) {
        EntryInfo e;
        e.mName = n;
        manager->OnFoundEntry(&e);
    }
    manager->OnFindEntriesDone(STATUS_OK);
    ASSERT_EQ(manager->GetEntries().size(), 2u);
    EXPECT_EQ(jyx->mCareer.mNumEntriesFound, 2);
    EXPECT_STREQ(manager->GetEntries()[0]->mFilename, "01") << "careers by name";

    // A message without choices may pass a null list. The recorder is fine with it because its
    // loop runs once per choice.
    manager->OnShowMessage(u"Hello", 0, nullptr);
    EXPECT_EQ(flow.texts.back(), "show 0 Hello");
    // A message made without buttons still has a button array, so code that walks it need not test
    // for null.
    const MemcardMessage message(u"x", 0, nullptr);
    EXPECT_NE(message.mpButtonMsgs, nullptr);

    // The type comes from the first letter regardless of case. An unknown letter gives -2, a value
    // that is not a type and must not be used as an index.
    EXPECT_EQ(jyx->GetSaveTypeFromEntryName("amarlo"), 0);
    EXPECT_EQ(jyx->GetSaveTypeFromEntryName("C01"), 1);
    EXPECT_EQ(jyx->GetSaveTypeFromEntryName("Xmarlo"), -2);
    // The two types are 0 and 1; a number on either side of that range gives null instead of
    // reading outside the files.
    EXPECT_EQ(jyx->GetIMemcardFile(2), nullptr);
    EXPECT_EQ(jyx->GetIMemcardFile(-1), nullptr);
    EXPECT_EQ(jyx->GetCurrentOperation(), OPEARTION_UNKNOWN);
}

TEST_F(MemcardManagerTest, ALanguageChangeReloadsTextsOnly) {
    MemcardInterface *library = manager->mpIMemcard;
    MemcardThread *thread = manager->mpMemcardThread;
    MemcardMutex *mutex = manager->mpMemcardMutex;
    manager->LoadOvurmcMessages(Localize::eLANGUAGE_MEXICAN);
    // The library, its thread and its mutex keep their addresses. Making them again on a language
    // change would leave whoever holds the old pointers with dead objects.
    EXPECT_EQ(manager->mpIMemcard, library);
    EXPECT_EQ(manager->mpMemcardThread, thread);
    EXPECT_EQ(manager->mpMemcardMutex, mutex);
    EXPECT_EQ(JyxMemcardInterface::sInstance, jyx);
    EXPECT_NE(manager->GetOvurmcMsg(3), nullptr) << "a text even without a message file";
    EXPECT_STREQ(MemcardManager::GetOvurmcMsgFilename(Localize::eLANGUAGE_LABELS), "ENGLISH");
    // The disc of the tests has no message files: the manager keeps going without texts.
    manager->LoadOvurmcMessages(Localize::eLANGUAGE_ENGLISH);
}

TEST_F(MemcardManagerTest, SwitchedOffTheUpdateDoesNothingAndNoCardIsAsked) {
    // Switched off before the requests, so both the requests and the 20 updates after them are
    // covered. TearDown switches the cards on again.
    IsMemcardEnabled = 0;
    manager->CheckCard(PORT1_SLOT1);
    manager->Save(&jyx->mProfile, false);
    for (int i = 0; i < 20; ++i)
        manager->Update(1000);
    EXPECT_FALSE(manager->mpIMemcard->GetImpl()->HasActiveTask());
    EXPECT_TRUE(flow.log.empty());
    EXPECT_TRUE(CardFilesOfSize(10332).empty());
}

// ---- The input log

struct Logged {
    int channel;
    unsigned value;
};

std::vector<Logged> ReadLog(const std::string &path) {
    // Decodes the log one entry at a time. Entries differ in length and GetEntry returns how many
    // bytes it used, so a result of zero or less has to stop the loop, or it would not advance. A
    // missing file gives an empty list.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> log((std::istreambuf_iterator<char>(in)), {});
    std::vector<Logged> out;
    for (size_t i = 0; i < log.size();) {
        RideroBufferEntry e;
        const int n = GetEntry(&e, log.data() + i, static_cast<int>(log.size() - i));
        if (n <= 0)
            break;
        out.push_back({e.ChannelNumber, e.Data});
        i += static_cast<size_t>(n);
    }
    return out;
}

TEST_F(MemcardManagerTest, ACapturedFindReplaysToTheFlowWithoutTheCard) {
    WithIcon<MemcardProfile> profile;
    manager->Save(&profile, true);
    ASSERT_TRUE(Run());

    flow.log.clear();
    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    manager->FindAllEntries(&profile, false);
    // The updates are counted because the replay must run for just as many: the log holds one
    // closed frame for each.
    int frames = 0;
    for (; frames < 3000 && !flow.Ended(); ++frames)
        manager->Update(1000);
    Ridero::StopCapturing();
    // Saving writes the log under the name that the reader below and the replay open, so it has to
    // come after the capture has stopped.
    Ridero::Save();
    ASSERT_TRUE(flow.Ended());
    const std::vector<std::string> live = flow.log;
    ASSERT_EQ(live.back(), "finddone 0");

    // Channel 9: events with their fixed-width values, 0 closing every frame.
    std::vector<unsigned> card;
    for (const Logged &l : ReadLog(dir + "/ReplayRidero.jlg"))
        if (l.channel == RIDERO_CHANNEL_MEMORY_CARD)
            card.push_back(l.value);
    std::vector<int> events;
    int closed = 0;
    // 99 is a value the entry should not carry, so a status of 0 below proves that it was read
    // from the log.
    unsigned status = 99, blocks = 0, userSize = 0;
    for (size_t i = 0; i < card.size();) {
        // The channel is a flat run of numbers without separators. The event number tells how many
        // values follow, so one wrong step would make the next value look like an event.
        const int event = static_cast<int>(card[i++]);
        if (event == MJ_None) {
            ++closed;
            continue;
        }
        events.push_back(event);
        if (event == MJ_FoundEntry) {
            // Guards the three reads below, and stops the test if the log ends inside the event.
            ASSERT_LE(i + 6, card.size());
            status = card[i];
            blocks = card[i + 1];
            userSize = card[i + 2];
        }
        // Each positive width stands for one logged value to step over, however many bits it took.
        // The other widths add no value to this channel.
        for (const int *w = kMemcardEventWidths[event]; *w != kEndOfWidths; ++w)
            if (*w > 0)
                ++i;
    }
    EXPECT_EQ(closed, frames);
    // The search's clears are not logged: a replay makes them itself.
    EXPECT_EQ(events, (std::vector<int>{MJ_FoundEntry, MJ_FindEntriesDone}));
    // The recorded size is 64 + 10240 = 10304, the user header and the body without the 28-byte
    // file header.
    EXPECT_EQ(status, 0u);
    EXPECT_GT(blocks, 0u);
    EXPECT_EQ(userSize, 64u + 10240u);
    ASSERT_EQ(manager->GetNumEntries(), 1u);

    // The card gone, the log alone gives the flow the same commands.
    Host::Memcard::Eject(0);
    // Leaving the flow clears what the live search left behind, and the recorder is registered
    // again afterwards so that the replayed callbacks have somewhere to go.
    manager->OnExitFlow();
    jyx->RegisterInterface(&flow);
    flow.log.clear();
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    manager->FindAllEntries(&profile, false);
    EXPECT_FALSE(manager->mpIMemcard->GetImpl()->HasActiveTask()) << "no library call while replaying";
    for (int i = 0; i < frames; ++i)
        manager->Update(1000);
    // The whole logs are compared, not just their ends, so an extra, missing or reordered callback
    // in the replay fails here.
    EXPECT_EQ(flow.log, live);
    ASSERT_EQ(manager->GetNumEntries(), 1u);
    EXPECT_STREQ(manager->GetEntries()[0]->mFilename, "Marlo") << "the recorded entry is listed";
    EXPECT_FALSE(manager->mpIMemcard->GetImpl()->HasActiveTask());
}

TEST_F(MemcardManagerTest, ReplayedTextsAreCutToTheirSlots) {
    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    // Both lengths are far beyond what a replayed message holds: the 1000 characters come back as
    // 411 and the 100 of the first choice as 24. The short choices come back whole, which shows
    // that the cut is made per text.
    std::u16string longText(1000, u'm'), longChoice(100, u'c');
    const char16_t *choices[] = {longChoice.c_str(), u"Yes", u"No", u"Maybe"};
    jyx->OnShowMessage(longText.c_str(), 4, choices);
    // A damaged record: nine choices claimed, only four texts follow.
    jyx->JLog(MJ_ShowMesssage);
    // This record is put together by hand in the order the replay reads it: the event, the text,
    // the count, then the choices. A different order would test a broken record of another kind.
    jyx->JLog(u"Odd", 200);
    Ridero::AddData(9, 32, RIDERO_CHANNEL_MEMORY_CARD);
    for (const char16_t *c : choices)
        jyx->JLog(c, 200);
    Ridero::AddData(MJ_None, 8, RIDERO_CHANNEL_MEMORY_CARD);
    const std::string longName(200, 'n');
    // Belongs to the second frame, since a closing 0 was written just before. That is why two
    // updates are needed below, one per frame. The zeros are added by hand because no update runs
    // during this capture.
    jyx->OnSaveDone(longName.c_str());
    Ridero::AddData(MJ_None, 8, RIDERO_CHANNEL_MEMORY_CARD);
    Ridero::StopCapturing();
    Ridero::Save();
    flow.log.clear();
    flow.texts.clear();

    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    manager->Update(16);
    manager->Update(16);
    ASSERT_EQ(flow.texts.size(), 2u);
    const std::string first = flow.texts[0];
    EXPECT_EQ(first, "show 4 " + std::string(411, 'm') + "|" + std::string(24, 'c') + "|Yes|No|Maybe");
    // The claimed nine choices are brought down to the four a message holds, so the replay reads
    // no further than the texts that are there and the record after it is still found.
    EXPECT_EQ(flow.texts[1].rfind("show 4 Odd|", 0), 0u) << flow.texts[1];
    // One character less than the slot, because the last place is kept for the terminating zero.
    EXPECT_EQ(Last(), "saved " + longName.substr(0, NamedTask::kNameSize - 1));
}

// A load captured from the card replays with the card gone: the bytes the
// card gave go through the log, so the replayed profile is the card's.
TEST_F(MemcardManagerTest, ACapturedLoadGivesTheSameProfileInAReplayWithoutTheCard) {
    WithIcon<MemcardProfile> profile;
    manager->Save(&profile, false);
    ASSERT_TRUE(Run());
    ASSERT_EQ(Last(), "saved AMarlo");

    UserProfile::spUserProfiles[0]->SetName("Other");
    profile.InitFilename("Marlo");
    flow.log.clear();
    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    manager->Load(&profile, false);
    int frames = 0;
    // The same steps as Run, written out to count the frames for the replay. Questions are
    // answered here, as the live load goes on only after an answer.
    for (; frames < 3000 && !flow.Ended(); ++frames) {
        manager->Update(1000);
        if (flow.answer != CHOICE_NONE) {
            manager->MessageDone(flow.answer);
            flow.answer = CHOICE_NONE;
        }
    }
    Ridero::StopCapturing();
    Ridero::Save();
    ASSERT_EQ(Last(), "loaded AMarlo");
    const std::vector<std::string> live = flow.log;
    char name[64] = {};
    UserProfile::spUserProfiles[0]->GetName(name, sizeof(name));
    ASSERT_STREQ(name, "Marlo");

    Host::Memcard::Eject(0);
    manager->OnExitFlow();
    jyx->RegisterInterface(&flow);
    flow.log.clear();
    // The live load has just set the name to "Marlo", so it is changed again; otherwise a replay
    // that loaded nothing would look right.
    UserProfile::spUserProfiles[0]->SetName("Other");
    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    manager->Load(&profile, false);
    // No answers are sent here. The log already holds the callbacks that followed the live
    // answers, and they carry the flow to its end.
    for (int i = 0; i < frames; ++i)
        manager->Update(1000);
    EXPECT_FALSE(manager->mpIMemcard->GetImpl()->HasActiveTask()) << "no library call while replaying";
    EXPECT_EQ(flow.log, live);
    UserProfile::spUserProfiles[0]->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "Marlo") << "the replayed load is the card's";
    EXPECT_TRUE(profile.mLoaded);
}

// Bytes through the log come back as they went in, whatever their runs;
// a damaged log's runs that would go past the end are refused, and nothing
// is written beyond the size.
TEST_F(MemcardManagerTest, LoggedBytesComeBackAsTheyWentIn) {
    // The sizes 1 and 3 are shorter than one four-byte word, so they hold leftover bytes alone.
    // The third case is 262153 bytes, that is 65538 words and one byte, more words than a 16-bit
    // count can give, so its run has to be split.
    std::vector<std::vector<char>> cases;
    cases.push_back(std::vector<char>(1, 7));
    cases.push_back(std::vector<char>(3, 0));
    cases.push_back(std::vector<char>(4 * 0x10000 + 9, 0)); // a run longer than one count holds
    std::vector<char> mixed(96 * 1024 + 3);
    // A fixed seed makes the noise the same in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (size_t i = 0; i < mixed.size(); ++i) {
        // With stretches of 4096 bytes, 0 to 4095 are noise, 4096 to 8191 all hold 1, 8192 to
        // 12287 all hold 2, and then noise again. The coder has to switch between repeated and
        // literal words, and the three odd bytes at the end test the remainder.
        seed = seed * 1103515245u + 12345u;
        // Stretches of noise between stretches of one word.
        mixed[i] = (i / 4096) % 3 == 0 ? static_cast<char>(seed >> 16) : static_cast<char>(i / 4096);
    }
    cases.push_back(mixed);
    std::vector<char> pairs(1001);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = static_cast<char>((i / 8) & 1); // runs of two words only
    cases.push_back(pairs);

    ASSERT_TRUE(Ridero::StartCapturing(dir.c_str()));
    for (const std::vector<char> &c : cases)
        IJoyHelper::JLogBytes(c.data(), static_cast<unsigned>(c.size()));
    // A damaged record: a run that claims more words than the size has.
    Ridero::AddData(2u << 16, 32, RIDERO_CHANNEL_MEMORY_CARD);
    // The word before this one claims a run of two words, while the read below asks for four
    // bytes, which is one word. This is the value the run would repeat.
    Ridero::AddData(0xABCDEF01u, 32, RIDERO_CHANNEL_MEMORY_CARD);
    Ridero::StopCapturing();
    Ridero::Save();

    ASSERT_TRUE(Ridero::StartReplaying(dir.c_str()));
    // The log is a stream, so the cases have to be read back in the order and with the sizes they
    // were written. A wrong size would shift all the reads after it.
    for (const std::vector<char> &c : cases) {
        // The eight extra bytes of 0x55 are a fence: they must still be there after the read,
        // which shows that nothing was written past the size asked for.
        std::vector<char> back(c.size() + 8, 0x55);
        EXPECT_TRUE(IJoyHelper::ReplayBytes(back.data(), static_cast<unsigned>(c.size()))) << c.size();
        EXPECT_TRUE(std::equal(c.begin(), c.end(), back.begin())) << c.size();
        EXPECT_EQ(std::count(back.begin() + static_cast<long>(c.size()), back.end(), 0x55), 8) << c.size();
    }
    // The damaged record is next in the stream because the loop has used up the cases before it.
    // All twelve bytes must stay untouched: the run is checked before anything is copied, not cut
    // to fit.
    std::vector<char> small(4 + 8, 0x55);
    EXPECT_FALSE(IJoyHelper::ReplayBytes(small.data(), 4));
    EXPECT_EQ(std::count(small.begin(), small.end(), 0x55), 12) << "nothing written from a refused run";
}

} // namespace

namespace {

// The memory-card flows on the interface's own two files and a host card,
// stepped like the front end steps them: the card manager's update, then
// the front-end engine's, with a player answering the dialogs the flows
// put up (the shared dialog and keyboard of the sample disc).
class Root : public Controls::RecordingRoot {
public:
    // The exit is reset before the flow is pushed, in case the flow ends at once and reports its
    // exit from inside the push.
    void Begin(FEStateManager *flow) {
        exit = -1;
        PushChildManager(flow, 99);
    }
    void HandleChildFlowDone(int e) override { exit = e; }
    int exit = -1;
};

// Adds what a real card flow needs on top of the base fixture: the event system, the dialog and
// keyboard screens, an icon file and a root to run under. It also keeps the autosave option and
// the career name, which the flows change, to put them back later.
class MemcardFlowTest : public MemcardManagerTest {
protected:
    void SetUp() override {
        MemcardManagerTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be asked for here before the manager is used.
        if (HasFatalFailure())
            return;
        EventTest::Start();
        for (const char *p : {"FeSharedLib.fng", "FeDialog.fng", "Keyboard.fng"})
            ASSERT_TRUE(rig.AddSample(p)) << p;
        // The game's own files carry the disc's icon: a memory file stands in.
        if (!gSharedStringPool.StringTable)
            bInitSharedStringPool(64 * 1024);
        MemoryFileWriter files;
        files.AddFile("memcard/slime1.ico", std::vector<uint8_t>(256, 0x11));
        const std::vector<uint8_t> image = files.Build();
        // The file system is given this memory itself, so it must stay allocated for as long as
        // the file is registered. TearDown removes the file first and frees the memory after that.
        icon = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
        std::memcpy(icon, image.data(), image.size());
        ASSERT_TRUE(AddMemoryFile(icon, static_cast<int>(image.size()), "memory-card icon"));
        gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
        // The two files belong to the interface and live on between tests. Flags left over from an
        // earlier test would make a flow think they are already loaded or saved.
        for (IMemcardFile *file : {jyx->GetCurrentlyActiveProfile(), Career()}) {
            file->mLoaded = false;
            file->mSaved = false;
            file->mJustSaved = false;
            file->ResetAutosaveTrackingVars();
        }
        jyx->SetDidJustLoad(false);
        FE::Career::FECareer::sInstance->GetCareerName(careerName, sizeof(careerName));
    }
    void TearDown() override {
        rig.Clear();
        // The library's autosave goes back off, as the next test expects it.
        IsMemcardEnabled = 1;
        // The recorder has to be in place before autosave is switched off, because Run waits for
        // the "autosave" line that only the recorder writes.
        jyx->RegisterInterface(&flow);
        manager->mHeldRequests.clear();
        manager->mHoldRequests = false;
        manager->SetAutosave(AUTOSAVE_DISABLE);
        EXPECT_TRUE(Run());
        FE::Career::FECareer::sInstance->SetCareerName(careerName);
        root.DeleteChildManagers(false);
        EventTest::FlushRecorded(0);
        gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
        for (IMemcardFile *file : {jyx->GetCurrentlyActiveProfile(), Career()}) {
            file->mLoaded = false;
            file->mSaved = false;
            file->mJustSaved = false;
        }
        GCareer::sHubData.clear();
        GCareer::sCareerSaveInfo = {};
        IMemcardSavable::sAbortLoad = false;
        // The pointer is null when SetUp stopped before making the file.
        if (icon) {
            RemoveMemoryFile(icon);
            bFree(icon);
        }
        // Comes last, because the steps above still need the manager, the interface and the
        // mounted card that the base takes down.
        MemcardManagerTest::TearDown();
    }
    IMemcardFile *Career() { return jyx->GetCurrentlyActiveCareer(); }
    // Runs a top flow of the entry point to its end: its exit point, -1
    // when it did not end, -2 when a dialog waited with no answer left.
    // Answers: "bN" presses button N, "back" backs out, "name:X" types X on
    // the keyboard and accepts it. A library question is answered with its
    // affirmative (second) button and noted as "card".
    int RunFlow(int entry, std::vector<std::string> answers = {}) {
        asked.clear();
        root.Begin(FEMemcardStateManager::CreateInstance(&root, entry));
        size_t next = 0;
        // Counts the frames in a row in which the flow waits for input. It goes back to zero as
        // soon as the flow moves on, so an answer meant for one dialog is not given to the one
        // before it.
        int settle = 0;
        int result = -1;
        for (int i = 0; i < 4000 && root.exit == -1; ++i) {
            // The card goes first, so that its callbacks are queued before the screens run and
            // events are flushed within the same frame.
            manager->Update(1000);
            rig.mEngine.Update(20, 0);
            EventTest::FlushRecorded(0);
            // The innermost manager is the one that has the input. The cast gives null when it is
            // not a card flow, and the frame is then passed over.
            auto *deep = dynamic_cast<MCStateManager *>(root.GetDeepest());
            const bool keyboard = FEKeyboard::mpInstance && gKeyboardManager.IsCapturing();
            if (!deep || !deep->IsWaitingForInput() || (!keyboard && !FEDialogScreen::Get())) {
                settle = 0;
                continue;
            }
            // An answer is given on the third waiting frame, which leaves the dialog time to be on
            // screen and ready for a button.
            if (++settle < 3)
                continue;
            settle = 0;
            // A question from the library does not use up an answer from the list. How many of
            // them appear depends on the card, while the list holds the player's choices in the
            // game's own dialogs.
            if (!keyboard && deep->IsWaitingForLibraryInput()) {
                std::string text;
                if (const FEString *str =
                        FE::String::FindString(FEDialogScreen::kPackageName, FEDialogScreen::kMainString))
                    for (const short *p = str->GetString(); p && *p; ++p)
                        text.push_back(static_cast<char>(*p));
                asked.push_back("card: " + text);
                // The comparison serves as the button number: a notice with one button gives 0,
                // its only button, and a question with two gives 1, the affirmative one.
                root.OnButtonPressed(
                    FEDialogScreen::GetButtonHash(FEDialogScreen::Get()->GetNumButtons() > 1));
                continue;
            }
            if (next >= answers.size()) {
                // The waiting place is noted before giving up, so the failure message names the
                // dialog that lacked an answer.
                asked.push_back(keyboard ? "keyboard" : "dialog " + std::to_string(deep->GetCurState()));
                result = -2;
                break;
            }
            const std::string &a = answers[next++];
            asked.push_back(a);
            if (keyboard) {
                // Forty backspaces empty the field first, since the keyboard may open with a name
                // already in it. The typed text is what follows the colon, so "name:MARLO" enters
                // MARLO.
                for (int k = 0; k < 40; ++k)
                    gKeyboardManager.NotifyChar(8);
                for (char c : a.substr(a.find(':') + 1))
                    gKeyboardManager.NotifyChar(static_cast<unsigned char>(c));
                FEKeyboard::mpInstance->NotificationMessage(PAD_START, nullptr, 1, 0);
            } else if (a == "back") {
                root.OnPadBack();
            } else {
                // "b1" gives '1' - '0' = 1, the second button; the numbers count from 0 and have
                // one digit.
                root.OnButtonPressed(FEDialogScreen::GetButtonHash(a[1] - '0'));
            }
        }
        // Reached without an exit and without running out of answers, the flow used up its 4000
        // frames. The state noted here tells where it stopped.
        if (root.exit == -1 && result != -2)
            if (auto *deep = dynamic_cast<MCStateManager *>(root.GetDeepest()))
                asked.push_back(std::string("stuck in ") + typeid(*deep).name() + " state " +
                                std::to_string(deep->GetCurState()));
        // The test fixture's recorder hears the card again.
        jyx->RegisterInterface(&this->flow);
        rig.Clear();
        return result == -2 ? -2 : root.exit;
    }
    std::string Asked() const { return ::testing::PrintToString(asked); }
    Controls::Rig rig;
    Root root;
    std::vector<std::string> asked;
    int autosave = 0;
    void *icon = nullptr;
    char careerName[64] = {};
};

// The boot on an empty card: the player confirms the profile, reads the
// autosave warnings, types the name and picks the assists; the career
// follows without a question of the game's own (the card's notices are
// confirmed). The next boot reads both back without a question.
TEST_F(MemcardFlowTest, TheBootLoadCreatesWhatTheCardLacksAndTheNextBootReadsItBack) {
    // The career's race days travel in the gameplay block.
    GameplayTest::GameplayData data("");
    PrintCapture print;
    // The answers in order: confirm the new profile, two autosave warnings, the name, and the
    // second assist button. A question added to or taken from the boot shifts the ones after it.
    ASSERT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD, {"b1", "b0", "b0", "name:MARLO", "b1"}),
              FEMemcardStateManager::EXIT_SUCCESSFUL)
        << Asked() << print.Get();
    const std::string made = print.Get();
    EXPECT_NE(made.find("Memcard: saved the profile \"AMARLO\""), std::string::npos) << made;
    EXPECT_NE(made.find("Memcard: saved the career \"C01\""), std::string::npos) << made;
    // Both texts were found above, so comparing their places gives the order in which the files
    // were written.
    EXPECT_LT(made.find("saved the profile"), made.find("saved the career")) << "the profile first";
    EXPECT_EQ(CardFilesOfSize(460856).size(), 1u) << "one career file on the card";
    char name[UserProfile::kNameSize + 1] = {};
    UserProfile::spUserProfiles[0]->GetName(name, sizeof(name));
    EXPECT_STREQ(name, "MARLO");
    // Each starts at a value other than the expected one, so a lookup that leaves it alone does
    // not pass.
    int on = 0, assist = -1;
    gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, on, -1, -1, -1);
    gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, assist, 0, -1, -1);
    EXPECT_EQ(on, 1) << "a new profile autosaves";
    EXPECT_EQ(assist, 1) << "the second assist button";

    // A race day later the autosave writes the career.
    GCareer::sHubData = {{0x055DB9CAu, 2, 9100}};
    GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
    ASSERT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOSAVE_CAREER), FEMemcardStateManager::EXIT_SUCCESSFUL)
        << Asked();
    EXPECT_TRUE(asked.empty()) << "an autosave asks nothing: " << Asked();

    // The next boot: the files are not loaded yet, the career is the card's.
    GCareer::ResetCareerData();
    // The flow goes by this flag to decide what still has to be read. Clearing it makes this
    // process look freshly started while the card keeps its files.
    for (IMemcardFile *file : {jyx->GetCurrentlyActiveProfile(), Career()})
        file->mLoaded = false;
    PrintCapture again;
    ASSERT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD), FEMemcardStateManager::EXIT_SUCCESSFUL)
        << Asked() << again.Get();
    EXPECT_NE(again.Get().find("Memcard: loaded the profile \"AMARLO\""), std::string::npos) << again.Get();
    EXPECT_NE(again.Get().find("Memcard: loaded the career \"C01\": 1 race day(s) with 9100 point(s)"),
              std::string::npos)
        << again.Get();
    // The captured text starts after the saves above, so a save line here would come from the load
    // itself.
    EXPECT_EQ(again.Get().find("Memcard: saved"), std::string::npos) << "a load writes nothing";
    EXPECT_TRUE(asked.empty()) << "no question: " << Asked();
    ASSERT_EQ(GCareer::sHubData.size(), 1u);
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 9100u);
    EXPECT_EQ(GCareer::sCareerSaveInfo.mDDayFlowDone, 1u);

    // Both loaded: a third start has nothing to do.
    PrintCapture third;
    EXPECT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD), FEMemcardStateManager::EXIT_SUCCESSFUL);
    EXPECT_EQ(third.Get().find("Memcard: "), std::string::npos) << third.Get();
}

TEST_F(MemcardFlowTest, AnAutosaveWritesTheProfileThenTheCareerOnlyWhenItMay) {
    // The career's race days travel in the gameplay block.
    GameplayTest::GameplayData data("");
    ASSERT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD, {"b1", "b0", "b0", "name:MARLO", "b1"}),
              FEMemcardStateManager::EXIT_SUCCESSFUL)
        << Asked();
    GCareer::sHubData = {{0x055DB9CAu, 2, 4321}};
    // saved lists the files in the order they must be written, each as the start of the printed
    // text after "saved the ". An empty list means that nothing may be written at all.
    struct Case {
        const char *what;
        int entry;
        bool autosaveOn, justLoaded;
        std::vector<std::string> answers;
        std::vector<std::string> saved;
    } cases[] = {
        {"after a race",
         FEMemcardStateManager::ENTRY_AUTOSAVE,
         true,
         false,
         {},
         {"profile", "career \"C01\": 1 race day(s) with 4321"}},
        {"the career alone",
         FEMemcardStateManager::ENTRY_AUTOSAVE_CAREER,
         true,
         false,
         {},
         {"career \"C01\""}},
        {"autosave off", FEMemcardStateManager::ENTRY_AUTOSAVE, false, false, {}, {}},
        {"right after a load", FEMemcardStateManager::ENTRY_AUTOSAVE, true, true, {}, {}},
        // Both files are on the card: each save asks before it overwrites.
        {"saving changes with autosave off",
         FEMemcardStateManager::ENTRY_SAVE_CHANGES,
         false,
         false,
         {"b1", "b1"},
         {"profile", "career"}},
        {"saving changes, the overwrite declined",
         FEMemcardStateManager::ENTRY_SAVE_CHANGES,
         false,
         false,
         {"b0"},
         {}},
    };
    for (const Case &c : cases) {
        // Set anew for each case, because the flow of the case before may have changed both.
        gTheDALManager.SetInt(DAL_OPTIONS_AUTOSAVE_ON, c.autosaveOn ? 1 : 0, -1, -1, -1);
        jyx->SetDidJustLoad(c.justLoaded);
        PrintCapture print;
        const int exit = RunFlow(c.entry, c.answers);
        // Exactly one answer occurs only in the case where the overwrite is declined, and that is
        // the one that has to fail. A new case with a single answer would need this rule changed.
        EXPECT_EQ(exit, c.answers.size() == 1 ? FEMemcardStateManager::EXIT_FAILED
                                              : FEMemcardStateManager::EXIT_SUCCESSFUL)
            << c.what << " " << Asked() << "\n"
            << print.Get();
        const std::string out = print.Get();
        // Each search goes on from where the last file was found, so the career is accepted only
        // after the profile.
        size_t at = 0;
        for (const std::string &file : c.saved) {
            at = out.find("Memcard: saved the " + file, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << file << "\n" << out;
        }
        // Counts all save lines, since the search above would not notice a file written that the
        // case does not list.
        size_t lines = 0;
        for (size_t p = out.find("Memcard: saved"); p != std::string::npos;
             p = out.find("Memcard: saved", p + 1))
            ++lines;
        EXPECT_EQ(lines, c.saved.size()) << c.what << "\n" << out;
        // True even for the case that set it: the first autosave after a load is skipped and uses
        // up the flag, so the next one writes again.
        EXPECT_FALSE(jyx->GetDidJustLoad()) << c.what;
    }
    // What the card holds now is the last career written.
    GCareer::ResetCareerData();
    Career()->mLoaded = false;
    // The profile counts as loaded and the career does not, so this start reads the career alone
    // and asks nothing.
    jyx->GetCurrentlyActiveProfile()->mLoaded = true;
    ASSERT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD), FEMemcardStateManager::EXIT_SUCCESSFUL)
        << Asked();
    ASSERT_EQ(GCareer::sHubData.size(), 1u);
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 4321u);
}

TEST_F(MemcardFlowTest, EntriesNotHandledFailAndNoCardEndsAtOnce) {
    PrintCapture print;
    // An entry without a handler ends as failed, with its number printed, instead of leaving the
    // root waiting.
    EXPECT_EQ(RunFlow(FEMemcardStateManager::ENTRY_LOAD_SHADOW), FEMemcardStateManager::EXIT_FAILED);
    EXPECT_NE(print.Get().find("entry 11 is not handled"), std::string::npos) << print.Get();
    IsMemcardEnabled = 0;
    // With cards switched off the start still counts as successful, so the boot goes on without a
    // card. The two checks below show that it succeeded by doing nothing.
    EXPECT_EQ(RunFlow(FEMemcardStateManager::ENTRY_AUTOLOAD), FEMemcardStateManager::EXIT_SUCCESSFUL);
    EXPECT_FALSE(Career()->mLoaded) << "nothing was read";
    EXPECT_TRUE(CardFilesOfSize(460856).empty()) << "nothing was written";
}

} // namespace

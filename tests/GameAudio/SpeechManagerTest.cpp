// The speech manager in a career race day: the game speech module's files
// bound through Init2, the second scheduling stage's answers, and a scheduled
// countdown handed to the speech library, which asks for its samples; the
// speech observer's ports and the watcher made by name.

#include "AudioTestSupport.hpp"

#include "AttribSys/VaultFixture.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "QivXSound/SndControlState.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Misc/Startup.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Snd/SndTestSupport.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "QivXSound/CARSFX/SFXObj_Speech.hpp"
#include "QivXSound/Stream/QivXS_StreamManager.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "snd/source/library/cmn/snd.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/SpeechObserver.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/SpeechHeard.hpp"
#include "eventsys/EventHash.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <cmath>
#include <sstream>
#include <map>
#include <utility>
#include <vector>

using namespace AudioTest;
namespace fs = std::filesystem;

namespace {

const char *kRaceDays = R"(
collection gameplay d_career
HubType 6
collection gameplay d_preset
HubType 2
)";

std::string Source() {
    const char *s = std::getenv("TW_SOURCE_DIR");
    return s ? s : ".";
}

class SpeechManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpeechEventTable::Table table;
        std::string error;
        ASSERT_TRUE(SpeechEventTable::Read(Source() + "/Indep/SrcSD/QivXSound/SND_GEN/SpeechEvents.tbl",
                                           table, error))
            << error;
        std::ifstream in(Source() + "/data/speech/GAMESPCH.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
            if (l.rfind("bank ", 0) == 0)
                ++mBanks;
        }
        ASSERT_TRUE(SpeechData::CompileSpeech(lines, table, mFiles, error)) << error;
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&g_RURICoreAllocator), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        mData = std::make_unique<RaceTest::RaceData>(kRaceDays);
        mDay = std::make_unique<GHub>(Attrib::StringToKey("d_career"));
        mCareer = std::make_unique<GameplayTest::StandAloneCareer>(mDay.get());
        GRaceStatus::Init();
        // A circuit race with one car: the announcer's lines say what they
        // can of it.
        mSummary.mIndex.mRaceType = GRace::kRaceType_Circuit_HeadsUp;
        mSummary.mIndex.mNumLaps = 2;
        GRaceStatus::Get().SetRaceParameters(&mSummary.mRace);
        GRaceStatus::Get().AddSimablePlayer(&mCar.mSimable);
    }
    void TearDown() override {
        Speech::Manager::Destroy();
        GRaceStatus::Shutdown();
        mCareer.reset();
        mDay.reset();
        mData.reset();
        Ruri::System::Shutdown();
    }
    // Starts game speech for a game number with the sample files, loaded as
    // the module's loading would hand them over.
    Speech::GameSpeech *Start(int gameNumber, bool damagedIndex = false) {
        Speech::Manager::Destroy();
        Speech::Manager::m_seeded = true;
        Speech::Manager::m_seed = gameNumber - 1;
        Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
        auto *m =
            static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
        if (!m)
            return nullptr;
        using G = Speech::GameSpeech;
        G::m_eventDat = Copy(mFiles.events, G::m_eventDatSize);
        G::m_ruriData = Copy(mFiles.ruri, G::m_ruriDataSize);
        std::vector<uint8_t> index = mFiles.index;
        if (damagedIndex)
            index[0] = 21; // bank types
        G::m_tempCharPtr = static_cast<char *>(bMalloc(static_cast<int>(index.size()), 0x1040));
        std::memcpy(G::m_tempCharPtr, index.data(), index.size());
        G::m_clumpIdxSize = static_cast<int>(index.size());
        G::sLoading = m;
        for (int code :
             {Speech::GAMESPEECH_DAT_LOAD, Speech::GAMESPEECH_IDX_LOAD, Speech::GAMESPEECH_CSI_LOAD})
            G::LoadingCallback(reinterpret_cast<void *>(static_cast<intptr_t>(code)), 0);
        return m;
    }
    void *Copy(const std::vector<uint8_t> &bytes, int &size) {
        void *p = gAudioMemoryManager.AllocateMemory(static_cast<int>(bytes.size()), "test speech", false);
        std::memcpy(p, bytes.data(), bytes.size());
        size = static_cast<int>(bytes.size());
        return p;
    }
    // The samples one scheduled countdown asks for: (file offset, bytes).
    std::vector<std::pair<uint32_t, uint32_t>> CountDown() {
        PAAnnouncer announcer(2);
        EXPECT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
        EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 1);
        std::vector<std::pair<uint32_t, uint32_t>> samples;
        if (Speech::Manager::GetNumQueued(Speech::kRequests) != 1)
            return samples;
        Speech::ScheduledSpeechEvent *ev = Speech::Manager::mEvents[Speech::kRequests].items[0];
        EXPECT_EQ(ev->ID, kSPCH1_EventID_CountDown_);
        EXPECT_EQ(Speech::Manager::IndirectSpeechEvent(ev, false), 0);
        EXPECT_EQ(ev->assoc_samples_count, 1);
        for (int i = 0; i < ev->curndx; ++i)
            samples.push_back({ev->assoc_samples[i]->dataoffset, ev->assoc_samples[i]->size});
        Speech::Manager::ClearPlayback();
        return samples;
    }
    Rig mRig;
    Fakes::Log mLog;
    Fakes::Car mCar{mLog};
    RaceTest::SummaryRace mSummary;
    SpeechData::SpeechFiles mFiles;
    int mBanks = 0;
    std::unique_ptr<RaceTest::RaceData> mData;
    std::unique_ptr<GHub> mDay;
    std::unique_ptr<GameplayTest::StandAloneCareer> mCareer;
};

TEST_F(SpeechManagerTest, Init2BindsTheModulesFilesAndBanks) {
    Speech::GameSpeech *m = Start(7);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsDataLoaded());
    EXPECT_EQ(Speech::Manager::m_gameSpeechInitted, 1);
    EXPECT_TRUE(Speech::Manager::m_SPEECH_initted);
    EXPECT_EQ(m->GetNumBanks(), mBanks) << "a bank an entry of the description";
    EXPECT_EQ(SPCH_GetGameNumber(), 7u);
    EXPECT_EQ(SPCH_GetDataRate(), 4410);
    for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents)
        EXPECT_EQ(r.handle->Valid(), 0) << r.name;
    for (int b = 0; b < mBanks; ++b)
        EXPECT_GE(m->GetBankOffset(b), 0) << b;
    EXPECT_EQ(m->GetBankOffset(mBanks), -1);
    EXPECT_EQ(Speech::GameSpeech::m_clumpIdx, nullptr) << "the index goes once the banks are in";
}

TEST_F(SpeechManagerTest, ADamagedIndexLeavesSpeechUnbound) {
    Speech::GameSpeech *m = Start(7, true);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsDataLoaded());
    EXPECT_EQ(Speech::Manager::m_gameSpeechInitted, 0);
    PAAnnouncer announcer(2);
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::ScheduledSpeechEvent *ev = Speech::Manager::mEvents[Speech::kRequests].items[0];
    EXPECT_LT(Speech::Manager::IndirectSpeechEvent(ev, false), 0);
}

TEST_F(SpeechManagerTest, ACountdownsSamplesFollowTheGameNumber) {
    ASSERT_NE(Start(7), nullptr);
    const auto seven = CountDown();
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_GT(seven[0].second, 0u);
    EXPECT_LE(seven[0].first + seven[0].second, mFiles.speech.size());
    EXPECT_EQ(std::memcmp(mFiles.speech.data() + seven[0].first, "SCHl", 4), 0);
    // A second run of the same game: the same samples, in the same order.
    std::vector<std::pair<uint32_t, uint32_t>> run1, run2;
    ASSERT_NE(Start(7), nullptr);
    for (int i = 0; i < 4; ++i)
        for (const auto &s : CountDown())
            run1.push_back(s);
    ASSERT_NE(Start(7), nullptr);
    for (int i = 0; i < 4; ++i)
        for (const auto &s : CountDown())
            run2.push_back(s);
    EXPECT_EQ(run1, run2);
    EXPECT_EQ(run1.front(), seven.front());
    // The next game's list is another.
    ASSERT_NE(Start(8), nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> eight;
    for (int i = 0; i < 4; ++i)
        for (const auto &s : CountDown())
            eight.push_back(s);
    EXPECT_EQ(eight.size(), run1.size());
    EXPECT_NE(eight, run1);
}

TEST_F(SpeechManagerTest, TheSecondStageAnswersInItsOrder) {
    ASSERT_NE(Start(7), nullptr);
    PAAnnouncer announcer(2), other(3);
    // A zero word: refused before the queue and the library.
    Ruri::Hub_PnkStruct pink{2, Ruri::Type_PinkSlipWinLose_won_a_car, Ruri::Type_Name_Player,
                             Ruri::Invalid_Type_ConsecPink};
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(pink, Ruri::Hub_PnkId, Ruri::gHub_PnkHandle, &announcer),
              Speech::eINVALID_SED_PARAM);
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 0);
    EXPECT_EQ(gSpch.pending.numPending[0], 0);
    Ruri::Pst_DisqCStruct disq{0};
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(disq, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, nullptr),
              Speech::eINVALID_SED_PARAM)
        << "a 4-byte structure whose speaker is 0";
    disq.SpkrID = 2;
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(disq, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, nullptr),
              Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(disq, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, nullptr),
              Speech::eREDUNDANT_EVENT_UPDATED);
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 1);
    // Another actor takes the queued event over; the same actor changes nothing.
    EXPECT_EQ(announcer.Play_PstWinner(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    EXPECT_EQ(other.Play_PstWinner(), Speech::eREDUNDANT_EVENT_UPDATED);
    EXPECT_EQ(Speech::Manager::mEvents[Speech::kRequests].items[1]->actor, &other);
    EXPECT_EQ(other.Play_PstWinner(), Speech::eREDUNDANT_EVENT_UPDATED);
    EXPECT_EQ(Speech::Manager::mEvents[Speech::kRequests].items[1]->actor, &other);
    // No career race day: a practice day, a preset day, no race.
    mDay->SetPracticeMode(true);
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eNO_RACE_STATUS);
    mDay->SetPracticeMode(false);
    GHub preset(Attrib::StringToKey("d_preset"));
    mCareer->StandAt(&preset);
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eNO_RACE_STATUS);
    mCareer->StandAt(mDay.get());
    GRaceStatus::Shutdown();
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eNO_RACE_STATUS);
    GRaceStatus::Init();
    // Speech switched off.
    IsSpeechEnabled = 0;
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSPEECH_DISABLED);
    IsSpeechEnabled = 1;
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 2);
}

TEST_F(SpeechManagerTest, TheObserverHearsSpeechStatusOnItsPorts) {
    EventTest::Start();
    Speech::Observer observer;
    MNotifySpeechStatus(nullptr).Send(EventSys::Hash32(0x20D60DBFu));
    EXPECT_EQ(observer.mEventsCompleted, 1);
    EXPECT_EQ(observer.mEventsFailed, 0);
    MNotifySpeechStatus(nullptr).Send(EventSys::Hash32("NoSentence"));
    EXPECT_EQ(observer.mEventsCompleted, 1);
    EXPECT_EQ(observer.mEventsFailed, 1);
    MNotifySpeechStatus(nullptr).Send(EventSys::Hash32("PlayStart"));
    EXPECT_EQ(observer.mEventsStarted, 1);
    EXPECT_EQ(observer.mEventsCompleted + observer.mEventsFailed, 2);
    // A sentence the library cannot choose is said on "NoSentence".
    ASSERT_NE(Start(7), nullptr);
    Ruri::Pre_KingAStruct king{2, Ruri::Type_FirstSub_first, Ruri::Type_Name_Player};
    EXPECT_EQ(Speech::Manager::ScheduleSpeech(king, Ruri::Pre_KingAId, Ruri::gPre_KingAHandle, nullptr),
              Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::ScheduledSpeechEvent *ev = Speech::Manager::mEvents[Speech::kRequests].items[0];
    EXPECT_EQ(Speech::Manager::IndirectSpeechEvent(ev, false), -5);
    EXPECT_EQ(observer.mEventsFailed, 2);
}

TEST_F(SpeechManagerTest, TheWatcherIsMadeByName) {
    Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32("SoundAI")), Sim::Param());
    ASSERT_NE(a, nullptr);
    EXPECT_NE(dynamic_cast<SoundAI *>(a), nullptr);
    EXPECT_EQ(SoundAI::mInstance, dynamic_cast<SoundAI *>(a));
    ASSERT_NE(SoundAI::mInstance->mPAAnnouncer, nullptr);
    EXPECT_NE(SoundAI::mInstance->mObserver, nullptr);
    EXPECT_EQ(Sim::IActivity::CreateInstance(UCrc32(stringhash32("SoundAI")), Sim::Param()), a)
        << "one watcher, shared";
    EXPECT_EQ(SoundAI::mRefCount, 2);
    delete SoundAI::mInstance;
    EXPECT_EQ(SoundAI::mInstance, nullptr);
}

// The speech tuning of the events: their ids through the id map, the
// history's entries, and the priority, interrupt and delay of a new event.
TEST_F(SpeechManagerTest, TheTuningGivesIdsPrioritiesAndHistory) {
    CountingGC gc;
    LoadedVault vault = Load("vault speech\ntype int 4 i32\ntype unsigned_short 2 u16\ntype bool 1 u8\n"
                             "type float 4 f32\nclass speech\nfield SpeechID int\n"
                             "field priority unsigned_short\nfield interrupt bool\nfield InitDelay float\n"
                             "collection speech countdown_\nSpeechID 477\npriority 7\ninterrupt 1\n"
                             "InitDelay 0.5\ncollection speech in_start\nSpeechID 509\npriority 300\n",
                             gc);
    ASSERT_TRUE(vault.mOk);
    Speech::Manager::mHashMap.count = 0;
    ASSERT_NE(Start(7), nullptr);
    EXPECT_EQ(Speech::Manager::mHashMap.GetID(Attrib::StringToLowerCaseKey("CountDown_")),
              kSPCH1_EventID_CountDown_);
    EXPECT_EQ(Speech::Manager::mGlobalHistory.GetCount(kSPCH1_EventID_CountDown_), 0);
    EXPECT_EQ(Speech::Manager::mGlobalHistory.GetCount(kSPCH1_EventID_Pst_Winner), -1) << "no collection";
    PAAnnouncer announcer(2);
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    EXPECT_EQ(announcer.StartRace(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    EXPECT_EQ(announcer.Play_PstWinner(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    ASSERT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 3);
    const Speech::ScheduledSpeechEvent *countdown = Speech::Manager::mEvents[Speech::kRequests].items[0];
    EXPECT_EQ(countdown->priority, 107) << "an interrupt: its priority + 100";
    EXPECT_EQ(countdown->flags & Speech::DELAYED, Speech::DELAYED);
    EXPECT_EQ(Speech::Manager::mEvents[Speech::kRequests].items[1]->priority, 300 & 0xFF) << "the low 8 bits";
    EXPECT_EQ(Speech::Manager::mEvents[Speech::kRequests].items[2]->ID, kSPCH1_EventID_Pst_Winner)
        << "without a collection the event table's id";
    EXPECT_EQ(Speech::Manager::mEvents[Speech::kRequests].items[2]->priority, 0);
    Speech::Manager::ClearPlayback();
    Speech::Manager::Destroy();
    Unload(vault);
    Speech::Manager::mHashMap.count = 0;
}

// The tuning of the scheduling tests: two interrupts (the countdown holds
// a second of dead air after it), a winner never said (MaxPlayback 0) that
// needs two seconds of dead air, and a disqualification heard between 5 and
// 50 from the player.
std::string kTuneVault = "vault speech\ntype int 4 i32\ntype unsigned_short 2 u16\ntype bool 1 u8\n"
                         "type float 4 f32\nclass speech\nfield SpeechID int\nfield priority unsigned_short\n"
                         "field interrupt bool\nfield expiry float\nfield MaxPlayback int\n"
                         "field MaxPlayerSpeed float\nfield EnforceDeadAir float\nfield DeadAir float\n"
                         "field CullingRange float array\n"
                         "collection speech countdown_\nSpeechID 477\npriority 7\ninterrupt 1\nexpiry 10\n"
                         "MaxPlayback -1\nMaxPlayerSpeed 1000\nEnforceDeadAir 1\n"
                         "collection speech in_start\nSpeechID 509\npriority 5\ninterrupt 1\nexpiry 10\n"
                         "MaxPlayback -1\nMaxPlayerSpeed 1000\n"
                         "collection speech pst_winner\nSpeechID 545\npriority 5\nexpiry 10\nMaxPlayback 0\n"
                         "MaxPlayerSpeed 1000\nDeadAir 2\n"
                         "collection speech pst_disqc\nSpeechID 532\nexpiry 10\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\nCullingRange 50 5\n"
                         "collection speech pre_ba\nSpeechID 469\npriority 5\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n"
                         "collection speech pre_bb\nSpeechID 468\npriority 5\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n"
                         "collection speech hub_prog_\nSpeechID 481\npriority 6\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n"
                         "collection speech hub_int_\nSpeechID 465\npriority 4\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n"
                         "collection speech hub_e_\nSpeechID 463\npriority 3\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n"
                         "collection speech hub_exit_\nSpeechID 480\npriority 2\nexpiry 20\nMaxPlayback -1\n"
                         "MaxPlayerSpeed 1000\n";

class SpeechTuneTest : public SpeechManagerTest {
protected:
    void SetUp() override {
        SpeechManagerTest::SetUp();
        mVault = Load(kTuneVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        Speech::Manager::mHashMap.count = 0;
        mSavedTime = WorldTimer;
        WorldTimer = Timer(4000);
        ASSERT_NE(mModule = Start(7), nullptr);
    }
    void TearDown() override {
        Speech::Manager::ClearPlayback();
        Speech::Manager::Destroy();
        Unload(mVault);
        Speech::Manager::mHashMap.count = 0;
        g_ActiveCtlStates = 0;
        WorldTimer = mSavedTime;
        SpeechManagerTest::TearDown();
    }
    static Speech::ScheduledSpeechEvent *Queued(int queue, int i = 0) {
        return Speech::Manager::mEvents[queue].items[i];
    }
    CountingGC mGC;
    LoadedVault mVault;
    Timer mSavedTime;
    Speech::GameSpeech *mModule = nullptr;
};

TEST_F(SpeechTuneTest, SchedulingAnswersAndValidationByTheTuning) {
    PAAnnouncer announcer(2);
    // A block over 64 bytes is refused.
    uint32_t big[17];
    std::fill(std::begin(big), std::end(big), 1u);
    EXPECT_EQ(Speech::Manager::ScheduleSpeechPartII(sizeof(big), big, Ruri::Pst_DisqCId,
                                                    Ruri::gPst_DisqCHandle, nullptr),
              Speech::eINVALID_SED_PARAM);
    // Speech volume 0.
    UserProfile &profile = DALTest::EnsureOptions();
    profile.mOptionsSettings.TheAudioSettings.SpeechVol = 0.0f;
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSPEECH_DISABLED);
    profile.mOptionsSettings.TheAudioSettings.SpeechVol = 1.0f;
    // A full event pool.
    std::vector<Speech::ScheduledSpeechEvent *> held;
    while (auto *ev = new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle))
        held.push_back(ev);
    EXPECT_EQ(held.size(), static_cast<size_t>(Speech::Manager::kEventSlots));
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSPEECH_SLOTS_FULL);
    for (auto *ev : held)
        delete ev;
    EXPECT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);

    // MaxPlayback 0: never said; -1: no limit, whatever the count.
    ASSERT_EQ(announcer.Play_PstWinner(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::ScheduledSpeechEvent *winner = Queued(Speech::kRequests, 1);
    EXPECT_EQ(Speech::Manager::PostValidate(winner, Speech::MAXPLAY), Speech::kDitchEvt);
    Speech::ScheduledSpeechEvent *countdown = Queued(Speech::kRequests, 0);
    for (int i = 0; i < 5; ++i)
        Speech::Manager::mGlobalHistory.Touch(kSPCH1_EventID_CountDown_, 2);
    EXPECT_EQ(Speech::Manager::PostValidate(countdown, Speech::MAXPLAY), Speech::kKeepEvt);

    // Range: an empty CullingRange defers any actor farther than 0; two
    // entries keep the actor between them.
    struct RangeCase {
        Speech::ScheduledSpeechEvent *Event;
        float Distance;
        Speech::SpeechValRtnType Want;
    };
    ASSERT_EQ(announcer.Play_PstDisqC(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::ScheduledSpeechEvent *disq = Queued(Speech::kRequests, 2);
    const RangeCase ranges[] = {{countdown, 0.0f, Speech::kKeepEvt},
                                {countdown, 0.5f, Speech::kDeferEvt},
                                {disq, 20.0f, Speech::kKeepEvt},
                                {disq, 60.0f, Speech::kDeferEvt},
                                {disq, 2.0f, Speech::kDeferEvt}};
    for (const RangeCase &c : ranges) {
        announcer.mDistance = c.Distance;
        EXPECT_EQ(Speech::Manager::PostValidate(c.Event, Speech::RANGE), c.Want) << c.Distance;
    }
    announcer.mDistance = 0.0f;

    // Dead air: the winner needs 2 s; paused, the dead air is 65535.
    Speech::Manager::m_deadair = 1.0f;
    EXPECT_EQ(Speech::Manager::PostValidate(winner, Speech::DEADAIR), Speech::kDeferEvt);
    g_ActiveCtlStates = 1u; // a pausing state
    ASSERT_TRUE(g_QivXIsPaused());
    Speech::Manager::Update(1.0f / 60.0f);
    EXPECT_EQ(Speech::Manager::GetDeadAir(), 65535.0f);
    EXPECT_EQ(Speech::Manager::PostValidate(winner, Speech::DEADAIR), Speech::kKeepEvt);
    g_ActiveCtlStates = 0;
    // Expiry: ten seconds after its entry the winner is let go.
    WorldTimer = Timer(WorldTimer.PackedTime + 11 * 4000);
    EXPECT_EQ(Speech::Manager::PostValidate(winner, Speech::EXPIRY), Speech::kDitchEvt);
}

// The mono 16-bit samples of the stream that starts at `at` in a speech
// file; empty when there is none.
std::vector<int16_t> StreamSamples(const std::vector<uint8_t> &file, size_t at) {
    return SpeechHeard::RecordAt(file, at).Samples;
}

// Every stream's start in a speech file (each begins a 2048-byte unit).
std::vector<size_t> StreamStarts(const std::vector<uint8_t> &file) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= file.size(); at += 2048)
        if (std::memcmp(file.data() + at, "SCHl", 4) == 0)
            starts.push_back(at);
    return starts;
}

// Samples at `from` Hz read at `to` Hz, between neighbours, stepped as the
// sound processor steps them (its pitch in 1/4096 of a sample, cut down).
std::vector<double> Resampled(const std::vector<int16_t> &x, int from, int to) {
    std::vector<double> out;
    const double step = static_cast<double>((static_cast<int64_t>(from) << 12) / to) / 4096.0;
    for (size_t i = 0;; ++i) {
        const double t = static_cast<double>(i) * step;
        const size_t k = static_cast<size_t>(t);
        if (k + 1 >= x.size())
            break;
        out.push_back(x[k] + (t - static_cast<double>(k)) * (x[k + 1] - x[k]));
    }
    return out;
}

// The normalised correlation of `line` with the sound from `at`.
double CorrelationAt(const std::vector<double> &sound, const std::vector<double> &line, long at) {
    if (at < 0 || at + static_cast<long>(line.size()) > static_cast<long>(sound.size()))
        return 0.0;
    double xs = 0.0, xx = 0.0, ll = 0.0;
    for (size_t i = 0; i < line.size(); ++i) {
        const double x = sound[static_cast<size_t>(at) + i];
        xs += x * line[i];
        xx += x * x;
        ll += line[i] * line[i];
    }
    return xx > 0.0 && ll > 0.0 ? xs / std::sqrt(xx * ll) : 0.0;
}

// The announcer's stream channel on the sound library, the speech file on a
// host folder, and the main state's speech object for the module to speak
// through.
class SpeechStreamTest : public SpeechTuneTest {
protected:
    void SetUp() override {
        SpeechTuneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The speech files as the disc build made them, its lines said aloud.
        const char *build = std::getenv("TW_BUILD_DIR");
        const std::string made = std::string(build ? build : ".") + "/SOUND/SPEECH/GAMESPCH";
        for (const auto &[ext, bytes] :
             {std::pair{".EVT", &mFiles.events}, std::pair{".IDX", &mFiles.index},
              std::pair{".CSI", &mFiles.ruri}, std::pair{".BIG", &mFiles.speech}}) {
            std::ifstream in(made + ext, std::ios::binary);
            bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ASSERT_FALSE(bytes->empty()) << made << ext;
        }
        ASSERT_NE(mModule = Start(7), nullptr);
        std::ofstream(fs::path(mDir.Path) / "GAMESPCH.BIG", std::ios::binary)
            .write(reinterpret_cast<const char *>(mFiles.speech.data()),
                   static_cast<std::streamsize>(mFiles.speech.size()));
        InitQueuedFiles();
        // As headless runs of the program: stream reads come back in a fixed
        // pass and sample transfers in a fixed tick, whatever the load.
        mWaitsForReads = bFileServiceWaitsForReads;
        mRunsRepeat = Snd::gRunsRepeat;
        bFileServiceWaitsForReads = 1;
        Snd::gRunsRepeat = 1;
        Host::Iop::StartSoundDriverModule();
        mRig.mRoot.InitializeDriver();
        ASSERT_TRUE(Snd::System::IsInited());
        mRig.mRoot.m_pStreamManager = new ("test streams") QivXS_StreamManager();
        mRig.mRoot.m_pStreamManager->InitializeStreams(SNDGM_RACE);
        ASSERT_NE(gpQivXS_StrmMgr->GetStreamChannel(STYPE_PA_SPEECH), nullptr);
        std::snprintf(mModule->m_filename, sizeof(mModule->m_filename), "GAMESPCH.BIG");
        mObject = new ("test speech object") SFXObj_Speech();
        mModule->AttachSFXOBJ(mObject, Speech::Module::SPEECH);
        ASSERT_EQ(mModule->m_pSFXOBJ_Speech, mObject);
    }
    void TearDown() override {
        Speech::Manager::ClearPlayback();
        Speech::Manager::Destroy();
        delete mObject;
        delete mRig.mRoot.m_pStreamManager;
        mRig.mRoot.m_pStreamManager = nullptr;
        BlockWhileQueuedFileBusy();
        SNDSYS_restore();
        delete mRig.mRoot.m_pQivXSND8Wrapper;
        mRig.mRoot.m_pQivXSND8Wrapper = nullptr;
        bFileServiceWaitsForReads = mWaitsForReads;
        Snd::gRunsRepeat = mRunsRepeat;
        SpeechTuneTest::TearDown();
    }
    // One frame: the files, the library, the sound ticks and the module.
    void Frame() {
        ServiceQueuedFiles();
        SYNCTASK_run();
        SNDSYS_service();
        Host::Audio::AdvanceTicks(4);
        SNDSYS_service();
        mModule->Update();
    }
    template <class F> bool FramesUntil(F done, int n = 600) {
        for (int i = 0; i < n && !done(); ++i)
            Frame();
        return done();
    }
    // The mixer's speech levels at full (the speaker's output 14, the front
    // end's 1) on the speech object.
    void SpeechLevelsAtFull() {
        mOutputs[eVOL_MISC_SPEECH >> 1] = 0x7FFF;
        mOutputs[eVOL_FE_SPEECH >> 1] = 0x7FFF << 16;
        mMix.SetDMixOutputPtr(mOutputs);
        mObject->SetDMixIOPtr(&mMix);
    }
    GameFileTest::HostDirectory mDir;
    int mOutputs[16] = {};
    Tarvel::DMixIO mMix;
    SFXObj_Speech *mObject = nullptr;
    int mWaitsForReads = 0;
    int mRunsRepeat = 0;
};

TEST_F(SpeechStreamTest, AnInterruptPlaysOnceAndTheOthersWaitInTheRequests) {
    PAAnnouncer announcer(2);
    ASSERT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    ASSERT_EQ(announcer.StartRace(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::Manager::Deduce();
    // The countdown (the first slot) was started; the start line waits.
    ASSERT_EQ(Speech::Manager::GetNumQueued(Speech::kPlayback), 1);
    EXPECT_EQ(Queued(Speech::kPlayback)->ID, kSPCH1_EventID_CountDown_);
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kInterrupts), 0);
    ASSERT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 1);
    EXPECT_EQ(Queued(Speech::kRequests)->ID, kSPCH1_EventID_In_Start);

    // The module plays it: its sample is queued on the speech file.
    Frame();
    ASSERT_NE(mModule->m_currEvent, nullptr);
    EXPECT_EQ(mModule->m_currEvent->ID, kSPCH1_EventID_CountDown_);
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kPlayback), 0) << "taken out of the queue";
    EXPECT_TRUE(Speech::Manager::IsCopSpeechPlaying(kSPCH1_EventID_CountDown_));
    EXPECT_NE(mModule->m_flags & Speech::GameSpeech::kFlag_StreamBusy, 0u);
    // The stream plays the line out, then runs dry.
    ASSERT_EQ(mModule->m_currEvent->assoc_samples_count, 1);
    const double said =
        static_cast<double>(
            StreamSamples(mFiles.speech, mModule->m_currEvent->assoc_samples[0]->dataoffset).size()) /
        22050.0;
    ASSERT_GT(said, 0.3) << "the countdown's line";
    ASSERT_TRUE(FramesUntil([&] { return mModule->m_currEventTime > 0; })) << "the stream never played";
    EXPECT_EQ(Speech::Manager::mGlobalHistory.GetCount(kSPCH1_EventID_CountDown_), 0) << "not yet recorded";
    ASSERT_TRUE(FramesUntil([&] { return (mModule->m_flags & Speech::GameSpeech::kFlag_DeadAirHold) != 0; }))
        << "the stream never ran dry";
    EXPECT_GE(mModule->m_currEventTime, static_cast<uint32_t>(said * 1000.0 - 150.0));
    EXPECT_LE(mModule->m_currEventTime, static_cast<uint32_t>(said * 1000.0 + 150.0));
    // Dry: recorded once, then the second of dead air is held.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(Speech::Manager::mGlobalHistory.GetCount(kSPCH1_EventID_CountDown_), 1) << i;
        EXPECT_NE(mModule->m_flags & Speech::GameSpeech::kFlag_DeadAirHold, 0u) << i;
        EXPECT_NE(mModule->m_currEvent, nullptr);
    }
    EXPECT_EQ(Speech::Manager::mEvtHistory.count, 1);
    EXPECT_EQ(Speech::Manager::mEvtHistory.ids[0], kSPCH1_EventID_CountDown_);
    EXPECT_EQ(Speech::Manager::GetLastSpeakerID(), 2);
    WorldTimer = Timer(WorldTimer.PackedTime + 2 * 4000);
    Frame();
    EXPECT_EQ(mModule->m_currEvent, nullptr);
    EXPECT_EQ(mModule->m_flags &
                  (Speech::GameSpeech::kFlag_DeadAirHold | Speech::GameSpeech::kFlag_StreamBusy),
              0u);
    EXPECT_EQ(Speech::Manager::mGlobalHistory.GetCount(kSPCH1_EventID_CountDown_), 1);
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 0) << "the played sample left the cache";
}

// One line played with nothing else: the captured sound is the line's own
// samples from the speech file, from where its playback starts; no other
// sample of the file is heard there, and after the line there is silence.
TEST_F(SpeechStreamTest, ALineHeardAloneIsItsOwnSamples) {
    SpeechLevelsAtFull();
    SndTest::Capture capture;
    PAAnnouncer announcer(2);
    ASSERT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::Manager::Deduce();
    ASSERT_TRUE(FramesUntil([&] { return mModule->m_currEvent != nullptr; }, 3));
    // Where playback started, in captured frames (48,000 a second), and
    // where the played sample lies in the speech file.
    const long start = static_cast<long>(Host::Audio::CapturedFrames());
    ASSERT_EQ(mModule->m_currEvent->assoc_samples_count, 1);
    ASSERT_NE(mModule->m_currEvent->assoc_samples[0], nullptr);
    const size_t played = mModule->m_currEvent->assoc_samples[0]->dataoffset;
    ASSERT_TRUE(FramesUntil([&] { return (mModule->m_flags & Speech::GameSpeech::kFlag_DeadAirHold) != 0; }))
        << "the stream never ran dry";
    for (int i = 0; i < 30; ++i)
        Frame();
    mObject->SetDMixIOPtr(nullptr);
    int channels = 0;
    const std::vector<int16_t> stereo = capture.Finish(&channels);
    ASSERT_EQ(channels, 2);
    // Both sides, summed: the line is not panned.
    std::vector<double> sound(stereo.size() / 2);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<double>(stereo[2 * i]) + stereo[2 * i + 1];
    ASSERT_GT(SndTest::Rms(sound), 100.0) << "nothing was heard";
    // The line's own samples at the output's rate, searched for within 100 ms.
    const int rate = Host::Audio::kRate;
    const std::vector<double> own = Resampled(StreamSamples(mFiles.speech, played), 22050, rate);
    ASSERT_GT(own.size(), static_cast<size_t>(rate / 2)) << "no stream at " << played;
    const long reach = rate / 10;
    double best = 0.0;
    long at = -1;
    for (long a = start; a <= start + reach; ++a)
        if (const double c = CorrelationAt(sound, own, a); c > best) {
            best = c;
            at = a;
        }
    EXPECT_GE(best, 0.9) << "at " << at - start << " frames after the start";
    // Every other sample of the speech file (other than copies of this one,
    // as two lines may share a tone), where this one is heard.
    const std::vector<size_t> starts = StreamStarts(mFiles.speech);
    ASSERT_EQ(std::count(starts.begin(), starts.end(), played), 1) << "the played sample begins a stream";
    const std::vector<int16_t> ownSamples = StreamSamples(mFiles.speech, played);
    double other = 0.0;
    int others = 0;
    for (size_t s : starts) {
        const std::vector<int16_t> x = StreamSamples(mFiles.speech, s);
        if (x == ownSamples)
            continue;
        ++others;
        other = std::max(other, CorrelationAt(sound, Resampled(x, 22050, rate), at));
    }
    EXPECT_GT(others, 10);
    EXPECT_LT(other, 0.5) << "another of the " << others << " other samples in the file";
    // This one's samples after it ended.
    const long later = at + static_cast<long>(own.size()) + reach;
    ASSERT_GE(static_cast<long>(sound.size()), later + static_cast<long>(own.size()))
        << "the capture ends too soon";
    EXPECT_LT(CorrelationAt(sound, own, later), 0.5) << "the silence after the line";
}

// The best correlation of `line` with the sound over starts from `from` to
// `from + reach`, and where.
std::pair<double, long> BestFrom(const std::vector<double> &sound, const std::vector<double> &line, long from,
                                 long reach) {
    std::pair<double, long> best{0.0, -1};
    for (long a = from; a <= from + reach; ++a)
        if (const double c = CorrelationAt(sound, line, a); c > best.first)
            best = {c, a};
    return best;
}

// A line cut by an interrupt: the start line plays, and the countdown, an
// interrupt of higher priority, comes while it does: the capture holds the
// start line from its start up to the cut, then the countdown's line from
// where its playback starts, then silence (the start line's rest is never
// heard).
TEST_F(SpeechStreamTest, AnInterruptOfHigherPriorityCutsThePlayingLine) {
    SpeechLevelsAtFull();
    SndTest::Capture capture;
    PAAnnouncer announcer(2);
    ASSERT_EQ(announcer.StartRace(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::Manager::Deduce();
    ASSERT_TRUE(FramesUntil([&] { return mModule->m_currEvent != nullptr; }, 3));
    ASSERT_EQ(mModule->m_currEvent->ID, kSPCH1_EventID_In_Start);
    ASSERT_EQ(mModule->m_currEvent->assoc_samples_count, 1);
    const long start = static_cast<long>(Host::Audio::CapturedFrames());
    const size_t first = mModule->m_currEvent->assoc_samples[0]->dataoffset;
    const int rate = Host::Audio::kRate;
    const std::vector<double> own = Resampled(StreamSamples(mFiles.speech, first), 22050, rate);
    ASSERT_GT(own.size(), static_cast<size_t>(rate / 2)) << "the start line is long enough to cut";
    // A quarter of a second into it, the countdown.
    ASSERT_TRUE(
        FramesUntil([&] { return static_cast<long>(Host::Audio::CapturedFrames()) >= start + rate / 4; }));
    const long cut = static_cast<long>(Host::Audio::CapturedFrames());
    ASSERT_EQ(announcer.Play_CountDown(), Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    Speech::Manager::Deduce();
    ASSERT_TRUE(FramesUntil(
        [&] { return mModule->m_currEvent && mModule->m_currEvent->ID == kSPCH1_EventID_CountDown_; }, 3))
        << "the countdown never took over";
    const long second = static_cast<long>(Host::Audio::CapturedFrames());
    ASSERT_EQ(mModule->m_currEvent->assoc_samples_count, 1);
    // The countdown's records (its sample's record is let go once streamed).
    std::string error;
    const char *build = std::getenv("TW_BUILD_DIR");
    const std::vector<SpeechHeard::Record> records =
        SpeechHeard::EventRecords(std::string(build ? build : ".") + "/SOUND/SPEECH", "CountDown_", error);
    ASSERT_FALSE(records.empty()) << error;
    ASSERT_TRUE(FramesUntil([&] { return (mModule->m_flags & Speech::GameSpeech::kFlag_DeadAirHold) != 0; }))
        << "the countdown never ran dry";
    for (int i = 0; i < 30; ++i)
        Frame();
    mObject->SetDMixIOPtr(nullptr);
    int channels = 0;
    const std::vector<int16_t> stereo = capture.Finish(&channels);
    ASSERT_EQ(channels, 2);
    std::vector<double> sound(stereo.size() / 2);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<double>(stereo[2 * i]) + stereo[2 * i + 1];
    const long reach = rate / 10;
    // The start line up to the cut, from its start.
    const std::vector<double> before(own.begin(), own.begin() + (cut - start));
    const auto a = BestFrom(sound, before, start, reach);
    EXPECT_GE(a.first, 0.9) << "the start line at " << a.second - start << " frames";
    // The countdown from its start, alone: the start line's rest is not under it.
    std::pair<double, long> b{0.0, -1};
    std::vector<double> countdown;
    for (const SpeechHeard::Record &r : records) {
        const std::vector<double> line = Resampled(r.Samples, 22050, rate);
        if (const auto m = BestFrom(sound, line, second, reach); m.first > b.first) {
            b = m;
            countdown = line;
        }
    }
    EXPECT_GE(b.first, 0.9) << "the countdown at " << b.second - second << " frames";
    ASSERT_GE(b.second, 0);
    // Cut: the countdown begins before the start line would have ended.
    EXPECT_LT(b.second, a.second + static_cast<long>(own.size()) - rate / 10);
    // After the countdown, nothing.
    const size_t after = static_cast<size_t>(b.second) + countdown.size() + static_cast<size_t>(reach);
    ASSERT_LT(after, sound.size());
    double peak = 0.0, quiet = 0.0;
    for (size_t i = static_cast<size_t>(start); i < after; ++i)
        peak = std::max(peak, std::fabs(sound[i]));
    for (size_t i = after; i < sound.size(); ++i)
        quiet = std::max(quiet, std::fabs(sound[i]));
    EXPECT_LT(quiet, 0.01 * peak) << "heard after the countdown";
}

// A line as it starts: its event, where in the capture, its sample.
struct StartedLine {
    int id;
    long at;
    size_t offset;
};

// The lines asked for, played through the speech module's stream channel
// with the speech levels at full, until `count` have started and the last
// one is heard out: each line as it started, and the captured sound.
class SpeechLinesTest : public SpeechStreamTest {
protected:
    void Play(size_t count) {
        SpeechLevelsAtFull();
        SndTest::Capture capture;
        const Speech::ScheduledSpeechEvent *current = nullptr;
        for (int i = 0; i < 300 * static_cast<int>(count) && mStarted.size() < count; ++i) {
            Speech::Manager::Deduce();
            Frame();
            WorldTimer = Timer(WorldTimer.PackedTime + 4000 / 60);
            const Speech::ScheduledSpeechEvent *ev = mModule->m_currEvent;
            if (ev && ev != current && ev->assoc_samples_count > 0 && ev->assoc_samples[0])
                mStarted.push_back({ev->ID, static_cast<long>(Host::Audio::CapturedFrames()),
                                    ev->assoc_samples[0]->dataoffset});
            current = ev;
        }
        // The last line heard out, and a little after.
        long until = 0;
        if (!mStarted.empty()) {
            const size_t n = SpeechHeard::RecordAt(mFiles.speech, mStarted.back().offset).Samples.size();
            until = mStarted.back().at + static_cast<long>(n * Host::Audio::kRate / 22050) +
                    Host::Audio::kRate * 3 / 10;
        }
        FramesUntil([&] { return static_cast<long>(Host::Audio::CapturedFrames()) > until; });
        mObject->SetDMixIOPtr(nullptr);
        int channels = 0;
        const std::vector<int16_t> stereo = capture.Finish(&channels);
        EXPECT_EQ(channels, 2);
        mHeard = SpeechHeard::FromStereo(stereo);
    }
    // Each line started is its own sample of the speech file in the sound,
    // within 100 ms of its start, and stands above the other lines' samples
    // there.
    void ExpectEachItsOwnSamples() {
        const int rate = Host::Audio::kRate;
        std::vector<SpeechHeard::Record> said;
        for (const StartedLine &line : mStarted) {
            said.push_back(SpeechHeard::RecordAt(mFiles.speech, line.offset));
            ASSERT_GT(said.back().Samples.size(), 22050u / 2) << "no stream at " << line.offset;
        }
        for (size_t i = 0; i < mStarted.size(); ++i) {
            const double start = static_cast<double>(mStarted[i].at) / rate;
            const SpeechHeard::Match own = SpeechHeard::Best(mHeard, start, said[i]);
            EXPECT_GE(own.Correlation, 0.9) << mStarted[i].id << " at " << own.Offset << " s from its start";
            for (size_t k = 0; k < said.size(); ++k)
                if (said[k].Offset != said[i].Offset) {
                    const double other = SpeechHeard::Best(mHeard, start, said[k]).Correlation;
                    EXPECT_LE(other, own.Correlation - 0.5)
                        << mStarted[i].id << "'s own sample " << own.Correlation << ", " << mStarted[k].id
                        << "'s " << other;
                }
        }
        for (size_t i = 1; i < mStarted.size(); ++i)
            EXPECT_GE(mStarted[i].at, mStarted[i - 1].at + rate / 2)
                << "line " << i << " after the one before";
    }
    std::vector<int> StartedIds() const {
        std::vector<int> ids;
        for (const StartedLine &l : mStarted)
            ids.push_back(l.id);
        return ids;
    }
    std::vector<StartedLine> mStarted;
    SpeechHeard::Capture mHeard;
};

// The race intro's pair, as the cut scene's sound event asks for it: the
// player alone on a circuit gets the named-rival topic, said as its two
// lines one after the other, each its own sample.
TEST_F(SpeechLinesTest, TheIntrosPairPlaysInOrderEachItsOwnSamples) {
    Speech::PersistantSpeechData &data = Speech::PersistantSpeechData::sInstance;
    data.preRaceEvents.clear();
    data.preRaceEventsPlayed.clear();
    data.allRaceOpponents.clear();
    PAAnnouncer announcer(2);
    announcer.TriggerNISSpeech(0);
    ASSERT_EQ(Speech::Manager::GetNumQueued(Speech::kRequests), 2);
    Play(2);
    EXPECT_EQ(StartedIds(), (std::vector<int>{kSPCH1_EventID_Pre_Ba, kSPCH1_EventID_Pre_Bb}));
    ASSERT_EQ(mStarted.size(), 2u);
    EXPECT_NE(mStarted[0].offset, mStarted[1].offset) << "each line its own sample";
    ExpectEachItsOwnSamples();
}

// The hub's greeting after a race of the career day: the chain's line and
// the closing three play in the order asked for, each its own sample (a
// valued line the sample of its value).
TEST_F(SpeechLinesTest, TheHubGreetingPlaysInTheOrderAskedEachItsOwnSamples) {
    Speech::PersistantSpeechData &data = Speech::PersistantSpeechData::sInstance;
    data.Default();
    PAAnnouncer announcer(2);
    announcer.EnterHub();
    std::vector<int> asked;
    for (int i = 0; i < Speech::Manager::GetNumQueued(Speech::kRequests); ++i)
        asked.push_back(Speech::Manager::mEvents[Speech::kRequests].items[i]->ID);
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(std::vector<int>(asked.end() - 3, asked.end()),
              (std::vector<int>{kSPCH1_EventID_Hub_Int_, kSPCH1_EventID_Hub_E_, kSPCH1_EventID_Hub_Exit_}));
    Play(asked.size());
    EXPECT_EQ(StartedIds(), asked);
    ExpectEachItsOwnSamples();
}

TEST_F(SpeechTuneTest, AnEventMissingASampleIsAnnouncedAndDropped) {
    EventTest::Start();
    Speech::Observer observer;
    auto *ev = new Speech::ScheduledSpeechEvent(&Ruri::In_StartId, &Ruri::gIn_StartHandle);
    ASSERT_NE(ev, nullptr);
    ev->ID = kSPCH1_EventID_In_Start;
    Speech::SpeechSampleData sample{};
    sample.ready = true;
    ev->AddSample(&sample, 0);
    ev->assoc_samples_count = 2;
    Speech::Manager::mEvents[Speech::kPlayback].items[0] = ev;
    Speech::Manager::mEvents[Speech::kPlayback].count = 1;
    mModule->IssuePlayback(ev);
    EXPECT_EQ(observer.mEventsStarted, 1);
    EXPECT_EQ(observer.mEventsCompleted, 1) << "announced on the general port";
    EXPECT_EQ(mModule->m_currEvent, nullptr);
    EXPECT_EQ(Speech::Manager::GetNumQueued(Speech::kPlayback), 0);
    EXPECT_FALSE(sample.lock);
}

TEST_F(SpeechTuneTest, AnInterruptAtTheFrontKeepsItsPlace) {
    Speech::SpeechSampleData sample{};
    sample.ready = true;
    const uint8_t priorities[] = {107, 3, 9};
    for (uint8_t p : priorities) {
        auto *ev = new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle);
        ASSERT_NE(ev, nullptr);
        ev->priority = p;
        ev->AddSample(&sample, 0);
        ev->assoc_samples_count = 1;
        Speech::SchedSpchEvents &q = Speech::Manager::mEvents[Speech::kPlayback];
        q.items[q.count++] = ev;
    }
    EXPECT_EQ(Speech::Manager::GetNextEvent(), Queued(Speech::kPlayback, 0));
    EXPECT_EQ(Queued(Speech::kPlayback, 0)->priority, 107);
    EXPECT_EQ(Queued(Speech::kPlayback, 1)->priority, 3) << "not sorted behind a placed interrupt";
    Speech::ScheduledSpeechEvent *front = Queued(Speech::kPlayback, 0);
    Speech::Manager::Expire(front);
    delete front;
    EXPECT_EQ(Speech::Manager::GetNextEvent()->priority, 9) << "sorted by priority";
    EXPECT_EQ(Queued(Speech::kPlayback, 1)->priority, 3);
    Speech::Manager::ClearPlayback();
}

TEST_F(SpeechTuneTest, TheSampleCacheKeepsItsChainsAndRefusesUnknownBanks) {
    // Three keys of one home slot.
    std::vector<SPCHType_SampleRequestData> chain;
    for (int offset = 0; chain.size() < 3 && offset < 100000; ++offset)
        if (static_cast<uint32_t>(Speech::Manager::GenUniqueKey(0, offset)) % Speech::Manager::kSampleSlots ==
            7) {
            SPCHType_SampleRequestData r{};
            r.sampleOffset = offset;
            r.numBytes = 10;
            chain.push_back(r);
        }
    ASSERT_EQ(chain.size(), 3u);
    Speech::SpeechSampleData *records[3];
    for (int i = 0; i < 3; ++i)
        records[i] = Speech::Manager::GetUncachedSample(nullptr, &chain[i]);
    EXPECT_EQ(Speech::Manager::GetUncachedSample(nullptr, &chain[0]), records[0]) << "one record per key";
    Speech::Manager::DropSample(records[1]);
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 2);
    EXPECT_EQ(Speech::Manager::GetUncachedSample(nullptr, &chain[2]), records[2]) << "behind the dropped one";
    EXPECT_EQ(Speech::Manager::GetUncachedSample(nullptr, &chain[0]), records[0]);
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 2);
    Speech::Manager::DropSample(records[1]); // gone already: nothing happens
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 2);
    // A bank the module does not have: no record.
    SPCHType_SampleRequestData unknown{};
    unknown.bankNum = 99;
    EXPECT_EQ(Speech::Manager::GetUncachedSample(mModule, &unknown), nullptr);
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 2);
    // No current event: the library's request makes no record.
    SPCHType_SampleRequestData req{};
    req.sampleOffset = 12345;
    Speech::Manager::SampleRequestCallback(&req);
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 2);
}

// The sample records go back to their pool, which stays, when the manager
// stops; the event pool goes with it and comes back with the next start.
TEST_F(SpeechTuneTest, DestroyReturnsTheSampleRecordsAndEndsTheEventPool) {
    SlotPool *samples = Speech::Manager::mSamplePool;
    ASSERT_NE(samples, nullptr);
    ASSERT_NE(Speech::Manager::mEventPool, nullptr);
    const int before = samples->NumAllocatedSlots;
    for (int i = 0; i < 3; ++i) {
        SPCHType_SampleRequestData req{};
        req.sampleOffset = 2048 * (i + 1);
        Speech::SpeechSampleData *rec = Speech::Manager::GetUncachedSample(nullptr, &req);
        ASSERT_NE(rec, nullptr);
        EXPECT_GE(bGetSlotNumber(samples, rec), 0) << "a record of the sample pool";
    }
    EXPECT_EQ(samples->NumAllocatedSlots, before + 3);
    auto *ev = new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle);
    ASSERT_NE(ev, nullptr);
    EXPECT_GE(bGetSlotNumber(Speech::Manager::mEventPool, ev), 0) << "an event of the event pool";
    delete ev;
    Speech::Manager::Destroy();
    EXPECT_EQ(Speech::Manager::mSamplePool, samples) << "the sample pool stays";
    EXPECT_EQ(samples->NumAllocatedSlots, before) << "the records' slots are returned";
    EXPECT_EQ(Speech::Manager::mSampleIndex.count, 0);
    EXPECT_EQ(Speech::Manager::mEventPool, nullptr);
    EXPECT_EQ(new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle), nullptr)
        << "no event without its pool";
    ASSERT_NE(mModule = Start(7), nullptr);
    EXPECT_NE(Speech::Manager::mEventPool, nullptr);
    EXPECT_EQ(Speech::Manager::mSamplePool, samples);
}

TEST_F(SpeechTuneTest, VoiceActorsComeFromTheWatchersPool) {
    Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32("SoundAI")), Sim::Param());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(SoundAI::mInstance->mPAAnnouncer, nullptr) << "the announcer takes a slot";
    std::vector<VoiceActor *> actors;
    for (int i = 0; i < 19; ++i) {
        actors.push_back(new VoiceActor(3, HSIMABLE{}));
        ASSERT_NE(actors.back(), nullptr) << i;
    }
    EXPECT_EQ(new VoiceActor(3, HSIMABLE{}), nullptr) << "a 21st actor";
    EXPECT_EQ(actors[0]->GetHealth(), 1.0f);
    actors[0]->Reset();
    EXPECT_EQ(actors[0]->GetHealth(), 0.0f);
    // A destroyed actor leaves the queued and the playing event.
    Ruri::Pst_DisqCStruct disq{2};
    ASSERT_EQ(Speech::Manager::ScheduleSpeech(disq, Ruri::Pst_DisqCId, Ruri::gPst_DisqCHandle, actors[1]),
              Speech::eSUCCESSFULLY_SCHEDULED_EVENT);
    auto *playing = new Speech::ScheduledSpeechEvent(&Ruri::In_IdleId, &Ruri::gIn_IdleHandle);
    ASSERT_NE(playing, nullptr);
    playing->actor = actors[1];
    mModule->m_currEvent = playing;
    delete actors[1];
    actors.erase(actors.begin() + 1);
    EXPECT_EQ(Queued(Speech::kRequests)->actor, nullptr);
    EXPECT_EQ(playing->actor, nullptr);
    EXPECT_NE(new VoiceActor(3, HSIMABLE{}), nullptr) << "its slot is free again";
    for (VoiceActor *actor : actors)
        delete actor;
    delete SoundAI::mInstance;
}

// More speech collections than the id tables hold: the rest are refused
// and the tables stay in bounds.
TEST_F(SpeechManagerTest, CollectionsPastTheTablesAreRefused) {
    CountingGC gc;
    std::string text = "vault speech\ntype int 4 i32\nclass speech\nfield SpeechID int\n";
    for (int i = 0; i < Speech::kMaxSpeechEvents + 5; ++i)
        text += "collection speech c" + std::to_string(i) + "\nSpeechID " + std::to_string(i % 91) + "\n";
    LoadedVault vault = Load(text, gc);
    ASSERT_TRUE(vault.mOk);
    Speech::Manager::mHashMap.count = 0;
    Speech::Manager::mGlobalHistory.count = 0;
    Speech::Manager::PopulateHashMap();
    Speech::Manager::mGlobalHistory.Init();
    EXPECT_EQ(Speech::Manager::mHashMap.count, Speech::kMaxSpeechEvents);
    EXPECT_EQ(Speech::Manager::mGlobalHistory.count, Speech::kMaxSpeechEvents);
    Speech::Manager::mHashMap.count = 0;
    Speech::Manager::mGlobalHistory.count = 0;
    Unload(vault);
}

} // namespace

// The speech manager in a career race day: the game speech module's files
// bound through Init2, the second scheduling stage's answers, and a scheduled
// countdown handed to the speech library, which asks for its samples; the
// speech observer's ports and the watcher made by name.

#include "AudioTestSupport.hpp"

#include "AttribSys/VaultFixture.hpp"

#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifySpeechStatus.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"
#include "Speech/SoundAI.hpp"
#include "Speech/SpeechObserver.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/RaceSupport.hpp"
#include "eventsys/EventHash.hpp"
#include "spch/source/library/cmn/spchi.hpp"
#include "tools/lib/SpeechDataWriter.hpp"
#include "tools/spchgen/SpeechEventTable.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

using namespace AudioTest;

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
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        ASSERT_TRUE(SpeechData::CompileSpeech(lines, table, mFiles, error)) << error;
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&g_RURICoreAllocator), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        mData = std::make_unique<RaceTest::RaceData>(kRaceDays);
        mDay = std::make_unique<GHub>(Attrib::StringToKey("d_career"));
        mCareer = std::make_unique<GameplayTest::StandAloneCareer>(mDay.get());
        GRaceStatus::Init();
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
    SpeechData::SpeechFiles mFiles;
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
    EXPECT_EQ(m->GetNumBanks(), 3);
    EXPECT_EQ(SPCH_GetGameNumber(), 7u);
    EXPECT_EQ(SPCH_GetDataRate(), 4410);
    for (const Speech::SpeechEventRecord &r : Speech::kSpeechEvents)
        EXPECT_EQ(r.handle->Valid(), 0) << r.name;
    for (int b = 0; b < 3; ++b)
        EXPECT_GE(m->GetBankOffset(b), 0) << b;
    EXPECT_EQ(m->GetBankOffset(3), -1);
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

} // namespace

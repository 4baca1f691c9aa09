// The profile file: its twelve records in order, a full round trip through
// a signed body, and loads that fail and default the file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardValues.hpp"
#include "Gameplay/GStatsImpl.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/DALSupport.hpp"

using namespace Qiv::Memcard;

namespace {

// A buffer for one generated file body, released when the scope that declares it ends. The bytes
// start out uninitialised, so GenerateSavableData has to fill them before anything reads them.
struct Body {
    explicit Body(unsigned int size) : mSize(size) {
        mBytes = static_cast<char *>(::operator new(size, std::align_val_t(16)));
    }
    // Memory from the aligned operator new has to go back through the aligned operator delete with
    // the same alignment.
    ~Body() { ::operator delete(mBytes, std::align_val_t(16)); }
    unsigned int mSize;
    char *mBytes;
};

class ProfileFile : public ::testing::Test {
protected:
    // mProfile points at the object EnsureOptions returns; the fixture borrows it and does not
    // free it.
    void SetUp() override {
        FE::Stats::FEStats::CreateInstance();
        mProfile = &DALTest::EnsureOptions();
    }
    // The profile and the statistics outlive the test, so both statistics files, 0 for the profile
    // and 1 for the career, are defaulted along with the profile. Otherwise the values from
    // ChangeEverything would reach the next test.
    void TearDown() override {
        mProfile->Default();
        FE::Stats::FEStats::sInstance->DefaultData(0);
        FE::Stats::FEStats::sInstance->DefaultData(1);
    }
    // Every setting away from its default, twelve songs, a name and statistics.
    void ChangeEverything() {
        OptionsSettings &o = mProfile->mOptionsSettings;
        o.TheVideoSettings.FEScale = 0.75f;
        o.TheVideoSettings.ScreenOffsetX = -3.0f;
        o.TheVideoSettings.WideScreen = true;
        o.TheForceFeedbackSettings.mFFScale = 0.25f;
        o.TheGameplaySettings.AutosaveOn = true;
        o.TheGameplaySettings.MapItems = 0x1234;
        o.TheGameplaySettings.LastMapView = 5;
        o.TheGameplaySettings.HighlightCam = 3.5f;
        o.TheAudioSettings.MasterVol = 0.3f;
        o.TheAudioSettings.SpeedVol = 0.1f;
        o.TheAudioSettings.PlayState = 0;
        o.TheAudioSettings.AudioMode = 2;
        // Two settings depend on the player: Rumble is true, false, true, false and
        // SpeedElectronicControl is 2, 3, 4, 5. Settings loaded into the wrong player therefore
        // fail the comparison.
        for (int p = 0; p < 4; ++p) {
            PlayerSettings &s = o.ThePlayerSettings[p];
            s.Rumble = p % 2 == 0;
            s.SpeedElectronicControl = static_cast<uint8_t>(p + 2);
            s.DriverAssistLevel = DA_KING;
            s.CrewInfoOn = false;
            s.CurCam = PSC_HOOD;
        }
        Jukebox &list = mProfile->mPlaylist;
        list.mCount = 12;
        // Neighbouring entries differ in each value: the first falls from 11 to 0, the second
        // climbs from 0xA000 to 0xA00B and the third cycles through 0 to 3. A shifted or reordered
        // list is noticed.
        for (int i = 0; i < 12; ++i)
            list[i] = JukeboxEntry{static_cast<uint32_t>(11 - i), 0xA000u + i, static_cast<uint8_t>(i % 4)};
        mProfile->SetName("Marlo");
        mProfile->SetEasterEggs(0x5);
        FE::Stats::FEStats::sInstance->SetStat(FE::Stats::PROFILE_TUNER_LEADERBOARD_SEEN, 1.0f);
        FE::Stats::FEStats::sInstance->IncStat(FE::Stats::CAREER_RACEDAY_MAP_SEEN, 2.0f);
    }
    UserProfile *mProfile = nullptr;
};

// Walks the records of a body and returns their name hashes in file order. A record is a 12-byte
// header, with the hash at offset 0 and the payload size at offset 4, followed by the payload. The
// sizes are taken as they stand, so the body must be one that GenerateSavableData filled.
std::vector<uint32_t> RecordHashes(const char *body) {
    std::vector<uint32_t> hashes;
    const char *chunk = body + kBodyFirstRecordOffset;
    int32_t root;
    std::memcpy(&root, body + kBodyRootOffset + 4, 4);
    // The root's size leaves out its own 12-byte header, so the records end at the root's start
    // plus 12 plus that size.
    const char *end = body + kBodyRootOffset + 12 + root;
    while (chunk < end) {
        uint32_t id;
        int32_t size;
        std::memcpy(&id, chunk, 4);
        std::memcpy(&size, chunk + 4, 4);
        hashes.push_back(id);
        // The size covers the payload alone: a payload of 100 bytes puts the next record 112 bytes
        // further on.
        chunk += 12 + size;
    }
    return hashes;
}

TEST_F(ProfileFile, TwelveRecordsInTheirOrderAndTheStatisticsUnderTheLastName) {
    const std::vector<const char *> names = {
        "GStatsImpl::SavableStats", "ProfileStats",     "Jukebox",         "VideoSettings",
        "ForceFeedbackSettings",    "GameplaySettings", "AudioSettings",   "PlayerSettings0",
        "PlayerSettings1",          "PlayerSettings2",  "PlayerSettings3", "UserProfile"};
    // The program registers them once; a test's extra profiles come after.
    const SavableList &list = ProfileSavables();
    // The loop below indexes twelve entries, so a shorter list has to stop the test here.
    ASSERT_GE(list.size(), 12);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(list[static_cast<int>(i)]->mNameHash, bStringHash(names[i])) << names[i];
    EXPECT_EQ(CareerSavables()[0]->mNameHash, bStringHash("SPEECH DATA"));
    // The name ProfileStats is registered in both lists, second among the profile's savables and
    // second among the career's.
    EXPECT_EQ(CareerSavables()[1]->mNameHash, bStringHash("ProfileStats"));

    MemcardProfile file;
    Body body(MemcardProfile::kSaveSize);
    ASSERT_GT(file.GenerateSavableData(body.mBytes), 0);
    const std::vector<uint32_t> hashes = RecordHashes(body.mBytes);
    ASSERT_GE(hashes.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(hashes[i], bStringHash(names[i])) << names[i];
}

// Writes the changed state to a body, defaults the live objects and loads the body back. What is
// compared later is copied by value, because the live objects are defaulted in between.
TEST_F(ProfileFile, EverythingSavedDefaultedAndLoadedComesBackEqual) {
    ChangeEverything();
    const VideoSettings video = mProfile->mOptionsSettings.TheVideoSettings;
    const GameplaySettings gameplay = mProfile->mOptionsSettings.TheGameplaySettings;
    const AudioSettings audio = mProfile->mOptionsSettings.TheAudioSettings;
    std::vector<PlayerSettings> players(mProfile->mOptionsSettings.ThePlayerSettings,
                                        mProfile->mOptionsSettings.ThePlayerSettings + 4);
    const Jukebox songs = mProfile->mPlaylist;
    const float seen = FE::Stats::FEStats::sInstance->GetStat(FE::Stats::PROFILE_TUNER_LEADERBOARD_SEEN);

    MemcardProfile file;
    Body body(MemcardProfile::kSaveSize);
    ASSERT_GT(file.GenerateSavableData(body.mBytes), 0);
    EXPECT_EQ(file.CheckSavableLoadedData(body.mBytes), DATA_OK);

    mProfile->Default();
    FE::Stats::FEStats::sInstance->DefaultData(0);
    // The songs are blanked by hand, so that matching songs after the load must have come from the
    // body.
    for (int i = 0; i < 12; ++i)
        mProfile->mPlaylist[i] = JukeboxEntry{};
    // Settings that still matched at this point would make the comparison after the load prove
    // nothing.
    EXPECT_FALSE(mProfile->mOptionsSettings.TheVideoSettings == video);

    // The capture has to exist before the load, whose printed message is looked up in it.
    PrintCapture print;
    file.LoadSavableData(body.mBytes, 0);
    EXPECT_NE(print.Get().find("TOTAL SAVABLES LOADED"), std::string::npos) << print.Get();
    EXPECT_TRUE(mProfile->mOptionsSettings.TheVideoSettings == video);
    EXPECT_TRUE(mProfile->mOptionsSettings.TheGameplaySettings == gameplay);
    EXPECT_TRUE(mProfile->mOptionsSettings.TheAudioSettings == audio);
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(mProfile->mOptionsSettings.ThePlayerSettings[p] == players[p]) << p;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(mProfile->mPlaylist[i].SongKey, songs[i].SongKey);
        EXPECT_EQ(mProfile->mPlaylist[i].PlayabilityField, songs[i].PlayabilityField);
    }
    char name[40];
    mProfile->GetName(name, sizeof(name));
    EXPECT_EQ(std::string(name), "Marlo");
    EXPECT_EQ(mProfile->GetEasterEggs(), 0x5u);
    EXPECT_EQ(FE::Stats::FEStats::sInstance->GetStat(FE::Stats::PROFILE_TUNER_LEADERBOARD_SEEN), seen);
}

// Stores a wrong statistics count and expects the load to default the whole file, not just that
// record. The edited body goes straight to LoadSavableData, without CheckSavableLoadedData in
// between.
TEST_F(ProfileFile, FourStoredProfileStatisticsDefaultTheFile) {
    ChangeEverything();
    MemcardProfile file;
    Body body(MemcardProfile::kSaveSize);
    ASSERT_GT(file.GenerateSavableData(body.mBytes), 0);
    // The statistics record is the second: its first value is the count.
    const char *chunk = body.mBytes + kBodyFirstRecordOffset;
    int32_t size;
    std::memcpy(&size, chunk + 4, 4);
    char *stats = body.mBytes + kBodyFirstRecordOffset + 12 + size;
    // The value lies 28 bytes into the record: its 12-byte header is padded to 16, and the int has
    // a 12-byte header of its own.
    char *count = stats + 16 + 12; // the boundary after its header, then the int's value
    int32_t stored;
    std::memcpy(&stored, count, 4);
    // Confirms the offsets before anything is patched. If the layout moves, the test stops here
    // instead of overwriting some other value.
    ASSERT_EQ(stored, 5);
    const int32_t four = 4;
    std::memcpy(count, &four, 4);
    PrintCapture print;
    file.LoadSavableData(body.mBytes, 0);
    EXPECT_NE(print.Get().find("Aborting load, defaulting all data"), std::string::npos) << print.Get();
    char name[40];
    mProfile->GetName(name, sizeof(name));
    // ChangeEverything had set "Marlo", 0.75 and 1.0. Finding the defaults instead shows that the
    // live values were replaced, including those whose records come after the bad one.
    EXPECT_NE(std::string(name), "Marlo");
    EXPECT_EQ(mProfile->mOptionsSettings.TheVideoSettings.FEScale, 1.0f);
    EXPECT_EQ(FE::Stats::FEStats::sInstance->GetStat(FE::Stats::PROFILE_TUNER_LEADERBOARD_SEEN), 0.0f);
}

TEST_F(ProfileFile, ANameOf32OrMoreIsCutAndReadBackTerminated) {
    mProfile->SetName("0123456789abcdef0123456789ABCDEFtail");
    // The text fills all 32 bytes of mName and leaves no room for a terminator, hence memcmp.
    // GetName supplies the terminator in the caller's buffer.
    EXPECT_EQ(std::memcmp(mProfile->mName, "0123456789abcdef0123456789ABCDEF", 32), 0);
    char out[64];
    mProfile->GetName(out, sizeof(out));
    EXPECT_EQ(std::string(out), "0123456789abcdef0123456789ABCDEF");
    // Six bytes take five characters and the terminator.
    char small[6];
    mProfile->GetName(small, sizeof(small));
    EXPECT_EQ(std::string(small), "01234");
    mProfile->SetName("Al");
    // The short name follows one of 32 characters, so zeros at 2 and 31 show that the old text
    // does not linger behind it.
    EXPECT_EQ(mProfile->mName[2], '\0');
    EXPECT_EQ(mProfile->mName[31], '\0');
    EXPECT_EQ(UserProfile::Get(1), nullptr);
    EXPECT_EQ(UserProfile::Get(3), nullptr);
    EXPECT_EQ(UserProfile::Get(0), mProfile);
}

// Runs without the fixture, so it creates the instance and defaults both files itself before it
// touches a value.
TEST(Stats, TheCountIsNoStatisticAndTheFilesStayApart) {
    FE::Stats::FEStats::CreateInstance();
    FE::Stats::FEStats &s = *FE::Stats::FEStats::sInstance;
    s.DefaultData(0);
    s.DefaultData(1);
    // None of these three values names a statistic, so the writes must be ignored.
    // NUM_CAREER_STATS reads back as 0 and not 3; for 21 and -1 only the write is exercised.
    s.SetStat(FE::Stats::NUM_CAREER_STATS, 3.0f);
    s.SetStat(static_cast<FE::Stats::Stats>(21), 3.0f);
    s.SetStat(static_cast<FE::Stats::Stats>(-1), 3.0f);
    EXPECT_EQ(s.GetStat(FE::Stats::NUM_CAREER_STATS), 0.0f);
    s.IncStat(FE::Stats::CAREER_GRIP_RACES, 1.0f);
    s.IncStat(FE::Stats::CAREER_GRIP_RACES, 1.0f);
    EXPECT_EQ(s.GetStat(FE::Stats::CAREER_GRIP_RACES), 2.0f);
    s.SetStatTrue(FE::Stats::PROFILE_STAT_TEST);
    s.DefaultData(1);
    EXPECT_EQ(s.GetStat(FE::Stats::CAREER_GRIP_RACES), 0.0f);
    EXPECT_EQ(s.GetStat(FE::Stats::PROFILE_STAT_TEST), 1.0f) << "defaulting the career keeps the profile's";
    s.DefaultData(0);
    EXPECT_EQ(s.GetStat(FE::Stats::PROFILE_STAT_TEST), 0.0f);
    EXPECT_EQ(s.mNameHash, bStringHash("ProfileStats"));
}

} // namespace

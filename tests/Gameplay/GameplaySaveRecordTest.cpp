// The career file's "GameplayData" record carries the gameplay save block:
// a career saved into a body reloads to the same state, a damaged block is
// refused with the defaults kept, and a block that cannot be written fails
// the whole save.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Misc/MD5.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/CareerBodySupport.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameplaySupport.hpp"

using namespace Qiv::Memcard;

namespace {

// The state under test is mostly process-wide (hub records, career info, movie player, abort
// flag), so it is put back both before and after a test. Otherwise one test's queued movie or
// raised abort flag would leak into the next.
class GameplayRecord : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        DALTest::EnsureMemcard();
        mData = std::make_unique<GameplayTest::GameplayData>("");
        GMoviePlayer::Initialize();
        GMoviePlayer::Get()->Reset();
        // Exactly one hub record, because Play() and the checks index sHubData[0] without testing
        // the size.
        GCareer::sHubData = {{0x055DB9CAu, 0, 0}};
        GCareer::sCareerSaveInfo = {};
        IMemcardSavable::sAbortLoad = false;
        mRaw.assign(MemcardCareer::kSaveSize + 16, 0);
        // Moves up to the next 16-byte boundary: an address ending in 8 gives (16 - 8) & 15 = 8,
        // an aligned one gives 16 & 15 = 0. At most 15 bytes are skipped, so the 16 spare ones
        // still leave kSaveSize bytes.
        mBody = mRaw.data() + ((16 - (reinterpret_cast<uintptr_t>(mRaw.data()) & 15)) & 15);
    }
    void TearDown() override {
        GCareer::sHubData.clear();
        GCareer::sCareerSaveInfo = {};
        GMoviePlayer::Get()->Reset();
        IMemcardSavable::sAbortLoad = false;
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    MemcardCareer &Career() { return JyxMemcardInterface::sInstance->mCareer; }
    // The gameplay record's raw chunk in the body: its payload, or null.
    const uint8_t *Block(int32_t &payload) const { return CareerBodyTest::GameplayBlock(mBody, payload); }
    // Puts a recognisable value in several separate owners of saved state (manager, hub records,
    // career info, movie queue), so that a part dropped from the block shows up as its own failed
    // check.
    void Play() {
        GManager &m = mData->Manager();
        m.mHidingSpotFound[2] = 0xCAFEu;
        const int sms[] = {5};
        m.LoadSMSInfo(sms, 1);
        GCareer::sHubData[0].mPoints = 9100;
        GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
        GMoviePlayer::Get()->Queue("FMV03_BattleMachine");
    }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    std::vector<char> mRaw;
    char *mBody = nullptr;
};

TEST_F(GameplayRecord, ACareerSavedIntoTheBodyReloadsToTheSameState) {
    Play();
    ASSERT_GT(Career().GenerateSavableData(mBody), 0);
    int32_t payload = 0;
    const uint8_t *block = Block(payload);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(payload, 65536);
    EXPECT_EQ(std::memcmp(block + 16, "Game", 4), 0);
    MD5 md5;
    // The digest sits in the first 16 bytes and cannot cover itself, so 65536 - 16 = 65520 bytes
    // are hashed.
    md5.Update(block + 16, 65536 - 16);
    EXPECT_EQ(std::memcmp(block, md5.GetRaw(), 16), 0) << "the digest covers bytes 16 on";

    GManager &m = mData->Manager();
    // The live state is wiped between save and load; without this the checks below would pass even
    // if the load did nothing.
    m.ResetAllGameplayData();
    GCareer::ResetCareerData();
    GMoviePlayer::Get()->Reset();
    Career().LoadSavableData(mBody, 0);
    EXPECT_FALSE(IMemcardSavable::AbortLoad());
    EXPECT_EQ(m.mHidingSpotFound[2], 0xCAFEu);
    ASSERT_EQ(m.GetPendingSMS().size(), 1u);
    EXPECT_EQ(m.GetPendingSMS().front(), 5);
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 9100u);
    EXPECT_EQ(GCareer::sCareerSaveInfo.mDDayFlowDone, 1u);
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV03_BattleMachine");
}

TEST_F(GameplayRecord, AFlippedByteIsReportedAndTheDefaultsStay) {
    Play();
    ASSERT_GT(Career().GenerateSavableData(mBody), 0);
    int32_t payload = 0;
    uint8_t *block = const_cast<uint8_t *>(Block(payload));
    ASSERT_NE(block, nullptr);
    // Offset 40000 lies past the digest and inside the 65536-byte payload. XOR with one bit
    // changes the byte whatever it held.
    block[40000] ^= 0x04;
    GManager &m = mData->Manager();
    // A third value, neither the stored 0xCAFE nor the default 0, tells a refused load that resets
    // the data from one that leaves it alone.
    m.mHidingSpotFound[2] = 1;
    PrintCapture print;
    Career().LoadSavableData(mBody, 0);
    EXPECT_TRUE(IMemcardSavable::AbortLoad());
    EXPECT_NE(print.Get().find("the gameplay block is unreadable (the digest does not match)"),
              std::string::npos)
        << print.Get();
    EXPECT_EQ(m.mHidingSpotFound[2], 0u) << "the defaults, not the stored value";
    EXPECT_EQ(GCareer::sHubData[0].mPoints, 0u);
}

TEST_F(GameplayRecord, ABlockThatCannotBeWrittenFailsTheSave) {
    // More race-day records than the career part's budget holds.
    GCareer::sHubData.assign(300, GCareerItemSaveInfo{1, 0, 0});
    PrintCapture print;
    EXPECT_EQ(Career().GenerateSavableData(mBody), -1);
    EXPECT_NE(print.Get().find("\"GameplayData\": the gameplay block could not be written"),
              std::string::npos)
        << print.Get();
    EXPECT_NE(print.Get().find("nothing saved"), std::string::npos);
    // Once it fits again the save goes through.
    GCareer::sHubData.resize(1);
    // Reuses the same body buffer, so the failed attempt must leave nothing behind that stops a
    // later save.
    EXPECT_GT(Career().GenerateSavableData(mBody), 0);
}

TEST_F(GameplayRecord, AChunkOfAnotherSizeIsRefusedWithTheRecordsMessage) {
    ASSERT_GT(Career().GenerateSavableData(mBody), 0);
    int32_t payload = 0;
    const uint8_t *block = Block(payload);
    ASSERT_NE(block, nullptr);
    // The value chunk's size field, 16 bytes before the payload.
    char *sizeField = reinterpret_cast<char *>(const_cast<uint8_t *>(block)) - 16 + 4;
    // Gives 65524, which is 16 bytes less than 65536 + 4. The payload itself is untouched, so the
    // size alone has to cause the refusal.
    int32_t smaller = 65536 + 4 - 16;
    std::memcpy(sizeField, &smaller, 4);
    // Marks the live state, so that the 0 expected below can only come from the reset to defaults.
    mData->Manager().mHidingSpotFound[1] = 7;
    PrintCapture print;
    Career().LoadSavableData(mBody, 0);
    EXPECT_TRUE(IMemcardSavable::AbortLoad());
    EXPECT_NE(
        print.Get().find("Unable to load the Game play DB as the size of the db and save file do not match"),
        std::string::npos)
        << print.Get();
    EXPECT_NE(print.Get().find("defaulting all data"), std::string::npos);
    EXPECT_EQ(mData->Manager().mHidingSpotFound[1], 0u) << "the record's defaults";
}

} // namespace

// The gameplay save block: layout, digest, round trip of every part, and
// blocks refused whole (nothing changes) or not written.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/MD5.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

using GameplayTest::GameplayData;

// goal_a and goal_b become the two milestones and trap_a the one speed trap that the header test
// counts. The goals name two tracking types, Bounty and CopsDisabled, and Play tracks a value for
// the first by that name. marker_a and marker_b exist so that saved marker keys can be resolved on
// load. The tests also use goal_gone and no_such_marker, which must stay absent from this text.
const char *kWorld = R"(
collection gameplay milestone
Template 1
collection gameplay milestones
Children goal_a goal_b
collection gameplay goal_a parent milestone
Template 0
0x704F72E8 Bounty
0x8445AF47 10
collection gameplay goal_b parent milestone
Template 0
0x704F72E8 CopsDisabled
0x8445AF47 3
collection gameplay speedtrap parent trigger
Template 1
collection gameplay speedtraps
Children trap_a
collection gameplay trap_a parent speedtrap
Template 0
TemplateBinding 6
0xC3710777 90
collection gameplay marker_a
collection gameplay marker_b
)";

// Copied with memcpy because the offset need not suit a uint32_t's alignment. There is no range
// check, so the caller must keep at + 4 within the vector. The value is in the host's byte order,
// the same as PutU32 writes.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// The digest put right again after a change, as a crafted block would carry it.
void Resign(std::vector<uint8_t> &b) {
    // The digest covers everything from byte 16 to the end and is stored in bytes 0-15. A test
    // that edits a block must call this last: otherwise the digest alone refuses the block and the
    // check being tested is never the reason.
    MD5 md5;
    md5.Update(b.data() + 16, static_cast<int>(b.size() - 16));
    std::memcpy(b.data(), md5.GetRaw(), 16);
}

// Where each part starts, from the header's counts, as the layout puts them.
struct Offsets {
    // Byte offsets from the start of the block, not from the end of the header.
    uint32_t timers, tracking, milestones, traps, hiding, sms, markers, career;
};
// Rounds up to a multiple of 16: 11 gives 16, 48 stays 48 and 0 stays 0.
uint32_t Up(uint32_t n) {
    return (n + 15u) & ~15u;
}
// Walks the parts in the order they are stored, each starting on a multiple of 16. It believes the
// counts it reads, so call it on a good block before any count is damaged. After Play the
// persistent records take 8 + 40 = 48 bytes and 8 + 3 = 11, rounded to 16, so the timers start at
// 128 + 48 + 16 = 192 and the tracking records at 192 + 8 * 32 = 448.
Offsets Layout(const std::vector<uint8_t> &b) {
    Offsets o;
    uint32_t at = 128;
    // A persistent record is an 8-byte header, whose second word is the data size, followed by the
    // data. The sizes vary, so the end of this part can be found only by stepping through every
    // record.
    for (uint32_t i = 0; i < U32(b, 24); ++i)
        at += Up(8 + U32(b, at + 4));
    o.timers = at;
    o.tracking = Up(o.timers + 32 * U32(b, 28));
    o.milestones = Up(o.tracking + 16 * U32(b, 32));
    o.traps = Up(o.milestones + 20 * U32(b, 36));
    o.hiding = Up(o.traps + 20 * U32(b, 40));
    o.sms = Up(o.hiding + 64);
    o.markers = Up(o.sms + 4 * U32(b, 56));
    o.career = o.markers + 32;
    return o;
}

// Everything the block carries, for comparing states.
struct Snapshot {
    // Holds each block's header as well as its data, so a changed key or size shows up as a
    // difference too.
    std::vector<uint8_t> persistent;
    std::vector<SavedTimerInfo> timers;
    std::vector<GMilestone> milestones;
    std::vector<GSpeedTrap> traps;
    std::vector<float> tracking;
    std::vector<uint32_t> hiding;
    std::vector<int> sms;
    uint32_t freeRoam = 0, safeHouse = 0;
    std::vector<uint8_t> career;
    std::vector<uint32_t> played;
    std::string slot0;
    uint32_t gripRecords = 0;

    // Reads the live state through the manager's own save calls where there are some, and straight
    // from the members elsewhere. The career, movie and game values come from statics and
    // singletons, not from the manager passed in.
    static Snapshot Of(GManager &m) {
        Snapshot s;
        for (const auto &kv : m.mPersistentStateBlocks) {
            const uint8_t *h = reinterpret_cast<const uint8_t *>(kv.second);
            s.persistent.insert(s.persistent.end(), h, h + 8 + kv.second->mSize);
        }
        // One record for each of the eight timer slots, since SaveTimerInfo writes them all,
        // running or not. The resize also zeroes the records first, which matters because they are
        // later compared byte by byte.
        s.timers.resize(8);
        m.SaveTimerInfo(s.timers.data());
        s.milestones.resize(m.GetNumMilestones());
        m.SaveMilestones(s.milestones.data());
        s.traps.resize(m.GetNumSpeedTraps());
        m.SaveSpeedTraps(s.traps.data());
        // Only the two values are kept, without the type's key, so the comparison relies on the
        // map giving the same order in both snapshots.
        for (const auto &kv : m.mMilestoneTypeInfo) {
            s.tracking.push_back(kv.second.mLastKnownValue);
            s.tracking.push_back(kv.second.mBestValue);
        }
        s.hiding.assign(m.mHidingSpotFound, m.mHidingSpotFound + GManager::kHidingSpotWords);
        s.sms.assign(m.GetPendingSMS().begin(), m.GetPendingSMS().end());
        s.freeRoam = m.mFreeRoamStartMarker;
        s.safeHouse = m.mFreeRoamFromSafeHouseStartMarker;
        const auto *info = reinterpret_cast<const uint8_t *>(&GCareer::sCareerSaveInfo);
        s.career.assign(info, info + sizeof(GCareer::sCareerSaveInfo));
        for (const auto &r : GCareer::sHubData) {
            const auto *b = reinterpret_cast<const uint8_t *>(&r);
            s.career.insert(s.career.end(), b, b + sizeof(r));
        }
        for (const auto &r : GCareer::sTierData) {
            const auto *b = reinterpret_cast<const uint8_t *>(&r);
            s.career.insert(s.career.end(), b, b + sizeof(r));
        }
        s.played = GMoviePlayer::Get()->GetPlayed();
        s.slot0 = GMoviePlayer::Get()->GetSlot(0);
        // The game object is optional here: without one the count reads as 0.
        s.gripRecords = GTorquewayGame::mObj ? GTorquewayGame::mObj->mGripTrackRecordCount : 0;
        return s;
    }
    bool operator==(const Snapshot &o) const {
        // Compares the records as raw memory, so they need no operator== of their own. An empty
        // vector gives an empty string, as sizeof(v[0]) does not evaluate the element.
        auto bytes = [](const auto &v) {
            return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(v[0]));
        };
        return persistent == o.persistent && bytes(timers) == bytes(o.timers) &&
               bytes(milestones) == bytes(o.milestones) && bytes(traps) == bytes(o.traps) &&
               tracking == o.tracking && hiding == o.hiding && sms == o.sms && freeRoam == o.freeRoam &&
               safeHouse == o.safeHouse && career == o.career && played == o.played && slot0 == o.slot0 &&
               gripRecords == o.gripRecords;
    }
};

class GSaveBlock : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mData = std::make_unique<GameplayData>(kWorld);
        // The career tables are statics that outlive the fixture, so each test starts from these
        // known records. Play fills in hub 1 and tier 0, and later checks refer to them by index.
        GCareer::sHubData = {{0x605EDDD2u, 0, 0}, {0x055DB9CAu, 0, 0}};
        GCareer::sTierData = {{0x7ACAB1AFu, 0, 0, 0, 0}};
        GCareer::sCareerSaveInfo = {};
        GMoviePlayer::Initialize();
        GMoviePlayer::Get()->Reset();
        // The save and load code reaches the game through this static pointer. It points at a
        // member of the fixture, so TearDown must clear it before the fixture is destroyed.
        GTorquewayGame::mObj = &mGame;
    }
    void TearDown() override {
        GTorquewayGame::mObj = nullptr;
        GCareer::sHubData.clear();
        GCareer::sTierData.clear();
        GCareer::sCareerSaveInfo = {};
        GMoviePlayer::Get()->Reset();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    GManager &M() { return mData->Manager(); }

    // A bit of everything the block carries.
    void Play() {
        // The ASSERT macros in here leave only Play when they fail, and the calling test goes on.
        GManager &m = M();
        // The sizes 40 and 3 differ on purpose: one record fills its 48 bytes exactly, the other
        // needs 5 bytes of padding to reach 16.
        auto *a = static_cast<uint8_t *>(m.AllocObjectStateBlock(0x1111, 40, true));
        auto *b = static_cast<uint8_t *>(m.AllocObjectStateBlock(0x2222, 3, true));
        ASSERT_TRUE(a && b);
        std::memset(a, 0xA1, 40);
        std::memset(b, 0xB2, 3);
        m.AllocObjectStateBlock(0x3333, 16, false); // a session block is not saved
        ASSERT_TRUE(m.SetTimer("heat", 4.5f));
        ASSERT_TRUE(m.SetTimer("roadblock", 9.0f));
        // 1.25 is below both intervals, so neither timer elapses and both are saved partly run.
        m.UpdateTimers(1.25f);
        // The two milestones get different marks, a state on one and a value on the other, so that
        // a test can tell which of the two was restored.
        m.GetMilestone(0)->mState = GMilestone::kState_Awarded;
        m.GetMilestone(1)->mRecordedValue = 2.5f;
        m.GetSpeedTrap(0)->mFlags = GSpeedTrap::kFlag_Completed;
        m.TrackValue("Bounty", 6.0f);
        // The first and last words of the array are set, and in word 0 the top and bottom bits, so
        // a part copied short or shifted would show.
        m.mHidingSpotFound[0] = 0x80000001u;
        m.mHidingSpotFound[15] = 0x12345678u;
        // One value is negative, so the sign has to survive the round trip as well.
        const int sms[] = {7, -3, 11};
        m.LoadSMSInfo(sms, 3);
        m.mFreeRoamStartMarker = Attrib::StringToKey("marker_a");
        m.mFreeRoamFromSafeHouseStartMarker = Attrib::StringToKey("marker_b");
        GCareer::sHubData[1] = {0x055DB9CAu,
                                GCareerItemSaveInfo::kFlag_Unlocked | GCareerItemSaveInfo::kFlag_Won, 4200};
        GCareer::sTierData[0].mHubsWon = 3;
        GCareer::sCareerSaveInfo.mModeRecords[2] = {5, 2};
        GCareer::sCareerSaveInfo.mDDayFlowDone = 1;
        // Two movies are queued and one is taken off, which leaves FMV03_BattleMachine in slot 0.
        GMoviePlayer::Get()->Queue("FMV02_Career_extro");
        GMoviePlayer::Get()->Queue("FMV03_BattleMachine");
        GMoviePlayer::Get()->PopMovie();
        mGame.mGripTrackRecordCount = 4;
        mGame.mEliteOrgUnlockFlags = 0x0F; // every organisation's elite tier
    }

    std::vector<uint8_t> Save(uint32_t size = GManager::kSaveBlockSize) {
        // The buffer starts as 0xEE, so a byte the writer should have zeroed but left alone is
        // visible. A failed write is only an EXPECT, because gtest's ASSERT macros cannot be used
        // in a function that returns a value.
        std::vector<uint8_t> block(size, 0xEE);
        EXPECT_TRUE(M().SerializeGameplayData(block.data(), size));
        return block;
    }

    std::unique_ptr<GameplayData> mData;
    GTorquewayGame mGame;
};

TEST_F(GSaveBlock, HeaderLayoutAndDigest) {
    const std::vector<uint8_t> block = Save();
    EXPECT_EQ(std::memcmp(block.data() + 16, "Game", 4), 0);
    EXPECT_EQ(U32(block, 20), SaveBlockKeys::kVersion);
    EXPECT_EQ(U32(block, 24), 0u) << "no persistent blocks";
    // All eight timer slots are written even though no timer has been set, so this part has a
    // fixed size of 8 * 32 = 256 bytes.
    EXPECT_EQ(U32(block, 28), 8u);
    EXPECT_EQ(U32(block, 32), static_cast<uint32_t>(M().mMilestoneTypeInfo.size()));
    EXPECT_EQ(U32(block, 36), 2u);
    EXPECT_EQ(U32(block, 40), 1u);
    EXPECT_EQ(U32(block, 44), 0u);
    EXPECT_EQ(U32(block, 48), 512u);
    EXPECT_EQ(U32(block, 52), 0u);
    EXPECT_EQ(U32(block, 56), 0u);
    for (size_t i = 60; i < 128; ++i)
        ASSERT_EQ(block[i], 0) << i;
    // The hash runs to the end of the buffer handed in, not to the end of the last part, so the
    // unused tail is covered too.
    MD5 md5;
    md5.Update(block.data() + 16, static_cast<int>(block.size() - 16));
    EXPECT_EQ(std::memcmp(block.data(), md5.GetRaw(), 16), 0);
    // With no persistent blocks the first timer's record starts at 128.
    M().SetTimer("first", 2.0f);
    const std::vector<uint8_t> timed = Save();
    float interval;
    // A timer record has its interval at 0, its running flag at 4 and its name at 12, which leaves
    // 20 of the 32 bytes for the name.
    std::memcpy(&interval, timed.data() + 128, 4);
    EXPECT_FLOAT_EQ(interval, 2.0f);
    EXPECT_STREQ(reinterpret_cast<const char *>(timed.data() + 128 + 12), "first");
    EXPECT_EQ(U32(timed, 128 + 4), 1u) << "running";
}

TEST_F(GSaveBlock, WrittenAndReadBackToTheSameStateAndBytes) {
    Play();
    const Snapshot before = Snapshot::Of(M());
    const std::vector<uint8_t> block = Save();
    // Two of Play's three state blocks are counted, as the session block is left out.
    EXPECT_EQ(U32(block, 24), 2u);
    EXPECT_EQ(U32(block, 56), 3u);

    // Everything changed, then the block read back.
    M().ResetAllGameplayData();
    // A timer under another name now runs, so the load has to replace existing timers and not
    // merely fill free slots.
    M().SetTimer("other", 1.0f);
    GCareer::ResetCareerData();
    GMoviePlayer::Get()->Reset();
    mGame.mGripTrackRecordCount = 0;
    mGame.mEliteOrgUnlockFlags = 0;
    // Guards the test itself: if the resets had changed nothing, the comparison after the load
    // would prove nothing.
    ASSERT_FALSE(Snapshot::Of(M()) == before);
    ASSERT_TRUE(M().DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_EQ(M().GetSaveBlockProblem(), nullptr);
    EXPECT_TRUE(Snapshot::Of(M()) == before);
    // Checked on its own because Snapshot does not hold these flags.
    EXPECT_EQ(mGame.mEliteOrgUnlockFlags, 0x0F);
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV03_BattleMachine");
    // Index 2 is the last byte of the 3-byte block, so its whole length came back.
    EXPECT_EQ(static_cast<uint8_t *>(M().GetObjectStateBlock(0x2222))[2], 0xB2);
    EXPECT_EQ(M().GetObjectStateBlock(0x3333), nullptr);
    const std::vector<uint8_t> again = Save();
    EXPECT_TRUE(again == block) << "the same state writes the same bytes";
}

TEST_F(GSaveBlock, VersionsBelowTheGamesAreRefusedNewerOnesRead) {
    Play();
    const std::vector<uint8_t> good = Save();
    // 12 is the lowest version accepted and there is no upper limit. The last case shows that the
    // comparison is unsigned: as a signed number 0xFFFFFFFF would be -1 and fall below 12.
    const struct {
        uint32_t version;
        bool read;
    } cases[] = {{0, false}, {11, false}, {12, true}, {13, true}, {0xFFFFFFFFu, true}};
    for (const auto &c : cases) {
        std::vector<uint8_t> block = good;
        PutU32(block, 20, c.version);
        Resign(block);
        // Cleared before each load as a marker: it returns to Play's 0x80000001 only if the block
        // was really applied.
        M().mHidingSpotFound[0] = 0;
        EXPECT_EQ(M().DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size())), c.read)
            << c.version;
        EXPECT_EQ(M().mHidingSpotFound[0], c.read ? 0x80000001u : 0u) << c.version;
    }
}

TEST_F(GSaveBlock, AnyByteChangedFromSixteenOnIsRefused) {
    Play();
    // A small block keeps every offset affordable; the full size is sampled.
    for (uint32_t size : {4096u, GManager::kSaveBlockSize}) {
        const std::vector<uint8_t> good = Save(size);
        // The small block has each of its 4096 - 16 = 4080 covered bytes tried. A step of 257 is
        // one more than a multiple of 16, so the samples at 16, 273, 530 and so on also move
        // through every position within a 16-byte line.
        const uint32_t step = size == 4096u ? 1u : 257u;
        std::vector<uint8_t> block = good;
        for (uint32_t at = 16; at < size; at += step) {
            block[at] ^= 0x01;
            ASSERT_FALSE(M().DeserializeGameplayData(block.data(), size)) << size << " @" << at;
            // Flipping the same bit again restores the byte, so each pass tests one change only.
            // The successful load at the end of the loop confirms that the block is whole again.
            block[at] ^= 0x01;
        }
        // The sampling may step over the last byte, so it is tried separately. It lies past the
        // final part, where only the digest can notice a change.
        block[size - 1] ^= 0x80;
        EXPECT_FALSE(M().DeserializeGameplayData(block.data(), size)) << "the zero tail";
        EXPECT_STREQ(M().GetSaveBlockProblem(), "the digest does not match");
        block[size - 1] ^= 0x80;
        EXPECT_TRUE(M().DeserializeGameplayData(block.data(), size));
    }
    // Bytes 0-15 are the digest itself.
    std::vector<uint8_t> block = Save();
    block[3] ^= 0x10;
    EXPECT_FALSE(M().DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
}

TEST_F(GSaveBlock, ARefusedBlockChangesNeitherStateNorBuffer) {
    Play();
    const std::vector<uint8_t> good = Save();
    // Taken from the undamaged block, as Layout would go astray on a false count. The lambdas in
    // the table copy this value, and the check on the next line confirms that Layout agrees with
    // the writer about where the career part starts.
    const uint32_t careerAt = Layout(good).career;
    ASSERT_EQ(good[careerAt], SaveBlockKeys::kCareerMagic);
    // Several counts are chosen so that count times record size overflows 32 bits: 0x08000000
    // timers * 32, 0x10000000 tracking records * 16 and 0x40000000 messages * 4 all come to 0. A
    // persistent size of 0xFFFFFFF8 plus its 8-byte header does the same. A bounds check on the
    // wrapped product would accept them, so the loader has to compare without overflow.
    const struct {
        const char *what;
        // Left null for the case that passes a shorter size instead of altering bytes.
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *problem;
    } cases[] = {
        {"short", nullptr, "the block is shorter than its header"},
        {"magic", [](auto &b) { PutU32(b, 16, 0x656D6148); }, "the tag is not \"Game\""},
        {"persistent count", [](auto &b) { PutU32(b, 24, 5000); },
         "an object-state block runs past the block"},
        {"persistent size", [](auto &b) { PutU32(b, 128 + 48 + 4, 0xFFFFFFF8u); },
         "an object-state block runs past the block"},
        {"timer count", [](auto &b) { PutU32(b, 28, 0x08000000u); }, "the timers run past the block"},
        {"tracking count", [](auto &b) { PutU32(b, 32, 0x10000000u); },
         "the milestone tracking records run past the block"},
        {"milestone count", [](auto &b) { PutU32(b, 36, 4000); }, "the milestones run past the block"},
        {"speed-trap count", [](auto &b) { PutU32(b, 40, 0xFFFFFFFFu); },
         "the speed traps run past the block"},
        {"message count", [](auto &b) { PutU32(b, 56, 0x40000000u); },
         "the pending messages run past the block"},
        {"tier count", [careerAt](auto &b) { PutU32(b, careerAt + 224, 200); },
         "the tier count runs past the career data"},
        {"race-day count", [careerAt](auto &b) { PutU32(b, careerAt + 256, 300); },
         "the race-day count runs past the career data"},
        {"movie count", [careerAt](auto &b) { PutU32(b, careerAt + 288, 700); },
         "the movie list runs past the career data"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> block = good;
        uint32_t size = static_cast<uint32_t>(block.size());
        if (c.damage) {
            c.damage(block);
            Resign(block);
        } else {
            // One byte less than the 128-byte header.
            size = 127;
        }
        // Copied after the damage and the new digest, so the last comparison shows only what the
        // read itself did to the buffer.
        const std::vector<uint8_t> sent = block;
        const Snapshot before = Snapshot::Of(M());
        EXPECT_FALSE(M().DeserializeGameplayData(block.data(), size)) << c.what;
        EXPECT_STREQ(M().GetSaveBlockProblem(), c.problem) << c.what;
        EXPECT_TRUE(Snapshot::Of(M()) == before) << c.what;
        EXPECT_TRUE(block == sent) << c.what;
    }
}

TEST_F(GSaveBlock, ABlockThatDoesNotFitIsNotWrittenPastItsEnd) {
    Play();
    // Short of a header, short of the persistent blocks, short of the career part.
    for (uint32_t size : {0u, 100u, 127u, 150u, 700u, 1200u}) {
        // The 64 extra bytes belong to the buffer but not to the size passed in, so a write past
        // the end lands on the 0xEE guard, where the loop below finds it.
        std::vector<uint8_t> buffer(size + 64, 0xEE);
        EXPECT_FALSE(M().SerializeGameplayData(buffer.data(), size)) << size;
        for (size_t i = size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << size << " @" << i;
    }
    // The career part may not outgrow its budget.
    GCareer::sHubData.assign(300, GCareerItemSaveInfo{1, 0, 0});
    // This block has the full size, which holds Play's state with two hubs, so the 300 hubs alone
    // cause the refusal.
    std::vector<uint8_t> block(GManager::kSaveBlockSize);
    EXPECT_FALSE(M().SerializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
}

TEST_F(GSaveBlock, RecordsAndMarkersWithoutAMatchAreSkipped) {
    Play();
    std::vector<uint8_t> block = Save();
    const uint32_t milestonesAt = Layout(block).milestones;
    const uint32_t markersAt = Layout(block).markers;
    // The first saved milestone names a challenge the data no longer has.
    const uint32_t gone = Attrib::StringToKey("goal_gone");
    // The key is the second word of a 20-byte milestone record. It must be read before the next
    // line overwrites it, because the final loop uses it to find the milestone that lost its
    // record.
    const uint32_t firstKey = U32(block, milestonesAt + 4);
    PutU32(block, milestonesAt + 4, gone);
    PutU32(block, markersAt, Attrib::StringToKey("no_such_marker"));
    Resign(block);
    // Any value other than 0 will do, so that the 0 after the load can only come from the reset.
    M().mFreeRoamStartMarker = 99;
    ASSERT_TRUE(M().DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_EQ(M().mFreeRoamStartMarker, 0u) << "reset, and the stored key names nothing";
    EXPECT_EQ(M().mFreeRoamFromSafeHouseStartMarker, Attrib::StringToKey("marker_b"));
    // Play left the first milestone awarded in memory as well. That it is no longer awarded shows
    // that the load resets the milestones to their collections before it applies the records whose
    // keys match.
    for (unsigned int i = 0; i < M().GetNumMilestones(); ++i) {
        const GMilestone *g = M().GetMilestone(i);
        if (g->mChallengeKey == firstKey)
            EXPECT_NE(g->mState, GMilestone::kState_Awarded) << "back to its collection's state";
        else
            EXPECT_FLOAT_EQ(g->mRecordedValue, 2.5f) << "the other keeps its saved state";
    }
}

TEST_F(GSaveBlock, CareerPartWithAnotherMagicResetsTheCareerAndTheRestLoads) {
    Play();
    std::vector<uint8_t> block = Save();
    const uint32_t careerAt = Layout(block).career;
    // Only the first byte of the career part changes. Unlike a count that runs too far, a
    // different magic does not refuse the block: the load still returns true.
    block[careerAt] = 205;
    Resign(block);
    M().mHidingSpotFound[15] = 0;
    ASSERT_TRUE(M().DeserializeGameplayData(block.data(), static_cast<uint32_t>(block.size())));
    EXPECT_EQ(M().mHidingSpotFound[15], 0x12345678u);
    EXPECT_EQ(GCareer::sHubData[1].mFlags, 0u) << "reset";
    // The reset clears a hub's progress but leaves the record in the table.
    EXPECT_EQ(GCareer::sHubData[1].mCollection, 0x055DB9CAu) << "the record keeps its key";
    EXPECT_EQ(GCareer::sCareerSaveInfo.mDDayFlowDone, 0u);
}

} // namespace

// The career file's own records: the career record with its messages and
// tips, markers, unlocks and the race-day counters, saved, defaulted and
// read back; stored counts the readers refuse or cut; the bit field.
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/DataLogic/UnlockSystem.hpp"
#include "Database/FEBitField.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/DALSupport.hpp"

using namespace Qiv::Memcard;
using FE::Career::FECareer;

namespace {

// Owns the bytes of one save file. They come from the aligned form of new and must go back through
// the matching delete; a copy would free them twice. The bytes are not cleared, so generate a file
// before reading.
struct Body {
    explicit Body(unsigned int size) : mSize(size) {
        mBytes = static_cast<char *>(::operator new(size, std::align_val_t(16)));
    }
    ~Body() { ::operator delete(mBytes, std::align_val_t(16)); }
    Body(const Body &) = delete;
    Body &operator=(const Body &) = delete;
    unsigned int mSize;
    char *mBytes;
};

char *Boundary(char *body, char *p) {
    // Rounds the distance from the start of the body up to a multiple of 16: 12 becomes 16, and 16
    // stays 16. Because the body itself is aligned to 16, the address is aligned too.
    return body + ((p - body + 15) & ~15);
}

// The record chunk of a name in a body, or null.
char *Record(char *body, const char *name, int count) {
    // Each of the count chunks is 12 bytes of header and then size bytes of payload, so 12 + size
    // leads to the next one. Count must not exceed the records written, or the walk would read
    // past them.
    char *chunk = body + kBodyFirstRecordOffset;
    for (int i = 0; i < count; ++i) {
        uint32_t id;
        int32_t size;
        std::memcpy(&id, chunk, 4);
        std::memcpy(&size, chunk + 4, 4);
        if (id == bStringHash(name))
            return chunk;
        chunk += 12 + size;
    }
    return nullptr;
}

// The payload of the record's n-th value, when every value before it is an int.
char *IntValue(char *body, char *record, int n) {
    // An int value takes 16 bytes, 12 of header and 4 of payload. For n = 7 the payload therefore
    // lies 16 * 7 + 12 = 124 bytes after the first boundary. A float or text before it would make
    // this wrong.
    return Boundary(body, record + 12) + 16 * n + 12;
}

void Poke(char *p, int32_t v) {
    std::memcpy(p, &v, 4);
}

// A record that writes the values it is given, under another record's name,
// listed in no file of the game.
struct Script : IMemcardSavable {
    // mLength is the number of bytes to store, which may be more than the text has.
    struct Text {
        std::string mText;
        int mLength;
    };
    using Value = std::variant<int, float, Text>;
    // The name supplies the hash by which a reader finds its record, so a Script named "FECareer"
    // is read by the real career record.
    explicit Script(const char *name) : IMemcardSavable(name, 2) {}
    void SaveData(int) override {
        for (const Value &v : mValues) {
            if (const int *i = std::get_if<int>(&v))
                WriteIntToChunk(*i, 0);
            else if (const float *f = std::get_if<float>(&v))
                WriteFloatToChunk(*f, 0);
            else {
                // The buffer is filled with zeros up to the stored length. Text{"01", 32} gives
                // two characters and 30 zero bytes, and a text longer than its length is cut.
                std::vector<char> text(static_cast<size_t>(std::get<Text>(v).mLength), 0);
                std::memcpy(text.data(), std::get<Text>(v).mText.data(),
                            std::min(text.size(), std::get<Text>(v).mText.size()));
                WriteStringToChunk(text.data(), std::get<Text>(v).mLength, 0);
            }
        }
    }
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}
    std::vector<Value> mValues;
};

// A small body over a list of the test's own.
struct File : MemcardSavableImpl {
    // Saves and loads the records of one list without a header of its own. A body for it needs at
    // least the 65536 bytes that GetSaveSize reports.
    explicit File(SavableList *list) : MemcardSavableImpl(list) {}
    unsigned int GetHeaderSize() const override { return 0; }
    unsigned int GetSaveSize() const override { return 65536; }
    int GetSaveType() const override { return 1; }
};

// The list holds the pointer, not a copy, so the record has to outlive it.
SavableList ListOf(IMemcardSavable *record) {
    SavableList list{};
    list.Add(record);
    return list;
}

// The values of a career record as this game writes them, with count
// messages.
std::vector<Script::Value> CareerValues(int count) {
    // Three values and then five cars of four values each fill the indexes 0 to 22. The next six
    // follow from 23, which puts the message count at index 28; a case below overwrites it there.
    std::vector<Script::Value> v = {0x1001, 1, 2};
    for (int s = 0; s < 5; ++s) {
        v.push_back(0x2000 + s);
        v.push_back(0x3000 + s);
        v.push_back(0x4000 + s);
        v.push_back(100.5f + static_cast<float>(s));
    }
    for (int x : {0x3F5, 7, 12345, 678, -1234, count})
        v.push_back(x);
    // Each message is three values: handle, flags and sort order. Message 149 gets the sort order
    // 2149, and a 151st would start again at handle 0 with 2150.
    for (int i = 0; i < count; ++i) {
        v.push_back(i % 150);
        v.push_back(i % 3);
        v.push_back(2000 + i);
    }
    // These come after the messages, so a reader that stops at 150 messages without passing over
    // the surplus would take message values for them.
    for (int x : {321, 0x5A, 3, 4, static_cast<int>(0xABCDEF01)})
        v.push_back(x);
    v.push_back(Script::Text{"01", 32});
    v.push_back(0x8004);
    return v;
}

// A race-day record of one slot with events: total, count, slot, the
// record's values, the event count and each event's key and laps.
std::vector<Script::Value> RaceDayValues(int slot, int events) {
    // The second value is the number of slots that follow, the third the index of this one.
    std::vector<Script::Value> v = {4, 1, slot};
    for (int i = 0; i < 13; ++i)
        v.push_back(i);
    v.push_back(Script::Text{"guid", 21});
    v.push_back(Script::Text{"My race day", 32});
    // The count is followed by two values per event, so dropping the last two values leaves a
    // count of 3 with only two events behind it.
    v.push_back(events);
    for (int e = 0; e < events; ++e) {
        v.push_back(0x100 + e);
        v.push_back(2);
    }
    return v;
}

// Works on the game's single career, marker and unlock objects, which are shared with other tests.
// TearDown therefore puts them back to their defaults.
class CareerFile : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        mCareer = FECareer::sInstance;
        mMarkers = FEMarkerManager::sInstance;
        mUnlocks = UnlockSystem::sInstance;
        // The abort flag is static and would carry over from one test to another, so it is cleared
        // both before and after each test.
        IMemcardSavable::sAbortLoad = false;
    }
    void TearDown() override {
        mCareer->Default();
        mMarkers->Default();
        mUnlocks->ResetUnlocks();
        // These two fields are set back by hand, apart from the call to Default().
        mCareer->CrewCarStyleTargetCar = 0;
        mCareer->mRepairMarkers[0] = 0;
        IMemcardSavable::sAbortLoad = false;
    }
    // Distinct values in every saved field of the career record.
    void FillCareer() {
        FECareer &c = *mCareer;
        c.CurrentCar[0] = 0x1001;
        c.mHubEnteredFromCarSelect = true;
        auto &hub = c.mHubCarInfoStruct[FE::Career::HUBTYPE_CAREER];
        // Only the career hub and the first player are filled, because the other hub type and the
        // second player are not part of the save.
        hub.mBackupCarType[0] = 2;
        for (int s = 0; s < 5; ++s) {
            hub.mCarHandle[s][0] = 0x2000u + static_cast<uint32_t>(s);
            hub.mCarNameHash[s][0] = 0x3000u + static_cast<uint32_t>(s);
            hub.mCarManuLogoHash[s][0] = 0x4000u + static_cast<uint32_t>(s);
            hub.mCarResaleValue[s][0] = 100.5f + static_cast<float>(s);
        }
        c.SpecialFlags = 0x3F5;
        c.CurrentBin = 7;
        c.CurrentCash = 12345;
        c.CareerRep = 678;
        c.AdaptiveDifficulty = -1234;
        // The handles run backwards from 149 and the flags are 4 to 6, so no message equals its
        // default, whose handle is i or 255 and whose flags are 0 or 2.
        for (int i = 0; i < FECareer::kNumMessages; ++i)
            c.SMSMessages[i] = {static_cast<uint8_t>(149 - i), static_cast<uint8_t>(i % 3 + 4),
                                static_cast<uint16_t>(2000 + i)};
        c.SMSSortOrder = 321;
        c.TutorialFlags = 0x5A;
        c.TimesShowenControllerConfigLoadingScreen = 3;
        c.mCareerFeLocation = 4;
        c.mCurrentHub = 0xABCDEF01;
        c.SetCareerName("01");
        c.mEasterEggs = 0x8004;
    }
    MemcardCareer mFile;
    FECareer *mCareer = nullptr;
    FEMarkerManager *mMarkers = nullptr;
    UnlockSystem *mUnlocks = nullptr;
};

TEST_F(CareerFile, EverySavedValueComesBackAndTheUnsavedOnesStay) {
    FillCareer();
    mCareer->SetLoadingTipFlag(5);
    for (auto m : {FEMarkerManager::MARKER_FREEREPAIR, FEMarkerManager::MARKER_ADD_IMPOUND_BOX,
                   FEMarkerManager::MARKER_REDUCE_HEAT})
        mMarkers->AddPlayerMarker(m, 0, 0, FEMarkerManager::BASKET_GENERAL);
    mMarkers->SetWinSelectedMarker({{FEMarkerManager::MARKER_CASH, 1500, 7}, 2, 0xFEED});
    // The ids are not in ascending order, so the check after the load shows that the order of
    // unlocking is kept.
    for (UPID id : {0x11u, 0x33u, 0x22u})
        mUnlocks->Unlock(id);
    DALTest::EnsureProfile().SetNumRaceDaySavesTotal(4);
    // Copies of the hub and the messages are taken now, because Default() below overwrites the
    // originals that the loaded values are compared with.
    const FE::Career::HubCarInfoStruct saved = mCareer->mHubCarInfoStruct[0];
    std::vector<FE::Career::SMSMessage> messages(mCareer->SMSMessages, mCareer->SMSMessages + 150);

    Body body(MemcardCareer::kSaveSize);
    ASSERT_GT(mFile.GenerateSavableData(body.mBytes), 0);
    // The second unlock is no longer new.
    char *unlocks = Record(body.mBytes, "UnlockSystem", CareerSavables().size());
    ASSERT_NE(unlocks, nullptr);
    // The unlock record begins with four ints, and then each unlock has its id and its new flag.
    // The flag of the second one is value 4 + 3.
    Poke(IntValue(body.mBytes, unlocks, 4 + 3), 0);

    // All four holders are emptied before the load; otherwise a field that the load skipped would
    // still have its old value and pass.
    mCareer->Default();
    mMarkers->Default();
    mUnlocks->ResetUnlocks();
    DALTest::EnsureProfile().SetNumRaceDaySavesTotal(0);
    EXPECT_EQ(mCareer->CurrentCash, 10000) << "defaulted";
    // Not saved, so a load keeps them: the other hub type, the second
    // player, split-screen settings, repair markers.
    mCareer->mHubCarInfoStruct[FE::Career::HUBTYPE_NONCAREER].mCarHandle[0][0] = 0x7777;
    mCareer->mHubCarInfoStruct[FE::Career::HUBTYPE_CAREER].mCarHandle[0][1] = 0x8888;
    mCareer->CrewCarStyleTargetCar = 99;
    mCareer->mRepairMarkers[0] = 3;

    PrintCapture print;
    mFile.LoadSavableData(body.mBytes, 0);
    EXPECT_NE(print.Get().find("TOTAL SAVABLES LOADED"), std::string::npos) << print.Get();
    const FECareer &c = *mCareer;
    EXPECT_EQ(c.CurrentCar[0], 0x1001u);
    EXPECT_TRUE(c.mHubEnteredFromCarSelect);
    EXPECT_EQ(c.mHubCarInfoStruct[0].mBackupCarType[0], 2);
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(c.mHubCarInfoStruct[0].mCarHandle[s][0], saved.mCarHandle[s][0]) << s;
        EXPECT_EQ(c.mHubCarInfoStruct[0].mCarNameHash[s][0], saved.mCarNameHash[s][0]) << s;
        EXPECT_EQ(c.mHubCarInfoStruct[0].mCarManuLogoHash[s][0], saved.mCarManuLogoHash[s][0]) << s;
        EXPECT_EQ(c.mHubCarInfoStruct[0].mCarResaleValue[s][0], saved.mCarResaleValue[s][0]) << s;
    }
    EXPECT_EQ(c.mHubCarInfoStruct[FE::Career::HUBTYPE_NONCAREER].mCarHandle[0][0], 0x7777u) << "kept";
    EXPECT_EQ(c.mHubCarInfoStruct[FE::Career::HUBTYPE_CAREER].mCarHandle[0][1], 0x8888u) << "kept";
    EXPECT_EQ(c.SpecialFlags, 0x3F5u);
    EXPECT_EQ(c.CurrentBin, 7);
    EXPECT_EQ(c.CurrentCash, 12345);
    EXPECT_EQ(c.CareerRep, 678);
    EXPECT_EQ(c.AdaptiveDifficulty, -1234);
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(c.SMSMessages[i].Handle, messages[i].Handle) << i;
        EXPECT_EQ(c.SMSMessages[i].Flags, messages[i].Flags) << i;
        EXPECT_EQ(c.SMSMessages[i].SortOrder, messages[i].SortOrder) << i;
    }
    EXPECT_EQ(c.SMSSortOrder, 321);
    EXPECT_EQ(c.TutorialFlags, 0x5A);
    EXPECT_EQ(c.TimesShowenControllerConfigLoadingScreen, 3);
    EXPECT_EQ(c.mCareerFeLocation, 4);
    EXPECT_EQ(c.mCurrentHub, 0xABCDEF01u);
    char name[40];
    c.GetCareerName(name, sizeof name);
    EXPECT_EQ(std::string(name), "01");
    EXPECT_EQ(c.mEasterEggs, 0x8004u);
    EXPECT_EQ(c.GetLoadingTipFlag(5), 0) << "tips are not saved";
    EXPECT_EQ(c.CrewCarStyleTargetCar, 99u);
    EXPECT_EQ(c.mRepairMarkers[0], 3);

    using M = FEMarkerManager;
    EXPECT_EQ(mMarkers->GetPlayerMarkers(),
              (std::vector<M::ePossibleMarker>{M::MARKER_FREEREPAIR, M::MARKER_ADD_IMPOUND_BOX,
                                               M::MARKER_REDUCE_HEAT}));
    const M::WinScreenSelectedMarker &win = mMarkers->GetWinSelectedMarker();
    EXPECT_EQ(win.mMarkerSelected.markerType, M::MARKER_CASH);
    EXPECT_EQ(win.mMarkerSelected.param1, 1500u);
    EXPECT_EQ(win.mMarkerSelected.param2, 7u);
    EXPECT_EQ(win.mIndex, 2);
    EXPECT_EQ(win.mTextureHash, 0xFEEDu);

    ASSERT_EQ(mUnlocks->GetUnlockableCount(), 3);
    const UPID order[] = {0x11, 0x33, 0x22};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mUnlocks->GetUnlockable(i).Id, order[i]);
        // The second unlock had its flag set to 0 in the file, while the other two are still new.
        EXPECT_EQ(mUnlocks->GetUnlockable(i).IsNew, i != 1) << i;
    }
    EXPECT_EQ(DALTest::EnsureProfile().GetNumRaceDaySavesTotal(), 4);
}

TEST_F(CareerFile, StoredCountsAreCutOrRefused) {
    // Each case is written by a Script and read by the real record of the same name. loads tells
    // whether the reader accepts it: a surplus of messages or unlocks is cut, but a count that the
    // values do not cover, a negative count or a slot outside 0 to 4 aborts the load.
    struct Case {
        const char *what;
        const char *record;
        std::vector<Script::Value> values;
        bool loads;
    } cases[] = {
        {"151 messages keep 150", "FECareer", CareerValues(151), true},
        {"a message count running past the record", "FECareer",
         [] {
             auto v = CareerValues(150);
             // Index 28 is the message count, so the record claims 100,000 messages and holds 150.
             v[28] = 100000;
             return v;
         }(),
         false},
        {"six race-day slots", "CustomRaceDayMemcard", {4, 6}, false},
        {"race-day slot 5", "CustomRaceDayMemcard", RaceDayValues(5, 3), false},
        {"race-day slot 4 with three events", "CustomRaceDayMemcard", RaceDayValues(4, 3), true},
        {"race-day events past the record", "CustomRaceDayMemcard",
         [] {
             auto v = RaceDayValues(4, 3);
             // Takes away the key and laps of the third event while the count still says three.
             v.resize(v.size() - 2);
             return v;
         }(),
         false},
        {"no race-day slot", "CustomRaceDayMemcard", {4, 0}, true},
        {"a negative unlock count", "UnlockSystem", {-1, 0, 0, 0}, false},
        {"1,001 unlocks keep 1,000", "UnlockSystem",
         [] {
             std::vector<Script::Value> v = {1001, 0, 0, 0};
             // Ids 1 to 1001, each marked new. The last is one more than the system keeps, so 1001
             // must be the id that is missing afterwards.
             for (int i = 1; i <= 1001; ++i) {
                 v.push_back(i);
                 v.push_back(1);
             }
             return v;
         }(),
         true},
        {"a marker count past the record", "MarkerSystem", {1000, 15, 15}, false},
    };
    for (const Case &k : cases) {
        Script script(k.record);
        script.mValues = k.values;
        SavableList writer = ListOf(&script);
        Body body(65536);
        ASSERT_GT(File(&writer).GenerateSavableData(body.mBytes), 0) << k.what;
        IMemcardSavable *target = nullptr;
        // The record is found by its hash in the game's own list, then put alone into a reader
        // list, so the one record in the body meets the one that should read it.
        for (int i = 0; i < CareerSavables().size(); ++i)
            if (CareerSavables()[i]->mNameHash == bStringHash(k.record))
                target = CareerSavables()[i];
        ASSERT_NE(target, nullptr) << k.what;
        SavableList reader = ListOf(target);
        // A value found in neither the script nor the defaults, so 12345 afterwards can only come
        // from the load.
        mCareer->CurrentCash = 1;
        PrintCapture print;
        File(&reader).LoadSavableData(body.mBytes, 0);
        // Both sides are truth values: the load must be free of an abort message exactly when the
        // case is expected to load.
        EXPECT_EQ(print.Get().find("Aborting load") == std::string::npos, k.loads) << k.what << print.Get();
        if (k.loads && target == mUnlocks) {
            EXPECT_EQ(mUnlocks->GetUnlockableCount(), UnlockSystem::kMaxUnlockables) << k.what;
            EXPECT_FALSE(mUnlocks->IsUnlocked(1001)) << k.what;
        }
        if (k.loads && target == mCareer) {
            EXPECT_EQ(mCareer->CurrentCash, 12345) << k.what;
            EXPECT_EQ(mCareer->SMSMessages[149].SortOrder, 2149) << k.what;
            EXPECT_EQ(mCareer->mEasterEggs, 0x8004u) << "read after the surplus: " << k.what;
        }
        script.mValues.clear();
    }
}

TEST_F(CareerFile, LoadedMarkersKeepTheirKindsAndTheFreeRepairCap) {
    // The first value is the marker count. It is only known after the two loops and is filled in
    // then; n ends at 5 + 30 = 35.
    std::vector<Script::Value> values = {0};
    int n = 0;
    // 0, 20 and -3 are no markers that a player can hold and are passed over without aborting the
    // load; 15 and 13 are kept.
    for (int m : {0, 15, 20, -3, 13}) {
        values.push_back(m);
        ++n;
    }
    for (int i = 0; i < 30; ++i, ++n)
        values.push_back(FEMarkerManager::MARKER_FREEREPAIR);
    values[0] = n;
    // The chosen marker of the win screen: 99 is an unknown kind and becomes MARKER_NONE, but the
    // values after it are still read, as the texture hash 4 shows.
    for (int w : {99, 1, 2, 3, 4})
        values.push_back(w);
    Script script("MarkerSystem");
    script.mValues = values;
    SavableList writer = ListOf(&script);
    SavableList reader = ListOf(mMarkers);
    Body body(65536);
    ASSERT_GT(File(&writer).GenerateSavableData(body.mBytes), 0);
    File(&reader).LoadSavableData(body.mBytes, 0);
    // At least thirty free-repair markers are in the record, more than the cap, and the reader
    // keeps only kMaxFreeMarkers of them.
    EXPECT_EQ(mMarkers->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR), FEMarkerManager::kMaxFreeMarkers);
    EXPECT_EQ(mMarkers->GetNumMarkers(FEMarkerManager::MARKER_ADD_IMPOUND_BOX), 1);
    EXPECT_EQ(mMarkers->GetPlayerMarkers().size(), 26u) << "0, 20 and -3 skipped";
    EXPECT_EQ(mMarkers->GetWinSelectedMarker().mMarkerSelected.markerType, FEMarkerManager::MARKER_NONE);
    EXPECT_EQ(mMarkers->GetWinSelectedMarker().mTextureHash, 4u);
}

TEST_F(CareerFile, TheDefaultsOfTheCareerRecord) {
    // Starting from a filled record makes Default() overwrite each field; a fresh one might
    // already have the right values.
    FillCareer();
    mCareer->Default();
    EXPECT_EQ(mCareer->CurrentCar[0], FECareer::kNoCar);
    EXPECT_EQ(mCareer->GetCarHandle(0, FE::Career::HUBTYPE_CAREER, FE::Career::INT_SPEED_CAR),
              FECareer::kNoCar);
    EXPECT_EQ(mCareer->GetBackupCarType(1, FE::Career::HUBTYPE_NONCAREER), 5);
    EXPECT_EQ(mCareer->CurrentCash, gStartingCash);
    EXPECT_EQ(mCareer->SpecialFlags, 0u);
    EXPECT_EQ(mCareer->mEasterEggs, 0u);
    // Messages the language has no text for are 255 and never tips.
    for (int i = 0; i < FECareer::kNumMessages; ++i) {
        const FE::Career::SMSMessage &m = mCareer->SMSMessages[i];
        const bool text = Localize::DoesStringExist(FE::String::HashString("SMS_MESSAGE_%03d", i));
        EXPECT_EQ(m.Handle, text ? i : 255) << i;
        // Messages 30 to 70 that have a text get flag 2; the rest get 0. The test asks the
        // language table itself, so it holds whichever texts are loaded.
        EXPECT_EQ(m.Flags, text && i >= 30 && i <= 70 ? 2 : 0) << i;
    }
    FE::Career::SMSMessage m;
    // IsTip goes by the handle: 30 is the first tip, and 71 is the first number past the last one.
    m.Handle = 30;
    EXPECT_TRUE(m.IsTip());
    m.Handle = 71;
    EXPECT_FALSE(m.IsTip());
    EXPECT_EQ(m.GetMsgHash(), bStringHash("SMS_MESSAGE_071"));
}

TEST_F(CareerFile, HubCarsDamageMapsAndSplitScreenIndexes) {
    FECareer &c = *mCareer;
    c.SetCarHandle(0x1234, 1, FE::Career::HUBTYPE_NONCAREER, FE::Career::INT_BACKUP_CAR);
    EXPECT_EQ(c.GetCarHandle(1, FE::Career::HUBTYPE_NONCAREER, FE::Career::INT_BACKUP_CAR), 0x1234u);
    // Name and resale value are set by hand for the backup car, index 4, of the second player.
    // Storing kNoCar in the next step must clear them as well.
    c.mHubCarInfoStruct[1].mCarNameHash[4][1] = 9;
    c.mHubCarInfoStruct[1].mCarResaleValue[4][1] = 9.0f;
    c.SetCarHandle(FECareer::kNoCar, 1, FE::Career::HUBTYPE_NONCAREER, FE::Career::INT_BACKUP_CAR);
    EXPECT_EQ(c.GetCarNameHash(1, FE::Career::HUBTYPE_NONCAREER, FE::Career::INT_BACKUP_CAR), 0u);
    EXPECT_EQ(c.GetCarResaleValue(1, FE::Career::HUBTYPE_NONCAREER, FE::Career::INT_BACKUP_CAR), 0.0f);
    // Out of range: ignored, neutral values.
    c.SetCarHandle(5, 2, FE::Career::HUBTYPE_CAREER, FE::Career::INT_GRIP_CAR);
    EXPECT_EQ(c.GetCarHandle(2, FE::Career::HUBTYPE_CAREER, FE::Career::INT_GRIP_CAR), FECareer::kNoCar);
    EXPECT_EQ(c.GetCarHandle(0, FE::Career::HUBTYPE_CAREER, FE::Career::INT_INVALID_CARTYPE),
              FECareer::kNoCar);
    // Hub type 2 is one past the last, and the answer is 5, the same as the default backup type.
    EXPECT_EQ(c.GetBackupCarType(0, static_cast<FE::Career::eHubType>(2)), 5);
    EXPECT_EQ(c.GetSSPlayerPort(2), 0);

    // The getter writes too: a car that is not in the map is entered as repaired, so even reading
    // makes the map grow.
    EXPECT_EQ(c.GetCustomHubDamageInfo(0x55, 1), VehicleDB::DAMAGE_REPAIRED);
    EXPECT_EQ(c.mCustomHubDamageInfoMap[1].count(0x55), 1u) << "a car asked for is entered";
    c.SetCustomHubDamageInfo(0x56, 0, VehicleDB::DAMAGE_LEVEL2);
    // Level 4 lies outside the damage levels, so the call is ignored and 0x57 gets no entry.
    c.SetCustomHubDamageInfo(0x57, 0, static_cast<VehicleDB::eCarDamageLevel>(4));
    EXPECT_EQ(c.GetCustomHubDamageInfo(0x56, 0), VehicleDB::DAMAGE_LEVEL2);
    EXPECT_EQ(c.mCustomHubDamageInfoMap[0].count(0x57), 0u);
    // -1 stands for both players' maps.
    c.ClearCustomHubDamageInfo(-1);
    EXPECT_TRUE(c.mCustomHubDamageInfoMap[0].empty() && c.mCustomHubDamageInfoMap[1].empty());

    c.SetSSEventsPlayed(31);
    // Events 0 to 31 have a flag; 32 is ignored when set and reads as false.
    c.SetSSEventsPlayed(32);
    EXPECT_TRUE(c.GetSSEventsPlayed(31));
    EXPECT_FALSE(c.GetSSEventsPlayed(32));
    // The flag is kept per event and second index, so setting it for 1 leaves 2 unset.
    c.SetSSEventsNoCars(3, 1);
    EXPECT_TRUE(c.GetSSEventsNoCars(3, 1));
    EXPECT_FALSE(c.GetSSEventsNoCars(3, 2));
    c.ClearSSHubSettings();
    EXPECT_FALSE(c.GetSSEventsPlayed(31));
    EXPECT_EQ(c.ssEventIndexToBeLocked, -1);
}

TEST_F(CareerFile, ACareerNameFillingItsBytesIsReadTerminated) {
    // The first 32 characters fill the stored name completely and "tail" is dropped, so no
    // terminator is stored. Code reading mCareerName directly must stop at 32 bytes; GetCareerName
    // adds the terminator to its output.
    mCareer->SetCareerName("0123456789abcdef0123456789ABCDEFtail");
    EXPECT_EQ(std::memcmp(mCareer->mCareerName, "0123456789abcdef0123456789ABCDEF", 32), 0);
    char out[64];
    mCareer->GetCareerName(out, sizeof out);
    EXPECT_EQ(std::string(out), "0123456789abcdef0123456789ABCDEF");
    // Four bytes take three characters and the terminator.
    char small[4];
    mCareer->GetCareerName(small, sizeof small);
    EXPECT_EQ(std::string(small), "012");
}

TEST(BitField, BitsLiveEightToAByteAndOutsideIndexesDoNothing) {
    FEBitField<66> f;
    // 66 bits need eight full bytes and a ninth for the last two.
    EXPECT_EQ(f.GetNumBitChunks(), 9);
    for (int i : {0, 8, 65}) {
        EXPECT_EQ(f.Test(i), 0) << i;
        f.Set(i);
        EXPECT_EQ(f.Test(i), 1) << i;
        EXPECT_EQ(f.mBitChunks[i / 8] & (1 << (i % 8)), 1 << (i % 8)) << i;
    }
    // Bit 65 lies in byte 65 / 8 = 8 at position 65 % 8 = 1, so that byte holds 1 << 1 = 2.
    EXPECT_EQ(f.mBitChunks[8], 2);
    const FEBitField<66> before = f;
    for (int i : {-1, 66, 1000}) {
        // 66 would still fall inside the ninth byte, at position 2, so only the range check keeps
        // it out; the comparison with the earlier copy would show a stray bit there.
        f.Set(i);
        EXPECT_EQ(f.Test(i), 0) << i;
    }
    EXPECT_EQ(std::memcmp(before.mBitChunks, f.mBitChunks, sizeof f.mBitChunks), 0);
    f.ClearAll();
    EXPECT_EQ(f.Test(65), 0);
}

} // namespace

// The profile and career files: their record lists, user headers, names,
// the icon description, and loads through the header and the body's checks.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Misc/DigitalSig.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Speech/PersistantSpeechData.hpp"
#include "Support/DALSupport.hpp"
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"

using namespace Qiv::Memcard;

namespace {

// Copied with memcpy because an offset into a char buffer need not be aligned for a 32-bit read,
// and a cast pointer would break the aliasing rules.
uint32_t U32(const char *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float F32(const char *p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Walks the records of a body. Each begins with 12 bytes, the hash at 0 and the payload size at 4,
// and the size leaves those 12 out: a payload of 20 puts the next record 32 bytes on. Nothing
// checks the end of the buffer, so count must not exceed the records written.
std::vector<uint32_t> ChunkHashes(const char *body, int count) {
    std::vector<uint32_t> hashes;
    const char *chunk = body + kBodyFirstRecordOffset;
    for (int i = 0; i < count; ++i) {
        hashes.push_back(U32(chunk));
        int32_t size;
        std::memcpy(&size, chunk + 4, 4);
        chunk += 12 + size;
    }
    return hashes;
}

// Works on the shared profile and the shared file objects of JyxMemcardInterface, so names, flags
// and entries have to be cleared after each test.
class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureMemcard();
        mProfile = UserProfile::spUserProfiles[0];
        mProfile->SetName("Marlo");
        mFiles = JyxMemcardInterface::sInstance;
        // A static flag that a refused load sets. It is cleared here so that a test sees only the
        // result of its own loads.
        IMemcardSavable::sAbortLoad = false;
    }
    void TearDown() override {
        mFiles->mProfile.OnExitFlow();
        mFiles->mCareer.OnExitFlow();
        mFiles->mProfile.mLoaded = mFiles->mProfile.mSaved = false;
        // Entries on this list count as used career slots, so any left behind would change the
        // name that InitCareerFileName picks next.
        MemcardManager::spInstance->OnClearEntries();
        mProfile->Default();
        mProfile->SetName("");
    }
    UserProfile *mProfile = nullptr;
    JyxMemcardInterface *mFiles = nullptr;
};

TEST_F(SaveFiles, CareerRecordsInTheirOrderAndBothBodiesCountThem) {
    // The order matters as well as the names, since it is the order in which the records stand in
    // the body.
    const std::vector<const char *> career = {
        "SPEECH DATA",  "ProfileStats", "MarkerSystem", "FECareer",     "CustomRaceDayMemcard",
        "UnlockSystem", "GameplayData", "RaceData",     "FEPlayerCarDB"};
    // The program registers them once; a test's extra records come after.
    ASSERT_GE(CareerSavables().size(), 9);
    ASSERT_GE(ProfileSavables().size(), 12);
    std::vector<uint32_t> names;
    for (const char *n : career)
        names.push_back(bStringHash(n));
    // The literals pin the hash function itself. Without them the comparison of names below would
    // still pass if bStringHash changed, because both sides would change together.
    EXPECT_EQ(bStringHash("SPEECH DATA"), 0x328C6431u);
    EXPECT_EQ(bStringHash("GStatsImpl::SavableStats"), 0x8FFBE3E8u);
    EXPECT_EQ(bStringHash("ProfileStats"), 0xDC6B027Fu);
    EXPECT_EQ(bStringHash("FEPlayerCarDB"), 0x47A07113u);

    MemcardCareer &file = mFiles->mCareer;
    std::vector<char> raw(MemcardCareer::kSaveSize + 16);
    // Moves the start up to the next multiple of 16, for which raw has 16 spare bytes. An address
    // ending in 8 moves by 8; one already aligned gives 16 & 15 = 0 and stays.
    char *body = raw.data() + ((16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) & 15);
    ASSERT_GT(file.GenerateSavableData(body), 0);
    // Compared with the list's present size and not with 9, because extra records registered by
    // tests are written and counted too. ChunkHashes then looks at the first nine only.
    EXPECT_EQ(U32(body + kBodyCountOffset), static_cast<uint32_t>(CareerSavables().size()));
    EXPECT_EQ(ChunkHashes(body, 9), names);
    // The three image chunks carry their class-name hashes.
    EXPECT_EQ(FE::String::HashString("GameplayBinarySavableHelper"), 0x1FB48CF2u);
    EXPECT_EQ(FE::String::HashString("RaceDataBinarySavableHelper"), 0xC6A10F17u);
    EXPECT_EQ(VehicleBinarySavableHelper::ChunkId(), 0x34B74942u);
}

TEST_F(SaveFiles, TheLargestRecordsStillFitBothBodies) {
    // A name of 32 characters and a full playlist make the profile's variable parts as long as
    // this test can get them.
    mProfile->SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    Jukebox &songs = mProfile->mPlaylist;
    songs.mCount = Jukebox::kMaxSongs;
    // One buffer of the career's size serves both bodies, as the profile's is much smaller. The
    // career simply overwrites the profile.
    std::vector<char> raw(MemcardCareer::kSaveSize + 16);
    char *body = raw.data() + ((16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) & 15);
    const int profile = mFiles->mProfile.GenerateSavableData(body);
    EXPECT_GT(profile, 0);
    // The result is the number of bytes used, and it has to stay below the fixed size of the file.
    EXPECT_LT(profile, static_cast<int>(MemcardProfile::kSaveSize));
    const int career = mFiles->mCareer.GenerateSavableData(body);
    EXPECT_GT(career, 0);
    EXPECT_LT(career, static_cast<int>(MemcardCareer::kSaveSize));
}

TEST_F(SaveFiles, TheProfileSaveHasItsNameHeaderAndIconDescription) {
    MemcardProfile &file = mFiles->mProfile;
    // Builds the body, the header and the save info, which stay in place until OnSaveDone at the
    // end of the test.
    file.SaveData();
    ASSERT_NE(file.mpDataBuffer, nullptr);
    ASSERT_NE(file.mpHeaderBuffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file.mpDataBuffer) % 16, 0u);
    // The first letter tells the kind of file, A for a profile and C for a career.
    // GetNonPrefixFilename leaves it out.
    EXPECT_STREQ(file.mFilename, "AMarlo");
    EXPECT_STREQ(file.GetNonPrefixFilename(), "Marlo");
    EXPECT_EQ(std::u16string(file.mwFilename), u"Marlo");

    const char *h = file.mpHeaderBuffer;
    // The header repeats a word of the body, found 4 bytes after the root offset.
    EXPECT_EQ(U32(h + 0), U32(file.mpDataBuffer + kBodyRootOffset + 4));
    // This is the library version; a load refuses the file if it is 2, as
    // RefusedFilesChangeNothing shows.
    EXPECT_EQ(U32(h + 4), 1u);
    EXPECT_STREQ(h + 20, "Marlo");
    EXPECT_EQ(F32(h + 56), 50.0f);
    // The float at 60 is the last field: 60 + 4 gives the header size of 64 expected below.
    EXPECT_EQ(F32(h + 60), 25.0f);

    ASSERT_NE(file.mpSaveInfo, nullptr);
    const OvurmcIface::SaveInfo &info = *file.mpSaveInfo;
    EXPECT_EQ(info.mHeaderSize, 64u);
    EXPECT_EQ(info.mBodySize, 10240u);
    EXPECT_EQ(info.mContentName, file.mwFilename);
    ASSERT_EQ(info.mPs2Info.mIconSysDataSize, 964u);
    const char *icon = info.mPs2Info.mIconSysData;
    EXPECT_EQ(std::string(icon, 4), "PS2D");
    EXPECT_EQ(U32(icon + 12), 0x60u);
    // The four background corners start at 16 and take four words each, red, green and blue at 50
    // and the last at 255. They end at 16 + 4 * 16 = 80, where the floats begin.
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(U32(icon + 16 + 16 * corner + 4 * k), k < 3 ? 50u : 255u);
    // In the icon.sys layout the first three rows are light directions, the next three the lights'
    // colours and the last the ambient light. Seven rows of 16 bytes from 80 reach 192, the start
    // of the title.
    const float expected[7][4] = {{0.5f, 0.5f, 0.5f, 0},    {0, -0.4f, -0.1f, 0},   {-0.5f, -0.5f, 0.5f, 0},
                                  {0.48f, 0.48f, 0.03f, 0}, {0.5f, 0.33f, 0.2f, 0}, {0.14f, 0.14f, 0.38f, 0},
                                  {0.5f, 0.5f, 0.5f, 0}};
    for (int row = 0; row < 7; ++row)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(F32(icon + 80 + 16 * row + 4 * k), expected[row][k]) << row << " " << k;
    // The three names are those of the icons for viewing, copying and deleting; one model serves
    // for all.
    for (int at : {260, 324, 388})
        EXPECT_STREQ(icon + at, "slime1.ico");
    // The title: the short game title, the type name and the name, in Shift-JIS.
    const std::string title =
        std::string(MemcardManager::spInstance->GetFeMemcardInterface()->MemcardGameTitleShort());
    const std::string text = title + " " + file.GetSaveTypeName() + " Marlo";
    const Ovurmc::Sjis sjis;
    const uint8_t *t = reinterpret_cast<const uint8_t *>(icon + 192);
    // The title field runs from 192 to 260, which is 68 bytes or 34 two-byte codes. Stopping at 33
    // characters leaves the last code out of the comparison.
    for (size_t i = 0; i < text.size() && i < 33; ++i) {
        const uint16_t code = sjis.Ascii2Sjis(static_cast<unsigned char>(text[i]));
        // The high byte comes first, whatever the machine's own order: a code of 0x8260 is stored
        // as 0x82, 0x60.
        EXPECT_EQ(t[2 * i], code >> 8) << i;
        EXPECT_EQ(t[2 * i + 1], code & 0xFF) << i;
    }
    // Bytes 6 and 7 hold the place of the line break, counted in bytes. Each character takes two,
    // so a short title of 10 characters breaks at 20, and the type and name go on the second line.
    EXPECT_EQ(static_cast<uint8_t>(icon[6]) | static_cast<uint8_t>(icon[7]) << 8, 2 * title.size());

    // Stands in for the card's answer. It gives up the buffers and sets both flags, so the checks
    // on their content have to come before it.
    file.OnSaveDone("AMarlo");
    EXPECT_EQ(file.mpDataBuffer, nullptr);
    EXPECT_EQ(file.mpSaveInfo, nullptr);
    EXPECT_TRUE(file.mSaved);
    EXPECT_TRUE(file.mJustSaved);
}

TEST_F(SaveFiles, TheCareerHeaderAndSlots) {
    MemcardCareer &file = mFiles->mCareer;
    // The state is global, so it is changed only around the save and put back before the first
    // check; a failing ASSERT returns from the test at once.
    const GameFlowState state = TheGameFlowManager.CurrentGameFlowState;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    file.InitFileNameWithSlot(2);
    file.SaveData();
    TheGameFlowManager.CurrentGameFlowState = state;
    EXPECT_STREQ(file.mFilename, "C02");
    EXPECT_STREQ(file.GetNonPrefixFilename(), "02");
    ASSERT_NE(file.mpHeaderBuffer, nullptr);
    EXPECT_EQ(U32(file.mpHeaderBuffer + 24), 0xF5B386C6u);
    EXPECT_EQ(file.mpSaveInfo->mHeaderSize, 28u);
    EXPECT_EQ(file.mpSaveInfo->mBodySize, 460800u);

    MemcardCareerHeader header;
    header.mPercentCompelete = 37;
    header.mLocationHash = 0x12345678;
    // 28 bytes, the header size checked above. The percentage lands at 20, and a fresh header that
    // reads the bytes gets the hash back.
    uint8_t bytes[28];
    header.Write(bytes);
    EXPECT_EQ(U32(reinterpret_cast<char *>(bytes) + 20), 37u);
    MemcardCareerHeader back;
    back.Read(bytes);
    EXPECT_EQ(back.mLocationHash, 0x12345678u);

    // With 01 and 02 taken, the next free slot is 03. Once that is taken too there is none left,
    // and the call returns false.
    std::vector<MemcardEntry *> &entries = MemcardManager::spInstance->mpEntries;
    entries.push_back(new MemcardEntry("01", 1, 0));
    entries.push_back(new MemcardEntry("02", 1, 0));
    ASSERT_TRUE(file.InitCareerFileName());
    EXPECT_STREQ(file.mFilename, "C03");
    entries.push_back(new MemcardEntry("03", 1, 0));
    // Sets the name to C01 first. Otherwise it would still be C03 from the successful call, and
    // one could not tell whether the failed call had left it alone.
    file.InitFileNameWithSlot(1);
    EXPECT_FALSE(file.InitCareerFileName());
    EXPECT_STREQ(file.mFilename, "C01");
}

TEST_F(SaveFiles, SizesOnTheCardMustBeTheKinds) {
    const MemcardProfile &p = mFiles->mProfile;
    EXPECT_TRUE(p.GetDataOk(64, 10240));
    // 28 is the header size of a career, so a career's header does not pass for a profile's. One
    // byte missing from the body is refused as well.
    EXPECT_FALSE(p.GetDataOk(28, 10240));
    EXPECT_FALSE(p.GetDataOk(64, 10239));
    EXPECT_TRUE(mFiles->mCareer.GetDataOk(28, 460800));
}

// Saves the profile, then changes the name: a load that takes the body puts
// "Marlo" back; one that is refused leaves "Other".
class ProfileLoads : public SaveFiles {
public:
    // OnSaveDone is not called, so the header and body stay in the file's buffers, where a test
    // can alter them and LoadData can read them as if they came from the card.
    void Save() {
        MemcardProfile &file = mFiles->mProfile;
        mProfile->SetName("Marlo");
        file.SaveData();
        ASSERT_NE(file.mpDataBuffer, nullptr);
        mProfile->SetName("Other");
    }
    std::string Name() {
        char name[40];
        mProfile->GetName(name, sizeof(name));
        return name;
    }
    // Renews the signature after a change to the body. It is worked out over the full save size in
    // a separate array and then copied over the body's first 16 bytes.
    void Resign() {
        MemcardProfile &file = mFiles->mProfile;
        uint8_t signature[16];
        SignBody(file.mpDataBuffer, file.GetSaveSize(), signature);
        std::memcpy(file.mpDataBuffer, signature, 16);
    }
};

TEST_F(ProfileLoads, AGoodFileLoadsAndAReservedHeaderWordIsIgnored) {
    Save();
    MemcardProfile &file = mFiles->mProfile;
    // Byte 16 lies just before the name at 20. Changing it must not make the load fail.
    file.mpHeaderBuffer[16] = 0x5A;
    file.LoadData();
    EXPECT_TRUE(file.mLoaded);
    EXPECT_TRUE(file.mSaved);
    EXPECT_EQ(Name(), "Marlo");
    EXPECT_EQ(std::string(file.GetHeader()->mProfileName), "Marlo");
}

TEST_F(ProfileLoads, RefusedFilesChangeNothing) {
    struct Case {
        const char *what;
        void (*damage)(ProfileLoads &, MemcardProfile &);
        bool aborts;
    };
    // The count case signs the body again, so the signature fits and only the number of records is
    // wrong. Byte 10000 lies beyond the records but inside the 10240 signed bytes, so a change
    // there is noticed too.
    const Case cases[] = {
        {"library version 2", [](ProfileLoads &, MemcardProfile &f) { f.mpHeaderBuffer[4] = 2; }, true},
        {"reserved body byte", [](ProfileLoads &, MemcardProfile &f) { f.mpDataBuffer[30] ^= 1; }, false},
        {"record count 11",
         [](ProfileLoads &t, MemcardProfile &f) {
             f.mpDataBuffer[16] = 11;
             t.Resign();
         },
         false},
        {"unused tail changed unsigned",
         [](ProfileLoads &, MemcardProfile &f) { f.mpDataBuffer[10000] ^= 1; }, false},
    };
    for (const Case &c : cases) {
        // Saved anew for each case, so that the damage of one does not reach the next.
        Save();
        MemcardProfile &file = mFiles->mProfile;
        c.damage(*this, file);
        IMemcardSavable::sAbortLoad = false;
        // Has to exist before LoadData, since the printed text is what tells the two kinds of
        // refusal apart.
        PrintCapture capture;
        file.LoadData();
        EXPECT_FALSE(file.mLoaded) << c.what;
        EXPECT_EQ(Name(), "Other") << c.what;
        // Only the damaged header sets the abort flag. A body that fails its checks is refused
        // without it, and one message serves both the signature and the record count.
        EXPECT_EQ(IMemcardSavable::sAbortLoad, c.aborts) << c.what;
        EXPECT_NE(capture.Get().find(c.aborts ? "WARNING MemcardCareer"
                                              : "MEMCARD: \"AMarlo\": the body's signature"),
                  std::string::npos)
            << c.what << ": " << capture.Get();
        file.OnExitFlow();
    }
}

TEST_F(ProfileLoads, ADeletedEntryDefaultsOnlyTheCurrentProfile) {
    MemcardProfile &file = mFiles->mProfile;
    // A count of 3 is the sign that the profile was not defaulted: it must survive the deletion of
    // another profile's file.
    mProfile->mPlaylist.mCount = 3;
    file.mLoaded = file.mSaved = true;
    file.OnDeleteDone("AOther");
    EXPECT_TRUE(file.mLoaded);
    EXPECT_EQ(mProfile->mPlaylist.mCount, 3);
    file.OnDeleteDone("AMarlo");
    EXPECT_FALSE(file.mLoaded);
    EXPECT_FALSE(file.mSaved);
}

} // namespace

namespace {

// The announcer's per-hub lists ride the career body out and back; what is
// not on the card stays as the game left it.
TEST_F(SaveFiles, TheSpeechDataRidesTheCareerBody) {
    Speech::PersistantSpeechData &speech = Speech::PersistantSpeechData::sInstance;
    speech.Default();
    // The 0 does not come back: {5, 0, 7} loads as {5, 7}, so the 7 moves from place 2 to place 1.
    for (int v : {5, 0, 7})
        speech.hubNoOrgBodies.push_back(v);
    speech.hubEliteInvtRepPointValue.push_back(3);
    MemcardCareer &file = mFiles->mCareer;
    std::vector<char> raw(MemcardCareer::kSaveSize + 16);
    char *body = raw.data() + ((16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) & 15);
    const int size = file.GenerateSavableData(body);
    ASSERT_GT(size, 0);
    speech.Default();
    // Set after the body was written. The load must leave the 3 alone, which shows that this count
    // is not among the saved values.
    speech.numConsecutiveWins = 3;
    file.LoadSavableData(body, size);
    EXPECT_FALSE(IMemcardSavable::sAbortLoad);
    EXPECT_EQ(std::vector<int>(speech.hubNoOrgBodies.begin(), speech.hubNoOrgBodies.end()),
              (std::vector<int>{5, 7}));
    EXPECT_EQ(speech.hubEliteInvtRepPointValue.size(), 1u);
    EXPECT_TRUE(speech.hubCrrKingsDefeated.empty());
    EXPECT_EQ(speech.numConsecutiveWins, 3);
    // TearDown does not touch the speech data, so the test clears it itself.
    speech.Default();
}

} // namespace

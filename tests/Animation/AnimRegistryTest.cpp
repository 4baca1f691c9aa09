// The registries of loaded banks and skeletons and the scene directory:
// records in load order, look-ups by name hash, the fixed pools refusing
// what they cannot hold, and the directory's tables checked before use.
#include "tests/Animation/AnimTestSupport.hpp"

#include "Animation/AnimDirectory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/TrackInfo.hpp"
#include "World/WorldScenery.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// The registries and directory pointers are globals shared by all tests in the process, so each
// test has to unload what it loaded, through a LoadedChunk being destroyed or an explicit unloader
// call. The counts checked below, such as exactly 2 or 81 records, hold only when a test starts
// from empty lists.
class AnimRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

// Builds the image of a bank called name with one small compound animation per entry of names. The
// compounds are written first because WriteBank needs the value WriteCompound returned for each.
// An animation's index in the bank is its position in names, so {"alpha", "walk"} gives alpha 0
// and walk 1.
std::vector<uint8_t> Bank(const std::string &name, const std::vector<std::string> &names) {
    ElfObject::Writer w;
    std::vector<std::pair<std::string, uint32_t>> anims;
    for (const std::string &n : names)
        anims.push_back({n, WriteCompound(w, 1, {}, 5)});
    WriteBank(w, name, anims);
    return w.Build();
}

// Returned by pointer so that a test can choose the moment of unloading: destroying the
// LoadedChunk runs the unloader, which is how reset() drops a record in the tests below.
std::unique_ptr<LoadedChunk> LoadBank(const std::vector<uint8_t> &image) {
    return std::make_unique<LoadedChunk>(BCHUNK_QIVGL_ANIMATIONS, image, LoaderQivGLAnimations,
                                         UnloaderQivGLAnimations);
}

std::unique_ptr<LoadedChunk> LoadSkeleton(const std::vector<uint8_t> &image) {
    return std::make_unique<LoadedChunk>(BCHUNK_QIVGL_SKELETONS, image, LoaderQivGLSkeletons,
                                         UnloaderQivGLSkeletons);
}

// "walk" sits at index 1 in both banks, so the index cannot tell them apart and the bank pointer
// has to. "alpha" exists only in the second bank, which proves that the search goes on past the
// head of the list.
TEST_F(AnimRegistryTest, TheBankLoadedFirstWinsANameAndUnloadingDropsItsRecord) {
    auto first = LoadBank(Bank("first", {"run", "walk"}));
    auto second = LoadBank(Bank("second", {"alpha", "walk"}));
    ASSERT_EQ(g_loadedAnimBankList.CountElements(), 2);
    AnimBank *bank = nullptr;
    int index = -1;
    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("walk"), bank, index));
    EXPECT_EQ(bank, g_loadedAnimBankList.GetHead()->m_pAnimBank);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("alpha"), bank, index));
    EXPECT_EQ(bank, g_loadedAnimBankList.GetTail()->m_pAnimBank);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(GetAnimFromBankByNamehash(bStringHash("swim"), bank, index));
    // Look-up by name through the record and look-up by index through the bank must reach the same
    // animation: "run" was written first, so it is index 0.
    EXPECT_EQ(g_loadedAnimBankList.GetHead()->m_pFnAnimBanks->GetAnim("run"),
              g_loadedAnimBankList.GetHead()->m_pAnimBank->GetAnim(0));
    EXPECT_EQ(g_loadedAnimBankList.GetHead()->m_pFnAnimBanks->GetAnim("swim"), nullptr);
    DumpAnimBanks();
    first.reset();
    // With the first bank gone the same hash now resolves to the second bank, which has become the
    // head. The name was hidden by load order, not lost.
    ASSERT_TRUE(GetAnimFromBankByNamehash(bStringHash("walk"), bank, index));
    EXPECT_EQ(bank, g_loadedAnimBankList.GetHead()->m_pAnimBank);
    second.reset();
    EXPECT_TRUE(g_loadedAnimBankList.IsEmpty());
    // The pool pointer is null again once the last record has gone, so the pool lives only as long
    // as there are records.
    EXPECT_EQ(CJyxAnimBank::sPool, nullptr);
}

TEST_F(AnimRegistryTest, PaddingOnlyChunksMakeNoRecordAndOtherIdentifiersAreNotTaken) {
    // An empty image still counts as taken, with a loader result of 1, but it leaves both lists
    // empty. A caller therefore cannot read a result of 1 as "a record was made".
    auto bank = LoadBank({});
    auto skeleton = LoadSkeleton({});
    EXPECT_EQ(bank->loaded, 1);
    EXPECT_EQ(skeleton->loaded, 1);
    EXPECT_TRUE(g_loadedAnimBankList.IsEmpty());
    EXPECT_TRUE(g_loadedSkeletonList.IsEmpty());
    // The payload is a well-formed bank, so the result of 0 rests on the chunk identifier alone.
    // The skeleton and directory loaders and the bank unloader must turn the same chunk down too.
    LoadedChunk other(0x00E34011, Bank("x", {"a"}), LoaderQivGLAnimations, nullptr);
    EXPECT_EQ(other.loaded, 0);
    EXPECT_EQ(LoaderQivGLSkeletons(other.Chunk()), 0);
    EXPECT_EQ(LoaderAnimDirectoryData(other.Chunk()), 0);
    EXPECT_EQ(UnloaderQivGLAnimations(other.Chunk()), 0);
}

TEST_F(AnimRegistryTest, ASkeletonIsFoundByNameAndCheckSumAndLinkedOnlyOnce) {
    auto hero = LoadSkeleton(ChainSkeleton(0xBEEF, 3, "hero"));
    // An image holding a single zero word still gets a record, but its m_pSkeleton stays null.
    // Code walking g_loadedSkeletonList has to expect such records.
    ElfObject::Writer nothing;
    nothing.Put32(0);
    auto unnamed = LoadSkeleton(nothing.Build());
    ASSERT_EQ(g_loadedSkeletonList.CountElements(), 2);
    CAnimSkeleton *record = GetSkeletonFromList(bStringHash("hero"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_loaded, 1);
    EXPECT_STREQ(record->m_pName, "hero");
    EXPECT_EQ(record->m_pSkeleton->GetNumBones(), 3);
    EXPECT_EQ(GetSkeletonByCheckSum(0xBEEF), record->m_pSkeleton);
    // A check sum that matches nothing makes the search pass the second record as well, the one
    // with a null m_pSkeleton.
    EXPECT_EQ(GetSkeletonByCheckSum(0xBEEE), nullptr);
    EXPECT_EQ(g_loadedSkeletonList.GetTail()->m_pSkeleton, nullptr);
    EXPECT_EQ(GetSkeletonFromList(bStringHash("")), nullptr);
    // The same chunk again: its image is linked already.
    const std::string text = CaughtPrints([&] { EXPECT_EQ(LoaderQivGLSkeletons(hero->Chunk()), 1); });
    EXPECT_NE(text.find("refused: it is linked already"), std::string::npos) << text;
    // The loader returned 1 for the refused chunk too, so only the printed line and the unchanged
    // count of 2 show that no second record was made.
    EXPECT_EQ(g_loadedSkeletonList.CountElements(), 2);
    hero.reset();
    EXPECT_EQ(GetSkeletonFromList(bStringHash("hero")), nullptr);
    EXPECT_EQ(g_loadedSkeletonList.CountElements(), 1);
    unnamed.reset();
    EXPECT_EQ(CAnimSkeleton::sPool, nullptr);
}

TEST_F(AnimRegistryTest, FullPoolsRefuseTheChunkNamingTheirCapacity) {
    std::vector<std::unique_ptr<LoadedChunk>> banks, skeletons;
    const std::vector<uint8_t> bank = Bank("many", {"a"});
    // The same image is loaded again and again. Banks of equal names do not exclude each other, so
    // the pool size is the only limit met here.
    for (int i = 0; i < CJyxAnimBank::kPoolSize; ++i)
        banks.push_back(LoadBank(bank));
    EXPECT_EQ(g_loadedAnimBankList.CountElements(), 81);
    std::string text = CaughtPrints([&] { banks.push_back(LoadBank(bank)); });
    EXPECT_EQ(text,
              "LoaderQivGLAnimations: bank chunk of \"(unnamed)\" refused: 81 banks are loaded already\n");
    EXPECT_EQ(g_loadedAnimBankList.CountElements(), 81);
    const std::vector<uint8_t> skeleton = ChainSkeleton(3, 1);
    for (int i = 0; i < CAnimSkeleton::kPoolSize; ++i)
        skeletons.push_back(LoadSkeleton(skeleton));
    text = CaughtPrints([&] { skeletons.push_back(LoadSkeleton(skeleton)); });
    EXPECT_EQ(
        text,
        "LoaderQivGLSkeletons: skeleton chunk of \"(unnamed)\" refused: 8 skeletons are loaded already\n");
    EXPECT_EQ(g_loadedSkeletonList.CountElements(), 8);
    // The vectors also hold the two refused chunks, which own no record. Destroying them along
    // with the others must still leave both lists empty.
    banks.clear();
    skeletons.clear();
    EXPECT_TRUE(g_loadedAnimBankList.IsEmpty());
    EXPECT_TRUE(g_loadedSkeletonList.IsEmpty());
}

// ---- the scene directory ----

struct Directory {
    AnimDirectory scenes{};
    CAnimCandidateData candidates{};
};

// Nests both tables in one directory chunk as raw object bytes, so the in-memory layout of the
// structs is also the chunk's layout.
std::vector<uint8_t> DirectoryChunk(const Directory &d) {
    ChunkWriter w;
    w.BeginChunk(BCHUNK_ANIM_DIRECTORY);
    w.AddChunk(BCHUNK_ANIM_SCENE_LOAD_DATA, &d.scenes, sizeof(d.scenes));
    w.AddChunk(BCHUNK_ANIM_CANDIDATE_DATA, &d.candidates, sizeof(d.candidates));
    w.EndChunk();
    return w.Bytes();
}

// A valid directory of two scenes, three files and one moment. The refusal test damages one value
// of a fresh copy at a time, so everything else here has to pass the loader's checks.
std::unique_ptr<Directory> SampleDirectory() {
    auto d = std::make_unique<Directory>();
    d->scenes.mAnimSceneCount = 2;
    d->scenes.mAnimFileLoadInfo.mAnimFileCount = 3;
    for (int i = 0; i < 3; ++i)
        std::snprintf(d->scenes.mAnimFileLoadInfo.mAnimFileNameTable[i], 64, "NIS\\FILE%d.BUN", i);
    // The fourth value is the scene's file count, 2 here and 1 for Moment02, and the last is its
    // ICE context, 5 and 10.
    d->scenes.mAnimSceneLoadInfo[0] = {bStringHash("IntroNis01"), 1, 0, 2, 1, 1, 1, 5};
    d->scenes.mAnimSceneLoadInfo[1] = {bStringHash("Moment02"), 0, 0, 1, 2, 5, 0, 10};
    d->candidates.mMomentAnimCount = 1;
    d->candidates.mMomentAnim[0] = {bStringHash("Moment02"), 28};
    return d;
}

TEST_F(AnimRegistryTest, TheDirectorysTablesAreReadInPlaceWhileLoaded) {
    auto d = SampleDirectory();
    {
        // The tables are used where they lie in the chunk, so the chunk must outlive both global
        // pointers. Unloading inside this scope clears them before the memory goes.
        ArenaChunk chunk(DirectoryChunk(*d));
        EXPECT_EQ(LoaderAnimDirectoryData(chunk.Chunk()), 1);
        ASSERT_NE(TheAnimDirectory, nullptr);
        ASSERT_NE(TheAnimCandidateData, nullptr);
        const AnimSceneLoadInfo *info = TheAnimDirectory->GetSceneLoadInfoByHash(bStringHash("IntroNis01"));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mSceneFileCount, 2);
        EXPECT_EQ(info->mICEContext, 5);
        EXPECT_TRUE(TheAnimDirectory->DoesNISExist("Moment02"));
        EXPECT_FALSE(TheAnimDirectory->DoesNISExist("Nowhere"));
        EXPECT_EQ(TheAnimDirectory->GetSceneLoadInfoByHash(bStringHash("Nowhere")), nullptr);
        EXPECT_EQ(TheAnimCandidateData->GetSceneMomentMarkerType(bStringHash("Moment02")), 28);
        // IntroNis01 is a known scene without a moment entry. The answer is -1 and not 0, because
        // 0 is a real marker type, CameraCutMoment.
        EXPECT_EQ(TheAnimCandidateData->GetSceneMomentMarkerType(bStringHash("IntroNis01")), -1);
        EXPECT_EQ(UnloaderAnimDirectoryData(chunk.Chunk()), 1);
        EXPECT_EQ(TheAnimDirectory, nullptr);
        EXPECT_EQ(TheAnimCandidateData, nullptr);
    }
    // A directory of no scenes knows none.
    d->scenes.mAnimSceneCount = 0;
    // Only the count was set to 0; the IntroNis01 entry is still in the table. Finding nothing
    // shows that look-ups are bounded by mAnimSceneCount and not by what the entries contain.
    ArenaChunk empty(DirectoryChunk(*d));
    LoaderAnimDirectoryData(empty.Chunk());
    ASSERT_NE(TheAnimDirectory, nullptr);
    EXPECT_FALSE(TheAnimDirectory->DoesNISExist("IntroNis01"));
    UnloaderAnimDirectoryData(empty.Chunk());
}

TEST_F(AnimRegistryTest, ADirectoryWhoseCountsIndicesOrNamesDoNotHoldIsRefused) {
    struct Case {
        const char *what;
        void (*damage)(Directory &);
        const char *message;
    };
    // Each damage breaks one rule against the sample's three files. Moment02 has one file, so
    // starting at index 3 it would end at 4, past the table; four shared files cannot fit in three
    // at all. The name filled with 64 x's leaves no room for a terminator.
    const Case cases[] = {
        {"scene count", [](Directory &d) { d.scenes.mAnimSceneCount = 257; }, "more than 256 scenes"},
        {"file count", [](Directory &d) { d.scenes.mAnimFileLoadInfo.mAnimFileCount = 300; },
         "more than 256 files"},
        {"a scene's files", [](Directory &d) { d.scenes.mAnimSceneLoadInfo[1].mSceneFileStartIndex = 3; },
         "files past the file table"},
        {"a shared file", [](Directory &d) { d.scenes.mAnimSceneLoadInfo[0].mSharedFileCount = 4; },
         "files past the file table"},
        {"a name",
         [](Directory &d) { std::memset(d.scenes.mAnimFileLoadInfo.mAnimFileNameTable[2], 'x', 64); },
         "does not end within its 64 bytes"},
    };
    for (const Case &c : cases) {
        auto d = SampleDirectory();
        c.damage(*d);
        ArenaChunk chunk(DirectoryChunk(*d));
        const std::string text = CaughtPrints([&] { EXPECT_EQ(LoaderAnimDirectoryData(chunk.Chunk()), 1); });
        // The tables are judged separately: a bad scene table leaves TheAnimDirectory null while
        // the candidate table in the same chunk is still published. The loader returns 1 all the
        // same, so users must test the pointers.
        EXPECT_EQ(TheAnimDirectory, nullptr) << c.what;
        EXPECT_NE(TheAnimCandidateData, nullptr) << c.what;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
        // Exactly one line is printed per refusal, so checking stops at the first fault or reports
        // it once.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        UnloaderAnimDirectoryData(chunk.Chunk());
    }
    auto d = SampleDirectory();
    // The reverse case, one above the limit of 64: now the candidate table is dropped and the
    // directory stays.
    d->candidates.mMomentAnimCount = 65;
    ArenaChunk chunk(DirectoryChunk(*d));
    const std::string text = CaughtPrints([&] { LoaderAnimDirectoryData(chunk.Chunk()); });
    EXPECT_EQ(TheAnimCandidateData, nullptr);
    EXPECT_NE(TheAnimDirectory, nullptr);
    EXPECT_NE(text.find("the moment count is above 64"), std::string::npos) << text;
    UnloaderAnimDirectoryData(chunk.Chunk());
}

TEST_F(AnimRegistryTest, MomentMarkersAreNamedByTypeAndTheClosestOneIsTakenFirstOnTies) {
    EXPECT_STREQ(CAnimCandidateData::GetMomentMarkerName(0), "CameraCutMoment");
    EXPECT_STREQ(CAnimCandidateData::GetMomentMarkerName(28), "TireShopMoment");
    // Types run from 0 to 28. A number on either side gives an empty string and not a null
    // pointer, so the result can be compared without a check.
    EXPECT_STREQ(CAnimCandidateData::GetMomentMarkerName(29), "");
    EXPECT_STREQ(CAnimCandidateData::GetMomentMarkerName(-1), "");

    auto d = SampleDirectory();
    // The sample ties Moment02 to type 28, and markers of that type carry the hash of its name,
    // TireShopMoment, not the hash of the scene.
    const unsigned int key = bStringHash("TireShopMoment");
    auto marker = [&](float x, uint16_t angle, int group) {
        auto *m = new TrackPositionMarker{};
        m->NameHash = key;
        m->Position = bVector3(x, 0, 0);
        m->Angle = angle;
        // A negative group leaves the marker in no scenery group, so the enabled table has no
        // bearing on it.
        if (group >= 0) {
            m->NumSceneryGroups = 1;
            m->SceneryGroupNumber[0] = static_cast<uint8_t>(group);
        }
        return m;
    };
    // Equal scores at 3 m either side, a hidden one, another name, then a nearer one.
    std::vector<TrackPositionMarker *> markers = {marker(3, 0x1000, -1), marker(-3, 0x1000, -1),
                                                  marker(0, 0x1000, 9), marker(0.5f, 0x1000, -1),
                                                  marker(1, 0xF000, -1)};
    markers[3]->NameHash = bStringHash("DinoMoment");
    const unsigned char shown = SceneryGroupEnabledTable[9];
    // Group 9 is switched off to hide markers[2], which would otherwise win with a score of 0. The
    // table is global, so the old value is put back at the end.
    SceneryGroupEnabledTable[9] = 0;
    for (TrackPositionMarker *m : markers)
        TrackPositionMarkerList.AddTail(m);
    int index = -1;
    float score = -1;
    const TrackPositionMarker *found =
        d->candidates.GetClosestMarker(bStringHash("Moment02"), bVector3(0, 0, 0), &index, &score, 0x1000);
    // Both markers at 3 m score 3.0 and the earlier one in the list is kept. The marker at 1 m
    // loses because its heading adds 3.125, making 4.125.
    EXPECT_EQ(found, markers[0]);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(score, 3.0f);
    // Facing away by an eighth of a turn the wrong way round: 0x2000 of heading.
    markers[4]->Position = bVector3(1, 0, 0);
    markers[0]->Position = bVector3(5, 0, 0);
    markers[1]->Position = bVector3(5, 0, 0);
    found =
        d->candidates.GetClosestMarker(bStringHash("Moment02"), bVector3(0, 0, 0), &index, &score, 0x1000);
    EXPECT_EQ(found, markers[4]);
    // The index counts only candidates, meaning shown markers of the right name. markers[4] is
    // fifth in the list but third among those, hence 2.
    EXPECT_EQ(index, 2);
    // Heading is taken the short way round: from 0x1000 to 0xF000 is 0x2000, not 0xE000. At 25 per
    // full turn of 65536 that adds 3.125 to the 1 m distance, giving 4.125, below the 5.0 of the
    // two moved markers.
    EXPECT_FLOAT_EQ(score, 1.0f + 0x2000 * 25.0f / 65536.0f);
    EXPECT_EQ(
        d->candidates.GetClosestMarker(bStringHash("IntroNis01"), bVector3(0, 0, 0), nullptr, nullptr, 0),
        nullptr);
    // The list links the markers themselves, so each must be removed before it is deleted. The
    // checks above are EXPECTs, which do not leave the test early, so this clean-up is still
    // reached after a failure.
    for (TrackPositionMarker *m : markers) {
        TrackPositionMarkerList.Remove(m);
        delete m;
    }
    SceneryGroupEnabledTable[9] = shown;
}

} // namespace

// The disc's directory source names the kind of marker a scene stands on;
// the written directory's moment table then answers it for that scene
// alone, and a kind the game does not know is refused with its line.
TEST_F(AnimRegistryTest, ASceneLinesMarkerKindReachesTheMomentTable) {
    std::vector<AnimDirectoryScene> scenes;
    std::string error;
    ASSERT_TRUE(ReadAnimDirectoryDescription({"# a comment", "scene DayScene context=2 marker=HUBMarker NIS\\A.BUN",
                                              "scene Plain NIS\\B.BUN"},
                                             scenes, error))
        << error;
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].Files, std::vector<std::string>{"NIS\\A.BUN"}) << "the option is no file";
    ChunkWriter w;
    WriteAnimDirectory(w, scenes);
    ArenaChunk arena(w.Bytes());
    bChunk *chunk = reinterpret_cast<bChunk *>(arena.at);
    // The written bytes may begin with a chunk of identifier 0, which is stepped over so that the
    // loader gets the directory chunk itself.
    if (chunk->GetID() == 0)
        chunk = chunk->GetNext();
    ASSERT_EQ(LoaderAnimDirectoryData(chunk), 1);
    ASSERT_NE(TheAnimCandidateData, nullptr);
    // The kind is checked by turning the number back into its name, so the test does not depend on
    // where HUBMarker stands in the type table.
    const int kind = TheAnimCandidateData->GetSceneMomentMarkerType(bStringHash("DayScene"));
    EXPECT_STREQ(CAnimCandidateData::GetMomentMarkerName(kind), "HUBMarker");
    EXPECT_EQ(TheAnimCandidateData->GetSceneMomentMarkerType(bStringHash("Plain")), -1);
    // A scene without a marker option adds no entry to the moment table, so two scenes give a
    // count of one.
    EXPECT_EQ(TheAnimCandidateData->mMomentAnimCount, 1u);
    UnloaderAnimDirectoryData(chunk);

    scenes.clear();
    // The first line is valid, so the error must come from the second. Lines are counted from 1,
    // and the message repeats the unknown kind.
    EXPECT_FALSE(ReadAnimDirectoryDescription({"scene Plain NIS\\B.BUN", "scene DayScene marker=NowhereMarker"},
                                              scenes, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_NE(error.find("NowhereMarker"), std::string::npos) << error;
}

// The scene chooser: type names, platform substitution, the draw over a
// class's qualifying collections, the linked countdown, arrests by heat and
// the final check against the scene directory.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/NIS.hpp"
#include "AnimTestSupport.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Generated/AttribSys/nis_data_hub.hpp"
#include "Generated/AttribSys/nis_data_race_start.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

// Builds an attribute vault from text and a scene directory from generated chunks, then checks
// which scene and track CAnimChooser picks from the two. The fixture loads the vault before the
// directory. Most cases pass a type and a name through Choose, while the draw over hub collections
// is tested by calling ChooseRandomScene with a chosen random number. The chooser remembers a
// linked countdown between calls, so the order of calls inside a test is part of what it checks.
// Names tie both sources together: changing a scene name here means looking at the directory list
// in SetUp as well.
const char *kVault = R"(
vault nis
type char* 4 text
type bool 1 u8
type int 4 i32
type char 1 u8
type unsigned_char 1 u8
class nis_data_race_start layout 20
field scene_name char* layout 0
field style int layout 4
field online_enabled bool layout 8
field max_num_cars int layout 12
field handicap bool layout 16
field enabled bool layout 17
field scene_camera char layout 18
field linked_countdown_camera char layout 19
field race_type int array
field org int array
class nis_data_arrest
field scene_name char*
field heat_level unsigned_char array
class nis_data_hub layout 8
field scene_name char* layout 0
field enabled bool layout 4
collection nis_data_race_start _default
scene_name IntroDefault
scene_camera 1
linked_countdown_camera 2
collection nis_data_race_start intro_a
scene_name IntroA
enabled 1
scene_camera 3
linked_countdown_camera 4
collection nis_data_arrest _default
scene_name ArrestDefault
collection nis_data_arrest low
scene_name ArrestLow
heat_level 1 2 3
collection nis_data_arrest top
scene_name ArrestTop
heat_level 9 10
collection nis_data_hub hub_a
scene_name HubA
enabled 1
collection nis_data_hub hub_off
scene_name HubB
enabled 0
collection nis_data_hub hub_b
scene_name HubB
enabled 1
collection nis_data_hub hub_c
scene_name HubC
enabled 1
collection nis_data_hub hub_default
scene_name HubDEFAULT
enabled 1
)";

struct Chooser : ::testing::Test {
    void SetUp() override {
        // gtest skips the test body when an ASSERT fails in SetUp, so no test runs against a vault
        // that did not load.
        vault = Load(kVault, gc);
        ASSERT_TRUE(vault.mOk);
        ChunkWriter w;
        std::vector<AnimDirectoryScene> scenes;
        // "IntroBSD" is listed while plain "IntroB" is not, so asking for "IntroB" can succeed
        // only by substitution. "Count01" is listed here but belongs to no collection in the
        // vault, so it can be reached only through the linked countdown.
        for (const char *name : {"IntroA", "IntroBSD", "IntroDefault", "ArrestLow", "ArrestTop", "HubA",
                                 "HubB", "HubC", "HubDEFAULT", "Count01"})
            scenes.push_back({name, {std::string("NIS\\") + name + ".BUN"}});
        WriteAnimDirectory(w, scenes);
        // The chunk is kept in a member because TearDown hands the same chunk to the unloader.
        directory = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
        ASSERT_NE(TheAnimDirectory, nullptr);
        // An empty name with camera -1 means that no intro has left a countdown behind.
        chooser.mLinkedCountdown[0] = 0;
        chooser.mLinkedCountdownCamera = -1;
    }
    void TearDown() override {
        UnloaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
        Unload(vault);
        // Both settings are globals that outlive the fixture, so a forced heat or disabled
        // animations would carry over into the next test.
        ForcePursuitHeatLevel = 0.0f;
        AnimCfg_DisableAnimations = 0;
    }
    // The scene and track chosen for a type and a name.
    std::pair<std::string, int> Choose(const char *type, const char *name, int track = 7) {
        // The buffer is zero-filled and at most its size minus one is copied, so the name stays
        // terminated. ChooseAnim writes its choice back into the same buffer and into track, and
        // the pair copies both out before the buffer goes.
        char buffer[CAnimChooser::kSceneNameSize] = {};
        std::strncpy(buffer, name, sizeof buffer - 1);
        chooser.ChooseAnim(type, buffer, track);
        return {buffer, track};
    }
    // Members are destroyed in reverse order, so the collector declared first outlives the vault
    // that was loaded with it.
    CountingGC gc;
    LoadedVault vault;
    std::unique_ptr<ArenaChunk> directory;
    CAnimChooser chooser;
};

// Null and the empty string both give 0, the same value as "World", so a result of 0 does not show
// that a name was recognised.
TEST(ChooserTypes, NamesAreReadWithoutRegardToCase) {
    const struct {
        const char *name;
        int type;
    } cases[] = {{"intro", 1},  {"INTRO", 1},         {"Intro", 1},     {"Outro", 3}, {"World", 0},
                 {"Crowd", 17}, {"hub_pinkslip", 16}, {"Countdown", 9}, {nullptr, 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CAnimChooser::eTypeStringToEnum(c.name), c.type) << (c.name ? c.name : "(null)");
}

// The order of the rows matters. "IntroZ" is the last intro, and the "Crowd" and "Moment" rows
// after it must leave the remembered countdown alone for the checks below the loop to hold.
TEST_F(Chooser, NamedScenesAreSubstitutedAndCheckedAgainstTheDirectory) {
    const struct {
        const char *type, *name, *scene;
        int track;
    } cases[] = {
        // Listed: kept with the caller's track; its linked countdown is remembered.
        {"Intro", "IntroA", "IntroA", 7},
        // Only the platform variant is listed.
        {"Intro", "IntroB", "IntroBSD", 7},
        // Neither: drawn instead; no collection qualifies outside a career, so "_default".
        {"Intro", "IntroZ", "IntroDefault", 1},
        // Types without a choice keep the name; the directory decides the track.
        {"Crowd", "HubA", "HubA", 7},
        {"Moment", "Nowhere", "(Automatic)", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        // For "IntroZ" the track changes from the caller's 7 to 1, the scene_camera of the
        // "_default" collection. A scene that is found by its name keeps 7.
        const auto [scene, track] = Choose(c.type, c.name);
        EXPECT_EQ(scene, c.scene);
        EXPECT_EQ(track, c.track);
    }
    // The drawn default's countdown camera came with it.
    EXPECT_STREQ(chooser.mLinkedCountdown, "IntroDefault");
    // Camera 2 is the linked_countdown_camera of "_default".
    EXPECT_EQ(chooser.mLinkedCountdownCamera, 2);
    // Naming a listed scene also updates the countdown: camera 4 comes from the collection
    // intro_a, although the track stays the caller's.
    Choose("Intro", "IntroA");
    EXPECT_STREQ(chooser.mLinkedCountdown, "IntroA");
    EXPECT_EQ(chooser.mLinkedCountdownCamera, 4);
    // With animations disabled the name is kept, only the check runs.
    AnimCfg_DisableAnimations = 1;
    // The same request gave "IntroDefault" above. With the draw turned off the unlisted name
    // reaches the check, which replaces it with "(Automatic)" and track -1.
    EXPECT_EQ(Choose("Intro", "IntroZ"), (std::pair<std::string, int>{"(Automatic)", -1}));
}

TEST_F(Chooser, ACountdownFollowsTheIntroOrHasNoTrack) {
    // SetUp left no linked countdown, so the name comes back empty rather than as "(Automatic)".
    EXPECT_EQ(Choose("Countdown", "(Automatic)"), (std::pair<std::string, int>{"", -1}));
    std::strcpy(chooser.mLinkedCountdown, "Count01");
    chooser.mLinkedCountdownCamera = 2;
    // The track is the remembered camera 2, not the 7 that Choose passes in.
    EXPECT_EQ(Choose("Countdown", "(Automatic)"), (std::pair<std::string, int>{"Count01", 2}));
}

TEST_F(Chooser, ArrestsMatchTheHeatCappedAtTen) {
    const struct {
        float heat;
        const char *scene;
    } cases[] = {{2, "ArrestLow"}, {12, "ArrestTop"}, {10, "ArrestTop"}, {5, "ArrestDefault"}};
    // Heat 2 is in the list 1 2 3 of "low". Heat 12 is capped to 10 and so matches 9 10 of "top",
    // as 10 itself does. Heat 5 is in neither list and falls back to "_default".
    for (const auto &c : cases) {
        ForcePursuitHeatLevel = c.heat;
        EXPECT_EQ(Choose("Arrest", "(Automatic)").first, c.scene) << c.heat;
    }
}

// Targets 0 to 7 over three qualifying collections take them in class
// order and wrap; disabled ones and names with "DEFAULT" never qualify.
TEST_F(Chooser, EightDrawsOverThreeQualifyingCollectionsWrap) {
    const unsigned int key = Attrib::Gen::nis_data_hub::ClassKey();
    const Attrib::Class *c = Attrib::Database::Get().GetClass(key);
    ASSERT_NE(c, nullptr);
    std::vector<const Attrib::Collection *> passing;
    for (Attrib::Key k = c->GetFirstCollection(); k; k = c->GetNextCollection(k))
        if (chooser.TestHub(c->GetCollection(k)))
            passing.push_back(c->GetCollection(k));
    // Of the five hub collections, hub_off is disabled and hub_default has "DEFAULT" in its scene
    // name, which leaves three.
    ASSERT_EQ(passing.size(), 3u);
    for (int target = 0; target < 8; ++target) {
        // Multiplied by 8 the numbers run from 0.495 to 7.425, each near the middle of its
        // target's slot, so float rounding cannot tip a draw into the next one. Target 5, for
        // example, gives 5.445 and expects passing[5 % 3], the third collection.
        const float random = (static_cast<float>(target) + 0.5f) / 8.0f * 0.99f;
        EXPECT_EQ(chooser.ChooseRandomScene(key, 8, &CAnimChooser::TestHub, random), passing[target % 3])
            << target;
    }
    // This compares two draws with each other: it shows that the random number makes no difference
    // here, not which collection is returned.
    EXPECT_EQ(chooser.ChooseRandomScene(Attrib::Gen::nis_data_race_start::ClassKey(), 8,
                                        &CAnimChooser::TestHub, 0.5f),
              chooser.ChooseRandomScene(Attrib::Gen::nis_data_race_start::ClassKey(), 8,
                                        &CAnimChooser::TestHub, 0.1f));
    // "HubDEFAULT" is in the directory, so it is refused for its name alone, whereas "Unlisted"
    // fails because the directory lacks it.
    EXPECT_FALSE(chooser.TestSceneName("HubDEFAULT"));
    EXPECT_FALSE(chooser.TestSceneName(""));
    EXPECT_FALSE(chooser.TestSceneName("Unlisted"));
    EXPECT_TRUE(chooser.TestSceneName("HubC"));
}

} // namespace

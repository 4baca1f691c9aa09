// Front-end sounds: ids through the sound template of the sample database,
// names through its mapping, and the template stack's bounds.

#include "tests/Frontend/SampleDatabase.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FESoundTables.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <gtest/gtest.h>

namespace {

class FESoundTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test looks up sounds
    // without the database.
    void SetUp() override { ASSERT_TRUE(mDb.Load()); }

    // The trigger of one Play, or UISND_NONE when nothing played.
    template <class F> int Played(F play) {
        // The count is compared because sLastTrigger keeps its value from an earlier play. Without
        // it, a call that played nothing would seem to repeat the previous sound.
        const int before = FESound::sTriggerCount;
        play();
        return FESound::sTriggerCount == before ? UISND_NONE : FESound::sLastTrigger;
    }

    SampleDatabase mDb;
};

TEST_F(FESoundTest, TheClassKeyIsTheKeyOfItsName) {
    EXPECT_EQ(FESound::kClassKey, Attrib::StringToKey("frontend_sfx"));
    EXPECT_EQ(FESound::kNoneHash, FEHash("NONE"));
    // The screens' message sounds are the same table.
    EXPECT_EQ(MenuScreen::kMessageSoundsKey, Attrib::StringToKey("SoundMapping"));
    // Names are indexed from 0 but ids from 1: id 1 plays sound_accept at index 0, and index 31
    // belongs to id 32.
    EXPECT_STREQ(FESoundTables::kSoundAttributeNames[0], "sound_accept");
    EXPECT_STREQ(FESoundTables::kSoundAttributeNames[31], "sound_start_disabled");
}

TEST_F(FESoundTest, IdsPlayTheTemplatesSoundsAndOutOfRangeIdsNothing) {
    FESound sound(FESound::kInitialTemplate);
    const int accept = FESound::GetUisndFromSoundNameHash(FEHash("FE_ACCEPT"));
    // Checked first, since -1 means the name is not in the mapping and would make the comparison
    // below meaningless.
    ASSERT_NE(accept, -1);
    EXPECT_EQ(Played([&] { sound.Play(1); }), accept);
    // A layout attribute (scroll right) as well as an ordinary one.
    EXPECT_EQ(Played([&] { sound.Play(8); }), FESound::GetUisndFromSoundNameHash(FEHash("FE_SCROLL")));
    // Guards the line above, which compares two lookups and does not by itself show that a sound
    // was played.
    EXPECT_NE(Played([&] { sound.Play(8); }), UISND_NONE);
    // 0 and 33 lie just outside the valid ids 1 to 32, and -1 checks that a negative id is not
    // used as an index.
    for (int id : {0, 33, -1})
        EXPECT_EQ(Played([&] { sound.Play(id); }), UISND_NONE) << id;
    // sound_start is "NONE"; sound_l3 is absent.
    EXPECT_EQ(Played([&] { sound.Play(17); }), UISND_NONE);
    EXPECT_EQ(Played([&] { sound.Play(15); }), UISND_NONE);
}

TEST_F(FESoundTest, NamesAbsentFromTheMappingPlayNothing) {
    // An unknown name gives -1 from the lookup, but Play must not pass that on as a trigger.
    EXPECT_EQ(FESound::GetUisndFromSoundNameHash(FEHash("NO_SUCH_SOUND")), -1);
    EXPECT_EQ(Played([] { FESound::Play("NO_SUCH_SOUND"); }), UISND_NONE);
    EXPECT_EQ(Played([] { FESound::Play("FE_BACK"); }),
              FESound::GetUisndFromSoundNameHash(FEHash("FE_BACK")));
}

TEST_F(FESoundTest, TheStackRestoresThePreviousTemplateAndRefusesItsBounds) {
    FESound sound(FESound::kInitialTemplate);
    sound.PushSoundTemplate(FESound::kDefaultTemplate);
    // The default template has nothing to play for id 1, so silence here shows that the top of the
    // stack is the one used.
    EXPECT_EQ(Played([&] { sound.Play(1); }), UISND_NONE);
    sound.PopSoundTemplate();
    EXPECT_EQ(sound.GetCurTemplateKey(), FESound::kInitialTemplate);
    EXPECT_NE(Played([&] { sound.Play(1); }), UISND_NONE);

    // This removes the last template. The key then falls back to the default one, and a further
    // pop leaves the depth at 0 instead of going negative.
    sound.PopSoundTemplate();
    EXPECT_EQ(sound.GetTemplateDepth(), 0);
    EXPECT_EQ(sound.GetCurTemplateKey(), FESound::kDefaultTemplate);
    EXPECT_EQ(Played([&] { sound.Play(1); }), UISND_NONE);
    sound.PopSoundTemplate();
    EXPECT_EQ(sound.GetTemplateDepth(), 0);

    // Three pushes more than fit. The extra ones are refused and do not replace the top, so the
    // current key is that of push number kMaxTemplates, 0x1000 plus kMaxTemplates - 1.
    for (int i = 0; i < FESound::kMaxTemplates + 3; ++i)
        sound.PushSoundTemplate(0x1000u + static_cast<unsigned>(i));
    EXPECT_EQ(sound.GetTemplateDepth(), FESound::kMaxTemplates);
    EXPECT_EQ(sound.GetCurTemplateKey(), 0x1000u + FESound::kMaxTemplates - 1);
}

} // namespace

// Controller button glyphs and action names: the generated tables, the
// localised glyph textures, and the bindings of the sample database.

#include "tests/Frontend/DrawingSupport.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Frontend/FEngFrontend.hpp"
#include "Frontend/FEngFrontendTables.hpp"
#include "Frontend/Localization/Localize.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Drawing;

// The current language is global state. It is saved before each test and put back in TearDown,
// which runs even when an assertion ended the test early, so a test may switch languages freely.
class FEngFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mLanguage = Localize::GetCurrentLanguage();
    }
    void TearDown() override { Localize::SetCurrentLanguage(mLanguage); }
    Localize::eLanguages mLanguage = Localize::eLANGUAGE_ENGLISH;
};

TEST_F(FEngFrontendTest, KeyTextsDependOnTheDevice) {
    // One button index gives a different text for each combination of the two flags: index 0 is
    // "L2", "W_L2" or "W_L1".
    EXPECT_STREQ(GetButtonKeyString(0, false, false), "L2");
    EXPECT_STREQ(GetButtonKeyString(0, true, false), "W_L2");
    EXPECT_STREQ(GetButtonKeyString(0, true, true), "W_L1");
    EXPECT_STREQ(GetButtonKeyString(5, false, false), "Cross");
    EXPECT_STREQ(GetButtonKeyString(16, true, true), "W_R3");
    // Valid indices run from 0 to 16, so -1 and 17 are the nearest values outside. The answer
    // there is null, which a caller must check before using the text.
    for (int outside : {-1, 17, 1000}) {
        EXPECT_EQ(GetButtonKeyString(outside, false, false), nullptr) << outside;
        EXPECT_EQ(GetButtonKeyString(outside, true, true), nullptr) << outside;
    }
}

TEST_F(FEngFrontendTest, GlyphsAreLocalisedOnlyWhenTheLanguagesTextureIsLoaded) {
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
    EXPECT_EQ(FindButtonTextureForLanguage(5), bStringHash("CROSS"));
    EXPECT_EQ(FindButtonTextureForLanguage(25), bStringHash("PC_KEY_M"));
    // 25 is the last index with a texture. Beyond either end the hash is 0, the value for no
    // texture.
    EXPECT_EQ(FindButtonTextureForLanguage(26), 0u);
    EXPECT_EQ(FindButtonTextureForLanguage(-1), 0u);

    Localize::SetCurrentLanguage(Localize::eLANGUAGE_FRENCH);
    // French is selected but its texture is not loaded yet, so the plain name is returned.
    EXPECT_EQ(FindButtonTextureForLanguage(5), bStringHash("CROSS"));
    const std::string french = std::string("CROSS_") + Localize::GetLanguageName(Localize::eLANGUAGE_FRENCH);
    Loaded textures({White(french, 8, 8)}, {});
    EXPECT_EQ(FindButtonTextureForLanguage(5), bStringHash(french.c_str()));
    // The fallback is decided for each button: loading a French "CROSS" leaves "SQUARE" with its
    // plain name.
    EXPECT_EQ(FindButtonTextureForLanguage(6), bStringHash("SQUARE"));
}

TEST_F(FEngFrontendTest, ActionsFindTheFirstBoundButtonOfTheirConfiguration) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    Localize::SetCurrentLanguage(Localize::eLANGUAGE_ENGLISH);
    // config1 binds nitrous to Cross; gas to R2 first, then a key.
    EXPECT_EQ(FindButtonTextureHashForAction(0, Attrib::StringToKey("GAMEACTION_NOS"), -1),
              bStringHash("CROSS"));
    EXPECT_EQ(FindButtonTextureHashForAction(0, Attrib::StringToKey("GAMEACTION_GAS"), -1),
              bStringHash("R2"));
    // An unknown action and a configuration that yields no button both give 0, not an error.
    EXPECT_EQ(FindButtonTextureHashForAction(0, Attrib::StringToKey("NO_SUCH_ACTION"), -1), 0u);
    EXPECT_EQ(FindButtonTextureHashForAction(2, Attrib::StringToKey("GAMEACTION_NOS"), -1), 0u);
}

TEST_F(FEngFrontendTest, ButtonNamesFallBackToTheHudBindings) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    const unsigned cross = Attrib::StringToKey("Cross");
    const unsigned hud = Attrib::StringToKey("hud");
    const unsigned int fromHud = SearchControllerButtonName(hud, cross);
    // If this were 0, the comparisons below could pass without any binding having been found.
    ASSERT_NE(fromHud, 0u);
    // No "CTRL_" texts are loaded here, so every configuration falls back.
    EXPECT_EQ(FindButtonNameHashForFEString(2, 5, JOYSTICK_PORT_NONE), fromHud);
    EXPECT_EQ(FindButtonNameHashForFEString(0, 5, JOYSTICK_PORT_NONE), fromHud);
    const unsigned config1 = Attrib::StringToKey("config1");
    // config1 does have its own entry for Cross, yet the lookup above returned the one from "hud".
    // Having an entry is therefore not enough: its text must be loaded too.
    EXPECT_NE(SearchControllerButtonName(config1, cross), 0u);
    EXPECT_EQ(SearchControllerButtonName(config1, Attrib::StringToKey("NoSuchButton")), 0u);
    // A button index outside the table gives 0 and does not reach the fallback's result.
    EXPECT_EQ(FindButtonNameHashForFEString(0, 99, JOYSTICK_PORT_NONE), 0u);
}

TEST_F(FEngFrontendTest, TheGeneratedTablesHaveTheirShape) {
    EXPECT_STREQ(FEngFrontendTables::TextureStringNames[0], "L2");
    EXPECT_STREQ(FEngFrontendTables::TextureStringNames[19], "L1_LOADING");
    for (int b = 0; b < FEngFrontendTables::kNumButtons; ++b) {
        // For every button, slot 1 is null in the first table and slot 2 in the second, so a walk
        // along a row that stops at null ends there at the latest.
        EXPECT_EQ(FEngFrontendTables::Button_Action_Hashes_PS2_Wheel[b][1], nullptr);
        EXPECT_EQ(FEngFrontendTables::Button_Action_Hashes_PS2_Wheel_G25[b][2], nullptr);
    }
}

} // namespace

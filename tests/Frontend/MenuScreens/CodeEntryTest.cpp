// The code entry over its sample package: the code table's rows, capitals
// folding to a code while prefixes and empty text match none, the answer
// shown for each, and an unlocked code asking to save the career.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FeCodeEntryScreen.hpp"
#include "Frontend/StateManagers/FECodeEntryStateManager.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Controls;

// Widens each char to one UTF-16 unit, which is right for plain ASCII text only.
LanguageWriter::Label L(uint32_t hash, const std::string &text) {
    return LanguageWriter::MakeLabel(hash, std::u16string(text.begin(), text.end()));
}

class CodeEntry : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The career instance has to exist before Default is called through it. Resetting the egg
        // table as well makes each test start with nothing unlocked.
        FE::Career::FECareer::CreateInstance();
        FE::Career::FECareer::sInstance->Default();
        gEasterEggs.ResetTable();
        ASSERT_TRUE(mRig.AddSample("FE_CodeEntry.fng"));
        mRig.TakeQueuedCommands();
    }
    void TearDown() override {
        gEasterEggs.ResetTable();
        FE::Career::FECareer::sInstance->Default();
        EventSys::Flush(0);
        EventSys::ClearQueues(-1);
    }
    // The answer the dialog was asked to show.
    static std::string Answer() {
        // With no dialog configured or no message the answer is an empty string. Narrowing each
        // character is enough because the fixture's own texts are ASCII.
        const FEDialogConfig *c = FEDialogScreen::sConfig;
        std::string s;
        for (const unsigned short *p = c ? c->mpMsg : nullptr; p && *p; ++p)
            s += static_cast<char>(*p);
        return s;
    }
    std::string Verify(FeCodeEntryScreen &screen, const char *code) {
        // Writes the code where the screen keeps its typed text, then verifies it without the
        // keyboard. strncpy adds no terminator when the code fills all kCodeSize - 1 characters,
        // so the next line sets it.
        std::strncpy(screen.mCodeString, code, FeCodeEntryScreen::kCodeSize - 1);
        screen.mCodeString[FeCodeEntryScreen::kCodeSize - 1] = '\0';
        screen.VerifyCode();
        return Answer();
    }
    Rig mRig;
    Texts mTexts{{L(FeCodeEntryScreen::kNoSuchCode, "NO"), L(FeCodeEntryScreen::kAlreadyUnlocked, "ALREADY"),
                  L(FeCodeEntryScreen::kUnlocked, "YES"), L(FeCodeEntryScreen::kGarageFull, "FULL")}};
};

TEST_F(CodeEntry, TheTableHasSixteenCodesAndNoRowTwelve) {
    int codes = 0;
    for (const char *code :
         {"bravoquiltmends", "norvane", "plumbivortexa", "quietmapleharbor", "bluecanyonsdriftaway",
          "wemetbyrain", "tidalcrane", "4kt2b73", "q5ezuuk3", "r6ub34e6", "5ta2v3o8", "bellbellbell",
          "gildtrove", "wovenhusk", "pelicanwaltzing", "marblefiddle&"}) {
        // FindCode gives the table row, not a running count. Row 12 is left out, so gildtrove,
        // thirteenth in this list, has row 13, and the sixteenth has row 16.
        const int row = FeCodeEntryScreen::FindCode(code);
        EXPECT_GE(row, 0) << code;
        EXPECT_NE(row, 12) << code;
        codes += row >= 0;
    }
    EXPECT_EQ(codes, 16);
    EXPECT_EQ(FeCodeEntryScreen::FindCode("gildtrove"), 13);
    EXPECT_EQ(FeCodeEntryScreen::FindCode("marblefiddle&"), 16);
}

TEST_F(CodeEntry, CapitalsFoldPrefixesAndEmptyTextMatchNothingAndASecondUnlockIsRefused) {
    ASSERT_NE(mRig.Push("FE_CodeEntry.fng"), nullptr);
    FeCodeEntryScreen *screen = FeCodeEntryScreen::sInstance;
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->mCodeString, "**********");
    // The asterisks a fresh screen holds are ordinary text to VerifyCode and match no row.
    EXPECT_EQ(Verify(*screen, "**********"), "NO");
    EXPECT_EQ(Verify(*screen, ""), "NO");
    EXPECT_EQ(Verify(*screen, "gildtrov"), "NO") << "a prefix";
    // One character too many fails just as one too few does: the whole text must match.
    EXPECT_EQ(Verify(*screen, "gildtrovee"), "NO");
    EXPECT_EQ(Verify(*screen, "MARBLEFIDDLE&"), "YES") << "capitals fold, '&' stays";
    EXPECT_TRUE(gEasterEggs.IsEasterEggUnlocked(16));
    // The same code again, now in small letters, finds row 16 already unlocked, so the order of
    // these calls matters.
    EXPECT_EQ(Verify(*screen, "marblefiddle&"), "ALREADY");
    EXPECT_EQ(Verify(*screen, "GildTrove"), "YES");
    EXPECT_TRUE(gEasterEggs.IsEasterEggUnlocked(13));
}

TEST_F(CodeEntry, TheFlowOpensTheKeyboardAndAnUnlockAsksToSave) {
    FECodeEntryStateManager flow(&mRig.mRoot, 0);
    flow.Start();
    // Start only queues the push. The test then builds the screen itself and reports it to the
    // flow, which moves on to the keyboard.
    ASSERT_EQ(mRig.LastQueuedPush(), "FE_CodeEntry.fng");
    ASSERT_NE(mRig.Push("FE_CodeEntry.fng"), nullptr);
    flow.HandleScreenConstructed();
    EXPECT_EQ(flow.GetCurState(), FECodeEntryStateManager::STATE_KEYBOARD);
    EXPECT_TRUE(FeCodeEntryScreen::sInstance->mKeyBoardActive);
    // The keyboard's cancel, then back: nothing unlocked, nothing to save.
    FeCodeEntryScreen::sInstance->NotificationMessage(FeCodeEntryScreen::kCancelled, nullptr, 0, 0);
    EXPECT_FALSE(FeCodeEntryScreen::sInstance->mKeyBoardActive);
    // A second flow takes the unlock without being started, so the first one still has nothing to
    // save when it handles the back button.
    FECodeEntryStateManager second(&mRig.mRoot, 0);
    second.HandleEasterEggActivated(14);
    EXPECT_TRUE(second.mbShouldSave);
    // With nothing unlocked, back leaves the flow at once through exit point 0.
    flow.HandlePadBack();
    EXPECT_EQ(flow.GetExitPoint(), 0);
}

} // namespace

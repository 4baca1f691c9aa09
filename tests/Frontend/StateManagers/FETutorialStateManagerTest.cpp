// A driving lesson over the sample tutorial packages: where it starts, the
// way from the introduction through the movie to the try screen, the texts
// each screen shows and the pages of a closing screen.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialPost.hpp"
#include "Frontend/MenuScreens/Ingame/FETutorialTry.hpp"
#include "Frontend/StateManagers/FETutorialStateManager.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;

// Widens the text character by character to the 16-bit units a label holds. That is right only for
// plain ASCII, which the fixture's texts are.
LanguageWriter::Label L(const std::string &name, const std::string &text) {
    return LanguageWriter::MakeLabel(name, std::u16string(text.begin(), text.end()));
}

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"Tutorial_Intro.fng", "Tutorial_Try.fng", "TutorialEndstate.fng"})
            ASSERT_TRUE(mRig.AddSample(p));
        // Empties the command queue, so that a push read later in a test was queued by the flow
        // and not by the setup.
        mRig.TakeQueuedCommands();
    }
    // The screen the flow asked for last, built as the engine builds it.
    void Build(FETutorialStateManager &flow) {
        // LastQueuedPush needs a queued push to name. A failed ASSERT here returns from Build
        // alone and the calling test goes on, so the tests that need the screen's object check its
        // instance for null as well.
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_NE(mRig.Push(mRig.LastQueuedPush().c_str()), nullptr);
        flow.HandleScreenConstructed();
    }
    Rig mRig;
    // In the names T10 to T300 the number is the length of the text in characters. The layout test
    // reads it back out of the name to check what an object shows, so a new text of this kind must
    // keep name and length in step.
    Texts mTexts{{L("TUTORIAL_GRIP_PUTTOGETHER_HEADER", "PUT IT TOGETHER"),
                  L("TUTORIAL_GRIP_PUTTOGETHER_PRE", "ALL AT ONCE"),
                  L("TUTORIAL_DRAG_STAGING_POST2", "STAGE AGAIN"), L("TUTORIAL_DRAG_STAGING_POST", "TRY IT"),
                  L("MODE_DRIFT_01", "EBRAKE"), L("TUTORIAL_DRIFT_FINAL_01", "PAGE ONE"),
                  L("MODE_DRIFT_02", "CLUTCH"), L("TUTORIAL_DRIFT_FINAL_02", "PAGE TWO"),
                  L("T10", std::string(10, 'a')), L("T150", std::string(150, 'a')),
                  L("T160", std::string(160, 'a')), L("T225", std::string(225, 'a')),
                  L("T300", std::string(300, 'a'))}};
};

TEST_F(TutorialTest, TextNamesAndTheirHashes) {
    char name[FETutorialStateManager::kNameSize];
    FETutorialStateManager::GetStringName(TUTORIAL_DRIFT_CLUTCH, name);
    EXPECT_STREQ(name, "TUTORIAL_DRIFT_CLUTCHPOP");
    // A finished marker and the "none" value both give an empty name, and the buffer is written
    // all the same, so the name of the call before does not linger in it.
    FETutorialStateManager::GetStringName(TUTORIAL_DRAG_FINISHED, name);
    EXPECT_STREQ(name, "");
    FETutorialStateManager::GetStringName(TUTORIAL_NONE, name);
    EXPECT_STREQ(name, "");
    unsigned header, pre, body, first, second;
    FETutorialStateManager::GetIntroHashes(header, pre, body, TUTORIAL_GRIP_FINAL);
    EXPECT_EQ(header, bStringHash("TUTORIAL_GRIP_PUTTOGETHER_HEADER"));
    EXPECT_EQ(body, bStringHash("TUTORIAL_GRIP_PUTTOGETHER_PRE_BODY"));
    // The order matters: the first result is the POST2 text and the second the POST text, although
    // the names suggest the reverse. The staging lesson below shows the same order on the screen.
    FETutorialStateManager::GetTryHashes(first, second, TUTORIAL_SPEED_CONTROL);
    EXPECT_EQ(first, bStringHash("TUTORIAL_SPEED_CONTROL_POST2"));
    EXPECT_EQ(second, bStringHash("TUTORIAL_SPEED_CONTROL_POST"));
}

TEST_F(TutorialTest, ALessonRunsIntroMovieAndTry) {
    // The steps below hold only without a movie player. With one, accept would start a real movie
    // and the completion message would not be there at once.
    ASSERT_EQ(MoviePlayer::gPlayer, nullptr);
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_GRIP_FINAL);
    EXPECT_EQ(FETutorialStateManager::sInstance, &flow);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Intro.fng");
    Build(flow);
    FEString *header = FE::String::FindString("Tutorial_Intro.fng", 0x0D4C7A9Au);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->LabelHash, bStringHash("TUTORIAL_GRIP_PUTTOGETHER_HEADER"));
    EXPECT_EQ(TextOf("Tutorial_Intro.fng", 0xB86A9019u), "ALL AT ONCE")
        << "a short title takes the small layout";
    EXPECT_TRUE(FE::Object::IsScriptSet("Tutorial_Intro.fng", 0xB09B4B91u, FEHashUpper("Small")));
    const Played p = Play([&] {
        flow.HandlePadLeft(0);
        flow.HandlePadRight(0);
        flow.HandlePadBack();
    });
    EXPECT_EQ(p.Count, 0) << "left, right and back do nothing on a normal lesson";
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_INTRO);

    // No movie player: the movie is over at once and says so.
    mRig.TakeGameMessages();
    // The game messages were taken just before, so the completion message found below comes from
    // this accept.
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_MOVIE_PLAYING);
    EXPECT_TRUE(Has(mRig.TakeGameMessages(), 0xC3960EB9u));
    // The message alone does not move the flow, which is still in the movie state above. Handing
    // the completion over is what queues the try screen.
    flow.HandleMovieComplete();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Try.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_TRY);
}

TEST_F(TutorialTest, AcceptDuringTheMovieSwitchesToTheTryScreen) {
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_DRAG_STAGING);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Intro.fng");
    // The first accept leaves the introduction for the movie, the second one cuts the movie short.
    // The try screen is not queued until the flow hears that a screen has gone.
    flow.HandlePadAccept();
    flow.HandlePadAccept();
    // The movie screen leaves first; then the try screen comes.
    flow.OnScreenDestructed();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Try.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_TRY);
    Build(flow);
    EXPECT_EQ(TextOf("Tutorial_Try.fng", 0x357C9EFDu), "STAGE AGAIN");
    EXPECT_EQ(TextOf("Tutorial_Try.fng", 0xA47DE069u), "TRY IT");
}

// The try card's limits are its objects' widths (300, 400) times 4 title
// and 6 body lines; the rig's font is 8 units a character. Both texts take
// one layout, and a text as wide as a limit takes the next one.
TEST_F(TutorialTest, BothTextsTakeTheLayoutTheyBothFitStrictly) {
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_DRAG_STAGING);
    flow.Start();
    flow.HandlePadAccept();
    flow.HandlePadAccept();
    flow.OnScreenDestructed();
    Build(flow);
    // The card is reached through its static instance, which is set once Build has pushed the try
    // package. Its SetupText can then be called with any pair of texts, without running the flow
    // again for each case.
    FETutorialTry *card = FETutorialTry::sInstance;
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->mMaxSmallTitle, 1200.0f);
    EXPECT_FLOAT_EQ(card->mMaxMediumBody, 2400.0f);
    struct Case {
        const char *title, *body, *layout;
        unsigned titleObject, bodyObject;
    };
    // At 8 units a character, T150 is 1200 wide and so equals the small title limit, which moves
    // it to Medium. T160 is 1280, past small but under 400 * 4 = 1600. As bodies, T225 is 1800 =
    // 300 * 6 and takes Medium, and T300 is 2400 = 400 * 6 and takes Large.
    for (const Case c : {Case{"T10", "T10", "Small", 0x357C9EFDu, 0xA47DE069u},
                         Case{"T10", "T225", "Medium", 0x72AAEB05u, 0x7F8ECB71u},
                         Case{"T160", "T10", "Medium", 0x72AAEB05u, 0x7F8ECB71u},
                         Case{"T150", "T10", "Medium", 0x72AAEB05u, 0x7F8ECB71u},
                         Case{"T10", "T300", "Large", 0x4470874Fu, 0x118D067Bu}}) {
        // Clears the title and body objects of all three layouts. Otherwise a text left by the
        // case before could satisfy the length checks although this case wrote to another layout.
        for (unsigned o : {0x357C9EFDu, 0xA47DE069u, 0x72AAEB05u, 0x7F8ECB71u, 0x4470874Fu, 0x118D067Bu})
            FE::String::SetString("Tutorial_Try.fng", o, reinterpret_cast<const short *>(u""));
        card->SetupText(bStringHash(c.title), bStringHash(c.body));
        const std::string where = std::string(c.title) + " " + c.body;
        EXPECT_TRUE(FE::Object::IsScriptSet("Tutorial_Try.fng", 0xB09B4B91u, FEHashUpper(c.layout))) << where;
        // Adding 1 to the pointer skips the T, so "T225" gives 225, the length the object must
        // show in full.
        EXPECT_EQ(TextOf("Tutorial_Try.fng", c.titleObject).size(), std::stoul(c.title + 1)) << where;
        EXPECT_EQ(TextOf("Tutorial_Try.fng", c.bodyObject).size(), std::stoul(c.body + 1)) << where;
    }
}

TEST_F(TutorialTest, AClosingLessonPagesAndEndsOnAccept) {
    // A finished lesson has no introduction or movie: Start goes straight to the closing screen
    // and its state.
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_DRIFT_FINISHED);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "TutorialEndstate.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_POST);
    Build(flow);
    FETutorialPost *post = FETutorialPost::sInstance;
    ASSERT_NE(post, nullptr);
    const char *pkg = "TutorialEndstate.fng";
    // Gives 0 for an object that is not in the package, so a missing string fails its comparison
    // and does not crash the test.
    auto label = [&](unsigned object) {
        FEString *s = FE::String::FindString(pkg, object);
        return s ? s->LabelHash : 0u;
    };
    EXPECT_EQ(post->GetPageCount(), 2) << "the drift summary has two pages";
    EXPECT_EQ(label(0x2BD9F6BDu), 0xC2316338u);
    EXPECT_EQ(label(0x94B51F10u), 0xA77C6CBDu);
    EXPECT_EQ(label(0x96792F81u), 0x49424DABu);
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, 0x3BCE6D83u, FEHashUpper("SET_2")));
    EXPECT_EQ(label(0x94AF4029u), bStringHash("TUTORIAL_DRIFT_FINAL_01"));
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, FEHashUpper("FONT_JYX_MENU_1"), 0x249DB7B7u));
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, FEHashUpper("BASEPOLY_2"), 0x249DB7B7u));
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(post->GetPage(), 1);
    EXPECT_EQ(label(0x7D7FFAD9u), bStringHash("MODE_DRIFT_02"));
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, FEHashUpper("FONT_JYX_MENU_2"), 0x249DB7B7u));
    // Turning the page has to run two scripts: one marks the new page's entry, the other takes the
    // mark off the entry just left. Checking the new entry alone would miss two entries marked
    // together.
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, FEHashUpper("FONT_JYX_MENU_1"), 0x7AB5521Au));
    EXPECT_TRUE(FE::Object::IsScriptSet(pkg, 0x02DDF58Cu, FEHashUpper("2_2")));
    flow.HandlePadRight(0);
    EXPECT_EQ(post->GetPage(), 0) << "right on page 2 returns to page 1";
    flow.HandlePadLeft(0);
    EXPECT_EQ(post->GetPage(), 1) << "left on page 1 wraps to the last";
    // Called while page 2 is shown, so both the page count and the current page would show a
    // reset.
    post->SetupText(TUTORIAL_DRIFT_EBRAKE);
    EXPECT_EQ(post->GetPageCount(), 2) << "a lesson that is no summary leaves the screen as it is";
    EXPECT_EQ(post->GetPage(), 1);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetSubState(), FEStateManager::FESUBSTATE_INVALID) << "accept ends the flow";
}

} // namespace

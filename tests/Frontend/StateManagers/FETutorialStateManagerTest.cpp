// A driving lesson over the sample tutorial packages: where it starts, the
// way from the introduction through the movie to the try screen, the texts
// each screen shows and the pages of a closing screen.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/FETutorialIntro.hpp"
#include "Frontend/MenuScreens/FETutorialPost.hpp"
#include "Frontend/MenuScreens/FETutorialTry.hpp"
#include "Frontend/StateManagers/FETutorialStateManager.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;

std::string Text(const char *pkg, const char *object) {
    return TextOf(pkg, FEHashUpper(object));
}

LanguageWriter::Label L(const std::string &name, const std::string &text) {
    return LanguageWriter::MakeLabel(name, std::u16string(text.begin(), text.end()));
}

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"Tutorial_Intro.fng", "Tutorial_Try.fng", "TutorialEndstate.fng"})
            ASSERT_TRUE(mRig.AddSample(p));
        mRig.TakeQueuedCommands();
    }
    // The screen the flow asked for last, built as the engine builds it.
    void Build(FETutorialStateManager &flow) {
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_NE(mRig.Push(mRig.LastQueuedPush().c_str()), nullptr);
        flow.HandleScreenConstructed();
    }
    Rig mRig;
    Texts mTexts{{L("TUTORIAL_GRIP_PUTTOGETHER_HEADER", "PUT IT TOGETHER"),
                  L("TUTORIAL_GRIP_PUTTOGETHER_PRE", "ALL AT ONCE"),
                  L("TUTORIAL_DRAG_STAGING_POST2", "STAGE AGAIN"), L("TUTORIAL_DRAG_STAGING_POST", "TRY IT"),
                  L("TUTORIAL_END_14", "DRAG DONE"), L("TUTORIAL_END_14_PAGE_1", "PAGE ONE"),
                  L("TUTORIAL_END_14_PAGE_2", "PAGE TWO")}};
};

TEST_F(TutorialTest, TextNamesAndTheirHashes) {
    char name[FETutorialStateManager::kNameSize];
    FETutorialStateManager::GetStringName(TUTORIAL_DRIFT_CLUTCH, name);
    EXPECT_STREQ(name, "TUTORIAL_DRIFT_CLUTCHPOP");
    FETutorialStateManager::GetStringName(TUTORIAL_DRAG_FINISHED, name);
    EXPECT_STREQ(name, "");
    FETutorialStateManager::GetStringName(TUTORIAL_NONE, name);
    EXPECT_STREQ(name, "");
    unsigned header, pre, body, first, second;
    FETutorialStateManager::GetIntroHashes(header, pre, body, TUTORIAL_GRIP_FINAL);
    EXPECT_EQ(header, bStringHash("TUTORIAL_GRIP_PUTTOGETHER_HEADER"));
    EXPECT_EQ(body, bStringHash("TUTORIAL_GRIP_PUTTOGETHER_PRE_BODY"));
    FETutorialStateManager::GetTryHashes(first, second, TUTORIAL_SPEED_CONTROL);
    EXPECT_EQ(first, bStringHash("TUTORIAL_SPEED_CONTROL_POST2"));
    EXPECT_EQ(second, bStringHash("TUTORIAL_SPEED_CONTROL_POST"));
}

TEST_F(TutorialTest, ALessonRunsIntroMovieAndTry) {
    ASSERT_EQ(MoviePlayer::gPlayer, nullptr);
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_GRIP_FINAL);
    EXPECT_EQ(FETutorialStateManager::sInstance, &flow);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Intro.fng");
    Build(flow);
    EXPECT_EQ(Text("Tutorial_Intro.fng", "HEADER"), "PUT IT TOGETHER");
    EXPECT_EQ(Text("Tutorial_Intro.fng", "PRE"), "ALL AT ONCE");
    const Played p = Play([&] {
        flow.HandlePadLeft(0);
        flow.HandlePadRight(0);
        flow.HandlePadBack();
    });
    EXPECT_EQ(p.Count, 0) << "left, right and back do nothing on a normal lesson";
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_INTRO);

    // No movie player: the movie is over at once and says so.
    mRig.TakeGameMessages();
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_MOVIE_PLAYING);
    EXPECT_TRUE(Has(mRig.TakeGameMessages(), 0xC3960EB9u));
    flow.HandleMovieComplete();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Try.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_TRY);
}

TEST_F(TutorialTest, AcceptDuringTheMovieSwitchesToTheTryScreen) {
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_DRAG_STAGING);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Intro.fng");
    flow.HandlePadAccept();
    flow.HandlePadAccept();
    // The movie screen leaves first; then the try screen comes.
    flow.OnScreenDestructed();
    EXPECT_EQ(mRig.LastQueuedPush(), "Tutorial_Try.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_TRY);
    Build(flow);
    EXPECT_EQ(Text("Tutorial_Try.fng", "POST2"), "STAGE AGAIN");
    EXPECT_EQ(Text("Tutorial_Try.fng", "POST"), "TRY IT");
}

TEST_F(TutorialTest, AClosingLessonPagesAndEndsOnAccept) {
    FETutorialStateManager flow(&mRig.mRoot, 0, TUTORIAL_DRAG_FINISHED);
    flow.Start();
    EXPECT_EQ(mRig.LastQueuedPush(), "TutorialEndstate.fng");
    EXPECT_EQ(flow.GetCurState(), FETutorialStateManager::STATE_POST);
    Build(flow);
    ASSERT_NE(FETutorialPost::sInstance, nullptr);
    EXPECT_EQ(Text("TutorialEndstate.fng", "HEADER"), "DRAG DONE");
    EXPECT_EQ(Text("TutorialEndstate.fng", "BODY"), "PAGE ONE");
    EXPECT_EQ(Play([&] { flow.HandlePadLeft(0); }).Id, 22);
    EXPECT_EQ(Play([&] { flow.HandlePadRight(0); }).Id, 8);
    EXPECT_EQ(Text("TutorialEndstate.fng", "BODY"), "PAGE TWO");
    EXPECT_EQ(FETutorialPost::sInstance->GetPage(), 1);
    flow.HandlePadAccept();
    EXPECT_EQ(flow.GetSubState(), FEStateManager::FESUBSTATE_INVALID) << "accept ends the flow";
}

} // namespace

// The movie flow when its movie cannot be shown (no name, no movie screen):
// it ends at once, so a race held for an in-game movie
// goes on. And the movie screen's push with no name: it replays the stored
// movie, and with none stored pushes nothing.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "MoviePlayer/MoviePlayer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Controls;

class Parent : public FEStateManager {
public:
    Parent() : FEStateManager(nullptr) {}
    void Start() override {}
    void HandleChildFlowDone(int exitPoint) override { Done.push_back(exitPoint); }
    using FEStateManager::PushChildManager;
    std::vector<int> Done;
};

class MoviesFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mSavedName = FEAnyMovieScreen::GetMovieName();
        FEAnyMovieScreen::SetMovieName("");
    }
    void TearDown() override {
        mParent.DeleteChildManagers(false);
        FEAnyMovieScreen::SetMovieName(mSavedName.c_str());
        EventSys::Flush(0);
    }
    Rig mRig;
    Parent mParent;
    std::string mSavedName;
};

TEST_F(MoviesFlowTest, AMovieThatCannotBeShownEndsAtOnceAndPushesNothing) {
    struct Case {
        const char *given;
        const char *stored;
    };
    for (const Case c : {Case{"", ""}, Case{"", "race_intro"}, Case{"attract", ""}}) {
        FEAnyMovieScreen::SetMovieName(c.stored);
        mParent.Done.clear();
        mRig.TakeQueuedCommands();
        mParent.PushChildManager(new FEMoviesStateManager(&mParent, c.given, false), 1);
        EXPECT_EQ(mParent.Done.size(), 1u) << c.given << "/" << c.stored;
        EXPECT_TRUE(mRig.QueuedPushes().empty()) << c.given << "/" << c.stored;
        mParent.DeleteChildManagers(false);
    }
}

TEST_F(MoviesFlowTest, APushWithNoNameReplaysTheStoredMovieAndWithNoneStoredPushesNothing) {
    FEAnyMovieScreen::PushMovie("");
    FEAnyMovieScreen::PushMovie(nullptr);
    EXPECT_TRUE(mRig.QueuedPushes().empty());
    FEAnyMovieScreen::PushMovie("attract");
    FEAnyMovieScreen::PushMovie("");
    ASSERT_EQ(mRig.QueuedPushes().size(), 2u);
    EXPECT_EQ(mRig.QueuedPushes()[1], "FEAnyMovie.fng");
    EXPECT_STREQ(FEAnyMovieScreen::GetMovieName(), "attract");
}

} // namespace

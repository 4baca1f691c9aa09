// The practice post-race flow over the sample practice menu: the menu it
// fills (two buttons of three, the race's results), and where each button,
// accept and back send the game; the first exit asked for is the one kept.

#include "tests/EventSys/EventTestSupport.hpp"
#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEObjectTables.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRacePractice.hpp"
#include "Frontend/StateManagers/PostRace/PracticePostRaceStateManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Controls;

// Taken from the flow's own constant, so the sample that is loaded, the push that is expected and
// the objects looked up share one package name.
constexpr const char *kMenu = PracticePostRaceStateManager::kpacPracticeScreen;

class Root : public FEManager {
public:
    void Enter(FEStateManager *flow) { PushChildManager(flow, FESTATE_POSTRACE); }
};

// A button counts as enabled when it exists and its FF_IgnoreButton flag is clear. A missing
// object gives false as well, so a false result alone does not prove that the button is there.
bool Enabled(unsigned hash) {
    FEObject *obj = FE::Object::FindObject(kMenu, hash);
    return obj && !(obj->Flags & FF_IgnoreButton);
}

class PracticeFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        // The sample has to be known to the rig before Begin, which builds the menu from it.
        ASSERT_TRUE(mRig.AddSample(kMenu));
        mRoot = std::make_unique<Root>();
    }
    void TearDown() override {
        mRoot->DeleteChildManagers(false);
        // The root is on the heap so that it can be destroyed here, ahead of the flush and of the
        // rig.
        mRoot.reset();
        EventSys::Flush(0);
    }
    // The flow starts; its menu is built as the engine would.
    void Begin() {
        mFlow = PracticePostRaceStateManager::CreateInstance(mRoot.get());
        mRoot->Enter(mFlow);
        ASSERT_FALSE(mRig.QueuedPushes().empty());
        ASSERT_EQ(mRig.LastQueuedPush(), kMenu);
        mScreen = mRig.Push(kMenu);
        ASSERT_NE(mScreen, nullptr);
        ASSERT_NE(FEPostRacePractice::sInstance, nullptr);
    }

    Rig mRig;
    std::unique_ptr<Root> mRoot;
    PracticePostRaceStateManager *mFlow = nullptr;
    FEPackage *mScreen = nullptr;
};

// Covers the menu as the flow first fills it, then changes the button count on the screen
// directly.
TEST_F(PracticeFlowTest, TheMenuShowsTwoButtonsTheFirstCurrentAndTheRaceResults) {
    Begin();
    EXPECT_EQ(mFlow->GetCurState(), FEPostRaceStateManager::POSTRACESTATE_PRACTICE);
    EXPECT_TRUE(mFlow->mbScreenConstructed);
    EXPECT_TRUE(Enabled(FEPostRacePractice::GetButtonHash(0)));
    EXPECT_TRUE(Enabled(FEPostRacePractice::GetButtonHash(1)));
    EXPECT_FALSE(Enabled(FEPostRacePractice::GetButtonHash(2))) << "the third button is not counted";
    EXPECT_EQ(TextOf(kMenu, FEPostRacePractice::kButtonText[2]), "BUTTON 3");
    FEObject *current = FE::Button::GetCurrentButton(kMenu);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NameHash, FEPostRacePractice::GetButtonHash(0));
    // Without a race the results are empty, never left as the package had them.
    EXPECT_EQ(TextOf(kMenu, FEPostRacePractice::kResult1Label), "");
    EXPECT_EQ(TextOf(kMenu, FEPostRacePractice::kResult2Value), "");

    // Buttons below the count are enabled and the rest disabled: 3 turns on the third, 4 leaves
    // things as they were, and 1 leaves just the first.
    FEPostRacePractice::sInstance->SetNumberOfButtons(3);
    EXPECT_TRUE(Enabled(FEPostRacePractice::GetButtonHash(2)));
    FEPostRacePractice::sInstance->SetNumberOfButtons(4);
    EXPECT_TRUE(Enabled(FEPostRacePractice::GetButtonHash(2))) << "a count past three changes nothing";
    FEPostRacePractice::sInstance->SetNumberOfButtons(1);
    EXPECT_FALSE(Enabled(FEPostRacePractice::GetButtonHash(1)));
    EXPECT_FALSE(Enabled(FEPostRacePractice::GetButtonHash(2)));
}

// Each round starts a new flow and tries the inputs that must do nothing, then one answer, then a
// different answer that must not replace it.
TEST_F(PracticeFlowTest, EachAnswerSendsTheGameItsWayAndOnlyTheFirstCounts) {
    struct Case {
        const char *what;
        std::function<void(Root &)> answer;
        int state;
    };
    // Accept is not a press of the current button: the first button is current and restarts, yet
    // accept leaves for the heat.
    const Case cases[] = {
        {"the first button", [](Root &r) { r.OnButtonPressed(FEPostRacePractice::GetButtonHash(0)); },
         FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART},
        {"the second button", [](Root &r) { r.OnButtonPressed(FEPostRacePractice::GetButtonHash(1)); },
         FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HUB},
        {"accept", [](Root &r) { r.OnPadAccept(); }, FEPostRaceStateManager::POSTRACESTATE_EXIT_TO_HEAT},
    };
    for (const Case &c : cases) {
        Begin();
        Played p = Play([&] { mRoot->OnPadBack(); });
        EXPECT_EQ(p.Count, 0) << "back does nothing";
        // The hash is sent straight to the root, so the flow itself has to ignore it, whatever the
        // menu would let a player press.
        mRoot->OnButtonPressed(FEPostRacePractice::GetButtonHash(2));
        EXPECT_FALSE(mFlow->mbExited) << "the third button answers nothing";
        p = Play([&] { c.answer(*mRoot); });
        EXPECT_EQ(p.Id, 1) << c.what;
        EXPECT_EQ(mFlow->GetCurState(), c.state) << c.what;
        EXPECT_TRUE(mFlow->mbExited) << c.what;
        // A second answer keeps the first exit.
        mRoot->OnButtonPressed(FEPostRacePractice::GetButtonHash(
            c.state == FEPostRaceStateManager::POSTRACESTATE_EXIT_RESTART ? 1 : 0));
        EXPECT_EQ(mFlow->GetCurState(), c.state) << c.what;
        // The flow goes before its package, then the queue and any pause are cleared, so the next
        // Begin finds nothing left of this round.
        mRoot->DeleteChildManagers(false);
        mRig.Pop(mScreen);
        mScreen = nullptr;
        EventSys::Flush(0);
        while (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
    }
}

} // namespace

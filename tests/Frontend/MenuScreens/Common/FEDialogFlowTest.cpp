// A flow asks a question over the main menu: its ShowDialog state puts the
// shared dialog of the sample disc over "FeMainMenu.fng" through the engine,
// and the pad answers it: the accepted button's hash reaches the flow; the
// flow's leaving takes the dialog away and the menu has control again.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEPackage.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Controls;

// Pad bits the test holds down (bit 4 accept, 3 right).
class PadHost : public cFEngGameInterface {
public:
    unsigned int GetJoyPadMask(unsigned char pad) override { return pad == 0 ? Bits : 0; }
    unsigned int Bits = 0;
};

class AskingRoot : public RecordingRoot {
public:
    static constexpr unsigned kQuestion = 0x5151u;
    void Ask() { ShowDialog(1); }
    void HandleShowDialog() override { FEDialogScreen::ShowYesNo(kQuestion); }
    void OpenMenu() { Push("FeMainMenu.fng", 0); }
    void LeaveBack(int state) { PopBack(state); }
    void LeaveForward(int state) { PopForward(state); }
};

class FEDialogFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *p : {"FeSharedLib.fng", "FeMainMenu.fng", "FeDialog.fng"})
            ASSERT_TRUE(mRig.AddSample(p)) << p;
        mRig.mEngine.pInterface = &mPad;
        mPad.pEngine = &mRig.mEngine;
        mRig.mEngine.SetNumJoyPads(1);
    }
    void Frame(unsigned bits) {
        mPad.Bits = bits;
        mRig.mEngine.Update(20, 0);
    }
    // A press and its release, a frame each.
    void Press(unsigned bit) {
        Frame(1u << bit);
        Frame(0);
    }
    PadHost mPad;
    Rig mRig;
    AskingRoot mFlow;
};

TEST_F(FEDialogFlowTest, TheDialogComesUpOverTheMenuAndThePadAnswersIt) {
    mFlow.OpenMenu();
    Frame(0);
    ASSERT_NE(mRig.mEng.FindPackage("FeMainMenu.fng"), nullptr);
    mFlow.Ask();
    EXPECT_EQ(mFlow.GetCurState(), 1);
    Frame(0);
    FEDialogScreen *dialog = FEDialogScreen::Get();
    ASSERT_NE(dialog, nullptr) << "the queued push built the dialog";
    EXPECT_NE(mRig.mEng.FindPackage("FeMainMenu.fng"), nullptr) << "the menu stays under it";
    EXPECT_EQ(mRig.mEng.FindPackageWithControl(), mRig.mEng.FindPackage("FeDialog.fng"));
    EXPECT_EQ(dialog->GetNumButtons(), 2);
    // Its entry script ends and it reports itself up.
    for (int i = 0; i < 3; ++i)
        Frame(0);
    FEPackage *pkg = mRig.mEng.FindPackage("FeDialog.fng");
    ASSERT_NE(pkg, nullptr);
    EXPECT_TRUE(pkg->bInputEnabled) << "the entry script turned input on";
    // The first button is current; a move right makes the second current.
    FEObject *current = FE::Button::GetCurrentButton("FeDialog.fng");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NameHash, FEDialogScreen::GetButtonHash(0));
    Press(3);
    current = FE::Button::GetCurrentButton("FeDialog.fng");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NameHash, FEDialogScreen::GetButtonHash(1));
    Press(4);
    ASSERT_EQ(mFlow.Pressed.size(), 1u);
    EXPECT_EQ(mFlow.Pressed[0], FEDialogScreen::GetButtonHash(1));
}

TEST_F(FEDialogFlowTest, TheFlowLeavingTheDialogTakesItAwayBackOrForward) {
    mFlow.OpenMenu();
    Frame(0);
    for (const bool back : {true, false}) {
        mFlow.Ask();
        for (int i = 0; i < 4; ++i)
            Frame(0);
        ASSERT_EQ(mRig.mEng.FindPackageWithControl(), mRig.mEng.FindPackage("FeDialog.fng")) << back;
        Press(4);
        ASSERT_FALSE(mFlow.Pressed.empty()) << back;
        const int next = back ? 2 : 3;
        if (back)
            mFlow.LeaveBack(next);
        else
            mFlow.LeaveForward(next);
        for (int i = 0; i < 4; ++i)
            Frame(0);
        EXPECT_EQ(mRig.mEng.FindPackage("FeDialog.fng"), nullptr) << "the dialog left, back " << back;
        EXPECT_EQ(FEDialogScreen::Get(), nullptr) << back;
        EXPECT_EQ(mRig.mEng.FindPackageWithControl(), mRig.mEng.FindPackage("FeMainMenu.fng")) << back;
        EXPECT_EQ(mFlow.GetCurState(), next) << "the flow moved on once the dialog was gone, back " << back;
    }
}

} // namespace

// The menu-screen base: messages to state-manager calls on the root, the
// last-used port from the control mask, the aspect message, the title bar
// fitted to its text, and the message sounds a state manager may silence.

#include "tests/Frontend/DrawingSupport.hpp"
#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/FEUserProfile.hpp"
#include "tests/Support/DALSupport.hpp"
#include "tests/Support/FengRig.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Drawing;

// Sends messages into a menu screen and checks where they come out: in the log of a recording
// root, in the engine's message queue, in the sound counters or in the geometry of the title bar.
// The fixture registers one package with the engine under the name the screen data carries, so
// lookups by name find the same object the tests hold. Each test builds its own screens on the
// stack, and they are gone before TearDown deletes the package. State on the root lasts for the
// whole test, so the order of the messages matters.
class RecordingRoot : public FEManager {
public:
    void HandleButtonReleased(unsigned h) override { Log.push_back("Released " + std::to_string(h)); }
    void HandleMouseChanged() override { Log.push_back("Mouse"); }
    void HandlePadAccept() override { Log.push_back("Accept"); }
    void HandlePadLeft(unsigned h) override { Log.push_back("Left " + std::to_string(h)); }
    void HandleMovieComplete() override { Log.push_back("Movie"); }
    // Handing the trigger back lets the sound through; UISND_NONE drops it. That answer is how a
    // state manager silences a message.
    eMenuSoundTriggers HandleNotifySound(unsigned, eMenuSoundTriggers trigger) override {
        return Silence ? UISND_NONE : trigger;
    }
    std::vector<std::string> Log;
    bool Silence = false;
};

// Makes RefreshTitleBar callable from the tests and inherits the constructors, adding no behaviour
// of its own.
class TestScreen : public MenuScreen {
public:
    using MenuScreen::MenuScreen;
    using MenuScreen::RefreshTitleBar;
};

class FEMenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mEng = std::make_unique<cFEng>();
        // The interface object works on the fixture's own engine, so queued messages and the
        // package list can be read directly from mEngine.
        mEng->mpEngine = &mEngine;
        mRoot = std::make_unique<RecordingRoot>();
        mPkg = new FEPackage();
        mPkg->SetName("MenuTest.fng");
        // A package with no controllers has its mouse message dropped, so the default here is one;
        // the mouse test sets it to zero itself.
        mPkg->Controllers = 1;
        mEngine.PackList.AddPackage(mPkg);
        mData.PackageFilename = "MenuTest.fng";
        mData.pPackage = mPkg;
    }
    void TearDown() override {
        // The package leaves the list before it is deleted, since mEngine outlives this function
        // and would otherwise hold a dangling pointer.
        mEngine.PackList.RemovePackage(mPkg);
        delete mPkg;
        mRoot.reset();
        mEng.reset();
    }
    FEngine mEngine;
    std::unique_ptr<cFEng> mEng;
    std::unique_ptr<RecordingRoot> mRoot;
    FEPackage *mPkg = nullptr;
    ScreenConstructorData mData;
};

TEST_F(FEMenuScreenTest, TheControlMaskSetsTheLastUsedPortExceptForNoneAndAll) {
    TestScreen screen(&mData);
    struct Case {
        unsigned mask;
        int port;
    };
    // Starting at 3 tells a port left alone from one reset to 0 when the first two masks, 0 and
    // 255, are sent.
    mRoot->SetLastUsedFeJoyport(3);
    // The lowest set bit names the port: 4 gives 2, and 12, which has bits 2 and 3, also gives 2.
    // The cases share one root, so each "unchanged" case expects the port left by the case before
    // it; the second 255 therefore expects 2, not 3.
    for (const Case c :
         {Case{0, 3}, Case{255, 3}, Case{1, 0}, Case{4, 2}, Case{255, 2}, Case{12, 2}, Case{8, 3}}) {
        screen.BaseNotify(PAD_ACCEPT, nullptr, c.mask, mPkg);
        EXPECT_EQ(mRoot->GetLastUsedFeJoyport(), c.port) << c.mask;
    }
    EXPECT_EQ(mRoot->Log.back(), "Accept");
}

TEST_F(FEMenuScreenTest, ButtonMessagesNeedTheirObjectAndReleasesCarryItsHash) {
    TestScreen screen(&mData);
    FEObject button;
    button.NameHash = 0xBEEF1234u;
    // Without an object these three messages must reach no handler, which the empty log then
    // proves.
    for (unsigned msg : {BUTTON_PRESSED, BUTTON_RELEASED, BUTTON_HIGHLIGHT})
        screen.BaseNotify(msg, nullptr, 1, mPkg);
    EXPECT_TRUE(mRoot->Log.empty());
    screen.BaseNotify(BUTTON_RELEASED, &button, 1, mPkg);
    // Unlike the button messages, a pad message goes through without an object and reports hash 0.
    screen.BaseNotify(PAD_LEFT, nullptr, 1, mPkg);
    screen.BaseNotify(0xC3960EB9u, nullptr, 1, mPkg);
    ASSERT_EQ(mRoot->Log.size(), 3u);
    EXPECT_EQ(mRoot->Log[0], "Released " + std::to_string(0xBEEF1234u));
    EXPECT_EQ(mRoot->Log[1], "Left 0");
    EXPECT_EQ(mRoot->Log[2], "Movie");
}

TEST_F(FEMenuScreenTest, TheMouseStateIsDroppedForAPackageWithoutControllers) {
    TestScreen screen(&mData);
    mPkg->Controllers = 0;
    screen.BaseNotify(0x9803F6E2u, nullptr, 0, mPkg);
    EXPECT_TRUE(mRoot->Log.empty());
    // The same message is sent again with only the controller count changed, so the count alone
    // decides whether it arrives.
    mPkg->Controllers = 1;
    screen.BaseNotify(0x9803F6E2u, nullptr, 0, mPkg);
    ASSERT_EQ(mRoot->Log.size(), 1u);
    EXPECT_EQ(mRoot->Log[0], "Mouse");
}

TEST_F(FEMenuScreenTest, TheAspectOptionPicksTheMessage) {
    UserProfile &profile = DALTest::EnsureOptions();
    const bool saved = profile.GetOptions().TheVideoSettings.WideScreen;
    for (int wide : {0, 1}) {
        // Emptying the queue each round makes the count of one below cover this round's message
        // only.
        mEngine.MsgQ.Purge();
        profile.GetOptions().TheVideoSettings.WideScreen = wide != 0;
        TestScreen screen(&mData);
        screen.SetAspectRatio();
        const std::vector<FengRig::Queued> queued = FengRig::QueuedMessages(mEngine);
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0].Hash, wide ? MenuScreen::kSetWidescreen : MenuScreen::kSetStandard) << wide;
        EXPECT_EQ(queued[0].Package, "MenuTest.fng");
        EXPECT_FALSE(queued[0].ToGame);
    }
    // The profile is shared with other tests, so the option is put back as it was found.
    profile.GetOptions().TheVideoSettings.WideScreen = saved;
}

TEST_F(FEMenuScreenTest, TheTitleBarHidesGrowsOrStaysByTheTextsEnd) {
    Loaded fonts(std::vector<TextureSource>{White("TITLETEST_TEX", 64, 16)},
                 std::vector<fontw::Font>{MonoFont("TITLETEST", "TITLETEST_TEX", "AB ")});
    FEString *title = MakeString(FEHashUpper("TITLETEST"), "ABAB");
    title->SetName("TITLE_DATA");
    mPkg->AddObject(title);
    FEImage *grower = Make<FEImage>(sizeof(FEImageData));
    grower->SetName("TITLE_GROWER");
    grower->GetObjData()->Size = {40, 20, 1};
    mPkg->AddObject(grower);
    ASSERT_EQ(FE::Object::FindObject("MenuTest.fng", bStringHash("TITLE_DATA")), title);
    float textRight = 0, textBottom = 0;
    FE::Object::GetBottomRight(title, textRight, textBottom);
    // The bar is placed relative to the text's right edge, so a text that measured nothing would
    // make the cases below meaningless.
    ASSERT_GT(textRight, 0.0f);

    struct Case {
        float gap; // the bar's left edge past the text's end
        bool hidden;
    };
    // The limit is 10 past the text's end and is inclusive: a bar starting at 10 stays visible,
    // one starting at 11 is hidden. Its width stays 40 in both cases.
    for (const Case c : {Case{10, false}, Case{11, true}}) {
        // The low flag bit means hidden. It is cleared each round so that a bar hidden earlier
        // cannot pass for one hidden now.
        grower->Flags = 0;
        FE::Object::SetTopLeft(grower, textRight + c.gap, -10);
        TestScreen screen(&mData);
        screen.RefreshTitleBar();
        EXPECT_EQ((grower->Flags & 1u) != 0, c.hidden) << c.gap;
        EXPECT_FLOAT_EQ(grower->GetObjData()->Size.x, 40.0f) << c.gap;
    }
    // A bar starting under the text grows to end 10 past it and keeps its left edge.
    grower->Flags = 0;
    FE::Object::SetTopLeft(grower, textRight - 30, -10);
    TestScreen screen(&mData);
    screen.RefreshTitleBar();
    float l = 0, t = 0, r = 0, b = 0;
    FE::Object::GetTopLeft(grower, l, t);
    FE::Object::GetBottomRight(grower, r, b);
    EXPECT_FLOAT_EQ(l, textRight - 30);
    EXPECT_FLOAT_EQ(r, textRight + 10);
    EXPECT_EQ(grower->Flags & 1u, 0u);
}

TEST_F(FEMenuScreenTest, AStateManagerCanSilenceAMessagesSound) {
    SampleDatabase db;
    ASSERT_TRUE(db.Load());
    TestScreen screen(&mData);
    // The counter is static and keeps what earlier tests added, so only differences from this
    // value are compared.
    const int before = FESound::sTriggerCount;
    screen.BaseNotifySound(PAD_ACCEPT, nullptr, 1, mPkg);
    EXPECT_EQ(FESound::sTriggerCount, before + 1);
    EXPECT_EQ(FESound::sLastTrigger, FESound::GetUisndFromSoundNameHash(PAD_ACCEPT));
    // A message with no sound of its own must leave the counter where it was.
    screen.BaseNotifySound(0x12345678u, nullptr, 1, mPkg);
    EXPECT_EQ(FESound::sTriggerCount, before + 1);
    // This repeats the message that sounded above, so the unchanged counter can only come from the
    // root's answer.
    mRoot->Silence = true;
    screen.BaseNotifySound(PAD_ACCEPT, nullptr, 1, mPkg);
    EXPECT_EQ(FESound::sTriggerCount, before + 1);
}

} // namespace

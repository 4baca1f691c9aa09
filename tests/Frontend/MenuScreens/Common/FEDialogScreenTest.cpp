// The shared dialog on the sample disc's package: the request stored until
// the screen is built, buttons of the small or large set, the line count
// message, the move sounds by button count, the answer as the pressed
// button's hash, and a request replacing another.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;

// Checks the shared dialog from request to answer. A request is held in the static sConfig and a
// push is queued; Build confirms the push, then pushes the package itself, and the new screen lays
// itself out from the request and clears it. When a dialog is already open, a further request
// changes that same screen at once, so those tests do not build again. Results are read from
// object texts, flags and scripts, from the messages sent to the package, from the sounds played,
// and from the hashes the rig's root receives.
constexpr const char *kDialog = "FeDialog.fng";

// Narrows each 16-bit character to a char, which suits the plain ASCII texts used here. A missing
// string object gives an empty text, the same as one with nothing in it.
std::string Shown(const char *package, unsigned hash) {
    std::string out;
    const FEString *s = FE::String::FindString(package, hash);
    for (const short *p = s ? s->GetString() : nullptr; p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

bool ScriptIs(unsigned object, const char *script) {
    return FE::Object::IsScriptSet(FE::Object::FindObject(kDialog, object), FEHashUpper(script));
}

// A missing object counts as not visible, so a check for false does not prove that the object
// exists.
bool Visible(unsigned object) {
    const FEObject *obj = FE::Object::FindObject(kDialog, object);
    return obj && (obj->Flags & 1u) == 0;
}

class FEDialogScreenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mRig.AddSample(kDialog)); }
    void TearDown() override {
        // The screen goes with its package, so the pop has to come before the checks that the
        // instance is gone and the dialog's sound state is released. A test that failed before
        // Build has nothing to pop.
        if (mPkg)
            mRig.Pop(mPkg);
        EXPECT_EQ(FEDialogScreen::Get(), nullptr);
        EXPECT_FALSE(IsSoundControlStateActive(SNDSTATE_GENERICDIALOG));
        // The keyboard manager and the configured flag are global and outlive the fixture; left
        // set, they would carry over into the next test.
        if (gKeyboardManager.IsCapturing())
            gKeyboardManager.CancelInput();
        FEKeyboard::mbIsConfigured = false;
    }
    // Builds the dialog the way the engine does once the queued push runs.
    FEDialogScreen *Build(bool queued = true) {
        // Taking the commands also empties the queue, so a later check sees only what was queued
        // after the build.
        const std::vector<std::string> commands = mRig.TakeQueuedCommands();
        // Only the last command is compared, as more than one request may have been made. A test
        // that fills sConfig itself queues no push and passes false.
        if (queued) {
            EXPECT_TRUE(!commands.empty() && commands.back() == std::string("push ") + kDialog);
        }
        mPkg = mRig.Push(kDialog);
        EXPECT_NE(mPkg, nullptr);
        // A screen of another type gives null here. The checks are EXPECTs because an ASSERT
        // cannot be used in a function that returns a value, so callers test the result
        // themselves.
        auto *d = dynamic_cast<FEDialogScreen *>(mRig.Screen(kDialog));
        EXPECT_EQ(d, FEDialogScreen::Get());
        return d;
    }
    // Counts the sounds the message causes; 0 means silence, not that the message was refused.
    int Pads(FEDialogScreen *d, unsigned msg) {
        return Play([d, msg] { d->NotificationMessage(msg, nullptr, 1, 0); }).Count;
    }

    // Control states switch only while the audio root exists.
    QivXSound mSound;
    // Members are destroyed in reverse order, so the rig goes first, while the audio root still
    // exists.
    Rig mRig;
    // Null until Build, which is how TearDown knows whether a dialog was pushed.
    FEPackage *mPkg = nullptr;
};

TEST_F(FEDialogScreenTest, ADialogWithoutButtonsRunsItsScriptsAndIgnoresPads) {
    // The last argument picks the way in: true leads to kEnterAnimate, as here, and false to
    // kEnterStatic in the next test.
    FEDialogScreen::ShowDialog("Saving", nullptr, nullptr, nullptr, true);
    ASSERT_NE(FEDialogScreen::sConfig, nullptr);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(FEDialogScreen::sConfig, nullptr) << "the layout consumes the request";
    EXPECT_TRUE(IsSoundControlStateActive(SNDSTATE_GENERICDIALOG));
    EXPECT_EQ(FESound::mInstance->GetCurTemplateKey(), FEDialogScreen::kSoundTemplate);
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kButtonsCarrier, "NO_BUTTONS"));
    // The position script follows the number of buttons: POS0 for none, POS2 for two.
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kPositionCarrier, "POS0"));
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kHideCarrier, "HIDE"));
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::kMainString), "Saving");
    EXPECT_TRUE(Visible(FEDialogScreen::kMainString));
    EXPECT_FALSE(Visible(FEDialogScreen::kTextEntry));
    const std::vector<unsigned> sent = mRig.TakePackageMessages();
    EXPECT_TRUE(Has(sent, FEDialogScreen::kEnter));
    EXPECT_TRUE(Has(sent, FEDialogScreen::kEnterAnimate));
    EXPECT_TRUE(Has(sent, bStringHash("SET_1")));
    for (unsigned b : FEDialogScreen::sSmallButtonHashes)
        EXPECT_FALSE(Visible(b));
    // With no buttons even a press is silent.
    for (unsigned msg : {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, BUTTON_PRESSED})
        EXPECT_EQ(Pads(d, msg), 0) << msg;
}

TEST_F(FEDialogScreenTest, ButtonsTakeTheSmallSetUnlessOneTextIsTooWide) {
    FEDialogScreen::ShowDialog("Quit?", "Yes", "No", nullptr, false);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetButtonHashes(), FEDialogScreen::sSmallButtonHashes);
    EXPECT_EQ(d->GetNumButtons(), 2);
    EXPECT_TRUE(Visible(FEDialogScreen::sSmallButtonHashes[0]));
    EXPECT_TRUE(Visible(FEDialogScreen::sSmallButtonHashes[1]));
    // The third text was null, so its button stays hidden.
    EXPECT_FALSE(Visible(FEDialogScreen::sSmallButtonHashes[2]));
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::sSmallButtonHashes[1]), "No");
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kButtonsCarrier, "BUTTONS"));
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kPositionCarrier, "POS2"));
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kHideCarrier, "EXIT_STATIC"));
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEDialogScreen::kEnterStatic));
    EXPECT_EQ(FEDialogScreen::GetButtonHash(1), FEDialogScreen::sSmallButtonHashes[1]);

    // BUTTON_TEXT_1 holds 130 units: 16 characters with the margin of 10
    // are too wide, and every button moves to the large set.
    FEDialogScreen::ShowDialog("Quit?", "Yes", "Leave the game now", nullptr, false);
    // No second Build: the open dialog takes the new request directly. The second text has 18
    // characters, which at 8 units each is 144 and over the 130 available. "Yes" would fit, but
    // moves to the large set as well.
    EXPECT_EQ(d->GetButtonHashes(), FEDialogScreen::sLargeButtonHashes);
    EXPECT_FALSE(Visible(FEDialogScreen::kSmallGroup));
    EXPECT_TRUE(Visible(FEDialogScreen::kLargeGroup));
    EXPECT_TRUE(ScriptIs(FEDialogScreen::kLargeGroup, "APPEAR"));
    EXPECT_TRUE(Visible(FEDialogScreen::sLargeButtonHashes[0]));
    EXPECT_FALSE(Visible(FEDialogScreen::sSmallButtonHashes[0]));
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::sLargeButtonHashes[1]), "Leave the game now");
}

TEST_F(FEDialogScreenTest, TheMessagesLineCountIsSentToThePackage) {
    // MAIN_STRING wraps at 420 units: 52 characters of the 8-unit font.
    std::string text;
    // Fourteen words of ten characters, counting the space. Five fit in a line of 52 characters,
    // as a sixth would reach 59, so the text breaks into 5, 5 and 4 words: three lines.
    for (int i = 0; i < 14; ++i)
        text += "abcdefghi ";
    FEDialogScreen::ShowDialog(text.c_str(), "OK", nullptr, nullptr, true);
    ASSERT_NE(Build(), nullptr);
    const std::vector<unsigned> sent = mRig.TakePackageMessages();
    EXPECT_TRUE(Has(sent, bStringHash("SET_3")));
    EXPECT_FALSE(Has(sent, bStringHash("SET_1")));
}

TEST_F(FEDialogScreenTest, MovesPlaySoundsOnlyWithTwoButtonsOrMore) {
    FEDialogScreen::ShowDialog("Done", "OK", nullptr, nullptr, true);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    // One button leaves nowhere to move, so moves are silent, while a press still plays sound 1.
    for (unsigned msg : {PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT})
        EXPECT_EQ(Pads(d, msg), 0) << msg;
    EXPECT_EQ(Play([d] { d->NotificationMessage(BUTTON_PRESSED, nullptr, 1, 0); }).Id, 1);

    // Three buttons, so that a move has somewhere to go.
    FEDialogScreen::ShowDialog("Sure?", "Yes", "No", "Maybe", true);
    // The package's current button has not changed: refusals.
    d->NotificationMessage(0x5B481ED5u, nullptr, 1, 0);
    // The dialog remembers the hash of the button it last saw as current. A move that finds the
    // package still on that button is a refusal, with its own sound for each direction: 20 down,
    // 22 left, 21 up.
    const unsigned first = d->GetLastButtonHash();
    EXPECT_EQ(first, FEDialogScreen::sSmallButtonHashes[0]);
    EXPECT_EQ(Play([d] { d->NotificationMessage(PAD_DOWN, nullptr, 1, 0); }).Id, 20);
    EXPECT_EQ(Play([d] { d->NotificationMessage(PAD_LEFT, nullptr, 1, 0); }).Id, 22);
    // Once it has, the move sound plays once.
    d->SetCurrentButton(1);
    // The remembered button is the first and the current one is now the second, so this counts as
    // a real move and the second is remembered. The up that follows finds no further change and is
    // refused again.
    EXPECT_EQ(Play([d] { d->NotificationMessage(PAD_RIGHT, nullptr, 1, 0); }).Id, 8);
    EXPECT_EQ(d->GetLastButtonHash(), FEDialogScreen::sSmallButtonHashes[1]);
    EXPECT_EQ(Play([d] { d->NotificationMessage(PAD_UP, nullptr, 1, 0); }).Id, 21);
    // Leaving plays sound 4.
    EXPECT_EQ(Play([d] { d->NotificationMessage(FEStateManager::LEAVE_BACK, nullptr, 1, 0); }).Id, 4);
}

TEST_F(FEDialogScreenTest, ThePressedButtonsHashReachesTheFlow) {
    FEDialogScreen::ShowOkCancel(0x1234u);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNumButtons(), 2);
    FEObject *second = FE::Object::FindObject(kDialog, FEDialogScreen::GetButtonHash(1));
    ASSERT_NE(second, nullptr);
    // The object passed with the press decides the answer; its name hash is what the root is
    // given.
    d->NotificationMessage(BUTTON_PRESSED, second, 1, 0);
    ASSERT_EQ(mRig.mRoot.Pressed.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Pressed[0], FEDialogScreen::GetButtonHash(1));
}

TEST_F(FEDialogScreenTest, TheLabelsComeFromTheLanguageInTheirOrder) {
    Texts texts({LanguageWriter::MakeLabel(FEDialogScreen::kLabelCancel, u"Cancel"),
                 LanguageWriter::MakeLabel(FEDialogScreen::kLabelOk, u"OK"),
                 LanguageWriter::MakeLabel(0x1234u, u"Really?")});
    FEDialogScreen::ShowOkCancel(0x1234u);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::kMainString), "Really?");
    // Flows tell the buttons apart by position hash alone, so swapping these two texts would
    // reverse the meaning of an answer.
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::GetButtonHash(0)), "Cancel");
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::GetButtonHash(1)), "OK");
    // The same dialog drops to one button, and OK moves from the second place to the first. The
    // hash that stands for OK therefore depends on the form shown.
    FEDialogScreen::ShowOk(0x1234u);
    EXPECT_EQ(d->GetNumButtons(), 1);
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::GetButtonHash(0)), "OK");
}

TEST_F(FEDialogScreenTest, AYesNoQuestionPutsYesOnTheSecondButtonAsOkIs) {
    // Flows take the second button of both two-button forms as the answer
    // that goes ahead.
    Texts texts({LanguageWriter::MakeLabel(FEDialogScreen::kLabelCancel, u"Cancel"),
                 LanguageWriter::MakeLabel(FEDialogScreen::kLabelOk, u"OK"),
                 LanguageWriter::MakeLabel(FEDialogScreen::kLabelNo, u"No"),
                 LanguageWriter::MakeLabel(FEDialogScreen::kLabelYes, u"Yes"),
                 LanguageWriter::MakeLabel(0x1234u, u"Really?")});
    FEDialogScreen::ShowYesNo(0x1234u);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetNumButtons(), 2);
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::GetButtonHash(0)), "No");
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::GetButtonHash(1)), "Yes");
    // The labels above are filed under these same constants, so the text checks would pass with
    // other values too. Only these two lines pin the numbers.
    EXPECT_EQ(FEDialogScreen::kLabelYes, 0xD8E7E79Eu);
    EXPECT_EQ(FEDialogScreen::kLabelNo, 0xCFEF68CAu);
}

TEST_F(FEDialogScreenTest, ASecondRequestBeforeTheBuildReplacesTheFirst) {
    FEDialogScreen::ShowDialog("First", "A", nullptr, nullptr, true);
    FEDialogScreen::ShowDialog("Second", "B", "C", nullptr, true);
    FEDialogScreen *d = Build();
    ASSERT_NE(d, nullptr);
    // There is one stored request, and the later one takes its place whole: text, button count and
    // labels all come from the second.
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::kMainString), "Second");
    EXPECT_EQ(d->GetNumButtons(), 2);
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::sSmallButtonHashes[0]), "B");
}

TEST_F(FEDialogScreenTest, TheKeyboardReplacesAnOpenDialogAndIsPushedOtherwise) {
    FEDialogScreen::ShowKeyboard(0, MODE_PROFILE_ENTRY, "BOB", "NAME", 12, false, 0);
    // The settings are static, so they can be read before a keyboard screen is built.
    EXPECT_TRUE(FEKeyboard::mbIsConfigured);
    EXPECT_EQ(FEKeyboard::mnMode, MODE_PROFILE_ENTRY);
    EXPECT_EQ(FEKeyboard::mnMaxLength, 12);
    EXPECT_EQ(FEKeyboard::mnAcceptHash, FEKeyboardInput::kAcceptedMessage);
    EXPECT_EQ(mRig.TakeQueuedCommands(), std::vector<std::string>{"push Keyboard.fng"});

    FEDialogScreen::ShowDialog("Open", "A", nullptr, nullptr, true);
    ASSERT_NE(Build(), nullptr);
    // Build has already taken the dialog's own push, so the keyboard's command is the only one
    // left to compare.
    FEDialogScreen::ShowKeyboard(0, MODE_ALL_KEYS, "", "NAME", 12, false, 0);
    EXPECT_EQ(mRig.TakeQueuedCommands(), std::vector<std::string>{"switch Keyboard.fng"})
        << "switched, not stacked";
}

TEST_F(FEDialogScreenTest, ATextEntryRequestCapturesIntoTheField) {
    // The request is placed in sConfig directly, without a queued push, and the test does not free
    // it.
    FEDialogConfig *c = new FEDialogConfig();
    c->mIsKeyboard = true;
    c->mpKeyboardInitialString = "abc";
    FEDialogScreen::sConfig = c;
    FEDialogScreen *d = Build(false);
    ASSERT_NE(d, nullptr);
    // Capturing starts with the build and is still on when the test ends; TearDown cancels it.
    ASSERT_TRUE(gKeyboardManager.IsCapturing());
    EXPECT_EQ(Shown(kDialog, FEDialogScreen::kTextEntry), "abc");
    EXPECT_TRUE(Visible(FEDialogScreen::kTextEntry));
    // The entry field takes the place of the message, so just one of the two is shown.
    EXPECT_FALSE(Visible(FEDialogScreen::kMainString));
    EXPECT_TRUE(Has(mRig.TakePackageMessages(), FEDialogScreen::kSet1));
}

} // namespace

// Text entry on the sample disc's keyboard package: the first key replaces
// the initial text, validity and case by mode, the limit and its sound, the
// window that follows the cursor, and the keyboard screen's keys, case and
// messages.

#include "tests/Frontend/MenuScreens/ControlsRig.hpp"

#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Sim/Activities/SimInputGameState.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Controls;

// Narrows each unit of the on-screen string to a char so that it compares with plain literals. A
// null label and a null string both give "", so a label that was not found looks the same as an
// empty one.
std::string Shown(const FEString *s) {
    std::string out;
    for (const short *p = s ? s->GetString() : nullptr; p && *p; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

class KeyboardTest : public ::testing::Test {
protected:
    // The order matters: cancelling a running capture itself sends a message to the game, so the
    // messages are drained last. Otherwise a test that compares the whole message list would find
    // that stray one in it. A failed ASSERT here makes GoogleTest skip the test body, though
    // TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(mRig.AddSample("Keyboard.fng"));
        mPkg = mRig.Push("Keyboard.fng");
        // The screen is built by the push; it is taken down again so that
        // each test starts its own capture on the package.
        ASSERT_NE(mPkg, nullptr);
        if (gKeyboardManager.IsCapturing())
            gKeyboardManager.CancelInput();
        mRig.TakeGameMessages();
    }
    // The manager and the configured flag are global and outlive the fixture, so a capture left
    // open by a test that stopped early would leak into the next one.
    void TearDown() override {
        if (gKeyboardManager.IsCapturing())
            gKeyboardManager.CancelInput();
        FEKeyboard::mbIsConfigured = false;
    }
    // Needs mPkg to be the pushed package, since the text and the blinker are looked up there. The
    // ASSERT returns only from this helper: the calling test goes on even when no capture started.
    void Capture(eKEYBOARD_MODE mode, const char *initial, int max = 40) {
        gKeyboardManager.BeginInputCapturing(max, mode, mPkg, FEKeyboard::kMainText, FEKeyboard::kBlinker,
                                             initial);
        ASSERT_TRUE(gKeyboardManager.IsCapturing());
    }
    // The text as the manager stores it. MainText gives the label on screen, which differs from it
    // for passwords and for texts longer than the field.
    std::string Text() { return gKeyboardManager.GetString(); }
    FEString *MainText() { return FE::String::FindString("Keyboard.fng", FEKeyboard::kMainText); }
    // Ignores the results, so refused characters just go missing from the text. The cast keeps
    // bytes above 0x7F positive when they widen to the int parameter.
    void Type(const char *s) {
        for (; *s; ++s)
            gKeyboardManager.NotifyChar(static_cast<unsigned char>(*s));
    }

    Rig mRig;
    // The package pushed last. The screen tests pop it and store its replacement here.
    FEPackage *mPkg = nullptr;
};

TEST_F(KeyboardTest, TheFirstKeyReplacesTheInitialTextAndLaterKeysExtendIt) {
    Capture(MODE_ALL_KEYS, "ABC");
    EXPECT_EQ(Shown(MainText()), "ABC");
    // The cursor starts behind the initial text, at 3 for "ABC", even though the next key will
    // replace all three characters.
    EXPECT_EQ(gKeyboardManager.GetTextBox()->GetCursorIndex(), 3);
    EXPECT_TRUE(gKeyboardManager.NotifyChar('x'));
    EXPECT_EQ(Text(), "x");
    EXPECT_TRUE(gKeyboardManager.NotifyChar('y'));
    EXPECT_EQ(Text(), "xy");
    EXPECT_EQ(Shown(MainText()), "xy");
    // Backspace removes the character before the cursor; at the start it
    // only plays its sound.
    Played p = Play([] { EXPECT_TRUE(gKeyboardManager.NotifyChar(8)); });
    EXPECT_EQ(p.Name, FEHash("SOUND_KB_DELETE"));
    EXPECT_EQ(Text(), "x");
    gKeyboardManager.CursorHome();
    // The sound is the same as for a real deletion, so only the false result and the unchanged
    // text tell the two cases apart.
    p = Play([] { EXPECT_FALSE(gKeyboardManager.NotifyChar(8)); });
    EXPECT_EQ(p.Name, FEHash("SOUND_KB_DELETE"));
    EXPECT_EQ(Text(), "x");
    // A character before the cursor goes in there.
    EXPECT_TRUE(gKeyboardManager.NotifyChar('w'));
    // With the cursor at 0 in front of "x", 'w' is inserted and gives "wx". Replacing the whole
    // text happens for the first key of a capture only, not whenever the cursor is at the start.
    EXPECT_EQ(Text(), "wx");
}

TEST_F(KeyboardTest, ModesDecideWhichCharactersAreTakenAndProfileNamesAreCapitals) {
    struct Case {
        eKEYBOARD_MODE mode;
        // An int rather than a char, so that 0xE9 reaches the manager as 233 and not as a negative
        // value where char is signed.
        int c;
        bool taken;
    };
    const Case cases[] = {
        {MODE_PROFILE_ENTRY, '!', false},
        {MODE_PROFILE_ENTRY, ' ', false},
        {MODE_EMAIL, '@', true},
        {MODE_EMAIL, '.', true},
        {MODE_EMAIL, '_', true},
        {MODE_EMAIL, ' ', false},
        {MODE_ALPHANUMERIC, ' ', true},
        {MODE_ALPHANUMERIC, '@', false},
        {MODE_ALPHANUMERIC_PASSWORD, ',', true},
        {MODE_FILENAME, '.', false},
        {MODE_ALL_KEYS, 0xE9, true},
        {MODE_ALL_KEYS, '!', false},
        {MODE_ALL_KEYS, 0, false},
    };
    for (const Case &c : cases) {
        // Each row gets its own capture with an empty initial text, so the stored length is 1
        // after a character that is taken and 0 after one that is refused.
        Capture(c.mode, "");
        EXPECT_EQ(gKeyboardManager.NotifyChar(c.c), c.taken) << c.mode << " " << c.c;
        EXPECT_EQ(Text().size(), c.taken ? 1u : 0u) << c.mode << " " << c.c;
        gKeyboardManager.CancelInput();
    }
    // The capital is in the stored text and not just on the label: typing 'a' makes GetString
    // return "A".
    Capture(MODE_PROFILE_ENTRY, "");
    EXPECT_TRUE(gKeyboardManager.NotifyChar('a'));
    EXPECT_EQ(Text(), "A");
}

TEST_F(KeyboardTest, AFullTextRefusesWithTheErrorSoundAndTheLimitStaysBelowTheBuffer) {
    Capture(MODE_ALL_KEYS, "", 3);
    // Three keys fill the limit of 3, so 'd' is a valid character that is refused for lack of room
    // only.
    Type("abc");
    Played p = Play([] { EXPECT_FALSE(gKeyboardManager.NotifyChar('d')); });
    EXPECT_EQ(p.Name, FEHash("SOUND_ERROR"));
    EXPECT_EQ(Text(), "abc");
    gKeyboardManager.CancelInput();

    // An initial text longer than the buffer is cut to it.
    const std::string longText(300, 'k');
    // The limit of 20 does not shorten the initial text; only the buffer does. One place less than
    // the capacity is kept, which leaves room for the terminator.
    Capture(MODE_ALL_KEYS, longText.c_str(), 20);
    EXPECT_EQ(Text(), longText.substr(0, FEKeyboardInput::kTextCapacity - 1));
    gKeyboardManager.CancelInput();

    // A limit of the buffer's size or more is cut to one below it.
    for (int limit : {156, 400}) {
        Capture(MODE_ALL_KEYS, "", limit);
        EXPECT_EQ(gKeyboardManager.GetTextBox()->GetMaxTextLength(), FEKeyboardInput::kTextCapacity - 1);
        // More keys than the buffer can hold, cycling through a to z so that each one is valid in
        // this mode and only the length can stop them.
        for (int i = 0; i < 200; ++i)
            gKeyboardManager.NotifyChar('a' + i % 26);
        EXPECT_EQ(Text().size(), static_cast<size_t>(FEKeyboardInput::kTextCapacity - 1));
        gKeyboardManager.CancelInput();
    }
}

TEST_F(KeyboardTest, CursorMovesAreClampedAndPlayTheErrorSoundPastTheEnds) {
    Capture(MODE_ALL_KEYS, "");
    // Leaves the cursor at 5. The moves below then go to 4, back to 5, stay at 5 on End, and reach
    // 0 on Home.
    Type("abcde");
    FEKeyboardTextBox *box = gKeyboardManager.GetTextBox();
    gKeyboardManager.CursorLeft();
    EXPECT_EQ(box->GetCursorIndex(), 4);
    Played p = Play([] { gKeyboardManager.CursorRight(); });
    // The move to the right is expected to play the sound whose name says LEFT.
    EXPECT_EQ(p.Name, FEHash("SOUND_KBCURSOR_MOVE_LEFT"));
    p = Play([] { gKeyboardManager.CursorEnd(); });
    EXPECT_EQ(box->GetCursorIndex(), 5);
    EXPECT_EQ(p.Name, FEHash("SOUND_ERROR"));
    p = Play([] { gKeyboardManager.CursorHome(); });
    EXPECT_EQ(box->GetCursorIndex(), 0);
    // Home really moved the cursor from 5 to 0, yet the error sound is expected. The sound alone
    // therefore does not show that the cursor stayed where it was.
    EXPECT_EQ(p.Name, FEHash("SOUND_ERROR"));
}

TEST_F(KeyboardTest, PasswordsShowStarsAndLongTextsAWindowThatFollowsTheCursor) {
    Capture(MODE_ALPHANUMERIC_PASSWORD, "");
    Type("ab1d");
    EXPECT_EQ(Text(), "ab1d");
    // One star for each stored character, digits included. The masking touches the label only, as
    // the stored text is still "ab1d".
    EXPECT_EQ(Shown(MainText()), "****");
    gKeyboardManager.CancelInput();

    // MAIN_TEXT holds 360 units: 45 characters of the 8-unit font.
    Capture(MODE_ALL_KEYS, "", 150);
    std::string typed;
    // Sixty characters are 15 more than the field shows, so the window has to leave the start.
    for (int i = 0; i < 60; ++i)
        typed.push_back(static_cast<char>('a' + i % 26));
    Type(typed.c_str());
    FEKeyboardTextBox *box = gKeyboardManager.GetTextBox();
    const std::string shown = Shown(MainText());
    EXPECT_GT(box->GetWindowStart(), 0);
    // The window moves in steps of 4. Showing the end of 60 characters in 45 places needs a start
    // of at least 15, and the next multiple of 4 is 16, which leaves 44 characters visible.
    EXPECT_EQ(box->GetWindowStart() % 4, 0);
    EXPECT_LE(shown.size(), 45u);
    // Takes the slice's length from the label itself, so this checks that the visible part is one
    // unbroken run from the window's start, whatever its length.
    EXPECT_EQ(shown, typed.substr(static_cast<size_t>(box->GetWindowStart()), shown.size()));
    // The cursor sits after the last visible character.
    FEObject *cursor = FE::Object::FindObject("Keyboard.fng", FEKeyboard::kBlinker);
    float sx = 0, sy = 0, cx = 0, cy = 0;
    FE::Object::GetTopLeft(MainText(), sx, sy);
    FE::Object::GetTopLeft(cursor, cx, cy);
    // The offset is counted from the window's start, not the text's. With a start of 16 it is 8 *
    // (60 - 16) = 352 units, still inside the 360 of the field.
    EXPECT_FLOAT_EQ(cx - sx, 8.0f * static_cast<float>(60 - box->GetWindowStart()));
    // Home brings the window back to the start.
    gKeyboardManager.CursorHome();
    EXPECT_EQ(box->GetWindowStart(), 0);
    EXPECT_EQ(Shown(MainText()), typed.substr(0, 45));
}

TEST_F(KeyboardTest, AcceptAndCancelTellTheGameAndOnlyWhileCapturing) {
    Capture(MODE_ALL_KEYS, "hello");
    gKeyboardManager.Update();
    gKeyboardManager.Update();
    // Each Update during a capture counts one frame. Accepting sets the count back to 0.
    EXPECT_EQ(gKeyboardManager.GetFrameDelay(), 2);
    gKeyboardManager.AcceptInput();
    EXPECT_FALSE(gKeyboardManager.IsCapturing());
    EXPECT_EQ(gKeyboardManager.GetFrameDelay(), 0);
    // Comparing the whole list also rules out a second message or one of another kind.
    EXPECT_EQ(mRig.TakeGameMessages(), std::vector<unsigned>{FEKeyboardInput::kAcceptedMessage});
    // The text outlives the capture, so whoever receives the accepted message can still read it.
    EXPECT_EQ(Text(), "hello");
    // Nothing happens without a capture.
    gKeyboardManager.AcceptInput();
    gKeyboardManager.CancelInput();
    EXPECT_FALSE(gKeyboardManager.NotifyChar('z'));
    EXPECT_TRUE(mRig.TakeGameMessages().empty());
    EXPECT_EQ(Text(), "hello");
    // "C" without a capture is the front end's event 1.
    EXPECT_FALSE(gKeyboardManager.NotifyChar('c'));
    // Exactly one event: the refused 'z' above sent none, and 'c' sent its event although
    // NotifyChar returned false.
    ASSERT_EQ(mRig.mRoot.Events.size(), 1u);
    EXPECT_EQ(mRig.mRoot.Events[0], 1);

    Capture(MODE_ALL_KEYS, "x");
    Played p = Play([] { gKeyboardManager.CancelInput(); });
    EXPECT_EQ(p.Id, 2);
    EXPECT_EQ(mRig.TakeGameMessages(), std::vector<unsigned>{FEKeyboardInput::kCancelledMessage});
}

// ---- the keyboard screen ----

class KeyboardScreenTest : public KeyboardTest {
protected:
    // Replaces the fixture's screen with one configured for the test. The settings are static and
    // have to be in place before the push, because the push builds the screen. A decline of -1
    // stands for no decline message.
    FEKeyboard *Open(eKEYBOARD_MODE mode,
                     int decline = static_cast<int>(FEKeyboardInput::kCancelledMessage)) {
        mRig.Pop(mPkg);
        FEKeyboard::Config(static_cast<int>(FEKeyboardInput::kAcceptedMessage), decline, 20, mode, "",
                           "NAME");
        mPkg = mRig.Push("Keyboard.fng");
        auto *k = dynamic_cast<FEKeyboard *>(mRig.Screen("Keyboard.fng"));
        // These checks do not stop the test, and the function can return null, so callers assert
        // the pointer before they use it.
        EXPECT_NE(k, nullptr);
        EXPECT_EQ(k, gFEKeyboard);
        return k;
    }
};

TEST_F(KeyboardScreenTest, TheLayoutTableHoldsTheKnownKeys) {
    namespace T = FEKeyboardTables;
    // Indexed by layout, case and key, with case 0 for lower and 1 for upper. Keys count from 0
    // here, while the package's object names count from 1: key 15, the 'a', is KEY_16.
    const struct {
        int layout, kase, key;
        char c;
    } known[] = {{0, 0, 0, '1'},  {0, 0, 9, '0'},  {0, 0, 10, '\''}, {0, 0, 15, 'a'}, {0, 0, 29, '!'},
                 {7, 0, 42, 'z'}, {0, 1, 13, '('}, {0, 1, 28, '<'},  {3, 1, 44, ']'}, {0, 1, 30, 'N'}};
    for (const auto &k : known)
        EXPECT_EQ(static_cast<char>(T::kLetterMap[k.layout][k.kase][k.key]), k.c) << k.key;
    // Layout 8 holds accented letters. Its upper-case entry for key 15, 0xC1, is what the special
    // page gives for that key with caps lock on.
    EXPECT_EQ(T::kLetterMap[8][0][4], 0xDF);
    EXPECT_EQ(T::kLetterMap[8][1][15], 0xC1);
    // A zero entry marks a key that has no letter in that layout.
    EXPECT_EQ(T::kLetterMap[8][0][40], 0);
    EXPECT_EQ(std::string(T::kSymbols).size(), 28u);
    EXPECT_EQ(std::string(T::kNotInEmail).size(), 24u);
    // "@" must stay out of the list of characters that e-mail text refuses, or an address could
    // not be typed.
    EXPECT_EQ(std::string(T::kNotInEmail).find('@'), std::string::npos);
    EXPECT_EQ(FEHashUpper("BLINKER"), FEKeyboard::kBlinker);
}

TEST_F(KeyboardScreenTest, KeysTypeTheirLetterAndTheCaseAndModeChooseIt) {
    FEKeyboard *k = Open(MODE_ALL_KEYS);
    ASSERT_NE(k, nullptr);
    // Checks all the buttons first, because the presses below pass them on without looking for
    // null.
    for (int key = 0; key < FEKeyboard::kNumKeys; ++key)
        ASSERT_NE(k->GetKeyButton(key), nullptr) << key;
    EXPECT_EQ(k->GetCase(), 0);
    // The first key pressed types its lower-case letter and shows it.
    k->NotificationMessage(BUTTON_PRESSED, k->GetKeyButton(15), 1, 0);
    EXPECT_EQ(Text(), "a");
    k->ToggleCapsLock();
    EXPECT_EQ(k->GetCase(), 1);
    k->NotificationMessage(BUTTON_PRESSED, k->GetKeyButton(15), 1, 0);
    EXPECT_EQ(Text(), "aA");
    // Shift reverses caps lock instead of adding to it: with caps on, case 1 becomes 0, and
    // releasing shift brings 1 back.
    k->SetShift(true);
    EXPECT_EQ(k->GetCase(), 0);
    k->SetShift(false);
    // Upper-case symbols are not valid text in this mode: dropped silently.
    k->NotificationMessage(BUTTON_PRESSED, k->GetKeyButton(13), 1, 0);
    EXPECT_EQ(Text(), "aA");
    // The special page has accented letters.
    k->SetOnSpecialCharacters(true);
    // The cast is needed where char is signed, as 0xC1 would come back as -63 and never equal the
    // int 0xC1.
    EXPECT_EQ(static_cast<unsigned char>(k->GetLetterMap(15)), 0xC1);
    // Backspace, then backspace on an empty text plays sound 26.
    k->NotificationMessage(FEKeyboard::kBackspace, nullptr, 1, 0);
    // Two presses empty "aA", so the third one below meets an empty text.
    k->NotificationMessage(FEKeyboard::kBackspace, nullptr, 1, 0);
    EXPECT_EQ(Text(), "");
    Played p = Play([k] { k->NotificationMessage(FEKeyboard::kBackspace, nullptr, 1, 0); });
    EXPECT_EQ(p.Id, 26);
    // Pad moves only play sounds.
    EXPECT_EQ(Play([k] { k->NotificationMessage(PAD_UP, nullptr, 1, 0); }).Id, 6);
    EXPECT_EQ(Play([k] { k->NotificationMessage(PAD_RIGHT, nullptr, 1, 0); }).Id, 8);
}

TEST_F(KeyboardScreenTest, EmailKeysMapSymbolsToTheirLowerCaseAndDisableOthers) {
    FEKeyboard *k = Open(MODE_EMAIL);
    ASSERT_NE(k, nullptr);
    // The replacement of symbols concerns the upper case, so caps lock has to be on before the
    // letters are read.
    k->ToggleCapsLock();
    ASSERT_EQ(k->GetCase(), 1);
    // The key whose capital is "(" types "."; "@" stays.
    EXPECT_EQ(k->GetLetterMap(13), '.');
    EXPECT_EQ(k->GetLetterMap(14), '@');
    k->NotificationMessage(BUTTON_PRESSED, k->GetKeyButton(13), 1, 0);
    k->NotificationMessage(BUTTON_PRESSED, k->GetKeyButton(14), 1, 0);
    EXPECT_EQ(Text(), ".@");
    // "<" is no e-mail character: the key is disabled and its overlay shown.
    EXPECT_TRUE(k->IsKeyDisabled(28));
    // The overlay's name counts keys from 1, so key 28 belongs to "KEY_29 DISABLE".
    FEObject *overlay = FE::Object::FindObject("Keyboard.fng", FEHashUpper("KEY_29 DISABLE"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(FE::Object::IsScriptSet(overlay, FEHashUpper("SHOW")));
    EXPECT_FALSE(k->IsKeyDisabled(15));
    // An enabled key's overlay is expected to run HIDE, not merely to lack SHOW.
    EXPECT_TRUE(FE::Object::IsScriptSet(FE::Object::FindObject("Keyboard.fng", FEHashUpper("KEY_16 DISABLE")),
                                        FEHashUpper("HIDE")));
}

TEST_F(KeyboardScreenTest, ProfileNamesStartInCapitalsWithDigitsForNumericSymbols) {
    FEKeyboard *k = Open(MODE_PROFILE_ENTRY);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->IsCaps());
    // Capitals are on, yet key 0 gives its digit rather than an upper-case symbol. Key 28 has no
    // such replacement and gives 0, which means no character.
    EXPECT_EQ(k->GetLetterMap(0), '1');
    EXPECT_EQ(k->GetLetterMap(28), 0);
    FEString *label = FE::String::FindString("Keyboard.fng", FEHashUpper("KEYNUM_16"));
    EXPECT_EQ(Shown(label), "A");
}

TEST_F(KeyboardScreenTest, BackWithoutADeclineHashDoesNothingAndStartAccepts) {
    FEKeyboard *k = Open(MODE_ALL_KEYS, -1);
    ASSERT_NE(k, nullptr);
    // Drops whatever opening the screen sent, so that the empty list below speaks for the back
    // button alone.
    mRig.TakeGameMessages();
    k->NotificationMessage(PAD_BACK, nullptr, 1, 0);
    EXPECT_TRUE(gKeyboardManager.IsCapturing());
    EXPECT_TRUE(FEKeyboard::mbIsConfigured);
    EXPECT_TRUE(mRig.TakeGameMessages().empty());
    // Accepting ends the capture, clears the configuration and resets the global screen pointer,
    // so k is not used again until Open has returned a new one.
    k->NotificationMessage(PAD_START, nullptr, 1, 0);
    EXPECT_FALSE(gKeyboardManager.IsCapturing());
    EXPECT_FALSE(FEKeyboard::mbIsConfigured);
    EXPECT_EQ(gFEKeyboard, nullptr);
    EXPECT_TRUE(Has(mRig.TakeGameMessages(), FEKeyboardInput::kAcceptedMessage));

    k = Open(MODE_ALL_KEYS);
    ASSERT_NE(k, nullptr);
    k->NotificationMessage(PAD_BACK, nullptr, 1, 0);
    EXPECT_FALSE(gKeyboardManager.IsCapturing());
    EXPECT_TRUE(Has(mRig.TakeGameMessages(), FEKeyboardInput::kCancelledMessage));
}

TEST_F(KeyboardScreenTest, TheUsbKeyboardTypesIntoTheOpenKeyboard) {
    SimInputGameState game(false);
    FEKeyboard *k = Open(MODE_ALL_KEYS);
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(game.IsOnScreenKeyboardOpen());
    game.EditOnScreenKeyboard(OSK_ADD_CHARACTER, 'q');
    game.EditOnScreenKeyboard(OSK_ADD_SPACE, ' ');
    game.EditOnScreenKeyboard(OSK_ADD_CHARACTER, 'r');
    // A space is offered only to all-keys texts, whose characters do not
    // include it: it is dropped.
    EXPECT_EQ(Text(), "qr");
    // The cursor goes from 2 to 1 in "qr", and the delete then removes the character before it,
    // the 'q', as backspace does. That leaves "r".
    game.EditOnScreenKeyboard(OSK_CURSOR_LEFT, 0);
    game.EditOnScreenKeyboard(OSK_DELETE, 0);
    EXPECT_EQ(Text(), "r");
    game.EditOnScreenKeyboard(OSK_CURSOR_RIGHT, 0);
    mRig.TakeGameMessages();
    game.EditOnScreenKeyboard(OSK_ACCEPT, 0);
    EXPECT_FALSE(game.IsOnScreenKeyboardOpen());
    EXPECT_TRUE(Has(mRig.TakeGameMessages(), FEKeyboardInput::kAcceptedMessage));
    EXPECT_EQ(Text(), "r");
}

} // namespace

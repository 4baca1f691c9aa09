/*
 * Lets the player edit one line of text and draws it, with a cursor, in a string object of a menu
 * package. The global manager keeps the characters in its own buffer and creates a text box over
 * that buffer for each capture, so the text can still be read after the box is gone. A key passes
 * from NotifyChar to the box's Input, which edits the buffer, and then to Display, which picks the
 * part that fits and places the cursor. AcceptInput and CancelInput queue a message for the game
 * before they delete the box.
 */
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Nokra/bPrintf.hpp"

#include <algorithm>

FEKeyboardInput gKeyboardManager;

namespace {

// The window of a long text moves in steps of this many characters.
constexpr int kWindowStep = 4;

FEObject *FindIn(FEPackage *package, unsigned hash) {
    return package ? package->FindObjectByHash(hash) : nullptr;
}

bool IsLetterOrDigit(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void ShowWide(FEString *string, const uint16_t *text) {
    FE::String::SetString(string, reinterpret_cast<const short *>(text));
}

} // namespace

// ---- text box ----

// The widths of the text's spans as the font measures a line of them: a
// span's width is its first character's alone plus the kerned advances of
// the others, up to a line break. Each character's two widths are kept
// while it and the one before it stay the same, so typing measures only
// what changed. Widths are whole units: the sums are exact and match a
// measure of each span.
class FEKeyboardTextBox::SpanWidths {
public:
    // Must run before Of whenever the text or font may have changed, because Of only reads the
    // tables filled here.
    void Measure(const FEngFont *font, const uint16_t *text, int length) {
        if (font != mFont) {
            mFont = font;
            // Every kept width belongs to the old font, so none of them may be reused.
            mKnown = 0;
        }
        mLength = std::clamp(length, 0, FEKeyboardInput::kTextCapacity);
        int lineEnd = mLength;
        // Going backwards gives each index the nearest break at or after it. For "ab^cd" the ends
        // are 2, 2, 2, 5, 5.
        for (int i = mLength - 1; i >= 0; --i) {
            if (text[i] == '\n' || text[i] == '^')
                lineEnd = i;
            mLineEnd[i] = lineEnd;
        }
        // The loop below first writes mAfter[2], so the two entries before it are set here.
        mAfter[0] = mAfter[1] = 0.0f;
        int known = 0;
        for (int i = 0; i < mLength; ++i) {
            const uint16_t c = text[i];
            const uint16_t previous = i > 0 ? text[i - 1] : 0;
            // The previous character counts too, since the kerned width depends on it. Changing
            // "AVA" to "ATA" measures indexes 1 and 2 again and keeps index 0.
            if (i >= mKnown || mChar[i] != c || mPrevious[i] != previous) {
                mChar[i] = c;
                mPrevious[i] = previous;
                mFirst[i] = font ? font->GetCharacterWidth(static_cast<short>(c), 0, 0) : 0.0f;
                mKerned[i] = font && i > 0 ? font->GetCharacterWidth(static_cast<short>(c),
                                                                     static_cast<short>(previous), 0)
                                           : 0.0f;
            }
            known = i + 1;
            if (i > 0)
                mAfter[i + 1] = mAfter[i] + mKerned[i];
        }
        // Entries beyond the current length no longer count as known, so text that grows back is
        // measured again.
        mKnown = known;
    }
    // The width of characters [s, e).
    float Of(int s, int e) const {
        if (s < 0 || s >= mLength)
            return 0.0f;
        // A span stops at its first line break, and one that starts on a break is empty and has
        // width 0.
        e = std::min(std::min(e, mLength), mLineEnd[s]);
        if (e <= s)
            return 0.0f;
        // For characters 2 to 4 (s = 2, e = 5) this is mFirst[2] plus mAfter[5] - mAfter[3], which
        // leaves the kerned advances of characters 3 and 4.
        return mFirst[s] + mAfter[e] - mAfter[s + 1];
    }

private:
    const FEngFont *mFont = nullptr;
    int mLength = 0;
    int mKnown = 0;
    uint16_t mChar[FEKeyboardInput::kTextCapacity] = {};
    uint16_t mPrevious[FEKeyboardInput::kTextCapacity] = {};
    float mFirst[FEKeyboardInput::kTextCapacity] = {};
    float mKerned[FEKeyboardInput::kTextCapacity] = {};
    // mAfter[k]: the kerned advances of characters 1 to k - 1.
    float mAfter[FEKeyboardInput::kTextCapacity + 1] = {};
    int mLineEnd[FEKeyboardInput::kTextCapacity] = {};
};

FEKeyboardTextBox::FEKeyboardTextBox(uint16_t *buffer, int capacity, int maxLength, eKEYBOARD_MODE mode,
                                     FEPackage *package, unsigned stringHash, unsigned cursorHash)
    : mMode(mode), mStrBufferUCS2(buffer), mStrBufferSize(capacity > 0 ? capacity : 0),
      mMaxTextLength(maxLength), mSpans(new SpanWidths()) {
    // The limit must leave room for the terminator.
    if (mMaxTextLength >= mStrBufferSize) {
        bPrintf("FEKeyboardTextBox: a limit of %d characters does not fit a buffer of %d; %d is used\n",
                maxLength, mStrBufferSize, mStrBufferSize > 0 ? mStrBufferSize - 1 : 0);
        // With a buffer of 156 and a limit of 200 the limit becomes 155, so a full text still ends
        // in a zero.
        mMaxTextLength = mStrBufferSize > 0 ? mStrBufferSize - 1 : 0;
    }
    if (mMaxTextLength < 0)
        mMaxTextLength = 0;
    // Ends the text inside the buffer whatever the caller put there, before anything reads it.
    if (mStrBufferUCS2 && mStrBufferSize > 0)
        mStrBufferUCS2[mStrBufferSize - 1] = 0;
    mPackage = package;
    FEObject *s = FindIn(package, stringHash);
    // An object of another type counts as missing. Without a string object the box still edits the
    // buffer but draws nothing.
    mInputString = s && s->Type == FE_String ? static_cast<FEString *>(s) : nullptr;
    mCursorObj = FindIn(package, cursorHash);
    if (mInputString && mStrBufferUCS2)
        ShowWide(mInputString, mStrBufferUCS2);
    mLength = CountLength();
    mCursorIndex = mLength;
    mWindowStartIdx = 0;
    if (mCursorObj)
        mCursorObj->SetScript(FEHashUpper("BLINK"), false);
    Display();
}

// Runs a script on the cursor object, so that object must still exist. If its package goes first,
// Detach has to be called before this.
FEKeyboardTextBox::~FEKeyboardTextBox() {
    delete mSpans;
    if (mCursorObj)
        mCursorObj->SetScript(FEHashUpper("HIDE"), false);
}

int FEKeyboardTextBox::CountLength() const {
    if (!mStrBufferUCS2)
        return 0;
    int n = 0;
    while (n < mStrBufferSize && mStrBufferUCS2[n])
        ++n;
    return n;
}

bool FEKeyboardTextBox::IsCharValidForCurMode(int c) const {
    if (IsLetterOrDigit(c) || c == 8)
        return true;
    // Letters, digits and backspace (8) have already passed in every mode. MODE_FILENAME and
    // MODE_PROFILE_ENTRY have no case here, so they accept nothing more.
    switch (mMode) {
    case MODE_EMAIL:
        return c == '@' || c == '.' || c == '_';
    case MODE_ALPHANUMERIC_PASSWORD:
        return c == ' ' || c == ',' || c == '@' || c == '.';
    case MODE_ALPHANUMERIC:
        return c == ' ';
    case MODE_ALL_KEYS:
        return c >= 192 && c <= 255;
    default:
        return false;
    }
}

bool FEKeyboardTextBox::Input(int c) {
    // A refused key leaves here before the first-key step, so it does not erase the initial text.
    if (c == 0 || !IsCharValidForCurMode(c) || !mStrBufferUCS2 || mStrBufferSize == 0)
        return false;
    if (mIsFirstKey) {
        // The first key replaces the initial text.
        mStrBufferUCS2[0] = 0;
        // Only cell 0 was cleared, so old characters may remain after it. They stay hidden because
        // each insertion moves the zero up along with the text.
        mLength = 0;
        mCursorIndex = 0;
        mIsFirstKey = false;
    }
    const bool done = c == 8 ? Backspace() : InsertChar(static_cast<uint16_t>(c));
    Display();
    return done;
}

bool FEKeyboardTextBox::InsertChar(uint16_t c) {
    const int length = GetLength();
    // The limit is at most the buffer size minus one, so passing this test means there is room for
    // the new character and the terminator.
    if (length >= mMaxTextLength) {
        FESound::Play("SOUND_ERROR");
        return false;
    }
    // Only the stored character changes: 'd' (100) becomes 100 - 97 + 65 = 68, which is 'D'.
    if (mMode == MODE_PROFILE_ENTRY && c >= 'a' && c <= 'z')
        c = static_cast<uint16_t>(c - 'a' + 'A');
    ValidateCursorPosition();
    // Works from the top down so that each cell is copied before it is overwritten. Inserting 'c'
    // at index 2 of "abd" first moves the zero and the 'd' up one place.
    for (int i = mStrBufferSize - 1; i > mCursorIndex; --i)
        mStrBufferUCS2[i] = mStrBufferUCS2[i - 1];
    mStrBufferUCS2[mCursorIndex] = c;
    mStrBufferUCS2[mStrBufferSize - 1] = 0;
    ++mLength;
    ++mCursorIndex;
    ValidateCursorPosition();
    FESound::Play("SOUND_KB_TYPE");
    return true;
}

bool FEKeyboardTextBox::Backspace() {
    bool done = false;
    const int length = GetLength();
    ValidateCursorPosition();
    if (length > 0 && mCursorIndex > 0) {
        // Closes the gap from the left, starting with the character before the cursor, and brings
        // the terminator down as well.
        for (int i = mCursorIndex - 1; i < mStrBufferSize - 1; ++i)
            mStrBufferUCS2[i] = mStrBufferUCS2[i + 1];
        mStrBufferUCS2[mStrBufferSize - 1] = 0;
        // The length must drop before the cursor is validated, as the clamp uses it.
        --mLength;
        --mCursorIndex;
        ValidateCursorPosition();
        done = true;
    }
    FESound::Play("SOUND_KB_DELETE");
    return done;
}

void FEKeyboardTextBox::MoveCursor(int delta) {
    const int target = mCursorIndex + delta;
    FESound::Play(target >= 0 && target <= GetLength() ? "SOUND_KBCURSOR_MOVE_LEFT" : "SOUND_ERROR");
    // May be out of range for a moment. The clamp below lets CursorHome and CursorEnd reach either
    // end with a delta of 1000, more than the buffer can hold.
    mCursorIndex = target;
    ValidateCursorPosition();
    Display();
}

void FEKeyboardTextBox::ValidateCursorPosition() {
    mCursorIndex = std::clamp(mCursorIndex, 0, GetLength());
}

float FEKeyboardTextBox::TextWidth(const uint16_t *text, int count) const {
    if (!mInputString || count <= 0)
        return 0.0f;
    const FEngFont *font = FindFont(mInputString->Handle);
    if (!font)
        return 0.0f;
    short line[FEKeyboardInput::kTextCapacity + 1];
    const int n = std::min(count, FEKeyboardInput::kTextCapacity);
    for (int i = 0; i < n; ++i)
        line[i] = static_cast<short>(text[i]);
    // The copy gives the font a terminated line that ends after count characters, even when the
    // source text goes on.
    line[n] = 0;
    return font->GetLineWidth(line, 0, 0, false);
}

// Rebuilds the visible text from the buffer on each call, so it must follow every change of text
// or cursor. It does nothing once the box is detached.
void FEKeyboardTextBox::Display() {
    if (!mInputString || !mStrBufferUCS2)
        return;
    const int length = GetLength();
    uint16_t visible[FEKeyboardInput::kTextCapacity + 1] = {};
    bool spansMeasured = false;
    if (mMode == MODE_ALPHANUMERIC_PASSWORD) {
        char hidden[FEKeyboardInput::kTextCapacity + 1];
        FE::String::SNMakeHidden(hidden, sizeof hidden, mStrBufferUCS2);
        int i = 0;
        // Going through unsigned char keeps codes above 127 from turning into negative values when
        // widened.
        for (; hidden[i] && i < FEKeyboardInput::kTextCapacity; ++i)
            visible[i] = static_cast<unsigned char>(hidden[i]);
        visible[i] = 0;
        mWindowStartIdx = 0;
    } else {
        // A string without a width limit shows the whole text.
        const float maxWidth = static_cast<float>(mInputString->MaxWidth);
        const bool limited = mInputString->MaxWidth != 0;
        SpanWidths &spans = *mSpans;
        spans.Measure(FindFont(mInputString->Handle), mStrBufferUCS2, length);
        spansMeasured = true;
        // The window is found afresh each time: it moves right until the tail fits. With 20
        // characters of 10 units each and a MaxWidth of 120, it stops at 8, where 12 characters
        // remain.
        mWindowStartIdx = 0;
        while (limited && mWindowStartIdx < length && spans.Of(mWindowStartIdx, length) > maxWidth)
            mWindowStartIdx += kWindowStep;
        // Moves back until the character before the cursor is in the window. In the same example a
        // cursor at 5 brings the start from 8 to 4. The test for both being 0 ends the loop, which
        // could otherwise never get below the cursor.
        while (mWindowStartIdx >= mCursorIndex && !(mWindowStartIdx == 0 && mCursorIndex == 0))
            mWindowStartIdx = std::max(0, mWindowStartIdx - kWindowStep);
        int n = std::max(0, length - mWindowStartIdx);
        // After moving back, the tail may be too wide again, so characters are cut from the right.
        // From start 4, 16 characters are cut to 12.
        while (limited && n > 0 && spans.Of(mWindowStartIdx, mWindowStartIdx + n) > maxWidth)
            --n;
        for (int i = 0; i < n; ++i)
            visible[i] = mStrBufferUCS2[mWindowStartIdx + i];
        visible[n] = 0;
    }
    ShowWide(mInputString, visible);
    // Set only around this one DrawCursor call, because the spans describe the string just shown.
    // Any other call measures the string itself.
    mSpansShown = spansMeasured;
    DrawCursor();
    mSpansShown = false;
}

void FEKeyboardTextBox::DrawCursor() {
    if (!mCursorObj || !mInputString)
        return;
    const short *shown = mInputString->GetString();
    int visibleLength = 0;
    while (shown && shown[visibleLength] && visibleLength < FEKeyboardInput::kTextCapacity)
        ++visibleLength;
    const int before = std::clamp(mCursorIndex - mWindowStartIdx, 0, visibleLength);
    float width = 0.0f;
    if (mSpansShown) {
        // The visible text is the buffer's from the window start.
        width = mSpans->Of(mWindowStartIdx, mWindowStartIdx + before);
    } else {
        // Hidden text has other widths than the buffer's characters, so the part before the cursor
        // is copied from what is shown and measured.
        uint16_t prefix[FEKeyboardInput::kTextCapacity + 1];
        for (int i = 0; i < before; ++i)
            prefix[i] = static_cast<uint16_t>(shown[i]);
        width = TextWidth(prefix, before);
    }
    float sx = 0, sy = 0, cx = 0, cy = 0;
    FE::Object::GetTopLeft(mInputString, sx, sy);
    FE::Object::GetTopLeft(mCursorObj, cx, cy);
    FE::Object::SetTopLeft(mCursorObj, sx + width, cy);
    float scx = 0, scy = 0, ccx = 0, ccy = 0;
    FE::Object::GetCenter(mInputString, scx, scy);
    // Read after the cursor's left edge has been set, so that SetCenter keeps the new horizontal
    // position and changes only the height.
    FE::Object::GetCenter(mCursorObj, ccx, ccy);
    FE::Object::SetCenter(mCursorObj, ccx, scy);
}

// ---- keyboard manager ----

// The manager outlives the engine's objects: a capture still open at exit
// is left alone rather than touching its cursor object.
FEKeyboardInput::~FEKeyboardInput() = default;

IKeyboard *FEKeyboardInput::GetInterface() {
    return &gKeyboardManager;
}

void FEKeyboardInput::BeginInputCapturing(int maxLength, eKEYBOARD_MODE mode, FEPackage *package,
                                          unsigned stringHash, unsigned cursorHash, const char *initialText) {
    // The old box goes first because its destructor hides its cursor object. Done after the new
    // box is built, that would hide a cursor both boxes share.
    delete mEditingString;
    mEditingString = nullptr;
    mStringUCS2[0] = 0;
    if (initialText)
        Localize::PackedStringToWideString(mStringUCS2, kTextCapacity, initialText);
    mStringUCS2[kTextCapacity - 1] = 0;
    mEditingString =
        new FEKeyboardTextBox(mStringUCS2, kTextCapacity, maxLength, mode, package, stringHash, cursorHash);
}

// Leaves mStringUCS2 alone, so GetString still returns the text afterwards.
void FEKeyboardInput::EndCapture() {
    delete mEditingString;
    mEditingString = nullptr;
    mFrameDelay = 0;
}

void FEKeyboardInput::AcceptInput() {
    if (!IsCapturing())
        return;
    // Without an engine instance no message is sent, but the capture still ends.
    if (cFEng::mInstance)
        cFEng::mInstance->QueueGameMessage(kAcceptedMessage, nullptr, 0xFF);
    EndCapture();
}

void FEKeyboardInput::CancelInput() {
    if (!IsCapturing())
        return;
    if (cFEng::mInstance)
        cFEng::mInstance->QueueGameMessage(kCancelledMessage, nullptr, 0xFF);
    EndCapture();
    FESound::PlayId(2);
}

bool FEKeyboardInput::NotifyChar(int c) {
    if (IsCapturing())
        return mEditingString->Input(c);
    // Outside a capture no text is edited, and 'C' or 'c' raises a manager event instead.
    if ((c == 'C' || c == 'c') && FEManager::mInstance)
        FEManager::mInstance->OnEvent(1);
    return false;
}

void FEKeyboardInput::MoveCursor(int delta) {
    if (IsCapturing())
        mEditingString->MoveCursor(delta);
}

// Must be called while the package is still valid. Later keys still change the buffer, and
// accepting or cancelling still sends its message, but nothing is drawn.
void FEKeyboardInput::ForgetPackage(FEPackage *package) {
    if (mEditingString && package && mEditingString->GetPackage() == package)
        mEditingString->Detach();
}

void FEKeyboardInput::Update() {
    if (IsCapturing())
        ++mFrameDelay;
}

// The result points into the manager's own buffer and is overwritten by the next call.
const char *FEKeyboardInput::GetString() {
    Localize::WideStringToPackedString(mPackedString, kPackedCapacity, mStringUCS2);
    mPackedString[kPackedCapacity - 1] = 0;
    return mPackedString;
}

eKEYBOARD_MODE FEKeyboardInput::GetMode() const {
    return mEditingString ? mEditingString->GetMode() : MODE_ALL_KEYS;
}

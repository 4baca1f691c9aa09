/*
 * Shows a message box with up to three buttons, or a text entry prompt, from a request held in a
 * static config. The ShowDialog overloads narrow down to one: string hashes become packed strings,
 * packed strings become wide ones, and the wide version copies them into a new config. If a dialog
 * screen exists it is laid out again at once; otherwise its package is queued and the constructor
 * performs the layout. Setup consumes and deletes the config, so whatever is needed later must be
 * copied into the screen. Afterwards NotificationMessage handles the initial focus and the sounds.
 */
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/SndControlState.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const unsigned int FEDialogScreen::sSmallButtonHashes[3] = {0xD93FE803u, 0x263A24C4u, 0x73346185u};
const unsigned int FEDialogScreen::sLargeButtonHashes[3] = {0xD8BAEF95u, 0x25B52C56u, 0x72AF6917u};
// Set by the constructor and cleared by the destructor; non-null means a new request can reuse the
// screen on display.
FEDialogScreen *FEDialogScreen::sInstance = nullptr;
// Owns the pending request from NewConfig until Setup has laid it out.
FEDialogConfig *FEDialogScreen::sConfig = nullptr;

namespace {

constexpr unsigned kEnterComplete = 0x5B481ED5u;
// A button text needs this much room beside it.
constexpr float kButtonTextMargin = 10.0f;

// The caller owns the returned array and must release it with delete[]; null stays null, which
// keeps "no text" distinct from an empty one.
unsigned short *CopyWide(const unsigned short *text) {
    if (!text)
        return nullptr;
    size_t n = 0;
    while (text[n])
        ++n;
    auto *copy = new unsigned short[n + 1];
    // Copies n + 1 units so that the terminating zero comes along.
    std::memcpy(copy, text, (n + 1) * sizeof(unsigned short));
    return copy;
}

std::vector<unsigned short> ToWide(const char *packed) {
    // Reserves one wide unit per packed byte plus the terminator; a null input gives a lone zero,
    // i.e. an empty string.
    std::vector<unsigned short> wide(packed ? std::strlen(packed) + 1 : 1, 0);
    if (packed)
        Localize::PackedStringToWideString(wide.data(), static_cast<int>(wide.size()), packed);
    return wide;
}

// A wide text as UTF-8, for the log.
std::string Utf8(const unsigned short *text) {
    std::string out;
    for (; text && *text; ++text) {
        // Each 16-bit unit is encoded by itself, in one to three bytes. For example 0xE9 gives C3
        // A9, and 0x20AC gives E2 82 AC.
        const unsigned c = *text;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

FEString *FindString(FEPackage *pkg, unsigned hash) {
    FEObject *obj = pkg ? pkg->FindObjectByHash(hash) : nullptr;
    // The type is checked before the downcast, so an object of another kind under this hash yields
    // null instead of a bad pointer.
    return obj && obj->Type == FE_String ? static_cast<FEString *>(obj) : nullptr;
}

} // namespace

FEDialogConfig::~FEDialogConfig() {
    // The config owns its texts, which must therefore come from new[], as CopyWide provides.
    delete[] mpMsg;
    for (unsigned short *&text : mButtonTextStrings) {
        delete[] text;
        text = nullptr;
    }
}

FEDialogScreen::FEDialogScreen(ScreenConstructorData *data) : MenuScreen(data) {
    mLastButtonHash = 0;
    SetSoundControlState(true, SNDSTATE_GENERICDIALOG, "FEDialogScreen()");
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
    mInitialButton = 0;
    // Registered before Setup so that the static accessors already reach this screen.
    sInstance = this;
    Setup();
}

FEDialogScreen::~FEDialogScreen() {
    gKeyboardManager.ForgetPackage(GetPackage());
    SetSoundControlState(false, SNDSTATE_GENERICDIALOG, "~FEDialogScreen()");
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    // Clears the pointer only if it still refers to this screen, so a newer instance that
    // registered itself meanwhile is not lost.
    if (sInstance == this)
        sInstance = nullptr;
}

FEDialogConfig *FEDialogScreen::NewConfig() {
    // A request that was never laid out is replaced, not leaked.
    DeleteConfig();
    sConfig = new FEDialogConfig();
    return sConfig;
}

void FEDialogScreen::DeleteConfig() {
    delete sConfig;
    sConfig = nullptr;
}

void FEDialogScreen::ShowDialog(unsigned short *pMsg, unsigned short *pButton1Msg,
                                unsigned short *pButton2Msg, unsigned short *pButton3Msg, bool animateIn) {
    FEDialogConfig *c = NewConfig();
    c->mpMsg = CopyWide(pMsg);
    // Null buttons are skipped and the rest close up: texts A, null, C give mNumButtons 2 with A
    // in slot 0 and C in slot 1.
    for (unsigned short *b : {pButton1Msg, pButton2Msg, pButton3Msg})
        if (b)
            c->mButtonTextStrings[c->mNumButtons++] = CopyWide(b);
    c->mAnimateIn = animateIn;
    ShowDialog();
}

void FEDialogScreen::ShowDialog(const char *pMsg, const char *b1, const char *b2, const char *b3,
                                bool animateIn) {
    // These buffers need to live only until the wide overload has copied them.
    std::vector<unsigned short> msg = ToWide(pMsg);
    std::vector<unsigned short> w1 = ToWide(b1);
    std::vector<unsigned short> w2 = ToWide(b2);
    std::vector<unsigned short> w3 = ToWide(b3);
    // Tests the original pointers because ToWide turns null into an empty string, which would
    // otherwise count as a button.
    ShowDialog(pMsg ? msg.data() : nullptr, b1 ? w1.data() : nullptr, b2 ? w2.data() : nullptr,
               b3 ? w3.data() : nullptr, animateIn);
}

void FEDialogScreen::ShowDialog(unsigned msgHash, unsigned char nButtons, unsigned button1Hash,
                                unsigned button2Hash, unsigned button3Hash, bool animateIn) {
    const unsigned hashes[3] = {button1Hash, button2Hash, button3Hash};
    const char *texts[3] = {};
    // Bounded by both the array and nButtons; hashes past the count are not looked up and their
    // buttons stay null.
    for (int i = 0; i < 3 && i < nButtons; ++i)
        texts[i] = Localize::GetLocalizedString(hashes[i]);
    ShowDialog(Localize::GetLocalizedString(msgHash), texts[0], texts[1], texts[2], animateIn);
}

void FEDialogScreen::ShowKeyboard(unsigned, eKEYBOARD_MODE edit_mode, const char *title_string,
                                  const char *title, int max_text_length, bool, unsigned) {
    // The keyboard is configured before its package is queued, so the settings are in place when
    // that screen comes up.
    FEKeyboard::Config(static_cast<int>(FEKeyboardInput::kAcceptedMessage),
                       static_cast<int>(FEKeyboardInput::kCancelledMessage), max_text_length, edit_mode,
                       title_string, title);
    cFEng *eng = cFEng::mInstance;
    if (!eng)
        return;
    const char *package = FEKeyboard::GetKeyboardPackageName(edit_mode);
    // With a dialog already up, the keyboard replaces it; otherwise it is pushed on top of the
    // current screen.
    if (eng->IsPackagePushed(kPackageName))
        eng->QueuePackageSwitch(package, 0);
    else
        eng->QueuePackagePush(package, 0);
}

void FEDialogScreen::ShowDialog() {
    // An existing screen is laid out immediately, while a queued package reaches Setup through the
    // constructor, with sConfig waiting until then.
    if (sInstance)
        sInstance->Setup();
    else if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePush(kPackageName, 0);
}

// Returns the hash from the set chosen by the last Setup, small or large, so callers should ask
// again after a new layout. No screen or an index outside 0 to 2 gives 0.
unsigned FEDialogScreen::GetButtonHash(int i) {
    if (!sInstance || i < 0 || i > 2)
        return 0;
    return sInstance->mButtonHashes[i];
}

void FEDialogScreen::SetCurrentButton(int i) {
    if (i < 0 || i > 2)
        return;
    FE::Button::SetCurrentButton(GetPackageName(), mButtonHashes[i], true);
    // Fills in the remembered button only if there is none yet, giving PadMove a starting point.
    if (mLastButtonHash == 0)
        mLastButtonHash = mButtonHashes[i];
}

void FEDialogScreen::ShowButton(unsigned hash) {
    FE::Button::EnableButton(GetPackageName(), hash);
    FE::Object::SetVisible(GetPackageName(), hash);
}

// Disabling goes with hiding, so that an unseen button cannot take the focus.
void FEDialogScreen::HideButton(unsigned hash) {
    FE::Button::DisableButton(GetPackageName(), hash);
    FE::Object::SetInvisible(GetPackageName(), hash);
}

void FEDialogScreen::HideAllButtons() {
    for (int i = 0; i < 3; ++i) {
        HideButton(sSmallButtonHashes[i]);
        HideButton(sLargeButtonHashes[i]);
    }
}

// Lays out the pending request: content and size, entry animation, button set, then button
// position. It serves both a fresh screen and one being reused, so it sets visibility explicitly
// instead of relying on the package's initial state.
void FEDialogScreen::Setup() {
    mInitialButton = 0;
    FEDialogConfig *c = sConfig;
    // The screen may be created without a request; there is then nothing to lay out.
    if (!c)
        return;
    const char *pkg = GetPackageName();
    FEPackage *package = GetPackage();
    cFEng *eng = cFEng::mInstance;
    auto send = [eng, pkg](unsigned msg) {
        if (eng)
            eng->QueuePackageMessage(msg, pkg, nullptr);
    };

    if (c->mIsKeyboard) {
        gKeyboardManager.BeginInputCapturing(static_cast<int>(c->mKeyboardMaxLength), c->meKeyboardMode,
                                             package, kTextEntry, kCursor, c->mpKeyboardInitialString);
        FE::Object::SetVisible(pkg, kTextEntry);
        FE::Object::SetInvisible(pkg, kMainString);
        send(kSet1);
        FESound::PlayId(3);
    } else {
        // A missing message is written as an empty string, so a reused screen does not keep the
        // former text.
        static const short kEmpty[1] = {0};
        const short *msg = c->mpMsg ? reinterpret_cast<const short *>(c->mpMsg) : kEmpty;
        FE::String::SetString(pkg, kMainString, msg);
        FE::Object::SetVisible(pkg, kMainString);
        FESound::PlayId(3);
        FE::Object::SetInvisible(pkg, kTextEntry);
        // Stays at 1 if the string object or its font cannot be found.
        int lines = 1;
        if (FEString *main = FindString(package, kMainString)) {
            if (const FEngFont *font = FindFont(main->Handle))
                lines = font->GetNumLines(msg, main->Leading, main->Flags, main->MaxWidth,
                                          (main->Format & 4u) != 0);
        }
        char set[32];
        // The line count selects the layout message, e.g. a text wrapped to 3 lines sends the hash
        // of "SET_3".
        std::snprintf(set, sizeof set, "SET_%d", lines);
        send(bStringHash(set));
        FE::Object::SetScript(pkg, kButtonsCarrier, FEHashUpper(c->mNumButtons ? "BUTTONS" : "NO_BUTTONS"),
                              true);
    }

    send(kEnter);
    if (c->mAnimateIn) {
        send(kEnterAnimate);
        FE::Object::SetScript(pkg, kHideCarrier, FEHashUpper("HIDE"), true);
    } else {
        send(kEnterStatic);
        FE::Object::SetScript(pkg, kHideCarrier, FEHashUpper("EXIT_STATIC"), true);
    }

    // Starts from the small set; the loop below changes to the large one if a text does not fit.
    mButtonHashes = sSmallButtonHashes;
    FE::Object::SetVisible(pkg, kSmallGroup);
    FE::Object::SetInvisible(pkg, kLargeGroup);
    // The first small button's text object stands in as the measure for every button's font and
    // width.
    const FEString *sizer = FindString(package, kButtonText1);
    const FEngFont *sizerFont = sizer ? FindFont(sizer->Handle) : nullptr;
    for (int i = 0; i < c->mNumButtons && i < 3; ++i) {
        const unsigned short *text = c->mButtonTextStrings[i];
        if (!text || !sizerFont)
            continue;
        const float width = sizerFont->GetTextWidth(reinterpret_cast<const short *>(text), 0);
        // One wide text moves the whole dialog to large buttons, hence the break. With a MaxWidth
        // of 100, a text 90 wide still fits, while one 92 wide needs 102 and switches.
        if (width + kButtonTextMargin > static_cast<float>(sizer->MaxWidth)) {
            FE::Object::SetInvisible(pkg, kSmallGroup);
            FE::Object::SetVisible(pkg, kLargeGroup);
            FE::Object::SetScript(pkg, kLargeGroup, FEHashUpper("APPEAR"), true);
            mButtonHashes = sLargeButtonHashes;
            break;
        }
    }

    // Clears both sets, since an earlier layout of this screen may have used the other one or more
    // buttons.
    HideAllButtons();
    for (int i = 0; i < c->mNumButtons && i < 3; ++i) {
        if (c->mButtonTextStrings[i])
            FE::String::SetString(pkg, mButtonHashes[i],
                                  reinterpret_cast<const short *>(c->mButtonTextStrings[i]));
        ShowButton(mButtonHashes[i]);
    }

    char pos[16];
    std::snprintf(pos, sizeof pos, "POS%d", static_cast<int>(c->mNumButtons));
    FE::Object::SetScript(pkg, kPositionCarrier, FEHashUpper(pos), true);
    // Kept in the screen because the config is deleted below, yet the pad handling still needs the
    // count.
    mNumButtons = c->mNumButtons;
    if (!c->mIsKeyboard) {
        // A run without a window shows what is asked in its log.
        std::string buttons;
        for (int i = 0; i < c->mNumButtons && i < 3; ++i)
            buttons += (i ? " | " : "") + Utf8(c->mButtonTextStrings[i]);
        bPrintf("FEDialog: \"%s\" [%s]\n", Utf8(c->mpMsg).c_str(), buttons.c_str());
    }
    // Marks the request as consumed, so a later Setup without a new one returns early; c must not
    // be used after this.
    DeleteConfig();
}

// Tells a real move from a refused one by comparing the current button with the remembered one, so
// the focus change must already have happened when this runs.
void FEDialogScreen::PadMove(int moved, int refused) {
    FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
    if (current && current->NameHash != mLastButtonHash) {
        mLastButtonHash = current->NameHash;
        FESound::PlayId(moved);
    } else {
        FESound::PlayId(refused);
    }
}

void FEDialogScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    switch (msg) {
    case kEnterComplete: {
        // An initial index outside 0 to 2 falls back to the first button instead of reading past
        // the hash array.
        const int i = mInitialButton >= 0 && mInitialButton < 3 ? mInitialButton : 0;
        FE::Button::SetCurrentButton(GetPackageName(), mButtonHashes[i], true);
        FEObject *current = FE::Button::GetCurrentButton(GetPackageName());
        // Records what actually received the focus, so that the first pad press is compared with
        // it.
        mLastButtonHash = current ? current->NameHash : 0;
        break;
    }
    case FEStateManager::LEAVE_FORWARD:
    case FEStateManager::LEAVE_BACK:
        FESound::PlayId(4);
        break;
    case BUTTON_PRESSED:
        // A dialog without buttons has nothing to press and stays silent.
        if (mNumButtons > 0)
            FESound::PlayId(1);
        break;
    case PAD_UP:
    case PAD_DOWN:
        // With fewer than two buttons there is nowhere to move, so not even the refusal sound
        // plays. Otherwise up plays 6 after a move and 21 when the focus stayed.
        if (mNumButtons >= 2)
            PadMove(msg == PAD_UP ? 6 : 5, msg == PAD_UP ? 21 : 20);
        break;
    case PAD_LEFT:
    case PAD_RIGHT:
        if (mNumButtons >= 2)
            PadMove(msg == PAD_LEFT ? 7 : 8, msg == PAD_LEFT ? 22 : 23);
        break;
    default:
        break;
    }
}

/*
 * Ties a request record to the screen that shows it through two static pointers: sConfig holds the
 * request and sInstance is the screen that Get() hands out. The one-line helpers all reduce to the
 * hash overload of ShowDialog, giving a button count, the label hashes in slot order and a zero
 * for each unused slot. Buttons are addressed by position in one of two three-entry hash tables,
 * and mButtonHashes points at the table the dialog is using.
 */
#pragma once
// The shared modal dialog ("FeDialog.fng"): a message with up to three
// buttons, or a text-entry prompt. A flow stores its request with one of
// the show operations; the dialog lays itself out from it when it is built,
// or at once when it is already up. The answer reaches the flow as the
// pressed button's name hash (HandleButtonPressed), which the flow compares
// with GetButtonHash(i).

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"

#include <cstdint>

// The record holds raw pointers to its texts and has its own destructor, so copying is deleted:
// two records would otherwise point at the same strings.
class FEDialogConfig {
public:
    FEDialogConfig() = default;
    virtual ~FEDialogConfig();
    FEDialogConfig(const FEDialogConfig &) = delete;
    FEDialogConfig &operator=(const FEDialogConfig &) = delete;

    // A fresh record describes a message rather than a text entry, with no buttons and an animated
    // entrance, so a request has to set only what differs from that.
    bool mIsKeyboard = false;
    bool mAnimateIn = true;
    const char *mpKeyboardInitialString = nullptr;
    uint8_t mNumButtons = 0;
    // Texts are held in 16-bit units, so the const char * overload of ShowDialog cannot store its
    // arguments here as they come.
    unsigned short *mpMsg = nullptr;
    unsigned short *mButtonTextStrings[3] = {};
    uint32_t mKeyboardMaxLength = 128;
    eKEYBOARD_MODE meKeyboardMode = MODE_ALL_KEYS;
};

class FEDialogScreen : public MenuScreen {
public:
    static constexpr const char *kPackageName = "FeDialog.fng";
    static constexpr unsigned int kSoundTemplate = 0x4EDD9B9Cu;
    static constexpr unsigned int kMainString = 0x7EC0107Au;
    static constexpr unsigned int kTextEntry = 0x8F095FD5u;
    static constexpr unsigned int kButtonText1 = 0xDA473D2Fu;
    static constexpr unsigned int kSmallGroup = 0x794DE656u;
    static constexpr unsigned int kLargeGroup = 0x86C5C568u;
    static constexpr unsigned int kButtonsCarrier = 0xBEB8E38Bu;
    static constexpr unsigned int kHideCarrier = 0x144873E9u;
    static constexpr unsigned int kPositionCarrier = 0x1126C511u;
    static constexpr unsigned int kCursor = 0xA2DEEF46u;
    static constexpr unsigned int kEnter = 0x02B7A63Du;
    static constexpr unsigned int kEnterAnimate = 0x2FE2B65Bu;
    static constexpr unsigned int kEnterStatic = 0x431E7564u;
    static constexpr unsigned int kSet1 = 0x03B0111Bu;
    // Button labels of the language tables.
    static constexpr unsigned int kLabelOk = 0x13950307u;
    static constexpr unsigned int kLabelCancel = 0x136AD633u;
    static constexpr unsigned int kLabelNo = 0xCFEF68CAu;
    static constexpr unsigned int kLabelYes = 0xD8E7E79Eu;

    // Both tables have three entries, matching the three button texts of the record, so an index
    // into either must stay within 0 to 2.
    static const unsigned int sSmallButtonHashes[3];
    static const unsigned int sLargeButtonHashes[3];
    static FEDialogScreen *sInstance;
    static FEDialogConfig *sConfig;

    explicit FEDialogScreen(ScreenConstructorData *data);
    ~FEDialogScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void SetInitialOption(int i) override { mInitialButton = i; }

    // The public overloads differ in the form of their text: 16-bit strings, char strings or
    // language hashes. Only the hash form takes a count, as the second of six arguments; the
    // string forms take five.
    static void ShowDialog(unsigned short *pMsg, unsigned short *pButton1Msg, unsigned short *pButton2Msg,
                           unsigned short *pButton3Msg, bool animateIn);
    static void ShowDialog(const char *pMsg, const char *b1, const char *b2, const char *b3, bool animateIn);
    static void ShowDialog(unsigned msgHash, unsigned char nButtons, unsigned button1Hash,
                           unsigned button2Hash, unsigned button3Hash, bool animateIn);
    static void ShowOk(unsigned msg) { ShowDialog(msg, 1, kLabelOk, 0, 0, true); }
    static void ShowCancel(unsigned msg) { ShowDialog(msg, 1, kLabelCancel, 0, 0, true); }
    // Cancel fills the first slot and OK the second, so a flow that acts on OK has to compare the
    // answer with the second button's hash.
    static void ShowOkCancel(unsigned msg) { ShowDialog(msg, 2, kLabelCancel, kLabelOk, 0, true); }
    // As with OK/cancel, the second button is the affirmative one.
    static void ShowYesNo(unsigned msg) { ShowDialog(msg, 2, kLabelNo, kLabelYes, 0, true); }
    static void ShowKeyboard(unsigned object_hash, eKEYBOARD_MODE edit_mode, const char *title_string,
                             const char *title, int max_text_length, bool inPlace, unsigned cursor_hash);
    static unsigned GetButtonHash(int i);
    static FEDialogScreen *Get() { return sInstance; }

    void SetCurrentButton(int i);
    void ShowButton(unsigned hash);
    void HideButton(unsigned hash);
    void HideAllButtons();

    const unsigned int *GetButtonHashes() const { return mButtonHashes; }
    uint8_t GetNumButtons() const { return mNumButtons; }
    unsigned GetLastButtonHash() const { return mLastButtonHash; }
    int GetInitialButton() const { return mInitialButton; }

private:
    static void ShowDialog();
    static void DeleteConfig();
    static FEDialogConfig *NewConfig();
    void Setup();
    void PadMove(int moved, int refused);

    uint32_t mLastButtonHash = 0;
    // Starts on the small table, so the pointer is usable before a layout has been chosen. The
    // tables are static, so there is nothing to free.
    const unsigned int *mButtonHashes = sSmallButtonHashes;
    uint8_t mNumButtons = 0;
    int32_t mInitialButton = 0;
};

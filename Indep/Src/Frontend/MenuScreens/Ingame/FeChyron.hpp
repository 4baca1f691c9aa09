#pragma once
// Banners that slide in with a line of text and an icon, stay a while and
// slide out. The base owns the queue of banners and runs the show, hold and
// hide cycle on the front end's tick; the notification banner and the music
// banner derive from it.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bList.hpp"

#include <cstddef>

class FEObject;
class FEString;

// The banner's status icons, as bits.
enum eChyronType {
    CHYRON_NONE = 0,
    CHYRON_CONNECTING = 1,
    CHYRON_DISCONNECTED = 2,
    CHYRON_MESSAGE = 4,
    CHYRON_GAME = 8,
    CHYRON_CHAT = 16,
    CHYRON_NO_CHAT = 32,
    CHYRON_REWARD = 64,
    CHYRON_MAX = 128,
};

// One queued banner.
struct FeChyronMessage : public bTNode<FeChyronMessage> {
    static constexpr int kMessageChars = 300;
    char Message[kMessageChars] = {};
    float DisplayLength = 0.0f;
    eChyronType IconType = CHYRON_NONE;
    bool ShowButtonHint = false;
};

class FeChyronBase : public MenuScreen {
public:
    static constexpr unsigned int kTick = 0xC98356BAu;
    static constexpr int kMaxQueued = 100;
    static constexpr unsigned int kHideMessage = 0x835C45E8u;
    static constexpr unsigned int kBanner = 0x418C7FF8u;
    static constexpr unsigned int kIconGroup = 0x02DDF58Cu;
    static constexpr unsigned int kTextObject = 0xA6D27C83u;
    static constexpr unsigned int kSizeSmall = 0x57521F29u;
    static constexpr unsigned int kSizeMedium = 0x57520493u;
    static constexpr unsigned int kSizeLarge = 0x73D17048u;
    static constexpr unsigned int kScriptHide = 0x0016A259u;
    static constexpr unsigned int kScriptActive = 0x4F90CF9Bu;
    static constexpr float kIconCycleSeconds = 3.0f;

    explicit FeChyronBase(ScreenConstructorData *data);
    ~FeChyronBase() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    virtual void Show();
    virtual void SetIcon(eChyronType type);
    virtual float GetLongestSecondaryMessageLength() { return 0.0f; }
    virtual float GetDisplayLength() { return mCurrDisplayLength; }
    virtual void SignalChyronTransitionOut() = 0;

    // Queues a banner shown for lengthFactor x 0.15 s a character of its
    // full text; past 100 waiting the oldest goes.
    void QueueMessage(const char *text, eChyronType icon, int lengthFactor, bool showButtonHint);
    // CHYRON_NONE clears every icon, another kind its own bit.
    void RemoveCyclingIcon(eChyronType type) {
        mIcons = type == CHYRON_NONE ? 0 : (mIcons & ~static_cast<int>(type));
    }
    void AddCyclingIcon(eChyronType type) { mIcons |= static_cast<int>(type); }
    void CycleIcon();
    // No help button over a modal dialog or the blueprint summary.
    static bool CanShowButtonHint();
    // Widths in pixels of a text in the string object's font.
    static float GetStringLength(FEString *string, const char *text);
    static float GetStringLength(FEString *string, const unsigned short *text);
    int QueuedCount() const { return mMessageQueue.CountElements(); }
    const FeChyronMessage *FirstQueued() const {
        return mMessageQueue.IsEmpty() ? nullptr : mMessageQueue.GetHead();
    }

    bTList<FeChyronMessage> mMessageQueue;
    int mIcons = 0;
    eChyronType mCurrentIcon = CHYRON_CONNECTING;
    Timer mDelayTimer;
    Timer mQueueTimer;
    Timer mIconCycleTimer;
    float mDelayLength = 0.0f;
    float mCurrDisplayLength = 0.0f;
    bool mShowingChyron = false;
    bool mIconRemoved = false;
    bool mShowButtonHint = false;
    FEObject *m_pLastIcon = nullptr;
    FEAnimatedTextWidget mAnimatedTextWidget;

protected:
    void Send(unsigned int message, void *object = nullptr);
    void SendHelpButton();
};

class FeChyron : public FeChyronBase {
public:
    explicit FeChyron(ScreenConstructorData *data) : FeChyronBase(data) {}
    void Show() override;
    void SignalChyronTransitionOut() override;

    // The banner's icon of a kind goes, when the banner's screen is up.
    static void DismissIcon(eChyronType type);
    // Storage kept for the screen, reused each time its package is pushed.
    static constexpr std::size_t kScreenBytes = 4096;
    alignas(std::max_align_t) static inline unsigned char ChyronScreenPtr[kScreenBytes];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
    static void Initialize() {}
    static constexpr const char *kPackage = "FeChyron.fng";
    // Pops the banner's package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->PopNoControlPackage(kPackage);
    }
};

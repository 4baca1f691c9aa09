/*
 * Shows queued messages one at a time in a banner and, between them, cycles through the icons
 * whose bits are set in mIcons. QueueMessage only stores a message; the work happens on each
 * kTick, where NotificationMessage decides whether to show, hide or cycle. Show takes a message
 * off the queue, sizes the banner to its text and deletes it. FeChyron adds the sounds and a way
 * to dismiss an icon from outside.
 */
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"
#include "Misc/GameFlow.hpp"

#include <cstring>

namespace {

struct IconEntry {
    eChyronType type;
    const char *object;
    bool helpButton;
};

// Links each type to its icon object and says whether SetIcon asks for the help button with it.
constexpr IconEntry kIcons[] = {
    {CHYRON_CONNECTING, "Chyron_Connection_Icon", true},
    {CHYRON_DISCONNECTED, "Chyron_noConnection_Icon", true},
    {CHYRON_MESSAGE, "Chyron_Message_Icon", true},
    {CHYRON_GAME, "Chyron_Game_Icon", true},
    {CHYRON_CHAT, "Chyron_Chat_Icon", true},
    {CHYRON_NO_CHAT, "Chyron_NoChat_Icon", true},
    {CHYRON_REWARD, "Chyron_Reward_Icon", false},
};

float SecondsSince(const Timer &t) {
    return (RealTimer - t).GetSeconds();
}

bool InFrontEnd() {
    return TheGameFlowManager.IsInFrontend();
}

} // namespace

FeChyronBase::FeChyronBase(ScreenConstructorData *data) : MenuScreen(data), mAnimatedTextWidget(52.5f, 0.1f) {
    mQueueTimer = RealTimer - Timer(20 * 4000);
    // Gives SetIcon an icon to hide on its first call.
    m_pLastIcon = FE::Object::FindObject(GetPackageName(), FEHashUpper("Chyron_Connection_Icon"));
}

FeChyronBase::~FeChyronBase() {
    mMessageQueue.DeleteAllElements();
}

void FeChyronBase::Send(unsigned int message, void *object) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(message, GetPackageName(), object);
}

void FeChyronBase::SendHelpButton() {
    Send(FEHashUpper(mShowButtonHint && CanShowButtonHint() ? "SHOW_HELP_BUTTON" : "HIDE_HELP_BUTTON"));
}

// The hint stays hidden while a dialog or the blueprint summary is open.
bool FeChyronBase::CanShowButtonHint() {
    return !FEDialogScreen::Get() && !FEBlueprintSummary::mInstance;
}

float FeChyronBase::GetStringLength(FEString *string, const unsigned short *text) {
    const FEngFont *font = string ? FindFont(string->Handle) : nullptr;
    return font && text ? font->GetTextWidth(reinterpret_cast<const short *>(text), 0) : 0.0f;
}

float FeChyronBase::GetStringLength(FEString *string, const char *text) {
    // One place more than the loop can fill, so the terminator fits even after a text of full
    // length.
    unsigned short wide[FeChyronMessage::kMessageChars + 1];
    size_t n = 0;
    for (; text && text[n] && n < FeChyronMessage::kMessageChars; ++n)
        wide[n] = static_cast<unsigned char>(text[n]);
    wide[n] = 0;
    return GetStringLength(string, wide);
}

void FeChyronBase::QueueMessage(const char *text, eChyronType icon, int lengthFactor, bool showButtonHint) {
    // A full queue drops its oldest messages to make room for the new one.
    while (mMessageQueue.CountElements() >= kMaxQueued)
        delete mMessageQueue.RemoveHead();
    auto *message = new FeChyronMessage;
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    const size_t kept =
        length < FeChyronMessage::kMessageChars - 1 ? length : FeChyronMessage::kMessageChars - 1;
    std::memcpy(message->Message, text, kept);
    message->Message[kept] = '\0';
    message->IconType = icon;
    message->ShowButtonHint = showButtonHint;
    // The time grows with the text: 40 characters at 0.15 seconds each give 6 seconds, and a
    // lengthFactor of 2 makes that 12.
    message->DisplayLength = static_cast<float>(lengthFactor) * (static_cast<float>(length) * 0.15f);
    mMessageQueue.AddTail(message);
    // Each new message restarts the delay.
    mDelayTimer = RealTimer;
}

void FeChyronBase::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg != kTick)
        return;
    mAnimatedTextWidget.Draw();
    const FeChyronMessage *first = FirstQueued();
    if (first && (!mShowingChyron || SecondsSince(mQueueTimer) >= first->DisplayLength)) {
        // In the front end a message that is due appears on this tick; elsewhere the delay timer
        // must be set and have run for mDelayLength.
        if (InFrontEnd() || (mDelayTimer.IsSet() && SecondsSince(mDelayTimer) >= mDelayLength))
            Show();
    } else if (mShowingChyron && SecondsSince(mQueueTimer) >= GetDisplayLength()) {
        Send(kHideMessage, FE::Object::FindObject(GetPackageName(), kBanner));
        mShowingChyron = false;
        mIconRemoved = false;
        SignalChyronTransitionOut();
    }
    // While a banner is up, its own icon stays; cycling is for the time between messages.
    if (mShowingChyron)
        return;
    // An unset timer lets the first icon appear at once instead of after a full interval.
    if (mIcons != 0 && (!mIconCycleTimer.IsSet() || SecondsSince(mIconCycleTimer) >= kIconCycleSeconds)) {
        CycleIcon();
        mIconRemoved = false;
        mIconCycleTimer = RealTimer;
    } else if (mIcons == 0 && !mIconRemoved) {
        Send(kHideMessage, FE::Object::FindObject(GetPackageName(), kIconGroup));
        mIconRemoved = true;
    }
    // Repeated on each idle tick, so the hint follows dialogs as they open and close.
    SendHelpButton();
}

void FeChyronBase::Show() {
    mShowingChyron = true;
    if (mDelayTimer.IsSet())
        mDelayTimer.UnSet();
    // From here the message belongs to this function, which deletes it at the end; its length and
    // hint flag are copied to members before that.
    FeChyronMessage *message = mMessageQueue.RemoveHead();
    if (!message)
        return;
    mQueueTimer = RealTimer;
    const unsigned titleHash = 0;
    mAnimatedTextWidget.SetTextMembers(GetPackageName(), message->Message, titleHash);
    SetIcon(message->IconType);

    FEString *text = FE::String::FindString(GetPackageName(), kTextObject);
    float width = GetLongestSecondaryMessageLength();
    const float own = GetStringLength(text, message->Message);
    if (own > width)
        width = own;
    // The limits belong to the smaller size: 188 is still small, 188.5 is medium, 238 is still
    // medium and anything above is large.
    const unsigned size = width <= 188.0f ? kSizeSmall : width <= 238.0f ? kSizeMedium : kSizeLarge;
    if (text)
        text->SetString(message->Message);
    Send(size);

    const bool frontEnd = InFrontEnd();
    Send(FEHashUpper(frontEnd ? "TUNQ_POS_2" : "TUNQ_POS_1"));
    // Starting from 0 selects the normal shape if the read stores nothing.
    int wide = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_WIDESCREEN, wide);
    const char *shape = frontEnd ? (wide ? "WIDESCREEN_MODE" : "NORMAL_MODE")
                                 : (wide ? "WIDESCREEN_MODEHUD" : "NORMAL_MODEHUD");
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(shape), nullptr, nullptr);

    mCurrDisplayLength = message->DisplayLength;
    mShowButtonHint = message->ShowButtonHint;
    SendHelpButton();
    delete message;
}

// A type without an entry, or one whose object isn't found, hides the last icon and then activates
// it again.
void FeChyronBase::SetIcon(eChyronType type) {
    if (m_pLastIcon)
        FE::Object::SetScript(m_pLastIcon, kScriptHide, true);
    for (const IconEntry &icon : kIcons) {
        if (icon.type != type)
            continue;
        if (FEObject *obj = FE::Object::FindObject(GetPackageName(), FEHashUpper(icon.object)))
            m_pLastIcon = obj;
        Send(FEHashUpper(icon.helpButton ? "SHOW_HELP_BUTTON" : "HIDE_HELP_BUTTON"));
        break;
    }
    if (m_pLastIcon)
        FE::Object::SetScript(m_pLastIcon, kScriptActive, true);
}

void FeChyronBase::CycleIcon() {
    // Bits past the reward icon name no icon.
    const int icons = mIcons & (CHYRON_MAX - 1);
    // Without this exit the loop below would never end, as no bit could match.
    if (icons == 0)
        return;
    int icon = mCurrentIcon;
    do {
        // Moves on one bit at a time and restarts at CHYRON_CONNECTING past the end. If only one
        // bit is set, the search comes round to the same icon.
        icon <<= 1;
        if (icon >= CHYRON_MAX || icon <= 0)
            icon = CHYRON_CONNECTING;
    } while (!(icon & icons));
    mCurrentIcon = static_cast<eChyronType>(icon);
    SetIcon(mCurrentIcon);
}

void FeChyron::Show() {
    FESound::Play("SOUND_CHYRON_NOTIFICATION");
    FeChyronBase::Show();
}

void FeChyron::SignalChyronTransitionOut() {
    FESound::Play("SOUND_CHYRON_OUT");
}

void FeChyron::DismissIcon(eChyronType type) {
    FEPackageManager *packages = FEPackageManager::mInstance;
    // dynamic_cast turns null into null, so a missing manager, a closed screen or a screen of
    // another type all end here without effect.
    if (auto *chyron = dynamic_cast<FeChyron *>(packages ? packages->FindScreen(kPackage) : nullptr))
        chyron->RemoveCyclingIcon(type);
}

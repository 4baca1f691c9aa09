/*
 * Lets the player browse race-day slots, step through a slot's settings and look at its events.
 * Init sets the play mode and the slot markers, then DisplayRaceDaySettings stores the slot that
 * the settings and event methods work on. mLastSetting remembers the highlighted setting and is -1
 * after DisableSettings. Stepping a setting writes the new choice straight into the caller's slot,
 * so that slot must stay alive while it is displayed.
 */
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"

#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"

FERaceDayManageScreen::FERaceDayManageScreen(ScreenConstructorData *data) : MenuScreen(data) {
    mStreamedIconHandle =
        FEStreamedIcon::CreateStreamedIcon(FE::Image::FindImage(PackageFilename, kPreviewImage));
    spInstance = this;
}

FERaceDayManageScreen::~FERaceDayManageScreen() {
    // A newer screen may have registered itself already; its pointer must survive this destructor.
    if (spInstance == this)
        spInstance = nullptr;
    if (mStreamedIconHandle)
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandle);
}

void FERaceDayManageScreen::Script(unsigned int object, const char *script) {
    FE::Object::SetScript(PackageFilename, object, FEHashUpper(script), true);
}

void FERaceDayManageScreen::ScriptN(const char *format, int n, const char *script) {
    Script(FE::String::HashString(format, n), script);
}

// Every mode other than 0 and 1 shares the third text.
unsigned int FERaceDayManageScreen::PlayModeText(uint8_t playMode) {
    return playMode == 0 ? 0x5FA7FDFCu : playMode == 1 ? 0xE1BF6641u : 0xD6400B2Eu;
}

void FERaceDayManageScreen::Init(const FERaceDayManageScreenOptions *slots, uint8_t playMode) {
    mPlayMode = playMode;
    // Without a slot array every marker reads as available.
    for (int n = 1; n <= kNumSlots; ++n)
        ScriptN("SLOT_%d_SUB", n, slots && slots[n - 1].mIsFilled ? "FILLED" : "AVAILABLE");
    FE::String::SetLanguageHash(PackageFilename, kTitle, PlayModeText(playMode));
}

// The slot counts from 0. The arrow is dimmed at either end of the range, so the first slot has no
// previous one and the last no next.
void FERaceDayManageScreen::EnableSlot(int8_t slot) {
    Script(kPrevArrow, slot == 0 ? "UNHIGHLIGHT" : "HIGHLIGHT");
    Script(kNextArrow, slot == kNumSlots - 1 ? "UNHIGHLIGHT" : "HIGHLIGHT");
    Script(kHubImage, "HIGHLIGHT");
    Script(kHubHighlight, "HIGHLIGHT");
    // Texture names start at 116: slot 2 uses HUB_118 and HUB_HIGHLIGHT_118.
    FE::Image::SetTextureHash(PackageFilename, kHubImage, FE::String::HashString("HUB_%d", slot + 116));
    FE::Image::SetTextureHash(PackageFilename, kHubHighlight,
                              FE::String::HashString("HUB_HIGHLIGHT_%d", slot + 116));
    mLastSlot = slot;
}

// Leaves the hub image and mLastSlot as they are; only the arrows and the highlight go dark.
void FERaceDayManageScreen::DisableSlots() {
    Script(kPrevArrow, "UNHIGHLIGHT");
    Script(kNextArrow, "UNHIGHLIGHT");
    Script(kHubHighlight, "UNHIGHLIGHT");
}

// Needs mRaceDaySettings to be set, which its callers ensure. A choice outside the option list
// leaves the old text in place.
void FERaceDayManageScreen::ShowOption(int setting) {
    const FERaceDayManageListOptionInfo &info = mRaceDaySettings->mScreenOptions[setting];
    if (info.mCurrOption < info.mOptionData.size())
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("SCROLL_DATA_%d", setting + 1),
                                    info.mOptionData[info.mCurrOption].mDisplayData);
}

void FERaceDayManageScreen::DisplayRaceDaySettings(FERaceDayManageScreenOptions *slot, int8_t index) {
    // Returning here keeps the previously displayed slot as the one the other methods act on.
    if (!slot || slot->mCurrSetting < 0)
        return;
    mRaceDaySettings = slot;
    static constexpr unsigned int kHeadings[] = {0x5B2F50BDu, 0xB78B4BFCu, 0x55FA05C3u};
    static constexpr unsigned int kFilledTexts[] = {0xB57FAD27u, 0xD47E5E06u, 0x0F24F1A1u};
    static constexpr unsigned int kEmptyTexts[] = {0xF5EC47A6u, 0xA5AA2BF7u, 0x159D2F37u};
    for (int i = 0; i < 3; ++i)
        FE::String::SetLanguageHash(PackageFilename, kHeadings[i],
                                    slot->mIsFilled ? kFilledTexts[i] : kEmptyTexts[i]);
    FE::Object::SetScript(PackageFilename, 0xBF49ECECu, FEHashUpper(slot->mIsFilled ? "HIDE" : "SHOW"), true);
    FE::String::Printf(PackageFilename, kSlotNumber, Localize::GetLocalizedString(kSlotNumberFormat),
                       index + 1);
    // Settings without options keep the text they have.
    for (int s = 0; s < SETTINGS_NUM_OPTIONS; ++s)
        if (slot->mScreenOptions[s].mNumOptions > 0)
            ShowOption(s);
    // A filled slot shows the mode it was saved with, an empty one the mode given to Init.
    FE::String::SetLanguageHash(PackageFilename, kPlayModeLine,
                                PlayModeText(slot->mIsFilled ? slot->mPlayMode : mPlayMode));
    const int events = slot->mLastEvent < FERaceDayManageScreenOptions::kMaxEvents
                           ? slot->mLastEvent
                           : FERaceDayManageScreenOptions::kMaxEvents;
    for (int n = 1; n <= FERaceDayManageScreenOptions::kMaxEvents; ++n) {
        if (n <= events) {
            ScriptN("EVENT_GROUP_%d", n, "SHOW");
            ScriptN("EVENT_ICON_%d", n, "UNHIGHLIGHT");
            FE::Image::SetTextureHash(PackageFilename, FE::String::HashString("EVENT_ICON_%d", n),
                                      slot->mEvents[n - 1].mEventMode);
        } else {
            ScriptN("EVENT_GROUP_%d", n, "HIDE");
        }
    }
    // Browsing restarts at the first event, matching the icon highlighted below; HighlightEvent
    // reads this index.
    slot->mCurrEvent = 0;
    if (events > 0) {
        ScriptN("EVENT_ICON_%d", 1, "HIGHLIGHT");
        FE::String::SetLanguageHash(PackageFilename, kEventName, slot->mEvents[0].mAltDisplayStringHash);
        if (FEStreamedIcon *icon = FEStreamedIcon::Get(mStreamedIconHandle))
            icon->ShowIcon(slot->mEvents[0].mPreviewHash);
    }
}

// Only the location's help depends on the chosen option, and it is looked up in the data layer.
// The other settings have fixed texts, the last case varying with the slot's play mode.
void FERaceDayManageScreen::ShowSettingHelp(int setting) {
    unsigned int help = 0;
    switch (setting) {
    case SETTINGS_OPTION_LOCATION: {
        const FERaceDayManageListOptionInfo &info = mRaceDaySettings->mScreenOptions[setting];
        int desc = 0;
        if (info.mCurrOption < info.mOptionData.size())
            gTheDALManager.GetInt(INT_LOC_TRACK_LOCATION_DESC, desc,
                                  info.mOptionData[info.mCurrOption].mData);
        help = static_cast<unsigned int>(desc);
        break;
    }
    case SETTINGS_OPTION_CHALLENGE_HUB:
        help = 0xF618A216u;
        break;
    case SETTINGS_OPTION_DIFFICULTY:
        help = 0xB02FD4E8u;
        break;
    default:
        help = mRaceDaySettings->mPlayMode == 2 ? 0x35E04AE3u : 0xB949F32Cu;
        break;
    }
    FE::String::SetLanguageHash(PackageFilename, kHelpLine, help);
}

void FERaceDayManageScreen::SetArrows(int setting) {
    const FERaceDayManageListOptionInfo &info = mRaceDaySettings->mScreenOptions[setting];
    // With three options, the first lights only the right arrow, the middle one both and the last
    // only the left. With fewer than two, both stay inactive.
    const bool several = info.mNumOptions >= 2;
    ScriptN("SCROLL_ARROW_RIGHT_%d", setting + 1,
            several && info.mCurrOption + 1 < info.mNumOptions ? "ACTIVE" : "INACTIVE");
    ScriptN("SCROLL_ARROW_LEFT_%d", setting + 1, several && info.mCurrOption > 0 ? "ACTIVE" : "INACTIVE");
}

void FERaceDayManageScreen::EnableSetting(int8_t setting) {
    if (setting < 0 || setting >= SETTINGS_NUM_OPTIONS || !mRaceDaySettings)
        return;
    // The old setting is switched off before the new one is switched on, so enabling the same
    // setting twice still leaves it highlighted.
    if (mLastSetting >= 0 && mLastSetting < SETTINGS_NUM_OPTIONS) {
        ScriptN("UNDER_SCROLL_%d", mLastSetting + 1, "UNHIGHLIGHT");
        ScriptN("SCROLL_DATA_%d", mLastSetting + 1, "UNHIGHLIGHT");
        ScriptN("SCROLL_ARROW_LEFT_%d", mLastSetting + 1, "INACTIVE");
        ScriptN("SCROLL_ARROW_RIGHT_%d", mLastSetting + 1, "INACTIVE");
    }
    ScriptN("UNDER_SCROLL_%d", setting + 1, "HIGHLIGHT");
    ScriptN("SCROLL_DATA_%d", setting + 1, "HIGHLIGHT");
    SetArrows(setting);
    ShowSettingHelp(setting);
    mLastSetting = setting;
}

void FERaceDayManageScreen::DisableSettings() {
    if (mLastSetting < 0 || mLastSetting >= SETTINGS_NUM_OPTIONS)
        return;
    ScriptN("UNDER_SCROLL_%d", mLastSetting + 1, "UNHIGHLIGHT");
    ScriptN("SCROLL_DATA_%d", mLastSetting + 1, "UNHIGHLIGHT");
    ScriptN("SCROLL_ARROW_LEFT_%d", mLastSetting + 1, "INACTIVE");
    ScriptN("SCROLL_ARROW_RIGHT_%d", mLastSetting + 1, "INACTIVE");
    // From here on both stepping methods return false until EnableSetting picks a setting again.
    mLastSetting = -1;
}

// Steps the option of the highlighted setting, not the highlight itself. Returns true only if the
// choice changed, so at the last option nothing is redrawn.
bool FERaceDayManageScreen::HighlightNextSetting() {
    if (!mRaceDaySettings || mLastSetting < 0 || mLastSetting >= SETTINGS_NUM_OPTIONS)
        return false;
    FERaceDayManageListOptionInfo &info = mRaceDaySettings->mScreenOptions[mLastSetting];
    if (info.mCurrOption + 1 >= info.mNumOptions)
        return false;
    ++info.mCurrOption;
    ShowOption(mLastSetting);
    SetArrows(mLastSetting);
    // No other setting's help changes with its option.
    if (mLastSetting == SETTINGS_OPTION_LOCATION)
        ShowSettingHelp(mLastSetting);
    return true;
}

bool FERaceDayManageScreen::HighlightPrevSetting() {
    if (!mRaceDaySettings || mLastSetting < 0 || mLastSetting >= SETTINGS_NUM_OPTIONS)
        return false;
    FERaceDayManageListOptionInfo &info = mRaceDaySettings->mScreenOptions[mLastSetting];
    // Testing for 0 before the decrement keeps the choice from running below the first option.
    if (info.mCurrOption == 0 || info.mNumOptions == 0)
        return false;
    --info.mCurrOption;
    ShowOption(mLastSetting);
    SetArrows(mLastSetting);
    if (mLastSetting == SETTINGS_OPTION_LOCATION)
        ShowSettingHelp(mLastSetting);
    return true;
}

// The two objects are always opposites; having no slot at all counts as not filled.
void FERaceDayManageScreen::DisplayEventDetails() {
    const bool filled = mRaceDaySettings && mRaceDaySettings->mIsFilled;
    Script(0xE0788A4Du, filled ? "HIDE" : "SHOW");
    Script(0xE3C1CF5Fu, filled ? "SHOW" : "HIDE");
}

void FERaceDayManageScreen::EnableEventDetails() {
    // A filled slot shows the other object, so the highlight and its help text apply only to an
    // unfilled one.
    if (mRaceDaySettings && mRaceDaySettings->mIsFilled)
        return;
    Script(0x1BE6E97Du, "HIGHLIGHT");
    Script(0x5E7899F1u, "HIGHLIGHT");
    FE::String::SetLanguageHash(PackageFilename, kHelpLine, 0x12F5E32Eu);
}

// Undoes the highlight under the same condition, but leaves the help line for the next selection
// to replace.
void FERaceDayManageScreen::DisableEventDetails() {
    if (mRaceDaySettings && mRaceDaySettings->mIsFilled)
        return;
    Script(0x1BE6E97Du, "UNHIGHLIGHT");
    Script(0x5E7899F1u, "UNHIGHLIGHT");
}

// Expects mCurrEvent to have moved already; the direction only tells which neighbour was left.
// With mCurrEvent at 3, forward lights icon 4 and dims icon 3, while backward lights icon 4 and
// dims icon 5.
void FERaceDayManageScreen::HighlightEvent(bool forward) {
    if (!mRaceDaySettings)
        return;
    const int current = mRaceDaySettings->mCurrEvent;
    if (current >= FERaceDayManageScreenOptions::kMaxEvents)
        return;
    ScriptN("EVENT_ICON_%d", current + 1, "HIGHLIGHT");
    const FERaceDayEventData &event = mRaceDaySettings->mEvents[current];
    FE::String::SetLanguageHash(PackageFilename, kEventName, event.mAltDisplayStringHash);
    if (FEStreamedIcon *icon = FEStreamedIcon::Get(mStreamedIconHandle))
        icon->ShowIcon(event.mPreviewHash);
    const int other = forward ? current - 1 : current + 1;
    // At the ends there may be no neighbour: event 0 reached with forward gives -1, and no icon is
    // dimmed.
    if (other >= 0 && other < FERaceDayManageScreenOptions::kMaxEvents)
        ScriptN("EVENT_ICON_%d", other + 1, "UNHIGHLIGHT");
}

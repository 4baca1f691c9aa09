/*
 * Draws the event list, the save line and the option panel of a race day whose data belongs to the
 * caller. Init stores pointers to the slot and the mode catalogue, and the other methods read them
 * without changing them, so both must outlive their use here. The caller first changes the event
 * count or the choices, then calls AddEvent, RemoveEvent or UpdateData to bring the display in
 * line. Row arguments mostly count from 0, the package's object names from 1.
 */
#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"

#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"

FERaceDayEventManageScreen::FERaceDayEventManageScreen(ScreenConstructorData *data) : MenuScreen(data) {
    mStreamedIconHandle =
        FEStreamedIcon::CreateStreamedIcon(FE::Image::FindImage(PackageFilename, kPreviewImage));
    spInstance = this;
}

FERaceDayEventManageScreen::~FERaceDayEventManageScreen() {
    if (spInstance == this)
        spInstance = nullptr;
    // A handle of 0 means there is no icon to destroy.
    if (mStreamedIconHandle)
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandle);
}

// Script names are hashed here, so callers pass plain text; scripts known only by their hash go to
// SetScript directly.
void FERaceDayEventManageScreen::Script(unsigned int object, const char *script) {
    FE::Object::SetScript(PackageFilename, object, FEHashUpper(script), true);
}

void FERaceDayEventManageScreen::ScriptN(const char *format, int n, const char *script) {
    Script(FE::String::HashString(format, n), script);
}

void FERaceDayEventManageScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                     unsigned param2) {
    // The range holds eight messages, 0xA1A26BA4 to 0xA1A26BAB. Whichever arrives, the row
    // highlighted is the new-event row, whose index from 0 equals the event count. Nothing is
    // highlighted while the save line has the selection or the list is full, yet the message is
    // still consumed and does not reach the base class.
    if (msg >= 0xA1A26BA4u && msg <= 0xA1A26BABu) {
        if (!mSaveLineHighlighted && mRaceDaySettings && mRaceDaySettings->mLastEvent < kMaxEvents)
            HighlightRow(mRaceDaySettings->mLastEvent, true);
        return;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

void FERaceDayEventManageScreen::Init(FERaceDayManageScreenOptions *slot,
                                      FERaceDayEventManageModeScreenOptions *modes) {
    mRaceDaySettings = slot;
    mMode = modes;
    if (!slot)
        return;
    // The clamp keeps the loop below within mEvents.
    const int last = slot->mLastEvent < kMaxEvents ? slot->mLastEvent : kMaxEvents;
    FE::Object::SetScript(PackageFilename, kRowsAnimation,
                          FE::String::HashString("DELAY_%d", last + 1 < kMaxEvents ? last + 1 : kMaxEvents),
                          true);
    // With two events, rows 1 and 2 show their names, row 3 offers a new event and the rest are
    // hidden. A full list has no new-event row.
    for (int n = 1; n <= kMaxEvents; ++n) {
        if (n <= last) {
            ScriptN("EVENT_GROUP_%d", n, "SHOW");
            SetRowName(n - 1, slot->mEvents[n - 1].mAltDisplayStringHash);
        } else if (n == last + 1) {
            ScriptN("EVENT_GROUP_%d", n, "SHOW");
            SetRowName(n - 1, kNewEventText);
        } else {
            ScriptN("EVENT_GROUP_%d", n, "HIDE");
        }
    }
    const FERaceDayManageListOptionInfo *options = slot->mScreenOptions;
    // Gives the data of the setting's chosen option, or 0 when the choice lies outside the list,
    // as with an empty one.
    auto value = [&](int setting) {
        const FERaceDayManageListOptionInfo &info = options[setting];
        return info.mCurrOption < info.mOptionData.size() ? info.mOptionData[info.mCurrOption].mData : 0;
    };
    int location = 0;
    // The data layer turns the location number into a text hash, passed as an int and cast back
    // for the label.
    gTheDALManager.GetInt(INT_LOC_TRACK_LOCATION, location, value(SETTINGS_OPTION_LOCATION));
    FE::String::SetLanguageHash(PackageFilename, 0x73A61D51u, static_cast<unsigned int>(location));
    FE::String::SetLanguageHash(
        PackageFilename, 0x4E4185EBu,
        FE::String::HashString("HUB_DIFFICULTY_%d", value(SETTINGS_OPTION_DIFFICULTY)));
    // Exactly 1 has a fixed text; every other value, 0 included, is put into a localized format.
    const int markers = value(SETTINGS_OPTION_REPAIR_MARKERS);
    if (markers == 1)
        FE::String::SetLanguageHash(PackageFilename, 0x19141B1Cu, 0x664C9A61u);
    else
        FE::String::Printf(PackageFilename, 0x19141B1Cu, Localize::GetLocalizedString(0x308B9FCEu), markers);
    // AddEvent also places and labels the save line, which is needed only once there is an event
    // to save.
    if (last > 0)
        AddEvent();
}

// The row counts from 1 and current from 0. With three choices, current 0 lights only the right
// arrow, 1 both and 2 only the left; a single choice lights neither.
void FERaceDayEventManageScreen::UpdateArrows(int row, int current, int count) {
    ScriptN("SCROLL_ARROW_RIGHT_%d", row, current >= count - 1 ? "INACTIVE" : "ACTIVE");
    ScriptN("SCROLL_ARROW_LEFT_%d", row, current == 0 ? "INACTIVE" : "ACTIVE");
}

// Unlike HighlightRow, this counts rows from 1, so passing 0 turns all three off.
void FERaceDayEventManageScreen::HighlightValueRow(int row) {
    for (int n = 1; n <= 3; ++n) {
        const char *s = n == row ? "HIGHLIGHT" : "UNHIGHLIGHT";
        ScriptN("UNDER_SCROLL_%d", n, s);
        ScriptN("SCROLL_DATA_%d", n, s);
    }
}

void FERaceDayEventManageScreen::HighlightRow(int row, bool on) {
    // Rejects the index of a full list's missing new-event row, so callers may pass the event
    // count directly.
    if (row < 0 || row >= kMaxEvents)
        return;
    const char *s = on ? "HIGHLIGHT" : "UNHIGHLIGHT";
    ScriptN("EVENT_GROUP_%d", row + 1, s);
    ScriptN("EVENTS_HIGHLIGHT_%d", row + 1, s);
    ScriptN("EVENT_LIST_DATA_%d", row + 1, s);
}

// Changes only the group and its highlight bar; the row's text keeps its last script, unlike in
// HighlightRow.
void FERaceDayEventManageScreen::FreezeEventHighlight(int row) {
    if (row < 0 || row >= kMaxEvents)
        return;
    FE::Object::SetScript(PackageFilename, FE::String::HashString("EVENT_GROUP_%d", row + 1), 0x5E518C57u,
                          true);
    FE::Object::SetScript(PackageFilename, FE::String::HashString("EVENTS_HIGHLIGHT_%d", row + 1),
                          0x5E518C57u, true);
}

void FERaceDayEventManageScreen::HighlightSaveLine(bool on) {
    // NotificationMessage reads this flag so as not to highlight an event row while the save line
    // is selected.
    mSaveLineHighlighted = on;
    Script(kSaveLine, on ? "HIGHLIGHT" : "UNHIGHLIGHT");
    Script(kSaveLineMark, on ? "HIGHLIGHT" : "UNHIGHLIGHT");
}

// Modes count from 0; a value outside the range, such as -1, turns every icon off.
void FERaceDayEventManageScreen::HighlightMode(int mode) {
    for (int n = 1; n <= FERaceDayEventManageModeScreenOptions::kNumModes; ++n) {
        const char *s = n == mode + 1 ? "HIGHLIGHT" : "UNHIGHLIGHT";
        ScriptN("EVENT_ICON_GROUP_%d", n, s);
        ScriptN("MODE_YELLOW_HIGHLIGHT_%d", n, s);
    }
}

void FERaceDayEventManageScreen::DisplayModeOptions() {
    // Keeps an open panel from playing its appearance again; HideModeOptions clears the flag.
    if (mPanelOpen)
        return;
    mPanelOpen = true;
    Script(0x38EAFBCDu, "APPEAR");
    Script(0x3A64F111u, "APPEAR");
}

void FERaceDayEventManageScreen::HideModeOptions() {
    mPanelOpen = false;
    FE::Object::SetScript(PackageFilename, 0x38EAFBCDu, 0x033113ACu, true);
    FE::Object::SetScript(PackageFilename, 0x3A64F111u, 0x033113ACu, true);
}

void FERaceDayEventManageScreen::UpdateData(const FERaceDayEventEventBuffer *buffer) {
    // Only the pointer is kept, and it is replaced even when the checks below stop the redraw.
    mEvent = buffer;
    if (!buffer || !mMode || buffer->mCurrMode >= FERaceDayEventManageModeScreenOptions::kNumModes)
        return;
    const FERaceDayEventManageModeData &mode = mMode->mModeData[buffer->mCurrMode];
    // A mode without race types shows the notice and leaves the panel's texts as they were.
    if (mode.mTypesData.empty()) {
        Script(kNoTypes, "SHOW");
        return;
    }
    Script(kNoTypes, "HIDE");
    const char *count = Localize::GetLocalizedString(kCountFormat);
    // An index beyond the list falls back to the first entry, which matters when the new mode has
    // fewer types than the old one. The race below is treated the same way.
    const int type = buffer->mCurrType < mode.mTypesData.size() ? buffer->mCurrType : 0;
    const FERaceDayEventManageEventTypes &types = mode.mTypesData[static_cast<size_t>(type)];
    FE::String::Printf(PackageFilename, 0x392068BBu, count, type + 1,
                       static_cast<int>(mode.mTypesData.size()));
    FE::String::SetLanguageHash(PackageFilename, 0x33F5A297u, types.mEventTypeName);
    // The type's lines are already written here; the race, the laps and the picture keep their old
    // content.
    if (types.mEvents.empty())
        return;
    const int race = buffer->mCurEvent < types.mEvents.size() ? buffer->mCurEvent : 0;
    const FERaceDayEventData &event = types.mEvents[static_cast<size_t>(race)];
    FE::String::Printf(PackageFilename, 0x392068BCu, count, race + 1, static_cast<int>(types.mEvents.size()));
    FE::String::SetLanguageHash(PackageFilename, 0x33F5A298u, event.mDisplayStringHash);
    // With three laps or heats and mCurrLaps at 1, the counter gets 2 and 3 and the value shows 2.
    // Below two there is nothing to choose: the total becomes 1 and the value is the event's own
    // mCurrNumLapsOrHeats.
    const int laps = event.mNumLapsOrHeats > 0 ? event.mNumLapsOrHeats : 1;
    FE::String::Printf(PackageFilename, 0x392068BDu, count, buffer->mCurrLaps + 1, laps);
    FE::String::Printf(PackageFilename, 0x33F5A299u, "{0:d}",
                       event.mNumLapsOrHeats < 2 ? static_cast<int>(event.mCurrNumLapsOrHeats)
                                                 : buffer->mCurrLaps + 1);
    FE::String::SetLanguageHash(PackageFilename, 0xD33738A9u,
                                event.mLapsHeatMode == 2 ? 0x1C3EA72Bu : 0x9140B543u);
    if (FEStreamedIcon *icon = FEStreamedIcon::Get(mStreamedIconHandle))
        icon->ShowIcon(event.mPreviewHash);
}

void FERaceDayEventManageScreen::SetRowName(int row, unsigned int nameHash) {
    if (row >= 0 && row < kMaxEvents)
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("EVENT_LIST_DATA_%d", row + 1),
                                    nameHash);
}

// Expects the count to include the new event already: with mLastEvent at 3, row 4 becomes the
// new-event row. Init calls it too, to set up an existing list.
void FERaceDayEventManageScreen::AddEvent() {
    if (!mRaceDaySettings)
        return;
    const int last = mRaceDaySettings->mLastEvent;
    if (last < kMaxEvents) {
        ScriptN("EVENT_GROUP_%d", last + 1, "SHOW");
        SetRowName(last, kNewEventText);
    }
    FE::Object::SetScript(PackageFilename, kRowsAnimation,
                          FE::String::HashString("STATIC_%d", last + 1 < kMaxEvents ? last + 1 : kMaxEvents),
                          true);
    if (last < 1)
        return;
    // The save line takes the place after the last event, ITEM_4 for three events, and stays at
    // kMaxEvents when the list is full.
    FE::Object::SetScript(PackageFilename, kSaveLinePlace,
                          FE::String::HashString("ITEM_%d", last < kMaxEvents ? last + 1 : kMaxEvents), true);
    Script(kSaveLineShown, "SHOW");
    const FERaceDayManageListOptionInfo &challenge =
        mRaceDaySettings->mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB];
    const int value = challenge.mCurrOption < challenge.mOptionData.size()
                          ? challenge.mOptionData[challenge.mCurrOption].mData
                          : 0;
    FE::String::SetLanguageHash(PackageFilename, kSaveLine, value != 0 ? 0xA20D3D80u : 0xE1F55A9Cu);
}

// Expects the count to be lowered already. Going from four events to three, mLastEvent is 3: row
// 5, the old new-event row, is hidden and row 4 takes its text.
void FERaceDayEventManageScreen::RemoveEvent() {
    if (!mRaceDaySettings)
        return;
    const int last = mRaceDaySettings->mLastEvent;
    if (last + 1 < kMaxEvents)
        ScriptN("EVENT_GROUP_%d", last + 2, "HIDE");
    if (last < kMaxEvents)
        SetRowName(last, kNewEventText);
    FE::Object::SetScript(PackageFilename, kRowsAnimation,
                          FE::String::HashString("STATIC_%d", last + 1 < kMaxEvents ? last + 1 : kMaxEvents),
                          true);
    // Without events there is nothing to save, so the line goes away; otherwise it moves up with
    // the list.
    if (last == 0)
        Script(kSaveLineShown, "HIDE");
    else
        FE::Object::SetScript(PackageFilename, kSaveLinePlace, FE::String::HashString("ITEM_%d", last + 1),
                              true);
}

void FERaceDayEventManageScreen::ShowDeleteHint(bool show) {
    Script(kDeleteHint, show ? "SHOW" : "HIDE");
}

// Moves the selection from the list to the save line: the panel closes and the current event's row
// goes dark first, so that only one of them stays lit.
void FERaceDayEventManageScreen::SetSelectionToRaceDay() {
    HideModeOptions();
    if (mRaceDaySettings)
        HighlightRow(mRaceDaySettings->mCurrEvent, false);
    HighlightSaveLine(true);
}

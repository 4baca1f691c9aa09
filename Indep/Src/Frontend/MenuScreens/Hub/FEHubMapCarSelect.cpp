/*
 * Runs the car picker by sending scripts, textures and texts to hashed objects of the package.
 * Init lays out the row of mode icons; ShowDropDown then selects one slot and fills the one-cell
 * scroller with its cars. Left and right go through the base scroller first, after which the
 * counter and arrows are brought into line with the new position. The slot in use is kept in
 * mCarSelectId, counted from 1, and it forms the object names for that slot. The current datum
 * answers which car is selected.
 */
#include "Frontend/MenuScreens/Hub/FEHubMapCarSelect.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "eventsys/EventSys.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Nokra/bStringHash.hpp"

// Adds the car's name to the base slot's drawing. With no datum the text is hidden, so the
// previous car's name does not linger.
void FECarSelectArraySlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    if (!mCarText)
        return;
    if (!datum) {
        FE::Object::SetInvisible(mCarText);
        return;
    }
    FE::Object::SetVisible(mCarText);
    // The cast is unchecked, so the entries added to this menu must be CarSelectDatum objects.
    FE::String::SetLanguageHash(mCarText, static_cast<CarSelectDatum *>(datum)->mCarNameHash);
}

FEHubMapCarSelect::FEHubMapCarSelect(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, 1, false, false), mStatsWidget(PackageFilename, 3, 0.0f, 0.25f) {
    sInstance = this;
    EnableSingleScrolling();
    FEObject *image = FE::Object::FindObject(PackageFilename, kSlotImage);
    FEString *name = FE::String::FindString(PackageFilename, FEHashUpper("CAR_TYPE_DATA"));
    // The slot is made only when both objects exist; without it the list has no cell to draw in.
    if (image && name)
        AddSlot(new FECarSelectArraySlot(image, name));
    MControlRouteweaver(true, 0, 0, 0).Send(EventSys::Hash32("FrontendScreen"));
}

FEHubMapCarSelect::~FEHubMapCarSelect() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FEHubMapCarSelect::Script(unsigned int object, unsigned int script) {
    FE::Object::SetScript(PackageFilename, object, script, true);
}

// Builds numbered object names: format "EVENT_ICON_%d" with n = 3 addresses EVENT_ICON_3.
void FEHubMapCarSelect::ScriptN(const char *format, int n, unsigned int script) {
    Script(FE::String::HashString(format, n), script);
}

const CarSelectDatum *FEHubMapCarSelect::Selected() const {
    return static_cast<const CarSelectDatum *>(GetCurrentDatum());
}

// Must run before ShowDropDown, which unhighlights the slot named by mCarSelectId; slot 1 is set
// here for that first call.
void FEHubMapCarSelect::Init(const std::vector<DALHubCommands::FEHubRaceModeType> &list, unsigned int,
                             bool showBackup) {
    mShowBackup = showBackup;
    mCarSelectId = 1;
    struct Marker {
        const char *icon;
        unsigned int object;
    };
    static constexpr Marker kMarkers[] = {{"MODE_ICON_GRIP", kGripMarker},
                                          {"MODE_ICON_DRAG", kDragMarker},
                                          {"MODE_ICON_DRIFT", kDriftMarker},
                                          {"MODE_ICON_SPEED", kSpeedMarker}};
    // Hides all four markers first, so that after a repeated call only the modes in the new list
    // show theirs.
    for (const Marker &m : kMarkers)
        FE::Object::SetInvisible(PackageFilename, m.object);
    // The row has room for four modes and the backup.
    const int count = static_cast<int>(list.size() < kMaxSlots ? list.size() : kMaxSlots - 1);
    // Counts from 1 to match the package's names, hence the n - 1 into the list. A list of five or
    // more is cut to four modes, which keeps the fifth place for the backup.
    for (int n = 1; n <= count; ++n) {
        const DALHubCommands::FEHubRaceModeType &type = list[static_cast<size_t>(n - 1)];
        ScriptN("EVENT_ICON_GROUP_%d", n, kShow);
        FE::Image::SetTextureHash(PackageFilename, FE::String::HashString("EVENT_ICON_%d", n),
                                  type.mModeIcon);
        // The mode is recognised by the hash of its icon name. Its marker is then moved under the
        // icon by a POS_n script; a mode with another icon gets its picture but no marker.
        for (const Marker &m : kMarkers)
            if (type.mModeIcon == bStringHash(m.icon)) {
                FE::Object::SetVisible(PackageFilename, m.object);
                Script(m.object, FE::String::HashString("POS_%d", n));
            }
    }
    // The backup takes the place right after the last mode: with three modes it uses icon group 4
    // and POS_4, and four slots are selectable.
    if (showBackup) {
        FE::Object::SetVisible(PackageFilename, kBackupMarker);
        ScriptN("EVENT_ICON_GROUP_%d", count + 1, kShow);
        FE::Image::SetTextureHash(PackageFilename, FE::String::HashString("EVENT_ICON_%d", count + 1),
                                  kBackupIcon);
        Script(kBackupMarker, FE::String::HashString("POS_%d", count + 1));
        mNumSelectableEventCars = static_cast<uint8_t>(count + 1);
    } else {
        FE::Object::SetInvisible(PackageFilename, kBackupMarker);
        mNumSelectableEventCars = static_cast<uint8_t>(count);
    }
}

void FEHubMapCarSelect::PrintCounter(int index, int count) {
    FE::String::Printf(PackageFilename, kCounter, Localize::GetLocalizedString(kCounterFormat), index, count);
}

// Makes the zero-based slot current and replaces the list with its cars. The steps depend on
// order: the old slot is unhighlighted before mCarSelectId changes, and the list is filled before
// it is counted and positioned.
void FEHubMapCarSelect::ShowDropDown(uint8_t slot, unsigned int labelHash,
                                     const std::vector<CarSelectDatum *> &list, bool isBackup, bool animate) {
    ClearData();
    FE::String::SetLanguageHash(PackageFilename, kLabel1, labelHash);
    FE::String::SetLanguageHash(PackageFilename, kLabel2, labelHash);
    ScriptN("UNDER_EVENT_%d", mCarSelectId, kUnhighlight);
    ScriptN("EVENT_ICON_%d", mCarSelectId, kUnhighlight);
    // Turns the zero-based slot into a number from 1 to 5: slot 0 gives 1, slot 4 gives 5, and
    // anything larger is held at 5.
    mCarSelectId = static_cast<uint8_t>(slot < kMaxSlots ? slot + 1 : kMaxSlots);
    Script(kCursorObject, FE::String::HashString("POS_%d", mCarSelectId));
    ScriptN("UNDER_EVENT_%d", mCarSelectId, kHighlight);
    ScriptN("EVENT_ICON_%d", mCarSelectId, kHighlight);
    // An empty list still gets one placeholder entry, so there is a datum to draw and to ask. Its
    // handle is kNoCar, which tells callers that no car is chosen.
    if (list.empty()) {
        HideBluePrintSummaryButton();
        AddDatum(new CarSelectDatum(kNoCarName, kNoCar, kPlaceholderType));
        HideCarStats();
    } else {
        for (CarSelectDatum *d : list)
            AddDatum(d);
    }
    // All markers are dimmed first, since only the one matching this slot is highlighted below.
    for (unsigned int marker : {kGripMarker, kDragMarker, kDriftMarker, kSpeedMarker, kBackupMarker})
        Script(marker, kUnhighlight);
    struct Picture {
        unsigned int label;
        unsigned int texture;
        unsigned int marker;
    };
    // Ties a mode's label to its picture and marker. A label outside this table leaves the picture
    // as it was and no marker highlighted.
    static constexpr Picture kPictures[] = {{0x1DA4B30Fu, 0x5552F0C6u, kSpeedMarker},
                                            {0x1C966D77u, 0x1AD0D92Eu, kDriftMarker},
                                            {0xF91BD3BCu, 0x976BA193u, kDragMarker},
                                            {0xF91D79F0u, 0xBA661EC7u, kGripMarker}};
    // The backup slot is chosen by the flag alone; its label is not looked up in the table.
    if (isBackup) {
        FE::Image::SetTextureHash(PackageFilename, kSlotPicture, 0xD6F8D15Bu);
        Script(kBackupMarker, kHighlight);
    } else {
        for (const Picture &p : kPictures)
            if (labelHash == p.label) {
                FE::Image::SetTextureHash(PackageFilename, kSlotPicture, p.texture);
                Script(p.marker, kHighlight);
            }
    }
    const int n = GetNumData();
    // Uses the list's size and not n, which counts the placeholder as well: an empty list prints
    // index 0 of 0, not 1 of 1.
    PrintCounter(list.empty() ? 0 : 1, static_cast<int>(list.size()));
    mNumCarsToSelectFrom = static_cast<uint32_t>(list.size());
    SetInitialPosition(0, 0);
    // The list opens on its first entry, so left is disabled, and right is enabled only with two
    // or more entries.
    FE::Object::SetScript(PackageFilename, FEHashUpper("LEFT_ARROW"), kArrowDisabled, true);
    FE::Object::SetScript(PackageFilename, FEHashUpper("RIGHT_ARROW"), n < 2 ? kArrowDisabled : kNormal,
                          true);
    if (animate && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kAnimateIn, PackageFilename, nullptr);
    RefreshHeader();
}

void FEHubMapCarSelect::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Cleared before the base handler runs, so a true value afterwards was set during this
    // message. If it is still false, the press is taken as one that did not move the list: only
    // the edge sound plays, and the counter and arrows stay as they are.
    bShouldPlaySound = false;
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    if (msg != PAD_LEFT && msg != PAD_RIGHT)
        return;
    const bool left = msg == PAD_LEFT;
    if (!bShouldPlaySound) {
        FESound::PlayId(left ? 22 : 23);
        return;
    }
    // The position after the move, counted from 1 for the counter and the edge tests below.
    const int i = GetIndex(GetCurrentDatum()) + 1;
    const int n = GetNumData();
    PrintCounter(i, n);
    FESound::PlayId(left ? 7 : 8);
    const unsigned int leftArrow = FEHashUpper("LEFT_ARROW");
    const unsigned int rightArrow = FEHashUpper("RIGHT_ARROW");
    // The arrow at the reached end is disabled and the opposite one enabled. Going right from 2 to
    // 3 of 3 enables left and disables right; going back left to 2 enables right and queues the
    // left message. The page message is not queued when the move lands on an end.
    if (left) {
        if (i != 1) {
            if (cFEng::mInstance)
                cFEng::mInstance->QueuePackageMessage(kLeftMessage, PackageFilename, nullptr);
        } else {
            Script(leftArrow, kArrowDisabled);
        }
        if (i < n)
            Script(rightArrow, kNormal);
    } else {
        if (i != 1)
            Script(leftArrow, kNormal);
        if (i != n) {
            if (cFEng::mInstance)
                cFEng::mInstance->QueuePackageMessage(kRightMessage, PackageFilename, nullptr);
        } else {
            Script(rightArrow, kArrowDisabled);
        }
    }
}

void FEHubMapCarSelect::HideDropDown() {
    Script(kDropDown, kHide);
}

// With no current entry the answer is kNoCar, the same as for the placeholder, so callers need
// only one test.
uint32_t FEHubMapCarSelect::GetSelectedHandle() const {
    const CarSelectDatum *d = Selected();
    return d ? d->mCarHandle : kNoCar;
}

uint8_t FEHubMapCarSelect::GetSelectedCarType() const {
    const CarSelectDatum *d = Selected();
    return d ? d->mHubCarType : kPlaceholderType;
}

// Writes the highlighted car's name under the current slot of the row. It must be called before
// ShowDropDown moves to another slot, or the name lands there.
void FEHubMapCarSelect::SetSelectedCarName() {
    if (const CarSelectDatum *d = Selected())
        FE::String::SetLanguageHash(PackageFilename, FE::String::HashString("CAR_TYPE_DATA_%d", mCarSelectId),
                                    d->mCarNameHash);
}

void FEHubMapCarSelect::ShowBluePrintSummaryButton() {
    Script(kBlueprintButton, kShow);
}

void FEHubMapCarSelect::HideBluePrintSummaryButton() {
    Script(kBlueprintButton, kHide);
}

void FEHubMapCarSelect::SetPlayer(unsigned int labelHash) {
    Script(kPlayerGroup, kShow);
    FE::String::SetLanguageHash(PackageFilename, kPlayerText, labelHash);
}

// A null argument changes nothing. Tier, type and blueprint state are updated even without slider
// stats, in which case the bars keep their last values.
void FEHubMapCarSelect::ShowCarStats(FECarSelectStats *stats) {
    if (!stats)
        return;
    FE::Object::SetVisible(PackageFilename, kStatsGroup);
    FE::Image::SetTextureHash(PackageFilename, kTierImage, stats->mCarTierHash);
    FE::Image::SetTextureHash(PackageFilename, kTypeImage, stats->mCarTypeHash);
    // Only whether the pointer is set matters here; the blueprint itself is not read.
    if (stats->bluePrintName) {
        ShowBluePrintSummaryButton();
        FE::Object::SetVisible(PackageFilename, kBlueprintMark);
    } else {
        HideBluePrintSummaryButton();
        FE::Object::SetInvisible(PackageFilename, kBlueprintMark);
    }
    if (!stats->mStats)
        return;
    // Capped at the three bars the widget was built with, whatever mNumStats says.
    for (int i = 0; i < stats->mNumStats && i < 3; ++i)
        mStatsWidget.SetValue(static_cast<unsigned>(i), stats->mStats->Hashes[i],
                              static_cast<unsigned>(stats->mStats->Levels[i]), stats->mStats->Values[i]);
}

// Hides the group and also runs the hide script on a second object; ShowCarStats makes only the
// group visible again.
void FEHubMapCarSelect::HideCarStats() {
    FE::Object::SetInvisible(PackageFilename, kStatsGroup);
    Script(kStatsHide, kHide);
}

void FEHubMapCarSelect::ShowFilter(unsigned int labelHash) {
    Script(kFilterGroup, kShow);
    FE::String::SetLanguageHash(PackageFilename, kFilterText, labelHash);
}

void FEHubMapCarSelect::HideFilter() {
    Script(kFilterGroup, kHide);
}

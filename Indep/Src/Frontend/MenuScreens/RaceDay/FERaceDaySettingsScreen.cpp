/*
 * Runs the five-row menu of race-day settings, and the preview screen with its one streamed image.
 * InitPlayMode shows the rows that fit the entry point, and Refresh turns the values it is given
 * into positions in each row's option list. Up and down go through ScrollPos, which moves mCurPos,
 * passes over locked rows and redraws the highlight. Left and right go through Step, which changes
 * iSelectedOptions and tells FEManager. Refresh and Step both look into mpOptions, so the lists
 * must be filled before either can select anything.
 */
#include "Frontend/MenuScreens/RaceDay/FERaceDaySettingsScreen.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEStreamedIcon.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayMoreInfoScreen.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

namespace {

// Builds a numbered object's name and hashes it. Object numbers start at 1 while rows start at 0,
// so callers pass the row plus one.
unsigned Numbered(const char *format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return FEHashUpper(name);
}

} // namespace

// The sound template pushed here is popped by the destructor, so the two must stay paired.
FERaceDaySettingsScreen::FERaceDaySettingsScreen(ScreenConstructorData *data) : MenuScreen(data) {
    spInstance = this;
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(FESound::kInitialTemplate);
}

FERaceDaySettingsScreen::~FERaceDaySettingsScreen() {
    // Cleared only if it still points here, so a screen created later keeps its own registration.
    if (spInstance == this)
        spInstance = nullptr;
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
}

void FERaceDaySettingsScreen::SetLocked(int row, bool locked) {
    if ((row = Row(row)) >= 0)
        lockedWidgets[row] = locked;
}

// A negative row reads as locked, so a caller never takes it for one that can be selected.
bool FERaceDaySettingsScreen::GetLocked(int row) const {
    return (row = Row(row)) >= 0 ? lockedWidgets[row] : true;
}

// Hiding a row also locks it, which keeps the highlight from landing on it. Showing a row leaves
// its lock as it was.
void FERaceDaySettingsScreen::SetVisible(int row, bool visible) {
    if ((row = Row(row)) < 0)
        return;
    visibleWidgets[row] = visible;
    if (!visible)
        SetLocked(row, true);
}

bool FERaceDaySettingsScreen::GetVisible(int row) const {
    return (row = Row(row)) >= 0 && visibleWidgets[row];
}

bool FERaceDaySettingsScreen::AllLocked() const {
    for (bool l : lockedWidgets)
        if (!l)
            return false;
    return true;
}

// Scroll and step sounds are for the party leader, or for anyone who came from the map. With no
// state manager the screen stays silent.
bool FERaceDaySettingsScreen::PlaysSounds() const {
    const FERaceDaySettingsStateManager *m = FERaceDaySettingsStateManager::Get();
    return m && (m->GetIsPlayerLeader() || m->GetOriginPoint() == FERaceDaySettingsStateManager::ORIGIN_MAP);
}

// Entry point 2 shows five rows, entry point 1 shows two on next gen, and everything else shows
// one. The package message picks the matching layout, so the LINES name and the row count must
// agree.
void FERaceDaySettingsScreen::InitPlayMode(int entryPoint, int origin, bool isPlayerLeader, bool isNextGen) {
    mIsNextGen = isNextGen;
    const char *pkg = GetPackageName();
    cFEng *eng = cFEng::mInstance;
    const char *lines = "LINES_1";
    int rows = 1;
    if (entryPoint == 2) {
        lines = "LINES_5";
        rows = 5;
    } else if (entryPoint == 1 && isNextGen) {
        lines = "LINES_2";
        rows = 2;
    }
    if (eng)
        eng->QueuePackageMessage(FEHashUpper(lines), pkg, nullptr);
    for (int r = 0; r < rows; ++r)
        SetVisible(r, true);
    if (origin == FERaceDaySettingsStateManager::ORIGIN_HUB) {
        if (eng)
            eng->QueuePackageMessage(FEHashUpper("ICE_CAMERA_DONE"), pkg, nullptr);
        if (!isPlayerLeader)
            FE::Object::SetInvisible(pkg, kLeaderOnly);
    }
    // The header names are spelled with a digit zero in SCR0LL. They are looked up by hash, so the
    // spelling has to be the same wherever they are used.
    for (int n = 1; n <= NUM_SETTINGS; ++n)
        for (const char *f : {"SCR0LL_HEADER_%d", "SCROLL_ARROW_LEFT_%d", "SCROLL_ARROW_RIGHT_%d"})
            FE::Object::SetScript(pkg, Numbered(f, n), FEHashUpper("INACTIVE"), true);
    FE::String::Printf(pkg, kTitle, "{0:s}", Localize::GetLocalizedString(kTitleText));
    // Here the single visible row carries the AI opponents header in place of the game type one,
    // so the first widget is not labelled by its row index.
    if (!isNextGen && entryPoint == 1) {
        FE::String::Printf(pkg, Numbered("SCR0LL_HEADER_%d", 1), "{0:s}",
                           Localize::GetLocalizedString(kHeaderTexts[AI_OPPONENTS]));
        return;
    }
    for (int n = 1; n <= NUM_SETTINGS; ++n)
        FE::String::Printf(pkg, Numbered("SCR0LL_HEADER_%d", n), "{0:s}",
                           Localize::GetLocalizedString(kHeaderTexts[n - 1]));
}

// Takes one value per row and selects the option whose mData equals it; a row that is not visible
// keeps its selection. With options holding 2, 4 and 8, a value of 4 selects position 1.
void FERaceDaySettingsScreen::Refresh(const int *values) {
    if (!values)
        return;
    for (int r = 0; r < NUM_SETTINGS; ++r) {
        if (!visibleWidgets[r])
            continue;
        int found = -1;
        for (size_t i = 0; i < mpOptions[r].size() && found < 0; ++i)
            if (mpOptions[r][i].mData == values[r])
                found = static_cast<int>(i);
        // A visible row with no matching option ends the refresh before any text is redrawn; rows
        // handled earlier keep their new positions.
        if (found < 0)
            return;
        iSelectedOptions[r] = found;
    }
    DisplaySlidersMainText();
}

void FERaceDaySettingsScreen::DisplaySlidersMainText() {
    for (int r = 0; r < NUM_SETTINGS; ++r) {
        const int i = iSelectedOptions[r];
        if (visibleWidgets[r] && i >= 0 && i < static_cast<int>(mpOptions[r].size()))
            FE::String::Printf(GetPackageName(), Numbered("SCROLL_DATA_%d", r + 1), "{0:s}",
                               mpOptions[r][i].mString);
    }
}

// Moves one row, held within 0 to 4, then lets the search settle on an unlocked one. From row 2
// with 3 and 4 locked, next tries 3, finds nothing further on and falls back to 2.
void FERaceDaySettingsScreen::ScrollPos(eScrollDir dir) {
    const int old = mCurPos;
    mCurPos = dir == eSD_NEXT ? (old + 1 < 4 ? old + 1 : 4) : (old - 1 > 0 ? old - 1 : 0);
    FindUnlockedWidgetPos(dir);
    // The position is compared after the search, so a move that ends where it began gets the other
    // pair of sounds, 20 or 21 instead of 5 or 6.
    if (PlaysSounds())
        FESound::PlayId(mCurPos == old ? (dir == eSD_NEXT ? 20 : 21) : (dir == eSD_NEXT ? 5 : 6));
}

// The search begins at mCurPos itself, so a current row that is unlocked stays current. With every
// row locked the highlight is taken away and mCurPos is left alone.
void FERaceDaySettingsScreen::FindUnlockedWidgetPos(eScrollDir dir) {
    if (AllLocked()) {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(bStringHash("UNHIGHLIGHT"), GetPackageName(), nullptr);
        return;
    }
    mCurPos = dir == eSD_NEXT ? FindNextUnlockedPos() : FindPrevUnlockedPos();
    HighlightCurPos();
}

int FERaceDaySettingsScreen::FindNextUnlockedPos() {
    for (int i = mCurPos < 0 ? 0 : mCurPos; i < NUM_SETTINGS; ++i)
        if (!lockedWidgets[i])
            return i;
    // Each direction falls back on the other; with every row locked neither
    // finds one, so the position stays.
    for (int i = mCurPos >= NUM_SETTINGS ? NUM_SETTINGS - 1 : mCurPos; i >= 0; --i)
        if (!lockedWidgets[i])
            return i;
    return mCurPos;
}

// Mirrors FindNextUnlockedPos: looks towards row 0 first, then towards the last row. The start is
// clamped, so an mCurPos out of range cannot index outside lockedWidgets.
int FERaceDaySettingsScreen::FindPrevUnlockedPos() {
    for (int i = mCurPos >= NUM_SETTINGS ? NUM_SETTINGS - 1 : mCurPos; i >= 0; --i)
        if (!lockedWidgets[i])
            return i;
    for (int i = mCurPos < 0 ? 0 : mCurPos; i < NUM_SETTINGS; ++i)
        if (!lockedWidgets[i])
            return i;
    return mCurPos;
}

void FERaceDaySettingsScreen::HighlightCurPos() {
    const char *pkg = GetPackageName();
    if (cFEng::mInstance) {
        char name[32];
        std::snprintf(name, sizeof name, "HIGHLIGHT%d", mCurPos + 1);
        // The old highlight is cleared before the new one is queued; the other order would wipe
        // the row just lit. Position 2 sends HIGHLIGHT3.
        cFEng::mInstance->QueuePackageMessage(bStringHash("UNHIGHLIGHT"), pkg, nullptr);
        cFEng::mInstance->QueuePackageMessage(bStringHash(name), pkg, nullptr);
    }
    for (int n = 1; n <= NUM_SETTINGS; ++n)
        for (const char *f : {"SCR0LL_HEADER_%d", "SCROLL_ARROW_LEFT_%d", "SCROLL_ARROW_RIGHT_%d"})
            FE::Object::SetScript(pkg, Numbered(f, n), FEHashUpper(n - 1 == mCurPos ? "ACTIVE" : "INACTIVE"),
                                  true);
    if (FEManager::mInstance)
        FEManager::mInstance->OnOptionHighlighted(static_cast<unsigned>(mCurPos));
}

// Changes the current row's option and wraps at both ends: with three options, next from 2 gives 0
// and previous from 0 gives 2. The sound comes first, so it is heard even when the row is locked
// or has no options.
void FERaceDaySettingsScreen::Step(bool next) {
    if (PlaysSounds())
        FESound::PlayId(next ? 8 : 7);
    if (mCurPos < 0 || mCurPos >= NUM_SETTINGS || lockedWidgets[mCurPos] || mpOptions[mCurPos].empty())
        return;
    const int n = static_cast<int>(mpOptions[mCurPos].size());
    int &i = iSelectedOptions[mCurPos];
    i = next ? (i + 1 >= n ? 0 : i + 1) : (i <= 0 ? n - 1 : i - 1);
    DisplaySlidersMainText();
    // FEManager is given the option's mData, not its position in the list.
    if (FEManager::mInstance)
        FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(mpOptions[mCurPos][i].mData),
                                               FEStateManager::PAD_BUTTON_UNDEFINED);
}

void FERaceDaySettingsScreen::ScrollLeft() {
    Step(false);
}

void FERaceDaySettingsScreen::ScrollRight() {
    Step(true);
}

void FERaceDaySettingsScreen::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                  unsigned param2) {
    switch (msg) {
    case PAD_DOWN:
        ScrollPos(eSD_DOWN);
        break;
    case PAD_UP:
        ScrollPos(eSD_UP);
        break;
    case PAD_LEFT:
        ScrollLeft();
        break;
    case PAD_RIGHT:
        ScrollRight();
        break;
    default:
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        break;
    }
    // Accept and back have already gone to the base class through the default case. Their sounds
    // do not depend on PlaysSounds.
    if (msg == PAD_ACCEPT)
        FESound::PlayId(1);
    else if (msg == PAD_BACK)
        FESound::PlayId(2);
}

FERaceDayMoreInfoScreen::FERaceDayMoreInfoScreen(ScreenConstructorData *data) : MenuScreen(data) {
    spInstance = this;
    // Without the image object the handle stays 0, which the destructor reads as nothing to
    // release.
    if (FEImage *image = FE::Image::FindImage(GetPackageName(), kPreviewImage))
        mStreamedIconHandle = FEStreamedIcon::CreateStreamedIcon(image);
}

FERaceDayMoreInfoScreen::~FERaceDayMoreInfoScreen() {
    if (spInstance == this)
        spInstance = nullptr;
    // The handle is looked up first, so an icon that FEStreamedIcon no longer knows is not
    // destroyed again.
    if (mStreamedIconHandle && FEStreamedIcon::Get(mStreamedIconHandle))
        FEStreamedIcon::DestroyStreamedIcon(mStreamedIconHandle);
}

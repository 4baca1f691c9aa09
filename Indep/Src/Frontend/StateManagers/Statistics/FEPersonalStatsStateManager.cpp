/*
 * Fills the statistics screen with the player's totals from FEStats. HandleScreenConstructed hides
 * the preview and goes through SetupPersonalStats, which sets the titles, to SetupStats, which
 * clears the table and lets PushGeneralStats add one row per entry of kPersonalRows.
 * mnCurrentStatType holds the filter being shown; ScrollNext changes it and rebuilds the table and
 * the subtitle, but not the title. Three further states show a dialog, and a button press there
 * leads back to the main state.
 */
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"

#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/StateManagers/Statistics/FEStatsTables.hpp"
#include "Nokra/bFloatToInt.hpp"

FEPersonalStatsStateManager::FEPersonalStatsStateManager(FEStateManager *parent, int mode)
    : FEStateManager(parent, mode) {
    sInstance = this;
}

FEPersonalStatsStateManager::~FEPersonalStatsStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FEPersonalStatsStateManager::Start() {
    Push("FeEventRecords.fng", 0);
    mnCurrentStatType = eStatFilter_General;
}

void FEPersonalStatsStateManager::HandleScreenConstructed() {
    if (mCurState != PERSONALSTATS_MAIN)
        return;
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->HideTrackPreviewIcon();
    if (mnCurrentStatType == eStatFilter_General)
        SetupGeneralStats();
    else
        SetupPersonalStats();
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->DisableEventScroll();
}

void FEPersonalStatsStateManager::SetupGeneralStats() {
    // The filter is set first because SetupStats adds rows only when it is eStatFilter_General.
    mnCurrentStatType = eStatFilter_General;
    SetupPersonalStats();
}

void FEPersonalStatsStateManager::SetupPersonalStats() {
    FEStatsScreen *screen = FEStatsScreen::sInstance;
    if (!screen)
        return;
    screen->SetScreenTitle(Localize::GetLocalizedString(kTitle));
    screen->SetToggleVisiblity(1, false);
    screen->SetToggleVisiblity(2, false);
    screen->SetSubTitle(GetCurrentStatType());
    SetupStats();
}

const char *FEPersonalStatsStateManager::GetCurrentStatType() const {
    return Localize::GetLocalizedString(kGeneralSubtitle);
}

void FEPersonalStatsStateManager::SetupStats() {
    FEStatsScreen *screen = FEStatsScreen::sInstance;
    if (!screen)
        return;
    screen->ClearData();
    // Another filter value leaves the table empty, since it was cleared just above.
    if (mnCurrentStatType == eStatFilter_General)
        PushGeneralStats();
}

void FEPersonalStatsStateManager::PushGeneralStats() {
    FEStatsScreen *screen = FEStatsScreen::sInstance;
    if (!screen)
        return;
    const FE::Stats::FEStats *stats = FE::Stats::FEStats::sInstance;
    uint32_t row = 0;
    for (const FEStatsTables::PersonalRow &r : FEStatsTables::kPersonalRows) {
        // Without a stats instance the figures are 0, so the rows and their labels still appear.
        const float v = stats ? stats->GetStat(static_cast<FE::Stats::Stats>(r.mStat)) : 0.0f;
        char value[DL_PR_GetStatsList::kBufferSize] = {};
        if (r.mIsTime)
            DL_PR_GetStatsList::FormatStatString(value, sizeof value, v, DL_PR_GetStatsList::UNIT_TIME);
        else
            FE::String::LocSNPrintf(value, sizeof value, "{0:d}", bFloatToInt(v));
        auto *datum = new CareerStatDatum();
        datum->SetLabel(Localize::GetLocalizedString(r.mLabel));
        datum->SetSubLabel(value);
        datum->mPlayerNumber = row++;
        screen->AddDatum(datum);
    }
    screen->SetNumSlotsVisible(10);
    screen->SetInitialPosition(0, -1);
    screen->RefreshHeader();
}

void FEPersonalStatsStateManager::ScrollNext() {
    // Wraps at the end: from 1 the step reaches 2, which equals eStatFilter_NUM, and goes back to
    // 1. The wrap skips eStatFilter_MIN, which has no rows.
    if (++mnCurrentStatType >= eStatFilter_NUM)
        mnCurrentStatType = eStatFilter_General;
    SetupStats();
    if (FEStatsScreen::sInstance)
        FEStatsScreen::sInstance->SetSubTitle(GetCurrentStatType());
}

void FEPersonalStatsStateManager::HandlePadButton4() {
    if (mCurState != PERSONALSTATS_MAIN)
        return;
    const int before = mnCurrentStatType;
    ScrollNext();
    // The sound marks a real change of filter. With General as the only one, a scroll from 1 ends
    // at 1 and stays silent, although the table was rebuilt.
    if (mnCurrentStatType != before)
        FESound::PlayId(7);
}

void FEPersonalStatsStateManager::HandlePadBack() {
    if (mCurState != PERSONALSTATS_MAIN)
        return;
    Exit(true);
    FESound::PlayId(2);
}

void FEPersonalStatsStateManager::HandleButtonPressed(unsigned) {
    // States 1 to 3 are the ones HandleShowDialog has a message for; the main and autologin states
    // ignore the button. After the return to the main state the general table is filled anew.
    if (mCurState < PERSONALSTATS_LOGIN_FAILED || mCurState > PERSONALSTATS_WAITING_FOR_DATA_FAILED)
        return;
    PopBack(PERSONALSTATS_MAIN);
    SetupGeneralStats();
}

void FEPersonalStatsStateManager::HandleShowDialog() {
    switch (mCurState) {
    case PERSONALSTATS_LOGIN_FAILED:
        FEDialogScreen::ShowOk(0x5168E9D4u);
        break;
    case PERSONALSTATS_WAITING_FOR_DATA:
        FEDialogScreen::ShowCancel(0x23ADE81Bu);
        break;
    case PERSONALSTATS_WAITING_FOR_DATA_FAILED:
        FEDialogScreen::ShowCancel(0xCB494073u);
        break;
    default:
        break;
    }
}

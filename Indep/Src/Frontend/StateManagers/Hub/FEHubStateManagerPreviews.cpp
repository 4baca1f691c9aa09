// The hub menu's previews (event names, car lists, car actions), the track
// icon of the highlighted event (one load at a time, the newest wish kept),
// the per-event track information, the score bar, the progress screen and
// the Y-button help.

#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEHubProgress.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bPrintf.hpp"

using FE::Career::FECareer;

namespace {

// Results come back in the command object itself, so callers read its fields only after this
// returns, as InitTrackPreviewWindowInfo does with its records.
void Run(DLCommandObject &command) {
    gTheDALManager.HandleCommand(&command, -1);
}

// The id is whatever the caller needs to find the entry again: an event index, a car handle or a
// menu option.
void AddNode(FETreeDataList &list, int id, unsigned textKey) {
    list.AddTail(new FETreeDataNode(id, Localize::GetLocalizedString(textKey), 0, textKey));
}

// Folds every index other than HUBTYPE_CAREER into HUBTYPE_NONCAREER, so car names are looked up
// under one of two types.
FE::Career::eHubType HubType(int index) {
    return index == FE::Career::HUBTYPE_CAREER ? FE::Career::HUBTYPE_CAREER : FE::Career::HUBTYPE_NONCAREER;
}

void StartIconLoad(uint32_t icon) {
    // Set before the load is requested, so a completion that arrives during the call can still
    // clear it. Set afterwards, the flag would stay true and hold back later loads.
    FEHubStateManager::mIsLoadingIcon = true;
    unsigned int table[1] = {icon};
    // The icon's hash travels as the callback parameter, which lets OnLoadStreamingTextureComplete
    // compare what arrived with what is wanted by then.
    eLoadStreamingTexture(table, 1, &FEHubStateManager::OnLoadStreamingTextureComplete,
                          reinterpret_cast<void *>(static_cast<uintptr_t>(icon)), 0, 0);
}

void UnloadIcon(uint32_t icon) {
    unsigned int table[1] = {icon};
    eUnloadStreamingTexture(table, 1);
}

// Text that is too long is cut to fit and still terminated, and a null pointer gives an empty
// string.
void CopyText(char *out, size_t size, const char *text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

} // namespace

// ---- Previews

void FEHubStateManager::GenerateEventNamesPreview(FETreeDataList &list) {
    const int n = DALInt(DALHub::INT_NUM_EVENTS);
    for (int i = 0; i < n; ++i) {
        // Event data is keyed by hash, not by position, so the index is turned into a hash first.
        // The node keeps the index as its id.
        const int hash = DALInt(DALHub::INT_EVENT_HASH, i);
        AddNode(list, i, static_cast<unsigned>(DALInt(INT_EVENT_NAME_HASH, hash)));
    }
}

// Lists the first player's cars, one per type, and leaves out the types for which no car was
// brought. Without a career the entries stay but carry a name key of 0.
void FEHubStateManager::ShowCarListPreview() {
    FETreeDataList list;
    FECareer *career = FECareer::sInstance;
    for (int t = 0; t < kNumCarTypes; ++t)
        if (mCarsBroughtIn[t][0] != kNoCar)
            AddNode(list, mCarsBroughtIn[t][0],
                    career ? career->GetCarNameHash(0, HubType(mHubTypeIndex),
                                                    static_cast<FE::Career::DAL_HUB_CARS>(t))
                           : 0);
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->SetPreview(&list);
}

void FEHubStateManager::SetCarListAsPreview() {
    // The chain runs from event index to hash, to event mode, to car type, and from there to the
    // car that player 0 brought for that type.
    const int hash = DALInt(DALHub::INT_EVENT_HASH, static_cast<int>(mEventIndex));
    const int mode = DALInt(INT_EVENT_MODE, hash);
    int handle = kNoCar;
    uint32_t name = 0;
    GetCarHandleAndNameHashForType(GetDALHubCarTypeFromDALEventModeType(mode), handle, name, 0);
    FETreeDataList list;
    AddNode(list, handle, name);
    // The backup car is listed second, and only when the car for this event is the very one the
    // backup belongs to. The kNoCar test keeps two unset handles from counting as a match.
    if (handle != kNoCar && handle == mCarThatHasBackup[0]) {
        FECareer *career = FECareer::sInstance;
        AddNode(list, mCarsBroughtIn[FE::Career::INT_BACKUP_CAR][0],
                career ? career->GetCarNameHash(0, HubType(mHubTypeIndex), FE::Career::INT_BACKUP_CAR) : 0);
    }
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->SetPreview(&list);
}

void FEHubStateManager::ShowCarActionsPreview(int) {
    mHasCarActionsPreview = true;
    FETreeDataList list;
    AddNode(list, FEOPTION_HUB_VIEW_CARDETAILS, 0x9E800967u);
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->SetPreview(&list);
}

// ---- The track icon

void FEHubStateManager::UpdateTrackPreview(unsigned eventIndex) {
    // At most one load runs at a time, and mLoadingIcon holds the icon wanted last. For example,
    // while A loads the player moves to B and then C: only mLoadingIcon changes. When A completes
    // it is unloaded and C is started, so B is never requested.
    const int hash = DALInt(DALHub::INT_EVENT_HASH, static_cast<int>(eventIndex));
    const uint32_t icon = static_cast<uint32_t>(DALInt(INT_TRACKINFO_ICON, hash));
    // An event without an icon leaves the current icon and any load alone; only the rest of the
    // preview is refreshed below.
    if (icon != 0) {
        if (mLoadingIcon != 0) {
            if (FEHubScreen::spInstance)
                FEHubScreen::spInstance->HideTrackPreviewIcon();
            // With no load running, mLoadingIcon names a texture that has finished loading and can
            // be released. During a load it may name a wish that was not even requested, so the
            // release is left to the completion.
            if (!mIsLoadingIcon)
                UnloadIcon(mLoadingIcon);
        }
        // A load in flight goes on; its completion takes up the newest wish.
        if (!mIsLoadingIcon)
            StartIconLoad(icon);
        mLoadingIcon = icon;
    }
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->RefreshTrackPreview(static_cast<int>(eventIndex));
}

void FEHubStateManager::OnLoadStreamingTextureComplete(void *param) {
    const uint32_t loaded = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
    // Cleared before StartIconLoad below can set it again. In the other order the flag of the
    // follow-up load would be lost.
    mIsLoadingIcon = false;
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    // The wish changed during the load. A wish of 0 means the preview was released meanwhile, so
    // the texture is dropped and nothing new is started. If the player went away and came back to
    // the same icon, the hashes match and it is shown.
    if (loaded != mLoadingIcon) {
        UnloadIcon(loaded);
        if (mLoadingIcon != 0)
            StartIconLoad(mLoadingIcon);
        return;
    }
    screen->DisplayTrackPreviewIcon(loaded);
}

void FEHubStateManager::ReleaseTrackPreviewIcon() {
    if (FEHubScreen::spInstance)
        FEHubScreen::spInstance->SetTrackPreviewVisibility(false);
    // A load in flight is unloaded by its completion.
    if (mLoadingIcon != 0 && !mIsLoadingIcon)
        UnloadIcon(mLoadingIcon);
    // Zero means no icon is wanted. It must come after the unload, which still needs the old hash,
    // and it is what makes a late completion discard its texture.
    mLoadingIcon = 0;
}

// ---- Track information

void FEHubStateManager::InitTrackPreviewWindowInfo() {
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    const int n = DALInt(DALHub::INT_NUM_EVENTS);
    if (n < 1) {
        screen->HideCompareButton();
        return;
    }
    // Entries are appended in event order, one for each index, so an entry's place follows the
    // event index.
    for (int i = 0; i < n; ++i) {
        GHub *hub = FEHubCurrentHub();
        if (!hub)
            break;
        DALEventCommands::GetEventScoresRecordsInfo records(hub->GetEventKey(i, false));
        Run(records);
        const int hash = DALInt(DALHub::INT_EVENT_HASH, i);
        FEHubScreen::TrackInfo info{};
        // Starts out empty, so a lookup that writes nothing leaves a blank route.
        char route[64] = {};
        gTheDALManager.GetString(STR_TRACKINFO_ROUTE, route, sizeof route, hash, -1, -1);
        CopyText(info.RouteData, sizeof info.RouteData, route);
        info.EventNameHash = static_cast<unsigned>(DALInt(INT_EVENT_NAME_HASH, hash));
        info.EventModeHash = static_cast<unsigned>(DALInt(INT_EVENT_MODE_ICON, hash));
        bSNPrintf(info.LapsData, sizeof info.LapsData, "%$d", DALInt(INT_TRACKINFO_LAPS, i));
        // The higher record is shown with its holder's name, and a tie goes to the player. With
        // 900 for the player and 1200 for the AI, the panel gets 1200 and the AI's name; at 1200
        // each it gets the player's text.
        if (records.PlayerRecord < records.AIRecord) {
            info.RecordPoints = records.AIRecord;
            CopyText(info.RecordOwner, 64, Localize::GetLocalizedString(records.AIRecordHolderNameHash));
        } else {
            info.RecordPoints = records.PlayerRecord;
            CopyText(info.RecordOwner, 64, Localize::GetLocalizedString(0x44885A91u));
        }
        // The player's own record is kept as well, even when the AI's was chosen above.
        info.PlayerRecordData = static_cast<int>(records.PlayerRecord);
        info.PlayerScore = records.PlayerScore;
        info.PlayerRanking = records.PlayerRanking;
        info.HasRaced = records.HasRaced;
        info.BestIsFromLeaderBoard = false;
        info.UserLeaderBoardScore = 0;
        screen->mTrackInfoVector.push_back(info);
    }
    screen->HideCompareButton();
}

// ---- Scores

void FEHubStateManager::UpdateScoresAndConditions() {
    DALHubCommands::GetScoresAndConditions scores;
    Run(scores);
    const int cash = DALInt(DAL_CAREER_CASH);
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    screen->UpdateCashInfo(cash);
    const int score = scores.mScorePlayer1;
    int win = 0;
    int dominate = scores.mDominateCondition;
    FEHubBarWidget::CrownStatus crown = FEHubBarWidget::CROWNSTATUS_NONE;
    // The hub flags are not treated as exclusive: a career hub that is also a challenge or
    // showdown hub takes the next branch, where the win target stays 0.
    if (mIsCareerHub && !mIsChallengeHub && !mIsShowdownHub) {
        win = scores.mWinCondition;
        // The higher target is tested first, or a score above both would stop at the win crown.
        // Scores must exceed a target: with targets 1000 and 2000, 1000 earns nothing, 1001 the
        // win crown and 2001 the dominate crown.
        if (dominate < score)
            crown = mHubWasJustDominated ? FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED
                                         : FEHubBarWidget::CROWNSTATUS_DOMINATED;
        else if (win < score)
            crown = mHubWasJustWon ? FEHubBarWidget::CROWNSTATUS_JUST_WON : FEHubBarWidget::CROWNSTATUS_WON;
    } else if (mIsChallengeHub || mIsShowdownHub) {
        if (dominate < score)
            crown = mHubWasJustDominated ? FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED
                                         : FEHubBarWidget::CROWNSTATUS_DOMINATED;
    } else {
        // Other hubs have no fixed target, so the mark to beat is the larger of the saved points
        // and the hub's record threshold, or 0 without a hub.
        int best = 0;
        if (GHub *hub = FEHubCurrentHub()) {
            if (const GCareerItemSaveInfo *save = GCareer::GetHubSaveFromKey(hub->GetCollectionKey()))
                best = static_cast<int>(save->mPoints);
            best = std::max(best, static_cast<int>(hub->GetRecordThreshold()));
        }
        // The bar's end moves up with the score so the score never lies beyond it. With 800 saved,
        // a threshold of 1000 and a score of 1200, best is 1000, the bar ends at 1200 and the
        // crown is given.
        dominate = std::max(best, score);
        // The second test keeps a fresh hub, where best and score are both 0, from showing a
        // crown.
        if (score >= best && score > 0)
            crown = FEHubBarWidget::CROWNSTATUS_JUST_DOMINATED;
    }
    screen->UpdateScoreWinDominateInfo(score, win, dominate, crown);
}

void FEHubStateManager::InitHubProgressScreen() {
    FEHubProgress *progress = FEHubProgress::spInstance;
    if (!progress)
        return;
    DALHubCommands::GetScoresAndConditions scores;
    Run(scores);
    progress->HideTopFriendScoreData();
    const int record = DALInt(DALHub::INT_LOCAL_PLAYER_RECORD);
    FEHubProgress::HubProgressData data{};
    data.mCurScore = scores.mScorePlayer1;
    data.mWinTarget = scores.mWinCondition;
    data.mDominateTarget = scores.mDominateCondition;
    // The stored record may lag behind the current score, so the larger one is shown: a record of
    // 900 and a score of 1100 give 1100.
    data.mTopScore = std::max(scores.mScorePlayer1, record);
    progress->Update(data, mIsChallengeHub || mIsShowdownHub);
}

void FEHubStateManager::SetupHelp() {
    FEHubScreen *screen = FEHubScreen::spInstance;
    if (!screen)
        return;
    FEAnimMenuLevel *level = screen->GetCurrentLevel();
    // Without a menu level the option is -1, which takes the path that hides the help.
    const int option = level ? level->GetHighlightedId() : -1;
    if (option == FEOPTION_HUB_SHADOW_LOCAL) {
        screen->ShowYHelp(true);
        screen->ChangeYHelpText(Localize::GetLocalizedString(0x0F24F1A1u));
        return;
    }
    // For the career save option the help is left as it stands; other options hide both the short
    // and the long form.
    if (option != FEOPTION_MEMCARD_SAVE_CAREER) {
        screen->ShowYHelp(false);
        screen->ShowYHelpLong(false);
    }
    FE::Object::SetScript(screen->GetPackageName(), 0xFD809DD1u, FEHashUpper("HIDE"), true);
}

/*
 * Fills and animates the race standings: a full board, a four-up board and a position readout.
 * Each owns a command object that StartNewMode sets up, gTheDALManager handles, and the getters
 * then read as display text and script hashes. The command chooses the row for a racer, so the
 * update loops run over racers but write to rows. On both boards the player's option and the popup
 * event lead to PopUp or Leave, and the full board also flips its rows between names and scores.
 */
#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

namespace {

// The popup and leave scripts serve both boards, so changing either hash affects the two together;
// the toggle script belongs to the full board.
constexpr unsigned int kPopUpScript = 0x5B0D9106u;
constexpr unsigned int kLeaveScript = 0xBCBFCC87u;
constexpr unsigned int kToggleScript = 0x033113ACu;

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

FEObject *FindF(const char *pkg, const char *format, int n) {
    return FE::Object::FindObject(pkg, FE::String::HashString(format, n));
}

// Gives -1 when there is no race status or no race parameters, so callers need no null check of
// their own.
int Variant() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    return race ? GRaceParameters::GetRaceVariant(race->GetRaceType()) : -1;
}

int NumRacers() {
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetNumRacers() : 0;
}

// The value starts at 1, so a read that writes nothing leaves the board on. Without a player the
// query uses index -1.
bool LeaderboardOptionOn(IPlayer *player) {
    int on = 1;
    gTheDALManager.GetInt(DAL_OPTIONS_INGAME_LEADERBOARD, on, player ? player->GetSettingsIndex() : -1, -1,
                          -1);
    return on != 0;
}

// The target-time pair of a board.
void TargetTime(const char *pkg, const DALRacerCommands::LeaderboardCmd &cmd, unsigned int label,
                unsigned int value, bool sectorShootout) {
    // Sector shootout hides the pair together with its backing and returns before any text or
    // script is set on them.
    if (sectorShootout) {
        FE::Object::SetInvisible(pkg, H("BASEPOLY_6"));
        FE::Object::SetInvisible(pkg, label);
        FE::Object::SetInvisible(pkg, value);
        return;
    }
    FE::String::SetLanguageHash(pkg, label, 0xF545B4D4u);
    FE::String::Printf(pkg, value, "{0:s}", cmd.GetTargetTime());
    // One script is chosen for both label and value, so the pair changes its look together.
    const unsigned int script = cmd.IsAheadOfTargetTime() ? 0x026BB992u : 0x520393A9u;
    FE::Object::SetScript(pkg, label, script, false);
    FE::Object::SetScript(pkg, value, script, false);
}

} // namespace

// Adds one empty row after the racers if it fits, except in sector shootout. With room to spare, 3
// racers give 4 rows, or 3 in sector shootout; kMaxRows racers give kMaxRows. A negative count is
// treated as 0.
int LeaderBoard::RowsShown(int numRacers, bool sectorShootout) {
    int rows = numRacers < 0 ? 0 : numRacers;
    // The empty row after the racers only while the board has one left.
    if (!sectorShootout && rows < kMaxRows)
        ++rows;
    return rows > kMaxRows ? kMaxRows : rows;
}

LeaderBoard::LeaderBoard(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mDataLeaderboardGroup = RegisterGroup(FE::Object::FindGroup(package, 0x5ED609A1u));
    FE::Object::SetScript(mDataLeaderboardGroup, H("HIDE"), true);
    RegisterGroup(FE::Object::FindGroup(package, H("LBBACKING_BOTTOM")));
    // Object names count from 1 and the arrays from 0, so row 0 holds RACER_1, RACER_POSITION_1
    // and POSITION_1.
    for (int i = 0; i < kMaxRows; ++i) {
        mRacerGroup[i] = FindF(package, "RACER_%d", i + 1);
        mDataRacerName[i] = FindF(package, "RACER_POSITION_%d", i + 1);
        mDataRacerNum[i] = FindF(package, "POSITION_%d", i + 1);
        mVoipIcon[i] = FindF(package, "VOIP_ICON_RACER_%d", i + 1);
    }
}

void LeaderBoard::StartNewMode(IPlayer *player, int eventType) {
    if (!GRaceStatus::fObj)
        return;
    mPlayer = player;
    mRaceVariant = Variant();
    mNumRacers = NumRacers();
    const bool ss = mRaceVariant == GRace::kRaceVariant_SectorShootout;
    // The script name carries the number of rows the backing has to cover: 4 racers select POS5
    // because of the extra empty row, or POS4 in sector shootout.
    FE::Object::SetScript(pPackageName, H("LBBACKING_BOTTOM"),
                          FE::String::HashString("POS%d", ss ? mNumRacers : mNumRacers + 1), true);
    const int shown = RowsShown(mNumRacers, ss);
    for (int i = 0; i < kMaxRows; ++i)
        FE::Object::SetVisibility(FindF(pPackageName, "RACER_GROUP_%d", i + 1), i < shown);
    // Holds when RowsShown added the empty row. Its index equals the racer count: with 3 racers,
    // indices 0 to 2 are theirs and 3 is the empty one. The bounds keep that index inside the
    // arrays, and blanking the row removes text left from an earlier mode.
    if (shown > mNumRacers && mNumRacers >= 0 && mNumRacers < kMaxRows) {
        const int empty = mNumRacers;
        FE::Object::SetScript(mVoipIcon[empty], H("VOIP_UNAVAILABLE"), true);
        FE::String::Printf(mDataRacerName[empty], "{0:s}", "");
        FE::String::Printf(mDataRacerNum[empty], "{0:s}", "");
    }
    // Timer and toggle state are reset together, so a board caught in the middle of a flip does
    // not carry that step into the new mode.
    mTimeBeforeTogglingPlayerTimes.UnSet();
    FE::Object::SetScript(mDataLeaderboardGroup, H("HIDE"), true);
    mToggleState = kToggleStateShowingNames;
    mLeaderboardCmd.SetupNewRaceMode(player, eventType);
}

void LeaderBoard::Leave() {
    FE::Object::SetScript(mDataLeaderboardGroup, kLeaveScript, true);
    mTimeBeforeTogglingPlayerTimes.UnSet();
}

void LeaderBoard::PopUp() {
    HudStartTimer(mTimeBeforeTogglingPlayerTimes);
    mToggleState = kToggleStateShowingNames;
    FE::Object::SetScript(mDataLeaderboardGroup, kPopUpScript, false);
}

void LeaderBoard::OnEvent(eHudEvent event) {
    if (event != kDoLeaderBoardPopup)
        return;
    if (IsShown())
        Leave();
    else
        PopUp();
}

void LeaderBoard::Update(IPlayer *player) {
    const bool on = LeaderboardOptionOn(player);
    // Brings the board in line with the option on every update, so switching the option takes
    // effect without an event.
    if (!on && IsShown())
        Leave();
    else if (on && !IsShown())
        PopUp();
    if (!IsShown())
        return;
    // Handled before the rows are filled, since the getters below take their values from this
    // command.
    gTheDALManager.HandleCommand(&mLeaderboardCmd);
    const float t = HudSecondsSince(mTimeBeforeTogglingPlayerTimes);
    // A flip counts as finished as soon as one row has APPEAR set; the states that wait for a flip
    // poll this on each update.
    auto anyAppear = [&] {
        for (int i = 0; i < kMaxRows; ++i)
            if (mRacerGroup[i] && FE::Object::IsScriptSet(mRacerGroup[i], H("APPEAR")))
                return true;
        return false;
    };
    switch (mToggleState) {
    case kToggleStateShowingNames:
        // Only rows flagged as having a score flip. The flags are written near the end of this
        // method, so this test sees those of the previous update. If no row is flagged, the state
        // stays the same and the test repeats on the next update.
        if (t > 2.1f)
            for (int i = 0; i < kMaxRows; ++i)
                if (mCanToggleRacerScore[i]) {
                    FE::Object::SetScript(mRacerGroup[i], kToggleScript, true);
                    mToggleState = kToggleStateToggleToScore;
                }
        break;
    case kToggleStateToggleToScore:
        if (anyAppear()) {
            mToggleState = kToggleStateShowingScores;
            // Without mShowForever the timer is not restarted and the board stays on scores until
            // PopUp or StartNewMode resets the state. With it, the rows flip back after another
            // 2.1 seconds.
            if (mShowForever)
                HudStartTimer(mTimeBeforeTogglingPlayerTimes);
        }
        break;
    case kToggleStateShowingScores:
        if (mShowForever && t > 2.1f) {
            // The way back flips every row, while the way out is limited to rows with a score.
            for (int i = 0; i < kMaxRows; ++i)
                FE::Object::SetScript(mRacerGroup[i], kToggleScript, true);
            mToggleState = kToggleStateToggleToName;
        }
        break;
    case kToggleStateToggleToName:
        if (mShowForever && anyAppear()) {
            mToggleState = kToggleStateShowingNames;
            HudStartTimer(mTimeBeforeTogglingPlayerTimes);
        }
        break;
    default:
        break;
    }
    // The text follows the finished step, not the started one: while the rows flip towards scores
    // they still carry names, and on the way back they keep scores until APPEAR is seen.
    const bool scores = mToggleState == kToggleStateShowingScores || mToggleState == kToggleStateToggleToName;
    for (int n = 0; n < mNumRacers; ++n) {
        if (!mLeaderboardCmd.ShouldDisplay(n))
            continue;
        // The loop counter is a racer and the row is that racer's place on the board. The row
        // indexes the arrays below, so a value outside them is skipped.
        const int row = mLeaderboardCmd.GetLeaderboardIndex(n);
        if (row < 0 || row > kMaxRows - 1)
            continue;
        // Stored by row and not by racer, because the toggle loop above walks the rows.
        mCanToggleRacerScore[row] = mLeaderboardCmd.HasScoreToToggleTo(n);
        FE::String::Printf(mDataRacerNum[row], "{0:s}", mLeaderboardCmd.GetPosition(n));
        const unsigned int colour = mLeaderboardCmd.GetColorScript(n);
        // Zero means there is no colour script to apply, and the row keeps its current one.
        if (colour) {
            FE::Object::SetScript(mDataRacerName[row], colour, false);
            FE::Object::SetScript(mDataRacerNum[row], colour, false);
        }
        if (unsigned int voip = mLeaderboardCmd.GetVoipStatusScript(n))
            FE::Object::SetScript(mVoipIcon[row], voip, false);
        FE::String::Printf(mDataRacerName[row], "{0:s}",
                           scores ? mLeaderboardCmd.GetRacerScore(n) : mLeaderboardCmd.GetRacerName(n));
    }
    TargetTime(pPackageName, mLeaderboardCmd, 0x81750EC3u, 0x81750EC4u,
               mRaceVariant == GRace::kRaceVariant_SectorShootout);
}

LeaderBoard4Up::LeaderBoard4Up(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mDataLeaderBoard4UpGroup = RegisterGroup(FE::Object::FindGroup(package, 0x5BC3E13Au));
    FE::Object::SetScript(mDataLeaderBoard4UpGroup, H("HIDE"), true);
    // Each row has its own score object, so name and score appear together and this board needs no
    // toggle state.
    for (int i = 0; i < kRows; ++i) {
        mRacerGroup[i] = FindF(package, "RACER_4UP_%d", i + 1);
        mDataRacerName[i] = FindF(package, "RACER_POSITION_4UP_%d", i + 1);
        mDataRacerNum[i] = FindF(package, "POSITION_4UP_%d", i + 1);
        mDataRacerScore[i] = FindF(package, "RACER_SCORE_4UP_%d", i + 1);
        mVoipIcon[i] = FindF(package, "VOIP_ICON_RACER_4UP_%d", i + 1);
    }
    mRaceVariant = Variant();
}

void LeaderBoard4Up::StartNewMode(IPlayer *player, int eventType) {
    mNumRacers = NumRacers();
    int sameClass = 0;
    gTheDALManager.GetInt(INT_NUM_RACERS_IN_SAME_CLASS, sameClass, player ? player->GetSettingsIndex() : -1,
                          -1, -1);
    // The board has two backings. One is hidden and the other gets the script for the number of
    // racers in the same class, so 3 selects POS3. Both are set in either branch, which undoes the
    // choice of an earlier mode.
    if (mRaceVariant == GRace::kRaceVariant_SectorShootout) {
        FE::Object::SetScript(pPackageName, 0x6F95AD95u, H("HIDE"), true);
        FE::Object::SetScript(pPackageName, H("LBBACKING_BOTTOM_4UP"),
                              FE::String::HashString("POS%d", sameClass), true);
    } else {
        FE::Object::SetScript(pPackageName, H("LBBACKING_BOTTOM_4UP"), H("HIDE"), true);
        FE::Object::SetScript(pPackageName, 0x6F95AD95u, FE::String::HashString("POS%d", sameClass), true);
    }
    // With 2 racers, rows 0 and 1 show; with kRows racers or more, all rows do.
    for (int i = 0; i < kRows; ++i)
        FE::Object::SetVisibility(mRacerGroup[i], i < mNumRacers);
    mDisplayTimer.UnSet();
    FE::Object::SetScript(mDataLeaderBoard4UpGroup, H("HIDE"), true);
    mLeaderboardCmd.SetupNewRaceMode(player, eventType);
}

void LeaderBoard4Up::Leave() {
    FE::Object::SetScript(mDataLeaderBoard4UpGroup, kLeaveScript, true);
    mDisplayTimer.UnSet();
}

void LeaderBoard4Up::PopUp() {
    HudStartTimer(mDisplayTimer);
    FE::Object::SetScript(mDataLeaderBoard4UpGroup, kPopUpScript, false);
    // Unsetting the refresh timer lets the next Update fill the texts at once and not wait for the
    // rest of a second.
    mTimer.UnSet();
}

void LeaderBoard4Up::OnEvent(eHudEvent event) {
    if (event != kDoLeaderBoardPopup)
        return;
    if (IsShown())
        Leave();
    else
        PopUp();
}

void LeaderBoard4Up::Update(IPlayer *player) {
    // The option is checked before the refresh limit, so showing or hiding the board does not wait
    // for the next text refresh.
    const bool on = LeaderboardOptionOn(player);
    if (!on && IsShown())
        Leave();
    else if (on && !IsShown())
        PopUp();
    if (!IsShown())
        return;
    // The texts refresh once a second.
    if (HudTimerRunning(mTimer) && HudSecondsSince(mTimer) < 1.0f)
        return;
    // Restarted before the texts are filled, so the next refresh comes at least one second after
    // this one began.
    HudStartTimer(mTimer);
    gTheDALManager.HandleCommand(&mLeaderboardCmd);
    for (int n = 0; n < mNumRacers; ++n) {
        if (!mLeaderboardCmd.ShouldDisplay(n))
            continue;
        const int row = mLeaderboardCmd.GetLeaderboardIndex(n);
        // The row indexes arrays of kRows entries, so a racer placed beyond the fourth-up board's
        // last row is left out.
        if (row < 0 || row >= kRows)
            continue;
        FE::String::Printf(mDataRacerNum[row], "{0:s}", mLeaderboardCmd.GetPosition(n));
        FE::String::Printf(mDataRacerName[row], "{0:s}", mLeaderboardCmd.GetRacerName(n));
        FE::String::Printf(mDataRacerScore[row], "{0:s}", mLeaderboardCmd.GetRacerScore(n));
        if (unsigned int colour = mLeaderboardCmd.GetColorScript(n))
            for (FEObject *o : {mDataRacerNum[row], mDataRacerName[row], mDataRacerScore[row]})
                FE::Object::SetScript(o, colour, false);
        if (unsigned int voip = mLeaderboardCmd.GetVoipStatusScript(n))
            FE::Object::SetScript(mVoipIcon[row], voip, false);
    }
    TargetTime(pPackageName, mLeaderboardCmd, 0x81750EC5u, 0x81750EC6u,
               mRaceVariant == GRace::kRaceVariant_SectorShootout);
}

PositionIndicator::PositionIndicator(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mPositionIndicatorGroup = RegisterGroup(FE::Object::FindGroup(package, 0x2597BD61u));
    mDataPlayerPostion = FE::Object::FindObject(package, 0xFB06ACB6u);
    mDataTotalPostions = FE::Object::FindObject(package, 0x0294D817u);
}

void PositionIndicator::StartNewMode(IPlayer *player, int eventType) {
    mPositionCmd.SetupNewRaceMode(player, eventType);
    // Handled here at once because the racer total is read on the next line. The total is written
    // when a mode starts, while Update rewrites the player's position.
    gTheDALManager.HandleCommand(&mPositionCmd);
    FE::String::Printf(mDataTotalPostions, "{0:d}", mPositionCmd.GetNumRacers());
}

void PositionIndicator::Update(IPlayer *player) {
    (void)player;
    FE::Object::SetVisibility(mPositionIndicatorGroup, mPositionCmd.GetShowPosition());
    gTheDALManager.HandleCommand(&mPositionCmd);
    // The position arrives as text and uses the string format, while the total above is a number.
    FE::String::Printf(mDataPlayerPostion, "{0:s}", mPositionCmd.GetPosition());
}

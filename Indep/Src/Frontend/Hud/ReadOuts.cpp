/*
 * Feeds the HUD's race text: progress and score strings, split and lap flashes, and the sector
 * display. In each element StartNewMode sets up a DAL command, and Update hands it to
 * gTheDALManager and shows the answer in front-end strings or as a flasher. RaceInformation and
 * SectorDisplay also react to race messages, through handlers that their destructors remove.
 * StartNewMode belongs before Update, since the player, the command set-up and the cached race
 * state come from it.
 */
#include <cctype>
#include <cmath>

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MHideHUD.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifySectorRecordBroken.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

// A slot that already holds a handler is left alone, so a second call cannot register twice and
// lose the first handle. The handler is bound to the raw object pointer, so a class that uses this
// must drop its slots in its destructor.
template <class M, class T>
void AddHandler(Zodeze::HHANDLER &slot, unsigned int port, T *that, void (T::*fn)(const M &)) {
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T, T>(that, fn)._AddToPort(EventSys::Hash32(port));
}

// Emptying the slot turns a repeated drop into a no-op and lets AddHandler fill it again.
void DropHandler(Zodeze::HHANDLER &slot) {
    if (slot != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(slot);
    slot = Zodeze::HHANDLER{};
}

// The value counts only when GetInt reports success; otherwise fallback comes back, whatever v
// holds by then.
int DalInt(int id, int fallback, int i1 = -1) {
    int v = fallback;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : fallback;
}

int Variant() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    return race ? GRaceParameters::GetRaceVariant(race->GetRaceType()) : -1;
}

// A gap anywhere between player, simable and race status gives null. Two failed lookups therefore
// compare equal, which is why the message handlers test one side for null as well as comparing.
GRacerInfo *RacerOf(IPlayer *player) {
    ISimable *simable = player ? player->GetSimable() : nullptr;
    return simable && GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
}

GRacerInfo *RacerOf(HSIMABLE handle) {
    ISimable *simable = handle != HSIMABLE{} ? ISimable::FindInstance(handle) : nullptr;
    return simable && GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
}

void Time(char *out, int size, float seconds, int flags) {
    Timer t;
    t.SetTime(seconds);
    t.PrintToString(out, size, flags);
}

} // namespace

RaceInformation::RaceInformation(const char *package, int unused) : HudElement(package), mPkgName(package) {
    (void)unused;
    mPrimaryProgressLeftString = FE::Object::FindObject(package, 0x1B139137u);
    mPrimaryProgressRightString = FE::Object::FindObject(package, 0xB99C998Au);
    mSecondaryProgressLeftString = FE::Object::FindObject(package, 0xA92532DBu);
    mSecondaryProgressRightString = FE::Object::FindObject(package, 0x09E26FAEu);
    mPrimaryScoreString = FE::Object::FindObject(package, 0x00965CD4u);
    mSecondaryScoreString = FE::Object::FindObject(package, 0x9C029A78u);
    mTertiaryScoreString = FE::Object::FindObject(package, 0xA1163044u);
    for (unsigned int group : {0xB1C5ED0Du, 0x66501C7Eu, 0xCE5C13FBu, 0xB5CB8AE1u})
        RegisterGroup(FE::Object::FindGroup(package, group));
    if (DalInt(INT_EVENT_IS_SPLITSCREEN, 0) != 0)
        RegisterGroup(FE::Object::FindGroup(package, 0x51150857u));
    AddHandler<MNotifyLapFinished>(mMsgLapCompleted, kHudGameplayPort, this,
                                   &RaceInformation::OnLapCompleted);
    AddHandler<MNotifyRacerFinished>(mMsgNotifyRacerFinished, kHudGameplayPort, this,
                                     &RaceInformation::OnRacerFinished);
}

RaceInformation::~RaceInformation() {
    DropHandler(mMsgLapCompleted);
    DropHandler(mMsgNotifyRacerFinished);
}

// The command must be set up and handled before the code below reads it, since the groups to show
// and their headers come from its answers.
void RaceInformation::StartNewMode(IPlayer *player, int eventType) {
    mRaceInfoCmd.Setup(player, eventType);
    gTheDALManager.HandleCommand(&mRaceInfoCmd, -1);
    mPlayer = player;
    const char *pkg = mPkgName;
    FE::Object::SetVisibility(FE::Object::FindObject(pkg, 0x51150857u), mRaceInfoCmd.UsesPrimaryProgress());
    FE::Object::SetVisibility(FE::Object::FindObject(pkg, 0xCE5C13FBu), mRaceInfoCmd.UsesSecondaryProress());
    FE::Object::SetVisibility(FE::Object::FindObject(pkg, 0x66501C7Eu), mRaceInfoCmd.UsesPrimaryScore());
    FE::Object::SetVisibility(FE::Object::FindObject(pkg, 0x59962AA2u), mRaceInfoCmd.UsesSecondaryScore());
    FE::Object::SetVisibility(FE::Object::FindObject(pkg, 0xB117EDEEu), mRaceInfoCmd.UsesTertiaryScore());
    FE::String::SetLanguageHash(pkg, 0x3E50C33Fu, mRaceInfoCmd.GetPrimaryProgressHeader());
    FE::String::SetLanguageHash(pkg, 0x5409CE63u, mRaceInfoCmd.GetSecondaryProressHeader());
    FE::String::SetLanguageHash(pkg, 0xE5D4C586u, mRaceInfoCmd.GetPrimaryScoreHeader());
    FE::String::SetLanguageHash(pkg, 0x8141032Au, mRaceInfoCmd.GetSecondaryScoreHeader());
    FE::String::SetLanguageHash(pkg, 0x865498F6u, mRaceInfoCmd.GetTertiaryScoreHeader());
    FE::Object::SetScript(pkg, 0x00965CD4u, bStringHash("INIT"), true);
    const int variant = Variant();
    if (GRacerInfo *racer = RacerOf(player)) {
        // Update flashes the player's name only when the mode starts within the first second of
        // race time. A mode started 40 seconds in leaves the flag off, and so does a drag race
        // that is not in staging.
        mShowSpitScreenPlayers = racer->GetRaceTime() <= 1.0f;
        if ((variant == GRace::kRaceVariant_Drag || variant == GRace::kRaceVariant_Drag_Wheelie) &&
            DalInt(INT_IS_DRAG_STAGING, 0, player->GetSettingsIndex()) == 0)
            mShowSpitScreenPlayers = false;
    }
    if (variant == GRace::kRaceVariant_TimeAttack && GRaceStatus::fObj) {
        // Ten million seconds stands for no lap yet, so the first real lap beats it. Stored times
        // of 0 are skipped: bests of 0, 92.5 and 90.1 give 90.1.
        mTimeAttackBestLapTime = 10000000.0f;
        for (int i = 0; i < GRaceStatus::fObj->GetNumRacers(); ++i)
            if (const GRacerInfo *r = GRaceStatus::fObj->GetRacerInfo(i)) {
                const float best = r->mStats.mArbitrated.mBestLapTime;
                if (best > 0.0f && best < mTimeAttackBestLapTime)
                    mTimeAttackBestLapTime = best;
            }
    }
    const bool laps = variant == GRace::kRaceVariant_Circuit ||
                      variant == GRace::kRaceVariant_SectorShootout ||
                      variant == GRace::kRaceVariant_TimeAttack;
    FE::String::SetLanguageHash(pkg, 0xB99C998Au, bStringHash(laps ? "laps" : "percent"));
}

void RaceInformation::Update(IPlayer *player) {
    gTheDALManager.HandleCommand(&mRaceInfoCmd, -1);
    FE::String::Printf(mPrimaryProgressLeftString, "{0:s}", mRaceInfoCmd.mPrimaryProgressLeftString);
    FE::String::Printf(mPrimaryProgressRightString, "{0:s}", mRaceInfoCmd.mPrimaryProgressRightString);
    FE::String::Printf(mSecondaryProgressLeftString, "{0:s}", mRaceInfoCmd.mSecondaryProgressLeftString);
    FE::String::Printf(mSecondaryProgressRightString, "{0:s}", mRaceInfoCmd.mSecondaryProgressRightString);
    FE::String::Printf(mPrimaryScoreString, "{0:s}", mRaceInfoCmd.mPrimaryScoreString);
    FE::String::Printf(mSecondaryScoreString, "{0:s}", mRaceInfoCmd.mSecondaryScoreString);
    FE::String::Printf(mTertiaryScoreString, "{0:s}", mRaceInfoCmd.mTertiaryScoreString);
    if (mRaceInfoCmd.mRaceVariant == GRace::kRaceVariant_TimeAttack)
        FE::Object::SetVisibility(FE::Object::FindObject(mPkgName, 0x59962AA2u),
                                  mRaceInfoCmd.mShowLapToBeatTimeAttack);
    if (DalInt(INT_EVENT_IS_SPLITSCREEN, 0) != 0 && mShowSpitScreenPlayers) {
        // Cleared before the lookup, so the name is tried once per mode even when no racer is
        // found.
        mShowSpitScreenPlayers = false;
        if (GRacerInfo *racer = RacerOf(player)) {
            char text[64];
            bSNPrintf(text, sizeof(text), "\n%s", racer->GetName() ? racer->GetName() : "");
            FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, player, false);
        }
    }
}

// Handles time attack only. A lap by any racer that beats the best so far is flashed, with the
// name added for a rival, while slower laps are reported only for this HUD's own player. With a
// best of 90.1, a rival's 89.7 is announced and becomes the new best, but a rival's 91.0 is
// ignored. A lap equal to the best is not a record.
void RaceInformation::OnLapCompleted(const MNotifyLapFinished &message) {
    if (Variant() != GRace::kRaceVariant_TimeAttack)
        return;
    GRacerInfo *racer = RacerOf(message.fRacer);
    if (!racer)
        return;
    const bool mine = racer == RacerOf(mPlayer);
    char time[32];
    char text[96];
    if (message.fLapTime > 0.0f && message.fLapTime < mTimeAttackBestLapTime) {
        mTimeAttackBestLapTime = message.fLapTime;
        Time(time, sizeof(time), message.fLapTime, 0);
        if (!mine) {
            char name[32];
            bSNPrintf(name, sizeof(name), "%s", racer->GetName() ? racer->GetName() : "");
            // The cast matters where char is signed: toupper is undefined for the negative values
            // that letters outside ASCII can have.
            for (char *c = name; *c; ++c)
                *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0xAC05EE6Au), name,
                                    time);
        } else {
            FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0x8155911Cu), time);
        }
        FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, mPlayer, false);
        return;
    }
    if (!mine)
        return;
    Time(time, sizeof(time), message.fLapTime, 0);
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    const int laps = race ? race->GetNumLaps() : 0;
    // The message counts laps from zero, so the last of 3 laps arrives as 2. That lap gets an
    // extra line of text, except in a practice race.
    if (DalInt(INT_EVENT_IS_PRACTICE_RACE, 0) == 0 && message.fLap == laps - 1)
        bSNPrintf(text, sizeof(text), "\n%s\n%s : %s", Localize::GetLocalizedString(0x8F138CC5u),
                  Localize::GetLocalizedString(0xBF64ACCEu), time);
    else
        bSNPrintf(text, sizeof(text), "\n%s\n%s", Localize::GetLocalizedString(0xBF64ACCEu), time);
    FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, mPlayer, false);
}

void RaceInformation::OnRacerFinished(const MNotifyRacerFinished &message) {
    GRacerInfo *racer = RacerOf(message.fRacer);
    // A match with a non-null racer also proves that mPlayer is set, which the next call relies
    // on. Other racers, and races not flagged as multiplayer, leave the HUD up.
    if (!racer || racer != RacerOf(mPlayer) || DalInt(INT_EVENT_IS_MULTIPLAYER, 0) == 0)
        return;
    MHideHUD(true, mPlayer->GetSettingsIndex()).Post(EventSys::Hash32(kHudFrontendPort));
    if (message.fReason == GRacerInfo::kReason_CrossedFinish)
        FEngHud::ShowFlasher(0x527D89C9u, H("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, mPlayer, false);
    if (DalInt(INT_EVENT_IS_SPLITSCREEN, 0) != 0)
        FE::Object::SetInvisible(mPkgName, 0x786434ADu);
}

SplitTime::SplitTime(const char *package, int unused) : HudElement(package) {
    (void)unused;
}

void SplitTime::StartNewMode(IPlayer *player, int eventType) {
    mSplitTimeCmd.Setup(player, eventType);
    mPlayer = player;
    mIsSplitscreenRace = DalInt(INT_EVENT_IS_SPLITSCREEN, 0) != 0;
}

void SplitTime::Update(IPlayer *player) {
    (void)player;
    if (mIsSplitscreenRace)
        return;
    gTheDALManager.HandleCommand(&mSplitTimeCmd, -1);
    // Zero means there is no new split. The string is reset after the flash, so one split is not
    // shown on update after update.
    if (mSplitTimeCmd.GetSplitString() == 0)
        return;
    char ahead[32], behind[32];
    const float a = std::fabs(mSplitTimeCmd.GetCarAheadTime());
    const float b = std::fabs(mSplitTimeCmd.GetCarBehindTime());
    Time(ahead, sizeof(ahead), a, 4);
    Time(behind, sizeof(behind), b, 4);
    unsigned int script;
    // A zero gap ahead is taken as nobody in front, so only the time behind is shown, with
    // GREENRED. With 0.8 ahead and 0 behind, the middle line holds the gap ahead and the last
    // stays empty, with REDGREEN; when both gaps are above zero, both lines are filled.
    if (a == 0.0f) {
        FE::String::LocSNPrintf(mSubText2, sizeof(mSubText2), Localize::GetLocalizedString(0x5EB0393Eu),
                                behind);
        bSNPrintf(mMessageStr, sizeof(mMessageStr), "%s\n%s\n%s", "", mSubText2, "");
        script = H("GREENRED");
    } else {
        FE::String::LocSNPrintf(mSubText1, sizeof(mSubText1), Localize::GetLocalizedString(0x489F8087u),
                                ahead);
        if (b == 0.0f)
            mSubText2[0] = '\0';
        else
            FE::String::LocSNPrintf(mSubText2, sizeof(mSubText2), Localize::GetLocalizedString(0x5EB0393Eu),
                                    behind);
        bSNPrintf(mMessageStr, sizeof(mMessageStr), "%s\n%s\n%s", "", mSubText1, mSubText2);
        script = H("REDGREEN");
    }
    FEngHud::ShowFlasher(mMessageStr, script, MESSAGE_PRIORITY_TWO, mPlayer, false);
    mSplitTimeCmd.ResetSplitString();
}

LapTime::LapTime(const char *package, int unused) : HudElement(package) {
    (void)unused;
}

void LapTime::StartNewMode(IPlayer *player, int eventType) {
    mLapTimeCmd.Setup(player, eventType);
    mPlayer = player;
    mRaceVariant = Variant();
}

void LapTime::Update(IPlayer *player) {
    (void)player;
    // RaceInformation::OnLapCompleted reports the laps of this variant, so flashing here too would
    // announce them twice.
    if (mRaceVariant == GRace::kRaceVariant_TimeAttack)
        return;
    gTheDALManager.HandleCommand(&mLapTimeCmd, -1);
    if (mLapTimeCmd.GetStringHash() == 0)
        return;
    const char *text = mLapTimeCmd.GetMessageStr();
    FEngHud::ShowFlasher(text, mLapTimeCmd.GetScriptHash(), MESSAGE_PRIORITY_TWO, mPlayer, false);
    // Clearing the hash marks the message as shown, so one lap time is not flashed again and
    // again.
    mLapTimeCmd.ClearStringHash();
}

// A boundary belongs to the lower quarter: 25 gives 0, 25.1 gives 1, 75 gives 2 and 100 gives 3.
// The result stays within 0 to 3 for any input, and Update uses it as an index into mSectorText.
int SectorDisplay::CurrentQuarter(float percent) {
    return percent > 75.0f ? 3 : (percent > 50.0f ? 2 : (percent > 25.0f ? 1 : 0));
}

SectorDisplay::SectorDisplay(const char *package, int unused) : HudElement(package), mPkgName(package) {
    (void)unused;
    for (int i = 0; i < kSectors; ++i) {
        mSectorText[i] = FE::Object::FindObject(package, FE::String::HashString("SECTORTEXT%d", i + 1));
        mSectorBacking[i] = FE::Object::FindObject(package, FE::String::HashString("SECTOR%d", i + 1));
        mToggleGroup[i] = FE::Object::FindObject(package, FE::String::HashString("SS_ANIM_GROUP_%d", i + 1));
    }
    mPositionMarker = FE::Object::FindObject(package, 0x15497855u);
    if (FEObject *extents = FE::Object::FindObject(package, 0xDAAB0A2Cu)) {
        float h = 0.0f;
        FE::Object::GetSize(extents, mArrowScrollingExtents, h);
    }
    RegisterGroup(FE::Object::FindGroup(package, 0x162A5654u));
    AddHandler<MNotifyRacerFinished>(mMsgNotifyRacerFinished, kHudGameplayPort, this,
                                     &SectorDisplay::OnRacerFinished);
    AddHandler<MNotifySectorRecordBroken>(mMsgSectorRecordBroken, kHudFrontendPort, this,
                                          &SectorDisplay::OnSectorRecordBroken);
}

SectorDisplay::~SectorDisplay() {
    DropHandler(mMsgNotifyRacerFinished);
    DropHandler(mMsgSectorRecordBroken);
}

void SectorDisplay::StartNewMode(IPlayer *player, int eventType) {
    if (Variant() == GRace::kRaceVariant_SectorShootout)
        FE::Object::SetScript(mPkgName, H("MAIN_GROUP"), 0x162A5654u, true);
    mSectorDisplayCmd.SetupNewRaceMode(player, eventType);
    mToggleState = kToggleStateShowingNames;
    mToggleTimer = 0.0f;
    mPlayer = player;
    mRacerInfo = RacerOf(player);
    // A domination that already stands when the mode starts counts as announced, so Update does
    // not flash it again.
    mHasDominated = mRacerInfo && mRacerInfo->mStats.mLocal.mDominatedSectorShootout;
}

void SectorDisplay::Update(IPlayer *player) {
    (void)player;
    mToggleTimer += RealTimeElapsedFrame;
    // Runs once per started timer, 2.75 seconds after a broken sector record, because the timer is
    // unset straight away. It brings back the object that OnSectorRecordBroken hid, if the player
    // is still racing, and then announces a domination gained since the mode began.
    if (HudTimerRunning(mShowPointsAtStakeTimer) && HudSecondsSince(mShowPointsAtStakeTimer) > 2.75f) {
        mShowPointsAtStakeTimer.UnSet();
        if (mRacerInfo && mRacerInfo->GetIsStillRacing())
            FE::Object::SetVisible(mPkgName, 0x66501C7Eu);
        if (mRacerInfo && mRacerInfo->mStats.mLocal.mDominatedSectorShootout && !mHasDominated) {
            const GRaceParameters *race =
                GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
            char text[96];
            FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(0x16FDDB03u),
                                    static_cast<int>(race ? race->GetSectorDominationPoints() : 0.0f));
            const bool wide = DalInt(DAL_OPTIONS_WIDESCREEN, 0) != 0;
            FEngHud::ShowFlasher(text, bStringHash(wide ? "SECTORPOINTS_WIDE" : "SECTORPOINTS"),
                                 MESSAGE_PRIORITY_THREE, mPlayer, false);
            mHasDominated = true;
        }
    }
    // The toggle goes round in a circle: names, to score, scores, to name. The two showing states
    // wait 2.1 seconds, the two toggling ones wait for the APPEAR script. Group 0 speaks for all
    // groups, so names give way only once sector 0 has an owner: the refresh below sets the toggle
    // script on owned sectors alone.
    const bool appear = mToggleGroup[0] && FE::Object::IsScriptSet(mToggleGroup[0], H("APPEAR"));
    switch (mToggleState) {
    case kToggleStateShowingNames:
        if (mToggleTimer > 2.1f && mSectorDisplayCmd.IsSectorOwned(0)) {
            mToggleState = kToggleStateToggleToScore;
            mToggleTimer = 0.0f;
        }
        break;
    case kToggleStateShowingScores:
        if (mToggleTimer > 2.1f) {
            mToggleState = kToggleStateToggleToName;
            mToggleTimer = 0.0f;
        }
        break;
    case kToggleStateToggleToScore:
        if (appear) {
            mToggleState = kToggleStateShowingScores;
            mToggleTimer = 0.0f;
        }
        break;
    case kToggleStateToggleToName:
        if (appear) {
            mToggleState = kToggleStateShowingNames;
            mToggleTimer = 0.0f;
        }
        break;
    default:
        break;
    }
    const float percent = mRacerInfo ? mRacerInfo->GetPctRaceComplete() : 0.0f;
    if (mPositionMarker) {
        float x = 0.0f, y = 0.0f;
        FE::Object::GetCenter(mPositionMarker, x, y);
        // Maps 0 to 100 percent onto a range centred on 0: with an extent of 200, 25 percent gives
        // -100 + 50 = -50. This stays above the early return so that the marker moves on every
        // update.
        FE::Object::SetCenter(mPositionMarker,
                              -mArrowScrollingExtents * 0.5f + mArrowScrollingExtents * percent / 100.0f, y);
    }
    // The sector data and texts below are refreshed at most every 1.5 seconds; a timer that is not
    // running lets the first pass through.
    if (HudTimerRunning(mSlowUpdateTimer) && HudSecondsSince(mSlowUpdateTimer) < 1.5f)
        return;
    HudStartTimer(mSlowUpdateTimer);
    gTheDALManager.HandleCommand(&mSectorDisplayCmd, -1);
    for (int i = 0; i < kSectors; ++i) {
        const char *text = mSectorDisplayCmd.GetSectorOwner(i);
        if (mSectorDisplayCmd.IsSectorOwned(i)) {
            // While a toggle is under way the old text stays: the best time until names are
            // showing, the owner until scores are showing.
            if (mToggleState == kToggleStateShowingScores || mToggleState == kToggleStateToggleToName)
                text = mSectorDisplayCmd.GetSectorBestTime(i);
            if (mToggleState == kToggleStateToggleToName || mToggleState == kToggleStateToggleToScore)
                FE::Object::SetScript(mToggleGroup[i], 0x033113ACu, true);
        }
        FE::String::Printf(mSectorText[i], "{0:s}", text ? text : "");
        if (unsigned int colour = mSectorDisplayCmd.GetSectorColorScript(i))
            FE::Object::SetScript(mSectorBacking[i], colour, false);
        FE::Object::SetScript(mSectorText[i], 0x6EBBFB68u, false);
    }
    // Must follow the loop, which gives every text the same script and would otherwise replace the
    // one for the current quarter.
    FE::Object::SetScript(mSectorText[CurrentQuarter(percent)], 0xFB06ACB6u, false);
}

void SectorDisplay::OnSectorRecordBroken(const MNotifySectorRecordBroken &message) {
    if (!mRacerInfo || RacerOf(message.fRacer) != mRacerInfo)
        return;
    // A further record restarts the wait, so the object stays hidden until 2.75 seconds after the
    // latest one.
    HudStartTimer(mShowPointsAtStakeTimer);
    FE::Object::SetInvisible(mPkgName, 0x66501C7Eu);
}

// Hides the object for good once the player finishes. A record timer still running does not undo
// this, since Update shows the object again only for a racer who is still racing.
void SectorDisplay::OnRacerFinished(const MNotifyRacerFinished &message) {
    if (Variant() != GRace::kRaceVariant_SectorShootout || !mRacerInfo ||
        RacerOf(message.fRacer) != mRacerInfo)
        return;
    FE::Object::SetInvisible(mPkgName, 0x66501C7Eu);
}

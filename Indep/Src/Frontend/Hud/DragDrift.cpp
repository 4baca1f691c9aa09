/*
 * Draws the drag staging meter, the drag race times and the drift score readouts. Each of the
 * three classes finds its screen objects once in its constructor, binds a data command to the
 * player in StartNewMode, and on each Update has gTheDALManager refill that command before turning
 * its values into scripts, text and flashers. StartNewMode therefore has to come before Update.
 * DragStats also listens for racers dropping out, through a handler it must remove before it is
 * destroyed.
 */
#include <cmath>

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"

namespace {

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

// Returns the fallback on a failed read, even if the failed call had written to v.
int DalInt(int id, int fallback, int i1) {
    int v = fallback;
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : fallback;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

GRacerInfo *RacerOf(IPlayer *player) {
    ISimable *simable = player ? player->GetSimable() : nullptr;
    return simable && GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
}

// A filled slot means the handler is already on its port, so a second call adds nothing.
template <class M, class T>
void AddHandler(Zodeze::HHANDLER &slot, unsigned int port, T *that, void (T::*fn)(const M &)) {
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T, T>(that, fn)._AddToPort(EventSys::Hash32(port));
}

// Clearing the slot makes a repeated drop harmless and lets AddHandler fill it again.
void DropHandler(Zodeze::HHANDLER &slot) {
    if (slot != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(slot);
    slot = Zodeze::HHANDLER{};
}

void Segment(FEObject *object, const char *script) {
    if (object)
        FE::Object::SetScript(object, H(script), false);
}

} // namespace

DragStagingMeter::DragStagingMeter(const char *package, int unused) : HudElement(package) {
    (void)unused;
    // Object names count from 1 and the array from 0: mRpmTicks[0] is STAGING_REVPIECE_1.
    for (int i = 0; i < kTicks; ++i)
        mRpmTicks[i] = FE::Object::FindObject(package, FE::String::HashString("STAGING_REVPIECE_%d", i + 1));
    mBoostMeter = FE::Object::FindObject(package, 0x9E778B78u);
    FEObject *grip = FE::Object::FindObject(package, FEHash("GRIPWINDOWGROWTH"));
    // The type is checked before the downcast; any other object leaves the pointer null, and
    // Update then skips the grip window.
    mGripWindowGrowth = grip && grip->Type == FE_MultiImage ? static_cast<FEMultiImage *>(grip) : nullptr;
    RegisterGroup(FE::Object::FindGroup(package, H("DRAGSTAGINGGROUP")));
    FE::String::SetLanguageHash(package, 0x94B51F10u, 0xBA2AE55Du);
    FE::String::SetLanguageHash(package, 0x96792F80u, 0xDC4A3418u);
    FE::String::SetLanguageHash(package, 0x96792F81u, 0x6558AB40u);
    FE::String::LocSNPrintf(mStartBurnoutMsg, sizeof(mStartBurnoutMsg), "\n{0:s}",
                            Localize::GetLocalizedString(0x31589E64u));
}

void DragStagingMeter::StartNewMode(IPlayer *player, int eventType) {
    mPlayer = player;
    mStagingTachCmd.SetupNewRaceMode(player, eventType);
    // The command is run once here so that mMaxRPM and mRedlineRPM are filled before the scale and
    // the two tick limits are worked out from them.
    gTheDALManager.HandleCommand(&mStagingTachCmd, -1);
    mRpmTemplate = HudRpmTemplate(mStagingTachCmd.mMaxRPM);
    const float t = static_cast<float>(mRpmTemplate);
    mRedlineTick = Clamp(HudTickCeil(kTicks, mStagingTachCmd.mRedlineRPM, t), 0, kTicks);
    mRpmCutoffTick = Clamp(HudTickCeil(kTicks, mStagingTachCmd.mMaxRPM, t), 0, kTicks);
}

void DragStagingMeter::Update(IPlayer *player) {
    gTheDALManager.HandleCommand(&mStagingTachCmd, -1);
    const float t = static_cast<float>(mRpmTemplate);
    const int r = HudTickCeil(kTicks, mStagingTachCmd.mRPM, t);
    const int g1 = Clamp(HudTickFloor(kTicks, mStagingTachCmd.mBoostWindowMin, t), 0, kTicks);
    const int g2 = Clamp(HudTickCeil(kTicks, mStagingTachCmd.mBoostWindowMax, t), 0, kTicks);
    // Ticks are numbered from 1, as in the tick limits. Green is tested before red, so the boost
    // window wins where they overlap: with a window of 20 to 25 and a redline at 24, tick 24 is
    // green and tick 26 is red, provided the cutoff is at 26 or above.
    for (int i = 1; i <= kTicks; ++i) {
        const bool lit = i <= r;
        const char *script;
        if (i >= g1 && i <= g2)
            script = lit ? "ACTIVE GREEN" : "INACTIVE GREEN";
        else if (i >= mRedlineTick && i <= mRpmCutoffTick)
            script = lit ? "ACTIVE RED" : "INACTIVE RED";
        else if (i > mRpmCutoffTick)
            script = "OFF";
        else
            script = lit ? "ACTIVE" : "INACTIVE";
        Segment(mRpmTicks[i - 1], script);
    }
    // One update below the redline clears the timer, so the warning needs more than two unbroken
    // seconds in the red.
    if (r < mRedlineTick) {
        mTiresOverheatingTimer.UnSet();
    } else {
        // Restarting a running timer on each update would keep the elapsed time near zero, and the
        // warning would not appear.
        if (!HudTimerRunning(mTiresOverheatingTimer))
            HudStartTimer(mTiresOverheatingTimer);
        if (HudSecondsSince(mTiresOverheatingTimer) > 2.0f)
            FEngHud::ShowFlasher(0x8037D02Du, H("OVERHEATING"), MESSAGE_PRIORITY_ONE, player, false);
    }
    if (unsigned int message = mStagingTachCmd.GetStagingMessage()) {
        FEngHud::ShowFlasher(message, 0x0FBA72E2u, MESSAGE_PRIORITY_ONE, player, false);
        if (g_pQivXSound)
            g_pQivXSound->PlayUISoundFX(UISND_HUD_BURNOUT_RATING_IN);
    }
    FE::Object::SetScaleX(mBoostMeter, mStagingTachCmd.mCurBoost);
    // Stays set once any boost has been seen, so a later drop to zero does not bring the burnout
    // prompt back.
    if (mStagingTachCmd.mCurBoost > 0.0f)
        mHasAttainedGrip = true;
    if (mGripWindowGrowth) {
        // Each tick spans 4.3902435 degrees and the window starts half a tick before g1. For g1 =
        // 10 and g2 = 14, a is about 41.71, the rotation 40.71 and the image angle 61.46 - 41.71 -
        // 90 + 1 = -69.24. The one degree taken from the rotation is added to the image angle.
        const float a = (static_cast<float>(g1) - 0.5f) * 4.3902435f;
        FE::Object::SetRotationZ(mGripWindowGrowth, a - 1.0f);
        FE::Object::SetMultiImageRot(mGripWindowGrowth,
                                     static_cast<float>(g2) * 4.3902435f - a - 90.0f + 1.0f);
    }
    float left = 0.0f;
    if (!GManagerBase::mObj || !GManagerBase::mObj->GetTimerTimeRemaining("staging", &left))
        return;
    // Shown once, in the last 8.5 seconds of staging, to a player who has not yet had any boost.
    if (left <= 8.5f && !mHasAttainedGrip && !mHasPlayedGripMsg) {
        mHasPlayedGripMsg = true;
        FEngHud::ShowFlasher(mStartBurnoutMsg, H("REDGREEN"), MESSAGE_PRIORITY_ONE, player, false);
    }
    if (left <= 5.0f)
        FE::Object::SetScript(pPackageName, 0x00965CD4u, H("RED"), false);
}

DragStats::DragStats(const char *package, int unused) : HudElement(package), mPkgName(package) {
    (void)unused;
    for (int i = 0; i < kStats; ++i) {
        mStat[i] = FE::Object::FindObject(package, FE::String::HashString("DRAG_STAT_%d", i + 1));
        mValue[i] = FE::Object::FindObject(package, FE::String::HashString("DRAG_STAT_VALUE_%d", i + 1));
        FE::String::SetLanguageHash(package, FE::String::HashString("DRAG_STAT_HEADER_%d", i + 1),
                                    DALRacerCommands::DragRaceExtraStats::GetHeader(i));
        FE::Object::SetScript(mStat[i], H("HIDE"), true);
    }
    RegisterGroup(FE::Object::FindGroup(package, 0x786434AEu));
    AddHandler<MNotifyRacerFinished>(mMsgNotifyRacerFinished, kHudGameplayPort, this,
                                     &DragStats::OnRacerFinished);
}

DragStats::~DragStats() {
    // The handler holds a pointer to this object and must not outlive it.
    DropHandler(mMsgNotifyRacerFinished);
}

void DragStats::StartNewMode(IPlayer *player, int eventType) {
    mPlayer = player;
    mRaceStatsCmd.SetupNewRaceMode(player, eventType);
    if (!GRaceStatus::fObj || !player)
        return;
    // Clearing the bits lets Update write and highlight each time again in the new race.
    mTimeHasBeenSet = 0;
    mRacerInfo = RacerOf(player);
    if (DalInt(DAL_OPTIONS_ASSIST_LEVEL, 1, player->GetSettingsIndex()) == 0)
        FE::Object::SetScript(mPkgName, 0x786434AEu, H("SHOW"), true);
}

void DragStats::Update(IPlayer *player) {
    gTheDALManager.HandleCommand(&mRaceStatsCmd, -1);
    for (int i = 0; i < kStats; ++i) {
        // Bit i marks stat i as already shown: after stat 2 is written, bit value 4 is set and
        // later updates pass over it, so its highlight is set once.
        if ((mTimeHasBeenSet & (1u << i)) || mRaceStatsCmd.GetIsTimerSet(i) == 0.0f)
            continue;
        char text[32];
        mRaceStatsCmd.GetTimeString(text, sizeof(text), i);
        FE::String::Printf(mValue[i], "{0:s}", text);
        FE::Object::SetScript(mStat[i], H("HIGHLIGHT"), true);
        mTimeHasBeenSet |= 1u << i;
    }
    if (mRaceStatsCmd.mIsOverheating)
        FEngHud::ShowFlasher(0x61AB741Fu, H("OVERHEATING"), MESSAGE_PRIORITY_ONE, player, false);
}

void DragStats::OnRacerFinished(const MNotifyRacerFinished &message) {
    if (!GRaceStatus::fObj || !mPlayer || !mRacerInfo || !mRacerInfo->GetOpponent())
        return;
    if (message.fReason != GRacerInfo::kReason_FalseStart &&
        message.fReason != GRacerInfo::kReason_EngineBlown)
        return;
    // The message carries a handle, and the car behind it may no longer exist, so each lookup is
    // checked.
    ISimable *simable = message.fRacer != HSIMABLE{} ? ISimable::FindInstance(message.fRacer) : nullptr;
    GRacerInfo *racer = simable ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr;
    if (!racer)
        return;
    if (racer != mRacerInfo) {
        if (!racer->GetOpponent())
            return;
        const int mine = mRacerInfo->GetOpponent()->GetGridNumber();
        // Grid numbers pair up as 0 with 1, 2 with 3 and so on: 4 gives 5, and 5 gives 4. A
        // dropout in another pair is not announced.
        const int partner = mine % 2 == 0 ? mine + 1 : mine - 1;
        if (racer->GetOpponent()->GetGridNumber() != partner)
            return;
        char text[96];
        FE::String::LocSNPrintf(text, sizeof(text),
                                Localize::GetLocalizedString(message.fReason == GRacerInfo::kReason_FalseStart
                                                                 ? 0xD2604B09u
                                                                 : 0x66C214ABu),
                                racer->GetName() ? racer->GetName() : "");
        FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_ONE, mPlayer, false);
        return;
    }
    // The player's own dropout is announced only in an online race, with a looping message.
    if (DalInt(INT_EVENT_IS_ONLINE, 0, -1) == 0)
        return;
    char text[96];
    FE::String::LocSNPrintf(text, sizeof(text), "\n{0:s}", Localize::GetLocalizedString(0x751C3445u));
    FEngHud::ShowFlasher(text, 0xC83CE988u, MESSAGE_PRIORITY_TWO, mPlayer, true);
}

DriftScores::DriftScores(const char *package, UCOM::Object *hud) : HudElement(package), IDriftScores(hud) {
    mCurrDriftMultiplierGroup = FE::Object::FindObject(package, H("X_MULTIPLIER_FLASHER"));
    mCurrDriftMultiplierHeaderGroup = FE::Object::FindObject(package, H("HEADERSECONDARY_DRIFT"));
    mCurrDriftMultiplier = FE::Object::FindObject(package, bStringHashUpper("MULTIPLIER1"));
    mCurrDriftBonusZoneString = FE::Object::FindObject(package, bStringHashUpper("HEADERSECONDARY_DRIFT2"));
    FEObject *meter = FE::Object::FindObject(package, H("DRIFT_METER_COLOR"));
    mSpeedMultiImage = meter && meter->Type == FE_MultiImage ? static_cast<FEMultiImage *>(meter) : nullptr;
    mCurrDriftAngle = FE::Object::FindObject(package, H("DRIFT_ANGLE_GROUP"));
    mCurrDistToFriend = FE::Object::FindObject(package, H("DRIFT_DIST_TO_FRIEND_GROUP"));
    FEGroup *group = RegisterGroup(FE::Object::FindGroup(package, H("DRIFT_METER")));
    FE::Object::SetInvisible(reinterpret_cast<FEObject *>(group));
}

void DriftScores::StartNewMode(IPlayer *player, int eventType) {
    mPlayer = player;
    mDriftScoresCmd.SetupNewRaceMode(player, eventType);
    if (eventType == 3)
        FE::String::SetLanguageHash(mCurrDriftMultiplierHeaderGroup, 0xA1BCC5CDu);
    if (eventType != 37)
        FE::Object::SetInvisible(mCurrDistToFriend);
    mRacerInfo = RacerOf(player);
    // A racer who has already finished, or completed a lap, counts as having seen the position
    // message, so it does not appear if the mode starts late.
    mFlashedPosition =
        mRacerInfo && (mRacerInfo->GetPctRaceComplete() >= 100.0f || mRacerInfo->GetLapsCompleted() > 0);
}

void DriftScores::Update(IPlayer *player) {
    gTheDALManager.HandleCommand(&mDriftScoresCmd, -1);
    const unsigned int multiplier = mDriftScoresCmd.mMultiplier;
    const int index = player ? player->GetSettingsIndex() : -1;
    // Below 2 the old number is left in place, so it stays readable while the group plays its
    // closing script.
    if (multiplier >= 2)
        FE::String::Printf(mCurrDriftMultiplier, "{0:d}", static_cast<int>(multiplier));
    if (multiplier < 2) {
        // The closing script is set only while APPEAR is the current one, so it is started once
        // and not on every update. The last awarded multiplier picks between two of them.
        if (mCurrDriftMultiplierGroup && FE::Object::IsScriptSet(mCurrDriftMultiplierGroup, H("APPEAR")))
            FE::Object::SetScript(
                mCurrDriftMultiplierGroup,
                DalInt(DAL_RACER_LASTAWARDED_MULTIPLIER, 0, index) < 2 ? 0xDC17F4DEu : 0x48645D39u, true);
        if (mCurrDriftMultiplierHeaderGroup &&
            !FE::Object::IsScriptSet(mCurrDriftMultiplierHeaderGroup, H("HIDE")))
            FE::Object::SetScript(mCurrDriftMultiplierHeaderGroup, H("HIDE"), true);
    } else if (multiplier > mMultiplier) {
        // Reached only when the multiplier rises: 2 to 3 sets the script and plays the sound,
        // while 3 to 3 or 3 to 2 does not.
        FE::Object::SetScript(mCurrDriftMultiplierGroup, H("APPEAR"), true);
        if (g_pQivXSound)
            g_pQivXSound->PlayUISoundFX(UISND_COMMON_DRIFT_MULTIPLIER);
        if (mCurrDriftMultiplierHeaderGroup &&
            !FE::Object::IsScriptSet(mCurrDriftMultiplierHeaderGroup, H("APPEAR")))
            FE::Object::SetScript(mCurrDriftMultiplierHeaderGroup, H("APPEAR"), true);
    }
    float percent = 0.0f, cap = 0.0f;
    if (gTheDALManager.GetFloat(FLT_SPEED_PERCENT_TO_DRIFT_CAP, percent, index, -1, -1)) {
        FE::Object::SetMultiImageHorizontalSlide(mSpeedMultiImage, 2.0f - percent, 0);
        if (mSpeedMultiImage && gTheDALManager.GetFloat(FLT_SPEED_DRIFT_CAP, cap, index, -1, -1)) {
            // Each limit belongs to the lower band, so 0.6 takes the third script and anything
            // above 0.8 the last.
            const unsigned int script = percent <= 0.2f   ? 0x9D94B635u
                                        : percent <= 0.4f ? 0xD2F73556u
                                        : percent <= 0.6f ? 0x8EB0DDD6u
                                        : percent <= 0.8f ? 0x137AAB4Bu
                                                          : 0x5E89AFC2u;
            // Set only on a change of band, so the script is not forced again on each update.
            if (!FE::Object::IsScriptSet(mSpeedMultiImage, script))
                FE::Object::SetScript(mSpeedMultiImage, script, true);
        }
    }
    if (mCurrDriftBonusZoneString) {
        // A pending perfect entry comes before the bonus zone text and uses up the flag.
        if (mPerfectEntryFlasherPending) {
            mPerfectEntryFlasherPending = false;
            if (!FE::Object::IsScriptSet(mCurrDriftBonusZoneString, 0x9847B3E3u)) {
                FE::Object::SetScript(mCurrDriftBonusZoneString, 0x9847B3E3u, true);
                if (g_pQivXSound)
                    g_pQivXSound->PlayUISoundFX(UISND_COMMON_DRIFT_PERFECT_ENTRY);
            }
            FE::String::SetLanguageHash(mCurrDriftBonusZoneString, 0x12CEE3F1u);
        } else if (mDriftScoresCmd.mScore && mDriftScoresCmd.mNumWheelsInBonusZone > 0) {
            if (!FE::Object::IsScriptSet(mCurrDriftBonusZoneString, 0x95EA1D84u))
                FE::Object::SetScript(mCurrDriftBonusZoneString, 0x95EA1D84u, true);
            FE::String::SetLanguageHash(mCurrDriftBonusZoneString, 0x91916539u);
        } else if (FE::Object::IsScriptSet(mCurrDriftBonusZoneString, 0x95EA1D84u)) {
            // Only the bonus zone script is closed here; a perfect entry script is left to play
            // out.
            FE::Object::SetScript(mCurrDriftBonusZoneString, 0x033113ACu, true);
        }
    }
    FE::String::Printf(mCurrDriftAngle, "{0:f.0}", mDriftScoresCmd.mDriftingAngle);
    FE::String::Printf(mCurrDistToFriend, "{0:f.1}", mDriftScoresCmd.mDistanceToFriend);
    mMultiplier = multiplier;
    // Shown once per mode; an odd racer index takes the first text and an even one the second.
    if (mDriftScoresCmd.mRaceVariant == GRace::kRaceVariant_Drift_Tandem && !mFlashedPosition && mRacerInfo) {
        const unsigned int text = mRacerInfo->GetIndex() % 2 == 1 ? 0x134938E1u : 0xCA491064u;
        FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, player, false);
        mFlashedPosition = true;
    }
}

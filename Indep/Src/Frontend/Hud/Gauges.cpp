/*
 * Drives four race gauges: the tachometer with speed, gear and assist lights, the nitrous bar, the
 * boost bar and the steering wheel. Constructors look up the package's objects by name hash and
 * keep the pointers; Update then reads values through gTheDALManager and turns them into scripts,
 * text, sizes and rotations. The tachometer and boost gauge take their scales in StartNewMode, so
 * it has to run before Update can draw against the right range. The tachometer also listens for
 * launch and shift messages, and judges them by the values its last Update or mode change left in
 * mTachCmd.
 */
#include <cmath>

#include "FEng/FEHash.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/HudElements.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MDragLaunch.hpp"
#include "Generated/Messages/MShiftedUp.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"

int DigitalTachometer::HUD_DebugTachDamageLevel = -1;

namespace {

unsigned int H(const char *name) {
    return FEHashUpper(name);
}

void Queue(const char *pkg, unsigned int message) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(message, pkg, nullptr);
}

// A segment script, left running when it is already set.
void Segment(FEObject *object, const char *script) {
    // A null object is skipped, so a package that lacks some of the numbered pieces can still be
    // driven by the loops below.
    if (object)
        FE::Object::SetScript(object, H(script), false);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

template <class M, class T>
void AddHandler(Zodeze::HHANDLER &slot, unsigned int port, T *that, void (T::*fn)(const M &)) {
    // A filled slot is left alone, so calling this twice does not subscribe twice. The handler is
    // built on the raw pointer, so the slot must be dropped before the object dies.
    if (slot == Zodeze::HHANDLER{})
        slot = Zodeze::Handler::MemberHandler<M, T, T>(that, fn)._AddToPort(EventSys::Hash32(port));
}

void DropHandler(Zodeze::HHANDLER &slot) {
    if (slot != Zodeze::HHANDLER{})
        Zodeze::Handler::Destroy(slot);
    // Clearing the slot makes a second drop do nothing and lets AddHandler subscribe again.
    slot = Zodeze::HHANDLER{};
}

int DalInt(int id, int fallback, int i1) {
    int v = fallback;
    // On failure the fallback itself is returned, not v, so it holds even if the failed call wrote
    // to v.
    return gTheDALManager.GetInt(id, v, i1, -1, -1) ? v : fallback;
}

} // namespace

namespace {

// A tick value that fits an int whatever the engine reports.
int TickOf(float v) {
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // becomes 0. Very low values stop at -1000000. Converting a float outside int's range would be
    // undefined behaviour.
    if (!(v > -1.0e6f))
        return v != v ? 0 : -1000000;
    return v < 1.0e6f ? static_cast<int>(v) : 1000000;
}

} // namespace

int HudTickTruncate(int ticks, float rpm, float templateRpm) {
    // Rounds toward zero: 41 ticks at 4000 rpm on an 8000 template give 20.5, so tick 20. A
    // template of zero or less gives 0 instead of a division by zero.
    return templateRpm > 0.0f ? TickOf(static_cast<float>(ticks) * rpm / templateRpm) : 0;
}

int HudTickFloor(int ticks, float rpm, float templateRpm) {
    // Differs from truncation below zero: -0.5 becomes -1 here and 0 there.
    return templateRpm > 0.0f ? TickOf(std::floor(static_cast<float>(ticks) * rpm / templateRpm)) : 0;
}

int HudTickCeil(int ticks, float rpm, float templateRpm) {
    return templateRpm > 0.0f ? TickOf(std::ceil(static_cast<float>(ticks) * rpm / templateRpm)) : 0;
}

int HudRpmTemplate(float maxRpm) {
    // Picks the smallest scale that holds the maximum: 7500 gives 8000 and 8001 gives 10000.
    // Anything above 10000 gets 12000, even an engine that revs past it, which is why LayOutTicks
    // clamps.
    return maxRpm <= 8000.0f ? 8000 : (maxRpm <= 10000.0f ? 10000 : 12000);
}

DigitalTachometer::TickLayout DigitalTachometer::LayOutTicks(int ticks, float maxRpm, float redlineRpm) {
    // With 41 ticks, a maximum of 9000 and a red line at 7800, the template is 10000, the red line
    // falls at 31.98, so 32, and the cutoff at 36.9, so 37. Ticks 0 to 31 are then normal, 32 to
    // 36 red and 37 to 40 off.
    const int t = HudRpmTemplate(maxRpm);
    // A red line or maximum above the template stays on the bar.
    return {t, Clamp(HudTickCeil(ticks, redlineRpm, static_cast<float>(t)), 0, ticks),
            Clamp(HudTickCeil(ticks, maxRpm, static_cast<float>(t)), 0, ticks)};
}

DigitalTachometer::DigitalTachometer(const char *package, int unused)
    : HudElement(package), mPkgName(package) {
    (void)unused;
    mTachGroup = RegisterGroup(FE::Object::FindGroup(package, H("MAIN_TAC_GAUGE")));
    RegisterGroup(FE::Object::FindGroup(package, 0x98795D60u));
    // Piece names count from 1 and slots from 0, so REVPIECE_1 is slot 0. Slots for the longest
    // bar are filled here, since the tick count is chosen later and can change with the mode.
    for (int i = 0; i < kMaxRpmTicks; ++i)
        mRpmTicks[i] = FE::Object::FindObject(package, FE::String::HashString("REVPIECE_%d", i + 1));
    mGearString = FE::Object::FindObject(package, H("GEAR_GROUP"));
    mSpeedString = FE::Object::FindObject(package, H("SPEED_TEXT"));
    mSpeedUnits = FE::Object::FindObject(package, H("KMH_GROUP"));
    mAssistABS = FE::Object::FindObject(package, H("DRIVERASSIST_LIGHT_ABS"));
    mAssistESC = FE::Object::FindObject(package, H("DRIVERASSIST_LIGHT_ESC"));
    mAssistTCS = FE::Object::FindObject(package, H("DRIVERASSIST_LIGHT_TC"));
    AddHandler<MShiftedUp>(mMsgShiftedUp, kHudFrontendPort, this, &DigitalTachometer::OnShiftedUp);
    AddHandler<MDragLaunch>(mMsgDragLaunch, kHudFrontendPort, this, &DigitalTachometer::OnDragLaunch);
}

DigitalTachometer::~DigitalTachometer() {
    // Both handlers were given this object's pointer, so they have to go before it does.
    DropHandler(mMsgShiftedUp);
    DropHandler(mMsgDragLaunch);
}

int DigitalTachometer::CurrentTick() const {
    // Not clamped to the bar: the result can lie past the last tick, so it is compared with
    // indices and not used as one.
    return HudTickTruncate(mNumRpmTicks, mTachCmd.mRPM, static_cast<float>(mRpmTemplate));
}

int DigitalTachometer::LowTick() const {
    // The low end rounds down and HighTick rounds up, so the band covers the whole rpm range. On
    // 41 ticks and a 10000 template, 6500 to 7000 rpm is 26.65 to 28.7, giving ticks 26 to 29.
    return HudTickFloor(mNumRpmTicks, mTachCmd.mMinPerfectShiftRPM, static_cast<float>(mRpmTemplate));
}

int DigitalTachometer::HighTick() const {
    return HudTickCeil(mNumRpmTicks, mTachCmd.mMaxPerfectShiftRPM, static_cast<float>(mRpmTemplate));
}

void DigitalTachometer::StartNewMode(IPlayer *player, int eventType) {
    if (!player)
        return;
    // Must come before LayOutTicks, which reads the maximum and red line rpm from mTachCmd.
    mTachCmd.SetupNewRaceMode(player, eventType);
    const int index = player->GetSettingsIndex();
    Queue(mPkgName, H(DalInt(2034, 0, index) ? "USE_BIG_SHIFT_INDICATOR" : "NO_BIG_SHIFT_INDICATOR"));
    const bool drag = DalInt(INT_EVENT_MODE, 0, -1) == DAL_EVENT_MODE_DRAG;
    const bool split = DalInt(INT_EVENT_IS_SPLITSCREEN, 0, -1) != 0;
    const bool staging = DalInt(INT_IS_DRAG_STAGING, 0, index) != 0;
    // Every tick conversion scales by this count, so it is settled before the layout is computed.
    // The longer bar is for a drag race proper, not for split screen or staging.
    mNumRpmTicks = drag && !split && !staging ? 55 : 41;
    // The null test keeps a later drag mode from registering the group again once the indicator
    // has been found.
    if (drag && !split && !mManualShiftIndicator) {
        mManualShiftIndicator = FE::Object::FindObject(mPkgName, H("SHIFT_ZONE"));
        mShiftZoneGroup = RegisterGroup(FE::Object::FindGroup(mPkgName, H("SHIFT_ZONE_GROUP")));
    }
    const TickLayout layout = LayOutTicks(mNumRpmTicks, mTachCmd.mMaxRPM, mTachCmd.mRedlineRPM);
    mRpmTemplate = layout.rpmTemplate;
    mRedlineTick = layout.redlineTick;
    mRpmCutoffTick = layout.cutoffTick;
    Queue(mPkgName, FE::String::HashString("RPM_TEMPLATE_%d", mRpmTemplate));
    ISimable *simable = player->GetSimable();
    if (GRacerInfo *racer =
            simable && GRaceStatus::fObj ? GRaceStatus::fObj->GetRacerInfo(simable) : nullptr) {
        mRacerInfo = racer;
        // Armed while the race clock has not started, so a mode entered in mid-race does not raise
        // the prompt.
        mShowReady = racer->GetRaceTime() <= 0.0f;
    }
}

void DigitalTachometer::Update(IPlayer *player) {
    // Refreshes mTachCmd first; the tick helpers and everything drawn below read from it.
    gTheDALManager.HandleCommand(&mTachCmd);
    const bool drag = mTachCmd.IsDragRace();
    if (drag && mShowReady) {
        if (!player || !player->GetSimable() || !mRacerInfo)
            return;
        // Clearing mShowReady afterwards makes the prompt play once for each time StartNewMode
        // arms it.
        if (mRacerInfo->GetRaceTime() <= 0.0f) {
            FE::String::SetLanguageHash(mPkgName, 0xD51E0499u, 0x86D5E9F4u);
            FE::Object::SetScript(mPkgName, 0x98795D60u, H("SHOW"), true);
            mShowReady = false;
        }
    }
    const int n = mNumRpmTicks;
    const int r = CurrentTick();
    const int low = LowTick();
    const int high = HighTick();
    for (int i = 0; i < mRedlineTick && i < n; ++i)
        Segment(mRpmTicks[i], i <= r ? "ACTIVE" : "INACTIVE");
    // Starts at the larger of the two because the loop above has already drawn up to the red line.
    // With a red line at 35 and a cutoff at 33, starting at 33 would set two scripts on ticks 33
    // and 34 in each update.
    const int off = mRedlineTick > mRpmCutoffTick ? mRedlineTick : mRpmCutoffTick;
    for (int i = off; i < n; ++i)
        Segment(mRpmTicks[i], "OFF");
    if (mShiftZoneGroup)
        Segment(mShiftZoneGroup, low <= r && r <= high ? "ACTIVE GREEN" : "INACTIVE GREEN");
    if (drag || mTachCmd.mIsManualTransmission) {
        unsigned int message = 0xE161CF6Au;
        // The red line is tested first, so it wins where the perfect band reaches into it. In top
        // gear the band is ignored, as there is no higher gear to shift to.
        if (r >= mRedlineTick)
            message = 0x0D996FD8u;
        else if (low <= r && r <= high && mTachCmd.mGear != mTachCmd.mMaxGear)
            message = 0x0D98FE01u;
        Queue(mPkgName, message);
    }
    FE::String::Printf(mSpeedString, "{0:d}", static_cast<int>(mTachCmd.mSpeed));
    FE::String::Printf(mSpeedUnits, "{0:s}",
                       Localize::GetLocalizedString(mTachCmd.mSpeedoUnits == 1 ? 0x6127965Bu : 0x61279EDDu));
    static const char *const kGears[G_MAX] = {"R", "N", "1", "2", "3", "4", "5", "6", "7", "8"};
    // The table is indexed by the gear value itself, so its order must follow the gear enum. A
    // value outside it shows as N.
    const int gear = static_cast<int>(mTachCmd.mGear);
    FE::String::Printf(mGearString, "{0:s}", gear >= 0 && gear < G_MAX ? kGears[gear] : "N");
    if (HUD_DebugTachDamageLevel != -1)
        mDamageLevel = HUD_DebugTachDamageLevel;
    // Queues a message when the level differs from the stored one, not on each update. Levels 3
    // and 4 have their own messages and the rest share one.
    if (mTachCmd.mDamageLevel != mDamageLevel) {
        mDamageLevel = mTachCmd.mDamageLevel;
        Queue(mPkgName, mDamageLevel == 3 ? 0x89067946u : (mDamageLevel == 4 ? 0x89067947u : 0x89067944u));
    }
    FE::Object::SetScript(mAssistTCS, mTachCmd.mIsTractionControlOn ? 0x0000063Cu : H("OFF"), false);
    FE::Object::SetScript(mAssistABS, mTachCmd.mIsAntiBrakeLockOn ? 0x0000063Cu : H("OFF"), false);
    FE::Object::SetScript(mAssistESC, mTachCmd.mIsStabilityManagementOn ? 0x0000063Cu : H("OFF"), false);
    if (drag) {
        // No shift zone is shown in first gear before the launch, or in top gear, where no upshift
        // follows.
        const bool hideZone =
            (mTachCmd.mGear == G_FIRST && !mTachCmd.IsLaunching()) || mTachCmd.mGear == mTachCmd.mMaxGear;
        if (hideZone) {
            FE::Object::SetInvisible(mManualShiftIndicator);
        } else if (mManualShiftIndicator) {
            FE::Object::SetVisible(mManualShiftIndicator);
            // The first angle places the zone and the second sets its extent. On 55 ticks with a
            // band of 35 to 39 they are 59 - 35 = 24 and 59 - 4 - 1 = 54, so a wider band gives a
            // smaller second angle.
            FE::Object::SetRotationZ(mManualShiftIndicator, static_cast<float>(59 - low));
            if (mManualShiftIndicator->Type == FE_MultiImage)
                FE::Object::SetMultiImageRot(static_cast<FEMultiImage *>(mManualShiftIndicator),
                                             static_cast<float>(59 - (high - low) - 1));
            // LowTick and HighTick are not clamped, so the start is held at 0 or above and i < n
            // guards the end. Running after the normal loop lets green replace the plain script.
            for (int i = Clamp(low, 0, n); i <= high && i < n; ++i)
                Segment(mRpmTicks[i], i <= r ? "ACTIVE GREEN" : "INACTIVE GREEN");
        }
    }
    // Drawn last so that a tick in both the green band and the red zone ends up red. Empty when
    // the cutoff is at or below the red line.
    for (int i = mRedlineTick; i < mRpmCutoffTick && i < n; ++i)
        Segment(mRpmTicks[i], i <= r ? "ACTIVE RED" : "INACTIVE RED");
}

void DigitalTachometer::OnDragLaunch(const MDragLaunch &) {
    if (!mTachCmd.IsDragRace() || !mRacerInfo)
        return;
    // With a manual clutch, the launch is not judged until the clutch is released.
    if (mTachCmd.IsManualClutch() && !mTachCmd.IsClutchReleased())
        return;
    if (mTachCmd.mGear == G_NEUTRAL || mRacerInfo->IsFinishReason(GRacerInfo::kReason_Completed))
        return;
    // Both band ends count, and two ticks either side earn the second text. For a band of 35 to
    // 39, ticks 33, 34, 40 and 41 are near misses; beyond that nothing is shown.
    const int r = CurrentTick(), low = LowTick(), high = HighTick();
    if (low <= r && r <= high)
        FEngHud::ShowFlasher(0x3A9DFE6Bu, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, mTachCmd.mPlayer, false);
    else if (low - 2 <= r && r <= high + 2)
        FEngHud::ShowFlasher(0x9DAD790Bu, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, mTachCmd.mPlayer, false);
}

void DigitalTachometer::OnShiftedUp(const MShiftedUp &message) {
    if (!mTachCmd.IsDragRace() || !mRacerInfo)
        return;
    if (mTachCmd.IsManualClutch() && !mTachCmd.IsClutchReleased())
        return;
    ISimable *own = mRacerInfo->GetSimable();
    // The message names the racer that shifted, so other racers' shifts are dropped here.
    if (!own || message.fRacer != own->GetInstanceHandle())
        return;
    if (mTachCmd.mGear == G_REVERSE || mTachCmd.mGear == G_NEUTRAL || mTachCmd.mSpeed <= 0.1f)
        return;
    const int r = CurrentTick(), low = LowTick(), high = HighTick();
    // Stricter than the launch test, and a shift that gets this far always shows some text. For a
    // band of 35 to 39, ticks 35 to 38 take the first text, 34, 39 and 40 the second, and all
    // others keep this default.
    unsigned int text = 0x96F3E20Au;
    if (low <= r && r < high)
        text = 0x52F0FDCEu;
    else if (r == low - 1 || (high <= r && r <= high + 1))
        text = 0x90B2FB4Eu;
    FEngHud::ShowFlasher(text, H("ZOOMINWHITE"), MESSAGE_PRIORITY_TWO, mTachCmd.mPlayer, false);
}

NitrousGauge::NitrousGauge(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mNosGroup = RegisterGroup(FE::Object::FindGroup(package, 0x3A163857u));
    mNosNumCharges = FE::Object::FindObject(package, 0xF38D034Bu);
    mNosChargeBar = FE::Object::FindObject(package, 0x6642F96Cu);
    const bool drag = DalInt(INT_EVENT_MODE, 0, -1) == DAL_EVENT_MODE_DRAG;
    const bool split = DalInt(INT_EVENT_IS_SPLITSCREEN, 0, -1) != 0;
    // The choice made here lasts for the gauge's life: a non-null mDragNitrous tells Update to
    // rotate the image, otherwise it resizes the bar.
    if (drag && !split && mNosChargeBar && mNosChargeBar->Type == FE_MultiImage) {
        mDragNitrous = static_cast<FEMultiImage *>(mNosChargeBar);
        RegisterGroup(FE::Object::FindGroup(package, FEHash("NOS_GAUGE_2")));
        // The object's data is cast to the multi-image layout only after DataHolds has accepted
        // that size.
        if (mDragNitrous->DataHolds(0, sizeof(FEMultiImageData)))
            mMaxChargeBarSize = reinterpret_cast<FEMultiImageData *>(mDragNitrous->pData)->PivotRot.z;
    } else if (mNosChargeBar) {
        float w = 0.0f, h = 0.0f, x = 0.0f, y = 0.0f;
        FE::Object::GetSize(mNosChargeBar, w, h);
        FE::Object::GetTopLeft(mNosChargeBar, x, y);
        // The width and left edge are taken once, before Update changes them. Measuring again
        // later would take an already shortened bar as the full one.
        mMaxChargeBarSize = w;
        mMaxChargeBarLeft = x;
    }
}

void NitrousGauge::Update(IPlayer *player) {
    DALVehicleCommands::GetIngameNos nos(player);
    gTheDALManager.HandleCommand(&nos);
    FE::String::Printf(mNosNumCharges, "{0:d}", nos.mNumCharges);
    const float m = mMaxChargeBarSize;
    if (mDragNitrous) {
        // Full pressure gives 0 and lower pressure turns back from it: with a stored angle of 80,
        // a pressure of 0.25 gives 20 - 80 = -60. A depleted gauge uses the full position, and the
        // EMPTY script below tells it apart.
        FE::Object::SetMultiImageRot(mDragNitrous, nos.mAllChargesDepleted ? 0.0f : nos.mPressure * m - m);
    } else if (mNosChargeBar) {
        float w = 0.0f, h = 0.0f, x = 0.0f, y = 0.0f;
        FE::Object::GetSize(mNosChargeBar, w, h);
        FE::Object::GetTopLeft(mNosChargeBar, x, y);
        FE::Object::SetSize(mNosChargeBar, nos.mAllChargesDepleted ? m : m * nos.mPressure, h);
        // Putting the stored left edge back after the resize keeps that side fixed, so the bar
        // shortens from the right.
        FE::Object::SetTopLeft(mNosChargeBar, mMaxChargeBarLeft, y);
    }
    if (mNosGroup) {
        // Depletion is tested first, then exactly full pressure; anything short of 1.0 is dimmed.
        const unsigned int script =
            nos.mAllChargesDepleted ? H("EMPTY") : (nos.mPressure == 1.0f ? 0x00162438u : H("DIM"));
        FE::Object::SetScript(mNosGroup, script, false);
    }
}

BoostGauge::BoostGauge(const char *package, int unused) : HudElement(package) {
    (void)unused;
    RegisterGroup(FE::Object::FindGroup(package, 0x1E5A6B93u));
    for (int i = 0; i < kNumTicks; ++i)
        mTicks[i] = FE::Object::FindObject(package, FE::String::HashString("BOOSTPIECE_%d", i + 1));
}

void BoostGauge::StartNewMode(IPlayer *player, int eventType) {
    (void)eventType;
    const int index = player ? player->GetSettingsIndex() : -1;
    float psi = 0.0f;
    // A failed read stores 0, which Update takes as having no boost to show. That test also keeps
    // it from dividing by zero.
    mMaxPsi = gTheDALManager.GetFloat(FLT_MAX_BOOST_PSI, psi, index, -1, -1) ? psi : 0.0f;
}

void BoostGauge::Update(IPlayer *player) {
    if (mMaxPsi == 0.0f)
        return;
    const int index = player ? player->GetSettingsIndex() : -1;
    float psi = 0.0f;
    gTheDALManager.GetFloat(FLT_CURRENT_BOOST_PSI, psi, index, -1, -1);
    // This is a count of lit ticks, not an index: half the maximum lights half of them, rounded
    // down. The clamp handles negative pressure and pressure above the maximum.
    int lit = static_cast<int>(psi / mMaxPsi * static_cast<float>(kNumTicks));
    lit = Clamp(lit, 0, kNumTicks);
    for (int i = 0; i < kNumTicks; ++i)
        Segment(mTicks[i], i < lit ? "ACTIVE" : "INACTIVE");
}

RevolutionWheel::RevolutionWheel(const char *package, int unused) : HudElement(package) {
    (void)unused;
    mSteeringWheelGroup = RegisterObject(FE::Object::FindObject(package, H("STEERING_WHEEL_GROUP")));
    mSteeringWheelInnerGroup = FE::Object::FindObject(package, H("HUD_WII_STEERING_WHEEL"));
    mArrowImage = RegisterObject(FE::Object::FindObject(package, H("HIGHLIGHT_BAR_ARROWHEAD")));
}

void RevolutionWheel::Update(IPlayer *player) {
    const int index = player ? player->GetSettingsIndex() : -1;
    float angle = 0.0f;
    int inRange = 0;
    // If either value cannot be read, the wheel keeps the rotation and scripts it already has.
    if (!gTheDALManager.GetFloat(FLT_WHEEL_ANGLE, angle, index, -1, -1) ||
        !gTheDALManager.GetInt(INT_IS_REVOLUTION_WHEEL_IN_RANGE, inRange, index, -1, -1))
        return;
    if (inRange) {
        // The angle is scaled by 90, so 0.5 becomes 45. Out of range the rotation is left as it
        // was and just the scripts change.
        FE::Object::SetRotationZ(mSteeringWheelGroup, angle * 90.0f);
        FE::Object::SetScript(mArrowImage, angle != 0.0f ? H("OFF") : 0x0000063Cu, false);
        FE::Object::SetScript(mSteeringWheelInnerGroup, H("INIT"), false);
    } else {
        FE::Object::SetScript(mArrowImage, 0x7970B957u, false);
        FE::Object::SetScript(mSteeringWheelInnerGroup, 0x7970B957u, false);
    }
}

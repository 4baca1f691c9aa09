// A car's driving aids: the single place where the game reads and sets
// them, the levels they return to, and the levels of the database for the
// difficulty, style and the player's switches.

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/driver_assist.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Physics/PVehicle.hpp"

namespace {

// Indexed by DriverAidType, so the order must follow that enum. A new aid needs its own entry at
// the matching place, because a missing one would silently become 0.
constexpr int kMaxLevels[NUM_DRIVER_AIDS] = {4, 3, 3, 10, 20, 20, 3, 20, 20};

// Collection keys of the driver-assist class by difficulty (rows) and style.
constexpr uint32_t kAssistKeys[3][4] = {
    {0xE4422FEAu, 0x2A153FD6u, 0xB733C373u, 0x4D6AAE96u},
    {0x256E86BBu, 0x13DBE647u, 0x7FEFC9CFu, 0x73D98378u},
    {0x8892B515u, 0x4BE3D6D8u, 0x4221E309u, 0xC9F3E440u},
};

// Guards the arrays indexed by aid type; check it before indexing kMaxLevels or
// mSavedDriverAidLevel.
bool InRange(DriverAidType type) {
    return type >= TRACTION_CONTROL && type < NUM_DRIVER_AIDS;
}

// Zero means that no table entry fits, and the caller then skips the lookup. Difficulty 1 with the
// style of value 2 gives 0x7FEFC9CF.
uint32_t AssistKey(int difficulty, DriverStyle style) {
    if (difficulty < 0 || difficulty > 2 || style < STYLE_RACING || style > STYLE_HIGH_SPEED)
        return 0;
    return kAssistKeys[difficulty][style];
}

// The attribute is read as a signed byte, so a stored 0xFF comes out as -1. A missing attribute
// counts as level 0.
int Level(const Attrib::Instance &assist, const char *name) {
    const void *p = assist.GetAttributePointer(Attrib::StringToKey(name), 0);
    return p ? static_cast<int>(*static_cast<const int8_t *>(p)) : 0;
}

} // namespace

// Without the carrying behaviour an aid is off at level -1 and a new level
// is only persisted.
bool PVehicle::IsDriverAidOn(DriverAidType type) const {
    // Handled before the chassis test because the engine carries this aid: a car without a chassis
    // can still answer for it.
    if (type == TRACTION_CONTROL)
        return mEngine && mEngine->IsTractionControlOn();
    if (!InRange(type) || !mChassis)
        return false;
    switch (type) {
    case ANTI_BRAKE_LOCK:
        return mChassis->IsAntiBrakeLockOn();
    case STABILITY_MANAGEMENT:
        return mChassis->IsStabilityManagementOn();
    case DRIFT_STEERING_ASSIST:
        return mChassis->IsDriftAsssistOn();
    case DRIFT_GLUE_TO_ROAD:
        return mChassis->IsDriftGlueToRoadOn();
    case DRIFT_DYNAMIC_BRAKE:
        return mChassis->IsDriftDynamicBrakeOn();
    case DRIFT_SPEED_CONTROL:
        return mChassis->IsDriftSpeedControlOn();
    case RACELINE_ASSIST:
        return mChassis->IsRacelineAssistOn();
    case BRAKING_ASSIST:
        return mChassis->IsBrakingAssistOn();
    default:
        return false;
    }
}

int PVehicle::GetDriverAidLevel(DriverAidType type) const {
    if (type == TRACTION_CONTROL)
        return mEngine ? mEngine->GetTractionControlLevel() : -1;
    if (!InRange(type) || !mChassis)
        return -1;
    switch (type) {
    case ANTI_BRAKE_LOCK:
        return mChassis->GetAntiBrakeLockLevel();
    case STABILITY_MANAGEMENT:
        return mChassis->GetStabilityManagementLevel();
    case DRIFT_STEERING_ASSIST:
        return mChassis->GetDriftAssistLevel();
    case DRIFT_GLUE_TO_ROAD:
        return mChassis->GetDriftGlueToRoadLevel();
    case DRIFT_DYNAMIC_BRAKE:
        return mChassis->GetDriftDynamicBrakeLevel();
    case DRIFT_SPEED_CONTROL:
        return mChassis->GetDriftSpeedControlLevel();
    case RACELINE_ASSIST:
        return mChassis->GetRacelineAssistLevel();
    case BRAKING_ASSIST:
        return mChassis->GetBrakingAssistLevel();
    default:
        return -1;
    }
}

int PVehicle::GetDriverAidMaxLevel(DriverAidType type) const {
    return InRange(type) ? kMaxLevels[type] : -1;
}

void PVehicle::SetDriverAidLevel(DriverAidType type, int level, bool persistChanges) {
    if (!InRange(type))
        return;
    // Saved before any behaviour is looked for, so a level set while the engine or chassis is
    // absent can be applied by a later restore.
    if (persistChanges)
        mSavedDriverAidLevel[type] = level;
    if (type == TRACTION_CONTROL) {
        if (mEngine)
            mEngine->SetTractionControlLevel(level);
        // Leaves even without an engine; the chassis has no part in traction control.
        return;
    }
    if (!mChassis)
        return;
    switch (type) {
    case ANTI_BRAKE_LOCK:
        mChassis->SetAntiBrakeLockLevel(level);
        break;
    case STABILITY_MANAGEMENT:
        mChassis->SetStabilityManagementLevel(level);
        break;
    case DRIFT_STEERING_ASSIST:
        mChassis->SetDriftAssistLevel(level);
        break;
    case DRIFT_GLUE_TO_ROAD:
        mChassis->SetDriftGlueToRoadLevel(level);
        break;
    case DRIFT_DYNAMIC_BRAKE:
        mChassis->SetDriftDynamicBrakeLevel(level);
        break;
    case DRIFT_SPEED_CONTROL:
        mChassis->SetDriftSpeedControlLevel(level);
        break;
    case RACELINE_ASSIST:
        mChassis->SetRacelineAssistLevel(level);
        break;
    case BRAKING_ASSIST:
        mChassis->SetBrakingAssistLevel(level);
        break;
    default:
        break;
    }
}

// Pushes the saved level back into the behaviour. The last argument is false because the value
// comes from the saved array and need not be stored again.
void PVehicle::RestoreDriverAidLevel(DriverAidType type) {
    if (InRange(type))
        static_cast<IVehicle *>(this)->SetDriverAidLevel(type, mSavedDriverAidLevel[type], false);
}

// An aid whose behaviour is absent is passed over without losing its saved level, so this can be
// called again once the behaviour exists.
void PVehicle::RestoreDriverAidLevels_All() {
    for (int t = TRACTION_CONTROL; t < NUM_DRIVER_AIDS; ++t)
        static_cast<IVehicle *>(this)->SetDriverAidLevel(static_cast<DriverAidType>(t),
                                                         mSavedDriverAidLevel[t], false);
}

// Without driver controls there are no settings to read: nothing changes.
void PVehicle::RestoreDriverAidLevels_FromDatabase() {
    if (!mInput)
        return;
    const uint32_t key = AssistKey(mInput->GetDifficultySetting(), mDriverStyle);
    // With no key or no collection the method leaves before the first level is set, so live and
    // saved levels stay as they were.
    const Attrib::Collection *collection =
        key ? Attrib::FindCollection(Attrib::Gen::driver_assist::ClassKey(), key) : nullptr;
    if (!collection)
        return;
    const Attrib::Instance assist(collection, 0);
    IVehicle *self = this;
    // The player's switch only gates the level and does not scale it: with a database level of 2,
    // any nonzero setting gives 2 and zero gives 0. The result is persisted, so later restores
    // return to it, and any level saved before is replaced.
    self->SetDriverAidLevel(TRACTION_CONTROL,
                            mInput->GetTractionControlSetting() ? Level(assist, "TCS_LVL") : 0, true);
    self->SetDriverAidLevel(ANTI_BRAKE_LOCK, mInput->GetABSSetting() ? Level(assist, "ABS_LVL") : 0, true);
    self->SetDriverAidLevel(STABILITY_MANAGEMENT,
                            mInput->GetStabilityManagmentSetting() ? Level(assist, "ESC_LVL") : 0, true);
    // From here on the aids have no player switch, so the database level is used directly.
    self->SetDriverAidLevel(BRAKING_ASSIST, Level(assist, "AUTO_BRAKE_LVL"), true);
    self->SetDriverAidLevel(RACELINE_ASSIST, Level(assist, "RACELINE_LVL"), true);
    self->SetDriverAidLevel(DRIFT_STEERING_ASSIST, Level(assist, "DRIFT_STEERING_LVL"), true);
    self->SetDriverAidLevel(DRIFT_GLUE_TO_ROAD, Level(assist, "DRIFT_GLUE_TO_ROAD_LVL"), true);
    self->SetDriverAidLevel(DRIFT_DYNAMIC_BRAKE, Level(assist, "DRIFT_DYNAMIC_BRAKE_LVL"), true);
    self->SetDriverAidLevel(DRIFT_SPEED_CONTROL, Level(assist, "DRIFT_SPEED_CONTROL_LVL"), true);
}

// Reloads the levels only when one of four settings differs from the last poll. Between such
// changes, levels set by other callers through SetDriverAidLevel stay in force instead of being
// overwritten at each poll.
void PVehicle::PollDriverAidSwitches() {
    if (!mInput)
        return;
    const int difficulty = mInput->GetDifficultySetting();
    const int tcs = mInput->GetTractionControlSetting();
    const int abs = mInput->GetABSSetting();
    const int esc = mInput->GetStabilityManagmentSetting();
    if (difficulty != mPreviousDriverAssistLevel || tcs != mPreviousPlayerTCSSetting ||
        abs != mPreviousPlayerABSSetting || esc != mPreviousPlayerESCSetting)
        RestoreDriverAidLevels_FromDatabase();
    // Remembered even if the reload found no collection, so the same settings are not looked up
    // again at every poll; the next attempt from here comes with the next change.
    mPreviousDriverAssistLevel = difficulty;
    mPreviousPlayerTCSSetting = tcs;
    mPreviousPlayerABSSetting = abs;
    mPreviousPlayerESCSetting = esc;
}

#include "AI/common/AIVehicleHuman.hpp"

#include "Animation/AnimScene.hpp"
#include <cmath>

#include "AttribSys/AttribSys.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Sim/common/Sim.hpp"

namespace {

// The driving configuration of a pad.
const char kDriveConfig[] = "config1";

float DeadZone(float v) {
    if (v > 1.0f - VehicleSystem::PAD_DEAD_ZONE)
        return 1.0f;
    if (v < VehicleSystem::PAD_DEAD_ZONE)
        return 0.0f;
    return v;
}

} // namespace

AIVehicleHuman::AIVehicleHuman(const BehaviorParams &bp)
    : Behavior(bp, 4), IInput(bp.fowner), IVehicleAI(bp.fowner), IHumanAI(bp.fowner),
      IInputPlayer(bp.fowner), mControls{}, bAiControl(AIControlPlayerCar != 0),
      mActionQ(new ActionQueue(-1, Attrib::StringToKey(kDriveConfig), "InputPlayer", false)),
      mSteerRight(0.0f), mSteerLeft(0.0f), mOverSteer(0.0f), mOverSteering(false), mOverSteerRight(0.0f),
      mOverSteerLeft(0.0f), mGasButton(0.0f), mBrakeButton(0.0f), mClutchButton(0.0f), mIOBlocked(false),
      mDriverStyle(STYLE_RACING), mTransmission(Behavior::GetOwner()->Find<ITransmission>()) {}

AIVehicleHuman::~AIVehicleHuman() {
    delete mActionQ;
    mActionQ = nullptr;
}

FASTMEM_CLASS_OPERATORS(AIVehicleHuman)

Behavior *AIVehicleHuman::Construct(const BehaviorParams &bp) {
    AIVehicleHuman *ai = new AIVehicleHuman(bp);
    if (ai && !ai->mActionQ) {
        delete ai;
        return nullptr;
    }
    return ai;
}

void AIVehicleHuman::Reset() {
    ClearInput();
}

void AIVehicleHuman::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_ENGINE.mHash32)
        mTransmission = Behavior::GetOwner()->Find<ITransmission>();
}

void AIVehicleHuman::ClearInput() {
    mControls = Controls{};
    mSteerRight = mSteerLeft = mOverSteer = 0.0f;
    mOverSteering = false;
    mOverSteerRight = mOverSteerLeft = 0.0f;
    mGasButton = mBrakeButton = mClutchButton = 0.0f;
    if (mActionQ)
        mActionQ->Flush();
}

void AIVehicleHuman::BlockInput(bool block) {
    if (block == mIOBlocked)
        return;
    mIOBlocked = block;
    if (mActionQ)
        mActionQ->Enable(!block);
}

void AIVehicleHuman::ApplyAction(const ActionData &action, int &shift, bool &nos) {
    const float value = action.data;
    switch (action.id) {
    case GAMEACTION_STEERLEFT:
        mSteerLeft = value;
        break;
    case GAMEACTION_STEERRIGHT:
        mSteerRight = value;
        break;
    case GAMEACTION_OVERSTEER:
        mOverSteering = value > 0.0f;
        break;
    case GAMEACTION_OVERSTEERLEFT:
        mOverSteerLeft = value;
        break;
    case GAMEACTION_OVERSTEERRIGHT:
        mOverSteerRight = value;
        break;
    case GAMEACTION_GAS:
        mGasButton = value;
        break;
    case GAMEACTION_BRAKE:
        mBrakeButton = value;
        break;
    case GAMEACTION_HANDBRAKE:
        if (!bAiControl)
            mControls.handBrake = value > 0.0f ? value : 0.0f;
        break;
    case GAMEACTION_SHIFTUP:
        shift = 1;
        break;
    case GAMEACTION_SHIFTDOWN:
        shift = -1;
        break;
    case GAMEACTION_SHIFTFIRST:
    case GAMEACTION_SHIFTSECOND:
    case GAMEACTION_SHIFTTHIRD:
    case GAMEACTION_SHIFTFOURTH:
    case GAMEACTION_SHIFTFIFTH:
    case GAMEACTION_SHIFTSIXTH:
        GoToGear(static_cast<GearID>(G_FIRST + (action.id - GAMEACTION_SHIFTFIRST)));
        break;
    case GAMEACTION_SHIFTNEUTRAL:
        GoToGear(G_NEUTRAL);
        break;
    case GAMEACTION_SHIFTREVERSE:
        GoToGear(G_REVERSE);
        break;
    case GAMEACTION_NOS:
        nos = value > 0.1f;
        break;
    case GAMEACTION_CLUTCH:
        mClutchButton = value;
        mControls.clutch = value;
        break;
    default:
        break;
    }
}

void AIVehicleHuman::FetchInput() {
    if (!mActionQ)
        return;
    if (mIOBlocked) {
        mActionQ->Flush();
        return;
    }
    if (INIS::mInstance) {
        ClearInput();
        return;
    }
    IVehicle *vehicle = Behavior::GetOwner()->Find<IVehicle>();
    if (vehicle && vehicle->GetForceStop()) {
        ClearInput();
        mControls.brake = 1.0f;
        return;
    }
    IPlayer *player = GetIOwner()->GetPlayer();
    if (!player) {
        mActionQ->SetPort(-1);
        return;
    }
    if (mActionQ->GetPort() != player->GetControllerPort())
        mActionQ->SetPort(player->GetControllerPort());
    mActionQ->Enable(Sim::IsInputEnabled());

    int shift = 0;
    bool nos = false;
    const float v = vehicle ? vehicle->GetSpeed() : 0.0f;
    const float k = std::fabs(v) * 0.01f < 1.0f ? std::fabs(v) * 0.01f : 1.0f;
    while (!mActionQ->IsEmpty()) {
        ActionRef a = mActionQ->GetAction();
        if (a.IsValid())
            ApplyAction(*a, shift, nos);
        mActionQ->PopAction();
    }
    mOverSteer = mOverSteering ? (1.0f - k) * 0.5f + k : 0.0f;
    if (bAiControl)
        return;
    mControls.nos = nos;
    const float s = mSteerRight - mSteerLeft;
    mControls.overSteer = mOverSteerRight - mOverSteerLeft + (s > 0.0f ? mOverSteer : -mOverSteer);
    mControls.gas = DeadZone(mGasButton);
    mControls.brake = DeadZone(mBrakeButton);
    DoShifting(shift);
    const IChassis *chassis = Behavior::GetOwner()->Find<IChassis>();
    mControls.steering = chassis && chassis->IsSlotCar() ? 0.0f : s;
}

void AIVehicleHuman::DoShifting(int shift) {
    // An automatic gearbox shifts by itself.
    if (shift == 0 || !mTransmission || IsAutomaticShift())
        return;
    GoToGear(static_cast<GearID>(mTransmission->GetGear() + shift));
}

void AIVehicleHuman::GoToGear(GearID gear) {
    if (mTransmission && gear >= G_REVERSE && gear <= mTransmission->GetTopGear())
        mTransmission->Shift(gear);
}

/*
 * Turns a player's controller actions into car controls, and hands the car to the racer AI when AI
 * control is on. FetchInput drains the action queue through ApplyAction, which mostly latches
 * button values; it then writes pedals and nitrous, runs the shifting and reverse rules, and
 * passes the steering through the driver aids. OnTaskSimulate lays forced stops over the result,
 * while Update handles navigation, the wrong-way flag and the drive gates. Head start, drag shift
 * and automatic reverse each keep flags from call to call, so they rely on regular calls.
 */
#include "AI/common/AIVehicleHuman.hpp"

#include <cmath>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AITarget.hpp"
#include "Animation/NIS.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Database/FEOptions.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MShiftedUp.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/EEnableAIPhysics.hpp"
#include "generated/Events/EPlayerTriggeredNOS.hpp"

namespace {

// The name the player's queue reads under.
const char kQueueName[] = "InputPlayer";
// The driving configuration of a pad.
const char kDriveConfig[] = "config1";

float DeadZone(float v) {
    if (v > 1.0f - VehicleSystem::PAD_DEAD_ZONE)
        return 1.0f;
    if (v < VehicleSystem::PAD_DEAD_ZONE)
        return 0.0f;
    return v;
}

// The top speed a best-line plan is held to, metres per second.
constexpr float kBestLineTopSpeed = 277.7778f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A data-layer switch of the player's; a query that fails reads as off.
bool Enabled(int id, const IPlayer *player) {
    int value = 0;
    return player && gTheDALManager.GetInt(id, value, player->GetSettingsIndex(), -1, -1) && value != 0;
}

} // namespace

// The queue starts on port -1 and gets the player's real port in FetchInput, once there is a
// player with settings.
AIVehicleHuman::AIVehicleHuman(const BehaviorParams &bp)
    : AIVehicleRacecar(bp), IHumanAI(bp.fowner), IInputPlayer(bp.fowner), bAiControl(AIControlPlayerCar != 0),
      vMomentPosition(UMath::Vector3::kZero), fMomentRadius(0.0f), mWrongWay(false),
      mActionQ(new ActionQueue(-1, Attrib::StringToKey(kDriveConfig), kQueueName, false)), mSteerRight(0.0f),
      mSteerLeft(0.0f), mOverSteer(0.0f), mOverSteering(false), mOverSteerRight(0.0f), mOverSteerLeft(0.0f),
      mGasButton(0.0f), mBrakeButton(0.0f), mClutchButton(0.0f), mClutchKickButton(0.0f),
      mLookBackButton(0.0f), mPullBackButton(0.0f), mCameraRotInput(0.0f), mWingmanButton(0.0f),
      mTimeSinceStartWithoutGasInput(0.0f), mGasInputUsedSinceStart(false), mGaveHeadStart(false),
      mIOBlocked(false), mDriftForceTimer(0.0f), mDragAutoSteerTargetOffset(0.0f), mAutoReverse(false),
      mCompleteStopBefore(false), mBrakeReleased(false), mBrakeNotPressed(true), mDragHaveAutoShifted(false),
      mDragTimeSinceAutoShift(0.0f) {
    ResetVehicleCollisionReactions();
}

AIVehicleHuman::~AIVehicleHuman() {
    delete mActionQ;
    mActionQ = nullptr;
}

FASTMEM_CLASS_OPERATORS(AIVehicleHuman)

Behavior *AIVehicleHuman::Construct(const BehaviorParams &bp) {
    AIVehicleHuman *ai = new AIVehicleHuman(bp);
    // The class's operator new is noexcept, so a failed allocation yields null here instead of an
    // exception. A driver without its queue is given up as well, and the caller gets null.
    if (ai && !ai->mActionQ) {
        delete ai;
        return nullptr;
    }
    return ai;
}

void AIVehicleHuman::Reset() {
    AIVehicle::Reset();
    ClearInput();
}

// Button values are latched until another action changes them, so a held pedal would go on acting
// if they were not zeroed here. The flush also drops actions still waiting, which would otherwise
// set them again.
void AIVehicleHuman::ClearInput() {
    AIVehicle::ClearInput();
    mSteerRight = mSteerLeft = mOverSteer = 0.0f;
    mOverSteering = false;
    mOverSteerRight = mOverSteerLeft = 0.0f;
    mGasButton = mBrakeButton = mClutchButton = mClutchKickButton = 0.0f;
    mLookBackButton = mPullBackButton = mCameraRotInput = 0.0f;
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

// The first press of gas or brake above 0.01 decides the head start once and for all until
// StartRace: after 12 seconds of waiting it is true, after 4 seconds false, and later presses
// change nothing. Update does the counting.
void AIVehicleHuman::HeadStartCheck(float value) {
    if (!mGasInputUsedSinceStart && value > 0.01f) {
        mGasInputUsedSinceStart = true;
        mGaveHeadStart = mTimeSinceStartWithoutGasInput > 10.0f;
    }
}

// Gear steps and nitrous are only noted in shift and nos, for FetchInput to act on after the queue
// is empty. The last action wins: two shift-ups in one step move one gear, and an up followed by a
// down counts as a down.
void AIVehicleHuman::ApplyAction(int id, float value, bool playerInControl, bool cameraInControl, int &shift,
                                 bool &nos) {
    IChassis *chassis = GetSuspension();
    const bool slotCar = chassis && chassis->IsSlotCar();
    IPlayer *player = GetIOwner()->GetPlayer();
    switch (id) {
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
    case GAMEACTION_TURNLEFT:
    case GAMEACTION_TURNRIGHT:
        if (chassis)
            chassis->ChangeSlot(id == GAMEACTION_TURNLEFT);
        break;
    case GAMEACTION_GAS:
    case GAMEACTION_GAS_SLOTCAR:
        // A slot car takes its gas from its own action only.
        if (slotCar == (id == GAMEACTION_GAS_SLOTCAR)) {
            mGasButton = value;
            HeadStartCheck(value);
        }
        break;
    case GAMEACTION_BRAKE:
        mBrakeButton = value;
        HeadStartCheck(value);
        break;
    case GAMEACTION_HANDBRAKE:
        // Written straight to the control, unlike gas and brake, so it needs its own test that the
        // player is driving.
        if (playerInControl)
            SetControlHandBrake(value > 0.0f ? value : 0.0f);
        break;
    case GAMEACTION_GAMEBREAKER:
        if (playerInControl && cameraInControl && Enabled(INT_IS_SPEED_BREAKER_ENABLED, player))
            player->ToggleGameBreaker();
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
        // Relies on the six action ids and the forward gears both being numbered in sequence:
        // third is G_FIRST + 2. Direct gear choices go to GoToGear without the checks that
        // DoShifting makes.
        GoToGear(static_cast<GearID>(G_FIRST + (id - GAMEACTION_SHIFTFIRST)));
        break;
    case GAMEACTION_SHIFTNEUTRAL:
        GoToGear(G_NEUTRAL);
        break;
    case GAMEACTION_SHIFTREVERSE:
        GoToGear(G_REVERSE);
        break;
    case GAMEACTION_NOS:
        // With the option off nos keeps the false it starts each fetch with. So does a fetch
        // without a nitrous action, which therefore switches nitrous off.
        if (Enabled(INT_IS_NOS_ENABLED, player))
            nos = value > 0.1f;
        break;
    case GAMEACTION_RESET:
        if (playerInControl && cameraInControl && mVehicle && !mVehicle->IsStaging() &&
            mVehicle->GetSpeed() < 1.0f)
            ResetVehicle();
        break;
    case GAMEACTION_CLUTCH:
        mClutchButton = value;
        SetControlClutch(value);
        break;
    case GAMEACTION_CLUTCH_KICK:
        mClutchKickButton = value;
        SetClutchKick(value);
        break;
    case CAMERAACTION_CHANGE:
        if (PlayerSettings *settings = player ? player->GetSettings() : nullptr)
            settings->ScrollDriveCam(1);
        break;
    case CAMERAACTION_LOOKBACK:
        mLookBackButton = value;
        break;
    case CAMERAACTION_PULLBACK:
        // Once on, the next action turns it off whatever value that action carries.
        mPullBackButton = mPullBackButton > 0.0f ? 0.0f : value;
        break;
    case CAMERAACTION_ROT_LEFT:
        // Both directions share one signed value, so the later of two opposite actions replaces
        // the earlier one.
        mCameraRotInput = -value;
        break;
    case CAMERAACTION_ROT_RIGHT:
        mCameraRotInput = value;
        break;
    default:
        break;
    }
}

void AIVehicleHuman::FetchInput() {
    if (!mActionQ)
        return;
    // Only the queue is emptied while input is blocked; the latched buttons and the controls keep
    // their last values unless ClearInput is called.
    if (mIOBlocked) {
        mActionQ->Flush();
        return;
    }
    if (INIS::mInstance && !INIS::mInstance->GetDrawHud()) {
        ClearInput();
        return;
    }
    // Held buttons are dropped and the brake is applied in full, so that nothing the player
    // presses can work against a forced stop.
    if (mVehicle && mVehicle->GetForceStop()) {
        ClearInput();
        SetControlBrake(1.0f);
        return;
    }
    IPlayer *player = GetIOwner()->GetPlayer();
    PlayerSettings *settings = player ? player->GetSettings() : nullptr;
    if (!settings) {
        mActionQ->SetPort(-1);
        mActionQ->SetConfig(0, kQueueName);
        return;
    }
    ISteeringWheel *wheel = player->GetSteeringDevice();
    const bool wheelConnected = wheel && wheel->IsConnected();
    if (mActionQ->GetPort() != player->GetControllerPort())
        mActionQ->SetPort(player->GetControllerPort());
    // Set on each fetch, so a changed setting or a wheel being plugged in or pulled out takes
    // effect at the next step.
    mActionQ->SetConfig(settings->GetControllerAttribs(PlayerSettings::CA_DRIVING, wheelConnected),
                        kQueueName);
    mActionQ->Enable(Sim::IsInputEnabled());

    const bool playerInControl = !bAiControl;
    // Actions that need the ordinary driving view, such as the vehicle reset, are refused during a
    // cinematic moment or while the first camera mover is of another type.
    bool cameraInControl = !gCinematicMomementCamera;
    if (const View *view = View::GetView(EVIEW_PLAYER1))
        if (!view->CameraMoverList.IsEmpty() && view->CameraMoverList.GetHead()->GetType() != CM_DRIVE_CUBIC)
            cameraInControl = false;

    int shift = 0;
    bool nos = false;
    const float v = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    const float k = std::fmin(std::fabs(v) * 0.01f, 1.0f);
    // The queue is drained under AI control too, so that camera buttons still work and old presses
    // do not wait for the player's return.
    while (!mActionQ->IsEmpty()) {
        ActionRef a = mActionQ->GetAction();
        if (a.IsValid())
            ApplyAction(a->id, a->data, playerInControl, cameraInControl, shift, nos);
        else
            ApplyAction(0, 0.0f, playerInControl, cameraInControl, shift, nos);
        mActionQ->PopAction();
    }
    // Grows from 0.5 at rest to 1 at a speed of 100: at 50, k is 0.5 and the result 0.75. It is
    // worked out after the loop because an action there may switch mOverSteering.
    mOverSteer = mOverSteering ? (1.0f - k) * 0.5f + k : 0.0f;
    // From here on the controls are written, which would overwrite what the AI has set.
    if (bAiControl)
        return;

    // The event marks the moment nitrous comes on, so the control's old value must be read before
    // SetControlNOS replaces it.
    if (!GetControlNOS() && nos)
        EPlayerTriggeredNOS::Create(GetIOwner()->GetInstanceHandle());
    SetControlNOS(nos);
    float s = mSteerRight - mSteerLeft;
    // The button's oversteer takes the side of the raw steering, before the aids alter it: with
    // mOverSteer at 0.75, s = 0.3 adds 0.75, while a negative s subtracts it.
    SetControlOverSteer(mOverSteerRight - mOverSteerLeft + (s > 0.0f ? mOverSteer : -mOverSteer));
    const float gas = DeadZone(mGasButton);
    const float brake = DeadZone(mBrakeButton);
    // The pedals have to be set before DoAutoReverse, which may swap them when the car is in
    // reverse.
    SetControlGas(gas);
    SetControlBrake(brake);
    DoShifting(shift);
    if (!(wheelConnected && !IsAutomaticShift()))
        DoAutoReverse(gas, brake);
    IChassis *chassis = GetSuspension();
    if (chassis && chassis->IsRacelineAssistOn() && !mWrongWay)
        s = SteeringAIAssisted_RaceLine(s);
    DoAutoBraking(gas, brake, mClutchButton);
    if (mVehicle && mVehicle->GetDriverStyle() == STYLE_HIGH_SPEED)
        s = SteeringAIAssisted_TrackBoundaries(s);
    // Comes after the aids so that nothing they add can steer a car that runs in a slot.
    if (chassis && chassis->IsSlotCar())
        s = 0.0f;
    SetControlSteering(s);
}

void AIVehicleHuman::OnTaskSimulate(float dT) {
    AIVehicle::OnTaskSimulate(dT);
    if (mVehicle) {
        // Only the low eight bits count. Each set bit adds its effect, and any non-zero value
        // clears the input: 0x6 gives half brake and also zeroes both velocities.
        const int f = static_cast<unsigned char>(mVehicle->GetForceStop());
        if (f != 0) {
            ClearInput();
            if ((f & 0x10) || (f & 0x1))
                SetControlBrake(1.0f);
            // Coasting is applied last among the brake bits, so it wins.
            if (f & 0x4)
                SetControlBrake(0.5f);
            if (f & 0x2)
                if (IRigidBody *body = GetIOwner()->GetRigidBody()) {
                    body->SetLinearVelocity(UMath::Vector3::kZero);
                    body->SetAngularVelocity(UMath::Vector3::kZero);
                }
        }
    }
    int online = 0;
    IChassis *chassis = GetSuspension();
    // A failed query counts as offline, so the automatic reset stays limited to online events.
    if (gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1) && online != 0 && chassis &&
        chassis->IsStaticResetCondition())
        ResetVehicle();
}

void AIVehicleHuman::TrackGates(float dT) {
    if (mDriveGates.empty())
        return;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return;
    const UMath::Vector3 &p = body->GetPosition();
    const driveline::road_gate &g = mDriveGates[0];
    const driveline::math::vector_2<float> d(p.x - g.position.x, p.z - g.position.y);
    // Distance along the gate's own axis, measured from its position; the gate's y holds world z.
    // With leftline -6 and rightline 6, t = 3 gives f = 9 / 12 = 0.75. A gate of almost no width
    // is left out above the division.
    const float t = g.direction.x * d.x + g.direction.y * d.y;
    const float w = g.rightline - g.leftline;
    if (std::fabs(w) < 0.00001f)
        return;
    const float f = Clamp((t - g.leftline) / w, 0.0f, 1.0f);
    SetTargetLineOffset(f);
    SetTargetLineOffsetForce(1.0f);
    SetDynamicGateCount(6);
    const int n = static_cast<int>(mDriveGates.size()) < 6 ? static_cast<int>(mDriveGates.size()) : 6;
    for (int i = 0; i < n; ++i) {
        driveline::road_gate &h = mDriveGates[i];
        const float at = h.leftline + (h.rightline - h.leftline) * f;
        // Each gate's crossing point drifts towards the car's own fraction of the width, faster
        // the further ahead it is. Gate 0 does not move; at dT = 0.1 gate 5 closes 5 * 0.009 = 4.5
        // percent of its gap.
        h.cross += (at - h.cross) * static_cast<float>(i) * (0.09f * dT);
    }
}

void AIVehicleHuman::Update(float dT) {
    if (!mGasInputUsedSinceStart)
        mTimeSinceStartWithoutGasInput += dT;
    // Stands before the AI branch so that the flag is kept up to date in both modes.
    UpdateWrongWay();
    if (bAiControl) {
        AIVehicleRacecar::Update(dT);
        return;
    }
    TrackGates(dT);
    // Calls past AIVehicleRacecar on purpose of control: its Update runs only in the AI branch
    // above.
    AIPerpVehicle::Update(dT);
    const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    const GRacerInfo *racer = GetRacerInfo();
    const bool parked = speed < 5.0f && GetControlGas() < 0.000001f;
    const bool staging = racer && (racer->GetState() == GRacerInfo::kState_PreStaging ||
                                   racer->GetState() == GRacerInfo::kState_PostStaging);
    SetSpeedLevel(parked || staging ? 0.0f : 1.0f);
    DoEarlyDragRaceAutoShift(dT);
    if (IVehicleAI *ai = mVehicle ? mVehicle->GetAIVehiclePtr() : nullptr) {
        ai->CheckOffPath(true);
        ai->UpdateNavPos(200.0f, UMath::Vector3::kZero, dT);
    }
    WRoadNav *nav = GetDriveToNav();
    if (!nav)
        return;
    const GRaceStatus *status = GRaceStatus::fObj;
    // Outside an active race no path is looked for. In a play mode other than racing, having a
    // status object is enough.
    const bool quiet =
        !status || (status->GetPlayMode() == GRaceStatus::kPlayMode_Racing && !status->GetActivelyRacing());
    const AITarget *target = GetTarget();
    // A search starts only when the nav has no path yet and none is being found, so a running
    // search is not begun again on each update.
    if (!quiet && nav->GetNavType() != WRoadNav::kTypePath && !nav->FindingPath() && nav->IsValid() &&
        target && target->IsValid())
        nav->FindPath(&target->GetPosition(), &target->GetDirection(), nullptr);
    nav->SetLaneType(WRoadNav::kLaneRacing);
}

void AIVehicleHuman::UpdateWrongWay() {
    // Cleared first, so that each early return below leaves the car facing the right way.
    mWrongWay = false;
    if (!mVehicle || mVehicle->GetPhysicsMode() != PHYSICS_MODE_SIMULATED || mVehicle->IsAnimating() ||
        mVehicle->IsStaging())
        return;
    GRaceStatus *status = GRaceStatus::fObj;
    ISimable *owner = GetIOwner();
    if (!status || status->GetPlayMode() != GRaceStatus::kPlayMode_Racing || !owner->IsPlayer() ||
        !GetDriveToNav())
        return;
    const GRacerInfo *racer = status->GetRacerInfo(owner);
    if (!racer || racer->GetState() != GRacerInfo::kState_Racing)
        return;
    UMath::Vector3 heading(0.0f, 0.0f, 1.0f);
    mVehicle->ComputeHeading(&heading);
    // A temporary nav is placed at the car, which leaves the driver's own nav untouched.
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.SetPathType(WRoadNav::kPathPlayer);
    nav.SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
    nav.SetTrafficFilter(false);
    nav.SetDecisionFilter(false);
    nav.SetLaneType(WRoadNav::kLaneRacing);
    nav.InitAtPoint(mVehicle->GetPosition(), heading, false, 1.0f);
    const WRoadSegment *segment = nav.IsValid() ? nav.GetSegment() : nullptr;
    // Segments that are not part of the race never raise the flag.
    if (!segment || !segment->IsInRace())
        return;
    const UMath::Vector3 &f = nav.GetForwardVector();
    // A negative dot product means more than 90 degrees between the car and the nav's forward
    // vector: heading (0, 0, 1) against (0, 0, -1) gives -1 and sets the flag.
    mWrongWay = f.x * heading.x + f.y * heading.y + f.z * heading.z < 0.0f;
}

void AIVehicleHuman::ResetVehicle() {
    if (IResetable *reset = GetIOwner()->QueryInterface<IResetable>()) {
        reset->ResetVehicle(true);
        CameraAI::Reset();
    }
}

// Leaves one speed for each point of the best line, or an empty list without a race line. Points
// that no range covers keep 0, and the cap of 277.7778 m/s equals 1000 km/h.
void AIVehicleHuman::CalculateBestLineSpeeds() {
    mBestLineSpeeds.clear();
    const WRaceLine *line = WRaceLine::s_instance;
    if (!line)
        return;
    const WRaceLinePointVector &points = line->m_racing_line_best;
    mBestLineSpeeds.resize(points.size(), 0.0f);
    if (points.empty())
        return;
    // The ranges' lengths come from the line's file: the working arrays are
    // sized for the longest one rather than a fixed window.
    const std::vector<corner_line_range> &ranges = line->m_corner_line_ranges;
    int longest = 0;
    for (const corner_line_range &r : ranges)
        longest = r.count > longest ? r.count : longest;
    const int n = static_cast<int>(points.size());
    // A range is held to one lap of the points, here and in count below, so the reserved work
    // space is long enough for each solve.
    if (longest > n)
        longest = n;
    driveline::speed_work<jyx_acceleration_model> work;
    work.reserve(longest);
    const jyx_acceleration_model model(mAIHandlingStats, 1.0f, 1.0f, 1.0f);
    for (const corner_line_range &r : ranges) {
        // A direction needs two points, and a start outside the line would index past the array.
        if (r.start < 0 || r.start >= n || r.count < 2)
            continue;
        const int count = r.count < n ? r.count : n;
        const best_line_point_source src{points, line->m_height_best, r.start, count};
        best_line_speed_sink sink{mBestLineSpeeds, r.start};
        const bVector2 &a = points[static_cast<std::size_t>(r.start)];
        // The line is treated as closed: with 100 points, a range starting at 99 takes its
        // direction towards point 0.
        const bVector2 &b = points[static_cast<std::size_t>((r.start + 1) % n)];
        driveline::math::vector_2<float> dir(b.x - a.x, b.y - a.y);
        const float len = std::sqrt(dir.len2());
        // Two points in the same place have no direction; a zero vector avoids dividing by almost
        // nothing.
        if (len < 1.192093e-7f)
            dir = driveline::math::vector_2<float>(0.0f, 0.0f);
        else
            dir /= len;
        driveline::solve_speed(src, sink, driveline::math::vector_2<float>(a.x, a.y), dir, 0.0f, 0.0f, false,
                               model, work);
    }
    // No plan runs past the car's top speed.
    for (float &v : mBestLineSpeeds)
        v = v > kBestLineTopSpeed ? kBestLineTopSpeed : v;
}

void AIVehicleHuman::SetAiControl(bool on) {
    // Asking for the current mode does nothing; otherwise the goal would be thrown away and the
    // event sent again.
    if (on == bAiControl)
        return;
    bAiControl = on;
    ClearGoal();
    SetGoal(UCrc32(stringhash32("AIGoalRacer")));
    if (WRoadNav *nav = GetDriveToNav())
        nav->SetPathType(on ? WRoadNav::kPathRacer : WRoadNav::kPathPlayer);
    // Brake lights forced on during AI driving must not stay lit once the player has the car.
    if (!on)
        SetForceBrakeLightsOn(false);
    EEnableAIPhysics::Create(GetIOwner()->GetInstanceHandle(), mVehicle ? mVehicle->GetSpeed() : 0.0f,
                             on ? 1u : 0u);
}

// Starts the head start count afresh. The aggression values are set after the base call, so they
// stand whatever it has chosen.
void AIVehicleHuman::StartRace(DriverStyle style) {
    AIVehicleRacecar::StartRace(style);
    mTimeSinceStartWithoutGasInput = 0.0f;
    mGasInputUsedSinceStart = false;
    mGaveHeadStart = false;
    SetBrakeAggression(1.0f);
    SetCornerAggression(1.0f);
}

// Shifting.

bool AIVehicleHuman::GoToGear(GearID desired) {
    ITransmission *box = GetTransmission();
    if (!box)
        return false;
    // Sent before the gearbox is asked, so it announces a requested upshift within the box's
    // range, not a completed one.
    if (desired > box->GetGear() && desired <= box->GetTopGear())
        MShiftedUp(GetIOwner()->GetInstanceHandle()).Send(EventSys::Hash32("Frontend"));
    if (IsAutomaticShift()) {
        ITiptronic *tiptronic = GetIOwner()->QueryInterface<ITiptronic>();
        return tiptronic && tiptronic->SportShift(desired);
    }
    return box->Shift(desired);
}

bool AIVehicleHuman::DoShifting(int dir) {
    ITransmission *box = GetTransmission();
    if (dir == 0 || !box)
        return false;
    const int current = box->GetGear();
    const int top = box->GetTopGear();
    // Holds the target between 0 and the top gear. In sixth of six, an upshift gives 6 again and
    // ends at the equality test below.
    const int target = current + dir < 0 ? 0 : (current + dir < top ? current + dir : top);
    // With automatic shifting, leaving reverse is the business of DoAutoReverse.
    if (current == G_REVERSE && IsAutomaticShift())
        return false;
    if (target == current)
        return false;
    if (mVehicle && mVehicle->IsStaging() && target >= 3)
        return false;
    // For half a second after the automatic shift into first, a shift press is dropped and cannot
    // move the car on to another gear.
    if (mDragHaveAutoShifted && mDragTimeSinceAutoShift < 0.5f)
        return false;
    if (mVehicle && mVehicle->IsDragStaging())
        return false;
    return GoToGear(static_cast<GearID>(target));
}

bool AIVehicleHuman::SetClutchKick(float kick) {
    ITransmission *box = GetTransmission();
    return box && box->DoClutchKick(kick);
}

void AIVehicleHuman::DoEarlyDragRaceAutoShift(float dT) {
    // The shift happens once per start. After it only the time runs, which DoShifting reads, until
    // the car is staging again.
    if (mDragHaveAutoShifted) {
        mDragTimeSinceAutoShift += dT;
        if (mVehicle && mVehicle->IsStaging()) {
            mDragHaveAutoShifted = false;
            mDragTimeSinceAutoShift = 0.0f;
        }
        return;
    }
    const GRacerInfo *racer = GetRacerInfo();
    ITransmission *box = GetTransmission();
    if (!racer || !mVehicle || mVehicle->GetDriverStyle() != STYLE_DRAG || !box)
        return;
    const float t = racer->GetRaceTime();
    // Helps a driver still in neutral between 3 and 3.5 seconds of race time; one who has already
    // picked a gear is left alone.
    if (t > 3.0f && t < 3.5f && box->GetGear() == G_NEUTRAL) {
        GoToGear(G_FIRST);
        mDragHaveAutoShifted = true;
    }
}

void AIVehicleHuman::DoAutoReverse(float gas, float brake) {
    ITransmission *box = GetTransmission();
    if (!box || !IsAutomaticShift())
        return;
    const float v = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    // Braking to a halt does not reverse by itself. The first call below 0.5 with the brake down
    // notes the stop, letting go sets mBrakeReleased, and the next press sets mAutoReverse and
    // shifts into reverse.
    if (box->GetGear() != G_REVERSE) {
        // A car that coasts to a stop without pedals skips the release step: mBrakeNotPressed lets
        // the first brake press select reverse.
        if (v > 0.5f && v < 0.8f && brake == 0.0f && gas == 0.0f) {
            mCompleteStopBefore = true;
            mBrakeNotPressed = true;
        }
        if (v < 0.5f && brake != 0.0f && !mCompleteStopBefore && mBrakeNotPressed) {
            mBrakeNotPressed = false;
            mCompleteStopBefore = true;
            return;
        }
        if (v < 0.5f && mCompleteStopBefore && brake == 0.0f && !mBrakeReleased) {
            mBrakeReleased = true;
            return;
        }
        if (v < 0.5f && mCompleteStopBefore && mBrakeReleased)
            mAutoReverse = true;
        // Driving off on the gas starts the whole sequence over.
        if (v > 0.5f && gas > 0.0f) {
            mAutoReverse = false;
            mBrakeNotPressed = true;
            mCompleteStopBefore = false;
            mBrakeReleased = false;
        }
        if (v < 0.5f && brake > 0.0f && gas == 0.0f && (mAutoReverse || mBrakeNotPressed))
            box->Shift(G_REVERSE);
    } else if (v > -5.0f && (brake == 0.0f || gas > 0.0f)) {
        // Leaves reverse only when nearly stopped: at -3 with the brake released it shifts to
        // first, at -8 it stays in reverse.
        box->Shift(G_FIRST);
    }
    // The gear is read again because the code above may just have changed it. In reverse the
    // pedals trade places, so the brake pedal drives backwards and the gas pedal brakes. The flags
    // let a later brake press near standstill return to reverse at once.
    if (box->GetGear() == G_REVERSE) {
        SetControlGas(brake);
        SetControlBrake(gas);
        mBrakeNotPressed = false;
        mBrakeReleased = true;
        mAutoReverse = true;
        mCompleteStopBefore = true;
    }
}

// The player's options.

template <class Command> int AIVehicleHuman::PlayerOption() const {
    IPlayer *player = GetIOwner()->GetPlayer();
    if (!player || !player->GetSettings())
        return -1;
    int value = 0;
    // The command is given the address of value, so the answer is there after HandleCommand; if
    // nothing is written, 0 is returned.
    Command command(player, &value);
    gTheDALManager.HandleCommand(&command, -1);
    return value;
}

bool AIVehicleHuman::IsAutomaticShift() const {
    if (bAiControl)
        return AIVehicle::IsAutomaticShift();
    // Settings 1 and 2 are the manual ones, and 2 adds the manual clutch. The -1 of a missing
    // player counts as automatic.
    const int t = PlayerOption<DALOptionsCommands::GetTransmission>();
    return t != 1 && t != 2;
}

bool AIVehicleHuman::IsManualClutch() const {
    return !bAiControl && PlayerOption<DALOptionsCommands::GetTransmission>() == 2;
}

int AIVehicleHuman::GetTractionControlSetting() const {
    const int v = PlayerOption<DALOptionsCommands::GetTractionControl>();
    // Turns the -1 of a missing player into 0; the two getters below do the same.
    return v < 0 ? 0 : v;
}

int AIVehicleHuman::GetStabilityManagmentSetting() const {
    const int v = PlayerOption<DALOptionsCommands::GetElectronicControl>();
    return v < 0 ? 0 : v;
}

int AIVehicleHuman::GetABSSetting() const {
    const int v = PlayerOption<DALOptionsCommands::GetABSBreaks>();
    return v < 0 ? 0 : v;
}

int AIVehicleHuman::GetDifficultySetting() const {
    const IPlayer *player = GetIOwner()->GetPlayer();
    // Stays 0 when there is no player or no settings to ask.
    int level = 0;
    if (player && player->GetSettings())
        gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, level, player->GetSettingsIndex(), -1, -1);
    return level;
}

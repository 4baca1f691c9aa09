/*
 * Runs the simulation session behind the menus. State management creates a local player on the way
 * to the active state, and time management follows the slow-motion value of the first player's
 * camera. A car is built through the vehicle factory and attached to the local player; unloading
 * finds it again through that player, so the player has to exist before a car is loaded.
 */
#include "Sim/Activities/FESimActivity.hpp"

#include "Camera/Camera.hpp"
#include "Camera/Movers/DebugCameraMovers.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Render/View.hpp"
#include "Sim/common/SimEntity.hpp"
#include "World/common/WCollisionMgr.hpp"

FESimActivity *FESimActivity::sFESimActivity = nullptr;

FESimActivity::FESimActivity()
    : Sim::Activity(3), Sim::ITimeManager(this), Sim::IStateManager(this), IVehicleCache(this),
      mVehicleList(), mInputGameState(false) {
    // The static pointer is set only while an instance exists; the destructor clears it, so users
    // have to expect null.
    sFESimActivity = this;
    mInputGameState.Install();
}

FESimActivity::~FESimActivity() {
    mInputGameState.Uninstall();
    sFESimActivity = nullptr;
}

Sim::IActivity *FESimActivity::Construct(Sim::Param) {
    FESimActivity *activity = new FESimActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

float FESimActivity::OnManageTime(float, float) {
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera *camera = view ? view->pCamera : nullptr;
    // Without a view or camera, time runs at 1.0. Other values are held between 0.01 and 1.0: 0.5
    // stays 0.5, 0.001 becomes 0.01 and 2.0 becomes 1.0.
    const float multiplier = camera ? camera->GetCurrentKey().SimTimeMultiplier : 1.0f;
    if (multiplier < 1.0f)
        return multiplier < 0.01f ? 0.01f : multiplier;
    return 1.0f;
}

Sim::State FESimActivity::OnManageState(Sim::State current) {
    if (current == Sim::STATE_NONE)
        return Sim::STATE_INITIALIZING;
    // The first call only moves on to initializing; the next one comes through here, makes the
    // player and goes active. Later calls skip this block, so no second player is made.
    if (current == Sim::STATE_INITIALIZING) {
        Sim::IEntity *entity =
            Sim::IEntity::CreateInstance(UCrc32(stringhash32("LocalPlayer")), Sim::Param());
        if (IPlayer *player = entity ? entity->QueryInterface<IPlayer>() : nullptr) {
            player->SetSettings(0);
            player->SetRenderPort(1);
        }
        DebugCarCameraMover::mVehicle = nullptr;
    }
    return Sim::STATE_ACTIVE;
}

eVehicleCacheResult FESimActivity::OnQueryVehicleCache(const IVehicle *vehicle,
                                                       const IVehicleCache *requester) const {
    // A query raised by this activity itself gets the neutral answer, as does any query while the
    // list is empty.
    if (Sim::IsSameObject(requester, static_cast<const IVehicleCache *>(this)) || mVehicleList.empty())
        return VCR_DONTCARE;
    for (IVehicle *kept : mVehicleList)
        if (kept == vehicle)
            return VCR_WANT;
    return VCR_DONTCARE;
}

void FESimActivity::LoadSimCar(const Attrib::Gen::pvehicle &attributes, RideInfo *ride,
                               Physics::Info::PerformanceMatching *matching) {
    UMath::Vector3 position(kShowroomX, 0.0f, 0.0f);
    const UMath::Vector3 heading(1.0f, 0.0f, 0.0f);
    float ground = 0.0f;
    // If no ground is found the car keeps height 0; otherwise it is placed one unit above the
    // ground, with the snap flag passed along.
    if (WCollisionMgr(0).GetWorldHeightAtPoint(position, ground, nullptr))
        position.y = ground + 1.0f;
    VehicleParams params(this, DRIVER_NONE, attributes, heading, position,
                         VPF_SNAP_TO_GROUND | VPF_CRITICAL | VPF_PHYSICS_ONLY, ride, matching);
    ISimable *car =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    if (!car)
        return;
    if (IPlayer *player = IPlayer::First(PLAYER_LOCAL))
        car->Attach(player);
    if (IInput *input = car->QueryInterface<IInput>())
        input->SetControlBrake(1.0f);
}

void FESimActivity::UnloadSimCar() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *car = player ? player->GetSimable() : nullptr;
    if (!car)
        return;
    // Kill comes last because the vehicle interface is still queried from the simable after the
    // detach.
    car->Detach(player);
    if (IVehicle *vehicle = car->QueryInterface<IVehicle>())
        vehicle->Deactivate();
    car->Kill();
}

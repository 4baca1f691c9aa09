/*
 * Puts a scripted driver's car into the world in stages and takes it out again. Spawn stores the
 * placement and makes the first attempt; each further AttemptSpawn resumes from mState. The car is
 * borrowed from the manager's stock or created, and kCharFlag_UsingStockCar records which, because
 * a stock car is handed back while ReleaseVehicle kills a created one. Unspawn, ReleaseVehicle and
 * OnDetached can call into one another, so flags and pointers are cleared before the next call.
 */
#include "Gameplay/GCharacter.hpp"

#include <cmath>

#include "Gameplay/GCharacterKeys.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bString.hpp"
#include "Physics/PVehicle.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/common/WCollisionMgr.hpp"

using namespace CharacterKeys;

GCharacter::GCharacter(uint32_t collectionKey)
    : GRuntimeInstance(collectionKey, kType), UCOM::Object(1), IAttachable(this), mSpawnPos(0.0f, 0.0f, 0.0f),
      mState(kCharState_Unspawned), mFlags(0), mCreateAttemptsMade(0), mSpawnDir(0.0f, 0.0f, 0.0f),
      mSpawnSpeed(0.0f), mTargetPos(0.0f, 0.0f, 0.0f), mVehicle(nullptr), mTargetDir(0.0f, 0.0f, 0.0f),
      mAttachments(new Sim::Attachments(this)) {}

GCharacter::~GCharacter() {
    delete mAttachments;
    mAttachments = nullptr;
}

bool GCharacter::Attach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Attach(other) : false;
}

bool GCharacter::Detach(UCOM::IUnknown *other) {
    return mAttachments ? mAttachments->Detach(other) : false;
}

bool GCharacter::IsAttached(const UCOM::IUnknown *other) const {
    return mAttachments ? mAttachments->IsAttached(other) : false;
}

void GCharacter::OnAttached(IAttachable *other) {
    if (IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr)
        mVehicle = vehicle;
}

void GCharacter::OnDetached(IAttachable *other) {
    if (IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr)
        DropVehicle(vehicle);
}

void GCharacter::DropVehicle(IVehicle *vehicle) {
    ISimable *simable = vehicle->GetSimable();
    if (IVehicleAI *ai = simable ? simable->QueryInterface<IVehicleAI>() : nullptr)
        if (WRoadNav *nav = ai->GetDriveToNav())
            nav->CancelPathFinding();
    // The flag is cleared even without a manager, so a later drop does not take another car for a
    // stock car.
    if (IsFlagSet(kCharFlag_UsingStockCar)) {
        vehicle->Deactivate();
        if (GManager *m = GManager::Get())
            m->ReleaseStockCar(simable);
        mFlags &= ~kCharFlag_UsingStockCar;
    }
    // Must be null before Unspawn runs, or Unspawn would call ReleaseVehicle and come back here
    // with the same car.
    if (vehicle == mVehicle)
        mVehicle = nullptr;
    Unspawn();
}

void GCharacter::Spawn(const UMath::Vector3 &position, const UMath::Vector3 &direction, const GMarker *target,
                       float speedMph) {
    // Lets go of an earlier car and manager link first, so a repeated Spawn starts from the
    // unspawned state.
    Unspawn();
    mSpawnPos = position;
    mSpawnDir = direction;
    mSpawnSpeed = speedMph * kMphToMps;
    mTargetPos = target ? target->mPosition : UMath::Vector3(0.0f, 0.0f, 0.0f);
    mTargetDir = target ? target->mDirection : UMath::Vector3(0.0f, 0.0f, 0.0f);
    mCreateAttemptsMade = 0;
    AttemptSpawn();
    // The result of the attempt is not checked, so a character still waiting for its model or
    // track is attached too. The flag tells Unspawn that there is a link to undo.
    if (GManager *m = GManager::Get()) {
        m->AttachCharacter(this);
        mFlags |= kCharFlag_AttachedToManager;
    }
}

// The stages are separate tests, not a switch, so one call can go from unspawned to spawned when
// the car is loaded and the ground is found. On false, mState stays at the stage that failed, and
// the next call resumes there with the car it already has.
bool GCharacter::AttemptSpawn() {
    GManager *manager = GManager::Get();
    if (mState == kCharState_Unspawned) {
        const auto *type = static_cast<const bPtr32<const char> *>(GetAttributePointer(kCarType, 0));
        const char *carType = type ? type->get() : nullptr;
        const bool cop = carType && bStrCmp(carType, kCopCarType) == 0;
        if (SkipFE && ((cop && SkipFEDisableCops) || (!cop && SkipFEDisableTraffic)))
            return false;
        const DriverClass driver = cop ? DRIVER_NONE : DRIVER_TRAFFIC;
        ISimable *car = manager ? manager->GetStockCar(carType) : nullptr;
        if (car) {
            mFlags |= kCharFlag_UsingStockCar;
        } else {
            const Attrib::Gen::pvehicle attributes(Attrib::StringToKey(carType));
            VehicleParams params(nullptr, driver, attributes, mSpawnDir, mSpawnPos, 0);
            car = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
                UCrc32(stringhash32("PVehicle")), params);
            // When creation fails too, a random emergency car stands in, whatever type was asked
            // for. It is flagged so that it goes back to the stock.
            if (!car && manager && (car = manager->GetRandomEmergencyStockCar()))
                mFlags |= kCharFlag_UsingStockCar;
        }
        IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
        IAttachable *attachable = car ? car->QueryInterface<IAttachable>() : nullptr;
        if (!vehicle) {
            mFlags &= ~kCharFlag_UsingStockCar;
            return false;
        }
        if (attachable)
            Attach(attachable);
        // Set here as well as in OnAttached, because a car without IAttachable does not go through
        // Attach.
        mVehicle = vehicle;
        vehicle->SetDriverClass(driver);
        mState = kCharState_Spawning_WaitingForModel;
    }
    if (mState == kCharState_Spawning_WaitingForModel) {
        if (mVehicle && mVehicle->IsLoading() && !GetFlag(kSkipModelWait))
            return false;
        mState = kCharState_Spawning_WaitingForTrack;
    }
    if (mState == kCharState_Spawning_WaitingForTrack) {
        float height = 0.0f;
        // Only the success of the height query matters; the height itself is not read. Until it
        // succeeds the car is neither activated nor placed.
        if (!mVehicle || !WCollisionMgr(0).GetWorldHeightAtPointRigorous(mSpawnPos, height, nullptr))
            return false;
        ISimable *simable = mVehicle->GetSimable();
        if (IVehicleAI *ai = simable ? simable->QueryInterface<IVehicleAI>() : nullptr)
            if (WRoadNav *nav = ai->GetDriveToNav()) {
                nav->DetermineVehicleHalfWidth();
                nav->ResetCookieTrail();
            }
        mVehicle->Activate();
        mVehicle->SetVehicleOnGround(mSpawnPos, mSpawnDir, true);
        // A speed of zero skips both SetSpeed and the message. The message takes mph, so the
        // stored speed is converted back.
        if (mSpawnSpeed > 0.0f) {
            mVehicle->SetSpeed(mSpawnSpeed);
            const float mph = mSpawnSpeed * kMpsToMph;
            MSetTrafficSpeed speed(mph, mph, 1);
            if (simable)
                speed.SetID(simable->GetWorldID());
            speed.Post(EventSys::Hash32("AIAction"));
        }
        mState = kCharState_Spawned;
    }
    return mState == kCharState_Spawned;
}

bool GCharacter::Unspawn() {
    if (IsFlagSet(kCharFlag_AttachedToManager)) {
        // Cleared before the call, so the nested Unspawn made by DropVehicle does not detach a
        // second time.
        mFlags &= ~kCharFlag_AttachedToManager;
        if (GManager *m = GManager::Get())
            m->DetachCharacter(this);
    }
    if (mVehicle)
        ReleaseVehicle();
    mState = kCharState_Unspawned;
    return true;
}

void GCharacter::ReleaseVehicle() {
    if (!mVehicle)
        return;
    ISimable *simable = mVehicle->GetSimable();
    // Decided before the car is dropped, because DropVehicle clears the stock flag. Read
    // afterwards, a returned stock car would look like a created one and be killed.
    ISimable *kill = IsFlagSet(kCharFlag_UsingStockCar) ? nullptr : simable;
    IAttachable *attachable = simable ? simable->QueryInterface<IAttachable>() : nullptr;
    if (attachable && IsAttached(attachable))
        Detach(attachable);
    // A car without an attachment list is let go here.
    if (mVehicle)
        DropVehicle(mVehicle);
    if (kill)
        kill->Kill();
}

// A character still spawning goes at once. A spawned one goes if its car has been offscreen for
// any time; otherwise it is only marked, and a later call has to find the car out of view.
// IsSpawned stays true meanwhile.
void GCharacter::UnspawnWhenOffscreen() {
    switch (mState) {
    case kCharState_Spawning_WaitingForModel:
    case kCharState_Spawning_WaitingForTrack:
        Unspawn();
        break;
    case kCharState_Spawned:
    case kCharState_Unspawning_WaitingUntilOffscreen:
        if (mVehicle && mVehicle->GetOffscreenTime() > 0.0f)
            Unspawn();
        else
            mState = kCharState_Unspawning_WaitingUntilOffscreen;
        break;
    default:
        break;
    }
}

// With no human racer to compare against, the offscreen time alone decides. Otherwise one human
// who is near, or not moving away, is enough to keep the character.
bool GCharacter::IsNoLongerUseful() const {
    if (!IsSpawned() || !mVehicle || mVehicle->GetOffscreenTime() < kOffscreenTime)
        return false;
    const ISimable *mine = mVehicle->GetSimable();
    if (!mine)
        return false;
    const UMath::Vector3 &here = mine->GetPosition();
    for (IVehicle *v : IVehicle::GetList(VEHICLE_RACERS)) {
        if (!v || v->GetDriverClass() != DRIVER_HUMAN)
            continue;
        const ISimable *s = v->GetSimable();
        const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
        if (!body)
            continue;
        const UMath::Vector3 &there = s->GetPosition();
        // Points from the human to this car, so the dot product below, divided by the distance, is
        // the human's closing speed. With the car 100 units ahead on x, a velocity of 10 along x
        // gives 1000 / 100 = 10 and keeps the character, while -10 lets the loop go on. Standing
        // still gives 0 and keeps it too.
        const UMath::Vector3 to(here.x - there.x, here.y - there.y, here.z - there.z);
        const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (distance < kUsefulDistance)
            return false;
        UMath::Vector3 velocity;
        s->GetLinearVelocity(velocity);
        if ((velocity.x * to.x + velocity.y * to.y + velocity.z * to.z) / distance >= 0.0f)
            return false;
    }
    return true;
}

uint32_t GCharacter::GetName() const {
    const auto *name = static_cast<const bPtr32<const char> *>(GetAttributePointer(kRacerName, 0));
    const char *text = name ? name->get() : nullptr;
    // An empty name counts as no name.
    return text && *text ? bStringHash(text) : 0;
}

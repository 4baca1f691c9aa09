/*
 * Runs the track-side and showcase cameras, which both follow the car of the view's player. The
 * shared base holds the player, vehicle, world reference and anchor; each derived action acquires
 * the car, fills the anchor and only then builds its mover on it. Every Update acquires the car
 * again, so a player who changes cars is followed, and then feeds the anchor. Detach notices clear
 * the pointers, and an action without a player stops feeding its anchor.
 */
#include "Camera/Actions/CDActionTrackCar.hpp"

#include "Camera/Camera.hpp"
#include "Camera/Movers/ShowcaseCameraMover.hpp"
#include "Camera/Movers/TrackCarCameraMover.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "World/WorldConnFrame.hpp"

#include <cmath>

namespace {

template <class I> I *Of(const IVehicle *vehicle) {
    return vehicle ? vehicle->QueryInterface<I>() : nullptr;
}

} // namespace

// Picks the showcase camera's side from where the opponent is. It is false without a race, without
// both a ranked player and a ranked opponent, or when they are more than 6 units apart on the
// ground plane. With several opponents, the last one in the list counts.
bool IsRightSide() {
    GRaceStatus *race = GRaceStatus::fObj;
    if (!race)
        return false;
    int playerRank = 0, opponentRank = 0;
    UMath::Vector3 playerHeading(0.0f, 0.0f, 0.0f), playerPos(0.0f, 0.0f, 0.0f),
        opponentPos(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < race->GetNumRacers(); ++i) {
        const GRacerInfo *r = race->GetRacerInfo(i);
        const ISimable *s = r ? r->GetSimable() : nullptr;
        if (!s)
            continue;
        UMath::Matrix4 t;
        s->GetTransform(t);
        UMath::Vector3 v;
        s->GetLinearVelocity(v);
        const float v2 = v.x * v.x + v.y * v.y + v.z * v.z;
        UMath::Vector3 heading(t.v0.x, t.v0.y, t.v0.z);
        // Above a speed of about 0.32 the direction of travel replaces the car's facing; below
        // that, dividing by the speed would give an unsteady heading.
        if (v2 > 0.1f) {
            const float l = std::sqrt(v2);
            heading = UMath::Vector3(v.x / l, v.y / l, v.z / l);
        }
        const UMath::Vector3 position(t.v3.x, t.v3.y, t.v3.z);
        if (s->IsPlayer()) {
            playerRank = r->GetRanking();
            playerHeading = heading;
            playerPos = position;
        } else {
            opponentRank = r->GetRanking();
            opponentPos = position;
        }
    }
    if (playerRank == 0 || opponentRank == 0)
        return false;
    UMath::Vector3 d(opponentPos.x - playerPos.x, 0.0f, opponentPos.z - playerPos.z);
    const float d2 = d.x * d.x + d.z * d.z;
    // Compares squared distances, with 36 as 6 squared; the zero case is refused because l divides
    // below.
    if (d2 > 36.0f || d2 <= 0.0f)
        return false;
    const float l = std::sqrt(d2);
    // (0, 1, 0) x heading
    const UMath::Vector3 side(playerHeading.z, 0.0f, -playerHeading.x);
    // Positive when the opponent is on the side axis's side. With heading (0, 0, 1) the axis is
    // (1, 0, 0); an opponent offset by (3, 0, 4) is 5 away and gives 0.6, so a leading player gets
    // true and a second-placed one false.
    const float dot = (d.x * side.x + d.z * side.z) / l;
    if (playerRank == 1)
        return dot > 0.0f;
    if (playerRank == 2)
        return dot < 0.0f;
    return false;
}

// ---- the shared part ----

IPlayer *CDActionCarFollow::PlayerWithCar(CameraAI::Director *director) {
    if (!director)
        return nullptr;
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        if (player->GetRenderPort() != director->GetViewID())
            continue;
        ISimable *car = player->GetSimable();
        // The first player on this view settles it: settings, a car and a nonzero world ID are all
        // required, and no later player is tried.
        return player->GetSettings() && car && car->GetWorldID() ? player : nullptr;
    }
    return nullptr;
}

// Does not acquire the car itself; the derived constructors do, as each chooses whether the top
// speed is wanted.
CDActionCarFollow::CDActionCarFollow(CameraAI::Director *director, IPlayer *player)
    : mPlayer(player), mPlayerObject(player ? player->GetOwner() : nullptr), mViewID(director->GetViewID()) {
    mAttachments = new Sim::Attachments(this);
    if (player)
        mAttachments->Attach(player);
    mAnchor = new CameraAnchor;
}

// Derived destructors have already deleted their movers, so nothing built on the anchor outlives
// it. Detaching comes before the deletes because OnDetached can write to the anchor.
CDActionCarFollow::~CDActionCarFollow() {
    if (mPlayer)
        mAttachments->Detach(mPlayer);
    if (mVehicle)
        mAttachments->Detach(mVehicle);
    delete mAnchor;
    delete mAttachments;
}

void CDActionCarFollow::OnDetached(IAttachable *other) {
    // Compares the objects noted at attach time, so the stored player and vehicle pointers are not
    // called while one of them is going away.
    const UCOM::Object *object = other ? other->GetOwner() : nullptr;
    if (object == mPlayerObject) {
        mPlayer = nullptr;
        mPlayerObject = nullptr;
    }
    if (mVehicle && object == mVehicleObject)
        OnCarDetached();
}

void CDActionCarFollow::OnCarDetached() {
    if (mTarget.GetMatrix())
        mTarget.Set(0);
    mAnchor->mWorldID = 0;
    mVehicle = nullptr;
    mVehicleObject = nullptr;
}

// Leaves mTarget and the anchor's world ID alone; AquireCar overwrites them when it finds the next
// car. The pointers are cleared before Detach so that OnDetached does not also run OnCarDetached.
void CDActionCarFollow::ReleaseCar() {
    if (!mVehicle)
        return;
    IVehicle *v = mVehicle;
    mVehicle = nullptr;
    mVehicleObject = nullptr;
    Detach(v);
}

void CDActionCarFollow::AquireCar(bool topSpeed) {
    if (!mPlayer)
        return;
    ISimable *s = mPlayer->GetSimable();
    // The usual per-frame exit: the player still has the same car.
    if (mVehicle && Sim::IsSameObject(s, mVehicle))
        return;
    ReleaseCar();
    if (!s)
        return;
    mTarget.Set(s->GetWorldID());
    // With no matrix for the car yet, mVehicle stays null, so the next call tries again.
    if (!mTarget.GetMatrix())
        return;
    IVehicle *v = s->QueryInterface<IVehicle>();
    if (!v)
        return;
    mVehicle = v;
    mVehicleObject = v->GetOwner();
    Attach(v);
    mAnchor->mWorldID = mTarget.GetWorldID();
    if (topSpeed)
        if (ITransmission *t = Of<ITransmission>(v))
            mAnchor->mTopSpeed = t->GetMaxSpeedometer();
}

// Moves only the matrix's translation; its rotation stays. A vehicle that is null, or has no
// collision or rigid body, leaves the matrix as it was. With keepLateral false, a centre at (0.2,
// 0.1, 0.3) is used as (0, 0.1, 0.3).
void CDActionCarFollow::ToCenterOfGravity(const IVehicle *vehicle, bMatrix4 &matrix, bool keepLateral) {
    const ICollisionBody *collision = Of<ICollisionBody>(vehicle);
    const ISimable *s = vehicle ? vehicle->GetSimable() : nullptr;
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!collision || !body)
        return;
    UMath::Vector3 local = collision->GetCenterOfGravity();
    if (!keepLateral)
        local.x = 0.0f;
    body->ConvertLocalToWorld(local, false);
    const UMath::Vector3 &at = body->GetPosition();
    // The body's position is added by hand after the conversion, and the sum is then put into the
    // coordinates that the camera matrix uses.
    const bVector3 p =
        WorldConn::ToPresentation(UMath::Vector3(local.x + at.x, local.y + at.y, local.z + at.z));
    matrix.v3 = bVector4(p.x, p.y, p.z, 1.0f);
}

// Reads velocity and acceleration through mTarget without a test, so call it only after mTarget
// has given a matrix.
void CDActionCarFollow::FeedAnchor(float dt, const bMatrix4 &matrix) {
    mAnchor->Update(dt, matrix, *mTarget.GetVelocity(), *mTarget.GetAcceleration());
}

// ---- track-side ----

FASTMEM_CLASS_OPERATORS(CDActionTrackCar)

CameraAI::Action *CDActionTrackCar::Construct(CameraAI::Director *director) {
    IPlayer *player = PlayerWithCar(director);
    return player ? new CDActionTrackCar(director, player) : nullptr;
}

CDActionTrackCar::CDActionTrackCar(CameraAI::Director *director, IPlayer *player)
    : CDActionCarFollow(director, player) {
    AquireCar(true);
    if (const bMatrix4 *m = mTarget.GetMatrix()) {
        bMatrix4 matrix = *m;
        ToCenterOfGravity(mVehicle, matrix, true);
        // A zero time step gives the anchor a starting pose before the mover is built and reset.
        FeedAnchor(0.0f, matrix);
    }
    mMover = new TrackCarCameraMover(mViewID, mAnchor, false);
    mMover->ResetState();
}

CDActionTrackCar::~CDActionTrackCar() {
    delete mMover;
    mMover = nullptr;
}

Attrib::StringKey CDActionTrackCar::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionTrackCar");
    return key;
}

CameraMover *CDActionTrackCar::GetMover() {
    return mMover;
}

void CDActionTrackCar::Update(float dt) {
    // The player has detached, so the car is let go and the anchor keeps its last pose.
    if (!mPlayer) {
        ReleaseCar();
        return;
    }
    AquireCar(true);
    GRaceStatus *race = GRaceStatus::fObj;
    const GRacerInfo *racer = race ? race->GetRacerInfo(mPlayer->GetSimable()) : nullptr;
    // Set before the matrix test, so the flag stays current even while the car has no matrix.
    // Without a race or a racer entry it is false.
    mAnchor->mIsVehicleTotaled = racer && racer->IsFlagSet(GRacerInfo::kFlag_Crashing);
    const bMatrix4 *m = mTarget.GetMatrix();
    if (!m)
        return;
    const IChassis *chassis = Of<IChassis>(mVehicle);
    // One wheel on the ground is enough; a vehicle without a chassis counts as airborne.
    mAnchor->mIsTouchingGround = chassis && chassis->GetNumWheelsOnGround() > 0;
    FeedAnchor(dt, *m);
}

// ---- showcase ----

FASTMEM_CLASS_OPERATORS(CDActionShowcase)

CameraAI::Action *CDActionShowcase::Construct(CameraAI::Director *director) {
    IPlayer *player = PlayerWithCar(director);
    return player ? new CDActionShowcase(director, player) : nullptr;
}

CDActionShowcase::CDActionShowcase(CameraAI::Director *director, IPlayer *player)
    : CDActionCarFollow(director, player) {
    AquireCar(false);
    if (const bMatrix4 *m = mTarget.GetMatrix()) {
        bMatrix4 matrix = *m;
        ToCenterOfGravity(mVehicle, matrix, true);
        FeedAnchor(0.0f, matrix);
    }
    // The side is chosen once, here, so the view does not swap sides when the cars change places
    // during the shot.
    mMover = new ShowcaseCameraMover(mViewID, mAnchor, IsRightSide());
    mMover->ResetState();
}

CDActionShowcase::~CDActionShowcase() {
    delete mMover;
    mMover = nullptr;
}

Attrib::StringKey CDActionShowcase::GetName() const {
    static const Attrib::StringKey key = CameraAI::ActionKey("CDActionShowcase");
    return key;
}

CameraMover *CDActionShowcase::GetMover() {
    return mMover;
}

void CDActionShowcase::Update(float dt) {
    if (!mPlayer) {
        ReleaseCar();
        return;
    }
    AquireCar(false);
    const bMatrix4 *m = mTarget.GetMatrix();
    if (!m)
        return;
    bMatrix4 matrix = *m;
    // The sideways offset is dropped, so a centre of gravity off the car's middle line does not
    // shift the anchor to one side.
    ToCenterOfGravity(mVehicle, matrix, false);
    FeedAnchor(dt, matrix);
}

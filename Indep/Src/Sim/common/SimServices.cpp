// The simulation's services: input pause, the tracked player cameras, the
// streaming focus, the scratch workspace, the rigid-body budget and the
// counts of local players and player views.

#include <cmath>

#include "Camera/Camera.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IFeedback.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IDisposable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSystem.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WGrid.hpp"

namespace {

constexpr unsigned int kRigidBodyLimit = 52;
constexpr unsigned int kSimpleBodyLimit = 72;

// Measures over x, y and z alone; the fourth component of b is a weight left to the caller.
float Distance(const UMath::Vector3 &a, const UMath::Vector4 &b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The first mover's camera of a view, as a simulation point with weight 1.
bool FetchCamera(int view, UMath::Vector4 &camera, uint32_t &target) {
    // True means the view has a mover, not that both outputs were written: without a camera or an
    // anchor the matching output keeps the caller's value.
    View *v = View::GetView(view);
    CameraMover *mover = v ? v->GetFirstCameraMover() : nullptr;
    if (!mover)
        return false;
    if (Camera *c = mover->GetCamera()) {
        const UMath::Vector3 p = WorldConn::ToSimulation(c->GetCurrentKey().Position);
        camera = UMath::Vector4(p.x, p.y, p.z, 1.0f);
    }
    if (CameraAnchor *anchor = mover->GetAnchor())
        target = anchor->mWorldID;
    return true;
}

} // namespace

// Queues are switched only when their state is the opposite of the one wanted, and input is
// cleared on resuming as well as on pausing.
void SimSystem::PauseInput(bool bPaused) {
    // A repeated request must stop here, or every further pause would reset the feedback effects
    // and clear the players' input again.
    if (mInputPaused == bPaused)
        return;
    mInputPaused = bPaused;
    if (bPaused) {
        for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
            if (IFeedback *ffb = player->GetFFB()) {
                ffb->PauseEffects();
                ffb->ResetEffects();
            }
        }
    }
    // Only queues whose configuration says so follow the pause.
    for (ActionQueue *queue : ActionQueue::GetList())
        if (queue->IsEnabled() == bPaused && queue->mAttributes.Pauseable())
            queue->Enable(!bPaused);
    // No control value from before the change survives it.
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (!player->IsLocal())
            continue;
        ISimable *simable = player->GetSimable();
        if (IInput *input = simable ? simable->QueryInterface<IInput>() : nullptr)
            input->ClearInput();
    }
}

void SimSystem::FetchCameras() {
    // The zero fill sets the weight w to 0, which survives when view 1 yields no camera and which
    // DistanceToCamera multiplies by.
    mCameras[0] = UMath::Vector4::kZero;
    mCameraTargets[0] = mCameraTargets[1] = 0;
    FetchCamera(EVIEW_PLAYER1, mCameras[0], mCameraTargets[0]);
    // Without a second view both slots hold the same point, so taking the nearer of the two needs
    // no special case for one player.
    if (!FetchCamera(EVIEW_PLAYER2, mCameras[1], mCameraTargets[1]))
        mCameras[1] = mCameras[0];
}

// Answers the distance to the nearer camera. For position (3, 4, 0), a first camera at the origin
// with weight 1 gives 5 and a second at (3, 4, 2) gives 2, so the answer is 2.
float SimSystem::DistanceToCamera(const UMath::Vector3 &position) const {
    // Without a player-1 camera the weight is 0, and so is the answer.
    float d0 = Distance(position, mCameras[0]) * mCameras[0].w;
    float d1 = Distance(position, mCameras[1]);
    return d0 < d1 ? d0 : d1;
}

namespace Sim {

void Suspend() {
    if (Internal::mSystem)
        Internal::mSystem->PauseInput(true);
}

bool IsInputEnabled() {
    return Internal::mSystem && !Internal::mSystem->mInputPaused;
}

float DistanceToCamera(const UMath::Vector3 &position) {
    return Internal::mSystem ? Internal::mSystem->DistanceToCamera(position) : 0.0f;
}

void SetStream(const UMath::Vector3 &location, bool blocking) {
    if (!Internal::mSystem)
        return;
    if (WGridMaker::fgGridMaker)
        WGridMaker::fgGridMaker->SetStartPos(location);
    // The grid maker takes the simulation point as it is, while the streamer needs it converted to
    // presentation coordinates.
    bVector3 point = WorldConn::ToPresentation(location);
    TheTrackStreamer.ClearStreamingPositions();
    TheTrackStreamer.SetStreamingPosition(0, &point);
    if (blocking) {
        // Input stays paused until the game activity's next answer.
        Internal::mSystem->PauseInput(true);
        // The blocking path sets the position again after the wait and services the game state
        // last; the other path services the game state first and does not wait.
        TheTrackStreamer.ServiceNonGameState();
        TheTrackStreamer.BlockUntilLoadingComplete();
        TheTrackStreamer.SetStreamingPosition(0, &point);
        TheTrackStreamer.ServiceGameState();
    } else {
        TheTrackStreamer.ServiceGameState();
        TheTrackStreamer.ServiceNonGameState();
    }
}

// Keeps the bare pointers without copying or owning the memory, so both blocks must stay valid for
// as long as they are in use.
void SetWorkspace(void *data_buffer, void *stack) {
    Internal::mWorkspace = data_buffer;
    Internal::mStack = stack;
}

// Tells whether one more body fits and, when the count is above the limit, also gives up a
// sleeping one. With the ordinary limit of 52, a count of 51 answers true, 52 answers false and
// culls nothing, and 53 looks for a body to kill.
bool CanSpawnRigidBody(const UMath::Vector3 &position, bool highPriority) {
    unsigned int limit = highPriority ? RigidBody::kMaxBodies : kRigidBodyLimit;
    if (RigidBody::mCount > limit) {
        // Props give way: the farthest sleeping one goes at the next tick.
        ISimable *farthest = nullptr;
        float best = 0.0f;
        for (IDisposable *d : IDisposable::GetList()) {
            // Candidates must be not required, asleep and backed by a rigid body; if none
            // qualifies, nothing is killed.
            if (d->IsRequired())
                continue;
            ISimable *simable = d->QueryInterface<ISimable>();
            ICollisionBody *body = d->QueryInterface<ICollisionBody>();
            if (!simable || !body || !body->IsSleeping())
                continue;
            IRigidBody *rb = simable->GetRigidBody();
            if (!rb)
                continue;
            const UMath::Vector3 &p = rb->GetPosition();
            float dx = p.x - position.x, dy = p.y - position.y, dz = p.z - position.z;
            float d2 = dx * dx + dy * dy + dz * dz;
            // Squared distances order the same as real ones, so no root is needed: an offset of
            // (3, 4, 0) gives 25 and beats (0, 0, 4) with 16. The strict test keeps the first of
            // two equals and passes over a body exactly at the position.
            if (d2 > best) {
                best = d2;
                farthest = simable;
            }
        }
        if (farthest)
            farthest->Kill();
    }
    return RigidBody::mCount < limit;
}

bool CanSpawnSimpleRigidBody(const UMath::Vector3 &, bool highPriority) {
    // No disposable declares itself required, so no simple body is culled.
    unsigned int limit = highPriority ? SimpleRigidBody::kMaxBodies : kSimpleBodyLimit;
    // At the ordinary limit of 72, a count of 71 still admits one body and 72 admits none.
    return SimpleRigidBody::mCount < limit;
}

int GetNumUsers() {
    return static_cast<int>(IPlayer::Count(PLAYER_LOCAL));
}

// Local players whose render port is neither player view are left out, so this can be lower than
// GetNumUsers.
int GetNumCameras() {
    int n = 0;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        int port = player->GetRenderPort();
        if (port == EVIEW_PLAYER1 || port == EVIEW_PLAYER2)
            ++n;
    }
    return n;
}

} // namespace Sim

#pragma once
// Camera direction of the player views.

#include "Sim/common/SimHandles.hpp"

class IBody;
class ISimable;
class IPlayer;

namespace CameraAI {

// Start and shutdown of the simulation subsystem "CameraAI".
void Init();
void Shutdown();

// May start the jump camera for a car in the air: the request is kept for
// the view's director, which takes it on its next update.
void MaybeDoJumpCam(const ISimable *simable);
// The car of the pending jump-camera request (0 for none); clears it.
HSIMABLE TakeJumpCamRequest();

// In single-player games starts the totalled-car camera; kept for the director as above.
void MaybeDoTotaledCam(const IPlayer *player);
const IPlayer *TakeTotaledCamRequest();

// Makes the camera director of a view follow a car (0 ends the override).
void SetCarHandleOverride(int view, HSIMABLE car);
HSIMABLE GetCarHandleOverride(int view);

// Asks the director of a view to switch to a named camera action; the
// director takes it on its next update.
void SetAction(int view, const char *actionName);
// The pending action of a view ("" for none); clears it.
const char *TakeActionRequest(int view);

// The directors' step of each frame, before the movers'.
void Update(float dt);

// The bodies the cameras keep clear of (the simulated cars), in the order
// they came; a body is listed once, and at most 32 are. The list lives
// while the subsystem runs; without it nothing is listed.
struct AvoidableList {
    static constexpr int kMax = 32;
    IBody *Bodies[kMax];
    int Count;
};
extern AvoidableList *TheAvoidables;
void AddAvoidable(IBody *body);
void RemoveAvoidable(IBody *body);
bool IsAvoidable(const IBody *body);
int GetNumAvoidables();

// The corner the pause and staging views look from: -1 on flipX puts the
// eye on the car's other side, -1 on flipY in front of it. 1 and 1 when the
// view has no mover or another point of view.
void FlipCamera(int view, float &flipX, float &flipY);
// Which of the car's four corners (front left, front right, rear left, rear
// right) a camera may stand at: nothing of the world between car and corner
// and, for the pause shot, no avoidable body within 2.5 m of it. All are
// free when the view has no player car.
void SafeCorner(int view, bool pauseShot, bool corners[4]);

// Resets the camera direction for a race restart: pending jump and
// totalled-car requests and the car overrides of the views are dropped.
void Reset();
int GetResetCount();

} // namespace CameraAI

// Resets the camera director AI and the movers of the two player views.
void CameraMoverRestartRace();

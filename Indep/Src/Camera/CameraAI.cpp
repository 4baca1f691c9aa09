#include "Camera/CameraAI.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Sim/common/SimSubSystem.hpp"

namespace CameraAI {

namespace {
Sim::SubSystem gSubSystem("CameraAI", &Init, &Shutdown);
HSIMABLE gJumpCamRequest{};
const IPlayer *gTotaledCamRequest = nullptr;
constexpr int kNumViews = 4;
HSIMABLE gCarOverride[kNumViews] = {};
int gResetCount = 0;
constexpr int kMaxAvoidables = 32;
IBody *gAvoidables[kMaxAvoidables] = {};
int gNumAvoidables = 0;
const char *gActionRequest[kNumViews] = {};
} // namespace

void SetAction(int view, const char *actionName) {
    if (view >= 0 && view < kNumViews)
        gActionRequest[view] = actionName;
}

const char *TakeActionRequest(int view) {
    if (view < 0 || view >= kNumViews)
        return "";
    const char *name = gActionRequest[view] ? gActionRequest[view] : "";
    gActionRequest[view] = nullptr;
    return name;
}

void AddAvoidable(IBody *body) {
    if (!body || IsAvoidable(body) || gNumAvoidables >= kMaxAvoidables)
        return;
    gAvoidables[gNumAvoidables++] = body;
}

void RemoveAvoidable(IBody *body) {
    for (int i = 0; i < gNumAvoidables; ++i) {
        if (gAvoidables[i] == body) {
            for (int j = i + 1; j < gNumAvoidables; ++j)
                gAvoidables[j - 1] = gAvoidables[j];
            gAvoidables[--gNumAvoidables] = nullptr;
            return;
        }
    }
}

bool IsAvoidable(const IBody *body) {
    for (int i = 0; i < gNumAvoidables; ++i)
        if (gAvoidables[i] == body)
            return true;
    return false;
}

int GetNumAvoidables() {
    return gNumAvoidables;
}

void Reset() {
    gJumpCamRequest = HSIMABLE{};
    gTotaledCamRequest = nullptr;
    for (HSIMABLE &car : gCarOverride)
        car = HSIMABLE{};
    for (const char *&action : gActionRequest)
        action = nullptr;
    gResetCount += 1;
}

int GetResetCount() {
    return gResetCount;
}

void SetCarHandleOverride(int view, HSIMABLE car) {
    if (view >= 0 && view < kNumViews)
        gCarOverride[view] = car;
}

HSIMABLE GetCarHandleOverride(int view) {
    return view >= 0 && view < kNumViews ? gCarOverride[view] : HSIMABLE{};
}

void MaybeDoTotaledCam(const IPlayer *player) {
    gTotaledCamRequest = player;
}

const IPlayer *TakeTotaledCamRequest() {
    const IPlayer *p = gTotaledCamRequest;
    gTotaledCamRequest = nullptr;
    return p;
}

void MaybeDoJumpCam(const ISimable *simable) {
    if (simable)
        gJumpCamRequest = simable->GetInstanceHandle();
}

HSIMABLE TakeJumpCamRequest() {
    HSIMABLE h = gJumpCamRequest;
    gJumpCamRequest = HSIMABLE{};
    return h;
}

} // namespace CameraAI

// The views' camera movers are not built yet; the director is all there is.
void CameraMoverRestartRace() {
    CameraAI::Reset();
}

namespace CameraAI {

// The director keeps no simulation state of its own yet.
void Init() {}
void Shutdown() {}

} // namespace CameraAI

#include "Camera/CameraAI.hpp"

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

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

AvoidableList *TheAvoidables = nullptr;

void AddAvoidable(IBody *body) {
    AvoidableList *list = TheAvoidables;
    if (!list || !body || IsAvoidable(body) || list->Count >= AvoidableList::kMax)
        return;
    list->Bodies[list->Count++] = body;
}

void RemoveAvoidable(IBody *body) {
    AvoidableList *list = TheAvoidables;
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i) {
        if (list->Bodies[i] == body) {
            for (int j = i + 1; j < list->Count; ++j)
                list->Bodies[j - 1] = list->Bodies[j];
            list->Bodies[--list->Count] = nullptr;
            return;
        }
    }
}

bool IsAvoidable(const IBody *body) {
    const AvoidableList *list = TheAvoidables;
    for (int i = 0; list && i < list->Count; ++i)
        if (list->Bodies[i] == body)
            return true;
    return false;
}

int GetNumAvoidables() {
    return TheAvoidables ? TheAvoidables->Count : 0;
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

// The directors are not built yet: the movers of the two player views
// forget their smoothing.
void CameraMoverRestartRace() {
    CameraAI::Reset();
    for (int id = EVIEW_PLAYER1; id <= EVIEW_PLAYER2; ++id)
        if (CameraMover *m = View::GetView(id)->GetFirstCameraMover())
            m->ResetState();
}

namespace CameraAI {

// The directors are not built yet; the avoidables list is what the
// subsystem holds.
void Init() {
    if (!TheAvoidables)
        TheAvoidables = new AvoidableList{};
}

void Shutdown() {
    delete TheAvoidables;
    TheAvoidables = nullptr;
}

void Update(float) {}

} // namespace CameraAI

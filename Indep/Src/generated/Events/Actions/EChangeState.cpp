/*
 * Moves a gameplay activity into another state, both found by key. A missing or wrongly typed
 * instance casts to null, and nothing changes.
 */
#include "generated/Events/EChangeState.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GRuntimeInstance.hpp"

void EChangeState::OnProcess() {
    if (!GManagerBase::mObj)
        return;
    GActivity *activity = dynamic_cast<GActivity *>(GManagerBase::mObj->FindInstance(fActivityKey));
    GState *state = dynamic_cast<GState *>(GManagerBase::mObj->FindInstance(fStateKey));
    if (activity && state)
        activity->EnterState(state);
}

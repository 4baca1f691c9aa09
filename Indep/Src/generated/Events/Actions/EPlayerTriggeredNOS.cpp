#include "generated/Events/EPlayerTriggeredNOS.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "QivXSound/QivXSound.hpp"

void EPlayerTriggeredNOS::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || !simable->GetPlayer())
        return;
    IEngine *engine = simable->QueryInterface<IEngine>();
    // The press is read after the engine's tick, which opens its shot on the
    // next one: with a stage left to open, the bottle is not empty.
    if (!engine || !engine->HasNOS() || engine->GetNOSCapacity() > 0.0f || engine->GetNOSNumStages() > 0)
        return;
    uint32_t worldID = simable->GetWorldID();
    for (QivX_CarState *state : QivX_CarState::GetList())
        if (state->mWorldID == worldID)
            state->mNosEmptyFlag = 1;
}

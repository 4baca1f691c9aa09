/*
 * Wakes whatever stands behind a model handle. Scenery is woken through its own interface and goes
 * no further; for other models the vehicle, if there is one, is activated.
 */
#include "generated/Events/EWakeObject.hpp"

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void EWakeObject::OnProcess() {
    IModel *model = FindModel(fhModel);
    if (!model)
        return;
    if (ISceneryModel *scenery = model->QueryInterface<ISceneryModel>()) {
        scenery->WakeUp();
        return;
    }
    ISimable *simable = model->GetSimable();
    if (IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr)
        vehicle->Activate();
}

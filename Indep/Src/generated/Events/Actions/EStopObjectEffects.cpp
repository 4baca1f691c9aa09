/*
 * Stops the effects on the model found by handle, if any.
 */
#include "generated/Events/EStopObjectEffects.hpp"

#include "Interfaces/SimModels/IModel.hpp"

void EStopObjectEffects::OnProcess() {
    if (IModel *model = FindModel(fhModel))
        model->StopEffects();
}

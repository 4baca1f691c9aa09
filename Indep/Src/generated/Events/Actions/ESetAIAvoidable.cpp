/*
 * Turns AI avoidance of a model on or off.
 */
#include "generated/Events/ESetAIAvoidable.hpp"

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ESetAIAvoidable::OnProcess() {
    IModel *model = FindModel(fhModel);
    if (!model)
        return;
    AI::IAvoidable *avoidable = model->QueryInterface<AI::IAvoidable>();
    // The model is asked first; its simable is the fallback when the model offers no IAvoidable
    // itself.
    if (!avoidable)
        if (ISimable *simable = model->GetSimable())
            avoidable = simable->QueryInterface<AI::IAvoidable>();
    if (avoidable)
        avoidable->MakeAIAvoidable(fEnable != 0);
}

/*
 * Stops the effect named by fID on a model; 0 is ignored.
 */
#include "generated/Events/EStopObjectEffect.hpp"

#include "Interfaces/SimModels/IModel.hpp"

void EStopObjectEffect::OnProcess() {
    if (fID.Value == 0)
        return;
    if (IModel *model = FindModel(fhModel))
        model->StopEffect(UCrc32(fID));
}

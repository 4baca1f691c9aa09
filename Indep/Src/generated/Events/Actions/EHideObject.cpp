/*
 * Hides the whole model the handle names, if it is found.
 */
#include "generated/Events/EHideObject.hpp"

#include "Interfaces/SimModels/IModel.hpp"

void EHideObject::OnProcess() {
    if (IModel *model = FindModel(fhModel))
        model->HideModel();
}

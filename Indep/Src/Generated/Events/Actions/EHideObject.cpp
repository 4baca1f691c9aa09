/*
 * Hides the model that the event's handle resolves to, if one is found.
 */
#include "Generated/Events/EHideObject.hpp"

#include "Interfaces/Simables/IModel.hpp"

void EHideObject::OnProcess() {
    if (IModel *model = FindModel(fhModel))
        model->HideModel();
}

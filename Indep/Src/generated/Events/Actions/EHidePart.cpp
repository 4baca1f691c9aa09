/*
 * Hides one part of a model, chosen by its name's hash.
 */
#include "generated/Events/EHidePart.hpp"

#include "Interfaces/SimModels/IModel.hpp"

void EHidePart::OnProcess() {
    if (IModel *model = FindModel(fhModel))
        model->HidePart(UCrc32(fPartName));
}

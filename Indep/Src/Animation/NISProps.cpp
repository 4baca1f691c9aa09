/*
 * Clears scenery and car parts out of the way around a point. The range function walks the global
 * model list, asks IsValidModelToNuke about each model before measuring its distance, and then
 * hides and releases those that are near enough.
 */
#include "Animation/NISProps.hpp"

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

bool IsValidModelToNuke(IModel *model) {
    if (!model)
        return false;
    if (model->QueryInterface<ISceneryModel>() || model->QueryInterface<IPlaceableScenery>())
        return true;
    // A root that is not scenery stops here, so a car's own root model stays while its parts may
    // go.
    if (model->IsRootModel())
        return false;
    IModel *root = model->GetRootModel();
    if (!root)
        return false;
    if (root->QueryInterface<ISceneryModel>() || root->QueryInterface<IPlaceableScenery>())
        return true;
    ISimable *s = root->GetSimable();
    return s && s->QueryInterface<IVehicle>();
}

void NIS_NukeSmackablesWithinRange(const UMath::Vector3 &point, float radius) {
    const float r2 = radius * radius;
    // Releasing a model may shorten the list: its length is read each step.
    for (size_t i = 0; i < IModel::Count(); ++i) {
        IModel *model = IModel::GetList()[i];
        if (!IsValidModelToNuke(model))
            continue;
        UMath::Matrix4 m;
        model->GetTransform(m);
        const float dx = m.v3.x - point.x, dy = m.v3.y - point.y, dz = m.v3.z - point.z;
        // Squares are compared, which spares a root, and the limit itself is outside: with radius
        // 5, a model offset by (3, 4, 0) gives 25 < 25 and stays.
        if (dx * dx + dy * dy + dz * dz < r2) {
            model->HideModel();
            model->ReleaseModel();
        }
    }
}

#include "Animation/NISProps.hpp"

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void NIS_NukeSmackablesWithinRange(const UMath::Vector3 &point, float radius) {
    float r2 = radius * radius;
    // Kill is deferred to the next tick, so the table does not change under us.
    const auto &list = ISimable::_mList;
    for (const UTL::_KeyedNode &node : list) {
        ISimable *s = static_cast<ISimable *>(node.Ref);
        if (s->GetSimableType() != SIMABLE_SMACKABLE)
            continue;
        UMath::Matrix4 m;
        s->GetTransform(m);
        float dx = m.v3.x - point.x, dy = m.v3.y - point.y, dz = m.v3.z - point.z;
        if (dx * dx + dy * dy + dz * dz <= r2)
            s->Kill();
    }
}

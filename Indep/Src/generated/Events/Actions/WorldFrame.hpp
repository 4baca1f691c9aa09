#pragma once
// Placing things at a model or at a named part of it (row-vector
// matrices: p' = p * M, translation in row 3).

#include "Interfaces/SimModels/IModel.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "UMath/UMath.hpp"

namespace EventActions {

inline UMath::Vector3 TransformPoint(const UMath::Matrix4 &m, const UMath::Vector3 &p) {
    return UMath::Vector3(p.x * m.v0.x + p.y * m.v1.x + p.z * m.v2.x + m.v3.x,
                          p.x * m.v0.y + p.y * m.v1.y + p.z * m.v2.y + m.v3.y,
                          p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + m.v3.z);
}

inline UMath::Vector3 TransformVector(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return UMath::Vector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x,
                          v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                          v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

// The bounds of the model's part of that name, or null.
inline const CollisionGeometry::Bounds *FindPartBounds(const IModel &model, UCrc32 name) {
    const CollisionGeometry::Bounds *root = model.GetCollisionGeometry();
    const CollisionGeometry::Collection *collection = root ? root->fCollection.get() : nullptr;
    return collection ? collection->GetChild(root, name) : nullptr;
}

// The rotation of a quaternion with a translation (fourth component 1).
inline UMath::Matrix4 QuaternionFrame(const UMath::Vector4 &q, const UMath::Vector3 &t) {
    UMath::Matrix4 m;
    UMath::QuaternionToMatrix4(q, m);
    m.v3 = UMath::Vector4(t.x, t.y, t.z, 1.0f);
    return m;
}

} // namespace EventActions

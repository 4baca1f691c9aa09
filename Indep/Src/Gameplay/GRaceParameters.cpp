#include "Gameplay/GRaceParameters.hpp"

#include "Generated/AttribSys/gameplay.hpp"

void GRaceParameters::ExtractPosition(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out) {
    const UMath::Vector3 &p = instance.Position();
    out = UMath::Vector3(-p.y, p.z, p.x);
}

void GRaceParameters::ExtractDirection(const Attrib::Gen::gameplay &instance, UMath::Vector3 &out,
                                       float angleOffset) {
    UMath::Matrix4 m;
    UMath::MultYRot(UMath::Matrix4::kIdentity, -(instance.Rotation() + angleOffset) / 360.0f, m);
    UMath::Vector4 d;
    UMath::Mult(UMath::Vector4(0.0f, 0.0f, 1.0f, 0.0f), m, d);
    out = UMath::Vector3(d.x, d.y, d.z);
}

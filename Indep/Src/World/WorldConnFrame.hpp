#pragma once
// The simulation is Y-up, the presentation side (renderer, cameras, audio)
// Z-up: a simulation vector (x, y, z) is the presentation vector (z, -x, y).
// A matrix keeps its axes in rows, so its rows are moved as well as
// converted: presentation rows are conv(R2), -conv(R0), conv(R1), conv(R3),
// each row keeping its own w. The pair below is the only place this is done;
// track data, which is presentation-framed, comes in through the inverse.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UMathRotate.hpp"

namespace WorldConn {

inline bVector4 ToPresentationRow(const UMath::Vector4 &r) {
    return bVector4(r.z, -r.x, r.y, r.w);
}

inline UMath::Vector4 ToSimulationRow(const bVector4 &r) {
    return UMath::Vector4(-r.y, r.z, r.x, r.w);
}

inline bVector3 ToPresentation(const UMath::Vector3 &v) {
    return bVector3(v.z, -v.x, v.y);
}

inline UMath::Vector3 ToSimulation(const bVector3 &v) {
    return UMath::Vector3(-v.y, v.z, v.x);
}

inline bMatrix4 ToPresentation(const UMath::Matrix4 &m) {
    bMatrix4 r;
    r.v0 = ToPresentationRow(m.v2);
    r.v1 = ToPresentationRow(m.v0);
    r.v1.x = -r.v1.x;
    r.v1.y = -r.v1.y;
    r.v1.z = -r.v1.z;
    r.v2 = ToPresentationRow(m.v1);
    r.v3 = ToPresentationRow(m.v3);
    return r;
}

inline UMath::Matrix4 ToSimulation(const bMatrix4 &m) {
    UMath::Matrix4 r;
    r.v0 = ToSimulationRow(m.v1);
    r.v0.x = -r.v0.x;
    r.v0.y = -r.v0.y;
    r.v0.z = -r.v0.z;
    r.v1 = ToSimulationRow(m.v2);
    r.v2 = ToSimulationRow(m.v0);
    r.v3 = ToSimulationRow(m.v3);
    return r;
}

// The rotation that lays the up axis u onto the unit normal n: none when they
// nearly agree, a half turn (never a zero quaternion) when they are opposite.
inline UMath::Vector4 TiltOnto(const UMath::Vector3 &u, const UMath::Vector3 &n) {
    const float d = u.x * n.x + u.y * n.y + u.z * n.z;
    if (d > 0.99999f)
        return UMath::Vector4::kIdentity;
    return UMath::ShortestArc(u, n);
}

} // namespace WorldConn

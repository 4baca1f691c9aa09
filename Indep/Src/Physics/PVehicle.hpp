#pragma once
// The vehicle object. So far: the pass that prepares a car's collision
// bounds before its rigid body is built.

#include "UCOM/UCrc32.hpp"

namespace CollisionGeometry {
struct Bounds;
}

// Development switches: whether car bounds are rewritten (on by default),
// and whether nodes that match no name are reported.
extern int g_FixCarCollisionVolumes;
extern int g_PrintCarCollisionVolumeWarnings;

class PVehicle {
public:
    // Rewrites the collision flags of a car's bounds tree, in the loaded
    // data, from the names of its nodes; unnamed children take names from
    // their parent and their shape, and the unmatched nodes that remain
    // become the chassis top, the chassis and the bumper blocker. Called on
    // the root of the car's collection; the name is the car's, for reports.
    static void PrepareVehicleCollisionGeometryR(CollisionGeometry::Bounds *bounds, const char *carName,
                                                 UCrc32 fakeName);
};

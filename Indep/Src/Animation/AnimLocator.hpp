#pragma once
// Where the current cinematic stands: the scene origin and heading, and the
// initial scene matrices made from them, optionally with the origin dropped
// onto the world surface.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

// Render coordinates; the angle in 16-bit units (65536 to a turn).
extern bVector3 gNISSceneOrigin;
extern unsigned short gNISSceneAngle;

class CAnimLocator {
public:
    static void SetAnimOriginPosition(const bVector3 &pos, unsigned short angle);
    // With at_start_line the stored origin and angle, otherwise zeros, into
    // whichever outputs are given; always true.
    static bool GetAnimOriginPosition(bVector3 *nis_scene_origin, unsigned short *pnis_scene_angle,
                                      bool at_start_line);
    // rotation: about render z by a quarter turn less than the heading;
    // translation: to the origin (its height from the ground when snapping).
    static bool GetInitialAnimMatricies(bMatrix4 *rotation, bMatrix4 *translation, bool snapToGround);
};

// The world surface at a simulation-space point: its height and upward
// normal; false when there is none.
bool ANIM_GetWorldHeight(const UMath::Vector3 &point, float &height, UMath::Vector3 &normal);

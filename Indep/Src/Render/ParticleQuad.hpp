#pragma once
// Small pure helpers of particle drawing: the plane a constrained particle
// lies in, the corners of its quad and the flip-book cells of its texture.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

enum EffectParticleConstraint {
    CONSTRAIN_PARTICLE_NONE = 0,
    CONSTRAIN_PARTICLE_YZ_AXIS = 3,
    CONSTRAIN_PARTICLE_XZ_AXIS = 5,
    CONSTRAIN_PARTICLE_XY_AXIS = 6,
    CONSTRAIN_PARTICLE_CAMERA = 8,
};

// The side of the flip-book grid (value squared frames).
enum EffectParticleAnimation {
    ANIMATE_PARTICLE_NONE = 0,
    ANIMATE_PARTICLE_2x2 = 2,
    ANIMATE_PARTICLE_4x4 = 4,
    ANIMATE_PARTICLE_8x8 = 8,
    ANIMATE_PARTICLE_16x16 = 16,
};

// Right and up of the constraint's plane turned by `angle` (a 16-bit turn
// fraction); false, leaving both, for no constraint, an unknown one, or
// the camera without a view matrix.
bool GetConstraintBasis(EffectParticleConstraint constraint, bVector4 &right, bVector4 &up,
                        unsigned short &angle, bMatrix4 *view);
void AdjustConstrainedParticle(bVector4 &centre, bVector4 &right, bVector4 &up, bVector4 &corner0,
                               bVector4 &corner1, bVector4 &corner2, bVector4 &corner3);
// Packed corners (u high, v low, each a fraction x 65535) unpacked.
void GET_UVS(unsigned int start, unsigned int end, float &left, float &top, float &right, float &bottom);
// The corners of flip-book cell `frame` of the rectangle start..end.
void GetAnimatedUVs(EffectParticleAnimation animation, int frame, unsigned int *start, unsigned int *end);

#pragma once
// Sprite clouds drawn without the vector units: each visible particle
// projected by the main processor into a screen quad, written as GS
// register-list data into one packet per cloud, attached to the cloud's
// texture at the cloud's depth.

#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"

#include <cstdint>

struct EmitterParticle;
struct TextureInfo;
class eView;

// The flag of PlatAddParticle for a particle constrained to a plane.
inline constexpr unsigned int kParticleAxisConstrained = 2;

bool PlatStartParticleRender(eView *view, TextureInfo *texture, int count);
void PlatAddParticle(const EmitterParticle *particle, const bVector4 *corner1, const bVector4 *corner2,
                     unsigned int flags, const bVector4 *a, const bVector4 *b, float size, uint32_t colour);
void PlatEndParticleRender();
void PlatGetViewVectors(eView *view, bVector3 &right, bVector3 &up, bVector3 &forward);
void PlatRotateScaleParticle(EmitterParticle *particle, UMath::Vector3 &a, UMath::Vector3 &b,
                             UMath::Vector3 &axis, UMath::Vector3 &outB, UMath::Vector3 &outA, float scale);

// The packet state of the cloud being drawn.
extern uint8_t *acidPS2data;
extern uint64_t *acidPS2giftag;
extern uint64_t *acidPS2prim;
extern uint8_t *acidPS2data_end;
extern float acidPS2camera_h;
extern int acidPS2num_visible_particles, acidPS2num_visible_particles_axisconstrained;
extern float acidPS2average_z, acidPS2average_z_axisconstrained;

/*
 * Projects particles to screen quads on the main processor and appends them as 80-byte records at
 * the frame buffer's current position. PlatStartParticleRender captures the view's matrices and
 * clears the totals, PlatAddParticle writes records behind a reserved 16-byte gap, and
 * PlatEndParticleRender fills that gap with the tag and attaches the batch. All of this runs on
 * shared globals, so one batch is open at a time and the calls go start, add, end.
 * CurrentBufferPos moves at the end, so nothing else may take buffer space while a batch is open.
 */
#include "Render/ParticlePlat.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/ParticleQuad.hpp"

#include <cstring>

// The batch begins here with its tag; acidPS2prim is the write cursor behind it and is null while
// no batch is open.
uint8_t *acidPS2data = nullptr;
uint64_t *acidPS2giftag = nullptr;
uint64_t *acidPS2prim = nullptr;
uint8_t *acidPS2data_end = nullptr;
float acidPS2camera_h = 0.0f;
// The two kinds are totalled apart because a mixed batch takes its sort depth from the
// unconstrained particles alone.
int acidPS2num_visible_particles = 0, acidPS2num_visible_particles_axisconstrained = 0;
float acidPS2average_z = 0.0f, acidPS2average_z_axisconstrained = 0.0f;

namespace {

const bMatrix4 *acidPS2world_view = nullptr;
const bMatrix4 *acidPS2world_screen = nullptr;
const bMatrix4 *acidPS2world_clip = nullptr;
eView *acidPS2view = nullptr;
TextureInfo *acidPS2texture_info = nullptr;

constexpr int kParticleBytes = 80;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// Coordinates keep their low 16 bits, so a negative one wraps: -16 becomes 0xFFF0.
uint64_t Xyz(int x, int y, uint32_t z) {
    return (static_cast<uint32_t>(x) & 0xFFFFu) |
           (static_cast<uint64_t>(static_cast<uint32_t>(y) & 0xFFFFu) << 16) |
           (static_cast<uint64_t>(z) << 32);
}
uint32_t DepthOf(float z) {
    return (Bits(z) & 0x0FFFFFFFu) >> 4;
}

} // namespace

bool PlatStartParticleRender(eView *view, TextureInfo *texture, int) {
    eViewPlatInfo *info = view ? view->PlatInfo : nullptr;
    if (!info || !info->WorldViewMatrix || !info->WorldScreenMatrix || !info->WorldClipGBMatrix)
        return false;
    acidPS2data = CurrentBufferPos;
    acidPS2giftag = reinterpret_cast<uint64_t *>(acidPS2data);
    acidPS2prim = reinterpret_cast<uint64_t *>(acidPS2data + 16);
    acidPS2data_end = CurrentBufferEnd;
    acidPS2world_view = info->WorldViewMatrix;
    acidPS2world_screen = info->WorldScreenMatrix;
    acidPS2world_clip = info->WorldClipGBMatrix;
    acidPS2view = view;
    acidPS2texture_info = texture;
    const Camera *camera = view->GetCamera();
    acidPS2camera_h = CalculateH(camera ? camera->GetFieldOfView() : 0, view);
    acidPS2num_visible_particles = acidPS2num_visible_particles_axisconstrained = 0;
    acidPS2average_z = acidPS2average_z_axisconstrained = 0.0f;
    return true;
}

void PlatAddParticle(const EmitterParticle *particle, const bVector4 *, const bVector4 *, unsigned int flags,
                     const bVector4 *a, const bVector4 *b, float size, uint32_t colour) {
    if (!acidPS2prim || !particle)
        return;
    const bVector4 centre(particle->mPosX, particle->mPosY, particle->mPosZ, 1.0f);
    if (eGetClipFlags(&centre, acidPS2world_clip) != 0)
        return;
    // A particle never goes past the scratch buffer: it is dropped.
    uint8_t *at = reinterpret_cast<uint8_t *>(acidPS2prim);
    // The pointer order is tested before the subtraction, and the counts are still untouched here,
    // so they match the records written.
    if (!acidPS2data_end || at > acidPS2data_end || acidPS2data_end - at < kParticleBytes)
        return;
    int x[4], y[4];
    uint32_t z[4];
    if ((flags & kParticleAxisConstrained) && a && b) {
        bVector4 c = centre, ra = *a, ub = *b;
        bVector4 corner[4];
        // position - A + B, position - A - B, position + A + B, position + A - B
        AdjustConstrainedParticle(c, ra, ub, corner[0], corner[1], corner[2], corner[3]);
        for (int i = 0; i < 4; ++i) {
            corner[i].w = 1.0f;
            bVector4 s;
            eRotTransPers(&s, acidPS2world_screen, &corner[i]);
            x[i] = static_cast<int>(s.x * 16.0f);
            y[i] = static_cast<int>(s.y * 16.0f);
            z[i] = DepthOf(s.z);
        }
        bVector4 v;
        eMulVector(&v, acidPS2world_view, &corner[0]);
        acidPS2average_z_axisconstrained += static_cast<float>(static_cast<int>(v.z));
        ++acidPS2num_visible_particles_axisconstrained;
    } else {
        bVector4 v, s;
        eMulVector(&v, acidPS2world_view, &centre);
        eRotTransPers(&s, acidPS2world_screen, &centre);
        const float h = size * acidPS2camera_h / v.z;
        // The centre is cut to a whole pixel before scaling, so 100.75 gives 1600 and not 1612.
        const int X = static_cast<int>(s.x) * 16, Y = static_cast<int>(s.y) * 16;
        const uint32_t Z = DepthOf(s.z);
        if (particle->mAngle == 0) {
            // h is the width in pixels, so h * 8 is half of it in sixteenths; the 7 makes the
            // height seven eighths of the width. An h of 10 gives dx 80 and dy 70, a quad 10 by
            // 8.75 pixels.
            const int dx = static_cast<int>(h * 8.0f), dy = static_cast<int>(h * 7.0f);
            x[0] = X - dx, y[0] = Y - dy;
            x[1] = X + dx, y[1] = Y - dy;
            x[2] = X - dx, y[2] = Y + dy;
            x[3] = X + dx, y[3] = Y + dy;
        } else {
            bMatrix4 r;
            eCreateRotationZ(&r, particle->mAngle);
            const float ox[4] = {-h, h, -h, h}, oy[4] = {-h, -h, h, h};
            for (int i = 0; i < 4; ++i) {
                const bVector4 o(ox[i], oy[i], 0.0f, 0.0f);
                bVector4 t;
                eMulVector(&t, &r, &o);
                // The 8 and 7 scales come after the turn, so the squash stays along the screen's
                // vertical at any angle.
                x[i] = static_cast<int>(static_cast<float>(X) + t.x * 8.0f);
                y[i] = static_cast<int>(static_cast<float>(Y) + t.y * 7.0f);
            }
        }
        z[0] = z[1] = z[2] = z[3] = Z;
        acidPS2average_z += static_cast<float>(static_cast<int>(v.z));
        ++acidPS2num_visible_particles;
    }
    const float k = 1.0f / 65535.0f;
    const uint32_t s0 = Bits(static_cast<float>(particle->mUVStart >> 16) * k);
    const uint32_t t0 = Bits(static_cast<float>(particle->mUVStart & 0xFFFF) * k);
    const uint32_t s1 = Bits(static_cast<float>(particle->mUVEnd >> 16) * k);
    const uint32_t t1 = Bits(static_cast<float>(particle->mUVEnd & 0xFFFF) * k);
    uint64_t *r = acidPS2prim;
    r[0] = 0x54;
    // Q is 1, so dividing by it leaves S and T as they are.
    r[1] = colour | (static_cast<uint64_t>(Bits(1.0f)) << 32);
    r[2] = s0 | (static_cast<uint64_t>(t0) << 32);
    r[3] = Xyz(x[0], y[0], z[0]);
    r[4] = s1 | (static_cast<uint64_t>(t0) << 32);
    r[5] = Xyz(x[1], y[1], z[1]);
    r[6] = s0 | (static_cast<uint64_t>(t1) << 32);
    r[7] = Xyz(x[2], y[2], z[2]);
    r[8] = s1 | (static_cast<uint64_t>(t1) << 32);
    r[9] = Xyz(x[3], y[3], z[3]);
    acidPS2prim = r + 10;
}

void PlatEndParticleRender() {
    const int count = acidPS2num_visible_particles + acidPS2num_visible_particles_axisconstrained;
    uint8_t *end = reinterpret_cast<uint8_t *>(acidPS2prim);
    // Cleared ahead of the early returns, so a dropped batch is closed too.
    acidPS2prim = nullptr;
    if (count == 0 || !end || !acidPS2data_end)
        return;
    // With less than 132 bytes left behind the records, the batch is dropped and CurrentBufferPos
    // stays put.
    if (end > acidPS2data_end || acidPS2data_end - end < 33 * 4)
        return;
    // NLOOP, EOP, PRE, PRIM 0x54, REGLIST, NREG 10; PRIM RGBAQ then four ST, XYZ2.
    const uint32_t tag[4] = {0x8000u | static_cast<uint32_t>(count), 0xA42A4000u, 0x42424210u, 0x00000042u};
    std::memcpy(acidPS2data, tag, sizeof(tag));
    // A batch of constrained particles only is sorted by their own depth.
    const float sortZ = acidPS2num_visible_particles
                            ? acidPS2average_z / static_cast<float>(acidPS2num_visible_particles)
                            : acidPS2average_z_axisconstrained /
                                  static_cast<float>(acidPS2num_visible_particles_axisconstrained);
    CurrentBufferPos = end;
    // The length is in 16-byte units, five for a particle and one for the tag: three particles
    // make 16. It fits the unsigned short up to 13106 particles.
    eAttachDirectData(acidPS2texture_info, sortZ, acidPS2data, static_cast<unsigned short>(5 * count + 1));
}

void PlatGetViewVectors(eView *view, bVector3 &right, bVector3 &up, bVector3 &forward) {
    const eViewPlatInfo *info = view ? view->PlatInfo : nullptr;
    if (!info || !info->WorldViewMatrix)
        return;
    const bMatrix4 &m = *info->WorldViewMatrix;
    const bVector3 d(m.v0.x, m.v1.y, m.v2.z);
    right = up = forward = d;
}

// Turns both vectors about the axis by the particle's angle, then scales them. The inputs are
// copied first, so an output may be the same object as an input.
void PlatRotateScaleParticle(EmitterParticle *particle, UMath::Vector3 &a, UMath::Vector3 &b,
                             UMath::Vector3 &axis, UMath::Vector3 &outB, UMath::Vector3 &outA, float scale) {
    bMatrix4 r;
    eCreateAxisRotationMatrix(&r, bVector3(axis.x, axis.y, axis.z), particle->mAngle);
    const bVector4 pb(b.x, b.y, b.z, 1.0f), pa(a.x, a.y, a.z, 1.0f);
    bVector4 rb, ra;
    eMulVector(&rb, &r, &pb);
    eMulVector(&ra, &r, &pa);
    outB = UMath::Vector3{rb.x * scale, rb.y * scale, rb.z * scale};
    outA = UMath::Vector3{ra.x * scale, ra.y * scale, ra.z * scale};
}

// The scenery culler's VU0 program: four instances' pixel sizes at once,
// from their boxes against the view's six planes and their distances from
// the camera, square root and reciprocal approximated from float bit
// patterns as the vector unit's code does.

#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <cmath>
#include <cstring>

namespace Host::Vu::Cull {

namespace {

const float *F(VuUnit &u, uint32_t address) {
    return reinterpret_cast<const float *>(u.Quadword(address));
}

// bits(x) as a signed integer, to float, times a plus b, truncated back to
// an integer whose bits are the result.
float Approx(float x, float a, float b) {
    int32_t i;
    std::memcpy(&i, &x, 4);
    const float v = a * static_cast<float>(i) + b;
    const int32_t r = static_cast<int32_t>(v);
    float out;
    std::memcpy(&out, &r, 4);
    return out;
}

float Packed(const uint8_t *group, int field, int lane) {
    int16_t v;
    std::memcpy(&v, group + 64 + 8 * field + 2 * lane, 2);
    return static_cast<float>(v);
}

uint32_t Init(VuContext &ctx) {
    std::memset(ctx.Vu.Quadword(kOutput[0]), 0, 32);
    return ENTRY_INIT / 8 + 1;
}

uint32_t CullGroup(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    const uint32_t in = u.Vi[1], out_at = u.Vi[2];
    const uint8_t *group = u.Quadword(in);
    if (in + 7 > u.DataQw || out_at >= u.DataQw)
        return ENTRY_CULL / 8 + 1;
    float pos[4][4];
    for (int i = 0; i < 4; ++i)
        std::memcpy(pos[i], group + 16 * i, 16);
    const float *cam = F(u, kCamera), *k = F(u, kConstants), *ki = F(u, kInvConstants);
    float result[4];
    for (int lane = 0; lane < 4; ++lane) {
        const float p[3] = {pos[0][lane], pos[1][lane], pos[2][lane]};
        float m[3], h[3];
        for (int a = 0; a < 3; ++a) {
            const float mn = p[a] + k[0] * Packed(group, a, lane);
            const float mx = p[a] + k[0] * Packed(group, 3 + a, lane);
            m[a] = (mn + mx) * 0.5f;
            h[a] = mx - m[a];
        }
        float v = 0.0f;
        for (int plane = 0; plane < 6; ++plane) {
            const float *n = F(u, kPlanes + plane), *an = F(u, kAbsNormals + plane);
            const float d =
                n[0] * m[0] + n[1] * m[1] + n[2] * m[2] + n[3] + (an[0] * h[0] + an[1] * h[1] + an[2] * h[2]);
            v = plane == 0 ? d : std::fmin(v, d);
        }
        const float r = pos[3][lane] + k[1];
        const float dx = p[0] - cam[0], dy = p[1] - cam[1], dz = p[2] - cam[2];
        const float q = dx * dx + dy * dy + dz * dz;
        const float d = Approx(q, k[2], k[3]);
        const float t = d - r;
        const float inv = Approx(t, ki[0], ki[1]);
        const float e_px = r * cam[3] * inv;
        const float sel = r - t;
        float size;
        if (std::signbit(v))
            size = 0.0f;
        else
            size = std::signbit(sel) ? e_px : cam[3];
        result[lane] = size;
    }
    std::memcpy(u.Quadword(out_at), result, 16);
    return ENTRY_CULL / 8 + 1;
}

} // namespace

void RegisterCullPrograms() {
    const uint64_t init = Strip::Signature(ENTRY_INIT), cull = Strip::Signature(ENTRY_CULL);
    RegisterVuProgram(0, ENTRY_INIT / 8, &init, 1, "vu0InitMicroCode", Init);
    RegisterVuProgram(0, ENTRY_CULL / 8, &cull, 1, "vu0VectorizedCull", CullGroup);
}

} // namespace Host::Vu::Cull

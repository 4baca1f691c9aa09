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

uint32_t Init(VuContext &ctx) {
    std::memset(ctx.Vu.Quadword(kOutput[0]), 0, 32);
    return ENTRY_INIT / 8 + 1;
}

uint32_t CullGroup(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    const uint32_t in = u.Vi[1], out_at = u.Vi[2];
    if (in + 7 > u.DataQw || out_at >= u.DataQw)
        return ENTRY_CULL / 8 + 1;
    const uint8_t *group = u.Quadword(in);
    // Lanes side by side, as the vector unit holds them.
    float px[4], py[4], pz[4], rad[4];
    std::memcpy(px, group, 16);
    std::memcpy(py, group + 16, 16);
    std::memcpy(pz, group + 32, 16);
    std::memcpy(rad, group + 48, 16);
    int16_t packed[6][4];
    std::memcpy(packed, group + 64, 48);
    // The constants in place (data memory is quadword aligned).
    const auto *planes = reinterpret_cast<const float(*)[4]>(u.Quadword(kPlanes));
    const auto *abs_n = reinterpret_cast<const float(*)[4]>(u.Quadword(kAbsNormals));
    const auto *cam = reinterpret_cast<const float *>(u.Quadword(kCamera));
    const auto *k = reinterpret_cast<const float *>(u.Quadword(kConstants));
    const auto *ki = reinterpret_cast<const float *>(u.Quadword(kInvConstants));
    float m[3][4], h[3][4];
    const float *p[3] = {px, py, pz};
    for (int a = 0; a < 3; ++a)
        for (int lane = 0; lane < 4; ++lane) {
            const float mn = p[a][lane] + k[0] * static_cast<float>(packed[a][lane]);
            const float mx = p[a][lane] + k[0] * static_cast<float>(packed[3 + a][lane]);
            m[a][lane] = (mn + mx) * 0.5f;
            h[a][lane] = mx - m[a][lane];
        }
    float v[4];
    for (int plane = 0; plane < 6; ++plane) {
        const float *n = planes[plane], *an = abs_n[plane];
        for (int lane = 0; lane < 4; ++lane) {
            const float d = n[0] * m[0][lane] + n[1] * m[1][lane] + n[2] * m[2][lane] + n[3] +
                            (an[0] * h[0][lane] + an[1] * h[1][lane] + an[2] * h[2][lane]);
            v[lane] = plane == 0 || d < v[lane] ? d : v[lane];
        }
    }
    float result[4];
    for (int lane = 0; lane < 4; ++lane) {
        const float r = rad[lane] + k[1];
        const float dx = px[lane] - cam[0], dy = py[lane] - cam[1], dz = pz[lane] - cam[2];
        const float q = dx * dx + dy * dy + dz * dz;
        const float d = Approx(q, k[2], k[3]);
        const float t = d - r;
        const float inv = Approx(t, ki[0], ki[1]);
        const float e_px = r * cam[3] * inv;
        const float sel = r - t;
        result[lane] = std::signbit(v[lane]) ? 0.0f : std::signbit(sel) ? e_px : cam[3];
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

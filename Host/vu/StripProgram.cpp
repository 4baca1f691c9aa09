// The strip programs of VU1: per-frame set-up, matrices, texture
// environments, light contexts and the strip program itself, which turns a
// strip entry in data memory into GIF packets: dequantise, scale and scroll
// texture coordinates, skin, light, transform, drop strips outside the clip
// volume, clip triangles at the near plane and the guard band, kick.
//
// Lighting (a strip is lit while a light context loaded after the last
// matrices): with the light material block at 849 (m[] below, 40 words) and
// the context's four lights (colour c_i, direction L_i towards the light,
// object space), per vertex with unit normal N and colour channel k:
//   diffuse  D_k = sum_i max(0, N.L_i) c_ik; f = pow(clamp(D_k m17, 0, 1), m18)
//            colour_k = clamp(m[k] + m[4+k] f + 128 ambient_k), alpha m3 + m7 f
//   specular with E = the eye direction, H_i = unit(L_i + E):
//            g = clamp(sum_i pow(max(0, N.H_i), m23) c_ik, 0, 1)
//            colour_k = clamp((m[20+k] + m[24+k] g) sun_k)
//   environment  e = pow(clamp((1 - max(0, N.E)) m37, 0, 1), m31)
//            colour_k = m[28+k] + m[32+k] e
// Powers are the bit-pattern rule of the material's pairs: bits(x) p + q
// read back as a float. A zero clamp's inverse is 0: the range then adds
// nothing. With "ambient only" (0x020) colour_k = clamp(m[k] + 128
// ambient_k). Vertex colours, when the strip has them, modulate the result
// (x / 128). Reflection R = 2 (N.E) N - E turned by the context's
// EnvMapMatrix gives s, t = 0.5 + 0.5 R'.x, 0.5 + 0.5 R'.y for the
// environment map (721, then the additive blend at 920) or specular (724)
// pass in context 2.
//
// Bones (0x001): the strip's bone b is word 0 of its extra block; bone b is
// three rows at 440 + 3b, p'_k = row_k . (p, 1), normals by the rows' xyz.
// PCA (0x002): colour channel k (r, g, b) is scaled by the mean at 911 + k
// plus the sum of the four weights at 914 + k, clamped to 0 .. 255.
// Multitextures of lit strips by the data's id: 1 carbon fibre (760 kicked,
// the strip again in context 1 with coordinates scaled, then the texture
// environment at 701 again), 2 window (reflection coordinates scaled, 721
// and the blend at 922, context 2), 3 detail (its environment quadword, context 2), 4 window vinyl
// (765, coordinates scaled, context 2).

#include "Host/gs/Wide.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>

namespace Host::Vu {

namespace {

using namespace Strip;

struct Mat {
    float m[4][4];
};

struct State {
    Mat LocalClip{};
    Mat ClipScreen{};
    // Each element of ClipScreen in all four lanes, for four vertices at a time.
    __m128 ClipScreenLanes[4][4] = {};
    uint32_t DepthShift = 0;
    float Scroll[4] = {};
    float Scale[4] = {1, 1, 1, 1};
    uint32_t Flags[4] = {};
    uint32_t Tex1 = 0;         // low word of TEX1 of the environment
    uint32_t Tex1High = 0;     // K and the rest
    uint32_t MultiTexture = 0; // quadword of the multitexture data last loaded
    uint32_t Half = 0;
    uint32_t LightContext = 0; // quadword of the light context last loaded
    bool Lit = false;          // a light context loaded since the last matrices
};

State &S() {
    static State s;
    return s;
}

float *Qf(VuUnit &u, uint32_t address) {
    return reinterpret_cast<float *>(u.Quadword(address));
}
uint32_t *Qw(VuUnit &u, uint32_t address) {
    return reinterpret_cast<uint32_t *>(u.Quadword(address));
}

struct V4 {
    float x, y, z, w;
};

// Each lane (a column of the rows m0 .. m3) as x m0j + y m1j + z m2j + w m3j,
// summed from the left.
inline __m128 Apply4(__m128 m0, __m128 m1, __m128 m2, __m128 m3, float x, float y, float z, float w) {
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), m0), _mm_mul_ps(_mm_set1_ps(y), m1)),
                                 _mm_mul_ps(_mm_set1_ps(z), m2)),
                      _mm_mul_ps(_mm_set1_ps(w), m3));
}
inline __m128 Apply4(const Mat &m, float x, float y, float z, float w) {
    return Apply4(_mm_loadu_ps(m.m[0]), _mm_loadu_ps(m.m[1]), _mm_loadu_ps(m.m[2]), _mm_loadu_ps(m.m[3]), x,
                  y, z, w);
}
inline V4 Apply(const Mat &m, float x, float y, float z, float w = 1.0f) {
    V4 out;
    _mm_storeu_ps(&out.x, Apply4(m, x, y, z, w));
    return out;
}

struct Vertex {
    V4 clip;
    float s, t;
    uint32_t rgba[4];
};

float Bits(float x) {
    int32_t i;
    std::memcpy(&i, &x, 4);
    return static_cast<float>(i);
}
// x to a power by the bit pattern: bits(x) p + q read back as a float.
float PowBits(float x, float p, float q) {
    if (x <= 0.0f)
        return 0.0f;
    const float v = Bits(x) * p + q;
    if (!(v > 0.0f))
        return 0.0f;
    const int32_t i = v < 2139095040.0f ? static_cast<int32_t>(v) : 0x7F000000;
    float r;
    std::memcpy(&r, &i, 4);
    return r;
}
float Dot3(const float *a, const float *b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void Unit3(float *v) {
    const float l2 = Dot3(v, v);
    if (l2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(l2);
        for (int k = 0; k < 3; ++k)
            v[k] *= inv;
    }
}
// A colour channel: a NaN (a degenerate normal's light) converts as the
// console's conversion does, to 0.
uint32_t Byte(float x) {
    return static_cast<uint32_t>(std::clamp(bFloatToInt(x), 0, 255));
}

// The same rules four lanes at a time, each lane as the one-value forms
// above take it.
inline __m128 Pick(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
// std::clamp: below lo gives lo, above hi gives hi, anything else (NaN too) itself.
inline __m128 Clamp4(__m128 x, __m128 lo, __m128 hi) {
    return Pick(_mm_cmplt_ps(x, lo), lo, Pick(_mm_cmplt_ps(hi, x), hi, x));
}
inline __m128 PowBits4(__m128 x, __m128 p, __m128 q) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_castps_si128(x)), p), q);
    const __m128 big = _mm_cmplt_ps(v, _mm_set1_ps(2139095040.0f));
    const __m128 i =
        Pick(big, _mm_castsi128_ps(_mm_cvttps_epi32(v)), _mm_castsi128_ps(_mm_set1_epi32(0x7F000000)));
    const __m128 zero = _mm_setzero_ps();
    return _mm_and_ps(i, _mm_andnot_ps(_mm_cmple_ps(x, zero), _mm_cmpgt_ps(v, zero)));
}
// Byte of each lane; NaN converts to 0 as the one-value form's conversion does.
inline void Bytes4(__m128 x, uint32_t *out) {
    const __m128 c = Clamp4(x, _mm_setzero_ps(), _mm_set1_ps(255.0f));
    const __m128i b = _mm_and_si128(_mm_cvttps_epi32(c), _mm_castps_si128(_mm_cmpord_ps(c, c)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), b);
}

// The light context in VU1 memory (quadwords from its base).
struct Lights {
    float Colour[4][4];    // row i: light i
    float Direction[4][4]; // column i: light i
    float Eye[4];
    float EnvMap[4][4];
    bool Particle;
};

Lights LoadLights(VuUnit &u, uint32_t base) {
    Lights l{};
    uint32_t type;
    std::memcpy(&type, Qw(u, base + 13), 4);
    l.Particle = type == 2;
    if (l.Particle) {
        // colour, direction, ambient: one light
        std::memcpy(l.Colour[0], Qf(u, base), 16);
        const float *d = Qf(u, base + 1);
        for (int k = 0; k < 3; ++k)
            l.Direction[k][0] = d[k];
        l.Eye[2] = 1.0f;
        for (int i = 0; i < 4; ++i)
            l.EnvMap[i][i] = 1.0f;
        return l;
    }
    for (int i = 0; i < 4; ++i) {
        std::memcpy(l.Colour[i], Qf(u, base + i), 16);
        std::memcpy(l.Direction[i], Qf(u, base + 4 + i), 16);
        std::memcpy(l.EnvMap[i], Qf(u, base + 9 + i), 16);
    }
    std::memcpy(l.Eye, Qf(u, base + 8), 16);
    return l;
}

// Per-vertex results of the lit path.
struct Lit {
    uint32_t Diffuse[4], Specular[4], Env[4];
    uint32_t Vinyl[4]; // the vinyl luminance (paint under the texture only)
    float ReflS, ReflT;
};

// What a strip's vertices share: light directions, half vectors, the eye,
// the material, sun and ambient.
struct LitStrip {
    LitStrip() {} // PrepareLights sets what is read
    float L[4][3], H[4][3], C[4][3], E[3];
    // The lights side by side (x, y, z of each direction and half vector)
    // and each light's channels; lights past `Lights` are zero and add nothing.
    __m128 Lx, Ly, Lz, Hx, Hy, Hz, Channels[4];
    const float *m;
    float Ambient[3], Sun[3];
    // The material's rows of four, ambient (alpha 0) and sun, channels side by side.
    __m128 M0, M4, M8, M12, M20, M24, M28, M32, Ambient4, Sun4;
    float Env[2][3]; // the environment matrix's first two columns
    bool AmbientOnly;
    bool Specular, WantEnv; // a pass needs them
    bool PaintUnder;        // the vinyl luminance is wanted
    int Lights;             // lights with a colour
};

// Fills p in place (it is large): every member a vertex reads is set.
void PrepareLights(LitStrip &p, VuUnit &u, const Lights &l, const float *m, uint32_t param, bool env) {
    p.Lights = 0;
    p.m = m;
    p.Specular = param & PARAM_SPECULAR;
    p.WantEnv = env;
    p.AmbientOnly = param & PARAM_AMBIENT_ONLY;
    p.PaintUnder = param & PARAM_PAINT_UNDER;
    const float *ambient = Qf(u, kAmbientColour), *sun = Qf(u, kSunColour);
    for (int k = 0; k < 3; ++k) {
        p.Ambient[k] = 128.0f * ambient[k];
        p.Sun[k] = std::clamp(sun[k], 0.0f, 1.0f);
        p.E[k] = l.Eye[k];
        p.Env[0][k] = l.EnvMap[k][0];
        p.Env[1][k] = l.EnvMap[k][1];
    }
    Unit3(p.E);
    for (int i = 0; i < 4; ++i) {
        if (l.Colour[i][0] == 0.0f && l.Colour[i][1] == 0.0f && l.Colour[i][2] == 0.0f)
            continue;
        const int j = p.Lights++;
        for (int k = 0; k < 3; ++k) {
            p.L[j][k] = l.Direction[k][i];
            p.H[j][k] = p.L[j][k] + p.E[k];
            p.C[j][k] = l.Colour[i][k];
        }
        Unit3(p.H[j]);
    }
    alignas(16) float x[4] = {}, y[4] = {}, z[4] = {}, hx[4] = {}, hy[4] = {}, hz[4] = {}, c[4][4] = {};
    for (int j = 0; j < p.Lights; ++j) {
        x[j] = p.L[j][0], y[j] = p.L[j][1], z[j] = p.L[j][2];
        hx[j] = p.H[j][0], hy[j] = p.H[j][1], hz[j] = p.H[j][2];
        for (int k = 0; k < 3; ++k)
            c[j][k] = p.C[j][k];
    }
    p.Lx = _mm_load_ps(x), p.Ly = _mm_load_ps(y), p.Lz = _mm_load_ps(z);
    p.Hx = _mm_load_ps(hx), p.Hy = _mm_load_ps(hy), p.Hz = _mm_load_ps(hz);
    for (int j = 0; j < 4; ++j)
        p.Channels[j] = _mm_load_ps(c[j]);
    p.M0 = _mm_loadu_ps(m), p.M4 = _mm_loadu_ps(m + 4), p.M20 = _mm_loadu_ps(m + 20);
    p.M8 = _mm_loadu_ps(m + 8), p.M12 = _mm_loadu_ps(m + 12);
    p.M24 = _mm_loadu_ps(m + 24), p.M28 = _mm_loadu_ps(m + 28), p.M32 = _mm_loadu_ps(m + 32);
    p.Ambient4 = _mm_setr_ps(p.Ambient[0], p.Ambient[1], p.Ambient[2], 0.0f);
    p.Sun4 = _mm_setr_ps(p.Sun[0], p.Sun[1], p.Sun[2], 0.0f);
}

// The set-up of the strips' lights, made again only when what it is made
// from has changed: the light context (its quadwords and Type), the light
// material, sun and ambient, the context's place and the parameter bits
// and passes it reads. The strips of a model share all of them.
struct LightsMadeFrom {
    static constexpr int kQuadwords = 14 + 10 + 2;
    __m128i Inputs[kQuadwords];
    const uint8_t *Memory = nullptr; // the set-up keeps a pointer into it
    uint32_t Context = 0, Param = 0;
    bool Env = false, Valid = false;
    LitStrip Lights;
};

// Inlined, as Packet, LightVertex and Lerp are, into both copies of the
// strip program: with two callers GCC would leave them out of line, in the
// two-operand encodings.
[[gnu::always_inline]] inline const LitStrip &LightsOfStrip(VuUnit &u, uint32_t context, uint32_t param,
                                                            bool env) {
    static LightsMadeFrom made;
    const uint32_t bits = param & (PARAM_SPECULAR | PARAM_AMBIENT_ONLY | PARAM_PAINT_UNDER);
    const uint8_t *at[LightsMadeFrom::kQuadwords];
    for (int i = 0; i < 14; ++i)
        at[i] = u.Quadword(context + i);
    for (int i = 0; i < 10; ++i)
        at[14 + i] = u.Quadword(kLightMaterial + i);
    at[24] = u.Quadword(kSunColour), at[25] = u.Quadword(kAmbientColour);
    __m128i differ = _mm_setzero_si128();
    for (int i = 0; i < LightsMadeFrom::kQuadwords; ++i)
        differ = _mm_or_si128(
            differ, _mm_xor_si128(made.Inputs[i], _mm_loadu_si128(reinterpret_cast<const __m128i *>(at[i]))));
    if (made.Valid && made.Memory == u.Data && made.Context == context && made.Param == bits &&
        made.Env == env && _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF)
        return made.Lights;
    for (int i = 0; i < LightsMadeFrom::kQuadwords; ++i)
        made.Inputs[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at[i]));
    made.Memory = u.Data, made.Context = context, made.Param = bits, made.Env = env, made.Valid = true;
    PrepareLights(made.Lights, u, LoadLights(u, context), Qf(u, kLightMaterial), param, env);
    return made.Lights;
}

// The sums of four lights, in light order, with the channels side by side:
// the same operations as one light at a time (a zero light adds +0, and a
// sum from +0 is never -0).
inline __m128 SumOfLights(const LitStrip &p, __m128 perLight) {
    __m128 sum = _mm_setzero_ps();
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(perLight, perLight, 0x00), p.Channels[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(perLight, perLight, 0x55), p.Channels[1]));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(perLight, perLight, 0xAA), p.Channels[2]));
    return _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(perLight, perLight, 0xFF), p.Channels[3]));
}

// The dot products of n with four directions given side by side.
inline __m128 Dots(const float *n, __m128 x, __m128 y, __m128 z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(n[0]), x), _mm_mul_ps(_mm_set1_ps(n[1]), y)),
                      _mm_mul_ps(_mm_set1_ps(n[2]), z));
}

// n is the vertex's normal made unit.
[[gnu::always_inline]] inline void LightVertex(const LitStrip &p, const float *n, Lit &out) {
    const float *m = p.m;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    if (p.AmbientOnly) {
        Bytes4(_mm_add_ps(p.M0, p.Ambient4), out.Diffuse);
        Bytes4(_mm_mul_ps(p.M20, p.Sun4), out.Specular);
        if (p.PaintUnder)
            Bytes4(_mm_add_ps(p.M8, p.Ambient4), out.Vinyl);
        // Alpha: m3 + m7 f with f = 0.
        out.Diffuse[3] = Byte(m[3] + m[7] * 0.0f);
    } else {
        // max(x, 0) is x only where x > 0: NaN and -0 give +0, as std::max(0, x).
        const __m128 dsum = SumOfLights(p, _mm_max_ps(Dots(n, p.Lx, p.Ly, p.Lz), zero));
        __m128 f = PowBits4(Clamp4(_mm_mul_ps(dsum, _mm_set1_ps(m[17])), zero, one), _mm_set1_ps(m[18]),
                            _mm_set1_ps(m[19]));
        // The largest of the channels' f (none is NaN or below +0) drives alpha,
        // which takes lane 3 with ambient 0 (adding +0 changes no Byte).
        const __m128 f1 = _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1)),
                     f2 = _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 df = _mm_max_ps(_mm_max_ps(_mm_max_ps(zero, f), f1), f2);
        f = _mm_shuffle_ps(f, _mm_shuffle_ps(f, df, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0));
        Bytes4(_mm_add_ps(_mm_add_ps(p.M0, _mm_mul_ps(p.M4, f)), p.Ambient4), out.Diffuse);
        if (p.PaintUnder)
            Bytes4(_mm_add_ps(_mm_add_ps(p.M8, _mm_mul_ps(p.M12, f)), p.Ambient4), out.Vinyl);
        // Only the specular pass reads these.
        if (p.Specular) {
            const __m128 sl =
                PowBits4(_mm_max_ps(Dots(n, p.Hx, p.Hy, p.Hz), zero), _mm_set1_ps(m[23]), _mm_set1_ps(m[27]));
            const __m128 g = Clamp4(SumOfLights(p, sl), zero, one);
            Bytes4(_mm_mul_ps(_mm_add_ps(p.M20, _mm_mul_ps(p.M24, g)), p.Sun4), out.Specular);
        }
    }
    out.Specular[3] = 128;
    out.Vinyl[3] = 128;
    if (!p.WantEnv && !p.Specular)
        return;
    const float ne = Dot3(n, p.E);
    const float ef = PowBits(std::clamp((1.0f - std::max(0.0f, ne)) * m[37], 0.0f, 1.0f), m[31], m[35]);
    Bytes4(_mm_add_ps(p.M28, _mm_mul_ps(p.M32, _mm_set1_ps(ef))), out.Env);
    out.Env[3] = 128;
    float r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = 2.0f * ne * n[k] - p.E[k];
    out.ReflS = 0.5f + 0.5f * Dot3(r, p.Env[0]);
    out.ReflT = 0.5f + 0.5f * Dot3(r, p.Env[1]);
}

uint32_t Ret(uint32_t entry) {
    return entry / 8 + 1;
}

uint32_t Init(VuContext &) {
    S() = State{};
    return Ret(ENTRY_INIT);
}

uint32_t Nothing(VuContext &) {
    return Ret(ENTRY_NOTHING);
}

template <int Pack, int Local> uint32_t Matrices(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    State &st = S();
    const uint32_t pack = kMatrixPack[Pack];
    // Data memory's place and size read once, not again after each store
    // of the state. The matrices lie below the end of VU1's memory: their
    // rows then at fixed places, without the wrap of each address.
    const uint8_t *const memory = u.Data;
    const uint32_t lastQw = u.DataQw - 1;
    auto load = [&](auto row) __attribute__((always_inline)) {
        // Row vectors, local-to-world applied first: element (i, j) of the
        // product is a_i0 b_0j + a_i1 b_1j + a_i2 b_2j + a_i3 b_3j from the left,
        // row i of local-to-world applied to world-to-clip's rows.
        __m128 worldClip[4];
        for (int r = 0; r < 4; ++r)
            worldClip[r] = _mm_loadu_ps(row(pack + kPackWorldClip + r));
        for (int i = 0; i < 4; ++i) {
            const float *a = row(kLocalWorld[Local] + i);
            _mm_storeu_ps(st.LocalClip.m[i], Apply4(worldClip[0], worldClip[1], worldClip[2], worldClip[3],
                                                    a[0], a[1], a[2], a[3]));
        }
        // The frame's models mostly share one clip-to-screen matrix: its lanes
        // are made again only when its bits change.
        __m128i clipScreen[4], differ = _mm_setzero_si128();
        for (int r = 0; r < 4; ++r) {
            clipScreen[r] =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(row(pack + kPackClipScreen + r)));
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(st.ClipScreen.m[r]));
            differ = _mm_or_si128(differ, _mm_xor_si128(clipScreen[r], kept));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF) {
            for (int r = 0; r < 4; ++r)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(st.ClipScreen.m[r]), clipScreen[r]);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    st.ClipScreenLanes[r][c] = _mm_set1_ps(st.ClipScreen.m[r][c]);
        }
        float shift = row(pack + kPackGeneric)[2];
        st.DepthShift = shift > 0.0f && shift < 24.0f ? static_cast<uint32_t>(shift) : 0u;
    };
    if (__builtin_expect(std::max(kMatrixPack[1] + kPackGeneric, kLocalWorld[1] + 3) <= lastQw, 1))
        load([memory](uint32_t address) {
            return reinterpret_cast<const float *>(memory + size_t(address) * 16);
        });
    else
        load([memory, lastQw](uint32_t address) {
            return reinterpret_cast<const float *>(memory + size_t(address & lastQw) * 16);
        });
    st.Lit = false;
    return Ret(Pack ? ENTRY_MATRICES_10 : ENTRY_MATRICES_00) + Local * 3;
}

uint32_t TextureEnv(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    std::memcpy(S().Scroll, Qf(u, kTextureEnv + 7), 16);
    std::memcpy(S().Scale, Qf(u, kTextureEnv + 8), 16);
    std::memcpy(S().Flags, Qw(u, kTextureEnv + 9), 16);
    const uint32_t *tex1 = Qw(u, kTextureEnv + 2);
    S().Tex1 = tex1[0];
    S().Tex1High = tex1[1];
    ctx.Kick(kTextureEnv);
    return Ret(ENTRY_TEXTURE_ENV);
}

template <int Buffer> uint32_t MultiTexture(VuContext &) {
    S().MultiTexture = kMultiTexture + Buffer;
    return Ret(Buffer ? ENTRY_MULTITEXTURE_1 : ENTRY_MULTITEXTURE_0);
}

template <int Buffer, int Particle> uint32_t LightContext(VuContext &) {
    S().LightContext = Buffer ? kLightContext[1] : kLightContext[0];
    S().Lit = true;
    return Ret(ENTRY_LIGHT_CONTEXT_0 + 0x10 * (Buffer + 2 * Particle));
}

// ---- The strip program

// Bit p set in outside[i] for each plane p that vertex i is outside, four
// vertices at a time; returns them all or'ed. Planes: 0 near (z < -w), 1 x > w,
// 2 x < -w, 3 y > w, 4 y < -w, 5 far (z > w). Lanes past the end repeat the
// last vertex: outside[] has room up to the next four.
[[gnu::always_inline]] inline int OutsidePlanesOfStrip(const Vertex *v, int n, int *outside) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    auto bit = [](__m128 test, int b) { return _mm_and_si128(_mm_castps_si128(test), _mm_set1_epi32(b)); };
    __m128i any = _mm_setzero_si128();
    auto four = [&](int i, const Vertex &a, const Vertex &b, const Vertex &c, const Vertex &d)
        __attribute__((always_inline)) {
        __m128 x = _mm_loadu_ps(&a.clip.x), y = _mm_loadu_ps(&b.clip.x), z = _mm_loadu_ps(&c.clip.x),
               w = _mm_loadu_ps(&d.clip.x);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 minusW = _mm_xor_ps(w, sign);
        const __m128i planes = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(bit(_mm_cmplt_ps(z, minusW), 1), bit(_mm_cmpgt_ps(x, w), 2)),
                         _mm_or_si128(bit(_mm_cmplt_ps(x, minusW), 4), bit(_mm_cmpgt_ps(y, w), 8))),
            _mm_or_si128(bit(_mm_cmplt_ps(y, minusW), 16), bit(_mm_cmpgt_ps(z, w), 32)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(outside + i), planes);
        any = _mm_or_si128(any, planes);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
        four(i, v[i], v[i + 1], v[i + 2], v[i + 3]);
    if (i < n)
        four(i, v[i], v[std::min(i + 1, n - 1)], v[std::min(i + 2, n - 1)], v[n - 1]);
    any = _mm_or_si128(any, _mm_srli_si128(any, 8));
    return _mm_cvtsi128_si32(_mm_or_si128(any, _mm_srli_si128(any, 4)));
}

// Whether all eight corners of the box lie outside one plane. Each corner
// is x m0 + y m1 + z m2 + 1 m3 summed from the left, as Apply makes it, from
// the products of the box's two x, y and z; a plane has every corner outside
// where the comparisons of all of them agree.
inline bool BoxOutside(const Mat &m, const float *lo, const float *hi) {
    const __m128 m0 = _mm_loadu_ps(m.m[0]), m1 = _mm_loadu_ps(m.m[1]), m2 = _mm_loadu_ps(m.m[2]);
    const __m128 m3 = _mm_mul_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(m.m[3]));
    const __m128 x[2] = {_mm_mul_ps(_mm_set1_ps(lo[0]), m0), _mm_mul_ps(_mm_set1_ps(hi[0]), m0)};
    const __m128 y[2] = {_mm_mul_ps(_mm_set1_ps(lo[1]), m1), _mm_mul_ps(_mm_set1_ps(hi[1]), m1)};
    const __m128 z[2] = {_mm_mul_ps(_mm_set1_ps(lo[2]), m2), _mm_mul_ps(_mm_set1_ps(hi[2]), m2)};
    const __m128 sign = _mm_set1_ps(-0.0f);
    // The four sums x + y, each the same for the two corners that share it.
    const __m128 xy[4] = {_mm_add_ps(x[0], y[0]), _mm_add_ps(x[1], y[0]), _mm_add_ps(x[0], y[1]),
                          _mm_add_ps(x[1], y[1])};
    __m128 above = _mm_castsi128_ps(_mm_set1_epi32(-1)), below = above;
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) {
        const __m128 p = _mm_add_ps(_mm_add_ps(xy[c & 3], z[c >> 2]), m3);
        const __m128 w = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
        above = _mm_and_ps(above, _mm_cmpgt_ps(p, w));
        below = _mm_and_ps(below, _mm_cmplt_ps(p, _mm_xor_ps(w, sign)));
    }
    return ((_mm_movemask_ps(above) | _mm_movemask_ps(below)) & 7) != 0;
}

// The same corners and tests two corners a register where the wide kernels
// are chosen: corner c in the low half and corner c + 4 (the box's other z)
// in the high half, each summed as BoxOutside sums it.
__attribute__((target("avx2"))) inline bool BoxOutsideWide(const Mat &m, const float *lo, const float *hi) {
    const __m128 m0 = _mm_loadu_ps(m.m[0]), m1 = _mm_loadu_ps(m.m[1]), m2 = _mm_loadu_ps(m.m[2]);
    const __m128 m3 = _mm_mul_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(m.m[3]));
    const __m128 x0 = _mm_mul_ps(_mm_set1_ps(lo[0]), m0), x1 = _mm_mul_ps(_mm_set1_ps(hi[0]), m0);
    const __m128 y0 = _mm_mul_ps(_mm_set1_ps(lo[1]), m1), y1 = _mm_mul_ps(_mm_set1_ps(hi[1]), m1);
    const __m256 z = _mm256_set_m128(_mm_mul_ps(_mm_set1_ps(hi[2]), m2), _mm_mul_ps(_mm_set1_ps(lo[2]), m2));
    const __m256 w3 = _mm256_set_m128(m3, m3), sign = _mm256_set1_ps(-0.0f);
    const __m128 xy[4] = {_mm_add_ps(x0, y0), _mm_add_ps(x1, y0), _mm_add_ps(x0, y1), _mm_add_ps(x1, y1)};
    __m256 above = _mm256_castsi256_ps(_mm256_set1_epi32(-1)), below = above;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const __m256 p = _mm256_add_ps(_mm256_add_ps(_mm256_set_m128(xy[c], xy[c]), z), w3);
        const __m256 w = _mm256_permute_ps(p, _MM_SHUFFLE(3, 3, 3, 3));
        above = _mm256_and_ps(above, _mm256_cmp_ps(p, w, _CMP_GT_OS));
        below = _mm256_and_ps(below, _mm256_cmp_ps(p, _mm256_xor_ps(w, sign), _CMP_LT_OS));
    }
    const __m128 a = _mm_and_ps(_mm256_castps256_ps128(above), _mm256_extractf128_ps(above, 1)),
                 b = _mm_and_ps(_mm256_castps256_ps128(below), _mm256_extractf128_ps(below, 1));
    return ((_mm_movemask_ps(a) | _mm_movemask_ps(b)) & 7) != 0;
}

inline float Distance(const V4 &c, int plane) {
    switch (plane) {
    case 0:
        return c.z + c.w;
    case 1:
        return c.w - c.x;
    case 2:
        return c.w + c.x;
    case 3:
        return c.w - c.y;
    case 4:
        return c.w + c.y;
    default:
        return c.w - c.z;
    }
}

// A vertex copied field by field, each as wide as the packet reads it
// back: a copy in other pieces leaves loads across two stores, which wait.
static_assert(sizeof(Vertex) == 40, "CopyVertex copies clip, s and t, and rgba: no other field");
[[gnu::always_inline]] inline void CopyVertex(Vertex &to, const Vertex &from) {
    _mm_storeu_ps(&to.clip.x, _mm_loadu_ps(&from.clip.x));
    _mm_store_sd(reinterpret_cast<double *>(&to.s), _mm_load_sd(reinterpret_cast<const double *>(&from.s)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to.rgba),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from.rgba)));
}

[[gnu::always_inline]] inline Vertex Lerp(const Vertex &a, const Vertex &b, float t) {
    Vertex r;
    r.clip = {a.clip.x + (b.clip.x - a.clip.x) * t, a.clip.y + (b.clip.y - a.clip.y) * t,
              a.clip.z + (b.clip.z - a.clip.z) * t, a.clip.w + (b.clip.w - a.clip.w) * t};
    r.s = a.s + (b.s - a.s) * t;
    r.t = a.t + (b.t - a.t) * t;
    // The colours four lanes at once. t is in 0 .. 1 or NaN and the bytes
    // are at most 255, so each lane converts as the one-value cast did,
    // NaN giving 0x80000000.
    const __m128 ca = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a.rgba))),
                 cb = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b.rgba)));
    const __m128 c = _mm_add_ps(ca, _mm_mul_ps(_mm_sub_ps(cb, ca), _mm_set1_ps(t)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(r.rgba), _mm_cvttps_epi32(c));
    return r;
}

// What the strip's passes share of their vertices: the same clip positions
// give the same planes outside, q and XYZF2 (without ADC) in every pass.
struct StripScreen {
    bool Planes = false, Made = false;
    int AnyOutside = 0;
    int Outside[kMaxVertices];
    __m128 Q[kMaxVertices];
    __m128i Xyz[kMaxVertices];
};

struct Output {
    VuUnit &u;
    VuContext &ctx;
    uint32_t Template;
    float UScale, VScale;

    // One GIF packet of `n` vertices from the template row; `skip[i]` sets
    // ADC so that vertex draws nothing (no `skip`: none do). With `screen`, the strip's own
    // vertices: q and XYZF2 are kept for its next passes, or taken from them.
    [[gnu::always_inline]] void Packet(uint32_t row, const Vertex *v, int n, const bool *skip,
                                       StripScreen *screen) {
        // The choices for the whole packet made once, outside the vertex loop.
        if (!screen)
            Packet<false, false, false>(row, v, n, skip, screen);
        else if (screen->Made)
            skip ? Packet<true, false, true>(row, v, n, skip, screen)
                 : Packet<true, false, false>(row, v, n, skip, screen);
        else
            skip ? Packet<false, true, true>(row, v, n, skip, screen)
                 : Packet<false, true, false>(row, v, n, skip, screen);
    }

    // The strip's own vertices again, after a pass that drew them all as
    // they stand, with s and t scaled by xs and ys: what a pass over copies
    // of them scaled so draws, without the copies.
    [[gnu::always_inline]] void ScaledPacket(uint32_t row, const Vertex *v, int n, float xs, float ys,
                                             StripScreen &screen) {
        Packet<true, false, false, true>(row, v, n, nullptr, &screen, _mm_setr_ps(xs, ys, 0.0f, 0.0f));
    }

    // A clipped triangle's fan, its corners where the clipping left them.
    [[gnu::always_inline]] void FanPacket(uint32_t row, const Vertex *const *corners, int n) {
        Packet<false, false, false, false, true>(row, nullptr, n, nullptr, nullptr, _mm_setzero_ps(),
                                                 corners);
    }

    // Reuse: q and XYZF2 from the strip's pass before; Keep: kept for its
    // next passes; Skips: `skip` given; Scale: s and t times `scale`'s
    // first two lanes (its others 0) as they are read; Corners: vertex i
    // is corners[i], not v[i] (neither Reuse nor Keep).
    template <bool Reuse, bool Keep, bool Skips, bool Scale = false, bool Corners = false>
    [[gnu::always_inline]] void Packet(uint32_t row, const Vertex *v, int n, const bool *skip,
                                       StripScreen *screen, __m128 scale = _mm_setzero_ps(),
                                       const Vertex *const *corners = nullptr) {
        static_assert(!Corners || (!Reuse && !Keep), "a fan's corners are not the strip's vertices");
        auto vertex = [&](int i) __attribute__((always_inline))->const Vertex * {
            if constexpr (Corners)
                return corners[i];
            else
                return &v[i];
        };
        State &st = S();
        const uint32_t base = st.Half ? kOutputHalf : kOutput;
        st.Half ^= 1;
        uint32_t *tag = Qw(u, base);
        // The tag in one store: the GIF reads it back whole at once, which a
        // load across two stores would wait for.
        const __m128i tmpl = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Qw(u, kStripTemplates + row)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(tag),
            _mm_or_si128(_mm_and_si128(tmpl, _mm_setr_epi32(~0x7FFF, -1, -1, -1)), _mm_cvtsi32_si128(n)));
        // The packet's quadwords follow one another (it never reaches the
        // end of data memory): STQ, RGBAQ, XYZF2 per vertex after the tag.
        uint8_t *at = reinterpret_cast<uint8_t *>(tag) + 16;
        const __m128 keepStq = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), q2 = _mm_setr_ps(0, 0, 1.0f, 0);
        if constexpr (Reuse) {
            for (int i = 0; i < n; ++i, at += 48) {
                __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(&v[i].s)));
                if constexpr (Scale)
                    pair = _mm_mul_ps(pair, scale);
                const __m128 st4 = _mm_or_ps(pair, q2);
                _mm_storeu_ps(reinterpret_cast<float *>(at),
                              _mm_and_ps(_mm_mul_ps(st4, screen->Q[i]), keepStq));
                std::memcpy(at + 16, v[i].rgba, 16);
                __m128i xyz = screen->Xyz[i];
                if (Skips && skip[i])
                    xyz = _mm_or_si128(xyz, _mm_setr_epi32(0, 0, 0, 0x8000));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(at + 32), xyz);
            }
        } else {
            // Four vertices at a time, a lane each: every lane takes the
            // operations, in the order and with the operands, that one
            // vertex at a time would.
            const __m128(&m)[4][4] = st.ClipScreenLanes;
            // GsDepth four lanes at a time.
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(st.DepthShift)),
                          two = _mm_set1_epi32(0x40000000), izero = _mm_setzero_si128(),
                          maxZ = _mm_set1_epi32(0xFFFFFF);
            const __m128 sixteen = _mm_set1_ps(16.0f), top = _mm_set1_ps(65535.0f);
            auto four = [&](const Vertex *const *src, uint8_t *const *dst, int i)
                __attribute__((always_inline)) {
                __m128 x = _mm_loadu_ps(&src[0]->clip.x), y = _mm_loadu_ps(&src[1]->clip.x),
                       z = _mm_loadu_ps(&src[2]->clip.x), w = _mm_loadu_ps(&src[3]->clip.x);
                _MM_TRANSPOSE4_PS(x, y, z, w);
                // The clip position times ClipScreen: x m0 + y m1 + z m2 + w m3 from the left.
                auto screenLane = [&](int j) {
                    return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m[0][j]), _mm_mul_ps(y, m[1][j])),
                                                 _mm_mul_ps(z, m[2][j])),
                                      _mm_mul_ps(w, m[3][j]));
                };
                const __m128 sx = screenLane(0), sy = screenLane(1), sz = screenLane(2), sw = screenLane(3);
                // q = 1 / w, or 0 where w is 0 (NaN keeps its quotient).
                const __m128 q = _mm_and_ps(_mm_div_ps(one, sw), _mm_cmpneq_ps(sw, zero));
                // x q 16 and y q 16 clamped to 0 .. 65535: NaN gives 0 (the maximum
                // takes its second operand then), -0 gives +0; the result fits 16 bits.
                auto screenXy = [&](__m128 s) {
                    return _mm_cvttps_epi32(
                        _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_mul_ps(s, q), sixteen), zero), top));
                };
                const __m128i xs = screenXy(sx), ys = screenXy(sy);
                // XYZF2 in PACKED mode: Z (24 bits) from bit 68. Depths whose bits are
                // below those of 2.0 give 0, those past 24 bits the largest.
                const __m128i bits = _mm_castps_si128(_mm_mul_ps(sz, q));
                const __m128i below = _mm_cmpeq_epi32(_mm_srli_epi32(bits, 30), izero);
                __m128i zs = _mm_srl_epi32(_mm_sub_epi32(bits, two), shift);
                const __m128i fits = _mm_cmpeq_epi32(_mm_srli_epi32(zs, 24), izero);
                zs = _mm_slli_epi32(_mm_andnot_si128(below, _mm_or_si128(_mm_and_si128(fits, zs),
                                                                         _mm_andnot_si128(fits, maxZ))),
                                    4);
                // Back to a vertex a lane: x, y, z, 0.
                const __m128i xy01 = _mm_unpacklo_epi32(xs, ys), xy23 = _mm_unpackhi_epi32(xs, ys),
                              z01 = _mm_unpacklo_epi32(zs, izero), z23 = _mm_unpackhi_epi32(zs, izero);
                auto out = [&](int k, __m128 qk, __m128i xyz) {
                    uint8_t *o = dst[k];
                    // s q, t q, 1 q = q exactly, and 0.
                    const __m128 st4 = _mm_or_ps(
                        _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(&src[k]->s))), q2);
                    _mm_storeu_ps(reinterpret_cast<float *>(o), _mm_and_ps(_mm_mul_ps(st4, qk), keepStq));
                    std::memcpy(o + 16, src[k]->rgba, 16);
                    if constexpr (Keep)
                        screen->Q[i + k] = qk, screen->Xyz[i + k] = xyz;
                    if (Skips && skip[i + k])
                        xyz = _mm_or_si128(xyz, _mm_setr_epi32(0, 0, 0, 0x8000));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 32), xyz);
                };
                out(0, _mm_shuffle_ps(q, q, 0x00), _mm_unpacklo_epi64(xy01, z01));
                out(1, _mm_shuffle_ps(q, q, 0x55), _mm_unpackhi_epi64(xy01, z01));
                out(2, _mm_shuffle_ps(q, q, 0xAA), _mm_unpacklo_epi64(xy23, z23));
                out(3, _mm_shuffle_ps(q, q, 0xFF), _mm_unpackhi_epi64(xy23, z23));
            };
            int i = 0;
            for (; i + 4 <= n; i += 4, at += 4 * 48) {
                const Vertex *const src[4] = {vertex(i), vertex(i + 1), vertex(i + 2), vertex(i + 3)};
                uint8_t *const dst[4] = {at, at + 48, at + 96, at + 144};
                four(src, dst, i);
            }
            if (i < n) {
                // The last few: lanes past the end repeat the last vertex and
                // write aside (the kept arrays have room for them).
                alignas(16) uint8_t aside[48];
                const int left = n - i; // 1 .. 3
                const Vertex *const last = vertex(n - 1);
                const Vertex *const src[4] = {vertex(i), left > 1 ? vertex(i + 1) : last, last, last};
                uint8_t *const dst[4] = {at, left > 1 ? at + 48 : aside, left > 2 ? at + 96 : aside, aside};
                four(src, dst, i);
            }
        }
        if constexpr (Keep)
            screen->Made = true;
        ctx.Kick(base);
    }
};

// Triangles of the strip that cross a plane are drawn as clipped fans;
// triangles wholly outside one plane are skipped.
// The passes of a strip share `screen` (their vertices' clip positions are
// the strip's).
[[gnu::always_inline]] inline void ClipStripOf(Output &out, uint32_t strip_row, const Vertex *v, int n,
                                               StripScreen &screen) {
    bool skip[kMaxVertices] = {};
    const int *outside = screen.Outside;
    for (int i = 0; i + 2 < n; ++i) {
        const Vertex *tri[3] = {&v[i], &v[i + 1], &v[i + 2]};
        const int mask_all = outside[i] & outside[i + 1] & outside[i + 2];
        const int mask_any = outside[i] | outside[i + 1] | outside[i + 2];
        if (mask_any == 0)
            continue;
        skip[i + 2] = true;
        if (mask_all)
            continue;
        // The polygon as corners in one list and the next one, in turn, the
        // corners made on the planes kept in `made` (at most 12 a plane);
        // each corner's distance to the plane once.
        Vertex made[6 * 12];
        int madeCount = 0;
        const Vertex *lists[2][12];
        const Vertex **poly = lists[0], **next = lists[1];
        int count = 3;
        for (int k = 0; k < 3; ++k)
            poly[k] = tri[k];
        // The planes crossed, lowest first.
        for (int planes = mask_any; planes && count >= 3; planes &= planes - 1) {
            const int plane = __builtin_ctz(planes);
            float d[12];
            for (int k = 0; k < count; ++k)
                d[k] = Distance(poly[k]->clip, plane);
            int m = 0;
            for (int k = 0; k < count && m < 12; ++k) {
                const int j = k + 1 == count ? 0 : k + 1;
                const float da = d[k], db = d[j];
                if (da >= 0.0f)
                    next[m++] = poly[k];
                if ((da >= 0.0f) != (db >= 0.0f) && m < 12) {
                    made[madeCount] = Lerp(*poly[k], *poly[j], da / (da - db));
                    next[m++] = &made[madeCount++];
                }
            }
            std::swap(poly, next);
            count = m;
        }
        if (count >= 3)
            out.FanPacket(strip_row + 1, poly, count);
    }
    // The first two vertices start the strip; a strip with every triangle
    // skipped draws nothing.
    bool any = false;
    for (int i = 2; i < n; ++i)
        any |= !skip[i];
    if (any)
        out.Packet(strip_row, v, n, skip, &screen);
}

// Strips that reach outside a plane are few: their clipping is kept out of
// line, away from the code every strip runs.
[[gnu::noinline]] void NarrowClipStrip(Output &out, uint32_t strip_row, const Vertex *v, int n,
                                       StripScreen &screen) {
    ClipStripOf(out, strip_row, v, n, screen);
}

__attribute__((target("avx2"), noinline)) void WideClipStrip(Output &out, uint32_t strip_row, const Vertex *v,
                                                             int n, StripScreen &screen) {
    ClipStripOf(out, strip_row, v, n, screen);
}

using DrawStripFn = void (*)(Output &, uint32_t, const Vertex *, int, StripScreen &);

template <DrawStripFn ClipStrip>
[[gnu::always_inline]] inline void DrawStripOf(Output &out, uint32_t strip_row, const Vertex *v, int n,
                                               StripScreen &screen) {
    // The planes each vertex is outside, once per vertex.
    if (!screen.Planes) {
        screen.AnyOutside = OutsidePlanesOfStrip(v, n, screen.Outside);
        screen.Planes = true;
    }
    // Wholly inside: every triangle drawn as it stands, none skipped.
    if (__builtin_expect(screen.AnyOutside == 0 && n >= 3, 1)) {
        out.Packet(strip_row, v, n, nullptr, &screen);
        return;
    }
    ClipStrip(out, strip_row, v, n, screen);
}

uint32_t Lane(const uint32_t *q, int lane) {
    return q[lane];
}

void NarrowDrawStrip(Output &out, uint32_t strip_row, const Vertex *v, int n, StripScreen &screen) {
    DrawStripOf<NarrowClipStrip>(out, strip_row, v, n, screen);
}

// The same operations in the same order: the three-operand encodings save
// the copies of registers the two-operand ones need.
__attribute__((target("avx2"))) void WideDrawStrip(Output &out, uint32_t strip_row, const Vertex *v, int n,
                                                   StripScreen &screen) {
    DrawStripOf<WideClipStrip>(out, strip_row, v, n, screen);
}

// The strip entry at `top` in a row: where it lies in data memory, or, for
// one across the end of memory, a copy (the strip program reads all of it
// before it writes a packet).
constexpr uint32_t kEntryQw = kNormals + 3 * (kMaxVertices / 4);
[[gnu::noinline, gnu::cold]] const uint8_t *EntryInARow(const VuUnit &u, uint32_t top) {
    static uint8_t row[kEntryQw * 16];
    for (uint32_t q = 0; q < kEntryQw; ++q)
        std::memcpy(row + size_t(q) * 16, u.Data + size_t((top + q) & (u.DataQw - 1)) * 16, 16);
    return row;
}
[[gnu::always_inline]] inline const uint8_t *EntryOf(const VuUnit &u, uint32_t top) {
    const uint32_t first = top & (u.DataQw - 1);
    if (__builtin_expect(first + kEntryQw <= u.DataQw, 1))
        return u.Data + size_t(first) * 16;
    return EntryInARow(u, top);
}

// Plain: a strip known to be neither lit nor PCA-scaled, the code of those
// left out.
template <DrawStripFn DrawStrip, bool Plain>
[[gnu::always_inline]] inline uint32_t StripProgramOf(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    State &st = S();
    // The entry's quadwords read from one place, without the wrap of each
    // address.
    const uint8_t *const entry = EntryOf(u, ctx.Top);
    auto entryWords = [entry](uint32_t at) {
        return reinterpret_cast<const uint32_t *>(entry + size_t(at) * 16);
    };
    const uint32_t *header = entryWords(kHeader);
    const bool solid = entryWords(kLayout)[0] == kSolidLayoutMarker;
    const int compression = solid ? static_cast<int>(header[0]) : 0;
    int n = static_cast<int>(header[2] & 0xFF);
    n = std::min(n, kMaxVertices);
    const uint32_t param = ctx.Itop;
    const float *bmin = reinterpret_cast<const float *>(entryWords(kBox)),
                *bmax = reinterpret_cast<const float *>(entryWords(kBox + 1));

    if (n < 3)
        return Ret(ENTRY_STRIP);
    // A strip whose box is wholly outside one plane is dropped.
    bool outside;
    if constexpr (DrawStrip == WideDrawStrip)
        outside = BoxOutsideWide(st.LocalClip, bmin, bmax);
    else
        outside = BoxOutside(st.LocalClip, bmin, bmax);
    if (outside)
        return Ret(ENTRY_STRIP);

    float origin[3] = {0, 0, 0}, scale = 1.0f;
    const bool xyz16 = compression & kCompressXYZ16;
    if (xyz16) {
        scale = (compression & kCompressXYZFine) ? kFineScale : kCoarseScale;
        for (int a = 0; a < 3; ++a)
            origin[a] = std::trunc(bmin[a]) - 1.0f;
    }
    const bool st16 = compression & kCompressST16;
    const bool colours = !solid || (compression & kCompressColours);
    const bool lit = !Plain && st.Lit && st.LightContext;
    const bool scaled = !Plain && (param & PARAM_PCA);
    // Skinned strips: one bone per strip, named in the extra block.
    const float *bone = nullptr;
    if (lit && (param & PARAM_BONES)) {
        const uint32_t b = entryWords(kExtra)[0];
        if (b < kBoneCount)
            bone = Qf(u, kBones + 3 * b);
    }
    float pca[3] = {1, 1, 1};
    if (scaled)
        for (int k = 0; k < 3; ++k) {
            const float *w = Qf(u, kPcaWeights + k);
            pca[k] = Qf(u, kPcaMeans + k)[0] + w[0] + w[1] + w[2] + w[3];
        }
    const LitStrip *lights = nullptr;
    if (lit) {
        // Environment colours and reflections only for the passes that use them.
        uint32_t mt_kind = 0;
        if ((param & PARAM_MULTITEXTURE) && st.MultiTexture)
            std::memcpy(&mt_kind, Qf(u, st.MultiTexture) + 2, 4);
        const bool env = (param & PARAM_ENVMAP) || mt_kind == kMultiTextureWindow;
        lights = &LightsOfStrip(u, st.LightContext, param, env);
    }
    Vertex v[kMaxVertices];
    Lit lv[kMaxVertices];
    float normals[kMaxVertices][3];
    const bool own = colours && !(param & PARAM_NO_COLOURS);
    // Positions four vertices at a time (x of four, y of four, z of four)
    // and texture coordinates two at a time (s0 t0 t1 s1, straight into the
    // two vertices), each lane as the rules for one vertex take it.
    alignas(16) float pos[3][kMaxVertices];
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    // The packings chosen once a strip.
    auto quadword = [&](uint32_t at) __attribute__((always_inline)) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(entry + size_t(at) * 16));
    };
    auto positions = [&](auto packed) __attribute__((always_inline)) {
        for (int g = 0; 4 * g < n; ++g)
            for (int a = 0; a < 3; ++a) {
                const __m128i w = quadword(kPositions + 3 * g + a);
                if constexpr (decltype(packed)::value)
                    _mm_store_ps(
                        &pos[a][4 * g],
                        _mm_add_ps(_mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(w, low16)), _mm_set1_ps(scale)),
                                   _mm_set1_ps(origin[a])));
                else
                    _mm_store_ps(&pos[a][4 * g], _mm_castsi128_ps(w));
            }
    };
    if (xyz16)
        positions(std::true_type{});
    else
        positions(std::false_type{});
    const __m128 coordScale = _mm_setr_ps(st.Scale[0], st.Scale[1], st.Scale[1], st.Scale[0]),
                 coordScroll = _mm_setr_ps(st.Scroll[0], st.Scroll[1], st.Scroll[1], st.Scroll[0]);
    auto coordinates = [&](auto packed) __attribute__((always_inline)) {
        for (int k = 0; 2 * k < n; ++k) {
            const __m128i w = quadword(kTexCoords + k);
            __m128 f = _mm_castsi128_ps(w);
            if constexpr (decltype(packed)::value)
                f = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(w, low16)), _mm_set1_ps(kTexCoordScale));
            const __m128 pair = _mm_add_ps(_mm_mul_ps(f, coordScale), coordScroll);
            // s t of the even vertex (lanes 0, 1) and of the odd one (3, 2); a
            // strip of odd length leaves the one past its end unread.
            _mm_storel_pi(reinterpret_cast<__m64 *>(&v[2 * k].s), pair);
            _mm_storel_pi(reinterpret_cast<__m64 *>(&v[2 * k + 1].s),
                          _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(0, 1, 2, 3)));
        }
    };
    if (st16)
        coordinates(std::true_type{});
    else
        coordinates(std::false_type{});
    // Unlit strips (no normals, no bone) in a loop of their own: the tests
    // of the loop's body are made once for the strip, as is the choice of
    // the strip's own colours or 128s.
    auto place = [&](int i, auto withNormals, auto ownColours) __attribute__((always_inline)) {
        float p[3] = {pos[0][i], pos[1][i], pos[2][i]};
        if constexpr (decltype(withNormals)::value) {
            float nrm[3];
            for (int a = 0; a < 3; ++a)
                // Bytes x 127: the lighting makes the normal unit.
                nrm[a] = static_cast<float>(
                    static_cast<int8_t>(Lane(entryWords(kNormals + 3 * (i / 4) + a), i % 4) & 0xFF));
            if (bone) {
                float q[3], r[3];
                for (int k = 0; k < 3; ++k) {
                    const float *row = bone + 4 * k;
                    q[k] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
                    r[k] = row[0] * nrm[0] + row[1] * nrm[1] + row[2] * nrm[2];
                }
                std::memcpy(p, q, sizeof(p));
                std::memcpy(nrm, r, sizeof(nrm));
            }
            std::memcpy(normals[i], nrm, sizeof(nrm));
        }
        v[i].clip = Apply(st.LocalClip, p[0], p[1], p[2]);
        __m128i colour = _mm_set1_epi32(128);
        if constexpr (decltype(ownColours)::value)
            colour = _mm_and_si128(quadword(kColours + i), _mm_set1_epi32(0xFF));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v[i].rgba), colour);
    };
    auto placeAll = [&](auto withNormals) __attribute__((always_inline)) {
        if (own)
            for (int i = 0; i < n; ++i)
                place(i, withNormals, std::true_type{});
        else
            for (int i = 0; i < n; ++i)
                place(i, withNormals, std::false_type{});
    };
    if (lit)
        placeAll(std::true_type{});
    else
        placeAll(std::false_type{});
    // The lighting in passes of its own over the strip: each vertex's steps
    // wait on one another, the vertices' do not.
    if (lit)
        for (int i = 0; i < n; ++i)
            Unit3(normals[i]);
    for (int i = 0; i < n && (lit || scaled); ++i) {
        if (lit) {
            LightVertex(*lights, normals[i], lv[i]);
            if (own && (param & PARAM_PAINT_UNDER)) {
                const __m128i product =
                    _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lv[i].Vinyl)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(v[i].rgba)));
                Bytes4(_mm_div_ps(_mm_cvtepi32_ps(product), _mm_set1_ps(128.0f)), lv[i].Vinyl);
            }
            if (own) {
                // Bytes times bytes: every product fits the low 16 bits of its lane.
                const __m128i product =
                    _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lv[i].Diffuse)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(v[i].rgba)));
                Bytes4(_mm_div_ps(_mm_cvtepi32_ps(product), _mm_set1_ps(128.0f)), v[i].rgba);
            } else {
                std::memcpy(v[i].rgba, lv[i].Diffuse, 16);
            }
        }
        if (scaled)
            for (int k = 0; k < 3; ++k)
                v[i].rgba[k] = Byte(static_cast<float>(v[i].rgba[k]) * pca[k]);
    }

    // The strip's K stands for the texture's own when it has mip levels.
    const int strip_k = solid ? static_cast<int8_t>(header[1] & 0xFF) : 0;
    if (solid && (st.Tex1 >> 2 & 7) != 0 && strip_k != 0) {
        const uint32_t base = st.Half ? kOutputHalf : kOutput;
        st.Half ^= 1;
        // A quadword a store, as the GIF reads them.
        __m128i *q = reinterpret_cast<__m128i *>(Qw(u, base));
        _mm_storeu_si128(q, _mm_setr_epi32(0x8001, 0x10000000, 0xE, 0));
        _mm_storeu_si128(q + 1, _mm_setr_epi32(static_cast<int>(st.Tex1),
                                               static_cast<int>((st.Tex1High & ~0xFFFu) |
                                                                (static_cast<uint32_t>(strip_k) & 0xFFF)),
                                               0x14, 0));
        ctx.Kick(base);
    }

    Output out{u, ctx, 0, 1.0f, 1.0f};
    StripScreen screen;
    if (lit && (param & PARAM_PAINT_UNDER)) {
        // The paint as a white texel would show it, then the texture over
        // it by the texel's alpha in the vinyl luminance.
        Vertex w[kMaxVertices];
        for (int i = 0; i < n; ++i) {
            CopyVertex(w[i], v[i]);
            for (int k = 0; k < 3; ++k)
                w[i].rgba[k] = std::min(255u, (v[i].rgba[k] * 255u + 64u) / 128u);
            w[i].rgba[3] = 128;
        }
        DrawStrip(out, 6, w, n, screen);
        for (int i = 0; i < n; ++i) {
            CopyVertex(w[i], v[i]);
            std::memcpy(w[i].rgba, lv[i].Vinyl, 12);
            w[i].rgba[3] = 128;
        }
        ctx.Kick(kPaintUnderBlend);
        DrawStrip(out, 0, w, n, screen);
        ctx.Kick(kTextureEnv);
    } else {
        DrawStrip(out, 0, v, n, screen);
    }

    const float *mt = (param & PARAM_MULTITEXTURE) && st.MultiTexture ? Qf(u, st.MultiTexture) : nullptr;
    uint32_t mt_id = 0, mt_env = 0;
    if (mt) {
        std::memcpy(&mt_id, mt + 2, 4);
        std::memcpy(&mt_env, mt + 3, 4);
    }
    // A second pass: coordinates and colours per vertex, an environment
    // kicked first, drawn with the template row (0 context 1, 2 context 2).
    auto pass = [&](uint32_t env, uint32_t row, auto &&vertex, uint32_t blend = 0) {
        Vertex w[kMaxVertices];
        for (int i = 0; i < n; ++i) {
            CopyVertex(w[i], v[i]);
            vertex(i, w[i]);
        }
        ctx.Kick(env);
        if (blend)
            ctx.Kick(blend);
        DrawStrip(out, row, w, n, screen);
    };
    if (lit) {
        if (param & (PARAM_ENVMAP | PARAM_SPECULAR)) {
            const bool specular = param & PARAM_SPECULAR;
            // The specular environment brings its own blend; the map's is
            // added to the paint.
            pass(
                specular ? kSpecularEnv : kEnvMapEnv, 2,
                [&](int i, Vertex &w) {
                    w.s = lv[i].ReflS, w.t = lv[i].ReflT;
                    std::memcpy(w.rgba, specular ? lv[i].Specular : lv[i].Env, 16);
                },
                specular ? 0u : kEnvMapAddBlend);
        }
        if (mt) {
            const float xs = mt[0], ys = mt[1];
            switch (mt_id) {
            case kMultiTextureCarbonFibre:
                pass(kCarbonFibreEnv, 0, [&](int, Vertex &w) { w.s *= xs, w.t *= ys; });
                ctx.Kick(kTextureEnv);
                break;
            case kMultiTextureWindow:
                // The reflection over the glass, as strong as the glass is
                // opaque: the glass stays see-through.
                pass(
                    kEnvMapEnv, 2,
                    [&](int i, Vertex &w) {
                        w.s = lv[i].ReflS * xs, w.t = lv[i].ReflT * ys;
                        std::memcpy(w.rgba, lv[i].Env, 16);
                    },
                    kWindowEnvMapBlend);
                break;
            case kMultiTextureWindowVinyl:
                pass(kDefaultSkinEnv, 2, [&](int, Vertex &w) { w.s *= xs, w.t *= ys; });
                break;
            default:
                if (mt_env > 0 && mt_env < 1000)
                    pass(mt_env, 2, [&](int, Vertex &w) { w.s *= xs, w.t *= ys; });
                break;
            }
        }
    } else if (mt && mt_env > 0 && mt_env < 1000) {
        // Detail maps: the strip again in context 2 with the multitexture's
        // environment and scaled coordinates; a strip drawn as it stands
        // (the most) scaled as its packet is written.
        const float xs = mt[0], ys = mt[1];
        if (screen.Planes && screen.AnyOutside == 0) {
            ctx.Kick(mt_env);
            out.ScaledPacket(2, v, n, xs, ys, screen);
        } else {
            pass(mt_env, 2, [&](int, Vertex &w) { w.s *= xs, w.t *= ys; });
        }
    }
    return Ret(ENTRY_STRIP);
}

// Lit and PCA-scaled strips are few in a frame: kept out of line, the
// code every strip runs has them left out.
bool PlainStrip(const VuContext &ctx) {
    const State &st = S();
    return !(st.Lit && st.LightContext) && !(ctx.Itop & PARAM_PCA);
}

[[gnu::noinline]] uint32_t NarrowLitStripProgram(VuContext &ctx) {
    return StripProgramOf<NarrowDrawStrip, false>(ctx);
}

uint32_t NarrowStripProgram(VuContext &ctx) {
    if (__builtin_expect(!PlainStrip(ctx), 0))
        return NarrowLitStripProgram(ctx);
    return StripProgramOf<NarrowDrawStrip, true>(ctx);
}

__attribute__((target("avx2"), noinline)) uint32_t WideLitStripProgram(VuContext &ctx) {
    return StripProgramOf<WideDrawStrip, false>(ctx);
}

__attribute__((target("avx2"))) uint32_t WideStripProgram(VuContext &ctx) {
    if (__builtin_expect(!PlainStrip(ctx), 0))
        return WideLitStripProgram(ctx);
    return StripProgramOf<WideDrawStrip, true>(ctx);
}

} // namespace

void RegisterStripPrograms() {
    struct Entry {
        uint32_t Address;
        const char *Name;
        VuProgram Fn;
    } entries[] = {
        // The kind chosen as the programs are registered: no choice per strip.
        {ENTRY_STRIP, "vuStripProgram_MainEntry",
         Host::Gs::WideKernels() ? WideStripProgram : NarrowStripProgram},
        {ENTRY_INIT, "vuInitMicroCode", Init},
        {ENTRY_NOTHING, "vuDoNothing", Nothing},
        {ENTRY_MATRICES_00, "vuLoadMatricies00", Matrices<0, 0>},
        {ENTRY_MATRICES_01, "vuLoadMatricies01", Matrices<0, 1>},
        {ENTRY_MATRICES_10, "vuLoadMatricies10", Matrices<1, 0>},
        {ENTRY_MATRICES_11, "vuLoadMatricies11", Matrices<1, 1>},
        {ENTRY_TEXTURE_ENV, "vuSetTextureEnv", TextureEnv},
        {ENTRY_MULTITEXTURE_0, "vuLoadMultiTextureData0", MultiTexture<0>},
        {ENTRY_MULTITEXTURE_1, "vuLoadMultiTextureData1", MultiTexture<1>},
        {ENTRY_LIGHT_CONTEXT_0, "vuLoadDynamicLightContext0", LightContext<0, 0>},
        {ENTRY_LIGHT_CONTEXT_1, "vuLoadDynamicLightContext1", LightContext<1, 0>},
        {ENTRY_PARTICLE_CONTEXT_0, "vuLoadParticleLightContext0", LightContext<0, 1>},
        {ENTRY_PARTICLE_CONTEXT_1, "vuLoadParticleLightContext1", LightContext<1, 1>},
    };
    for (const Entry &e : entries) {
        const uint64_t sig = Signature(e.Address);
        RegisterVuProgram(1, e.Address / 8, &sig, 1, e.Name, e.Fn);
    }
    // The strip program's only output is the strips' GS packets.
    SetPixelsOnly(1, ENTRY_STRIP / 8, Ret(ENTRY_STRIP));
}

} // namespace Host::Vu

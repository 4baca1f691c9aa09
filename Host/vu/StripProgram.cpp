// The strip programs of VU1: per-frame set-up, matrices, texture
// environments and the strip program itself, which turns a strip entry in
// data memory into GIF packets: dequantise, scale and scroll texture
// coordinates, transform, drop strips outside the clip volume, clip
// triangles at the near plane and the guard band, kick.

#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Host::Vu {

namespace {

using namespace Strip;

struct Mat {
    float m[4][4];
};

struct State {
    Mat LocalClip{};
    Mat ClipScreen{};
    uint32_t DepthShift = 0;
    float Scroll[4] = {};
    float Scale[4] = {1, 1, 1, 1};
    uint32_t Flags[4] = {};
    uint32_t Tex1 = 0;         // low word of TEX1 of the environment
    uint32_t Tex1High = 0;     // K and the rest
    uint32_t MultiTexture = 0; // quadword of the multitexture data last loaded
    uint32_t Half = 0;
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

Mat Load(VuUnit &u, uint32_t address) {
    Mat r;
    for (int i = 0; i < 4; ++i)
        std::memcpy(r.m[i], Qf(u, address + i), 16);
    return r;
}

// Row vectors: a applied first.
Mat Mul(const Mat &a, const Mat &b) {
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

struct V4 {
    float x, y, z, w;
};

V4 Apply(const Mat &m, float x, float y, float z, float w = 1.0f) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2],
            x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + w * m.m[3][3]};
}

struct Vertex {
    V4 clip;
    float s, t;
    uint32_t rgba[4];
};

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
    const uint32_t pack = kMatrixPack[Pack];
    S().LocalClip = Mul(Load(u, kLocalWorld[Local]), Load(u, pack + kPackWorldClip));
    S().ClipScreen = Load(u, pack + kPackClipScreen);
    float shift = Qf(u, pack + kPackGeneric)[2];
    S().DepthShift = shift > 0.0f && shift < 24.0f ? static_cast<uint32_t>(shift) : 0u;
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

// ---- The strip program

bool Outside(const V4 &c, int plane) {
    switch (plane) {
    case 0:
        return c.z < -c.w; // near
    case 1:
        return c.x > c.w;
    case 2:
        return c.x < -c.w;
    case 3:
        return c.y > c.w;
    case 4:
        return c.y < -c.w;
    default:
        return c.z > c.w; // far
    }
}

float Distance(const V4 &c, int plane) {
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

Vertex Lerp(const Vertex &a, const Vertex &b, float t) {
    Vertex r;
    r.clip = {a.clip.x + (b.clip.x - a.clip.x) * t, a.clip.y + (b.clip.y - a.clip.y) * t,
              a.clip.z + (b.clip.z - a.clip.z) * t, a.clip.w + (b.clip.w - a.clip.w) * t};
    r.s = a.s + (b.s - a.s) * t;
    r.t = a.t + (b.t - a.t) * t;
    for (int i = 0; i < 4; ++i)
        r.rgba[i] =
            static_cast<uint32_t>(static_cast<float>(a.rgba[i]) +
                                  (static_cast<float>(b.rgba[i]) - static_cast<float>(a.rgba[i])) * t);
    return r;
}

struct Output {
    VuUnit &u;
    VuContext &ctx;
    uint32_t Template;
    float UScale, VScale;

    // One GIF packet of `n` vertices from the template row; `skip[i]` sets
    // ADC so that vertex draws nothing.
    void Packet(uint32_t row, const Vertex *v, int n, const bool *skip) {
        State &st = S();
        const uint32_t base = st.Half ? kOutputHalf : kOutput;
        st.Half ^= 1;
        uint32_t *tag = Qw(u, base);
        std::memcpy(tag, Qw(u, kStripTemplates + row), 16);
        tag[0] = (tag[0] & ~0x7FFFu) | static_cast<uint32_t>(n);
        for (int i = 0; i < n; ++i) {
            const V4 scr = Apply(st.ClipScreen, v[i].clip.x, v[i].clip.y, v[i].clip.z, v[i].clip.w);
            const float q = scr.w != 0.0f ? 1.0f / scr.w : 0.0f;
            float *stq = Qf(u, base + 1 + 3 * i);
            stq[0] = v[i].s * q;
            stq[1] = v[i].t * q;
            stq[2] = q;
            stq[3] = 0.0f;
            std::memcpy(Qw(u, base + 2 + 3 * i), v[i].rgba, 16);
            uint32_t *xyz = Qw(u, base + 3 + 3 * i);
            const float sx = scr.x * q * 16.0f, sy = scr.y * q * 16.0f;
            xyz[0] = static_cast<uint32_t>(std::clamp(sx, 0.0f, 65535.0f)) & 0xFFFF;
            xyz[1] = static_cast<uint32_t>(std::clamp(sy, 0.0f, 65535.0f)) & 0xFFFF;
            // XYZF2 in PACKED mode: Z (24 bits) from bit 68.
            xyz[2] = GsDepth(scr.z * q, st.DepthShift) << 4;
            xyz[3] = skip && skip[i] ? 0x8000u : 0u;
        }
        ctx.Kick(base);
    }
};

// Triangles of the strip that cross a plane are drawn as clipped fans;
// triangles wholly outside one plane are skipped.
void DrawStrip(Output &out, uint32_t strip_row, const Vertex *v, int n) {
    bool skip[kMaxVertices] = {};
    for (int i = 0; i + 2 < n; ++i) {
        const Vertex *tri[3] = {&v[i], &v[i + 1], &v[i + 2]};
        int mask_all = 0x3F, mask_any = 0;
        for (const Vertex *p : tri) {
            int m = 0;
            for (int plane = 0; plane < 6; ++plane)
                m |= Outside(p->clip, plane) << plane;
            mask_all &= m;
            mask_any |= m;
        }
        if (mask_any == 0)
            continue;
        skip[i + 2] = true;
        if (mask_all)
            continue;
        Vertex poly[12], next[12];
        int count = 3;
        for (int k = 0; k < 3; ++k)
            poly[k] = *tri[k];
        for (int plane = 0; plane < 6 && count >= 3; ++plane) {
            if (!(mask_any & (1 << plane)))
                continue;
            int m = 0;
            for (int k = 0; k < count && m < 12; ++k) {
                const Vertex &a = poly[k], &b = poly[(k + 1) % count];
                const float da = Distance(a.clip, plane), db = Distance(b.clip, plane);
                if (da >= 0.0f)
                    next[m++] = a;
                if ((da >= 0.0f) != (db >= 0.0f) && m < 12)
                    next[m++] = Lerp(a, b, da / (da - db));
            }
            std::copy(next, next + m, poly);
            count = m;
        }
        if (count >= 3)
            out.Packet(strip_row + 1, poly, count, nullptr);
    }
    // The first two vertices start the strip; a strip with every triangle
    // skipped draws nothing.
    bool any = false;
    for (int i = 2; i < n; ++i)
        any |= !skip[i];
    if (any)
        out.Packet(strip_row, v, n, skip);
}

uint32_t Lane(const uint32_t *q, int lane) {
    return q[lane];
}

uint32_t StripProgram(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    State &st = S();
    const uint32_t top = ctx.Top;
    const uint32_t *header = Qw(u, top + kHeader);
    const bool solid = Qw(u, top + kLayout)[0] == kSolidLayoutMarker;
    const int compression = solid ? static_cast<int>(header[0]) : 0;
    int n = static_cast<int>(header[2] & 0xFF);
    n = std::min(n, kMaxVertices);
    const uint32_t param = ctx.Itop;
    const float *bmin = Qf(u, top + kBox), *bmax = Qf(u, top + kBox + 1);

    // A strip whose box is wholly outside one plane is dropped.
    int all = 0x3F;
    for (int c = 0; c < 8; ++c) {
        const V4 p = Apply(st.LocalClip, (c & 1) ? bmax[0] : bmin[0], (c & 2) ? bmax[1] : bmin[1],
                           (c & 4) ? bmax[2] : bmin[2]);
        int m = 0;
        for (int plane = 0; plane < 6; ++plane)
            m |= Outside(p, plane) << plane;
        all &= m;
    }
    if (all || n < 3)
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
    Vertex v[kMaxVertices];
    for (int i = 0; i < n; ++i) {
        float p[3];
        for (int a = 0; a < 3; ++a) {
            const uint32_t w = Lane(Qw(u, top + kPositions + 3 * (i / 4) + a), i % 4);
            if (xyz16) {
                p[a] = static_cast<float>(w & 0xFFFF) / scale + origin[a];
            } else {
                std::memcpy(&p[a], &w, 4);
            }
        }
        v[i].clip = Apply(st.LocalClip, p[0], p[1], p[2]);
        const uint32_t *uv = Qw(u, top + kTexCoords + i / 2);
        const uint32_t sw = (i & 1) ? uv[3] : uv[0], tw = (i & 1) ? uv[2] : uv[1];
        float s, t;
        if (st16) {
            s = static_cast<float>(sw & 0xFFFF) / kTexCoordScale;
            t = static_cast<float>(tw & 0xFFFF) / kTexCoordScale;
        } else {
            std::memcpy(&s, &sw, 4);
            std::memcpy(&t, &tw, 4);
        }
        v[i].s = s * st.Scale[0] + st.Scroll[0];
        v[i].t = t * st.Scale[1] + st.Scroll[1];
        const uint32_t *c = Qw(u, top + kColours + i);
        for (int k = 0; k < 4; ++k)
            v[i].rgba[k] = (colours && !(param & PARAM_NO_COLOURS)) ? (c[k] & 0xFF) : 128u;
    }

    // The strip's K stands for the texture's own when it has mip levels.
    const int strip_k = solid ? static_cast<int8_t>(header[1] & 0xFF) : 0;
    if (solid && (st.Tex1 >> 2 & 7) != 0 && strip_k != 0) {
        const uint32_t base = st.Half ? kOutputHalf : kOutput;
        st.Half ^= 1;
        uint32_t *q = Qw(u, base);
        q[0] = 0x8001u, q[1] = 0x10000000u, q[2] = 0xE, q[3] = 0;
        q[4] = st.Tex1;
        q[5] = (st.Tex1High & ~0xFFFu) | (static_cast<uint32_t>(strip_k) & 0xFFF);
        q[6] = 0x14, q[7] = 0;
        ctx.Kick(base);
    }

    Output out{u, ctx, 0, 1.0f, 1.0f};
    DrawStrip(out, 0, v, n);

    // Detail maps: the strip again in context 2 with the multitexture's
    // environment and scaled coordinates.
    if ((param & PARAM_MULTITEXTURE) && st.MultiTexture) {
        const float *mt = Qf(u, st.MultiTexture);
        uint32_t env;
        std::memcpy(&env, mt + 3, 4);
        if (env > 0 && env < 1000) {
            ctx.Kick(env);
            for (int i = 0; i < n; ++i) {
                v[i].s *= mt[0];
                v[i].t *= mt[1];
            }
            DrawStrip(out, 2, v, n);
        }
    }
    return Ret(ENTRY_STRIP);
}

} // namespace

void RegisterStripPrograms() {
    struct Entry {
        uint32_t Address;
        const char *Name;
        VuProgram Fn;
    } entries[] = {
        {ENTRY_STRIP, "vuStripProgram_MainEntry", StripProgram},
        {ENTRY_INIT, "vuInitMicroCode", Init},
        {ENTRY_NOTHING, "vuDoNothing", Nothing},
        {ENTRY_MATRICES_00, "vuLoadMatricies00", Matrices<0, 0>},
        {ENTRY_MATRICES_01, "vuLoadMatricies01", Matrices<0, 1>},
        {ENTRY_MATRICES_10, "vuLoadMatricies10", Matrices<1, 0>},
        {ENTRY_MATRICES_11, "vuLoadMatricies11", Matrices<1, 1>},
        {ENTRY_TEXTURE_ENV, "vuSetTextureEnv", TextureEnv},
        {ENTRY_MULTITEXTURE_0, "vuLoadMultiTextureData0", MultiTexture<0>},
        {ENTRY_MULTITEXTURE_1, "vuLoadMultiTextureData1", MultiTexture<1>},
    };
    for (const Entry &e : entries) {
        const uint64_t sig = Signature(e.Address);
        RegisterVuProgram(1, e.Address / 8, &sig, 1, e.Name, e.Fn);
    }
}

} // namespace Host::Vu

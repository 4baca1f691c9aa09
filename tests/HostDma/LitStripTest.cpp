// The lit path of the strip program: a faceted sphere under one directional
// light drawn through the GS (pixels against N.L computed here), a model of
// two bones, the environment-map pass's reflection coordinates and colours,
// the carbon-fibre and window passes as GIF packets; and the VU0 culler's
// four-lane pixel sizes.

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

namespace Strip = Host::Vu::Strip;
using Host::Vu::VuOf;

constexpr float K = 1065353216.0f;
constexpr int kSize = 64;

void Quad(uint32_t address, const float (&v)[4]) {
    std::memcpy(VuOf(1).Quadword(address), v, 16);
}
void Words(uint32_t address, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t w[4] = {a, b, c, d};
    std::memcpy(VuOf(1).Quadword(address), w, 16);
}

// A packet as kicked: where from, its first tag, its vertices.
struct Kick {
    uint32_t Address;
    uint64_t Tag;
    struct V {
        float S, T;
        uint32_t Rgba[4];
        uint32_t X, Y;
    };
    std::vector<V> Vertices;
    uint32_t Prim() const { return static_cast<uint32_t>(Tag >> 47 & 0x7FF); }
};
std::vector<Kick> gKicks;

void Capture(const uint8_t *data, uint32_t address, uint32_t memoryQw) {
    Kick k{address % memoryQw, 0, {}};
    const uint8_t *tag = data + size_t(k.Address) * 16;
    std::memcpy(&k.Tag, tag, 8);
    uint64_t regs;
    std::memcpy(&regs, tag + 8, 8);
    if (regs == 0x412) {
        const uint32_t n = k.Tag & 0x7FFF;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t *q = tag + 16 * (1 + 3 * i);
            Kick::V v;
            float stq[3];
            std::memcpy(stq, q, 12);
            v.S = stq[0] / stq[2], v.T = stq[1] / stq[2];
            std::memcpy(v.Rgba, q + 16, 16);
            uint32_t xy[2];
            std::memcpy(xy, q + 32, 8);
            v.X = xy[0], v.Y = xy[1];
            k.Vertices.push_back(v);
        }
    }
    gKicks.push_back(k);
}

// Templates: untextured so that pixels are the vertex colours; rows 2, 3
// in context 2.
void StartVu1() {
    Host::Gs::PowerOnReset();
    Host::Vu::RegisterStripPrograms();
    Host::Vu::VuUnit &vu = VuOf(1);
    std::memset(vu.Data, 0, size_t(vu.DataQw) * 16);
    for (uint32_t e = 0; e <= 0x0F0; e += 8)
        vu.Micro[e / 8] = Strip::Signature(e);
    Host::Vu::MicroMemoryChanged(1);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_INIT / 8);
    for (uint32_t row = 0; row < 8; ++row) {
        const uint64_t prim = (0xC + (row & 1)) | ((row & 2) ? 0x200 : 0);
        uint64_t tag[2] = {1ull << 15 | 1ull << 46 | prim << 47 | 3ull << 60, 0x412};
        std::memcpy(vu.Quadword(Strip::kStripTemplates + row), tag, 16);
    }
    // Orthographic: clip = local; screen = 2048 + 32 x, depth 3.
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const float screen[4][4] = {{32, 0, 0, 0}, {0, 32, 0, 0}, {0, 0, 0, 0}, {2048, 2048, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        Quad(Strip::kLocalWorld[0] + i, id[i]);
        Quad(Strip::kMatrixPack[0] + i, id[i]);
        Quad(Strip::kMatrixPack[0] + 4 + i, screen[i]);
    }
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MATRICES_00 / 8);
}

// The material: diffuse 0 .. 128 in proportion to the light, power 1;
// environment 0 .. 255 with power 1 and clamp 1.
void Material() {
    float m[40] = {};
    m[3] = 128.0f;
    m[4] = m[5] = m[6] = 128.0f;
    m[16] = m[17] = 1.0f;
    m[18] = 1.0f, m[19] = 0.0f;
    m[23] = 1.0f, m[27] = 0.0f;
    m[32] = m[33] = m[34] = 255.0f;
    m[31] = 1.0f, m[35] = 0.0f;
    m[36] = m[37] = 1.0f;
    std::memcpy(VuOf(1).Quadword(Strip::kLightMaterial), m, sizeof(m));
}

// One white light towards `l`, the eye on +z, an environment matrix.
void Lights(const float (&l)[3], const float (&env)[4][4]) {
    const uint32_t base = Strip::kLightContext[0];
    const float white[4] = {1, 1, 1, 0}, none[4] = {0, 0, 0, 0};
    Quad(base, white);
    for (int i = 1; i < 4; ++i)
        Quad(base + i, none);
    for (int r = 0; r < 4; ++r) {
        const float row[4] = {r < 3 ? l[r] : 0.0f, 0, 0, 0};
        Quad(base + 4 + r, row);
    }
    const float eye[4] = {0, 0, 4, 1};
    Quad(base + 8, eye);
    for (int r = 0; r < 4; ++r)
        Quad(base + 9 + r, env[r]);
    Words(base + 13, 0, 0, 0, 0);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_LIGHT_CONTEXT_0 / 8);
}

// A light context of four lights at `base`: colours, directions (rows: x, y,
// z of each light's direction in its column), the eye, an identity
// environment matrix and a plain type.
void LightContext(uint32_t base, const float (&colours)[4][4], const float (&dirs)[4][4],
                  const float (&eye)[4]) {
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        Quad(base + i, colours[i]);
        Quad(base + 4 + i, dirs[i]);
        Quad(base + 9 + i, identity[i]);
    }
    Quad(base + 8, eye);
    Words(base + 13, 0, 0, 0, 0);
}

int8_t NormalByte(float x) {
    return static_cast<int8_t>(std::lround(x * 127.0f));
}

// A solid strip of float positions (no colours) at `top`, every vertex
// with the same normal; word 0 of the extra block names a bone.
void StripAt(uint32_t top, const std::vector<std::array<float, 3>> &p, const float (&n)[3],
             uint32_t bone = 0) {
    Host::Vu::VuUnit &vu = VuOf(1);
    std::memset(vu.Quadword(top), 0, 16 * 110);
    Words(top + Strip::kHeader, Strip::kCompressExtraBlock, 0, static_cast<uint32_t>(p.size()), 0);
    Words(top + Strip::kLayout, Strip::kSolidLayoutMarker, 0, 0, 0);
    float lo[4] = {1e9f, 1e9f, 1e9f, 0}, hi[4] = {-1e9f, -1e9f, -1e9f, 0};
    for (const auto &v : p)
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], v[a]), hi[a] = std::max(hi[a], v[a]);
    Quad(top + Strip::kBox, lo);
    Quad(top + Strip::kBox + 1, hi);
    Words(top + Strip::kExtra, bone, 0, 0, 0);
    for (size_t i = 0; i < p.size(); ++i) {
        auto *q = reinterpret_cast<uint32_t *>(vu.Quadword(top + Strip::kPositions + 3 * uint32_t(i / 4)));
        auto *nq = reinterpret_cast<uint32_t *>(vu.Quadword(top + Strip::kNormals + 3 * uint32_t(i / 4)));
        for (int a = 0; a < 3; ++a) {
            std::memcpy(&q[4 * a + i % 4], &p[i][a], 4);
            nq[4 * a + i % 4] = static_cast<uint8_t>(NormalByte(n[a]));
        }
        auto *uv = reinterpret_cast<float *>(vu.Quadword(top + Strip::kTexCoords + uint32_t(i / 2)));
        uv[(i & 1) ? 3 : 0] = 0.25f * static_cast<float>(i);
        uv[(i & 1) ? 2 : 1] = 0.5f;
    }
}

void RunStrip(uint32_t top, uint32_t param) {
    Host::Vu::VuUnit &vu = VuOf(1);
    vu.Top = top;
    vu.Itop = param;
    Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
}

// N as the program reads it: bytes / 127, made unit.
std::array<float, 3> ReadNormal(const float (&n)[3]) {
    std::array<float, 3> r;
    for (int a = 0; a < 3; ++a)
        r[a] = static_cast<float>(NormalByte(n[a])) / 127.0f;
    const float l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float &x : r)
        x /= l;
    return r;
}

struct LitStrip : ::testing::Test {
    std::lock_guard<std::recursive_mutex> lock{Host::Dma::HardwareLock()};
    void SetUp() override {
        StartVu1();
        Material();
        gKicks.clear();
    }
    void TearDown() override { Host::Vu::SetKickReceiver(nullptr); }
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// GS context: 64 x 64 CT32 frame at page 0, z at 100, cleared to black.
void StartGs() {
    Host::Vu::VuUnit &vu = VuOf(1);
    uint64_t *q = reinterpret_cast<uint64_t *>(vu.Quadword(300));
    auto ad = [&q](uint64_t reg, uint64_t v) { *q++ = v, *q++ = reg; };
    *q++ = 10 | 1ull << 15 | 1ull << 60, *q++ = 0xE;
    ad(0x4C, 0 | 1ull << 16);
    ad(0x4E, 100 | 1ull << 24);
    ad(0x40, uint64_t(kSize - 1) << 16 | uint64_t(kSize - 1) << 48);
    ad(0x18, uint64_t(2048 - kSize / 2) * 16 | uint64_t(2048 - kSize / 2) * 16 << 32);
    ad(0x47, 0x30000);
    ad(0x1A, 1);
    ad(0x00, 6);
    ad(0x01, 0x80000000u);
    ad(0x05, uint64_t(2048 - kSize / 2) * 16 | uint64_t(2048 - kSize / 2) * 16 << 16);
    ad(0x05, uint64_t(2048 + kSize / 2) * 16 | uint64_t(2048 + kSize / 2) * 16 << 16);
    Host::Gs::GifKickPath1(vu.Data, 300, vu.DataQw);
}

uint32_t Pixel(int x, int y) {
    return Host::Gs::Memory().Read(Host::Gs::LayoutOf(Host::Gs::PSMCT32), 0, 1, x, y);
}

// A sphere of flat tiles, each with the sphere's normal at its centre,
// under one light: every tile's centre pixel is 128 x N.L.
TEST_F(LitStrip, SphereUnderOneLightShadesByNDotL) {
    StartGs();
    const float l[3] = {0.48f, 0.36f, 0.8f};
    Lights(l, identity);
    struct Tile {
        int X, Y;
        uint32_t Expected;
    };
    std::vector<Tile> tiles;
    const int n = 8;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x0 = -0.9f + 1.8f * i / n, x1 = -0.9f + 1.8f * (i + 1) / n;
            const float y0 = -0.9f + 1.8f * j / n, y1 = -0.9f + 1.8f * (j + 1) / n;
            const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            if (cx * cx + cy * cy > 0.81f)
                continue;
            const float nz = std::sqrt(1.0f - cx * cx - cy * cy);
            const float normal[3] = {cx, cy, nz};
            StripAt(200, {{x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0}, {x1, y1, 0}}, normal);
            RunStrip(200, 0);
            const auto r = ReadNormal(normal);
            const float ndotl = std::max(0.0f, r[0] * l[0] + r[1] * l[1] + r[2] * l[2]);
            tiles.push_back({static_cast<int>(std::floor(32 + 32 * cx)),
                             static_cast<int>(std::floor(32 + 32 * cy)),
                             static_cast<uint32_t>(128.0f * ndotl)});
        }
    ASSERT_GT(tiles.size(), 30u);
    int lit = 0, dark = 0;
    for (const Tile &t : tiles) {
        const uint32_t p = Pixel(t.X, t.Y);
        const int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
        EXPECT_NEAR(r, static_cast<int>(t.Expected), 1) << t.X << "," << t.Y;
        EXPECT_EQ(r, g);
        EXPECT_EQ(r, b);
        lit += t.Expected > 100;
        dark += t.Expected < 40;
    }
    // The light falls from one side: some tiles bright, some dark.
    EXPECT_GT(lit, 3);
    EXPECT_GT(dark, 3);
    // Outside the sphere stays black.
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0u);
}

// Two strips, each naming its bone: each moves by its own bone.
TEST_F(LitStrip, EachStripFollowsItsBone) {
    Host::Vu::SetKickReceiver(Capture);
    const float l[3] = {0, 0, 1};
    Lights(l, identity);
    // Bone 0 moves by +0.25 in x; bone 1 turns a quarter about z and moves
    // by -0.25 in y. Rows: p'_k = row_k . (p, 1).
    const float b0[3][4] = {{1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float b1[3][4] = {{0, -1, 0, 0}, {1, 0, 0, -0.25f}, {0, 0, 1, 0}};
    for (int r = 0; r < 3; ++r) {
        std::memcpy(VuOf(1).Quadword(Strip::kBones + r), b0[r], 16);
        std::memcpy(VuOf(1).Quadword(Strip::kBones + 3 + r), b1[r], 16);
    }
    const float up[3] = {0, 0, 1}, side[3] = {1, 0, 0};
    const std::vector<std::array<float, 3>> p = {{0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}};
    StripAt(200, p, up, 0);
    RunStrip(200, Strip::PARAM_BONES);
    // Bone 1 turns the side normal to face +y: the light (0, 0, 1) leaves
    // it dark, as the unturned side normal would be too.
    StripAt(320, p, side, 1);
    RunStrip(320, Strip::PARAM_BONES);
    // Without the bone bit the bone is not applied.
    StripAt(200, p, up, 1);
    RunStrip(200, 0);
    ASSERT_EQ(gKicks.size(), 3u);
    auto at = [](float x) { return static_cast<uint32_t>((2048.0f + 32.0f * x) * 16.0f); };
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(gKicks[0].Vertices[i].X, at(p[i][0] + 0.25f));
        EXPECT_EQ(gKicks[0].Vertices[i].Y, at(p[i][1]));
        EXPECT_EQ(gKicks[1].Vertices[i].X, at(-p[i][1]));
        EXPECT_EQ(gKicks[1].Vertices[i].Y, at(p[i][0] - 0.25f));
        EXPECT_EQ(gKicks[2].Vertices[i].X, at(p[i][0]));
    }
    EXPECT_EQ(gKicks[0].Vertices[0].Rgba[0], 128u); // lit full on
    EXPECT_EQ(gKicks[1].Vertices[0].Rgba[0], 0u);
}

// The environment pass: reflection of the eye about N, turned by the
// context's matrix, and the environment colour from 1 - N.E.
TEST_F(LitStrip, EnvironmentPassUsesReflectionCoordinates) {
    Host::Vu::SetKickReceiver(Capture);
    const float l[3] = {0, 0, 1};
    const float swap[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Lights(l, swap);
    const float normal[3] = {0.6f, 0.0f, 0.8f};
    StripAt(200, {{0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}}, normal);
    RunStrip(200, Strip::PARAM_ENVMAP);
    ASSERT_EQ(gKicks.size(), 4u);
    EXPECT_EQ(gKicks[1].Address, Strip::kEnvMapEnv);
    // The map is added to the paint, whatever blend an earlier pass left.
    EXPECT_EQ(gKicks[2].Address, Strip::kEnvMapAddBlend);
    EXPECT_EQ(gKicks[0].Prim() & 0x200, 0u);
    EXPECT_EQ(gKicks[3].Prim() & 0x200, 0x200u); // context 2
    const auto n = ReadNormal(normal);
    const float ne = n[2];
    const float r[3] = {2 * ne * n[0], 2 * ne * n[1], 2 * ne * n[2] - 1.0f};
    ASSERT_EQ(gKicks[3].Vertices.size(), 3u);
    for (const Kick::V &v : gKicks[3].Vertices) {
        EXPECT_NEAR(v.S, 0.5f + 0.5f * r[1], 1e-5f);
        EXPECT_NEAR(v.T, 0.5f + 0.5f * r[0], 1e-5f);
        EXPECT_NEAR(static_cast<float>(v.Rgba[0]), 255.0f * (1.0f - ne), 1.0f);
    }
    // The main pass keeps the strip's own coordinates.
    EXPECT_NEAR(gKicks[0].Vertices[1].S, 0.25f, 1e-6f);
}

void MultiTexture(float xs, float ys, uint32_t id) {
    float mt[4] = {xs, ys, 0, 0};
    std::memcpy(&mt[2], &id, 4);
    Quad(Strip::kMultiTexture, mt);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MULTITEXTURE_0 / 8);
}

// Carbon fibre: its environment, the strip again in context 1 with scaled
// coordinates, the texture environment back. Window: the environment map
// and the glass's blend in context 2 at scaled reflection coordinates.
TEST_F(LitStrip, CarbonFibreAndWindowPasses) {
    Host::Vu::SetKickReceiver(Capture);
    const float l[3] = {0, 0, 1};
    Lights(l, identity);
    const float normal[3] = {0, 0, 1};
    const std::vector<std::array<float, 3>> p = {
        {0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}, {0.3f, 0.3f, 0}};
    StripAt(200, p, normal);
    MultiTexture(24.0f, 12.0f, Strip::kMultiTextureCarbonFibre);
    RunStrip(200, Strip::PARAM_MULTITEXTURE);
    ASSERT_EQ(gKicks.size(), 4u);
    EXPECT_EQ(gKicks[1].Address, Strip::kCarbonFibreEnv);
    EXPECT_EQ(gKicks[2].Prim() & 0x200, 0u);
    EXPECT_EQ(gKicks[3].Address, Strip::kTextureEnv);
    ASSERT_EQ(gKicks[2].Vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(gKicks[2].Vertices[i].S, 24.0f * gKicks[0].Vertices[i].S, 1e-4f);
        EXPECT_NEAR(gKicks[2].Vertices[i].T, 12.0f * gKicks[0].Vertices[i].T, 1e-4f);
    }

    gKicks.clear();
    MultiTexture(2.0f, 3.0f, Strip::kMultiTextureWindow);
    RunStrip(200, Strip::PARAM_MULTITEXTURE);
    ASSERT_EQ(gKicks.size(), 4u);
    EXPECT_EQ(gKicks[1].Address, Strip::kEnvMapEnv);
    // Over glass the reflection is added by the glass's own alpha.
    EXPECT_EQ(gKicks[2].Address, Strip::kWindowEnvMapBlend);
    EXPECT_EQ(gKicks[3].Prim() & 0x200, 0x200u);
    // N = E: the reflection is the eye, coordinates (0.5, 0.5) scaled.
    EXPECT_NEAR(gKicks[3].Vertices[0].S, 1.0f, 1e-5f);
    EXPECT_NEAR(gKicks[3].Vertices[0].T, 1.5f, 1e-5f);

    // Without the bit no second pass.
    gKicks.clear();
    RunStrip(200, 0);
    EXPECT_EQ(gKicks.size(), 1u);
}

// Strips after the matrices of an unlit model are not lit.
TEST_F(LitStrip, MatricesEndTheLitState) {
    Host::Vu::SetKickReceiver(Capture);
    const float l[3] = {0, 0, 1};
    Lights(l, identity);
    const float side[3] = {1, 0, 0};
    StripAt(200, {{0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}}, side);
    RunStrip(200, 0);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MATRICES_00 / 8);
    RunStrip(200, 0);
    ASSERT_EQ(gKicks.size(), 2u);
    EXPECT_EQ(gKicks[0].Vertices[0].Rgba[0], 0u);   // lit, facing away
    EXPECT_EQ(gKicks[1].Vertices[0].Rgba[0], 128u); // unlit: full intensity
}

// Four lights of their own colours (the second one dark, so skipped), a
// material whose powers and clamps all bite, normals all round: the colours
// of both passes, as recorded, and spread over the range.
TEST_F(LitStrip, FourLightsGiveTheRecordedColours) {
    Host::Vu::SetKickReceiver(Capture);
    float m[40] = {};
    m[0] = 10.0f, m[1] = 20.0f, m[2] = 5.0f, m[3] = 100.0f;
    m[4] = 200.0f, m[5] = 150.0f, m[6] = 240.0f, m[7] = 60.0f;
    m[17] = 1.5f, m[18] = 0.7f, m[19] = 0.3f * K;
    m[20] = 30.0f, m[21] = 40.0f, m[22] = 50.0f, m[23] = 6.0f, m[27] = -5.0f * K;
    m[24] = 180.0f, m[25] = 220.0f, m[26] = 160.0f;
    m[28] = 12.0f, m[29] = 24.0f, m[30] = 36.0f, m[31] = 2.0f, m[35] = -1.0f * K;
    m[32] = 200.0f, m[33] = 100.0f, m[34] = 50.0f, m[37] = 1.3f;
    std::memcpy(VuOf(1).Quadword(Strip::kLightMaterial), m, sizeof(m));
    const float ambient[4] = {0.1f, 0.05f, 0.2f, 0}, sun[4] = {0.9f, 1.2f, 0.6f, 0};
    Quad(Strip::kAmbientColour, ambient);
    Quad(Strip::kSunColour, sun);
    const float colours[4][4] = {
        {0.9f, 0.3f, 0.2f, 0}, {0, 0, 0, 0}, {0.2f, 0.8f, 0.4f, 0}, {0.3f, 0.3f, 1.1f, 0}};
    const float dirs[4][4] = {
        {0.6f, 0.5f, -0.7f, 0.0f}, {0.0f, 0.7f, 0.1f, -0.6f}, {0.8f, 0.5f, 0.7f, 0.8f}, {0, 0, 0, 0}};
    const float eye[4] = {0.2f, 0.3f, 4, 1};
    LightContext(Strip::kLightContext[0], colours, dirs, eye);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_LIGHT_CONTEXT_0 / 8);
    uint64_t digest = 0xcbf29ce484222325ull;
    uint32_t lo = 255, hi = 0;
    for (int k = 0; k < 24; ++k) {
        const float a = 0.27f * static_cast<float>(k), b = 0.13f * static_cast<float>(k % 7) - 0.4f;
        const float n[3] = {std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
        StripAt(200, {{0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}, {0.3f, 0.3f, 0}}, n);
        for (uint32_t param : {0u, uint32_t(Strip::PARAM_SPECULAR), uint32_t(Strip::PARAM_ENVMAP)}) {
            gKicks.clear();
            RunStrip(200, param);
            for (const Kick &kick : gKicks)
                for (const Kick::V &v : kick.Vertices)
                    for (uint32_t c : v.Rgba) {
                        digest = (digest ^ c) * 0x100000001b3ull;
                        lo = std::min(lo, c), hi = std::max(hi, c);
                    }
        }
    }
    EXPECT_LT(lo, 40u);
    EXPECT_GT(hi, 200u);
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1')
        std::printf("four lights: 0x%016llxull\n", static_cast<unsigned long long>(digest));
    EXPECT_EQ(digest, 0xf4ac9c0f0aee4f15ull);
}

// Materials, lights and strips of every kind the lit path tells apart:
// one to four lights (some dark), the particle context, ambient only,
// the strip's own colours (and none), PCA scales, normals of every length
// including none, clamps that cut and powers out of range: the colours and
// reflection coordinates of every pass, bit for bit, as recorded.
TEST_F(LitStrip, StripsOfEveryKindGiveTheRecordedColours) {
    Host::Vu::SetKickReceiver(Capture);
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto value = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(next() % 4097) / 4096.0f;
    };
    Host::Vu::VuUnit &vu = VuOf(1);
    uint64_t digest = 0xcbf29ce484222325ull;
    auto mix = [&digest](uint32_t w) { digest = (digest ^ w) * 0x100000001b3ull; };
    size_t vertices = 0, mid = 0;
    for (int round = 0; round < 48; ++round) {
        float m[40];
        for (float &x : m)
            x = value(-40.0f, 260.0f);
        m[17] = value(-0.5f, 3.0f), m[18] = value(0.2f, 4.0f), m[19] = value(-3.0f, 0.5f) * K;
        m[23] = value(0.5f, 12.0f), m[27] = value(-11.0f, 0.5f) * K;
        m[31] = value(0.2f, 3.0f), m[35] = value(-2.0f, 0.5f) * K, m[37] = value(-0.5f, 2.5f);
        if (round % 11 == 5)
            m[18] = 0.0f, m[19] = 3.0e9f; // powers past the largest float
        std::memcpy(vu.Quadword(Strip::kLightMaterial), m, sizeof(m));
        const float ambient[4] = {value(-0.2f, 1.2f), value(0, 1), value(0, 1), 0};
        const float sun[4] = {value(-0.2f, 1.5f), value(0, 1.5f), value(0, 1.5f), 0};
        Quad(Strip::kAmbientColour, ambient);
        Quad(Strip::kSunColour, sun);
        for (uint32_t k = 0; k < 3; ++k) {
            const float mean[4] = {value(0, 1.5f), 0, 0, 0};
            const float w[4] = {value(-0.3f, 0.3f), value(-0.3f, 0.3f), value(-0.3f, 0.3f),
                                value(-0.3f, 0.3f)};
            Quad(Strip::kPcaMeans + k, mean);
            Quad(Strip::kPcaWeights + k, w);
        }
        const uint32_t base = Strip::kLightContext[0];
        const int lights = 1 + round % 4;
        for (int i = 0; i < 4; ++i) {
            const bool on = i < lights && next() % 5 != 0;
            const float c[4] = {on ? value(0, 1.2f) : 0.0f, on ? value(0, 1.2f) : 0.0f,
                                on ? value(0, 1.2f) : 0.0f, 0};
            Quad(base + i, c);
        }
        for (int r = 0; r < 4; ++r) {
            const float row[4] = {value(-1, 1), value(-1, 1), value(-1, 1), value(-1, 1)};
            Quad(base + 4 + r, row);
        }
        const float eye[4] = {value(-2, 2), value(-2, 2), value(-4, 4), 1};
        Quad(base + 8, eye);
        for (int r = 0; r < 4; ++r) {
            const float row[4] = {value(-1, 1), value(-1, 1), value(-1, 1), value(-1, 1)};
            Quad(base + 9 + r, row);
        }
        const bool particle = round % 7 == 3;
        Words(base + 13, particle ? 2u : 0u, 0, 0, 0);
        Host::Vu::RunVuProgram(1, Strip::ENTRY_LIGHT_CONTEXT_0 / 8);
        // Ten vertices of a strip, normals all round (some zero, some short).
        const int n = 10;
        std::vector<std::array<float, 3>> p;
        for (int i = 0; i < n; ++i)
            p.push_back(
                {0.1f + 0.05f * static_cast<float>(i / 2), 0.1f + 0.2f * static_cast<float>(i & 1), 0});
        const float none[3] = {0, 0, 0};
        StripAt(200, p, none);
        const bool own = round % 2 == 1;
        if (own)
            Words(200 + Strip::kHeader, Strip::kCompressExtraBlock | Strip::kCompressColours, 0, n, 0);
        for (int i = 0; i < n; ++i) {
            auto *nq = reinterpret_cast<uint32_t *>(vu.Quadword(200 + Strip::kNormals + 3 * uint32_t(i / 4)));
            const bool zeroNormal = (i + round) % 9 == 0;
            for (int a = 0; a < 3; ++a)
                nq[4 * a + i % 4] = zeroNormal ? 0u : next() % 256;
            // The last word drawn first, as recorded: one draw a statement.
            const uint32_t w3 = next() % 256;
            const uint32_t w2 = next() % 256;
            const uint32_t w1 = next() % 256;
            const uint32_t w0 = next() % 256;
            Words(200 + Strip::kColours + static_cast<uint32_t>(i), w0, w1, w2, w3);
        }
        const uint32_t params[] = {0u,
                                   uint32_t(Strip::PARAM_SPECULAR),
                                   uint32_t(Strip::PARAM_ENVMAP),
                                   uint32_t(Strip::PARAM_AMBIENT_ONLY | Strip::PARAM_SPECULAR),
                                   uint32_t(Strip::PARAM_PCA | Strip::PARAM_ENVMAP),
                                   uint32_t(Strip::PARAM_NO_COLOURS | Strip::PARAM_SPECULAR)};
        for (uint32_t param : params) {
            gKicks.clear();
            RunStrip(200, param);
            for (const Kick &kick : gKicks)
                for (const Kick::V &v : kick.Vertices) {
                    ++vertices;
                    for (uint32_t c : v.Rgba) {
                        mix(c);
                        mid += c > 0 && c < 255 && c != 128;
                    }
                    uint32_t st[2];
                    std::memcpy(st, &v.S, 4);
                    std::memcpy(st + 1, &v.T, 4);
                    mix(st[0]), mix(st[1]);
                }
        }
    }
    // Most channels come out between the clamps.
    EXPECT_GT(vertices, 2000u);
    EXPECT_GT(mid, vertices * 2);
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1')
        std::printf("lit strips: 0x%016llxull (%zu vertices, %zu mid)\n",
                    static_cast<unsigned long long>(digest), vertices, mid);
    EXPECT_EQ(digest, 0xde9b43140615f3a7ull);
}

// One input of the lit path changed at a time between strips of one light
// context: words of the material, sun, ambient, a light's colour and
// direction, the eye, the environment matrix, the context's Type, the
// other context: each change shows in the colours or reflections of the
// strip drawn after it (with each pass), as recorded.
TEST_F(LitStrip, InputsChangedOneAtATimeGiveTheRecordedColours) {
    Host::Vu::SetKickReceiver(Capture);
    auto start = [] {
        float m[40];
        for (int i = 0; i < 40; ++i)
            m[i] = 20.0f + 5.0f * static_cast<float>(i);
        m[17] = 1.2f, m[18] = 0.8f, m[19] = 0.2f * K, m[23] = 4.0f, m[27] = -3.0f * K;
        m[31] = 1.5f, m[35] = -0.5f * K, m[37] = 1.1f;
        std::memcpy(VuOf(1).Quadword(Strip::kLightMaterial), m, sizeof(m));
        const float ambient[4] = {0.1f, 0.2f, 0.3f, 0}, sun[4] = {0.8f, 0.9f, 0.7f, 0};
        Quad(Strip::kAmbientColour, ambient);
        Quad(Strip::kSunColour, sun);
        const float colours[4][4] = {
            {0.7f, 0.4f, 0.3f, 0}, {0.2f, 0.6f, 0.5f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
        const float dirs[4][4] = {{0.5f, -0.3f, 0, 0}, {0.4f, 0.8f, 0, 0}, {0.7f, 0.5f, 0, 0}, {0, 0, 0, 0}};
        const float eye[4] = {0.3f, 0.2f, 4, 1};
        for (const uint32_t base : Strip::kLightContext)
            LightContext(base, colours, dirs, eye);
        Host::Vu::RunVuProgram(1, Strip::ENTRY_LIGHT_CONTEXT_0 / 8);
    };
    const float n[3] = {0.3f, 0.4f, 0.87f};
    StripAt(200, {{0.1f, 0.1f, 0}, {0.1f, 0.3f, 0}, {0.3f, 0.1f, 0}, {0.3f, 0.3f, 0}}, n);
    // Word `lane` of quadword `address` becomes `value` (a float, or the
    // bits of `word`); `entry` loads a light context afterwards.
    struct Change {
        uint32_t Address, Lane;
        float Value;
        uint32_t Word = 0, Entry = 0;
    };
    const uint32_t c0 = Strip::kLightContext[0], material = Strip::kLightMaterial;
    const Change changes[] = {
        {material + 0, 0, 70.0f},
        {material + 1, 1, 90.0f},
        {material + 4, 1, 1.9f},
        {material + 4, 2, 0.5f},
        {material + 5, 0, 60.0f},
        {material + 6, 0, 90.0f},
        {material + 7, 0, 10.0f},
        {material + 8, 0, 150.0f},
        {material + 9, 1, 0.6f},
        {Strip::kSunColour, 1, 0.4f},
        {Strip::kAmbientColour, 2, 0.6f},
        {c0 + 1, 0, 0.9f},
        {c0 + 4, 1, 0.1f},
        {c0 + 6, 0, -0.4f},
        {c0 + 8, 0, -0.6f},
        {c0 + 9, 1, 0.5f},
        {c0 + 13, 0, 0, 2},
        {c0 + 13, 0, 0, 0},
        {Strip::kLightContext[1] + 0, 2, 0.1f, 0, Strip::ENTRY_LIGHT_CONTEXT_1},
        {c0 + 2, 1, 0.8f, 0, Strip::ENTRY_LIGHT_CONTEXT_0},
    };
    constexpr size_t kChanges = sizeof(changes) / sizeof(changes[0]);
    bool showed[kChanges] = {};
    uint64_t digest = 0xcbf29ce484222325ull;
    // Each kind of strip in turn, so that the strips before and after a
    // change differ only by it.
    for (uint32_t param : {0u, uint32_t(Strip::PARAM_SPECULAR), uint32_t(Strip::PARAM_ENVMAP),
                           uint32_t(Strip::PARAM_AMBIENT_ONLY)}) {
        start();
        uint64_t last = 0;
        for (size_t k = 0; k <= kChanges; ++k) {
            if (k > 0) {
                const Change &c = changes[k - 1];
                uint32_t *q = reinterpret_cast<uint32_t *>(VuOf(1).Quadword(c.Address));
                if (c.Address == c0 + 13)
                    q[c.Lane] = c.Word;
                else
                    std::memcpy(&q[c.Lane], &c.Value, 4);
                if (c.Entry)
                    Host::Vu::RunVuProgram(1, c.Entry / 8);
            }
            uint64_t step = 0xcbf29ce484222325ull;
            gKicks.clear();
            RunStrip(200, param);
            for (const Kick &kick : gKicks)
                for (const Kick::V &v : kick.Vertices) {
                    uint32_t words[6];
                    std::memcpy(words, v.Rgba, 16);
                    std::memcpy(words + 4, &v.S, 4);
                    std::memcpy(words + 5, &v.T, 4);
                    for (uint32_t w : words)
                        step = (step ^ w) * 0x100000001b3ull;
                }
            if (k > 0)
                showed[k - 1] |= step != last;
            last = step;
            digest = (digest ^ step) * 0x100000001b3ull;
        }
    }
    // Every change showed in one kind of strip at least.
    for (size_t k = 0; k < kChanges; ++k)
        EXPECT_TRUE(showed[k]) << k;
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1')
        std::printf("inputs one at a time: 0x%016llxull\n", static_cast<unsigned long long>(digest));
    EXPECT_EQ(digest, 0x16ef8734b3d21859ull);
}

// ---- VU0: four lanes of pixel sizes

float BitsToFloat(int32_t i) {
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}
int32_t FloatBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i;
}

// VU0 with the culler's programs registered and in its micro memory.
Host::Vu::VuUnit &Vu0WithTheCuller() {
    namespace Cull = Host::Vu::Cull;
    Cull::RegisterCullPrograms();
    Host::Vu::VuUnit &vu = VuOf(0);
    vu.Micro[Cull::ENTRY_INIT / 8] = Strip::Signature(Cull::ENTRY_INIT);
    vu.Micro[Cull::ENTRY_CULL / 8] = Strip::Signature(Cull::ENTRY_CULL);
    Host::Vu::MicroMemoryChanged(0);
    return vu;
}

TEST(Vu0Cull, PixelSizesOfFourLanes) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    namespace Cull = Host::Vu::Cull;
    Host::Vu::VuUnit &vu = Vu0WithTheCuller();
    ASSERT_TRUE(Host::Vu::Vu0CallMicro(Cull::ENTRY_INIT / 8));
    auto put = [&vu](uint32_t a, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        std::memcpy(vu.Quadword(a), v, 16);
    };
    // A box of planes |x|, |y|, |z| <= 1000 around the origin.
    const float planes[6][4] = {{1, 0, 0, 1000},  {-1, 0, 0, 1000}, {0, 1, 0, 1000},
                                {0, -1, 0, 1000}, {0, 0, 1, 1000},  {0, 0, -1, 1000}};
    for (int i = 0; i < 6; ++i) {
        put(Cull::kPlanes + i, planes[i][0], planes[i][1], planes[i][2], planes[i][3]);
        put(Cull::kAbsNormals + i, std::fabs(planes[i][0]), std::fabs(planes[i][1]), std::fabs(planes[i][2]),
            0);
    }
    const float H = 500.0f;
    put(Cull::kCamera, 0, 0, 0, H);
    put(Cull::kConstants, 0.125f, 6.0f, 0.5f, 532676608.0f);
    put(Cull::kInvConstants, -1.0f, 2130706432.0f, 0, 0);
    // Lanes: 100 units away radius 4; 37 away radius 10; 15 away (closer
    // than twice its padded radius); beyond the far plane.
    const float X[4] = {100, 0, 15, 1500}, Y[4] = {0, 37, 0, 0}, Z[4] = {0, 0, 0, 0}, R[4] = {4, 10, 4, 4};
    put(Cull::kGroup[1] + 0, X[0], X[1], X[2], X[3]);
    put(Cull::kGroup[1] + 1, Y[0], Y[1], Y[2], Y[3]);
    put(Cull::kGroup[1] + 2, Z[0], Z[1], Z[2], Z[3]);
    put(Cull::kGroup[1] + 3, R[0], R[1], R[2], R[3]);
    int16_t packed[6][4];
    for (int lane = 0; lane < 4; ++lane)
        for (int a = 0; a < 3; ++a) {
            packed[a][lane] = -8;    // -1 unit
            packed[3 + a][lane] = 8; // +1 unit
        }
    std::memcpy(vu.Quadword(Cull::kGroup[1] + 4), packed, sizeof(packed));
    vu.Vi[1] = static_cast<uint16_t>(Cull::kGroup[1]);
    vu.Vi[2] = static_cast<uint16_t>(Cull::kOutput[1]);
    ASSERT_TRUE(Host::Vu::Vu0CallMicro(Cull::ENTRY_CULL / 8));
    float out[4];
    std::memcpy(out, vu.Quadword(Cull::kOutput[1]), 16);
    for (int lane = 0; lane < 4; ++lane) {
        const float r = R[lane] + 6.0f;
        const float q = X[lane] * X[lane] + Y[lane] * Y[lane] + Z[lane] * Z[lane];
        const float d =
            BitsToFloat(static_cast<int32_t>(0.5f * static_cast<float>(FloatBits(q)) + 532676608.0f));
        const float t = d - r;
        const float u =
            BitsToFloat(static_cast<int32_t>(-1.0f * static_cast<float>(FloatBits(t)) + 2130706432.0f));
        float expected = (r - t) < 0.0f ? r * H * u : H;
        if (std::fabs(X[lane]) - 1.0f > 1000.0f)
            expected = 0.0f;
        EXPECT_EQ(out[lane], expected) << "lane " << lane;
    }
    // The worked case: 100 away, radius 4, H 500.
    EXPECT_EQ(out[0], 60.38665771484375f);
    EXPECT_EQ(out[2], H);
    EXPECT_EQ(out[3], 0.0f);
}

// Groups of every kind of lane: boxes astride, inside and outside the
// planes, radii that make the distance less than the padding, lanes near
// and far off, planes turned every way and values the bit-pattern rules
// take out of range: the sizes, bit for bit, as recorded.
TEST(Vu0Cull, GroupsOfEveryKindGiveTheRecordedSizes) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    namespace Cull = Host::Vu::Cull;
    Host::Vu::VuUnit &vu = Vu0WithTheCuller();
    ASSERT_TRUE(Host::Vu::Vu0CallMicro(Cull::ENTRY_INIT / 8));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // -range .. range in steps of 1/256, now and then far out or zero.
    auto value = [&](float range) {
        const uint32_t r = next();
        if (r % 61 == 0)
            return (r & 1 ? 1.0f : -1.0f) * 3.0e38f;
        if (r % 53 == 0)
            return 0.0f;
        return (static_cast<float>(r % 65536) / 32768.0f - 1.0f) * range;
    };
    auto put = [&vu](uint32_t a, const float(&v)[4]) { std::memcpy(vu.Quadword(a), v, 16); };
    uint64_t digest = 0xcbf29ce484222325ull;
    int zero = 0, camera = 0, sized = 0;
    for (int view = 0; view < 8; ++view) {
        for (int i = 0; i < 6; ++i) {
            float n[3] = {value(1), value(1), value(1)};
            const float pl[4] = {n[0], n[1], n[2], 300.0f + std::fabs(value(700))};
            const float an[4] = {std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2]), 0};
            put(Cull::kPlanes + i, pl);
            put(Cull::kAbsNormals + i, an);
        }
        const float cam[4] = {value(100), value(20), value(100), 100.0f + 80.0f * static_cast<float>(view)};
        put(Cull::kCamera, cam);
        const float k[4] = {0.125f, static_cast<float>(view % 3) * 3.0f, 0.5f, 532676608.0f};
        const float ki[4] = {-1.0f, 2130706432.0f, 0, 0};
        put(Cull::kConstants, k);
        put(Cull::kInvConstants, ki);
        for (int group = 0; group < 64; ++group) {
            const int b = group & 1;
            float rows[4][4];
            for (int lane = 0; lane < 4; ++lane) {
                const float spread = group % 3 == 0 ? 30.0f : 300.0f;
                rows[0][lane] = cam[0] + value(spread), rows[1][lane] = cam[1] + value(spread / 5);
                rows[2][lane] = cam[2] + value(spread);
                rows[3][lane] = value(40);
            }
            for (int r = 0; r < 4; ++r)
                put(Cull::kGroup[b] + static_cast<uint32_t>(r), rows[r]);
            int16_t packed[6][4];
            for (int lane = 0; lane < 4; ++lane)
                for (int a = 0; a < 3; ++a) {
                    packed[a][lane] = static_cast<int16_t>(-static_cast<int>(next() % 400));
                    packed[3 + a][lane] = static_cast<int16_t>(next() % 65536);
                }
            std::memcpy(vu.Quadword(Cull::kGroup[b] + 4), packed, sizeof(packed));
            vu.Vi[1] = static_cast<uint16_t>(Cull::kGroup[b]);
            vu.Vi[2] = static_cast<uint16_t>(Cull::kOutput[b]);
            ASSERT_TRUE(Host::Vu::Vu0CallMicro(Cull::ENTRY_CULL / 8));
            uint32_t out[4];
            std::memcpy(out, vu.Quadword(Cull::kOutput[b]), 16);
            for (int lane = 0; lane < 4; ++lane) {
                digest = (digest ^ out[lane]) * 0x100000001b3ull;
                float f;
                std::memcpy(&f, &out[lane], 4);
                zero += f == 0.0f, camera += f == cam[3], sized += f != 0.0f && f != cam[3];
            }
        }
    }
    // All three outcomes come out, each often.
    EXPECT_GT(zero, 100);
    EXPECT_GT(camera, 50);
    EXPECT_GT(sized, 100);
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1')
        std::printf("cull groups: 0x%016llxull (%d %d %d)\n", static_cast<unsigned long long>(digest), zero,
                    camera, sized);
    EXPECT_EQ(digest, 0x4f2d48110e3ec930ull);
}

} // namespace

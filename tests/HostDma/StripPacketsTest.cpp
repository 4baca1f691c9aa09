// The strip program's GIF packets, pinned byte for byte: random immediate
// and solid strips (float and 16-bit streams, colours or none, detail-map
// passes, K rewrites) placed so that their triangles lie inside, cross or
// leave the near, far and guard-band planes. The packets it kicks are taken
// by a receiver instead of the GIF and digested; the digest is the one the
// program gave when it was recorded. TW_PRINT_DIGESTS=1 prints it instead.

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Support/TestRng.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

namespace Strip = Host::Vu::Strip;
using Host::Vu::VuOf;

using Rng = TestRng;

// Whole packets as kicked: tags and their data up to the tag with EOP.
std::vector<uint8_t> gPackets;
uint32_t gKicks = 0, gClipped = 0, gStrips = 0;

void Capture(const uint8_t *data, uint32_t address, uint32_t memoryQw) {
    gKicks += 1;
    address %= memoryQw;
    for (;;) {
        if (address >= memoryQw)
            return;
        const uint8_t *tag = data + size_t(address) * 16;
        uint64_t lo;
        std::memcpy(&lo, tag, 8);
        const uint32_t nloop = lo & 0x7FFF, flg = (lo >> 58) & 3;
        uint32_t nreg = (lo >> 60) & 15;
        nreg = nreg ? nreg : 16;
        const uint32_t qw = flg == 0 ? nloop * nreg : (flg == 1 ? (nloop * nreg + 1) / 2 : nloop);
        const uint32_t end = std::min(memoryQw, address + 1 + qw);
        // Clipped triangles go out with the fan template (PRIM 0x5D).
        gClipped += (lo >> 46 & 1) && (lo >> 47 & 0x7FF) == 0x5D;
        gStrips += (lo >> 46 & 1) && (lo >> 47 & 0x7FF) == 0x5C;
        gPackets.insert(gPackets.end(), tag, data + size_t(end) * 16);
        address = end;
        if (lo >> 15 & 1)
            return;
    }
}

void Quad(uint32_t address, const float (&v)[4]) {
    std::memcpy(VuOf(1).Quadword(address), v, 16);
}

void Words(uint32_t address, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t w[4] = {a, b, c, d};
    std::memcpy(VuOf(1).Quadword(address), w, 16);
}

void StartVu1() {
    Host::Gs::PowerOnReset();
    Host::Vu::RegisterStripPrograms();
    Host::Vu::VuUnit &vu = VuOf(1);
    // From clear data memory, whatever another test left in it.
    std::memset(vu.Data, 0, size_t(vu.DataQw) * 16);
    for (uint32_t e : {0x000u, 0x010u, 0x020u, 0x030u, 0x048u, 0x060u, 0x078u, 0x090u, 0x0A0u, 0x0B0u})
        vu.Micro[e / 8] = Strip::Signature(e);
    Host::Vu::MicroMemoryChanged(1);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_INIT / 8);
    for (uint32_t row = 0; row < 8; ++row) {
        uint64_t tag[2] = {1ull << 15 | 1ull << 46 | uint64_t(0x5C + (row & 1)) << 47 | 3ull << 60, 0x412};
        std::memcpy(vu.Quadword(Strip::kStripTemplates + row), tag, 16);
    }
}

// The first matrix pack and local-world slot: local to world, world to
// clip, clip to a 512 x 512 screen with `depthOffset` added to its depth,
// the pack's depth shift; then the program's matrix entry.
void LoadMatrices(const float (&localWorld)[4][4], const float (&worldClip)[4][4], float depthOffset,
                  float depthShift) {
    const float clipScreen[4][4] = {
        {256, 0, 0, 0}, {0, 256, 0, 0}, {0, 0, 1, 0}, {2048, 2048, depthOffset, 1}};
    for (int i = 0; i < 4; ++i) {
        Quad(Strip::kLocalWorld[0] + i, localWorld[i]);
        Quad(Strip::kMatrixPack[0] + i, worldClip[i]);
        Quad(Strip::kMatrixPack[0] + 4 + i, clipScreen[i]);
    }
    const float generic[4] = {1792, 1792, depthShift, 1};
    Quad(Strip::kMatrixPack[0] + 12, generic);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MATRICES_00 / 8);
}

// Matrices: a random local-world transform, world to clip with a
// perspective, clip to a 512 x 512 screen.
void RandomMatrices(Rng &r) {
    const float a = r.Between(-0.6f, 0.6f), b = r.Between(-0.6f, 0.6f), scale = r.Between(0.5f, 1.5f);
    const float localWorld[4][4] = {
        {scale, a, 0, 0},
        {-a, scale, b, 0},
        {0, -b, scale, 0},
        {r.Between(-0.3f, 0.3f), r.Between(-0.3f, 0.3f), r.Between(-0.3f, 0.3f), 1}};
    const float worldClip[4][4] = {{1.2f, 0, 0, 0}, {0, 1.2f, 0, 0}, {0, 0, 1.1f, 0.5f}, {0, 0, 0.2f, 1}};
    const float shift = r.Below(2) ? 7.0f : 0.0f;
    LoadMatrices(localWorld, worldClip, 3, shift);
}

void RandomEnvironment(Rng &r) {
    Host::Vu::VuUnit &vu = VuOf(1);
    Words(Strip::kTextureEnv, 0x8006u, 0x10000000u, 0xE, 0);
    // TEX1 with or without mip levels.
    const uint32_t tex1 = r.Below(2) ? 0x60u | r.Below(7) << 2 : 0x60u;
    Words(Strip::kTextureEnv + 2, tex1, r.Next() & 0xFFF, 0x14, 0);
    const float scroll[4] = {r.Between(-0.5f, 0.5f), r.Between(-0.5f, 0.5f), 0, 0};
    const float scale[4] = {r.Between(0.5f, 2.0f), r.Between(0.5f, 2.0f), 1, 1};
    Quad(Strip::kTextureEnv + 7, scroll);
    Quad(Strip::kTextureEnv + 8, scale);
    Words(Strip::kTextureEnv + 9, 0, 0, 0, 0);
    Host::Vu::RunVuProgram(1, Strip::ENTRY_TEXTURE_ENV / 8);
    // The detail map: scales and the environment packet's address.
    float mt[4] = {r.Between(1.0f, 8.0f), r.Between(1.0f, 8.0f), 0, 0};
    const uint32_t env = 720;
    std::memcpy(&mt[3], &env, 4);
    Quad(Strip::kMultiTexture, mt);
    Words(env, 0x8001u, 0x10000000u, 0xE, 0);
    (void)vu;
    Host::Vu::RunVuProgram(1, Strip::ENTRY_MULTITEXTURE_0 / 8);
}

// One strip entry at `top`: positions around a random centre, so that some
// strips lie inside the clip volume and others cross or leave it.
void RandomStrip(Rng &r, uint32_t top) {
    Host::Vu::VuUnit &vu = VuOf(1);
    std::memset(vu.Quadword(top), 0, 16 * 110);
    const bool solid = r.Below(3) != 0;
    uint32_t compression = 0;
    if (solid) {
        compression = r.Below(32) & ~uint32_t(Strip::kCompressExtraBlock);
    }
    const int n = 3 + static_cast<int>(r.Below(30));
    Words(top + Strip::kHeader, compression, solid ? r.Below(256) : 0, static_cast<uint32_t>(n), 0);
    Words(top + Strip::kLayout, solid ? Strip::kSolidLayoutMarker : 0, 0, 0, 0);
    const float cx = r.Between(-1.2f, 1.2f), cy = r.Between(-1.2f, 1.2f), cz = r.Between(-1.0f, 1.5f);
    const float size = r.Between(0.05f, 0.8f);
    const bool xyz16 = compression & Strip::kCompressXYZ16;
    const float qscale = (compression & Strip::kCompressXYZFine) ? Strip::kFineScale : Strip::kCoarseScale;
    float p[Strip::kMaxVertices][3];
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < n; ++i) {
        p[i][0] = cx + size * (float(i / 2) / float(n) - 0.25f);
        p[i][1] = cy + size * ((i & 1) ? 0.3f : -0.3f) + r.Between(-0.05f, 0.05f);
        p[i][2] = cz + size * r.Between(-0.4f, 0.4f);
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], p[i][a]), hi[a] = std::max(hi[a], p[i][a]);
    }
    const float mn[4] = {lo[0], lo[1], lo[2], 0}, mx[4] = {hi[0], hi[1], hi[2], 0};
    Quad(top + Strip::kBox, mn);
    Quad(top + Strip::kBox + 1, mx);
    for (int i = 0; i < n; ++i) {
        auto *q = reinterpret_cast<uint32_t *>(vu.Quadword(top + Strip::kPositions + 3 * (i / 4)));
        for (int a = 0; a < 3; ++a) {
            uint32_t w;
            if (xyz16) {
                const float origin = std::trunc(lo[a]) - 1.0f;
                w = static_cast<uint32_t>((p[i][a] - origin) * qscale) & 0xFFFF;
            } else {
                std::memcpy(&w, &p[i][a], 4);
            }
            q[4 * a + i % 4] = w;
        }
        auto *c = reinterpret_cast<uint32_t *>(vu.Quadword(top + Strip::kColours + i));
        for (int k = 0; k < 4; ++k)
            c[k] = r.Next();
        auto *uv = reinterpret_cast<uint32_t *>(vu.Quadword(top + Strip::kTexCoords + i / 2));
        const float s = r.Between(-1.0f, 2.0f), t = r.Between(-1.0f, 2.0f);
        uint32_t sw, tw;
        if (compression & Strip::kCompressST16) {
            sw = static_cast<uint32_t>((s + 1.0f) * Strip::kTexCoordScale) & 0xFFFF;
            tw = static_cast<uint32_t>((t + 1.0f) * Strip::kTexCoordScale) & 0xFFFF;
        } else {
            std::memcpy(&sw, &s, 4);
            std::memcpy(&tw, &t, 4);
        }
        uv[(i & 1) ? 3 : 0] = sw;
        uv[(i & 1) ? 2 : 1] = tw;
    }
}

uint64_t Digest(const std::vector<uint8_t> &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

constexpr uint64_t kRecordedDigest = 0xc9f1984bb19e6c04ull;
constexpr uint32_t kRecordedKicks = 1365, kRecordedBytes = 370160;

// Sets of random strips kicked into gPackets, `matrices(set)` loading each
// set's matrices, before its environment; `noColours` lets some strips go
// without their colours.
template <class Matrices>
void KickRandomSets(Rng &r, int sets, int strips, bool noColours, Matrices matrices) {
    StartVu1();
    gPackets.clear();
    gKicks = gClipped = gStrips = 0;
    Host::Vu::SetKickReceiver(Capture);
    Host::Vu::VuUnit &vu = VuOf(1);
    for (int set = 0; set < sets; ++set) {
        matrices(set);
        RandomEnvironment(r);
        for (int k = 0; k < strips; ++k) {
            const uint32_t top = 200 + (k & 1) * 120;
            RandomStrip(r, top);
            vu.Top = top;
            vu.Itop = noColours && r.Below(4) == 0 ? Strip::PARAM_NO_COLOURS : 0u;
            vu.Itop |= r.Below(3) == 0 ? Strip::PARAM_MULTITEXTURE : 0u;
            Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
        }
    }
    Host::Vu::SetKickReceiver(nullptr);
}

// With TW_PRINT_DIGESTS=1 the packets' figures are printed to be recorded
// (and true is returned).
bool PrintedDigest(const char *what, uint64_t digest) {
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (!print || *print != '1')
        return false;
    std::printf("%sdigest 0x%016llx kicks %u bytes %zu clipped %u strips %u\n", what,
                static_cast<unsigned long long>(digest), gKicks, gPackets.size(), gClipped, gStrips);
    return true;
}

TEST(StripPackets, RandomStripsKickTheRecordedPackets) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Rng r{0xC1A55E5ull};
    KickRandomSets(r, 24, 12, true, [&](int) { RandomMatrices(r); });
    const uint64_t digest = Digest(gPackets);
    if (PrintedDigest("", digest))
        return;
    // Strips were drawn, and some of them as clipped pieces.
    EXPECT_GT(gClipped, 50u);
    EXPECT_GT(gStrips, 100u);
    EXPECT_EQ(gKicks, kRecordedKicks);
    EXPECT_EQ(gPackets.size(), kRecordedBytes);
    EXPECT_EQ(digest, kRecordedDigest);
}

// Matrices with no zero to hide the order of a sum: every element of
// local-to-clip and of each vertex's clip position is a sum of four
// products, whose last bits (and so q and STQ) depend on that order.
TEST(StripPackets, DenseMatricesKickTheRecordedPackets) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Rng r{0xDE45E11ull};
    KickRandomSets(r, 8, 8, false, [&](int set) {
        auto near = [&](float x) { return x + r.Between(-0.1f, 0.1f); };
        const float localWorld[4][4] = {{near(1.0f), near(0), near(0), near(0)},
                                        {near(0), near(1.0f), near(0), near(0)},
                                        {near(0), near(0), near(1.0f), near(0)},
                                        {near(0), near(0), near(0), near(1.0f)}};
        const float worldClip[4][4] = {{near(1.2f), near(0), near(0), near(0)},
                                       {near(0), near(1.2f), near(0), near(0)},
                                       {near(0), near(0), near(1.1f), near(0.5f)},
                                       {near(0), near(0), near(0.2f), near(1.0f)}};
        LoadMatrices(localWorld, worldClip, 3, set & 1 ? 7.0f : 0.0f);
    });
    const uint64_t digest = Digest(gPackets);
    if (PrintedDigest("dense ", digest))
        return;
    EXPECT_GT(gStrips, 30u);
    EXPECT_EQ(gKicks, 397u);
    EXPECT_EQ(gPackets.size(), 95680u);
    EXPECT_EQ(digest, 0x0b9e047908019ab1ull);
}

} // namespace

namespace {

// The Z of XYZF2 follows the contract's rule for screen depths inside and
// outside [2, 8): below 2.0 (and any NaN-free negative) the rule's 0 or
// clamp, past 24 bits the largest, with both depth shifts. The clip-to-screen
// transform adds `offset` to the depth of vertices at w = 1.
TEST(StripPackets, DepthsOutsideTheRangeFollowTheContract) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    StartVu1();
    Host::Vu::VuUnit &vu = VuOf(1);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    struct Case {
        float offset;
        uint32_t shift;
    } cases[] = {{3.0f, 0}, {8.5f, 0}, {7.5f, 0}, {1.0f, 0}, {-3.0f, 0}, {-0.5f, 0},
                 {3.0f, 7}, {8.5f, 7}, {7.5f, 7}, {1.0f, 7}, {-3.0f, 7}, {100.0f, 0}};
    const float depths[3] = {-0.9f, 0.0f, 0.9f};
    int clamped = 0, zeroed = 0;
    for (const Case &c : cases) {
        LoadMatrices(identity, identity, c.offset, static_cast<float>(c.shift));
        // One immediate strip of three vertices inside the clip volume.
        const uint32_t top = 200;
        std::memset(vu.Quadword(top), 0, 16 * 110);
        Words(top + Strip::kHeader, 0, 0, 3, 0);
        const float lo[4] = {-0.5f, -0.5f, depths[0], 0}, hi[4] = {0.5f, 0.5f, depths[2], 0};
        Quad(top + Strip::kBox, lo);
        Quad(top + Strip::kBox + 1, hi);
        const float xs[4] = {-0.5f, 0.5f, -0.5f, 0}, ys[4] = {-0.5f, -0.5f, 0.5f, 0};
        const float zs[4] = {depths[0], depths[1], depths[2], 0};
        Quad(top + Strip::kPositions, xs);
        Quad(top + Strip::kPositions + 1, ys);
        Quad(top + Strip::kPositions + 2, zs);
        gPackets.clear();
        gKicks = gClipped = gStrips = 0;
        Host::Vu::SetKickReceiver(Capture);
        vu.Top = top;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
        Host::Vu::SetKickReceiver(nullptr);
        ASSERT_EQ(gKicks, 1u) << c.offset;
        ASSERT_EQ(gPackets.size(), size_t(16 + 3 * 48)) << c.offset;
        for (int v = 0; v < 3; ++v) {
            uint32_t xyz[4];
            std::memcpy(xyz, gPackets.data() + 16 + 48 * v + 32, 16);
            const uint32_t want = Strip::GsDepth(depths[v] + c.offset, c.shift);
            // 3.0 has the bits 0x40400000.
            if (depths[v] + c.offset == 3.0f) {
                EXPECT_EQ(want, 0x400000u >> c.shift);
            }
            EXPECT_EQ(xyz[2], want << 4) << c.offset << " " << c.shift << " " << v;
            EXPECT_EQ(xyz[3], 0u);
            clamped += want == 0xFFFFFFu;
            zeroed += want == 0;
        }
    }
    // Both ends of the rule were reached.
    EXPECT_GT(clamped, 6);
    EXPECT_GT(zeroed, 6);
}

} // namespace

namespace {

// PCA on unlit strips: each colour channel (r, g, b) times the mean plus
// the four weights, clamped to 0 .. 255; alpha as it was. With and without
// the strip's own colours.
TEST(StripPackets, PcaScalesTheColoursOfUnlitStrips) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    StartVu1();
    Host::Vu::VuUnit &vu = VuOf(1);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    LoadMatrices(identity, identity, 3, 0);
    const float means[3] = {1.5f, 0.25f, 0.9f};
    const float weights[3][4] = {
        {0.1f, -0.2f, 0.05f, 0.3f}, {0.5f, 0.0f, -0.1f, 0.2f}, {-0.3f, 0.1f, 0.1f, 0.0f}};
    for (uint32_t k = 0; k < 3; ++k) {
        const float mean[4] = {means[k], 0, 0, 0};
        Quad(Strip::kPcaMeans + k, mean);
        Quad(Strip::kPcaWeights + k, weights[k]);
    }
    const uint32_t colours[3][4] = {{200, 100, 50, 77}, {10, 255, 128, 128}, {255, 0, 180, 3}};
    int clampedHigh = 0;
    for (const uint32_t param :
         {uint32_t(Strip::PARAM_PCA), uint32_t(Strip::PARAM_PCA | Strip::PARAM_NO_COLOURS)}) {
        const uint32_t top = 200;
        std::memset(vu.Quadword(top), 0, 16 * 110);
        Words(top + Strip::kHeader, 0, 0, 3, 0);
        const float lo[4] = {-0.5f, -0.5f, 0, 0}, hi[4] = {0.5f, 0.5f, 0, 0};
        Quad(top + Strip::kBox, lo);
        Quad(top + Strip::kBox + 1, hi);
        const float xs[4] = {-0.5f, 0.5f, -0.5f, 0}, ys[4] = {-0.5f, -0.5f, 0.5f, 0}, zs[4] = {};
        Quad(top + Strip::kPositions, xs);
        Quad(top + Strip::kPositions + 1, ys);
        Quad(top + Strip::kPositions + 2, zs);
        for (uint32_t v = 0; v < 3; ++v)
            Words(top + Strip::kColours + v, colours[v][0], colours[v][1], colours[v][2], colours[v][3]);
        gPackets.clear();
        gKicks = gClipped = gStrips = 0;
        Host::Vu::SetKickReceiver(Capture);
        vu.Top = top;
        vu.Itop = param;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
        Host::Vu::SetKickReceiver(nullptr);
        ASSERT_EQ(gPackets.size(), size_t(16 + 3 * 48));
        const bool own = !(param & Strip::PARAM_NO_COLOURS);
        for (int v = 0; v < 3; ++v) {
            uint32_t rgba[4];
            std::memcpy(rgba, gPackets.data() + 16 + 48 * v + 16, 16);
            for (int k = 0; k < 4; ++k) {
                const uint32_t was = own ? colours[v][k] : 128u;
                uint32_t want = was;
                if (k < 3) {
                    const float scale =
                        means[k] + weights[k][0] + weights[k][1] + weights[k][2] + weights[k][3];
                    const float x = static_cast<float>(was) * scale;
                    want = x < 0.0f ? 0u : (x > 255.0f ? 255u : static_cast<uint32_t>(x));
                    clampedHigh += x > 255.0f;
                }
                EXPECT_EQ(rgba[k], want) << param << " " << v << " " << k;
            }
        }
    }
    EXPECT_GT(clampedHigh, 0);
}

} // namespace

namespace {

// Vertices at the ends of the float range and at w = 0 (clip w is the
// vertex's z here): screen positions infinite, or NaN where an infinite x
// meets q = 0, in the strip and in its clipped pieces. The packets are
// digested as recorded; the coordinates reach both clamps.
TEST(StripPackets, VerticesAtTheEndsOfTheFloatRangeKickTheRecordedPackets) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    StartVu1();
    Host::Vu::VuUnit &vu = VuOf(1);
    const float localWorld[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    LoadMatrices(localWorld, identity, 3, 0);
    const float big = 3.0e38f;
    // Four vertices a strip: x, y, z of each.
    const float strips[][4][3] = {
        {{0.1f, 0.1f, 1.0f}, {0.3f, 0.1f, 1.0f}, {big, 0.2f, 0.0f}, {0.3f, 0.3f, 1.0f}},
        {{-big, 0.1f, 1.0f}, {0.3f, -0.1f, 1.0f}, {0.2f, big, 0.0f}, {0.3f, 0.3f, 2.0f}},
        {{0.1f, 0.1f, 1.0f}, {0.3f, 0.1f, 1.0f}, {0.2f, 0.2f, 1.0f}, {big, -big, 1.0f}},
        {{0.1f, 0.1f, 1.0f}, {0.9f, 0.1f, 1.0f}, {0.2f, 0.9f, 1.0f}, {-big, big, 0.0f}},
    };
    gPackets.clear();
    gKicks = gClipped = gStrips = 0;
    Host::Vu::SetKickReceiver(Capture);
    for (const auto &p : strips) {
        const uint32_t top = 200;
        std::memset(vu.Quadword(top), 0, 16 * 110);
        Words(top + Strip::kHeader, 0, 0, 4, 0);
        float lo[4] = {0.1f, 0.1f, 1.0f, 0}, hi[4] = {0.3f, 0.3f, 1.0f, 0};
        Quad(top + Strip::kBox, lo);
        Quad(top + Strip::kBox + 1, hi);
        for (int a = 0; a < 3; ++a) {
            const float lane[4] = {p[0][a], p[1][a], p[2][a], p[3][a]};
            Quad(top + Strip::kPositions + static_cast<uint32_t>(a), lane);
        }
        vu.Top = top;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    int low = 0, high = 0;
    for (size_t at = 0; at + 16 <= gPackets.size(); at += 16) {
        uint32_t w[4];
        std::memcpy(w, gPackets.data() + at, 16);
        low += w[0] == 0 || w[1] == 0;
        high += w[0] == 65535 || w[1] == 65535;
    }
    const uint64_t digest = Digest(gPackets);
    if (print && *print == '1') {
        std::printf("ends of the range: digest 0x%016llx kicks %u bytes %zu\n",
                    static_cast<unsigned long long>(digest), gKicks, gPackets.size());
        return;
    }
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
    EXPECT_EQ(digest, 0x84c9126f014fe7c1ull);
}

} // namespace

namespace {

// Clipped pieces whose cut edges run between infinite distances (clip x
// overflows to both infinities), so the point along the edge is NaN: a
// colour mixed at NaN is the word 0x80000000, the others stay bytes.
// Digested as recorded.
TEST(StripPackets, EdgesCutAtNaNKickTheRecordedPackets) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    StartVu1();
    Host::Vu::VuUnit &vu = VuOf(1);
    const float localWorld[4][4] = {{10, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    LoadMatrices(localWorld, identity, 3, 0);
    const float big = 3.0e38f;
    // Three vertices a strip: x, y, z of each, and their colours.
    const float strips[][3][3] = {
        {{-big, 0.1f, 1.0f}, {big, 0.1f, 1.0f}, {0.02f, 0.2f, 1.0f}},
        {{0.02f, 0.2f, 1.0f}, {big, -0.1f, 1.0f}, {-big, 0.3f, 1.0f}},
        {{big, 0.1f, 1.0f}, {0.01f, 0.5f, 1.0f}, {-big, -0.2f, 2.0f}},
    };
    gPackets.clear();
    gKicks = gClipped = gStrips = 0;
    Host::Vu::SetKickReceiver(Capture);
    uint32_t colour = 0x10;
    for (const auto &p : strips) {
        const uint32_t top = 200;
        std::memset(vu.Quadword(top), 0, 16 * 110);
        Words(top + Strip::kHeader, 0, 0, 3, 0);
        float lo[4] = {0.01f, 0.1f, 1.0f, 0}, hi[4] = {0.02f, 0.2f, 1.0f, 0};
        Quad(top + Strip::kBox, lo);
        Quad(top + Strip::kBox + 1, hi);
        for (int a = 0; a < 3; ++a) {
            const float lane[4] = {p[0][a], p[1][a], p[2][a], 0};
            Quad(top + Strip::kPositions + static_cast<uint32_t>(a), lane);
        }
        for (uint32_t i = 0; i < 3; ++i, colour += 0x1D)
            Words(top + Strip::kColours + i, colour & 0xFF, (colour * 3) & 0xFF, (colour * 7) & 0xFF, 0x80);
        vu.Top = top;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    const uint64_t digest = Digest(gPackets);
    const char *print = std::getenv("TW_PRINT_DIGESTS");
    if (print && *print == '1') {
        std::printf("cut at NaN: digest 0x%016llx kicks %u bytes %zu clipped %u\n",
                    static_cast<unsigned long long>(digest), gKicks, gPackets.size(), gClipped);
        return;
    }
    EXPECT_GT(gClipped, 0u);
    // Every RGBAQ of every packet: the tag, then ST, RGBAQ, XYZF2 loops.
    int colours = 0, nan = 0;
    for (size_t at = 0; at < gPackets.size();) {
        uint64_t lo;
        std::memcpy(&lo, gPackets.data() + at, 8);
        const uint32_t nloop = lo & 0x7FFF;
        for (uint32_t k = 0; k < nloop; ++k) {
            uint32_t w[4];
            std::memcpy(w, gPackets.data() + at + 16 + 48 * k + 16, 16);
            for (uint32_t c : w) {
                nan += c == 0x80000000u;
                EXPECT_TRUE(c <= 255u || c == 0x80000000u) << c;
            }
            colours += 1;
        }
        at += 16 + 48 * size_t(nloop);
    }
    EXPECT_GT(colours, 0);
    EXPECT_GT(nan, 0);
    EXPECT_EQ(digest, 0x2a0626dda3a21db8ull);
}

} // namespace

namespace {

// Random strips kicked with their entries at `top`: each made at 400 and
// copied there quadword by quadword (a copy near the end of data memory
// runs on from its start).
std::vector<uint8_t> KickStripsAt(uint32_t top) {
    Rng r{0x3A77E1ull};
    StartVu1();
    gPackets.clear();
    gKicks = gClipped = gStrips = 0;
    Host::Vu::SetKickReceiver(Capture);
    Host::Vu::VuUnit &vu = VuOf(1);
    RandomMatrices(r);
    RandomEnvironment(r);
    for (int k = 0; k < 24; ++k) {
        RandomStrip(r, 400);
        for (uint32_t q = 0; q < 110; ++q)
            std::memcpy(vu.Quadword(top + q), vu.Quadword(400 + q), 16);
        vu.Top = top;
        vu.Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    return gPackets;
}

// An entry that runs past the end of data memory reads on from its start:
// its coordinates and colours wrap, and the strips kick the packets they
// kick from lower down.
TEST(StripPackets, AnEntryPastTheEndOfDataMemoryReadsOnFromItsStart) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    const std::vector<uint8_t> low = KickStripsAt(200);
    const uint32_t strips = gStrips;
    // Coordinates from 1023 on and every colour past the end.
    const std::vector<uint8_t> high = KickStripsAt(Host::Vu::VuOf(1).DataQw - 30);
    EXPECT_GT(strips, 5u);
    EXPECT_GT(low.size(), 1000u);
    EXPECT_EQ(gStrips, strips);
    EXPECT_TRUE(high == low);
}

} // namespace

// The strip program's only output is its strips' primitives: while the GS
// draws no pixels a call of it is not run (no primitive is set up), stops
// where the program stops, and leaves the registers the texture
// environment set; a receiver of its packets other than the GIF still has
// them made.
TEST(StripPackets, WithoutPixelsTheStripProgramIsNotRun) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    struct Seen {
        uint64_t Runs, Primitives, Tex0;
        uint32_t Tpc;
    };
    auto run = [](bool pixels) {
        Rng r{0x5EED1ull};
        StartVu1();
        Host::Gs::SetDrawPixels(pixels);
        RandomMatrices(r);
        RandomEnvironment(r);
        Host::Vu::VuUnit &vu = VuOf(1);
        const uint64_t runs = Host::Vu::PixelProgramsRun(), primitives = Host::Gs::PrimitivesDrawn();
        for (int k = 0; k < 20; ++k) {
            RandomStrip(r, 200);
            vu.Top = 200;
            vu.Itop = 0;
            Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
        }
        const Seen s{Host::Vu::PixelProgramsRun() - runs, Host::Gs::PrimitivesDrawn() - primitives,
                     Host::Gs::State().Context[0].Tex0, vu.Tpc};
        Host::Gs::SetDrawPixels(true);
        return s;
    };
    const Seen drawn = run(true), undrawn = run(false);
    EXPECT_EQ(drawn.Runs, 20u);
    EXPECT_GT(drawn.Primitives, 20u);
    EXPECT_EQ(undrawn.Runs, 0u);
    EXPECT_EQ(undrawn.Primitives, 0u);
    EXPECT_EQ(undrawn.Tpc, drawn.Tpc);
    EXPECT_EQ(undrawn.Tex0, drawn.Tex0);

    Rng r{0x5EED2ull};
    KickRandomSets(r, 1, 0, false, [&](int) { RandomMatrices(r); });
    Host::Gs::SetDrawPixels(false);
    gPackets.clear();
    Host::Vu::SetKickReceiver(Capture);
    for (int k = 0; k < 20; ++k) {
        RandomStrip(r, 200);
        VuOf(1).Top = 200;
        VuOf(1).Itop = 0;
        Host::Vu::RunVuProgram(1, Strip::ENTRY_STRIP / 8);
    }
    Host::Vu::SetKickReceiver(nullptr);
    Host::Gs::SetDrawPixels(true);
    EXPECT_FALSE(gPackets.empty()) << "a receiver of the packets has them made";
}

// The sphere map composed on the GS from six face targets, each cleared to
// its own colour: every colour lands where the reflection coordinates put
// its samples.

#include "DmaTestSupport.hpp"

#include "Host/gs/GsState.hpp"
#include "Lumivex/eEnvMapE.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace DmaTest;
using namespace Host::Gs;

constexpr uint32_t kMap = 256, kFace = 64;
constexpr uint32_t kFaceBlock = 64 * 32; // page 64 on

uint32_t FaceBlock(int face) {
    return kFaceBlock + static_cast<uint32_t>(face) * 64; // two pages each
}

void Quadwords(Chain &c, const uint32_t *words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        c.Word(words[i]);
}

void Ad(Chain &c, std::initializer_list<std::pair<uint32_t, uint64_t>> writes) {
    const uint32_t n = static_cast<uint32_t>(writes.size()) + 1;
    c.Tag(CNT, n, 0, 0, 0x50000000u | n);
    const uint64_t tag = writes.size() | 1ull << 15 | 1ull << 60;
    c.Word(static_cast<uint32_t>(tag));
    c.Word(static_cast<uint32_t>(tag >> 32));
    c.Word(0xE);
    c.Word(0);
    for (auto &w : writes) {
        c.Word(static_cast<uint32_t>(w.second));
        c.Word(static_cast<uint32_t>(w.second >> 32));
        c.Word(w.first);
        c.Word(0);
    }
}

TEST(EnvMapCompose, EachFaceColourLandsWhereItsSamplesPoint) {
    Reset();
    CreateRefSampleTable();
    const uint32_t colours[ENVMAP_NUM_FACES] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u,
                                                0x80FFFF00u, 0x80FF00FFu, 0x8000FFFFu};
    for (int f = 0; f < ENVMAP_NUM_FACES; ++f)
        for (uint32_t y = 0; y < kFace; ++y)
            for (uint32_t x = 0; x < kFace; ++x)
                Memory().Write(LayoutOf(PSMCT32), FaceBlock(f), 1, x, y, colours[f]);
    const uint64_t offset = uint64_t(2048 - kMap / 2) * 16;
    std::vector<uint32_t> mesh(kEnvMapMeshBytes / 4);
    Chain c(2048);
    Ad(c, {{REG_FRAME_1, uint64_t(kMap / 64) << 16},
           {REG_SCISSOR_1, uint64_t(kMap - 1) << 16 | uint64_t(kMap - 1) << 48},
           {REG_XYOFFSET_1, offset | offset << 32},
           {REG_TEST_1, 0x30000},
           {REG_ZBUF_1, 1ull << 32},
           {REG_ALPHA_1, 0},
           {REG_TEX1_1, 0}});
    // B first: its grid wraps round the map's rim, so its strips cross
    // the whole map; the game never redraws it.
    for (int f : {ENVMAP_B, ENVMAP_F, ENVMAP_R, ENVMAP_L, ENVMAP_U, ENVMAP_D}) {
        // 64 x 64 PSMCT32, RGBA, modulate.
        Ad(c, {{REG_TEX0_1, FaceBlock(f) | 1ull << 14 | 6ull << 26 | 6ull << 30 | 1ull << 34}});
        WriteEnvMapMesh(f, static_cast<float>(kMap), static_cast<float>(kMap), mesh.data());
        const uint32_t qw = kEnvMapMeshBytes / 16;
        c.Tag(CNT, qw, 0, 0, 0x50000000u | qw);
        Quadwords(c, mesh.data(), mesh.size());
    }
    c.Tag(END, 0, 0);
    Send(1, c);
    ASSERT_TRUE(Sync(1));

    // The centre of each inner cell of each face but B; for B, whose cells
    // wrap, its inner samples on the rim.
    int checked = 0;
    const auto at = [](float s, float t) {
        return Memory().Read(LayoutOf(PSMCT32), 0, kMap / 64, static_cast<uint32_t>(s * kMap),
                             static_cast<uint32_t>(t * kMap)) &
               0xFFFFFFu;
    };
    for (int i = 1; i < kEnvMapGrid - 1; ++i)
        for (int j = 1; j < kEnvMapGrid - 1; ++j) {
            const RefSample &b = ReflectionSamples[ENVMAP_B][i][j];
            // A step in from the vertex, which is the strip's outer corner.
            const float s = 0.5f + (b.Rs - 0.5f) * 0.98f, t = 0.5f + (b.Rt - 0.5f) * 0.98f;
            EXPECT_EQ(at(s, t), colours[ENVMAP_B] & 0xFFFFFFu) << i << "," << j;
            ++checked;
        }
    for (int f : {ENVMAP_F, ENVMAP_R, ENVMAP_L, ENVMAP_U, ENVMAP_D})
        for (int i = 1; i < kEnvMapGrid - 2; ++i)
            for (int j = 1; j < kEnvMapGrid - 2; ++j) {
                const RefSample *s[] = {&ReflectionSamples[f][i][j], &ReflectionSamples[f][i + 1][j],
                                        &ReflectionSamples[f][i][j + 1], &ReflectionSamples[f][i + 1][j + 1]};
                float u = 0, v = 0;
                for (const RefSample *p : s)
                    u += p->Rs / 4, v += p->Rt / 4;
                EXPECT_EQ(at(u, v), colours[f] & 0xFFFFFFu) << "face " << f << " cell " << i << "," << j;
                ++checked;
            }
    EXPECT_EQ(checked, 16 + 5 * 9);
    // The map's centre is face F's.
    EXPECT_EQ(at(0.5f, 0.5f), 0x0000FFu);
}

} // namespace

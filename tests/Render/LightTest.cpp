// Lights: a lamp's light in a context, the query's distance rules, rig
// lights first, spot cones, damaged light packs refused with one message
// each, and light materials (the default, interpolation).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Light.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/LightWriter.hpp"

namespace {

using Loaded = ArenaChunk;

// Loads with printing caught; the text printed is returned.
std::string Load(bChunk *chunk) {
    return CaughtPrints([&] { EXPECT_EQ(LoaderLights(chunk), 1); });
}

// Returns plain bytes, so that a test can damage a copy before loading it.
std::vector<uint8_t> Pack(const LightPackSource &src) {
    ChunkWriter w;
    WriteLightPack(w, src);
    return w.Bytes();
}

// The three channels differ, so a swapped pair would show. Size 20 and FarStart 5 give the squares
// 400 and 25 that the influence sums below use.
LightSource Lamp(float x, float y, float z) {
    LightSource l;
    l.Name = "LAMP";
    l.Position[0] = x;
    l.Position[1] = y;
    l.Position[2] = z;
    l.Size = 20.0f;
    l.FarStart = 5.0f;
    l.Colour = 0x0080FF; // red 255, green 128
    return l;
}

// All colours and scales are zero. Such rig lights take no slot in the context, which leaves the
// slots to the lights found in packs.
eShaperLightRig Dark() {
    eShaperLightRig rig{};
    for (eShaperLight &l : rig.Lights)
        l.CameraSpace = LIGHT_WORLD_SPACE;
    return rig;
}

struct Lights : ::testing::Test {
    // The unloader is given each chunk while its memory still exists, so clearing comes second.
    // Refused packs go through it too. The count must be back at 0, as the loaded packs are global
    // and a leftover would light the next test.
    void TearDown() override {
        for (auto &l : loaded)
            UnloaderLights(l->Chunk());
        loaded.clear();
        EXPECT_EQ(NumLightPacks, 0);
    }
    bChunk *Add(const std::vector<uint8_t> &bytes) {
        // Held by pointer, so the chunk address returned here stays good when the vector grows.
        loaded.push_back(std::make_unique<Loaded>(bytes));
        return loaded.back()->Chunk();
    }
    std::vector<std::unique_ptr<Loaded>> loaded;
};

TEST_F(Lights, ALampLightsAContextAtAKnownPlace) {
    LightPackSource src;
    src.Section = 101;
    src.Lights.push_back(Lamp(10, 0, 5));
    EXPECT_EQ(Load(Add(Pack(src))), "");
    ASSERT_EQ(NumLightPacks, 1);

    eShaperLightRig rig = Dark();
    alignas(16) eDynamicLightContext ctx;
    // The object stands at (0, 0, 5), level with the lamp at (10, 0, 5), so the light comes along
    // its +x axis.
    bMatrix4 object{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 5, 1)};
    ASSERT_EQ(elSetupLightContext(&ctx, &rig, &object, nullptr, nullptr, nullptr, 0), 1);
    // Distance 10: influence 1 - (100 - 25) / (400 - 25) = 0.8, omni weight 0.75.
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v0.x, 1.0f, 1e-5f);
    // Directions are stored by column: v0.x, v1.x and v2.x are the x, y and z of the first light's
    // direction. Colours are stored by row, with v0 holding the first light's red, green and blue.
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v1.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v2.x, 0.0f, 1e-5f);
    // 0.8 x 0.75 = 0.6 for full red; green is 128/255 of that, about 0.301.
    EXPECT_NEAR(ctx.LocalColourMatrix.v0.x, 0.8f * 0.75f, 1e-5f);
    EXPECT_NEAR(ctx.LocalColourMatrix.v0.y, 128.0f / 255.0f * 0.6f, 1e-5f);
    EXPECT_NEAR(ctx.LocalColourMatrix.v0.z, 0.0f, 1e-6f);
    EXPECT_EQ(ctx.LocalColourMatrix.v1.x, 0.0f) << "one light only";

    // Turned a quarter about z, the object sees the lamp along -y.
    bMatrix4 turned{bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 5, 1)};
    ASSERT_EQ(elSetupLightContext(&ctx, &rig, &turned, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v0.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v1.x, -1.0f, 1e-5f);

    // Without an object matrix or a context the result is 0, while elSetupLights reports its null
    // first argument with -1.
    EXPECT_EQ(elSetupLightContext(&ctx, &rig, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(elSetupLightContext(nullptr, &rig, &object, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(elSetupLights(nullptr, &rig, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(Lights, InfluenceEndsAtTheSizeAndIsFullInsideFarStart) {
    LightPackSource src;
    src.Lights.push_back(Lamp(0, 0, 0));
    Load(Add(Pack(src)));
    // The lamp is at the origin, so x is the distance. The size itself is outside: 19.999 is found
    // with almost no influence, 20 is not found. An influence of -1 marks the case whose value is
    // computed in the loop.
    struct Case {
        float x;
        int found;
        float influence;
    } cases[] = {{19.999f, 1, 0.0f}, {20.0f, 0, 0.0f}, {5.0f, 1, 1.0f}, {2.0f, 1, 1.0f}, {12.5f, 1, -1.0f}};
    for (const Case &c : cases) {
        eLightQuery q;
        const bVector3 p(c.x, 0, 0);
        EXPECT_EQ(elQueryLightDatabase(&q, &p), c.found) << c.x;
        if (!c.found)
            continue;
        // Influence falls with the square of the distance: at 12.5 it is 1 - 131.25 / 375 = 0.65,
        // where a fall linear in distance would give 0.5.
        const float want = c.influence >= 0.0f ? c.influence : 1.0f - (156.25f - 25.0f) / 375.0f;
        EXPECT_NEAR(q.Influences[0], want, 1e-3f) << c.x;
    }
}

TEST_F(Lights, RigLightsComeFirstAndSpotsFacingAwayKeepTheirSlot) {
    LightPackSource src;
    // At distances 3, 4 and 5 the lamps are all within FarStart, so none is weakened by distance.
    for (int i = 0; i < 3; ++i)
        src.Lights.push_back(Lamp(3.0f + i, 0, 0));
    LightSource spot = Lamp(0, 3, 0);
    spot.Type = ELIGHT_FREE_SPOT;
    spot.FarEnd = 1.0f;
    spot.Direction[1] = 1.0f; // pointing away from the origin
    spot.Direction[2] = 0.0f;
    src.Lights.push_back(spot);
    Load(Add(Pack(src)));
    bMatrix4 object{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    alignas(16) eDynamicLightContext ctx;

    eShaperLightRig dark = Dark();
    ASSERT_EQ(elSetupLightContext(&ctx, &dark, &object, nullptr, nullptr, nullptr, 0), 1);
    // Walks the matrix rows v0 to v3, one light's colour in each.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT((&ctx.LocalColourMatrix.v0)[i].x, 0.0f) << i;
    EXPECT_EQ(ctx.LocalColourMatrix.v3.x, 0.0f) << "the spot faces away";
    // The w column belongs to the fourth light and v1 holds y, so this is the direction to the
    // spot at (0, 3, 0). The cone blacks out its colour only after it has been given a slot.
    EXPECT_NEAR(ctx.LocalDirectionMatrix.v1.w, 1.0f, 1e-5f) << "but takes the fourth slot";

    eShaperLightRig rig = Dark();
    // Four lit rig lights fill all four slots. Each row then shows exactly 0.5 x scale 1, so no
    // pack light has got in.
    for (int i = 0; i < 4; ++i) {
        rig.Lights[i].Theta = 90.0f * i;
        rig.Lights[i].Red = rig.Lights[i].Green = rig.Lights[i].Blue = 0.5f;
        rig.Lights[i].Scale = 1.0f;
    }
    ASSERT_EQ(elSetupLightContext(&ctx, &rig, &object, nullptr, nullptr, nullptr, 0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((&ctx.LocalColourMatrix.v0)[i].y, 0.5f, 1e-6f) << "rig light " << i;
}

// Each case but the last spoils one thing in a copy of the same good pack of two lights. Load
// expects the loader to return 1 throughout: a refused or ignored pack still counts as handled.
TEST_F(Lights, DamagedPacksAreRefusedWithOneMessageEach) {
    LightPackSource src;
    src.Section = 7;
    src.Lights.push_back(Lamp(0, 0, 0));
    src.Lights.push_back(Lamp(1, 0, 0));
    const std::vector<uint8_t> good = Pack(src);

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    std::vector<Case> cases;
    {
        // A leaf naming light 5 of 2.
        std::vector<uint8_t> b = good;
        // Aligned data is found from the chunk's address in memory, so the edit is made in a
        // loaded copy and the bytes are copied back into b.
        Loaded probe(b);
        bChunkWalker walker(probe.Chunk()->GetData(), probe.Chunk()->GetSize());
        while (bChunk *sub = walker.Next())
            if (sub->GetID() == BCHUNK_LIGHT_PACK_TREE) {
                auto *tree = reinterpret_cast<vAABBTree *>(sub->GetAlignedData(16));
                // The nodes follow directly after the tree's header, so tree + 1 is the first of
                // them.
                auto *leaf = reinterpret_cast<vAABB *>(tree + 1);
                leaf->ChildrenIndicies[1] = 5;
            }
        std::memcpy(b.data(), probe.at, b.size());
        cases.push_back({"leaf index", b, "names a light outside the light array"});
    }
    {
        // Says 40 lights, holds 2.
        std::vector<uint8_t> b = good;
        Loaded probe(b);
        bChunkWalker walker(probe.Chunk()->GetData(), probe.Chunk()->GetSize());
        // The pack's header is the first part in the container.
        bChunk *header = walker.Next();
        reinterpret_cast<eLightPack *>(header->GetAlignedData(16))->NumLights = 40;
        std::memcpy(b.data(), probe.at, b.size());
        cases.push_back({"count", b, "runs past its light array"});
    }
    {
        // The container claims more bytes than the parts it holds.
        std::vector<uint8_t> b = good;
        // Forty bytes are taken off the stated size while the buffer keeps its length, so the
        // parts inside no longer fit the container.
        reinterpret_cast<bChunk *>(b.data())->Size -= 40;
        cases.push_back({"cut short", b, "refused"});
    }
    for (const Case &c : cases) {
        const std::string printed = Load(Add(c.bytes));
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        // One line break means one message: a refused pack must not go on to set off further
        // complaints.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.what << ": " << printed;
        EXPECT_EQ(NumLightPacks, 0) << c.what;
    }
    src.Version = 3;
    EXPECT_EQ(Load(Add(Pack(src))), "") << "another version is ignored silently";
    EXPECT_EQ(NumLightPacks, 0);
}

// The same number goes into three fields that interpolation treats differently: one is blended,
// one is also multiplied by its scale, and one is taken from the first material.
eLightMaterialData Data(float power) {
    eLightMaterialData d{};
    d.DiffusePower = power;
    d.SpecularMinScale = 2.0f;
    d.SpecularMinR = power;
    d.MultiTextured = power;
    return d;
}

TEST(LightMaterials, TheLastLoadedDefaultAndTheOneLeftAfterAnUnload) {
    elInit();
    // The default with nothing loaded, kept so that the end of the test can check that the very
    // same object comes back.
    const eLightMaterial *zero = elGetDefaultLightMaterial();
    std::vector<std::unique_ptr<Loaded>> chunks;
    for (float power : {1.0f, 2.0f}) {
        ChunkWriter w;
        WriteLightMaterial(w, "DEFAULT", Data(power));
        chunks.push_back(std::make_unique<Loaded>(w.Bytes()));
        EXPECT_EQ(LoaderLights(chunks.back()->Chunk()), 1);
        EXPECT_EQ(elGetDefaultLightMaterial()->feData.DiffusePower, power);
    }
    ChunkWriter old;
    WriteLightMaterial(old, "OLDPAINT", Data(9.0f), 2);
    Loaded oldChunk(old.Bytes());
    LoaderLights(oldChunk.Chunk());
    EXPECT_EQ(elGetLightMaterial(bStringHash("OLDPAINT"), 0), nullptr) << "version 2 is ignored";

    // The newer of the two goes first, so the default has to fall back to the older one, whose
    // chunk is still loaded.
    UnloaderLights(chunks[1]->Chunk());
    EXPECT_EQ(elGetDefaultLightMaterial()->feData.DiffusePower, 1.0f) << "the other loaded DEFAULT";
    UnloaderLights(chunks[0]->Chunk());
    EXPECT_EQ(elGetDefaultLightMaterial(), zero);
    EXPECT_EQ(elGetLightMaterial(bStringHash("DEFAULT"), 0), nullptr);
}

TEST(LightMaterials, InterpolationClampsAndPremultipliesColours) {
    eLightMaterial a(1), b(2), out(3);
    a.feData = Data(1.0f);
    b.feData = Data(3.0f);
    b.feData.SpecularMinScale = 4.0f;
    // -1 is clamped to 0 and gives a; 2 further down is clamped to 1 and gives b.
    elInterpolateLightMaterial(&out, &a, &b, -1.0f);
    EXPECT_FLOAT_EQ(out.feData.DiffusePower, 1.0f);
    EXPECT_FLOAT_EQ(out.feData.SpecularMinR, 2.0f) << "1 x scale 2";
    // The scale is already multiplied into the colour, so it is left at 1; otherwise it would
    // count twice.
    EXPECT_FLOAT_EQ(out.feData.SpecularMinScale, 1.0f);
    elInterpolateLightMaterial(&out, &a, &b, 2.0f);
    EXPECT_FLOAT_EQ(out.feData.DiffusePower, 3.0f);
    EXPECT_FLOAT_EQ(out.feData.SpecularMinR, 12.0f) << "3 x scale 4";
    EXPECT_FLOAT_EQ(out.feData.MultiTextured, 1.0f) << "from a";
    // The result keeps its own name hash; only the data is written.
    EXPECT_EQ(out.NameHash, 3u);
}

TEST(LightDirections, SphericalAngles) {
    // Theta turns from x towards y and phi opens from the z axis, both in degrees. With radius 2,
    // theta 90 and phi 90 give (0, 2, 0), and phi 0 gives (0, 0, 2).
    struct Case {
        float theta, phi, x, y, z;
    } cases[] = {{0, 90, 1, 0, 0}, {90, 90, 0, 1, 0}, {0, 0, 0, 0, 1}, {180, 90, -1, 0, 0}};
    for (const Case &c : cases) {
        bVector3 v;
        SphericalToCartesian(&v, c.theta, c.phi, 2.0f);
        EXPECT_NEAR(v.x, 2 * c.x, 1e-3f) << c.theta << " " << c.phi;
        EXPECT_NEAR(v.y, 2 * c.y, 1e-3f) << c.theta << " " << c.phi;
        EXPECT_NEAR(v.z, 2 * c.z, 1e-3f) << c.theta << " " << c.phi;
    }
    bVector3 s;
    CartesianToSpherical(&s, 0, 3, 0);
    // The way back gives angles as 16-bit turns, where 65536 is a full circle and 16384 is 90
    // degrees; z carries the radius.
    EXPECT_NEAR(s.x, 16384.0f, 2.0f);
    EXPECT_NEAR(s.y, 16384.0f, 2.0f);
    EXPECT_FLOAT_EQ(s.z, 3.0f);
    EXPECT_EQ(GetShaperLightsCarsInGame(), &ShaperLightsCarsInGame1);
    EXPECT_EQ(GetShaperLightsCarsFrontEnd(), &ShaperLightsSafehouse);
}

} // namespace

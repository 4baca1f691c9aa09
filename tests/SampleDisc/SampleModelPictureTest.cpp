// The sample model of the built disc's global bundle drawn from a fixed
// camera through the drawing path: its 16-bit ground strip with a
// mip-mapped texture and a detail pass, the sorted glass, the float strip
// with vertex colours. Compared with tests/SampleDisc/pictures (written
// again with TW_UPDATE_SCENES=1) and checked where the matrices put things.
#include "Host/display/FrameCapture.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarEffectsTables.inc"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/PngSupport.hpp"
#include "Support/SystemTestSupport.hpp"
#include "Support/TestRng.hpp"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include <sys/wait.h>

namespace {

constexpr int kWidth = 256, kHeight = 224;

uint32_t Ch(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}

// The first pixel whose colour differs from the golden picture's, or empty.
std::string CompareWithGolden(const std::string &name, const ModelPicture::Picture &p) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    return ModelPicture::CompareWithPng(std::string(src ? src : ".") + "/tests/SampleDisc/pictures/" + name +
                                            ".png",
                                        p, update && *update == '1');
}

class SampleModelPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
        std::string skipped, error;
        ASSERT_TRUE(ModelPicture::LoadGlobalBundle(&skipped, &error)) << error;
    }
    void SetUp() override {
        model = std::make_unique<eModel>();
        model->Init(bStringHash("SAMPLE_MODEL"));
        ASSERT_NE(model->GetSolid(), nullptr);
        camera.Eye = bVector3(0.0f, 1.5f, -4.0f);
        camera.Target = bVector3(0.0f, -0.5f, 8.0f);
    }
    void TearDown() override {
        if (model)
            model->UnInit();
    }
    ModelPicture::Picture Draw() {
        ModelPicture::Picture p;
        std::string error;
        EXPECT_TRUE(ModelPicture::DrawModel(model.get(), nullptr, camera, kWidth, kHeight, &p, &error))
            << error;
        return p;
    }
    static uint32_t At(const ModelPicture::Picture &p, const bVector3 &world) {
        const bVector3 s = ModelPicture::PixelOf(world);
        const int x = std::clamp(static_cast<int>(s.x), 0, kWidth - 1);
        const int y = std::clamp(static_cast<int>(s.y), 0, kHeight - 1);
        return p.At(x, y) & 0xFFFFFF;
    }
    std::unique_ptr<eModel> model;
    ModelPicture::Camera camera;
};

TEST_F(SampleModelPicture, TheModelFromAFixedCamera) {
    const ModelPicture::Picture p = Draw();
    ASSERT_EQ(p.Width, kWidth);
    EXPECT_EQ(CompareWithGolden("sample_model", p), "");
    // The 16-bit ground strip from its near edge to its far end; black
    // beside it and beyond the float strip standing at its far end.
    EXPECT_NE(At(p, bVector3(0.0f, -1.0f, 0.3f)), 0u);
    EXPECT_NE(At(p, bVector3(-1.8f, -1.0f, 14.0f)), 0u);
    EXPECT_EQ(At(p, bVector3(-2.6f, -1.0f, 1.0f)), 0u);
    EXPECT_EQ(At(p, bVector3(2.6f, -1.0f, 1.0f)), 0u);
    EXPECT_EQ(At(p, bVector3(0.0f, 1.4f, 16.0f)), 0u);
    // The float strip's corners carry their vertex colours: red top left,
    // green top right.
    const uint32_t tl = At(p, bVector3(-1.8f, 0.8f, 16.0f)), tr = At(p, bVector3(1.8f, 0.8f, 16.0f));
    EXPECT_GT(Ch(tl, 0), Ch(tl, 1));
    EXPECT_GT(Ch(tr, 1), Ch(tr, 0));
    // Near squares of the ground carry the detail map's speckle: a square's
    // inside is not one colour.
    const bVector3 centre = ModelPicture::PixelOf(bVector3(0.75f, -1.0f, 1.0f));
    uint32_t lowest = 255, highest = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint32_t c = p.At(int(centre.x) + dx, int(centre.y) + dy);
            const uint32_t v = std::max({Ch(c, 0), Ch(c, 1), Ch(c, 2)});
            lowest = std::min(lowest, v), highest = std::max(highest, v);
        }
    EXPECT_GT(highest - lowest, 8u);
}

TEST_F(SampleModelPicture, TheGlassBlendsOverWhatLiesBehindIt) {
    TextureInfo *glass = GetTextureInfo(bStringHash("GLASS"), 0, 0);
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(glass->ApplyAlphaSorting, 1);
    const ModelPicture::Picture blended = Draw();
    const uint32_t c = At(blended, bVector3(0.0f, 0.0f, 6.0f));
    // Drawn as it stands (ALPHA 0: the texture's colour replaces the frame's)
    // the pane shows its own colour; blended, half of it.
    TextureInfoPlatInfo *plat = glass->GetPlatInfo();
    const int8_t bits = plat->AlphaBits;
    plat->AlphaBits = 0;
    const ModelPicture::Picture opaque = Draw();
    plat->AlphaBits = bits;
    const uint32_t pane = 60u | 110u << 8 | 220u << 16;
    EXPECT_EQ(At(opaque, bVector3(0.0f, 0.0f, 6.0f)), pane);
    EXPECT_NE(c, pane);
    EXPECT_GT(Ch(c, 2), 100u);
    EXPECT_LT(Ch(c, 2), 220u + 1);
}

// The four race-role icons a car's connection looks up by hash are in the
// global pack, blended; an unknown hash finds nothing.
TEST_F(SampleModelPicture, TheCarIconsAreInTheGlobalPack) {
    for (int icon = 1; icon < 5; ++icon) {
        TextureInfo *t = GetTextureInfo(kCarIconTextures[icon], 0, 0);
        ASSERT_NE(t, nullptr) << icon;
        EXPECT_EQ(t->NameHash, kCarIconTextures[icon]) << icon;
        EXPECT_EQ(t->ApplyAlphaSorting, 1) << icon;
        EXPECT_EQ(t->Width, 32) << icon;
    }
    EXPECT_EQ(GetTextureInfo(kCarIconTextures[1] ^ 1u, 0, 0), nullptr);
}

TEST_F(SampleModelPicture, FarGroundTakesTheSmallerLevels) {
    const ModelPicture::Picture mipped = Draw();
    TextureInfo *t = GetTextureInfo(bStringHash("MIPPED"), 0, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->NumMipMapLevels, 4);
    t->NumMipMapLevels = 1;
    const ModelPicture::Picture base = Draw();
    t->NumMipMapLevels = 4;
    // Far away the levels show, averaged texels: along a row across the
    // far ground neighbouring pixels differ less than with the base level.
    auto variation = [](const ModelPicture::Picture &p, float z) {
        uint32_t sum = 0, last = At(p, bVector3(-1.7f, -1.0f, z));
        for (float x = -1.65f; x <= 1.7f; x += 0.05f) {
            const uint32_t c = At(p, bVector3(x, -1.0f, z));
            for (int k = 0; k < 3; ++k)
                sum += static_cast<uint32_t>(std::abs(int(Ch(c, k)) - int(Ch(last, k))));
            last = c;
        }
        return sum;
    };
    int differs = 0;
    for (float x = -1.7f; x <= 1.7f; x += 0.1f)
        differs += At(mipped, bVector3(x, -1.0f, 13.0f)) != At(base, bVector3(x, -1.0f, 13.0f));
    EXPECT_GT(differs, 10);
    EXPECT_LT(variation(mipped, 13.0f), variation(base, 13.0f));
}

// Pictures of copies are drawn over what GS memory held before: what they
// show is what a cleared memory gives.
TEST_F(SampleModelPicture, CopiesDrawOverLeftoverMemoryAsOverClearedMemory) {
    auto scramble = [] {
        TestRng rng{0x5EEDull};
        uint8_t *bytes = Host::Gs::Memory().Bytes();
        for (size_t i = 0; i < Host::Gs::LOCAL_MEMORY_SIZE; i += 4) {
            const uint32_t v = rng.Next();
            std::memcpy(bytes + i, &v, 4);
        }
    };
    const bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};
    ModelPicture::Picture one;
    std::string error;
    scramble();
    ASSERT_TRUE(ModelPicture::DrawModels(model.get(), &identity, 1, camera, kWidth, kHeight, &one, &error))
        << error;
    EXPECT_EQ(CompareWithGolden("sample_model", one), "");
    // A 512 x 512 frame of squeezed copies tiling the ground, seen from above.
    std::vector<bMatrix4> places;
    for (int i = 0; i < 64; ++i)
        places.push_back(bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 0.25f, 0),
                                  bVector4(4.0f * float(i % 8 - 4) + 2.0f, 0, 4.0f * float(i / 8 - 4), 1)});
    ModelPicture::Camera above;
    above.Eye = bVector3(0.0f, 40.0f, -6.0f);
    above.Target = bVector3(0.0f, 0.0f, 1.0f);
    above.FieldOfView = 0x2600;
    ModelPicture::Picture cleared, leftover;
    ModelPicture::Start();
    ASSERT_TRUE(ModelPicture::DrawModels(model.get(), places.data(), int(places.size()), above, 512, 512,
                                         &cleared, &error))
        << error;
    scramble();
    ASSERT_TRUE(ModelPicture::DrawModels(model.get(), places.data(), int(places.size()), above, 512, 512,
                                         &leftover, &error))
        << error;
    int drawn = 0;
    for (uint32_t c : cleared.Rgba)
        drawn += (c & 0xFFFFFF) != 0;
    EXPECT_GT(drawn, 512 * 512 / 2);
    EXPECT_TRUE(cleared.Rgba == leftover.Rgba);
}

// Whatever memory held, a frame with nothing in view leaves its frame
// buffer black and every word of its depth buffer as its clear writes it
// (0x80000000: 0, the farthest, in the depth's 24 bits), read through the
// depth's own layout and through a frame view of it, at the largest size
// and at a smaller one.
TEST_F(SampleModelPicture, AFrameClearsEveryWordOfItsBuffers) {
    const struct { int w, h; } sizes[] = {{512, 512}, {kWidth, kHeight}, {64, 32}};
    // Far behind the camera: nothing of it is drawn.
    const bMatrix4 away{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                        bVector4(0, 0, -500.0f, 1)};
    TestRng rng{0xC1EA5ull};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        uint8_t *bytes = Host::Gs::Memory().Bytes();
        for (size_t i = 0; i < Host::Gs::LOCAL_MEMORY_SIZE; i += 4) {
            const uint32_t v = rng.Next();
            std::memcpy(bytes + i, &v, 4);
        }
        ModelPicture::Picture p;
        std::string error;
        ASSERT_TRUE(ModelPicture::DrawModels(model.get(), &away, 1, camera, size.w, size.h, &p, &error))
            << error;
        const uint32_t fbp = static_cast<uint32_t>(eVRAM.GetArea(VRAM_FRAMEBUFFER0, 0) / 256);
        const uint32_t zbp = static_cast<uint32_t>(eVRAM.GetArea(VRAM_ZBUFFER, 0) / 256);
        const uint32_t fbw = static_cast<uint32_t>(size.w / 64);
        const Host::Gs::PsmLayout &frame = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
        const Host::Gs::PsmLayout &depth = Host::Gs::LayoutOf(Host::Gs::PSMZ32);
        int wrong = 0;
        for (uint32_t y = 0; y < uint32_t(size.h); ++y)
            for (uint32_t x = 0; x < uint32_t(size.w); ++x) {
                const uint32_t colour = Host::Gs::Memory().Read(frame, fbp, fbw, x, y);
                const uint32_t z = Host::Gs::Memory().Read(depth, zbp, fbw, x, y);
                const uint32_t zView = Host::Gs::Memory().Read(frame, zbp, fbw, x, y);
                if (colour != 0x80000000u || z != 0x80000000u || zView != 0x80000000u) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "at " << x << ", " << y << ": colour " << std::hex << colour
                                      << ", depth " << z << ", depth seen as a frame " << zView;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p.Rgba, std::vector<uint32_t>(size_t(size.w) * size.h, 0x80000000u));
    }
}

} // namespace

namespace {

using ToolRun = TestSupport::CommandRun;

std::string BuildPath(const std::string &tail) {
    const char *build = std::getenv("TW_BUILD_DIR");
    return std::string(build ? build : ".") + "/" + tail;
}

ToolRun Lumiview(const std::string &args,
                 const std::string &bundle = BuildPath("bundles/GLOBAL/GLOBALA.BUN")) {
    return TestSupport::RunCommand("timeout -s KILL 60 " + BuildPath("lumiview") + " " + bundle + " " + args +
                                   " 2>&1");
}

TEST(Lumiview, WritesTheSampleModelAndATextureAsPng) {
    // A folder of its own: the narrow-kernel run of these tests may run at once.
    const TestSupport::TempDir dir("lumiview-test");
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path out = dir.path;
    struct Case {
        std::string args, file;
        int width, height;
    } cases[] = {{"--model SAMPLE_MODEL --eye 0,1.5,-4 --at 0,-0.5,8", "model.png", 256, 224},
                 {"--texture MIPPED --size 128x64", "texture.png", 128, 64}};
    for (const Case &c : cases) {
        const std::filesystem::path png = out / c.file;
        std::filesystem::remove(png);
        const ToolRun r = Lumiview(c.args + " --out " + png.string());
        ASSERT_EQ(r.Status, 0) << r.Output;
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << png;
        EXPECT_EQ(int(image.width), c.width);
        EXPECT_EQ(int(image.height), c.height);
        png_image_free(&image);
    }
    // What it cannot draw it says, with a failing status and no picture.
    struct Bad {
        std::string args, message;
        int status;
    } bad[] = {{"--model NO_SUCH_MODEL", "has no model \"NO_SUCH_MODEL\"", 1},
               {"--texture NO_SUCH_TEXTURE", "has no texture", 1},
               {"--model SAMPLE_MODEL --size 100x100", "a picture is", 1},
               {"--model SAMPLE_MODEL --fov 200", "cannot read --fov", 2},
               {"--model SAMPLE_MODEL --texture MIPPED", "usage", 2}};
    for (const Bad &b : bad) {
        const std::filesystem::path png = out / "bad.png";
        std::filesystem::remove(png);
        const ToolRun r = Lumiview(b.args + " --out " + png.string());
        EXPECT_EQ(r.Status, b.status) << b.args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(b.message), std::string::npos) << b.args << "\n" << r.Output;
        EXPECT_FALSE(std::filesystem::exists(png)) << b.args;
    }
}

// Each generated part of the sample cars, and a shared wheel, drawn by
// lumiview from the disc's streaming packs: a picture with the part in it.
TEST(Lumiview, DrawsEachGeneratedPartFromTheDiscsStreamingPacks) {
    const TestSupport::TempDir dir("lumiview-cars");
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path out = dir.path;
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string disc = BuildPath("disc.iso");
    // The camera looks at the middle of the solid from a little way off.
    auto draw = [&](const std::string &packs, const SolidSource &solid) {
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (const StripSource &strip : solid.Strips)
            for (const StripVertex &v : strip.Vertices) {
                const float p[3] = {v.x, v.y, v.z};
                for (int i = 0; i < 3; ++i)
                    lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
            }
        float c[3], size = 0.2f;
        for (int i = 0; i < 3; ++i)
            c[i] = (lo[i] + hi[i]) * 0.5f, size = std::max(size, hi[i] - lo[i]);
        char camera[160];
        std::snprintf(camera, sizeof(camera), " --eye %g,%g,%g --at %g,%g,%g --up 0,0,1 --near 0.05",
                      c[0] + 1.6f * size, c[1] + 1.2f * size, c[2] + 0.8f * size, c[0], c[1], c[2]);
        const std::string png = (out / (solid.Name + ".png")).string();
        const ToolRun r = Lumiview(packs + " --model " + solid.Name + camera + " --out " + png, disc);
        EXPECT_EQ(r.Status, 0) << solid.Name << "\n" << r.Output;
        Host::Display::Picture picture;
        if (r.Status != 0 || !TestSupport::ReadPng(png, &picture))
            return;
        const size_t lit = std::count_if(picture.Pixels.begin(), picture.Pixels.end(),
                                         [](uint32_t p) { return (p & 0x00FFFFFFu) != 0; });
        EXPECT_GT(lit, 20u) << solid.Name;
    };
    for (const char *name : {"kestrel", "vantor"}) {
        std::ifstream in(std::string(source) + "/data/cars/" + name + ".txt");
        CarInfoWriter::CarDescription car;
        std::string error;
        ASSERT_TRUE(
            CarInfoWriter::ReadCar(name, std::string(std::istreambuf_iterator<char>(in), {}), car, error))
            << error;
        const SolidListSource geometry = CarGen::BuildCarGeometry(car);
        const std::string packs = "--pack '" + geometry.Filename + "' --textures '" +
                                  CarGen::BuildCarTextures(car).Filename + "' --textures '" +
                                  CarGen::BuildSharedTextures().Filename + "'"; // the glass is shared
        // Every part at the nearest level; the body at every level.
        for (const SolidSource &solid : geometry.Solids)
            if (solid.Name.back() == 'A' || solid.Name.find("_BODY_") != std::string::npos)
                draw(packs, solid);
    }
    // Each shared part streamed from its pack with the textures beside it
    // (the plates are bundles the car loader reads whole).
    int shared = 0;
    const std::vector<TexturePackSource> sharedTextures = CarGen::BuildSharedPartTextures();
    const std::vector<CarGen::SharedPack> sharedGeometry = CarGen::BuildSharedGeometry();
    ASSERT_EQ(sharedTextures.size(), sharedGeometry.size());
    for (size_t i = 0; i < sharedGeometry.size(); ++i)
        if (sharedGeometry[i].Filename.rfind(CarGen::kPlatesFolder, 0) != 0) {
            draw("--pack '" + sharedGeometry[i].Filename + "' --textures '" + sharedTextures[i].Filename +
                     "'",
                 sharedGeometry[i].Solids.Solids[0]);
            ++shared;
        }
    EXPECT_EQ(shared, 3) << "wheel, caliper and rotor";
    // A pack the disc does not have, and a disc without a pack.
    ToolRun r =
        Lumiview("--pack 'CARS\\NOSUCH\\GEOMETRY.BIN' --model x --out " + (out / "x.png").string(), disc);
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(r.Output.find("does not load"), std::string::npos) << r.Output;
    r = Lumiview("--model x --out " + (out / "x.png").string(), disc);
    EXPECT_EQ(r.Status, 2) << r.Output;
}

// The sample bundle with one of its records changed: the bytes of `field`
// of the record that `name` (the record's name field, at `name_field`)
// lies in.
template <class Record, class Name, class Field>
bool Damage(std::vector<char> &bytes, const char *name, Name Record::*name_field, Field Record::*field,
            std::type_identity_t<Field> value) {
    static Record probe{};
    const auto *base = reinterpret_cast<const char *>(&probe);
    const ptrdiff_t name_at = reinterpret_cast<const char *>(&(probe.*name_field)) - base;
    const ptrdiff_t field_at = reinterpret_cast<const char *>(&(probe.*field)) - base;
    const std::string text(name);
    // The name as the record holds it: followed by its terminator.
    auto at = std::search(bytes.begin(), bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
    if (at == bytes.end() || at - bytes.begin() < name_at)
        return false;
    std::memcpy(&*(at - name_at + field_at), &value, sizeof(value));
    return true;
}

// What the loaders refuse in a damaged bundle, lumiview prints, and it draws
// nothing that was refused or that uses what was refused.
TEST(Lumiview, PrintsTheLoadersRefusalsAndDrawsNothingRefused) {
    const TestSupport::TempDir dir("lumiview-damaged");
    ASSERT_FALSE(dir.path.empty());
    std::ifstream in(BuildPath("bundles/GLOBAL/GLOBALA.BUN"), std::ios::binary);
    const std::vector<char> sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sample.empty());
    // A texture of the sample model's placed outside the pack's pixels; and
    // the sample model's solid claiming more textures than its table holds.
    std::vector<char> texture = sample, solid = sample;
    ASSERT_TRUE(Damage(texture, "MIPPED", &TextureInfo::DebugName, &TextureInfo::ImagePlacement, 0x7FFFF000));
    ASSERT_TRUE(Damage(solid, "SAMPLE_MODEL", &eSolid::Name, &eSolid::NumTextureTableEntries, int8_t(50)));
    struct Case {
        const std::vector<char> *Bytes;
        std::string Args, Refusal, Said;
    } cases[] = {
        {&texture, "--texture MIPPED", "the image of \"MIPPED\"",
         "has no texture \"MIPPED\": it was refused"},
        {&texture, "--model SAMPLE_MODEL", "the image of \"MIPPED\"", "uses texture 0x"},
        {&solid, "--model SAMPLE_MODEL", "solid \"SAMPLE_MODEL\"",
         "has no model \"SAMPLE_MODEL\": it was refused"},
    };
    for (const Case &c : cases) {
        const std::string bundle = dir.path + "/DAMAGED.BUN", png = dir.path + "/out.png";
        std::ofstream(bundle, std::ios::binary).write(c.Bytes->data(), std::streamsize(c.Bytes->size()));
        std::filesystem::remove(png);
        const ToolRun r = Lumiview(c.Args + " --out " + png, bundle);
        EXPECT_EQ(r.Status, 1) << c.Args << "\n" << r.Output;
        EXPECT_NE(r.Output.find(c.Refusal), std::string::npos) << c.Args << "\n" << r.Output;
        EXPECT_NE(r.Output.find("in \"" + bundle + "\""), std::string::npos) << "names the file\n"
                                                                             << r.Output;
        EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Args << "\n" << r.Output;
        EXPECT_FALSE(std::filesystem::exists(png)) << c.Args;
    }
    // What the refusal leaves alone is still drawn.
    const std::string bundle = dir.path + "/DAMAGED.BUN", png = dir.path + "/out.png";
    std::ofstream(bundle, std::ios::binary).write(solid.data(), std::streamsize(solid.size()));
    const ToolRun r = Lumiview("--texture MIPPED --size 128x64 --out " + png, bundle);
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(r.Output.find("solid \"SAMPLE_MODEL\""), std::string::npos) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(png));
}

} // namespace

// A section of the sample region's stream: the bundle's section table says
// where it lies; its road solid is drawn with the textures of the texture
// sections loaded before it, and what is not in the table or the stream is
// refused.
TEST(Lumiview, DrawsARoadSolidOfTheSampleStream) {
    const TestSupport::TempDir dir("lumiview-stream");
    ASSERT_FALSE(dir.path.empty());
    const std::string region = BuildPath("bundles/TRACKS/L6R_A.BUN"),
                      stream = " --stream " + BuildPath("bundles/TRACKS/STREAML6R_A.BUN"),
                      png = dir.path + "/road.png";
    const ToolRun r = Lumiview(stream + " --section 2500 --section 2505 --section 105 --out " + png, region);
    ASSERT_EQ(r.Status, 0) << r.Output;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << png;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // The ground fills the lower middle of the picture; the top stays clear.
    const auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * image.width + x) * 4]; };
    const uint8_t *ground = at(image.width / 2, image.height * 3 / 4), *sky = at(image.width / 2, 4);
    EXPECT_GT(ground[0] + ground[1] + ground[2], 60);
    EXPECT_LT(sky[0] + sky[1] + sky[2], ground[0] + ground[1] + ground[2]);
    struct Bad {
        std::string args, message;
    } bad[] = {{" --section 777", "has no section 777"},
               {" --section 105 --model NO_SUCH_ROAD", "has no model"}};
    for (const Bad &b : bad) {
        const ToolRun f = Lumiview(stream + b.args + " --out " + png, region);
        EXPECT_EQ(f.Status, 1) << f.Output;
        EXPECT_NE(f.Output.find(b.message), std::string::npos) << f.Output;
    }
}

// lumiview --car: each sample car's stock ride drawn by the car renderer
// from the disc's packs, near and far; an unknown car is refused by name.
TEST(Lumiview, DrawsEachSampleCarThroughTheCarRenderer) {
    const TestSupport::TempDir dir("lumiview-car");
    ASSERT_FALSE(dir.path.empty());
    const std::filesystem::path folder = dir.path;
    const std::string disc = BuildPath("disc.iso");
    auto lit = [](const Host::Display::Picture &p) {
        return std::count_if(p.Pixels.begin(), p.Pixels.end(),
                             [](uint32_t c) { return (c & 0xFFFFFFu) != 0; });
    };
    for (const char *car : {"kestrel", "vantor"}) {
        std::vector<Host::Display::Picture> pictures;
        for (int level : {0, 3}) {
            const std::string png = (folder / (std::string(car) + std::to_string(level) + ".png")).string();
            const ToolRun r = Lumiview("--car " + std::string(car) + " --level " + std::to_string(level) +
                                           " --size 256x224 --out " + png,
                                       disc);
            ASSERT_EQ(r.Status, 0) << car << "\n" << r.Output;
            ASSERT_TRUE(TestSupport::ReadPng(png, &pictures.emplace_back())) << png;
            const Host::Display::Picture &p = pictures.back();
            EXPECT_GT(lit(p), 2000) << car << " level " << level;
            // The camera looks at the car's middle: the picture's centre is the car.
            EXPECT_NE(p.Pixels[size_t(p.Height / 2) * p.Width + p.Width / 2] & 0xFFFFFFu, 0u) << car;
        }
        EXPECT_NE(pictures[0].Pixels, pictures[1].Pixels) << car << ": the far level is another model";
    }
    // Cracked glass shows the pale damage texture where the whole glass was
    // dark; lit lamps change the picture too.
    auto draw = [&](const std::string &extra, Host::Display::Picture &p) {
        const std::string png = (folder / ("v" + std::to_string(extra.size()) + ".png")).string();
        const ToolRun r = Lumiview("--car vantor" + extra + " --size 256x224 --out " + png, disc);
        ASSERT_EQ(r.Status, 0) << extra << "\n" << r.Output;
        ASSERT_TRUE(TestSupport::ReadPng(png, &p)) << png;
    };
    // Pixels of `b` grey and much brighter than the same pixels of `a`: the
    // pale cracked glass over the dark whole glass (both lit and blended
    // over the body behind them).
    auto paler = [](const Host::Display::Picture &a, const Host::Display::Picture &b) {
        int n = 0;
        for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i) {
            const uint32_t c = a.Pixels[i], d = b.Pixels[i];
            const int r = d & 0xFF, g = d >> 8 & 0xFF, bl = d >> 16 & 0xFF;
            const int sum = r + g + bl, before = (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF);
            n += sum > before + 120 && std::max({r, g, bl}) - std::min({r, g, bl}) < 24;
        }
        return n;
    };
    // The brake lamps, seen from behind, take their lit texture when on.
    Host::Display::Picture plain, broken, behind, lamps;
    draw("", plain);
    draw(" --glass broken", broken);
    const std::string rear = " --eye -5,1.5,1.2 --at 0,0,0.6 --up 0,0,1";
    draw(rear, behind);
    draw(rear + " --lights on", lamps);
    EXPECT_GT(paler(plain, broken), 50) << "the cracked windows";
    EXPECT_EQ(paler(broken, plain), 0);
    EXPECT_NE(lamps.Pixels, behind.Pixels) << "the lit brake lamps";
    const ToolRun bad = Lumiview("--car vantor --glass shattered --out " + (folder / "y.png").string(), disc);
    EXPECT_EQ(bad.Status, 2) << bad.Output;
    const ToolRun r = Lumiview("--car nosuch --out " + (folder / "x.png").string(), disc);
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(r.Output.find("no car \"nosuch\""), std::string::npos) << r.Output;
}

namespace {

// The lamp boxes' solid carries its two vertex-colour sets from the mesh
// description: set 0 keeps the colours, set 1 weathers them.
TEST_F(SampleModelPicture, TheLampBoxCarriesItsVertexColourSets) {
    eSolid *box = eFindSolid(bStringHash("SAMPLE_BOX"));
    ASSERT_NE(box, nullptr);
    const ePcaWeights *pca = box->PcaWeights.get();
    ASSERT_NE(pca, nullptr);
    EXPECT_EQ(pca->NumFrames, 2);
    EXPECT_EQ(pca->NumChannels, 3);
    EXPECT_EQ(pca->NumWeightsPerFrame, 4);
    const float mean[6] = {1, 1, 1, 0.9f, 0.6f, 0.4f}, frames[8] = {0, 0, 0, 0, 0.1f, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pca->Mean.get()[i], mean[i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pca->Frames.get()[i], frames[i]) << i;
}

} // namespace

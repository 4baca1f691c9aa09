#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
// A test package drawn through the engine, the front-end renderer and the
// host GS: a checker image, a rotated image with a pivot, a texture whose
// edge texels must land on the quad's edges, a coloured-vertex image, a
// masked multi-image and two strings in a font whose glyph bitmaps the
// test writes. Compared with tests/Frontend/pictures (written again with
// TW_UPDATE_SCENES=1), and checked at points computed from the objects'
// matrices.
#include "DrawingSupport.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngine.hpp"
#include "tools/lib/FngWriter.hpp"

#include <cmath>
#include <cstdlib>

using namespace Drawing;

namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr float kScale = 256.0f / 640.0f;

uint32_t Rgb(uint32_t c) {
    return c & 0xFFFFFF;
}

// Vertex colours are handed at half intensity (127 of 128): a drawn texel
// is its texture's colour to within a step or two of each channel.
::testing::AssertionResult Near(uint32_t got, uint32_t want) {
    for (int i = 0; i < 3; ++i) {
        const int g = static_cast<int>(got >> (8 * i) & 0xFF), w = static_cast<int>(want >> (8 * i) & 0xFF);
        if (g > w || g < w - 4)
            return ::testing::AssertionFailure() << std::hex << got << " is not " << (want & 0xFFFFFF);
    }
    return ::testing::AssertionSuccess();
}

// R in the low byte, GS alpha (128 full) on top.
TextureSource Pattern(const std::string &name, int w, int h, uint32_t (*texel)(int x, int y, int w, int h)) {
    TextureSource t = RenderData::Texture32(name, w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y, w, h);
            std::memcpy(&t.Image[static_cast<size_t>((y * w + x) * 4)], &c, 4);
        }
    t.MMag = 0; // nearest texels, so that edges stay sharp
    t.MMin = 0;
    return t;
}

constexpr uint32_t kRed = 0x800000FF, kGreen = 0x8000FF00, kBlue = 0x80FF0000, kGrey = 0x80808080,
                   kWhite = 0x80FFFFFF;

std::vector<TextureSource> Textures() {
    std::vector<TextureSource> t;
    t.push_back(Pattern("PIC_CHECKER", 8, 8,
                        [](int x, int y, int, int) { return ((x / 4 + y / 4) & 1) ? kBlue : kRed; }));
    // Red left column, green right column, blue top row, grey inside.
    t.push_back(Pattern("PIC_EDGES", 100, 60, [](int x, int y, int w, int) {
        return x == 0 ? kRed : x == w - 1 ? kGreen : y == 0 ? kBlue : kGrey;
    }));
    t.push_back(Pattern("PIC_WHITE", 16, 16, [](int, int, int, int) { return kWhite; }));
    t.push_back(Pattern("PIC_BASE", 16, 16, [](int, int y, int, int) { return y < 8 ? kGreen : kWhite; }));
    t.back().AlphaBlend = TEXBLEND_BLEND;
    // The mask lets the right half through.
    t.push_back(
        Pattern("PIC_MASK", 16, 16, [](int x, int, int, int) { return x < 8 ? 0x00808080u : 0x80808080u; }));
    // The glyph atlas: "A" a solid block, "B" a frame 6 texels thick.
    TextureSource atlas = Pattern("PIC_GLYPHS", 64, 32, [](int x, int y, int, int) {
        const bool a = x < 20 && y < 30;
        const bool b = x >= 21 && x < 41 && y < 30 && (x < 27 || x >= 35 || y < 6 || y >= 24);
        return a || b ? kWhite : 0u;
    });
    atlas.AlphaBlend = TEXBLEND_BLEND;
    t.push_back(atlas);
    return t;
}

std::vector<std::string> Description() {
    return {
        "package PICTURE.fng",
        "resource 0 Image 0 C:\\Textures\\PIC_CHECKER.tga",
        "resource 1 Image 0 C:\\Textures\\PIC_EDGES.tga",
        "resource 2 Image 0 C:\\Textures\\PIC_WHITE.tga",
        "resource 3 MultiImage 0 C:\\Textures\\PIC_BASE.tga",
        "resource 4 Font 0 C:\\Fonts\\PICFONT.ffn",
        "object Image CHECKER resource 0",
        "  data Color 255 255 255 255",
        "  data Position -200 -120 5",
        "  data Size 160 120 1",
        "  data \"Source: Lower Right\" 1 1",
        "endobject",
        // A quarter turn about a pivot 40 to the right of the centre.
        "object Image ROTATED resource 2",
        "  data Color 255 255 255 255",
        "  data Position -40 -140 5",
        "  data Pivot 40 0 0",
        "  data Rotation 0 0 0.70710678 0.70710678",
        "  data Size 120 40 1",
        "  data \"Source: Lower Right\" 1 1",
        "endobject",
        "object Image EDGES resource 1",
        "  data Color 255 255 255 255",
        "  data Position 175 -140 5",
        "  data Size 250 150 1",
        "  data \"Source: Lower Right\" 1 1",
        "endobject",
        "object CBVImage CORNERS resource 2",
        "  data Color 255 255 255 255",
        "  data Position -200 120 5",
        "  data Size 160 120 1",
        "  data \"Source: Lower Right\" 1 1",
        "  data \"Top Left\" 0 0 255 255",
        "  data \"Top Right\" 0 255 0 255",
        "  data \"Bottom Right\" 255 0 0 255",
        "  data \"Bottom Left\" 255 255 255 255",
        "endobject",
        "object MultiImage MASKED resource 3",
        "  data Color 255 255 255 255",
        "  data Position 200 120 5",
        "  data Size 160 120 1",
        "  data \"Source: Lower Right\" 1 1",
        "  data \"Mask: Lower Right\" 1 1",
        "endobject",
        "object String LEFT resource 4",
        "  data Color 255 255 255 255",
        "  data Position -100 -40 1",
        "  data Size 1 1 1",
        "  text \"AB\"",
        "endobject",
        "object String CENTRED resource 4",
        "  data Color 0 255 255 255",
        "  data Position 0 40 1",
        "  data Size 1 1 1",
        "  text \"BA\"",
        "  format 1",
        "endobject",
    };
}

fontw::Font PictureFont() {
    fontw::Font f = MonoFont("PICFONT", "PIC_GLYPHS", "AB", 20, 24, 32);
    for (fontw::Glyph &g : f.Glyphs)
        g.Height = 30;
    return f;
}

class FrontEndPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        fng::Package pkg;
        std::string error;
        ASSERT_TRUE(fng::ReadPackageDescription(Description(), 1, pkg, error)) << error;
        // Game text: the strings' own texts show.
        for (fng::Object &o : pkg.Objects)
            if (o.Type == FE_String)
                o.Flags |= FEString::FF_GameText;
        std::vector<uint8_t> chunk;
        ASSERT_TRUE(fng::WritePackageChunk(pkg, false, chunk, error)) << error;
        ChunkWriter w;
        TexturePackSource pack;
        pack.Name = "PICTURE";
        pack.Filename = "PICTURE.BUN";
        pack.Textures = Textures();
        w.AlignChunk(16);
        WriteTexturePack(w, pack, nullptr);
        w.AlignChunk(16);
        fontw::AddFontChunk(w, PictureFont());
        w.AlignChunk(16);
        w.Write(chunk.data(), chunk.size());
        bundle = std::make_unique<RenderData::Bundle>(w.Bytes());
        ASSERT_TRUE(bundle->Load());
        engine = std::make_unique<FEngine>();
        engine->pInterface = &host;
        host.pEngine = engine.get();
        package = engine->PushPackage("PICTURE.fng", 0, 0, false);
        ASSERT_NE(package, nullptr);
        // The mask layer's texture.
        for (FEObject *o = package->GetFirstObject(); o; o = o->GetNext())
            if (o->Type == FE_MultiImage)
                static_cast<FEMultiImage *>(o)->hTexture[0] = bStringHash("PIC_MASK");
        std::string drawError;
        ASSERT_TRUE(FrontEndPicture::Draw(*engine, kWidth, kHeight, &picture, &drawError)) << drawError;
    }
    void TearDown() override {
        // The bundle's packages go back to the engine that holds them, as
        // in the game, where the engine outlives the bundles.
        bundle.reset();
        engine.reset();
    }
    FEObject *Find(const char *name) {
        for (FEObject *o = package->GetFirstObject(); o; o = o->GetNext())
            if (o->NameHash == FEHashUpper(name))
                return o;
        return nullptr;
    }
    // The picture pixel of a point of an object's unit square (-0.5 to 0.5).
    uint32_t At(const char *name, float ux, float uy) {
        FEObject *o = Find(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o)
            return 0xDEADBEEF;
        bMatrix4 m;
        FEColor c;
        cFEngRender::mInstance->MakeRenderMatrix(o->GetObjData(), &m, c, 0, 1.0f);
        const float x = ux * m.v0.x + uy * m.v1.x + m.v3.x + 320.0f;
        const float y = ux * m.v0.y + uy * m.v1.y + m.v3.y + 240.0f;
        return Pixel(x, y);
    }
    uint32_t Pixel(float screenX, float screenY) {
        const int px = static_cast<int>(std::floor(screenX * kScale));
        const int py = static_cast<int>(std::floor(screenY * kScale));
        EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight);
        return px >= 0 && px < kWidth && py >= 0 && py < kHeight ? Rgb(picture.At(px, py)) : 0xDEADBEEF;
    }
    cFEngGameInterface host;
    std::unique_ptr<RenderData::Bundle> bundle;
    std::unique_ptr<FEngine> engine;
    FEPackage *package = nullptr;
    ModelPicture::Picture picture;
};

TEST_F(FrontEndPictureTest, ThePackageMatchesItsPicture) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(
        ModelPicture::CompareWithPng(std::string(src ? src : ".") + "/tests/Frontend/pictures/package.png",
                                     picture, update && *update == '1'),
        "");
}

TEST_F(FrontEndPictureTest, TheCheckerShowsItsFourBlocksWhereItsMatrixPutsThem) {
    EXPECT_TRUE(Near(At("CHECKER", -0.25f, -0.25f), kRed));
    EXPECT_TRUE(Near(At("CHECKER", 0.25f, -0.25f), kBlue));
    EXPECT_TRUE(Near(At("CHECKER", -0.25f, 0.25f), kBlue));
    EXPECT_TRUE(Near(At("CHECKER", 0.25f, 0.25f), kRed));
    // Just outside its box the screen is clear.
    EXPECT_EQ(At("CHECKER", -0.6f, 0.0f), 0u);
    EXPECT_EQ(At("CHECKER", 0.0f, 0.6f), 0u);
}

TEST_F(FrontEndPictureTest, TheRotatedImageTurnsAboutItsPivot) {
    // Its unit square through the matrix is covered, whatever the turn.
    for (float u : {-0.4f, 0.0f, 0.4f})
        EXPECT_TRUE(Near(At("ROTATED", u, 0.0f), kWhite)) << u;
    // A quarter turn about Pos + Pivot, (0, -140): the image now runs up
    // and down through x = 0, from 100 above that point to 20 below it.
    EXPECT_EQ(Pixel(320 - 40 - 54, 240 - 140), 0u); // its left end, were it not turned
    EXPECT_EQ(Pixel(320 - 30, 240 - 140), 0u);
    EXPECT_TRUE(Near(Pixel(320, 240 - 140 - 90), kWhite));
    EXPECT_TRUE(Near(Pixel(320 + 15, 240 - 140 + 15), kWhite));
    EXPECT_EQ(Pixel(320, 240 - 140 + 30), 0u);
}

TEST_F(FrontEndPictureTest, The100By60TexturesEdgeTexelsLandOnTheQuadsEdges) {
    // 0.5% inside each edge: the edge texels, not the rows of padding.
    EXPECT_TRUE(Near(At("EDGES", -0.495f, 0.1f), kRed));
    EXPECT_TRUE(Near(At("EDGES", 0.495f, 0.1f), kGreen));
    EXPECT_TRUE(Near(At("EDGES", 0.1f, -0.495f), kBlue));
    EXPECT_TRUE(Near(At("EDGES", 0.0f, 0.2f), kGrey));
    // The quad's bottom row is the texture's last row (grey), not padding.
    EXPECT_TRUE(Near(At("EDGES", 0.0f, 0.49f), kGrey));
    // Texel 64 lies in the middle, not folded back from another row.
    EXPECT_TRUE(Near(At("EDGES", 0.142f, 0.1f), kGrey));
    // The texels end with the quad (one texel a pixel here).
    EXPECT_EQ(At("EDGES", 0.505f, 0.1f), 0u);
    EXPECT_EQ(At("EDGES", -0.505f, 0.1f), 0u);
}

TEST_F(FrontEndPictureTest, CornerColoursDominateTheirCorners) {
    const uint32_t tl = At("CORNERS", -0.45f, -0.45f), tr = At("CORNERS", 0.45f, -0.45f);
    const uint32_t br = At("CORNERS", 0.45f, 0.45f), bl = At("CORNERS", -0.45f, 0.45f);
    auto ch = [](uint32_t c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); };
    EXPECT_GT(ch(tl, 0), 200); // red (the description's colours are b, g, r, a)
    EXPECT_LT(ch(tl, 1), 60);
    EXPECT_GT(ch(tr, 1), 200); // green
    EXPECT_LT(ch(tr, 0), 60);
    EXPECT_GT(ch(br, 2), 200); // blue
    EXPECT_LT(ch(br, 1), 60);
    EXPECT_GT(ch(bl, 0), 200); // white
    EXPECT_GT(ch(bl, 2), 200);
}

TEST_F(FrontEndPictureTest, TheMaskLetsTheBaseThroughOnItsRightHalfOnly) {
    EXPECT_EQ(At("MASKED", -0.25f, -0.25f), 0u);
    EXPECT_EQ(At("MASKED", -0.25f, 0.25f), 0u);
    EXPECT_TRUE(Near(At("MASKED", 0.25f, -0.25f), kGreen));
    EXPECT_TRUE(Near(At("MASKED", 0.25f, 0.25f), kWhite));
}

TEST_F(FrontEndPictureTest, StringsDrawTheTestsGlyphs) {
    // "AB" from (-100, -40): A solid, B a frame with a clear middle.
    EXPECT_TRUE(Near(Pixel(320 - 100 + 10, 240 - 40 + 15), kWhite));
    EXPECT_EQ(Pixel(320 - 100 + 24 + 10, 240 - 40 + 15), 0u);
    EXPECT_TRUE(Near(Pixel(320 - 100 + 24 + 2, 240 - 40 + 15), kWhite));
    // "BA" centred on 0 in yellow: 48 wide, B from -24, A from 0.
    EXPECT_EQ(Pixel(320 - 24 + 10, 240 + 40 + 15), 0u);
    const uint32_t a = Pixel(320 + 10, 240 + 40 + 15);
    EXPECT_GT(a & 0xFF, 200u);      // red
    EXPECT_GT(a >> 8 & 0xFF, 200u); // green
    EXPECT_LT(a >> 16 & 0xFF, 40u); // no blue
    EXPECT_EQ(Pixel(320 - 30, 240 + 40 + 15), 0u);
}

} // namespace

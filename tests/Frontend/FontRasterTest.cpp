// The fonts rasterised from DejaVu Sans for the sample disc, checked by
// their properties (never by pixels): a glyph for every character of the
// sample texts, lines that hold ascent and descent, the same bytes from two
// runs, and chunks the game's loader takes.
#include "DrawingSupport.hpp"

#include "FEng/FEHash.hpp"
#include "tools/lib/FontRaster.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace Drawing;

namespace {

// Rasterises one system face at several pixel sizes, checks the metrics and the coverage bitmap,
// and hands the font to the game's FEngFont to be measured. Request gathers the character codes
// from the language files under TW_SOURCE_DIR, or under the current directory when that is unset,
// so the glyph set follows the texts. The last test uses no face and checks the search for a name
// that fits a given hash.
constexpr const char *kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Languages() {
    const char *src = std::getenv("TW_SOURCE_DIR");
    return std::string(src ? src : ".") + "/data/languages";
}

// The codes are read from the language files again on each call. The loader test finds its font by
// the hash of the FontName set here, so the two must change together.
FontRaster::Request Request(int size) {
    FontRaster::Request r;
    r.FacePath = kFace;
    r.PixelSize = size;
    r.Codes = FontRaster::SampleCodes(Languages());
    r.FontName = "RASTER_BODY";
    r.TextureName = "RASTER_ATLAS";
    return r;
}

class FontRasterTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing face is reported
    // once by its path and not as a string of rasteriser errors.
    void SetUp() override {
        Start();
        ASSERT_TRUE(std::filesystem::exists(kFace)) << kFace << " is missing (fonts-dejavu-core)";
    }
};

TEST_F(FontRasterTest, TheSampleTextsNeedLatinCyrillicAndTheTradeMark) {
    const std::vector<uint32_t> codes = FontRaster::SampleCodes(Languages());
    // The binary search relies on ascending codes, which the last check of this test confirms.
    auto has = [&](uint32_t c) { return std::binary_search(codes.begin(), codes.end(), c); };
    EXPECT_TRUE(has('A'));
    EXPECT_TRUE(has('~'));
    EXPECT_TRUE(has(0x2122));
    EXPECT_TRUE(has(0x0414)); // Д of the Russian texts
    EXPECT_FALSE(has('\n'));
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

TEST_F(FontRasterTest, EveryCharacterHasAGlyphInsideItsLine) {
    for (int size : {12, 24}) {
        FontRaster::Result r;
        std::string error;
        ASSERT_TRUE(FontRaster::Rasterise(Request(size), r, error)) << error;
        EXPECT_TRUE(r.Missing.empty());
        const fontw::Font &f = r.Font;
        EXPECT_EQ(f.Glyphs.size(), Request(size).Codes.size());
        EXPECT_GE(f.LineHeight, f.Ascent + f.Descent);
        EXPECT_GE(f.LineHeight, size);
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64.
        EXPECT_TRUE((r.Width & (r.Width - 1)) == 0 && (r.Height & (r.Height - 1)) == 0);
        for (const fontw::Glyph &g : f.Glyphs) {
            // The extra 1 keeps the clear column to the right of the image inside the atlas.
            // Without it the coverage loop below could read the first pixel of the next row.
            EXPECT_LE(g.U + g.Width + 1, r.Width) << g.Unicode;
            EXPECT_LE(g.V + g.Height, r.Height) << g.Unicode;
            EXPECT_GE(g.AdvanceX, 0) << g.Unicode;
            if (g.Unicode != ' ' && g.Unicode != 0x2122) {
                // Glyph images stay within the line (accents may touch its top).
                EXPECT_GE(g.OffsetY, -2) << g.Unicode;
                EXPECT_LE(g.OffsetY + g.Height, f.LineHeight + 1) << g.Unicode;
            }
        }
        // The column after each image is clear: the game samples it.
        for (const fontw::Glyph &g : f.Glyphs)
            for (int y = 0; y < g.Height; ++y)
                EXPECT_EQ(r.Coverage[static_cast<size_t>(g.V + y) * r.Width + g.U + g.Width], 0) << g.Unicode;
    }
}

TEST_F(FontRasterTest, TwoRunsGiveTheSameBytes) {
    FontRaster::Result a, b;
    std::string error;
    ASSERT_TRUE(FontRaster::Rasterise(Request(16), a, error)) << error;
    ASSERT_TRUE(FontRaster::Rasterise(Request(16), b, error)) << error;
    EXPECT_EQ(a.Coverage, b.Coverage);
    // The chunk is written from the font's data alone, so the bitmap needs its own comparison
    // above.
    EXPECT_EQ(fontw::WriteFontChunk(a.Font), fontw::WriteFontChunk(b.Font));
    // Kerning comes from the face: "AV" closes up.
    bool kerned = false;
    // A kerning pair is stored with its second character: the entry for "AV" sits in V's list and
    // names A as the previous one.
    for (const fontw::Glyph &g : a.Font.Glyphs)
        if (g.Unicode == 'V')
            for (const fontw::Kern &k : g.Kerns)
                kerned |= k.Previous == 'A' && k.Value < 0;
    EXPECT_TRUE(kerned);
}

TEST_F(FontRasterTest, TheGamesLoaderTakesTheFontAndMeasuresWithIt) {
    FontRaster::Result r;
    std::string error;
    ASSERT_TRUE(FontRaster::Rasterise(Request(16), r, error)) << error;
    // Declared before the fonts are loaded, so that a refusal printed during loading is counted.
    RenderData::Printed printed;
    Loaded fonts({}, {r.Font});
    EXPECT_EQ(printed.Count("refused"), 0) << printed.Text();
    FEngFont *font = FindFont(FEHashUpper("RASTER_BODY"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pFont->mNum, r.Font.Glyphs.size());
    EXPECT_EQ(font->GetHeight(), static_cast<float>(r.Font.LineHeight));
    const float av = font->GetLineWidth(Wide("AV").data(), 0, 0, false);
    const float a = font->GetCharacterWidth('A', 0, 0), v = font->GetCharacterWidth('V', 0, 0);
    // The single widths carry no kerning, so the pair must come out narrower than their sum.
    EXPECT_LT(av, a + v);
    EXPECT_GT(font->GetLineWidth(Wide({0x0414, 0x0438, 0x0441, 0x043A}).data(), 0, 0, false), 20.0f);
    // A text byte goes through ConvertCharacter before the lookup, and the code it gives must have
    // a glyph.
    EXPECT_NE(font->FindGlyph(FEngFont::ConvertCharacter(0x99)), nullptr);
}

TEST_F(FontRasterTest, TextureNamesAreDerivedFromTheirHashes) {
    for (uint32_t hash : {0x94AF4029u, 0x2AB5F1C2u, 0x2BD9F6BDu, 0x94C02EF1u, 0xEA23AE36u}) {
        std::string name;
        // Many names can share one hash, so the checks below test what the name must satisfy and
        // not a fixed spelling.
        ASSERT_TRUE(FontRaster::DeriveUpperName("FONT_", hash, name));
        EXPECT_EQ(FEHashUpper(name.c_str()), hash) << name;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind("FONT_", 0), 0u);
        // FEHashUpper ignores case, so the hash comparison alone would let lower-case letters
        // through.
        EXPECT_EQ(std::count_if(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }), 0);
        EXPECT_LE(name.size(), 34u);
    }
    std::string same;
    // The prefix already has the wanted hash, so it comes back with nothing added.
    ASSERT_TRUE(FontRaster::DeriveUpperName("BODY", FEHashUpper("BODY"), same));
    EXPECT_EQ(same, "BODY");
}

} // namespace

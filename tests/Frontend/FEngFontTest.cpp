// Fonts from font chunks: names without their language suffix, glyph
// lookup, measuring and laying out text (lines, justification, wrapping,
// kerning), the characters drawn for special codes, fonts without their
// texture, and damaged chunks refused.
#include "DrawingSupport.hpp"

#include "FEng/FEHash.hpp"
#include "Frontend/FEngRenderTables.hpp"
#include "Localizer/LocalizerManager.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Nokra/bChunk.hpp"
#include "tools/lib/FontRaster.hpp"

#include <functional>

using namespace Drawing;

namespace {

// Several tests name this texture without loading it, because finding and measuring a font work
// without it. Tests that check UVs load it as 128 by 16, so an expected U is a texel column
// divided by 128.
constexpr const char *kTexture = "FONTTEST_TEX";

uint32_t Hash(const char *name) {
    return FEHashUpper(name);
}

// A font of "A", "B", " " and "$" (6 wide, advancing 8), "i" 2 wide
// advancing 3, and U+2122; "B" after "A" is kerned by -2.
fontw::Font TestFont(const std::string &name) {
    // MonoFont supplies the first six glyphs. Their order matters below, because the copy of
    // Glyphs[0] is a copy of "A".
    fontw::Font f = MonoFont(name, kTexture, "AB $xy");
    fontw::Glyph narrow;
    narrow.Unicode = 'i';
    narrow.Width = 2;
    narrow.Height = 10;
    narrow.U = 60;
    narrow.AdvanceX = 3;
    f.Glyphs.push_back(narrow);
    // The copy keeps the size of "A" but gets its own texture column (80) and advance (9), so a
    // test can tell from either number that this glyph was chosen.
    fontw::Glyph tm = f.Glyphs[0];
    tm.Unicode = 0x2122;
    tm.U = 80;
    tm.AdvanceX = 9;
    f.Glyphs.push_back(tm);
    // The kern is stored on the right-hand glyph and names the character before it. "AB" is
    // therefore 8 + 8 - 2 = 14 wide, while "BA" keeps its full 16.
    for (fontw::Glyph &g : f.Glyphs)
        if (g.Unicode == 'B')
            g.Kerns.push_back({'A', -2, 0});
    return f;
}

class FEngFontTest : public ::testing::Test {
protected:
    // Start runs before each test body, so a test can build Loaded objects at once. Fonts can be
    // found while their Loaded lives, which is why tests use scopes and reset to unload them.
    void SetUp() override { Start(); }
};

TEST_F(FEngFontTest, ALanguageSuffixIsDroppedFromTheNameOnlyAfterAnUnderscore) {
    // The four names cover the rule's edges: a plain suffix, a name that is nothing but a
    // language, a suffix in lower case, and a word that merely begins with a language.
    Loaded fonts({}, {MonoFont("BODY_FRENCH", kTexture, "A"), MonoFont("FRENCH", kTexture, "A"),
                      MonoFont("TITLE_russian", kTexture, "A"), MonoFont("MENU_FRENCHY", kTexture, "A")});
    FEngFont *body = FindFont(Hash("BODY"));
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body->pFontName, "BODY");
    // The shortened name replaces the full one, so the hash of the name written in the chunk no
    // longer finds the font.
    EXPECT_EQ(FindFont(Hash("BODY_FRENCH")), nullptr);
    ASSERT_NE(FindFont(Hash("FRENCH")), nullptr);
    EXPECT_NE(FindFont(Hash("TITLE")), nullptr);
    EXPECT_NE(FindFont(Hash("MENU_FRENCHY")), nullptr);
    // The font keeps its texture's name hash even though no texture was loaded with it.
    EXPECT_EQ(body->Texture.NameHash, Hash(kTexture));
    EXPECT_EQ(body->Height, 12.0f);
}

TEST_F(FEngFontTest, UnloadingTakesTheFontOfThatChunkEvenWhenANewerOneSharesItsName) {
    // Both chunks end up with the name "SAME". Their advances, 8 and 20, show which of the two
    // fonts a lookup returned.
    auto first = std::make_unique<Loaded>(std::vector<TextureSource>{},
                                          std::vector<fontw::Font>{MonoFont("SAME", kTexture, "A", 6, 8)});
    Loaded second({}, {MonoFont("SAME_ENGLISH", kTexture, "A", 6, 20)});
    FEngFont *newest = FindFont(Hash("SAME"));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->GetCharacterWidth('A', 0, 0), 20.0f);
    // The older font goes first, while the newer one answers to the shared name. An unload that
    // searched by name would take the newer font and leave the pointer held here dangling.
    first.reset();
    ASSERT_EQ(FindFont(Hash("SAME")), newest);
    EXPECT_EQ(FindFont(Hash("SAME"))->GetCharacterWidth('A', 0, 0), 20.0f);
}

TEST_F(FEngFontTest, AMissingReplacedFontIsAnsweredByItsReplacement) {
    // Names whose hashes are the pair's.
    std::string requested, replacement;
    // DeriveUpperName produces a name with the given prefix and the wanted hash, so the test can
    // load fonts under hashes that are fixed numbers. The asserts stop the test if no such name is
    // found, since the rest depends on both.
    ASSERT_TRUE(FontRaster::DeriveUpperName("REQ_", 0x9583AA1A, requested));
    ASSERT_TRUE(FontRaster::DeriveUpperName("REP_", 0x5B9D88B9, replacement));
    EXPECT_EQ(FindFont(0x9583AA1A), nullptr);
    {
        // The inner scope unloads both fonts at its end, so the last check sees that the
        // replacement is answered only while it is loaded.
        Loaded fonts({}, {MonoFont(replacement, kTexture, "A")});
        FEngFont *rep = FindFont(0x5B9D88B9);
        ASSERT_NE(rep, nullptr);
        EXPECT_EQ(FindFont(0x9583AA1A), rep);
        // Once a font with the requested hash is itself loaded, it wins over the replacement,
        // although the replacement is still there.
        Loaded own({}, {MonoFont(requested, kTexture, "A")});
        ASSERT_NE(FindFont(0x9583AA1A), nullptr);
        EXPECT_NE(FindFont(0x9583AA1A), rep);
    }
    EXPECT_EQ(FindFont(0x9583AA1A), nullptr);
}

TEST_F(FEngFontTest, FontsOfTheExtraTableGetTheirBaselineAndLeadingByTheirFullName) {
    std::string extra, doubled;
    ASSERT_TRUE(FontRaster::DeriveUpperName("EXTRA_", 0xDCA5485A, extra));
    ASSERT_TRUE(FontRaster::DeriveUpperName("DOUBLE_", 0xD51E0499, doubled));
    // "PLAIN" is the control: its hash has no entry of its own, so it shows the defaults of offset
    // 0 and scale 1. The three fonts have the same "A", so differences between the quads come from
    // the table.
    Loaded fonts(
        {White(kTexture, 128, 16)},
        {MonoFont(extra, kTexture, "A"), MonoFont(doubled, kTexture, "A"), MonoFont("PLAIN", kTexture, "A")});
    FEngFont *e = FindFont(0xDCA5485A), *d = FindFont(0xD51E0499), *p = FindFont(Hash("PLAIN"));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(e->fBaselineOffset, 18.0f);
    EXPECT_EQ(e->fLeadingScale, 2.0f);
    EXPECT_EQ(p->fBaselineOffset, 0.0f);
    EXPECT_EQ(p->fLeadingScale, 1.0f);
    // The double-scale font samples its texture at half scale; the baseline
    // offset moves every glyph down.
    unsigned int colours[4] = {};
    ePoly a, b, c;
    p->PrintCharacter(p->FindGlyph('A'), 0, 0, colours, nullptr, &a);
    d->PrintCharacter(d->FindGlyph('A'), 0, 0, colours, nullptr, &b);
    e->PrintCharacter(e->FindGlyph('A'), 0, 0, colours, nullptr, &c);
    // Corner 2 is the one opposite corner 0, so its UVs hold the glyph's far edge, where a halved
    // scale shows.
    EXPECT_EQ(b.UVs[2][0], a.UVs[2][0] / 2);
    EXPECT_EQ(b.UVs[2][1], a.UVs[2][1] / 2);
    EXPECT_EQ(c.Vertices[0].y, a.Vertices[0].y + 18.0f);
    // The generated label of missing texts is that label's hash.
    EXPECT_EQ(FEngRenderTables::kDebugUnlocalized,
              Qiv::Localizer::LocalizerManager::StringHash("DEBUG_UNLOCALIZED"));
}

TEST_F(FEngFontTest, GlyphsAreFoundByTheirSlotOrBySearchingAndSpecialCodesConvert) {
    Loaded fonts({}, {TestFont("LOOKUP")});
    FEngFont *font = FindFont(Hash("LOOKUP"));
    ASSERT_NE(font, nullptr);
    // These are the eight glyphs of the test font. Their codes leave gaps, and U+2122 lies far
    // from the rest, so a code cannot simply be used as an index from the first glyph.
    for (unsigned int c : {0x20u, 0x24u, 0x41u, 0x42u, 0x69u, 0x78u, 0x79u, 0x2122u}) {
        const OvurFontOld::Glyph *g = font->FindGlyph(c);
        ASSERT_NE(g, nullptr) << c;
        EXPECT_EQ(g->mUnicode, c);
    }
    // "C" falls in a gap between existing glyphs and 0 lies below the lowest code. Both must give
    // null, not a neighbouring glyph.
    EXPECT_EQ(font->FindGlyph('C'), nullptr);
    EXPECT_EQ(font->FindGlyph(0), nullptr);
    // 0x99 and 0x9C are the Windows-1252 codes of the trade mark sign and the oe ligature, and
    // become their Unicode values.
    EXPECT_EQ(FEngFont::ConvertCharacter(0x99), 0x2122);
    EXPECT_EQ(FEngFont::ConvertCharacter(0x9C), 0x0153);
    EXPECT_EQ(FEngFont::ConvertCharacter(0xA0), 0x20);
    // A byte of 0x99 held in a signed char widens to 0xFF99 as a short, so that form has to
    // convert in the same way.
    EXPECT_EQ(FEngFont::ConvertCharacter(0xFF99), 0x2122);
    EXPECT_EQ(FEngFont::ConvertCharacter(0x0410), 0x0410);
    // Conversion happens before the glyph lookup: 9 is the advance of U+2122 and 8 that of the
    // space. The font has no glyph under 0x99 or 0xA0 themselves.
    EXPECT_EQ(font->GetCharacterWidth(static_cast<short>(0x99), 0, 0), 9.0f);
    EXPECT_EQ(font->GetCharacterWidth(static_cast<short>(0xA0), 0, 0), 8.0f);
}

TEST_F(FEngFontTest, WidthsSumAdvancesAndKernsAndStopAtALineBreak) {
    Loaded fonts({}, {TestFont("WIDTHS")});
    FEngFont *font = FindFont(Hash("WIDTHS"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLineWidth(Wide("AB").data(), 0, 0, false), 8.0f + 8.0f - 2.0f);
    EXPECT_EQ(font->GetLineWidth(Wide("BA").data(), 0, 0, false), 16.0f);
    EXPECT_EQ(font->GetLineWidth(Wide("A\nBBBB").data(), 0, 0, false), 8.0f);
    // "^" ends a line just as "\n" does.
    EXPECT_EQ(font->GetLineWidth(Wide("A^B").data(), 0, 0, false), 8.0f);
    // The font has a glyph for neither "\r" nor "C", and the width stays that of "A" alone.
    EXPECT_EQ(font->GetLineWidth(Wide("A\rC").data(), 0, 0, false), 8.0f);
    // The text's width is that of its widest line: the lines measure 8, 32 and 16.
    EXPECT_EQ(font->GetTextWidth(Wide("A\nBBBB^xx").data(), 0), 32.0f);
    EXPECT_EQ(font->GetLineWidth(nullptr, 0, 0, false), 0.0f);
    // Wrapping at 20: the width before the last space that still fits.
    EXPECT_EQ(font->GetLineWidth(Wide("AA AA AA").data(), 0, 20, true), 16.0f);
    // With no space to break at, the width includes the character that crosses the limit: 8, 16,
    // then 24, the first sum above 20.
    EXPECT_EQ(font->GetLineWidth(Wide("AAAAAA").data(), 0, 20, true), 24.0f);
    // The limit counts only when wrapping is asked for. Otherwise all eight characters are summed,
    // 8 * 8 = 64.
    EXPECT_EQ(font->GetLineWidth(Wide("AA AA AA").data(), 0, 20, false), 64.0f);
    // The word's width includes the space in front of it and stops at the next space, so "x" is
    // not counted.
    EXPECT_EQ(font->GetNextWordWidth(Wide(" AB x").data(), 0), 8.0f + 8.0f + 8.0f - 2.0f);
    EXPECT_EQ(font->GetNextWordWidth(Wide(" AB").data(), 0x200), 0.0f);
}

TEST_F(FEngFontTest, HeightsCountEndedLinesAndALastLineWithContent) {
    Loaded fonts({}, {TestFont("HEIGHTS")});
    FEngFont *font = FindFont(Hash("HEIGHTS"));
    ASSERT_NE(font, nullptr);
    const float h = font->GetHeight();
    // An empty text still takes the height of one line.
    EXPECT_EQ(font->GetTextHeight(Wide("").data(), 0, 0, 0, false), h);
    EXPECT_EQ(font->GetTextHeight(Wide("A").data(), 4, 0, 0, false), h);
    // The extra leading of 4 is added for each ended line. The break ends the line of "A", and the
    // empty line after it adds no height, which matches the line count of 1 below.
    EXPECT_EQ(font->GetTextHeight(Wide("A\n").data(), 4, 0, 0, false), h + 4);
    EXPECT_EQ(font->GetNumLines(Wide("A\n").data(), 4, 0, 0, false), 1);
    EXPECT_EQ(font->GetTextHeight(Wide("A\nB").data(), 4, 0, 0, false), 2 * h + 4);
    EXPECT_EQ(font->GetNumLines(Wide("A\nB^A").data(), 0, 0, 0, false), 3);
    // Wrapped at 20: three lines of "AA".
    EXPECT_EQ(font->GetNumLines(Wide("AA AA AA").data(), 0, 0, 20, true), 3);
    EXPECT_EQ(font->GetNumLines(Wide("AA AA AA").data(), 0, 0, 20, false), 1);
    // Lines of characters beyond Latin-1 count as lines too.
    fontw::Font cyr = MonoFont("CYRILLIC", kTexture, "A");
    // The font's one glyph is moved to a Cyrillic code, so both lines consist of characters above
    // 0xFF.
    cyr.Glyphs[0].Unicode = 0x0416;
    Loaded more({}, {cyr});
    FEngFont *c = FindFont(Hash("CYRILLIC"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNumLines(Wide({0x416, '\n', 0x416}).data(), 0, 0, 0, false), 2);
}

TEST_F(FEngFontTest, OffsetsFollowTheJustification) {
    EXPECT_EQ(FEngFont::CalculateXOffset(_FESTRING_JUSTIFY_HCENTER, 30), -15.0f);
    EXPECT_EQ(FEngFont::CalculateXOffset(_FESTRING_JUSTIFY_HRIGHT, 30), -30.0f);
    // With both flags set, centring wins over right alignment.
    EXPECT_EQ(FEngFont::CalculateXOffset(_FESTRING_JUSTIFY_HCENTER | _FESTRING_JUSTIFY_HRIGHT, 30), -15.0f);
    EXPECT_EQ(FEngFont::CalculateXOffset(0, 30), 0.0f);
    EXPECT_EQ(FEngFont::CalculateYOffset(_FESTRING_JUSTIFY_VCENTER, 24), -12.0f);
    EXPECT_EQ(FEngFont::CalculateYOffset(_FESTRING_JUSTIFY_VBOTTOM, 24), -24.0f);
    EXPECT_EQ(FEngFont::CalculateYOffset(0, 24), 0.0f);
}

// Lays out a string object's text with the identity transform.
std::vector<const FERenderPoly *> Layout(FEngFont *font, FEString *s, const std::vector<short> &text,
                                         FERenderObject &ro) {
    bMatrix4 m = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    // The words come from the text argument, and the string object gives the colour, format and
    // maximum width. This helper does not clear the render object, so a test that lays out twice
    // clears it in between.
    font->RenderString(s->GetObjData()->Col, text.data(), s, &m, &ro);
    return Polys(&ro);
}

class FEngFontLayoutTest : public FEngFontTest {
protected:
    // Every layout test starts with the font and its texture loaded and an empty string object
    // that uses the font.
    void SetUp() override {
        FEngFontTest::SetUp();
        loaded = std::make_unique<Loaded>(std::vector<TextureSource>{White(kTexture, 128, 16)},
                                          std::vector<fontw::Font>{TestFont("LAYOUT")});
        font = FindFont(Hash("LAYOUT"));
        ASSERT_NE(font, nullptr);
        // A font without its texture draws nothing, so this assert reports the cause before the
        // polygon counts below could fail. A fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_TRUE(font->IsTextureLoaded());
        s.reset(MakeString(Hash("LAYOUT"), ""));
    }
    // What was drawn is released first, then the string, and last the font and texture that both
    // were made with.
    void TearDown() override {
        ro.Clear();
        s.reset();
        loaded.reset();
    }
    std::unique_ptr<Loaded> loaded;
    FEngFont *font = nullptr;
    std::unique_ptr<FEString> s;
    FERenderObject ro{nullptr, nullptr};
};

TEST_F(FEngFontLayoutTest, EachLineIsCentredOnItsOwnWidth) {
    s->Format = _FESTRING_JUSTIFY_HCENTER;
    auto polys = Layout(font, s.get(), Wide("AB\nA"), ro);
    ASSERT_EQ(polys.size(), 3u);
    // "AB" is 14 wide: A at -7, B kerned by -2 after A's advance of 8.
    EXPECT_EQ(X(polys[0], 0), -7.0f);
    EXPECT_EQ(X(polys[1], 0), -7.0f + 8.0f - 2.0f);
    // "A" is 8 wide, one line (12) lower.
    EXPECT_EQ(X(polys[2], 0), -4.0f);
    EXPECT_EQ(Y(polys[2], 0), 12.0f);
    EXPECT_TRUE(ro.IsRendered());
    // A break at the end draws nothing more.
    ro.Clear();
    // The text still yields one quad, that of "A": the empty last line has nothing to draw.
    EXPECT_EQ(Layout(font, s.get(), Wide("A\n"), ro).size(), 1u);
}

TEST_F(FEngFontLayoutTest, WrappingDropsTheSpaceAtEachBreakAndSkipsLeadingSpaces) {
    s->Format = _FESTRING_FORMAT_WORDWRAP;
    // At 20 a line holds "AA" (16), and the space after it would bring it to 24.
    s->MaxWidth = 20;
    auto polys = Layout(font, s.get(), Wide("  AA AA  AA"), ro);
    // Six glyphs of A, no spaces drawn (a space glyph is drawn as a quad).
    ASSERT_EQ(polys.size(), 6u);
    const float rows[6] = {0, 0, 12, 12, 24, 24};
    const float cols[6] = {0, 8, 0, 8, 0, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Y(polys[i], 0), rows[i]) << i;
        EXPECT_EQ(X(polys[i], 0), cols[i]) << i;
    }
    // Without word wrap nothing breaks but "\n" and "^".
    ro.Clear();
    s->Format = 0;
    // MaxWidth is still 20 here, which shows that it is ignored without the wrap flag. The space
    // now counts as the third quad, so index 4 is the last "A" of the first line, at 4 * 8 = 32,
    // and index 5 follows the "^".
    polys = Layout(font, s.get(), Wide("AA AA^A"), ro);
    ASSERT_EQ(polys.size(), 6u);
    EXPECT_EQ(Y(polys[4], 0), 0.0f);
    EXPECT_EQ(X(polys[4], 0), 32.0f);
    EXPECT_EQ(Y(polys[5], 0), 12.0f);
}

TEST_F(FEngFontLayoutTest, DollarSignsAreOrdinaryCharacters) {
    auto polys = Layout(font, s.get(), Wide("$A$$"), ro);
    // Four quads at steps of 8 show that no "$" is swallowed or starts a special sequence.
    ASSERT_EQ(polys.size(), 4u);
    EXPECT_EQ(X(polys[3], 0), 24.0f);
}

TEST_F(FEngFontLayoutTest, ANarrowGlyphIsDrawnFourWideButAdvancesByItsOwnAdvance) {
    auto polys = Layout(font, s.get(), Wide("iA"), ro);
    ASSERT_EQ(polys.size(), 2u);
    // The glyph is 2 wide but its quad is held to at least 4. The pen still moves by 3, so the
    // next quad overlaps this one by a pixel.
    EXPECT_EQ(X(polys[0], 1) - X(polys[0], 0), 4.0f);
    EXPECT_EQ(X(polys[1], 0), 3.0f);
    // Its texels run one past its width: (60 + 1 + 2) / 128.
    EXPECT_EQ(polys[0]->m_UVs[1][0], static_cast<int16_t>(63.0f / 128.0f * 1024.0f));
}

TEST_F(FEngFontLayoutTest, TradeMarkAndNoBreakSpaceCodesDrawTheirGlyphs) {
    // The pen moves 9 for the trade mark and 8 for the space, which puts "A" at 17.
    auto polys = Layout(font, s.get(), Wide({0x99, 0xA0, 'A'}), ro);
    ASSERT_EQ(polys.size(), 3u);
    EXPECT_EQ(polys[0]->m_UVs[0][0], static_cast<int16_t>(80.0f / 128.0f * 1024.0f)); // U+2122
    EXPECT_EQ(X(polys[1], 0), 9.0f);                                                  // a space
    EXPECT_EQ(X(polys[2], 0), 17.0f);
}

TEST_F(FEngFontLayoutTest, WorldGlyphsStandOnAnUpwardYAxis) {
    const OvurFontOld::Glyph *g = font->FindGlyph('A');
    ASSERT_NE(g, nullptr);
    ePoly poly;
    unsigned int colours[4] = {1, 2, 3, 4};
    font->PrintCharacterInWorld(g, 5.0f, 20.0f, colours, nullptr, &poly);
    // Top edge at y - offset (20), bottom 10 below it; 6 wide; z 0.
    EXPECT_EQ(poly.Vertices[0].x, 5.0f);
    EXPECT_EQ(poly.Vertices[0].y, 20.0f);
    EXPECT_EQ(poly.Vertices[2].x, 11.0f);
    EXPECT_EQ(poly.Vertices[2].y, 10.0f);
    EXPECT_EQ(poly.Vertices[1].z, 0.0f);
    EXPECT_EQ(poly.UVs[0][0], 0.0f);
    // As on the screen, the sampled span is one texel more than the glyph's width: 6 + 1 = 7.
    EXPECT_EQ(poly.UVs[2][0], 7.0f / 128.0f);
    // Corner 3 takes the fourth colour, whose lowest byte is 4.
    EXPECT_EQ(poly.Colours[3][0], 4);
    // On the screen the same glyph hangs down from the pen.
    ePoly screen;
    font->PrintCharacter(g, 5.0f, 20.0f, colours, nullptr, &screen);
    EXPECT_EQ(screen.Vertices[2].y, 30.0f);
    EXPECT_EQ(screen.Flailer, 1);
}

TEST_F(FEngFontTest, AFontWithoutItsTextureMeasuresAndDrawsNothing) {
    Loaded fonts({}, {TestFont("UNTEXTURED")});
    FEngFont *font = FindFont(Hash("UNTEXTURED"));
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->IsTextureLoaded());
    // Measuring reads the glyph data alone, so the width is the usual 8 + 8 - 2.
    EXPECT_EQ(font->GetLineWidth(Wide("AB").data(), 0, 0, false), 14.0f);
    std::unique_ptr<FEString> s(MakeString(Hash("UNTEXTURED"), "AB"));
    FERenderObject ro(nullptr, nullptr);
    EXPECT_TRUE(Layout(font, s.get(), Wide("AB"), ro).empty());
    // The render object is not marked as rendered when the layout had nothing to draw.
    EXPECT_FALSE(ro.IsRendered());
}

TEST_F(FEngFontTest, TheTwelveByteFormAdvancesByEachGlyphsOwnWidth) {
    fontw::Font f = MonoFont("TWELVE", kTexture, "AB", 6, 8);
    // This selects the smaller glyph entry. "A" has width 6 and advance 8, and the result of 6
    // below shows that the width is what moves the pen.
    f.Glyph16 = false;
    f.Glyphs[1].Width = 9;
    // Here the kern goes into a table shared by the font, so its record names both characters of
    // the pair.
    f.SharedKerns.push_back({'A', -1, 'B'});
    Loaded fonts({}, {f});
    FEngFont *font = FindFont(Hash("TWELVE"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pFont->EntrySize(), 12);
    EXPECT_EQ(font->GetCharacterWidth('A', 0, 0), 6.0f);
    EXPECT_EQ(font->GetCharacterWidth('B', 0, 0), 9.0f);
    EXPECT_EQ(font->GetLineWidth(Wide("AB").data(), 0, 0, false), 6.0f + 9.0f - 1.0f);
    EXPECT_EQ(font->GetLineWidth(Wide("BA").data(), 0, 0, false), 15.0f);
}

// A font chunk with one field damaged, and what the loader says.
struct Damage {
    const char *Name;
    // Apply changes a finished chunk in place and finds its fields through the offsets that
    // WriteFontChunk reported.
    std::function<void(std::vector<uint8_t> &, const fontw::FontLayout &)> Apply;
    // The loader's printed refusal must contain this text exactly once.
    const char *Message;
};

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    // memcpy allows any offset, aligned or not. The caller must leave four bytes after it within
    // the vector.
    std::memcpy(&b[at], &v, 4);
}

TEST_F(FEngFontTest, DamagedFontsAreRefusedWithTheirNameAndProblem) {
    // Offsets 20 and 24 in the header hold the positions of the glyph and kern tables. Besides
    // positions past the end, the cases use values that defeat a simple signed check: 0x7FFFFFF0
    // overflows once 16 is added, and 0xFFFFFFFF reads as -1.
    const Damage cases[] = {
        {"glyph table past the chunk",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { Put32(b, l.Header + 20, 0x10000); },
         "the glyph table lies outside the chunk"},
        {"glyph table before the header's end",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { Put32(b, l.Header + 20, 4); },
         "the glyph table lies outside the chunk"},
        {"kern table past the chunk",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { Put32(b, l.Header + 24, 0x7FFFFFF0); },
         "the kern table lies outside the chunk"},
        {"kern count past the chunk",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { Put32(b, l.KernTable, 100000); },
         "the kern count runs past the chunk"},
        {"negative kern count",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { Put32(b, l.KernTable, 0xFFFFFFFF); },
         "the kern count runs past the chunk"},
        {"kern index past the table",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) {
             b[l.GlyphTable + 11] = 1;  // mNumKern of the first glyph
             // The glyph now claims one kern starting at entry 40, beyond what the small test
             // font's kern table holds.
             b[l.GlyphTable + 12] = 40; // mKernIndex
         },
         "a glyph's kern list lies past the kern table"},
        {"zero glyphs",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &l) { b[l.Header + 10] = b[l.Header + 11] = 0; },
         "it has no glyphs"},
        {"name not terminated",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &) { std::memset(&b[8], 'N', 256); },
         "a name is not terminated"},
        {"too short",
         [](std::vector<uint8_t> &b, const fontw::FontLayout &) {
             // The size field is changed along with the buffer, 8 bytes of chunk header plus 600,
             // so the chunk is consistent in itself and is refused for its length alone.
             Put32(b, 4, 600);
             b.resize(608);
         },
         "too short"},
    };
    for (const Damage &d : cases) {
        fontw::FontLayout layout;
        // Each case damages a newly written chunk, so one case's damage does not carry over to the
        // next.
        std::vector<uint8_t> chunk = fontw::WriteFontChunk(TestFont("DAMAGED"), &layout);
        d.Apply(chunk, layout);
        RenderData::Bundle bundle(chunk);
        // The capture has to exist before Load, which is when the refusal is printed.
        RenderData::Printed printed;
        bundle.Load();
        EXPECT_EQ(FindFont(Hash("DAMAGED")), nullptr) << d.Name;
        EXPECT_EQ(printed.Count("refused"), 1) << d.Name << ": " << printed.Text();
        EXPECT_EQ(printed.Count(d.Message), 1) << d.Name << ": " << printed.Text();
        // That case overwrites the name with "N", so the message has no "DAMAGED" left to report.
        if (std::string(d.Name) != "name not terminated") {
            EXPECT_EQ(printed.Count("font DAMAGED"), 1) << d.Name;
        }
    }
    // The undamaged font loads.
    RenderData::Bundle good(fontw::WriteFontChunk(TestFont("DAMAGED")));
    // This shows that the refusals came from the damage and not from the test font, and that the
    // loader still accepts a font after refusing others.
    good.Load();
    EXPECT_NE(FindFont(Hash("DAMAGED")), nullptr);
}

} // namespace

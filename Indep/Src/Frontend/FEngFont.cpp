/*
 * Checks font chunks, wraps each good one in an FEngFont on the list FEngFonts, and measures and
 * draws text with it. LoaderFEngFont runs CheckChunk before it constructs a font, because the
 * glyph and kern lookups later follow the chunk's offsets without tests of their own. A font keeps
 * pointers into its chunk, so the chunk must stay in memory until UnloaderFEngFont has removed the
 * font. Measuring builds up from FindGlyph through GetCharacterWidth to line width and text
 * height; RenderString places the block and moves the pen by these same measures, so a change to
 * one side must be made to the other.
 */
#include "Frontend/FEngFont.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FETypeLib.hpp"
#include "Frontend/FEngFontTables.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstring>

// The loader adds at the head and FindFont searches from there, so of two fonts with one hash the
// later loaded is found.
bTList<FEngFont> FEngFonts;

namespace {

using FEngFontTables::kDoubleScaleFont;
// Inclusive: the constructor compares a suffix with the names of languages 0 to 22.
constexpr int kLastLanguage = 22;

bool IsBreak(short c) {
    return !FENG_OBJECT_IGNORE_SPECIAL_CHARACTERS && (c == '\n' || c == '^');
}

// Looks at no more than size bytes, so it can be used on a name before that name is known to end.
bool Terminated(const char *text, int size) {
    return std::memchr(text, 0, static_cast<size_t>(size)) != nullptr;
}

// Folds ASCII letters only. The last comparison is true only when both strings end together, so a
// name that merely begins with the other does not match.
bool EqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return *a == *b;
}

} // namespace

namespace OvurFontOld {

// The kern table opens with its entry count, a 32-bit word; Kerns() therefore starts 4 bytes
// further on.
int32_t Font::KernCount() const {
    int32_t n;
    std::memcpy(&n, reinterpret_cast<const uint8_t *>(this) + mKernTbl, 4);
    return n;
}

// The table must be sorted by rising mUnicode. Steps are counted in bytes of entrySize, since
// entries may be 12 bytes long while Glyph is 16.
const Glyph *BSearch(wchar_t code, const Glyph *table, unsigned int count, int entrySize) {
    const uint8_t *base = reinterpret_cast<const uint8_t *>(table);
    while (count > 0) {
        const unsigned int mid = count / 2;
        const Glyph *g = reinterpret_cast<const Glyph *>(base + mid * static_cast<unsigned int>(entrySize));
        if (static_cast<wchar_t>(g->mUnicode) == code)
            return g;
        if (code > static_cast<wchar_t>(g->mUnicode)) {
            base += (mid + 1) * static_cast<unsigned int>(entrySize);
            // The middle entry is dropped as well: of 6 entries with mid 3, going right leaves (6
            // - 1) / 2 = 2, entries 4 and 5, and going left leaves 3, entries 0 to 2.
            count = (count - 1) / 2;
        } else {
            count = count / 2;
        }
    }
    return nullptr;
}

// Searches only the glyph's own run of mNumKern entries from mKernIndex; CheckChunk has made sure
// that the run ends inside the table.
int findkern16(const Font *font, const Glyph *glyph, wchar_t previous) {
    const FontKern *k = font->Kerns() + glyph->mKernIndex;
    for (int i = 0; i < glyph->mNumKern; ++i)
        if (static_cast<wchar_t>(k[i].mPreviousCode) == previous)
            return k[i].mKernValue;
    return 0;
}

// Here one list serves all glyphs, so both codes must match. mCode is a single byte and is
// compared with the low byte of the glyph's code.
int findkern12(const Font *font, const Glyph *glyph, wchar_t previous) {
    const FontKern *k = font->Kerns();
    const int32_t n = font->KernCount();
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<wchar_t>(k[i].mPreviousCode) == previous && k[i].mCode == (glyph->mUnicode & 0xFF))
            return k[i].mKernValue;
    return 0;
}

int Font::GetKern(const Glyph *glyph, wchar_t previous) const {
    // The flag must be tested before mKernIndex is read: it lies at byte 12, which in a 12-byte
    // entry is already the next glyph.
    if (mFlags & FONT_FLAG_GLYPH16)
        return glyph->mNumKern ? findkern16(this, glyph, previous) : 0;
    return KernCount() > 0 ? findkern12(this, glyph, previous) : 0;
}

} // namespace OvurFontOld

using OvurFontOld::Glyph;

// The tests build on each other: each one proves that the bytes read by the next lie inside the
// chunk. Sums are made in 64 bits, so large offsets from the file cannot wrap round and pass.
const char *FEngFont::CheckChunk(bChunk *chunk) {
    const int64_t size = chunk->GetSize();
    // Two names of 256 bytes and a header of 128 make 640 bytes the least that is accepted.
    if (size < kFontHeaderOffset + static_cast<int64_t>(sizeof(OvurFontOld::Font)))
        return "the chunk is too short for its names and header";
    const char *data = chunk->GetData();
    if (!Terminated(data, kFontNameSize) || !Terminated(data + kFontNameSize, kFontNameSize))
        return "a name is not terminated";
    const auto *font = reinterpret_cast<const OvurFontOld::Font *>(data + kFontHeaderOffset);
    // Table offsets count from the font header, not from the start of the chunk, so the space for
    // the names is taken off first.
    const int64_t tables = size - kFontHeaderOffset;
    if (font->mNum == 0)
        return "it has no glyphs";
    const int64_t entry = font->EntrySize();
    const int64_t glyphs = font->mGlyphTbl;
    // A table may not overlap the header and must be aligned to 4. With 100 entries of 16 bytes at
    // offset 128, tables must be at least 1728.
    if (glyphs < static_cast<int64_t>(sizeof(OvurFontOld::Font)) || glyphs % 4 != 0 ||
        glyphs + entry * font->mNum > tables)
        return "the glyph table lies outside the chunk";
    const int64_t kerns = font->mKernTbl;
    // The 4 bytes are the count itself, which has to be inside the chunk before KernCount reads
    // it.
    if (kerns < static_cast<int64_t>(sizeof(OvurFontOld::Font)) || kerns % 4 != 0 || kerns + 4 > tables)
        return "the kern table lies outside the chunk";
    const int64_t count = font->KernCount();
    if (count < 0 || kerns + 4 + 4 * count > tables)
        return "the kern count runs past the chunk";
    // Only 16-byte entries hold a kern index, so the shorter form has nothing to test here.
    if (font->mFlags & OvurFontOld::FONT_FLAG_GLYPH16)
        for (int i = 0; i < font->mNum; ++i) {
            const Glyph *g = font->GlyphAt(i);
            if (static_cast<int64_t>(g->mKernIndex) + g->mNumKern > count)
                return "a glyph's kern list lies past the kern table";
        }
    if (font->mStates[OvurFontOld::FONT_HEIGHT] < 0)
        return "its line height is negative";
    return nullptr;
}

FEngFont::FEngFont(bChunk *chunk) : pChunk(chunk) {
    char *data = chunk->GetData();
    pFontName = data;
    pTextureName = data + kFontNameSize;
    pFont = OvurFontOld::Font::Create(data + kFontHeaderOffset);
    // Taken before the suffix is cut, because kExtraFontData is matched by the full name below,
    // while FontHash comes from the shortened one.
    const uint32_t fullHash = FEHashUpper(pFontName);
    // "BODY_FRENCH" is BODY in French: the suffix goes, in the chunk too, so
    // that the unloader hashes the same name.
    const int length = static_cast<int>(std::strlen(pFontName));
    // Tries the text after each underscore, from the left, and cuts only where all the rest is a
    // language name. In "BIG_BODY_FRENCH" the rest "BODY_FRENCH" is no language, so the search
    // goes on to "FRENCH" and leaves "BIG_BODY".
    for (int p = 1; p < length; ++p) {
        if (pFontName[p - 1] != '_')
            continue;
        bool language = false;
        for (int l = 0; l <= kLastLanguage && !language; ++l)
            language =
                EqualNoCase(pFontName + p, Localize::GetLanguageName(static_cast<Localize::eLanguages>(l)));
        if (language) {
            pFontName[p - 1] = 0;
            break;
        }
    }
    FontHash = FEHashUpper(pFontName);
    Texture.SetNameHash(FEHashUpper(pTextureName));
    Height = static_cast<float>(pFont->mStates[OvurFontOld::FONT_HEIGHT]);
    fBaselineOffset = 0.0f;
    fLeadingScale = 1.0f;
    // A font without an entry keeps offset 0 and scale 1.
    for (const FEngFontTables::ExtraFontData &e : FEngFontTables::kExtraFontData)
        if (e.FontHash == fullHash) {
            fBaselineOffset = e.BaselineOffset;
            fLeadingScale = e.LeadingScale;
        }
}

FEngFont::~FEngFont() {
    // Destroy does nothing: pFont points into the chunk, whose memory the font does not free.
    OvurFontOld::Font::Destroy(pFont);
}

FEngFont *FindFont(unsigned int hash) {
    // The second pass looks for the replacement. A replacement is followed once only: if A leads
    // to B and B to C, a search for A tries A and B.
    for (int pass = 0; pass < 2; ++pass) {
        for (FEngFont *f = FEngFonts.GetHead(); f != FEngFonts.EndOfList(); f = f->GetNext())
            if (f->FontHash == hash)
                return f;
        bool replaced = false;
        for (const FEngFontTables::FontReplacement &r : FEngFontTables::kFontReplacements)
            if (r.Requested == hash) {
                hash = r.Replacement;
                replaced = true;
                break;
            }
        if (!replaced)
            break;
    }
    return nullptr;
}

int LoaderFEngFont(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_FENG_FONT)
        return 0;
    if (const char *problem = FEngFont::CheckChunk(chunk)) {
        // The name goes to the log only once it is known to fit and to end, as the chunk may have
        // been refused for just that.
        const bool named = chunk->GetSize() >= kFontNameSize && Terminated(chunk->GetData(), kFontNameSize);
        bReleasePrintf("LoaderFEngFont: font %s refused: %s\n", named ? chunk->GetData() : "(unnamed)",
                       problem);
        // 1 means that the chunk was of this loader's type, even when the font was refused; 0 is
        // for other chunk ids.
        return 1;
    }
    auto *font = new FEngFont(chunk);
    FEngFonts.AddHead(font);
    if (PrintChunkLoading)
        bPrintf("LoaderFEngFont: font %s (0x%08X), %d glyphs, texture %s 0x%08X %s\n", font->pFontName,
                font->FontHash, font->pFont->mNum, font->pTextureName, font->Texture.NameHash,
                font->IsTextureLoaded() ? "loaded" : "not loaded yet");
    return 1;
}

int UnloaderFEngFont(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_FENG_FONT)
        return 0;
    // Two fonts may share a name: the one read from this chunk goes.
    for (FEngFont *f = FEngFonts.GetHead(); f != FEngFonts.EndOfList(); f = f->GetNext())
        if (f->pChunk == chunk) {
            FEngFonts.Remove(f);
            if (PrintChunkLoading)
                bPrintf("UnloaderFEngFont: font %s\n", f->pFontName);
            delete f;
            // The loop must stop here, since its step would call GetNext on the deleted font. A
            // chunk that was refused at loading matches no font and still returns 1.
            break;
        }
    return 1;
}

const Glyph *FEngFont::FindGlyph(unsigned int code) const {
    const int n = pFont->mNum;
    // Fonts that hold the codes from 32 on without gaps are read directly: 'A' is 65 and sits in
    // slot 33. If the slot holds another code, the binary search decides.
    const int slot = static_cast<int>(code) - 32;
    if (slot >= 0 && slot < n) {
        const Glyph *g = pFont->GlyphAt(slot);
        if (g->mUnicode == code)
            return g;
    }
    return OvurFontOld::BSearch(static_cast<wchar_t>(code), pFont->GlyphAt(0), static_cast<unsigned int>(n),
                                pFont->EntrySize());
}

unsigned short FEngFont::ConvertCharacter(unsigned short c) {
    // Codes from 0xFF80 up are what a negative char becomes when widened, so the low byte is
    // restored: 0xFF99 becomes 0x99 and then, by the next test, the trade mark sign 0x2122. The
    // bytes 0x99 and 0x9C are Windows-1252 codes, replaced by their Unicode values.
    if (c > 0xFF7F)
        c = c & 0xFF;
    if (c == 0x99)
        return 0x2122;
    if (c == 0x9C)
        return 0x0153;
    if (c == 0xA0)
        return 0x20;
    return c;
}

// The width is the advance plus the kern against the previous character: 10 and -2 give 8. A
// previous of 0 means none, and a character without a glyph takes no room.
float FEngFont::GetCharacterWidth(short c, short previous, unsigned int) const {
    if (IsBreak(c) || c == '\r')
        return 0.0f;
    const Glyph *g = FindGlyph(ConvertCharacter(static_cast<unsigned short>(c)));
    if (!g)
        return 0.0f;
    int w = pFont->Advance(g);
    if (previous != 0)
        w += pFont->GetKern(g, static_cast<wchar_t>(static_cast<unsigned short>(previous)));
    return static_cast<float>(w);
}

// Callers pass the position of a space, and the first character is counted whatever it is, so the
// result covers the space and the word after it. With bit 0x200 set the result is 0, and the
// callers' wrap tests then see only the width already used.
float FEngFont::GetNextWordWidth(const short *p, unsigned int flags) const {
    if ((flags & 0x200) || !p || !*p)
        return 0.0f;
    float w = GetCharacterWidth(p[0], 0, flags);
    for (const short *q = p + 1; *q && *q != ' ' && !IsBreak(*q); ++q)
        w += GetCharacterWidth(q[0], q[-1], flags);
    return w;
}

// Measures up to the first break. When wrapping, it returns the width up to the last space once
// the limit is passed: with a limit of 100, a word of 60, a space of 5 and a word of 50 give 60. A
// first word that is too long by itself returns the sum reached, the overflowing character
// included.
float FEngFont::GetLineWidth(const short *text, unsigned int flags, unsigned int maxWidth, bool wrap) const {
    if (!text)
        return 0.0f;
    float sum = 0.0f, beforeSpace = 0.0f;
    short previous = 0;
    for (const short *p = text; *p && !IsBreak(*p); ++p) {
        // Noted before the space is added, so the space at which a line wraps does not shift
        // centred or right-justified text.
        if (*p == ' ')
            beforeSpace = sum;
        sum += GetCharacterWidth(*p, previous, flags);
        previous = *p;
        if (maxWidth != 0 && wrap && sum > static_cast<float>(maxWidth))
            return beforeSpace > 0.0f ? beforeSpace : sum;
    }
    return sum;
}

// Only explicit breaks divide the text here; no limit is applied. An empty line after a last break
// measures 0.
float FEngFont::GetTextWidth(const short *text, unsigned int flags) const {
    if (!text)
        return 0.0f;
    float widest = GetLineWidth(text, flags, 0, false);
    for (const short *p = text; *p; ++p)
        if (IsBreak(*p)) {
            const float w = GetLineWidth(p + 1, flags, 0, false);
            if (w > widest)
                widest = w;
        }
    return widest;
}

// Each line end adds Height and leading; the last line adds Height alone. With Height 20 and
// leading 4, "A\nB" gives 24 + 20 = 44, "A\n" gives 24, and an empty text still gives 20.
float FEngFont::GetTextHeight(const short *text, int leading, unsigned int flags, unsigned int maxWidth,
                              bool wrap) const {
    if (!text)
        return 0.0f;
    const bool measure = wrap && maxWidth != 0;
    float height = 0.0f, line = 0.0f;
    bool content = false, ended = false;
    short previous = 0;
    for (const short *p = text; *p; ++p) {
        bool end = IsBreak(*p);
        // The same wrap test as in RenderString; if the two differ, vertical justification is
        // worked out for another number of lines than is drawn.
        if (!end && measure && *p == ' ' && line + GetNextWordWidth(p, flags) > static_cast<float>(maxWidth))
            end = true;
        if (end) {
            height += static_cast<float>(leading) + Height;
            line = 0.0f;
            content = false;
            ended = true;
            // The first character of a new line is not kerned against the end of the old one.
            previous = 0;
            continue;
        }
        if (measure)
            line += GetCharacterWidth(*p, previous, flags);
        // Looked up as drawn, so lines of Cyrillic count too.
        if (FindGlyph(ConvertCharacter(static_cast<unsigned short>(*p))))
            content = true;
        previous = *p;
    }
    if (content || !ended)
        height += Height;
    return height;
}

int FEngFont::GetNumLines(const short *text, int leading, unsigned int flags, unsigned int maxWidth,
                          bool wrap) const {
    // CheckChunk lets a height of 0 through, which would be a division by zero below.
    if (Height <= 0.0f)
        return 0;
    return static_cast<int>(GetTextHeight(text, leading, flags, maxWidth, wrap) / GetHeight());
}

// The offset is from the string's own origin: a width of 100 starts at -50 when centred and at
// -100 when right-justified. The centre bit wins if both are set.
float FEngFont::CalculateXOffset(unsigned int format, float width) {
    if (format & _FESTRING_JUSTIFY_HCENTER)
        return -width * 0.5f;
    if (format & _FESTRING_JUSTIFY_HRIGHT)
        return -width;
    return 0.0f;
}

float FEngFont::CalculateYOffset(unsigned int format, float height) {
    // As for x, the centre bit comes first: a block 44 high starts at -22.
    if (format & _FESTRING_JUSTIFY_VCENTER)
        return -height * 0.5f;
    if (format & _FESTRING_JUSTIFY_VBOTTOM)
        return -height;
    return 0.0f;
}

namespace {

// A glyph's quad: corners top-left, top-right, bottom-right, bottom-left of
// its image, texture coordinates from its texels in a texture of W x H.
struct GlyphQuad {
    float Left, Top, Right, Bottom, U0, V0, U1, V1;

    // A glyph narrower than 4 is still drawn 4 wide, but its texture span follows the real width
    // plus one texel: mU 10 and mWidth 8 in a texture 256 wide run from 10/256 to 19/256. W and H
    // must not be 0, which both callers test first.
    GlyphQuad(const Glyph *g, float left, float top, float bottom, float W, float H)
        : Left(left), Top(top), Right(left + static_cast<float>(g->mWidth < 4 ? 4 : g->mWidth)),
          Bottom(bottom), U0(static_cast<float>(g->mU) / W), V0(static_cast<float>(g->mV) / H),
          U1(static_cast<float>(g->mU + 1 + g->mWidth) / W), V1(static_cast<float>(g->mV + g->mHeight) / H) {}

    void Add(FERenderObject *cached, float z, unsigned int *colour) const {
        cached->AddPoly(Left, Top, Right, Bottom, z, U0, V0, U1, V1, colour);
    }
    void Fill(ePoly *poly, float z, const unsigned int *colour) const {
        // The four arrays share one corner order, so index 1 is the top right in position, texture
        // and colour alike; changing one alone would twist the image.
        const float xs[4] = {Left, Right, Right, Left}, ys[4] = {Top, Top, Bottom, Bottom};
        const float us[4] = {U0, U1, U1, U0}, vs[4] = {V0, V0, V1, V1};
        for (int i = 0; i < 4; ++i) {
            poly->Vertices[i] = bVector3(xs[i], ys[i], z);
            poly->UVs[i][0] = us[i];
            poly->UVs[i][1] = vs[i];
            std::memcpy(poly->Colours[i], &colour[i], 4);
        }
    }
};

} // namespace

void FEngFont::PrintCharacter(const Glyph *glyph, float x, float y, unsigned int *colour,
                              FERenderObject *cached, ePoly *poly) {
    TextureInfo *texture = Texture.GetTextureInfo();
    if (!texture || texture->Width <= 0 || texture->Height <= 0)
        return;
    // A factor of 2 treats the texture as twice its size and so halves the coordinates: texel 100
    // of a width of 256 becomes 100/512.
    const float k = FontHash == kDoubleScaleFont ? 2.0f : 1.0f;
    const float top = y + static_cast<float>(glyph->mOffsetY) + fBaselineOffset;
    const GlyphQuad q(glyph, x + static_cast<float>(glyph->mOffsetX), top,
                      top + static_cast<float>(glyph->mHeight), k * static_cast<float>(texture->Width),
                      k * static_cast<float>(texture->Height));
    // The render object takes the quad if both targets are given; poly is used only without it.
    if (cached) {
        q.Add(cached, 1.0f, colour);
    } else if (poly) {
        q.Fill(poly, 1.0f, colour);
        poly->Flailer = 1;
    }
}

void FEngFont::PrintCharacterInWorld(const Glyph *glyph, float x, float y, unsigned int *colour,
                                     FERenderObject *cached, ePoly *poly) {
    TextureInfo *texture = Texture.GetTextureInfo();
    if (!texture || texture->Width <= 0 || texture->Height <= 0)
        return;
    // y points up: the glyph's top edge is the larger y.
    const float top = y - static_cast<float>(glyph->mOffsetY) - fBaselineOffset;
    // Bottom is top minus the height: with y 50, mOffsetY 3, no baseline offset and a height of
    // 20, the quad runs from 47 down to 27.
    const GlyphQuad q(glyph, x + static_cast<float>(glyph->mOffsetX), top,
                      top - static_cast<float>(glyph->mHeight), static_cast<float>(texture->Width),
                      static_cast<float>(texture->Height));
    if (cached)
        q.Add(cached, 0.0f, colour);
    else if (poly)
        q.Fill(poly, 0.0f, colour);
}

float FEngFont::PrintSpecialCharacter(TextureInfo *texture, float x, float, unsigned int *colours,
                                      FERenderObject *cached) {
    if (!texture)
        return 0.0f;
    const float w = static_cast<float>(texture->Width), h = static_cast<float>(texture->Height);
    if (cached)
        cached->AddPoly(x, -h * 0.5f, x + w, h * 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, colours, texture);
    // The width is returned even when there is nothing to draw into, so the pen moves alike in
    // both cases.
    return w;
}

// Takes the text after an opening "$" and returns the position after the closing one. If none
// follows, that is the terminator, where the caller's loop ends.
const short *FEngFont::HandleJoyEventTexture(const short *after, float x, float y, unsigned int *colours,
                                             FERenderObject *cached, float &advance) {
    char name[65];
    int n = 0;
    const short *p = after;
    // name holds 64 characters and a terminator; the loop after this one skips the rest of a
    // longer name, so that it is not drawn as text.
    while (*p && *p != '$' && n < 64)
        name[n++] = static_cast<char>(*p++);
    name[n] = 0;
    while (*p && *p != '$')
        ++p;
    if (*p == '$')
        ++p;
    advance = PrintSpecialCharacter(GetTextureInfo(bStringHashUpper(name), 1, 0), x, y, colours, cached);
    return p;
}

void FEngFont::RenderString(const FEColor &colour, const short *text, FEString *string, bMatrix4 *matrix,
                            FERenderObject *cached) {
    if (!text || !string || !cached)
        return;
    // Truncated once and used both for the height and for each line step: a leading of 5 at scale
    // 0.5 is 2 in both places.
    const int leading = static_cast<int>(static_cast<float>(string->Leading) * fLeadingScale);
    const bool wrap = (string->Format & _FESTRING_FORMAT_WORDWRAP) != 0;
    const unsigned int flags = string->Flags, maxWidth = string->MaxWidth, format = string->Format;
    unsigned int colours[4];
    colours[0] = colours[1] = colours[2] = colours[3] = FEngColorToEpolyColor(colour);
    // The width of the first line only; nextLine measures each later line for itself, so that
    // every line is justified separately.
    const float w = GetLineWidth(text, flags, maxWidth, wrap);
    const float h = GetTextHeight(text, leading, flags, maxWidth, wrap);
    float y = CalculateYOffset(format, h);
    float lineStart = CalculateXOffset(format, w);
    float x = lineStart;
    if (!IsTextureLoaded())
        return;
    cached->SetTransform(matrix);
    bool dollarsPlain = false;
    // from must lie past the break or space that ended the line: GetLineWidth would stop at once
    // on a break.
    auto nextLine = [&](const short *from) {
        lineStart = CalculateXOffset(format, GetLineWidth(from, flags, maxWidth, wrap));
        x = lineStart;
        y += Height + static_cast<float>(leading);
    };
    for (int i = 0; text[i]; ++i) {
        const short c = text[i];
        // Drops spaces at the start of a wrapped line, where the pen has not moved yet, so runs of
        // spaces do not indent it.
        if (c == ' ' && wrap && x == lineStart)
            continue;
        if (IsBreak(c)) {
            // A break at the very end starts no further line.
            if (!text[i + 1])
                break;
            nextLine(text + i + 1);
            continue;
        }
        // The space is swallowed by the wrap. With the pen 60 into the line, a limit of 100 and a
        // space and word of 55, 115 is too wide and the word begins the next line.
        if (c == ' ' && maxWidth != 0 && wrap &&
            (x - lineStart) + GetNextWordWidth(text + i, flags) > static_cast<float>(maxWidth)) {
            nextLine(text + i + 1);
            continue;
        }
        if (!FENG_OBJECT_IGNORE_JOY_EVENT_CHARACTERS && c == '$' && !dollarsPlain) {
            // When "$" is not ignored, a doubled one is drawn as a single "$" and makes every
            // later "$" in the string plain.
            if (text[i + 1] == '$') {
                dollarsPlain = true;
                ++i;
            } else {
                float advance = 0.0f;
                const short *next = HandleJoyEventTexture(text + i + 1, x, y, colours, cached, advance);
                x += advance;
                // One less than the next position, as the loop's own step adds it again.
                i = static_cast<int>(next - text) - 1;
                continue;
            }
        }
        const Glyph *g = FindGlyph(ConvertCharacter(static_cast<unsigned short>(c)));
        if (!g)
            continue;
        const short previous = i > 0 ? text[i - 1] : 0;
        const float kern = i > 0 ? static_cast<float>(pFont->GetKern(
                                       g, static_cast<wchar_t>(static_cast<unsigned short>(previous))))
                                 : 0.0f;
        // The kern moves the glyph here and is also part of GetCharacterWidth below: from x 100
        // with kern -2 and advance 10, the glyph is placed from 98 and the pen goes to 108.
        PrintCharacter(g, x + kern, y, colours, cached, nullptr);
        x += GetCharacterWidth(c, previous, flags);
    }
    cached->Render();
}

void FEngFont::RenderString(eView *view, const char *packedText, unsigned int colour,
                            const bMatrix4 *matrix) {
    TextureInfo *texture = Texture.GetTextureInfo();
    if (!texture || !view || !packedText)
        return;
    unsigned short wide[256];
    // Makes the buffer an empty string before the conversion fills it.
    wide[0] = 0;
    Localize::PackedStringToWideString(wide, 256, packedText);
    const short *text = reinterpret_cast<const short *>(wide);
    // b, g, r in the low bytes: halved and turned to r, g, b; alpha kept.
    const unsigned int b = (colour & 0xFF) / 2, g = (colour >> 8 & 0xFF) / 2, r = (colour >> 16 & 0xFF) / 2;
    // For example 0xFF8040C0 has b 0xC0, g 0x40 and r 0x80, and becomes 0xFF602040.
    unsigned int colours[4];
    colours[0] = colours[1] = colours[2] = colours[3] = r | g << 8 | b << 16 | (colour & 0xFF000000u);
    // Centres the text on the origin. As y points up here and glyphs hang down from y, starting at
    // the text height puts the text above the origin.
    float x = -GetLineWidth(text, 0, 0, false) * 0.5f;
    const float y = GetTextHeight(text, 0, 0, 0, false);
    for (int i = 0; text[i]; ++i) {
        const Glyph *gl = FindGlyph(static_cast<unsigned short>(text[i]));
        const short previous = i > 0 ? text[i - 1] : 0;
        if (gl) {
            ePoly poly;
            const float kern = previous
                                   ? static_cast<float>(pFont->GetKern(
                                         gl, static_cast<wchar_t>(static_cast<unsigned short>(previous))))
                                   : 0.0f;
            PrintCharacterInWorld(gl, x + kern, y, colours, nullptr, &poly);
            view->Render(&poly, texture, const_cast<bMatrix4 *>(matrix), 0, 0.0f);
        }
        x += GetCharacterWidth(text[i], previous, 0);
    }
}

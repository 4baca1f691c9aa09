#pragma once
// Bitmap fonts of the front end, loaded from font chunks (0x30201) in
// place: glyph and kern tables behind a 128-byte header, and the name of the
// texture holding the glyph images. Lays out, measures and draws 16-bit
// text. Fonts are found by the hash of their name without a language
// suffix, so a language's font stands in for the default one.

#include "FEng/FEngStandard.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"

#include <cstdint>

struct bChunk;
struct ePoly;
struct FEColor;
class eView;
class FEString;
class FERenderObject;

constexpr uint32_t BCHUNK_FENG_FONT = 0x00030201;

namespace OvurFontOld {

enum FontState {
    FONT_COLOUR = 0,
    FONT_HEIGHT = 1,
    FONT_Z = 2,
    FONT_W = 3,
    FONT_SHAPE = 4,
    FONT_UNDEF = 5,
    FONT_SCALE_X = 6,
    FONT_SCALE_Y = 7,
    FONT_SCALE_U = 8,
    FONT_SCALE_V = 9,
    FONT_FILTER = 10,
    FONT_DEPTHWRITE = 11,
    FONT_DRAWLISTMAX = 12,
    FONT_ANGLE = 13,
    FONT_DANGLE = 14,
    FONT_BLEND = 15,
    FONT_STATEMAX = 24,
};

// 16-byte glyph entries with their own kern lists.
constexpr int32_t FONT_FLAG_GLYPH16 = 0x40000;

struct Glyph {
    uint16_t mUnicode;
    uint8_t mWidth;
    uint8_t mHeight;
    uint16_t mU;
    uint16_t mV;
    int8_t mAdvanceY;
    int8_t mOffsetX;
    int8_t mOffsetY;
    uint8_t mNumKern;
    uint16_t mKernIndex;
    int16_t mAdvanceX; // only in the 16-byte form
};
static_assert(sizeof(Glyph) == 16);

struct FontKern {
    uint16_t mPreviousCode;
    int8_t mKernValue;
    uint8_t mCode;
};
static_assert(sizeof(FontKern) == 4);

struct Font {
    char mSignature[4];
    uint32_t mSize;
    uint16_t mVersion;
    uint16_t mNum;
    int32_t mFlags;
    int8_t mCenterX;
    int8_t mCenterY;
    uint8_t mAscent;
    uint8_t mDescent;
    int32_t mGlyphTbl;
    int32_t mKernTbl;
    int32_t mShape;
    int32_t mStates[FONT_STATEMAX];

    static Font *Create(void *data) { return static_cast<Font *>(data); }
    static void Destroy(Font *) {}
    int EntrySize() const { return (mFlags & FONT_FLAG_GLYPH16) ? 16 : 12; }
    const Glyph *GlyphAt(int i) const {
        return reinterpret_cast<const Glyph *>(reinterpret_cast<const uint8_t *>(this) + mGlyphTbl +
                                               i * EntrySize());
    }
    int32_t KernCount() const;
    const FontKern *Kerns() const {
        return reinterpret_cast<const FontKern *>(reinterpret_cast<const uint8_t *>(this) + mKernTbl + 4);
    }
    // The kern of the glyph after the character `previous`, 0 for none.
    int GetKern(const Glyph *glyph, wchar_t previous) const;
    // The pen advance of a glyph. The 12-byte form has no advance of its
    // own: it advances by its width.
    int Advance(const Glyph *glyph) const {
        return (mFlags & FONT_FLAG_GLYPH16) ? glyph->mAdvanceX : glyph->mWidth;
    }
};
static_assert(sizeof(Font) == 128);

const Glyph *BSearch(wchar_t code, const Glyph *table, unsigned int count, int entrySize);
int findkern16(const Font *font, const Glyph *glyph, wchar_t previous);
int findkern12(const Font *font, const Glyph *glyph, wchar_t previous);

} // namespace OvurFontOld

// Layout settings: line breaks honoured, "$" an ordinary character.
constexpr int FENG_OBJECT_IGNORE_SPECIAL_CHARACTERS = 0;
constexpr int FENG_OBJECT_IGNORE_JOY_EVENT_CHARACTERS = 1;

enum FEStringFormatting : unsigned int {
    _FESTRING_JUSTIFY_HCENTER = 1 << 0,
    _FESTRING_JUSTIFY_HRIGHT = 1 << 1,
    _FESTRING_JUSTIFY_VCENTER = 1 << 2,
    _FESTRING_JUSTIFY_VBOTTOM = 1 << 3,
    _FESTRING_FORMAT_WORDWRAP = 1 << 4,
};

// Offsets in the chunk payload of a font chunk.
constexpr int kFontNameSize = 256;
constexpr int kFontHeaderOffset = 2 * kFontNameSize;

class FEngFont : public bTNode<FEngFont>, public FEngAllocated {
public:
    eTexture Texture;
    OvurFontOld::Font *pFont;
    float mfZValue = 0.0f;
    uint32_t FontHash;
    char *pFontName;
    char *pTextureName;
    float Height;
    float fBaselineOffset;
    float fLeadingScale;
    bChunk *pChunk; // the chunk the font reads in place

    // The chunk must have passed CheckChunk.
    explicit FEngFont(bChunk *chunk);
    ~FEngFont();
    FEngFont(const FEngFont &) = delete;
    FEngFont &operator=(const FEngFont &) = delete;

    // Null when the chunk can be read as a font, else what is wrong with it.
    static const char *CheckChunk(bChunk *chunk);

    const OvurFontOld::Glyph *FindGlyph(unsigned int code) const;
    static unsigned short ConvertCharacter(unsigned short c);
    float GetCharacterWidth(short c, short previous, unsigned int flags) const;
    float GetNextWordWidth(const short *text, unsigned int flags) const;
    float GetLineWidth(const short *text, unsigned int flags, unsigned int maxWidth, bool wrap) const;
    float GetTextWidth(const short *text, unsigned int flags) const;
    float GetHeight() const { return Height; }
    float GetTextHeight(const short *text, int leading, unsigned int flags, unsigned int maxWidth,
                        bool wrap) const;
    int GetNumLines(const short *text, int leading, unsigned int flags, unsigned int maxWidth,
                    bool wrap) const;
    static float CalculateXOffset(unsigned int format, float width);
    static float CalculateYOffset(unsigned int format, float height);

    // A string object's text into its render object, then drawn.
    void RenderString(const FEColor &colour, const short *text, FEString *string, bMatrix4 *matrix,
                      FERenderObject *cached);
    // Packed localised text in the world (names over cars).
    void RenderString(eView *view, const char *packedText, unsigned int colour, const bMatrix4 *matrix);

    void PrintCharacter(const OvurFontOld::Glyph *glyph, float x, float y, unsigned int *colour,
                        FERenderObject *cached, ePoly *poly);
    void PrintCharacterInWorld(const OvurFontOld::Glyph *glyph, float x, float y, unsigned int *colour,
                               FERenderObject *cached, ePoly *poly);
    float PrintSpecialCharacter(TextureInfo *texture, float x, float y, unsigned int *colours,
                                FERenderObject *cached);
    const short *HandleJoyEventTexture(const short *after, float x, float y, unsigned int *colours,
                                       FERenderObject *cached, float &advance);

    bool IsTextureLoaded() const { return Texture.GetTextureInfo() != nullptr; }
};

extern bTList<FEngFont> FEngFonts;

// The newest font of that hash, else the replacement font, else null.
FEngFont *FindFont(unsigned int hash);
int LoaderFEngFont(bChunk *chunk);
int UnloaderFEngFont(bChunk *chunk);

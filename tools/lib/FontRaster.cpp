/*
 * Turns an outline font into the glyph atlas and font record that the chunk writer takes, and
 * supplies two inputs for that work. Rasterise renders the requested characters one by one, packs
 * the bitmaps into rows, then copies them into the atlas while it builds the glyph records, so
 * placement is settled before a pixel is copied. SampleCodes gathers the characters to ask for
 * from text files, and DeriveUpperName searches for a name that gives a known hash. The three
 * share no state.
 */
#include "tools/lib/FontRaster.hpp"

#include "FEng/FEHash.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <map>
#include <unordered_map>

namespace FontRaster {

namespace {

// FT_LOAD_RENDER leaves a finished bitmap in the glyph slot, so no separate render call follows.
// The light target gives one grey byte per pixel, which the pixel copy relies on.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// Releases FreeType on every return path. The face goes before the library, because closing the
// library also destroys the faces it still owns.
struct Face {
    FT_Library Lib = nullptr;
    FT_Face F = nullptr;
    ~Face() {
        if (F)
            FT_Done_Face(F);
        if (Lib)
            FT_Done_FreeType(Lib);
    }
};

// A copy of one rendered glyph. FreeType reuses a face's single glyph slot, so the next load would
// overwrite the pixels.
struct Bitmap {
    uint32_t Code = 0;
    int W = 0, H = 0, Left = 0, Top = 0, Advance = 0;
    std::vector<uint8_t> Pixels;
};

// Rounds FreeType's 26.6 fixed point (64 units to a pixel) to whole pixels, halves upward: 100
// units, about 1.56 pixels, gives 132 >> 6 = 2.
int Round26(FT_Pos v) {
    return static_cast<int>((v + 32) >> 6);
}

int Clamp8(int v) {
    return v < -128 ? -128 : v > 127 ? 127 : v;
}

} // namespace

// A failure in the face, size or width checks leaves `out` untouched; a later one can leave it
// partly filled, so use it only on true.
bool Rasterise(const Request &request, Result &out, std::string &error) {
    Face face;
    if (FT_Init_FreeType(&face.Lib) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(face.Lib, request.FacePath.c_str(), 0, &face.F) != 0) {
        error = "cannot read the font face " + request.FacePath;
        return false;
    }
    if (request.PixelSize < 4 || request.PixelSize > 100 ||
        FT_Set_Pixel_Sizes(face.F, 0, static_cast<FT_UInt>(request.PixelSize)) != 0) {
        error = request.FacePath + " cannot be set to " + std::to_string(request.PixelSize) + " pixels";
        return false;
    }
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296.
    if (request.AtlasWidth < 16 || (request.AtlasWidth & (request.AtlasWidth - 1)) != 0) {
        error = "the atlas width is not a power of two";
        return false;
    }
    const int ascent = Round26(face.F->size->metrics.ascender);
    // FreeType gives the descender as negative below the baseline; the sign is turned so that
    // ascent + descent is the line height.
    const int descent = -Round26(face.F->size->metrics.descender);
    std::vector<uint32_t> codes = request.Codes;
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::vector<Bitmap> glyphs;
    std::map<uint32_t, FT_UInt> indices;
    out = Result();
    for (uint32_t code : codes) {
        // Glyph records hold 16-bit codes. Higher ones are dropped here and are not listed in
        // Missing.
        if (code > 0xFFFF)
            continue;
        const FT_UInt index = FT_Get_Char_Index(face.F, code);
        // Index 0 is the face's missing-glyph image, so the character is reported instead of
        // drawn.
        if (index == 0) {
            out.Missing.push_back(code);
            continue;
        }
        if (FT_Load_Glyph(face.F, index, kLoadFlags) != 0) {
            error = "glyph U+" + std::to_string(code) + " cannot be rendered";
            return false;
        }
        const FT_GlyphSlot slot = face.F->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        Bitmap b;
        b.Code = code;
        b.W = static_cast<int>(bm.width);
        b.H = static_cast<int>(bm.rows);
        b.Left = slot->bitmap_left;
        b.Top = slot->bitmap_top;
        b.Advance = Round26(slot->advance.x);
        // Width and height are stored as single bytes in the glyph record.
        if (b.W > 255 || b.H > 255) {
            error = "a glyph is larger than 255 pixels";
            return false;
        }
        b.Pixels.resize(static_cast<size_t>(b.W) * b.H);
        for (int y = 0; y < b.H; ++y)
            for (int x = 0; x < b.W; ++x) {
                // Source rows lie `pitch` bytes apart, which can be more than the width; the copy
                // is packed to exactly W bytes a row.
                const unsigned char *row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                b.Pixels[static_cast<size_t>(y) * b.W + x] = row[x];
            }
        indices[code] = index;
        glyphs.push_back(std::move(b));
    }
    // Shelves left to right; each image keeps a clear column after it (the
    // game samples one texel past a glyph's width) and a clear row below.
    const int W = request.AtlasWidth;
    // x and y are the next free spot and shelf is the tallest image in the current row. In a
    // 256-wide atlas with x at 250, a padded width of 10 would reach 260, so the row closes and y
    // moves down by shelf.
    int x = 0, y = 0, shelf = 0;
    std::vector<std::pair<int, int>> places;
    for (const Bitmap &b : glyphs) {
        const int w = b.W + 1, h = b.H + 1;
        if (w > W) {
            error = "a glyph is wider than the atlas";
            return false;
        }
        if (x + w > W) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        places.emplace_back(x, y);
        x += w;
        shelf = std::max(shelf, h);
    }
    // Doubles from 16 until the rows fit: 70 used rows give 128.
    int H = 16;
    while (H < y + shelf)
        H *= 2;
    if (H > 1024 || y + shelf > 0xFFFF) {
        error = "the glyphs do not fit a 1024-row atlas";
        return false;
    }
    out.Width = W;
    out.Height = H;
    out.Coverage.assign(static_cast<size_t>(W) * H, 0);
    fontw::Font &font = out.Font;
    font.Name = request.FontName;
    font.TextureName = request.TextureName;
    font.Glyph16 = true;
    font.Ascent = static_cast<uint8_t>(std::clamp(ascent, 0, 255));
    font.Descent = static_cast<uint8_t>(std::clamp(descent, 0, 255));
    font.LineHeight = ascent + descent;
    const bool kerning = FT_HAS_KERNING(face.F);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Bitmap &b = glyphs[i];
        // places runs parallel to glyphs, so neither may be reordered after packing.
        const auto [px, py] = places[i];
        for (int r = 0; r < b.H; ++r)
            std::copy_n(&b.Pixels[static_cast<size_t>(r) * b.W], b.W,
                        &out.Coverage[static_cast<size_t>(py + r) * W + px]);
        fontw::Glyph g;
        g.Unicode = static_cast<uint16_t>(b.Code);
        g.Width = static_cast<uint8_t>(b.W);
        g.Height = static_cast<uint8_t>(b.H);
        g.U = static_cast<uint16_t>(px);
        g.V = static_cast<uint16_t>(py);
        g.OffsetX = static_cast<int8_t>(Clamp8(b.Left));
        // Top counts up from the baseline, while the record counts down from the line top: ascent
        // 12 and Top 9 give 3.
        g.OffsetY = static_cast<int8_t>(Clamp8(ascent - b.Top));
        g.AdvanceX = static_cast<int16_t>(b.Advance);
        // Tries every glyph as the predecessor of this one and stores the pair on the later glyph.
        // Glyphs are in code order, so each list is too; zero values are left out and the list
        // stops at 255, the most its count byte can hold.
        if (kerning)
            for (const Bitmap &prev : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face.F, indices[prev.Code], indices[b.Code], FT_KERNING_DEFAULT, &k) != 0)
                    continue;
                const int value = Round26(k.x);
                if (value != 0 && g.Kerns.size() < 255)
                    g.Kerns.push_back(
                        {static_cast<uint16_t>(prev.Code), static_cast<int8_t>(Clamp8(value)), 0});
            }
        font.Glyphs.push_back(std::move(g));
    }
    return true;
}

namespace {

// Code points of UTF-8 text; a broken sequence is skipped.
void AddCodes(const std::string &text, std::set<uint32_t> &codes) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte announces, or -1 if it cannot start a
        // sequence.
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<size_t>(n) >= text.size()) {
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 84 A2, n is 2 and the mask 0x0F leaves 2; the
        // next bytes make it 0x84, then 0x2122.
        uint32_t code = n == 0 ? c : c & (0x3Fu >> n);
        bool ok = true;
        for (int k = 1; k <= n && ok; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (d & 0xC0) == 0x80;
            code = code << 6 | (d & 0x3F);
        }
        // After a broken sequence only one byte is skipped, so a valid character starting inside
        // it is still found.
        i += ok ? static_cast<size_t>(n) + 1 : 1;
        if (ok && code >= 0x20)
            codes.insert(code);
    }
}

} // namespace

// The set makes the result ascending and free of duplicates. If the directory cannot be opened the
// loop has nothing to visit, and just the fixed characters come back.
std::vector<uint32_t> SampleCodes(const std::string &languages) {
    std::set<uint32_t> codes;
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        codes.insert(c);
    codes.insert(0x2122);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(languages, ec))
        if (e.path().extension() == ".txt")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        AddCodes(all.str(), codes);
    }
    return {codes.begin(), codes.end()};
}

// Returns the first match, which need not be the only name with that hash. One-character tails
// cover one to five added characters in order and each longer tail adds one length, so shorter
// names are found first.
bool DeriveUpperName(const std::string &prefix, uint32_t hash, std::string &out) {
    static const char kSet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    constexpr int kSetSize = sizeof(kSet) - 1;
    const uint32_t start = FEHashUpper(prefix.c_str());
    if (start == hash) {
        out = prefix;
        return true;
    }
    // h(prefix + a + b) = h(prefix + a) * 33^len(b) + v(b): a table of the
    // tails' v meets the heads.
    for (int tail = 1; tail <= 4; ++tail) {
        uint32_t scale = 1;
        for (int i = 0; i < tail; ++i)
            scale *= 33u;
        std::unordered_map<uint32_t, uint32_t> tails;
        uint32_t count = 1;
        for (int i = 0; i < tail; ++i)
            count *= kSetSize;
        tails.reserve(count);
        // The base-37 digits of n pick the characters, lowest digit first: n = 1 with two
        // characters is "BA", v = 66 * 33 + 65 = 2243. spell must decode in the same order.
        for (uint32_t n = 0; n < count; ++n) {
            uint32_t v = 0, m = n;
            for (int i = 0; i < tail; ++i) {
                v = v * 33u + static_cast<uint8_t>(kSet[m % kSetSize]);
                m /= kSetSize;
            }
            // Tails with equal v, such as "AZ" and "B9" (both 2235), are interchangeable for the
            // hash, so keeping the first loses no match.
            tails.emplace(v, n);
        }
        auto spell = [&](uint32_t n, int len) {
            std::string s;
            for (int i = 0; i < len; ++i) {
                s += kSet[n % kSetSize];
                n /= kSetSize;
            }
            return s;
        };
        for (int head = 0; head <= 4; ++head) {
            uint32_t heads = 1;
            for (int i = 0; i < head; ++i)
                heads *= kSetSize;
            for (uint32_t n = 0; n < heads; ++n) {
                const std::string a = spell(n, head);
                const uint32_t h = FEHashUpper((prefix + a).c_str());
                // Unsigned arithmetic wraps modulo 2^32 like the hash, so the difference is
                // exactly the v the tail must have.
                auto it = tails.find(hash - h * scale);
                if (it != tails.end()) {
                    out = prefix + a + spell(it->second, tail);
                    if (FEHashUpper(out.c_str()) == hash)
                        return true;
                }
            }
        }
    }
    return false;
}

} // namespace FontRaster

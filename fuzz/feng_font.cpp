// Front-end font chunks of arbitrary bytes through the chunk loaders: each
// font that is taken measures and lays out texts of every kind (breaks,
// wrapping, kerned pairs, codes it converts, characters it lacks) into a
// render object, and the chunks' unloading leaves no font. Nothing may read
// outside the chunk or write outside the render object's quads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngFont.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Render/LightMaterial.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FontWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

namespace {

constexpr const char *kTexture = "FUZZFONT_TEX";

int Quiet(int, const char *) {
    return 1; // refused fonts are expected: no message flood
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The renderer's textures with the fonts' texture loaded, once.
void Start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    bInitSharedStringPool(40960);
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
    InitFEngMemoryPool();
    InitResourceLoaderTable();
    FERenderObject::Initialize();
    TexturePackSource pack;
    pack.Name = "FUZZFONT";
    pack.Filename = "FUZZFONT.BUN";
    TextureSource t;
    t.Name = kTexture;
    t.Width = t.Height = 64;
    t.Compression = 8;
    t.Image.assign(64 * 64, 1);
    t.Palette.assign(256 * 4, 0x80);
    pack.Textures.push_back(t);
    ChunkWriter w;
    WriteTexturePack(w, pack, nullptr);
    static std::vector<uint8_t> kept = w.Bytes();
    void *block = bMalloc(static_cast<int>(kept.size()), bMemoryAlignmentFlags(128));
    std::memcpy(block, kept.data(), kept.size());
    LoadChunks(static_cast<bChunk *>(block), static_cast<int>(kept.size()), "FUZZFONT.BUN");
}

void Exercise(FEngFont *font, const uint8_t *data, size_t size) {
    static const short kTexts[][16] = {
        {'A', 'V', ' ', 'A', '\n', 'B', '^', 'C', 0},
        {' ', ' ', 'W', 'o', 'r', 'd', ' ', 'w', 'r', 'a', 'p', ' ', 'x', 0},
        {0x99, 0x9C, 0xA0, static_cast<short>(0xFF41), 0x0416, '$', '$', '\r', 0},
        {0},
    };
    FEString s;
    FERenderObject ro(nullptr, nullptr);
    bMatrix4 m = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    FEColor colour(255, 255, 255, 255);
    // Characters of the input, as a text of its own.
    short own[33];
    size_t n = 0;
    for (; n < 32 && 2 * n + 1 < size; ++n)
        own[n] = static_cast<short>(data[2 * n] | data[2 * n + 1] << 8);
    own[n] = 0;
    for (unsigned int format : {0u, 1u | 4u, 2u | 8u | 16u}) {
        s.Format = format;
        s.MaxWidth = format & 16 ? 24 : 0;
        s.Leading = 2;
        for (const short *text :
             {kTexts[0], kTexts[1], kTexts[2], kTexts[3], static_cast<const short *>(own)}) {
            font->GetTextWidth(text, 0);
            font->GetNumLines(text, 2, 0, 24, true);
            font->GetTextHeight(text, 0, 0, 0, false);
            font->RenderString(colour, text, &s, &m, &ro);
            Check(ro.mPolyCount < 4096);
            ro.Clear();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(Quiet);
    Start();
    // Bundles are read into 128-byte aligned blocks.
    const int n = static_cast<int>(size);
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(128));
    if (size)
        std::memcpy(block, data, size);
    bChunk *chunks = static_cast<bChunk *>(block);
    const bool verified = bVerifyChunks(block, n, nullptr, nullptr, nullptr);
    LoadChunks(chunks, n, "FUZZ.BUN");
    for (FEngFont *f = FEngFonts.GetHead(); f != FEngFonts.EndOfList(); f = f->GetNext()) {
        FindFont(f->FontHash);
        Exercise(f, data, size);
    }
    // What the loaders wrote in place stays inside their records: the file's
    // check passes again when it is unloaded.
    Check(!verified || bVerifyChunks(block, n, nullptr, nullptr, nullptr));
    UnloadChunks(chunks, n, "FUZZ.BUN");
    Check(FEngFonts.IsEmpty());
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // The 16-byte form with kerns, and the 12-byte form with a shared list.
    for (bool glyph16 : {true, false}) {
        fontw::Font f;
        f.Name = glyph16 ? "FUZZ_FRENCH" : "FUZZ12";
        f.TextureName = kTexture;
        f.Glyph16 = glyph16;
        f.LineHeight = 12;
        int u = 0;
        for (uint16_t c : {uint16_t(' '), uint16_t('$'), uint16_t('A'), uint16_t('B'), uint16_t('V'),
                           uint16_t('a'), uint16_t('d'), uint16_t('o'), uint16_t('r'), uint16_t('w'),
                           uint16_t(0x2122), uint16_t(0x0416)}) {
            fontw::Glyph g;
            g.Unicode = c;
            g.Width = static_cast<uint8_t>(c == 'V' ? 3 : 6);
            g.Height = 10;
            g.U = static_cast<uint16_t>(u);
            g.AdvanceX = 7;
            if (c == 'V')
                g.Kerns.push_back({'A', -2, 0});
            f.Glyphs.push_back(g);
            u += 7;
        }
        if (!glyph16)
            f.SharedKerns.push_back({'A', -1, 'V'});
        ChunkWriter w;
        fontw::AddFontChunk(w, f);
        add(w.Bytes().data(), w.Bytes().size());
    }
    TwAddKeptInputs("feng_font", add);
}

// The front-end renderer into the renderer's front-end queue, each beside
// the reference it is judged against in one run:
// - a clean 60-glyph string drawn again from its cache against laying it
//   out and drawing it dirty (goal: at most 0.6x);
// - word-wrapped layout of a 1,000-character text into a render object
//   (goal: at least 5 million characters a second);
// - 300 clean images through cFEngRender against the renderer's own
//   FERender of the same 300 quads prebuilt (goal: at most 1.5x).
#include "FEng/FEHash.hpp"
#include "FrontEndBench.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FERenderObject.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FEngRender.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FontWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Strings refer to the font by the hash of this name, so the name given at loading and the one
// hashed in String60 must be the same.
constexpr const char *kFont = "BENCHFONT";
// Has to come first in the texture list given to LoadMonospacedFont, which puts the font's glyphs
// on the first texture.
constexpr const char *kTexture = "BENCHFONT_TEX";
constexpr int kFlushEvery = 32;

// The renderer's queue on player 1's target, frame memory for its packets;
// the font's texture and one image texture loaded.
void Start() {
    // Every benchmark calls Start, and may be entered more than once, so the guard keeps the frame
    // buffers and the font from being set up twice.
    static bool started = false;
    if (started)
        return;
    started = true;
    benchfe::StartDrawing();
    benchfe::LoadMonospacedFont("BENCH", "BENCH.BUN", {kTexture, "BENCH_IMAGE"}, kFont, true);
}

// The queue is emptied as a frame empties it, every few passes in every
// benchmark alike.
void Flush(int64_t pass) {
    // Flushes on passes 31, 63, 95 and so on, which spreads the cost over 32 passes. Frame memory
    // has to hold the packets of 32 passes: for 300 quads a pass, that is 9,600 quads.
    if (pass % kFlushEvery == kFlushEvery - 1)
        benchfe::FlushFrame();
}

// Returns n characters and a terminating zero, so 60 gives 61 entries. With `words` the
// 34-character phrase repeats, and its trailing space keeps "wrap" from joining the next "AVo";
// without it the letters A to Z repeat with no place to wrap.
std::vector<short> Text(size_t n, bool words) {
    static const char kWords[] = "AVo rapid text of words that wrap ";
    std::vector<short> t;
    for (size_t i = 0; i < n; ++i)
        t.push_back(static_cast<short>(words ? kWords[i % (sizeof(kWords) - 1)] : 'A' + i % 26));
    t.push_back(0);
    return t;
}

std::unique_ptr<FEString> String60() {
    auto s = std::make_unique<FEString>();
    s->SetDataSize(sizeof(FEObjData));
    // Zeroed after SetDataSize has made the block, so fields not set below are zero and not
    // leftover memory.
    std::memset(s->pData, 0, s->DataSize);
    FEObjData *d = s->GetObjData();
    d->Col = FEColor(255, 255, 255, 255);
    d->Size = {1, 1, 1};
    d->Rot = {0, 0, 0, 1};
    d->Pos = {-200, 0, 1};
    s->Handle = FEHashUpper(kFont);
    s->Flags |= FEString::FF_GameText;
    s->SetString(Text(60, true).data());
    return s;
}

void BM_StringCleanFromCache(benchmark::State &state) {
    Start();
    auto s = String60();
    // The first draw lays the string out and fills the cache before timing starts, so the loop
    // measures only clean draws.
    cFEngRender::mInstance->RenderObject(s.get());
    int64_t pass = 0;
    for (auto _ : state) {
        cFEngRender::mInstance->RenderObject(s.get());
        Flush(pass++);
    }
    // Reads 0 when nothing was cached, which would show that the loop did not measure the cached
    // path.
    state.counters["glyphs"] = static_cast<double>(s->Cached ? s->Cached->mPolyCount : 0);
    // Done while the string still exists; it is destroyed when the function returns.
    cFEngRender::mInstance->RemoveCachedRender(s.get());
}
BENCHMARK(BM_StringCleanFromCache);

void BM_StringDirtyLayoutReference(benchmark::State &state) {
    Start();
    auto s = String60();
    int64_t pass = 0;
    for (auto _ : state) {
        // Set again on every pass, so each draw repeats the layout even if the one before cleared
        // the flag.
        s->Flags |= FF_Dirty;
        cFEngRender::mInstance->RenderObject(s.get());
        Flush(pass++);
    }
    cFEngRender::mInstance->RemoveCachedRender(s.get());
}
BENCHMARK(BM_StringDirtyLayoutReference);

void BM_WrappedLayout1000(benchmark::State &state) {
    Start();
    FEngFont *font = FindFont(FEHashUpper(kFont));
    auto s = String60();
    s->Format = _FESTRING_FORMAT_WORDWRAP | _FESTRING_JUSTIFY_HCENTER;
    // The test font advances 8 units a glyph, so before kerning a line holds at most 37 characters
    // (37 x 8 = 296).
    s->MaxWidth = 300;
    const std::vector<short> text = Text(1000, true);
    FERenderObject ro(s.get(), font->Texture.GetTextureInfo());
    // Identity with a translation of 320 in x, held in the last row.
    bMatrix4 m = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(320, 0, 0, 1)};
    int64_t pass = 0;
    for (auto _ : state) {
        // Empties the render object first, so polygons of earlier passes do not pile up in it.
        ro.Clear();
        // The 1,000 characters come from `text`; the string object supplies the format and width,
        // not its own 60 characters.
        font->RenderString(s->GetObjData()->Col, text.data(), s.get(), &m, &ro);
        Flush(pass++);
    }
    state.counters["lines"] = font->GetNumLines(text.data(), 0, 0, 300, true);
    // 1,000 characters a pass, the terminator not counted, so the reported items per second are
    // characters per second.
    state.SetItemsProcessed(state.iterations() * 1000);
    ro.Clear();
}
BENCHMARK(BM_WrappedLayout1000);

std::vector<std::unique_ptr<FEImage>> Images300() {
    std::vector<std::unique_ptr<FEImage>> images;
    for (int i = 0; i < 300; ++i) {
        auto image = std::make_unique<FEImage>();
        image->SetDataSize(sizeof(FEImageData));
        std::memset(image->pData, 0, image->DataSize);
        auto *d = reinterpret_cast<FEImageData *>(image->pData);
        d->Col = FEColor(255, 255, 255, 255);
        d->Size = {20, 20, 1};
        d->Rot = {0, 0, 0, 1};
        // A grid of 20 columns and 15 rows, 30 units apart. Image 21 is in column 1 of row 1: x =
        // 30 - 300 = -270, y = 30 - 220 = -190.
        d->Pos = {static_cast<float>(i % 20 * 30 - 300), static_cast<float>(i / 20 * 30 - 220), 1};
        d->LowerRight = {1, 1};
        image->Handle = bStringHash("BENCH_IMAGE");
        images.push_back(std::move(image));
    }
    return images;
}

void BM_Images300Clean(benchmark::State &state) {
    Start();
    auto images = Images300();
    // Draws each image once untimed, so the loop below meets them clean.
    for (auto &i : images)
        cFEngRender::mInstance->RenderObject(i.get());
    int64_t pass = 0;
    for (auto _ : state) {
        cFEngRender::mInstance->PrepForPackage(nullptr);
        for (auto &i : images)
            cFEngRender::mInstance->AddToRenderList(i.get());
        Flush(pass++);
    }
    for (auto &i : images)
        cFEngRender::mInstance->RemoveCachedRender(i.get());
}
BENCHMARK(BM_Images300Clean);

void BM_Images300FERenderReference(benchmark::State &state) {
    Start();
    TextureInfo *texture = GetTextureInfo(bStringHash("BENCH_IMAGE"), 0, 0);
    std::vector<ePoly> quads(300);
    for (int i = 0; i < 300; ++i) {
        // The same 20 by 15 grid, measured from the quad's first corner: quad 21 starts at (40,
        // 40) and its opposite corner is (60, 60).
        const float x = static_cast<float>(i % 20 * 30 + 10), y = static_cast<float>(i / 20 * 30 + 10);
        const float c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            quads[i].Vertices[k] = bVector3(x + c[k][0] * 20, y + c[k][1] * 20, 1.0f);
            std::memset(quads[i].Colours[k], 0x7F, 4);
        }
        quads[i].Flailer = 1;
    }
    View *view = View::GetView(EVIEW_FLAILER);
    int64_t pass = 0;
    for (auto _ : state) {
        // Only submission is timed. FERender gets pointers into `quads`, which is sized once and
        // never grows, so they stay valid through the loop.
        for (ePoly &q : quads)
            view->FERender(&q, texture, 0);
        Flush(pass++);
    }
}
BENCHMARK(BM_Images300FERenderReference);

} // namespace

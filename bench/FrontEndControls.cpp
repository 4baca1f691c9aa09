// Front-end controls: array-scroller moves in a 4 x 3 window of a 100-datum
// list, one that only moves the highlight beside one that scrolls the
// window (every slot redrawn); and typing 155 characters into a text box
// whose window follows the cursor, beside copying the same characters into
// a buffer with the window worked out once per character by a plain loop.
#include "FEng/FEHash.hpp"
#include "FrontEndBench.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Frontend/MenuScreens/Common/feKeyboardInput.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/FontWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *kPkg = "Controls.fng";
constexpr int kTyped = 155;
constexpr int kBoxWidth = 360;

// An 8-unit font, a package of twelve slots and a text field, pushed into
// an engine with the game's host.
struct Front {
    cFEngGameInterface host;
    FEngine engine;
    cFEng feng;
    std::vector<uint32_t> chunk;

    Front() {
        FrontEndPicture::Start();
        benchfe::LoadMonospacedFont("CONTROLS", "CONTROLS.BUN", {"CONTROLS_FONT"}, "FONT_BODY", false);

        std::vector<std::string> l = {"package Controls.fng", "resource 0 Font 0 C:\\Fonts\\FONT_BODY.ffn"};
        for (int i = 1; i <= 12; ++i) {
            l.push_back("object String SLOT" + std::to_string(i) + " flags button resource 0");
            l.push_back("  data Color 255 255 255 255");
            l.push_back("  data Position " + std::to_string((i - 1) % 4 * 100) + " " +
                        std::to_string((i - 1) / 4 * 40) + " 1");
            l.push_back("  data Size 1 1 1");
            l.push_back("  text \"\"");
            for (const char *s : {"INIT", "HIGHLIGHT", "UNHIGHLIGHT", "GREY"}) {
                l.push_back(std::string("  script ") + s + " length 10");
                l.push_back("  endscript");
            }
            l.push_back("endobject");
        }
        l.push_back("object String FIELD resource 0");
        l.push_back("  data Color 255 255 255 255");
        l.push_back("  data Size 1 1 1");
        l.push_back("  text \"\"");
        l.push_back("  maxwidth " + std::to_string(kBoxWidth));
        l.push_back("endobject");
        l.push_back("object Image CURSOR");
        l.push_back("  data Color 255 255 255 255");
        l.push_back("  data Size 2 16 1");
        l.push_back("endobject");
        fng::Package pkg;
        std::string error;
        std::vector<uint8_t> out;
        if (!fng::ReadPackageDescription(l, 1, pkg, error) || !fng::WritePackageChunk(pkg, false, out, error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
        chunk.resize((out.size() + 3) / 4);
        std::memcpy(chunk.data(), out.data(), out.size());
        FEPackageManager::LoaderFEngPackage(reinterpret_cast<bChunk *>(chunk.data()));
        engine.pInterface = &host;
        host.pEngine = &engine;
        feng.mpEngine = &engine;
        engine.PushPackage(kPkg, 0, 0xFF, false);
    }
};

Front &TheFront() {
    static Front *f = new Front();
    return *f;
}

struct Scroller {
    ArrayScroller s{kPkg, 4, 3, true, false, true};
    Scroller() {
        for (int i = 1; i <= 12; ++i)
            s.AddSlot(new StringArraySlot(
                FE::Object::FindObject(kPkg, FEHashUpper(("SLOT" + std::to_string(i)).c_str()))));
        for (int i = 0; i < 100; ++i)
            s.AddDatum(
                new StringArrayDatum(0, static_cast<unsigned>(i), ("ITEM " + std::to_string(i)).c_str()));
    }
};

// Left and right inside one row: only the highlight moves.
void BM_ArrayScrollerHighlightMove(benchmark::State &state) {
    TheFront();
    Scroller sc;
    sc.s.SetInitialPosition(5, 0);
    bool right = true;
    for (auto _ : state) {
        if (right)
            sc.s.ScrollRight();
        else
            sc.s.ScrollLeft();
        right = !right;
    }
    state.counters["slots"] = sc.s.GetLastSlotsUpdated();
}
BENCHMARK(BM_ArrayScrollerHighlightMove);

// Down from the window's last row (the window moves a row and every slot is
// redrawn), back to the top of the list unmeasured every 22 rows.
void BM_ArrayScrollerScrollingMove(benchmark::State &state) {
    TheFront();
    Scroller sc;
    sc.s.SetInitialPosition(9, 0);
    for (auto _ : state) {
        sc.s.ScrollDown();
        if (sc.s.GetIndex(sc.s.GetCurrentDatum()) >= 97) {
            state.PauseTiming();
            sc.s.SetInitialPosition(9, 0);
            state.ResumeTiming();
        }
    }
    state.counters["slots"] = sc.s.GetLastSlotsUpdated();
}
BENCHMARK(BM_ArrayScrollerScrollingMove);

// 155 characters typed into the field, the window following the cursor.
void BM_TextBoxTyping(benchmark::State &state) {
    Front &f = TheFront();
    FEPackage *pkg = f.feng.FindPackage(kPkg);
    for (auto _ : state) {
        gKeyboardManager.BeginInputCapturing(kTyped, MODE_ALL_KEYS, pkg, FEHashUpper("FIELD"),
                                             FEHashUpper("CURSOR"), "");
        for (int i = 0; i < kTyped; ++i)
            gKeyboardManager.NotifyChar('a' + i % 26);
        benchmark::DoNotOptimize(gKeyboardManager.GetWideString()[kTyped - 1]);
        gKeyboardManager.AcceptInput();
    }
    // The accepted texts' game messages wait for an engine pass that never comes.
    f.engine.MsgQ.Purge();
}
BENCHMARK(BM_TextBoxTyping);

// The same characters into a buffer; after each one a plain loop finds the
// first visible character (the text's end that fits the width).
void BM_PlainTyping(benchmark::State &state) {
    Front &f = TheFront();
    const FEngFont *font = FindFont(FEHashUpper("FONT_BODY"));
    FEString *field = FE::String::FindString(kPkg, FEHashUpper("FIELD"));
    for (auto _ : state) {
        short text[FEKeyboardInput::kTextCapacity] = {};
        int start = 0;
        for (int i = 0; i < kTyped; ++i) {
            text[i] = static_cast<short>('a' + i % 26);
            float width = 0;
            start = i + 1;
            while (start > 0) {
                const float w = font->GetCharacterWidth(text[start - 1], start > 1 ? text[start - 2] : 0, 0);
                if (width + w > kBoxWidth)
                    break;
                width += w;
                --start;
            }
            field->SetString(text + start);
        }
        benchmark::DoNotOptimize(start);
    }
    (void)f;
}
BENCHMARK(BM_PlainTyping);

} // namespace

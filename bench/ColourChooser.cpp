// The colour chooser's palette: rebuilding the 126 swatches of the sample
// paint screen ("FePaint.fng", from TW_SOURCE_DIR) for a new hue, the
// cursor put on the swatch nearest a saturation and brightness, as a hue
// bar move does (goal: at least 50,000 a second). The hue parts carry no
// colour of their own here (no car part pack): the conversions and the
// swatches' writes are the same for any hue.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FrontEndBench.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Nokra/bChunk.hpp"
#include "tools/lib/FngWriter.hpp"

namespace {

constexpr const char *kPackage = "FePaint.fng";

std::vector<std::string> PackageLines(const std::string &file) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/frontend/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A chooser whose previews do nothing, over the package's swatches.
class Chooser : public FeColourChooser {
public:
    explicit Chooser(ScreenConstructorData *data)
        : FeColourChooser(data, CARSLOTID_BODY_PAINT_SWATCH, CARSLOTID_BODY_PAINT_GROUP, 0) {}
    void UpdatePreviewColour() override {}
};

void BM_PaletteRebuildForANewHue(benchmark::State &state) {
    static benchfe::PackageHost host;
    std::string error;
    const std::vector<std::string> lines = PackageLines("FePaint.fng.txt");
    if (lines.empty() || !benchfe::ServeAndPush(&host, kPackage, lines, error)) {
        state.SkipWithError(("the sample package did not load (set TW_SOURCE_DIR): " + error).c_str());
        return;
    }
    ScreenConstructorData data{kPackage, nullptr, 0};
    Chooser chooser(&data);
    if (chooser.GetNumData() != FeColourChooser::kSwatches || !chooser.GetSlotAt(0) ||
        !chooser.GetSlotAt(0)->GetFEngObject()) {
        state.SkipWithError("the package's swatches are not found");
        return;
    }
    for (int i = 0; i < FeColourChooser::kMaxHues; ++i)
        chooser.mHues[i] = new PaintSelectablePart(DBCarPart{}, CARSLOTID_BODY_PAINT_SWATCH);
    chooser.mNumHues = FeColourChooser::kMaxHues;
    int hue = 0;
    for (auto _ : state) {
        chooser.BuildSVPalette(hue, nullptr, 0.5f, 0.5f);
        hue = (hue + 1) % FeColourChooser::kMaxHues;
        benchmark::DoNotOptimize(chooser.GetPaletteIndex());
    }
    state.counters["palettes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaletteRebuildForANewHue);

} // namespace

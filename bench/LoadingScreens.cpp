// Loading screens: a front-end pass (engine update and screen tick) with
// the tips screen up beside the same package bound to a plain menu screen
// (counter "ratio"); and destroying a loading screen whose texture bundle
// is still loading beside loading that bundle (counter "ratio"). The sample
// packages come from TW_SOURCE_DIR, the bundle from TW_BUILD_DIR.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/ModelPicture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the text description of a package line by line, parses it and writes it out as a binary
// chunk, returned in 32-bit words so that the data is aligned for a bChunk pointer. A missing or
// empty file leaves no lines and sets ok to false, as does a failed parse or write. The callers
// hand the loader a pointer into the returned vector, so it has to live until the package has been
// unloaded with that same pointer.
std::vector<uint32_t> PackageChunk(const std::string &file, bool *ok) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/frontend/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    fng::Package pkg;
    std::string error;
    std::vector<uint8_t> bytes;
    *ok = !lines.empty() && fng::ReadPackageDescription(lines, 1, pkg, error) &&
          fng::WritePackageChunk(pkg, false, bytes, error);
    // Rounds up to whole words: 10 bytes give (10 + 3) / 4 = 3 words, and the two bytes left over
    // stay zero.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    if (!bytes.empty())
        std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Wires up the least front end that can run a pass. The engine calls out through host, while host
// and feng point back at the engine. These are addresses of members, so a FrontEnd must stay where
// it was built and not be copied or moved.
struct FrontEnd {
    // The members are constructed before this body runs, so the memory pool and the package
    // manager are set up only after engine, host, feng and root exist.
    FrontEnd() {
        InitFEngMemoryPool();
        FEPackageManager::Init();
        engine.pInterface = &host;
        host.pEngine = &engine;
        feng.mpEngine = &engine;
    }
    FEngine engine;
    cFEngGameInterface host;
    cFEng feng;
    FEManager root;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Pushes the package once and then swaps only the screen pointer in its record, so that the two
// timings differ by the work of the screen and not by that of the package.
void BM_PassWithTheTipsScreen(benchmark::State &state) {
    FrontEnd fe;
    bool ok = false;
    std::vector<uint32_t> chunk = PackageChunk("Loading_Tips.fng.txt", &ok);
    if (!ok || FEPackageManager::LoaderFEngPackage(reinterpret_cast<bChunk *>(chunk.data())) != 1) {
        state.SkipWithError("the sample package did not load (set TW_SOURCE_DIR)");
        return;
    }
    LoadingScreenBase::sbBundleMissing = true;
    SetLoadingScreenPackageName("Loading_Tips.fng");
    fe.feng.PushNoControlPackage("Loading_Tips.fng", 105, 12);
    ServiceResourceLoading(); // the tip's pictures are in
    // The screen hangs off the package's record, so it can be fetched only after the push. Either
    // pointer may be null, and then nothing is measured.
    FEPackageData *data = FEPackageManager::mInstance->FindFEPackageData("Loading_Tips.fng");
    MenuScreen *tips = data ? data->pScreen : nullptr;
    if (!tips || !LoadingTips::sLoadingTips) {
        state.SkipWithError("no tips screen");
        return;
    }
    // The plain screen is given the same file name and the same package as the tips screen, so the
    // engine has equal content to update in both rounds.
    ScreenConstructorData plainData;
    plainData.PackageFilename = "Loading_Tips.fng";
    plainData.pPackage = tips->GetPackage();
    MenuScreen plain(&plainData);
    const int passes = 64;
    double withTips = 0, withPlain = 0;
    for (auto _ : state) {
        // Both rounds run within each iteration, so a change in the machine's speed during the run
        // touches both sums. The benchmark's own time therefore covers 2 * 64 = 128 passes, and
        // the counters have to be read for the separate figures.
        for (int round = 0; round < 2; ++round) {
            data->pScreen = round == 0 ? tips : &plain;
            const auto t0 = Clock::now();
            for (int i = 0; i < passes; ++i) {
                fe.engine.Update(20, 0);
                FEPackageManager::Tick();
            }
            (round == 0 ? withTips : withPlain) += Seconds(Clock::now() - t0);
        }
    }
    // The record gets its own screen back before the pop, because plain is a local object that
    // ends with this function and must not be left in the record.
    data->pScreen = tips;
    state.counters["ratio"] = withPlain > 0 ? withTips / withPlain : 0;
    // Microseconds for one pass: 0.0064 s summed over 10 iterations of 64 passes gives 6400 / 640
    // = 10.
    state.counters["tips_pass_us"] = withTips * 1e6 / (static_cast<double>(state.iterations()) * passes);
    state.counters["plain_pass_us"] = withPlain * 1e6 / (static_cast<double>(state.iterations()) * passes);
    fe.feng.PopNoControlPackage("Loading_Tips.fng");
    ServiceResourceLoading();
    // The unload needs the pointer that was loaded, and it comes after the pop so that the package
    // is no longer on show when its chunk is taken out.
    FEPackageManager::UnloaderFEngPackage(reinterpret_cast<bChunk *>(chunk.data()));
}
BENCHMARK(BM_PassWithTheTipsScreen)->Unit(benchmark::kMicrosecond);

// Each iteration times two stretches by hand, the bundle's load and the deletion of a screen, and
// leaves the set-up between them out of both sums. The benchmark's own time covers the whole
// iteration, so the comparison lies in the counters.
void BM_DestroyingAScreenWhoseBundleLoads(benchmark::State &state) {
    const char *build = std::getenv("TW_BUILD_DIR");
    const std::string path = std::string(build ? build : ".") + "/bundles/GLOBAL/LOADINGTEXTURES.BUN";
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FrontEnd fe;
    bool ok = false;
    std::vector<uint32_t> chunk = PackageChunk("Loading.fng.txt", &ok);
    // The bytes read above only show that the bundle exists and give its size. The timed part
    // reads the file again in each iteration.
    if (bytes.empty() || !ok ||
        FEPackageManager::LoaderFEngPackage(reinterpret_cast<bChunk *>(chunk.data())) != 1) {
        state.SkipWithError("the sample bundle or package is missing (set TW_BUILD_DIR and TW_SOURCE_DIR)");
        return;
    }
    ModelPicture::Start();
    LoadingScreenBase::sbBundleMissing = false;
    SetLoadingScreenPackageName("Loading.fng");
    double load = 0, destroy = 0;
    for (auto _ : state) {
        // The bundle's load: its bytes read into the arena and its chunks
        // handed to their loaders (then taken out again).
        auto t0 = Clock::now();
        std::ifstream file(path, std::ios::binary);
        const int size = static_cast<int>(bytes.size());
        void *data = bMalloc(size, bMemoryAlignmentFlags(128));
        file.read(static_cast<char *>(data), size);
        LoadChunks(static_cast<bChunk *>(data), size, path.c_str());
        load += Seconds(Clock::now() - t0);
        // The chunks are taken out with the same pointer and size before the block is freed, since
        // the loaders were handed data inside it.
        UnloadChunks(static_cast<bChunk *>(data), size, path.c_str());
        bFree(data);
        // A screen whose bundle's read is still in flight goes.
        ResourceFile *pending = LoadResourceFile("BENCH.BUN", RESOURCE_FILE_TRACK, RESOURCE_FLAG_MOVABLE,
                                                 LoadingScreenBase::BundleLoaderCallback, nullptr, 0, 0);
        // The transfer count is set by hand, so the file counts as still being read without
        // depending on the speed of a disk. The callback at the end of the iteration finishes this
        // transfer.
        pending->FileTransfersInProgress = 1;
        // Both statics are set before the push, so that the screen it creates meets a bundle whose
        // load is already under way.
        LoadingScreenBase::spBundle = pending;
        LoadingScreenBase::sbLoadingBundle = true;
        fe.feng.PushNoControlPackage("Loading.fng", 105, 9);
        FEPackageData *record = FEPackageManager::mInstance->FindFEPackageData("Loading.fng");
        MenuScreen *screen = record ? record->pScreen : nullptr;
        if (!screen) {
            state.SkipWithError("no loading screen");
            return;
        }
        // The screen's own destruction (its package goes afterwards).
        record->pScreen = nullptr;
        t0 = Clock::now();
        // Only the deletion is timed. The record's pointer was cleared beforehand, so the pop that
        // follows cannot reach the deleted screen.
        delete screen;
        destroy += Seconds(Clock::now() - t0);
        fe.feng.PopNoControlPackage("Loading.fng");
        // Ends the pretended transfer, then services loading until spBundle is null again. Without
        // this the next iteration would overwrite a bundle that is still pending.
        ResourceFile::FileTransferCallback(pending, 0);
        while (LoadingScreenBase::spBundle)
            ServiceResourceLoading();
    }
    // Below 1 means that destroying the screen costs less than loading the bundle. A screen that
    // waited for its bundle would push the figure up.
    state.counters["ratio"] = load > 0 ? destroy / load : 0;
    state.counters["load_us"] = load * 1e6 / static_cast<double>(state.iterations());
    state.counters["destroy_us"] = destroy * 1e6 / static_cast<double>(state.iterations());
    FEPackageManager::UnloaderFEngPackage(reinterpret_cast<bChunk *>(chunk.data()));
}
BENCHMARK(BM_DestroyingAScreenWhoseBundleLoads)->Unit(benchmark::kMicrosecond);

} // namespace

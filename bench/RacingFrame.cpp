// A racing frame through every step of the frame display with the other
// subsystems' stand-ins, the mirror shown, and 500 copies of the sample
// disc's model drawn by a world-pass module, against the same frame
// without the models, apart and in one run. Reads the built disc's
// GLOBALA.BUN (TW_BUILD_DIR, or the working directory). Then the frame with
// the heads-up display's package of a one-player race up in the front-end
// layer (its bundle and pictures from the built disc), showing what a grip
// race of four shows (the display's elements made over the package and the
// race mode's mask set on them), against the same frame with the front-end
// layer empty (goal: at most 1.2 times).
//
// The frames timed go through MeasuredFrame, the ones that settle the
// frame first do not: callgrind's --toggle-collect='*MeasuredFrame*' counts
// the instructions of the timed frames alone (divide by the calls).

#include "Camera/Camera.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Support/HudRaceSupport.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Support/MirrorHud.hpp"
#include "Host/display/Display.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

eModel *gModel = nullptr;
int gCopies = 0;

void DrawCopies(View *view) {
    if (!gModel || !view || view->GetID() != EVIEW_PLAYER1)
        return;
    for (int i = 0; i < gCopies; ++i) {
        auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
        if (!m)
            return;
        const float x = static_cast<float>(i % 25 - 12) * 6.0f, z = 20.0f + static_cast<float>(i / 25) * 8.0f;
        *m = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, 0, z, 1)};
        view->Render(gModel, m, nullptr, 0, nullptr, nullptr, nullptr);
    }
}

// One timed frame.
[[gnu::noinline]] void MeasuredFrame() {
    eDisplayFrame();
    eWaitUntilRenderingDone();
}

bool Start() {
    static int started = 0;
    if (started)
        return started > 0;
    started = -1;
    std::string skipped, error;
    if (!ModelPicture::LoadGlobalBundle(&skipped, &error))
        return false;
    ModelPicture::Start();
    epInitViews();
    eInitViewOverlays();
    Host::Display::SetHeadless(true);
    eAllocateFrameMallocBuffers(4 * 1024 * 1024, 0);
    static eModel model;
    model.Init(bStringHash("SAMPLE_MODEL"));
    if (!model.GetSolid())
        return false;
    gModel = &model;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    ViewMode::TweakerViewMode = EVIEWMODE_ONE_RVM;
    // The first local player's display shows the mirror.
    static TestSupport::MirrorPlayer mirror;
    mirror.Show(true);
    CameraParams &key = Player1Camera.GetCurrentKey();
    eCreateLookAtMatrix(&key.Matrix, bVector3(0.0f, 6.0f, -6.0f), bVector3(0.0f, 0.0f, 60.0f),
                        bVector3(0.0f, 1.0f, 0.0f));
    key.Position = bVector3(0.0f, 6.0f, -6.0f);
    key.NearZ = 0.5f, key.FarZ = 1000.0f, key.FieldOfView = 0x4000;
    Player1RVMCamera.GetCurrentKey() = key;
    WorldModelsHook = DrawCopies;
    started = 1;
    return true;
}

void RacingFrame(benchmark::State &state, int copies) {
    if (!Start()) {
        state.SkipWithError("the sample disc's GLOBALA.BUN did not load (set TW_BUILD_DIR)");
        return;
    }
    gCopies = copies;
    for (int i = 0; i < 3; ++i)
        eDisplayFrame();
    FrameMallocFailed = 0;
    for (auto _ : state)
        MeasuredFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    state.SetItemsProcessed(state.iterations());
}

void BM_RacingFrame500Models(benchmark::State &state) {
    RacingFrame(state, 500);
}
BENCHMARK(BM_RacingFrame500Models)->Unit(benchmark::kMillisecond);

void BM_RacingFrameNoModels(benchmark::State &state) {
    RacingFrame(state, 0);
}
BENCHMARK(BM_RacingFrameNoModels)->Unit(benchmark::kMillisecond);

// The frame with the models as a fast car sees it: the speed smear at full
// strength. The car above stands still, and below the smear's least speed its
// sprites only clear the frame's alpha.
void BM_RacingFrame500ModelsSmearing(benchmark::State &state) {
    const float kept = SmearAlphaScale;
    SmearAlphaScale = 1.0f;
    RacingFrame(state, 500);
    SmearAlphaScale = kept;
}
BENCHMARK(BM_RacingFrame500ModelsSmearing)->Unit(benchmark::kMillisecond);

// Both frames in one run, a frame of each in turn: their times per frame and
// the ratio of the frame with the models to the one without (load that
// comes and goes touches both alike).
void BM_RacingFrameModelsRatio(benchmark::State &state) {
    if (!Start()) {
        state.SkipWithError("the sample disc's GLOBALA.BUN did not load (set TW_BUILD_DIR)");
        return;
    }
    for (int copies : {500, 0, 500, 0}) {
        gCopies = copies;
        eDisplayFrame();
    }
    FrameMallocFailed = 0;
    double with = 0, without = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        gCopies = 500;
        const Clock::time_point a = Clock::now();
        MeasuredFrame();
        const Clock::time_point b = Clock::now();
        gCopies = 0;
        MeasuredFrame();
        const Clock::time_point c = Clock::now();
        with += std::chrono::duration<double, std::milli>(b - a).count();
        without += std::chrono::duration<double, std::milli>(c - b).count();
    }
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms_500_models"] = with / frames;
    state.counters["ms_no_models"] = without / frames;
    state.counters["ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_RacingFrameModelsRatio)->Unit(benchmark::kMillisecond);

// The display's bundle and pictures loaded and its package pushed over the
// race, at the display's priority.
bool HudUp(std::string *error) {
    static int up = 0;
    if (up)
        return up > 0;
    up = -1;
    FEManager::Init();
    const char *build = std::getenv("TW_BUILD_DIR");
    const std::string dir = std::string(build ? build : ".") + "/bundles/GLOBAL/";
    std::string skipped;
    for (const char *file : {"HUD_INGAMESINGLERACE.BUN", "HUDTEXRACE.BIN"})
        if (!ModelPicture::LoadBundle(dir + file, &skipped, error))
            return false;
    cFEng::mInstance->PushNoControlPackage("HUD_SingleRace.fng", 102, 0);
    for (int i = 0; i < 8; ++i)
        cFEng::mInstance->ServiceFengOnly();
    if (!cFEng::mInstance->IsPackagePushed("HUD_SingleRace.fng")) {
        *error = "the display's package was not pushed";
        return false;
    }
    // A grip race of four: the display's elements with that race's mask.
    static HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4, 1, 3);
    static FEngHud hud(PHT_STANDARD, "HUD_SingleRace.fng", race.Player(0), 0);
    hud.Init();
    hud.StartNewMode(race.Player(0));
    FEngHud::RaceModeInputs grip;
    grip.hasMode = true;
    grip.mode = 1;
    grip.sameClass = 4;
    grip.eventType = 1;
    hud.SetHudFeatures(FEngHud::RaceModeHudFeatures(grip));
    for (int i = 0; i < 8; ++i)
        cFEng::mInstance->ServiceFengOnly();
    up = 1;
    return true;
}

// The frame with the display drawn and the same frame without it, a frame of
// each in turn, as the models' ratio above.
void BM_RacingFrameHudRatio(benchmark::State &state) {
    std::string error;
    if (!Start() || !HudUp(&error)) {
        state.SkipWithError(error.empty() ? "the sample disc's GLOBALA.BUN did not load (set TW_BUILD_DIR)"
                                          : error.c_str());
        return;
    }
    gCopies = 500;
    for (int on : {1, 0, 1, 0}) {
        DrawFEng = on;
        eDisplayFrame();
    }
    FrameMallocFailed = 0;
    double with = 0, without = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        DrawFEng = 1;
        const Clock::time_point a = Clock::now();
        MeasuredFrame();
        const Clock::time_point b = Clock::now();
        DrawFEng = 0;
        MeasuredFrame();
        const Clock::time_point c = Clock::now();
        with += std::chrono::duration<double, std::milli>(b - a).count();
        without += std::chrono::duration<double, std::milli>(c - b).count();
    }
    DrawFEng = 1;
    MeasuredFrame();
    int drawn = 0;
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->GetDrawnObjects(drawn);
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    else if (drawn == 0)
        state.SkipWithError("the display drew nothing");
    const double frames = static_cast<double>(state.iterations());
    state.counters["hud_objects"] = drawn;
    state.counters["ms_hud"] = with / frames;
    state.counters["ms_no_hud"] = without / frames;
    state.counters["ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_RacingFrameHudRatio)->Unit(benchmark::kMillisecond);

} // namespace

// The dynamic mixer. Goals: ProcessMixMap of the sample one-player map with
// a race's copies (1 player car, 3 AI cars, 10 collision, 6 drive-by and 5
// environment states) within 40 us a frame, with its ratio to a loop doing
// the same table lookups; the same for a race map with rows in each of those
// states; InitMixMap of the sample map within 2 ms; GetQ15FromHundredthsdB
// and GetdBFromQ15 at 300 M/s or more each.
#include "GameAudio/MixerSupport.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixTables.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace MixerTest;

namespace {

std::string SampleMap() {
    const char *root = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/data/sound/mixmaps/MAPOUTPUTCIRCUIT.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A race's worth of rows: per car an engine curve, a 3D position, a skid
// envelope and three master channels; the collision, drive-by and
// environment states a position and a level each.
const char *kRaceMap = R"(map 0
states 8
state main
master fehud object SFXObj_FEHUD level 0 presets VOL 0 1 2 3
master common object SFX_Common level 0 presets VOL 0 1 2 3 4
state playercar
control rpm input SFXCTL_Engine.0 shape SHAPE_UP_EQPWR swing -600 scale SFXCTL_Engine.1
control load input SFXCTL_Engine.1 shape SHAPE_DWN_LINEAR
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance camera azimuth camera doppler 340 front 0-100 SHAPE_DWN_EQPWR right 0-100 SHAPE_DWN_EQPWR rear 0-100 SHAPE_DWN_EQPWR left 0-100 SHAPE_DWN_EQPWR
camera DMIX_JYX_INCAR_CAM distance none azimuth none front 0-10 SHAPE_DWN_LINEAR right 0-10 SHAPE_DWN_LINEAR rear 0-10 SHAPE_DWN_LINEAR left 0-10 SHAPE_DWN_LINEAR
event skid ADSR trigger SFXOBJ_Skids.1 attack 2 decay 4 SHAPE_UP_LINEAR sustain 2 release 4 level 16000 hold
sub engine limits -6000 0 inputs rpm load
master eng object SFXOBJ_Skids level -300 inputs pos engine presets VOL 0@pos 1 4@pos:azimuth
master engp object SFXOBJ_Skids level 0 inputs rpm presets PITCH 2
master roll object SFXOBJ_RollFX level 0 inputs skid presets VOL 0 1
state aicar
control rpm input SFXCTL_Engine.0 shape SHAPE_UP_EQPWR
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance camera azimuth camera doppler 340 front 0-100 SHAPE_DWN_EQPWR right 0-100 SHAPE_DWN_EQPWR rear 0-100 SHAPE_DWN_EQPWR left 0-100 SHAPE_DWN_EQPWR
master eng object SFXOBJ_Skids level -600 inputs pos rpm presets VOL 0@pos 4@pos:azimuth
master engp object SFXOBJ_Skids level 0 inputs rpm presets PITCH 2
state environment
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance camera azimuth camera front 0-60 SHAPE_DWN_LINEAR right 0-60 SHAPE_DWN_LINEAR rear 0-60 SHAPE_DWN_LINEAR left 0-60 SHAPE_DWN_LINEAR
master amb object SFXOBJ_Skids level -900 inputs pos presets VOL 0@pos 4@pos:azimuth
state collision
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance player azimuth player front 0-80 SHAPE_DWN_EQPWR_SQ right 0-80 SHAPE_DWN_EQPWR_SQ rear 0-80 SHAPE_DWN_EQPWR_SQ left 0-80 SHAPE_DWN_EQPWR_SQ
event hit AR trigger SFXOBJ_Skids.2 attack 1 release 20
master crash object SFXOBJ_Skids level 0 inputs pos hit presets VOL 0@pos 4@pos:azimuth
state driveby
3d pos source SFXCTL_3DCarPos
camera DMIX_DEFAULT_CAM distance player azimuth player doppler 340 front 0-50 SHAPE_DWN_EQPWR right 0-50 SHAPE_DWN_EQPWR rear 0-50 SHAPE_DWN_EQPWR left 0-50 SHAPE_DWN_EQPWR
master by object SFXOBJ_Skids level -300 inputs pos presets VOL 0@pos 4@pos:azimuth
)";

void RaceCopies(Mixer &m) {
    const int copies[8] = {1, 1, 1, 3, 0, 5, 10, 6};
    for (int s = 0; s < 8; ++s)
        m.copies[s] = copies[s];
}

// Inputs that move every frame, as a race's objects write them.
void Feed(JyxMixMap *map, int frame) {
    for (int k = 0; k < map->AssignedDMixIO(); ++k)
        if (Tarvel::DMixIO *io = map->GetDMixIO(k); io->m_pDMixInputBlock)
            for (int i = 0; i < 16; ++i)
                io->m_pDMixInputBlock[i] =
                    i == Tarvel::RELATIVE_PARMS ? 1 : (frame * 37 + i * 911 + k * 53) & 0x3FFF;
}

void ProcessMap(benchmark::State &state, const std::string &text) {
    Rig rig(text);
    RaceCopies(rig.mixer);
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    if (!map || !rig.mixer.mMixMaster->m_bMapReady) {
        state.SkipWithError("the map was not prepared");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        Feed(map, ++frame);
        rig.mixer.ProcessMixMap(1.0f / 60.0f);
    }
    state.counters["masters"] = map->m_nAssignedMasterProc;
    state.counters["controls"] =
        map->m_nAssignedMixCtlProc + map->m_nAssigned3DProc + map->m_nAssignedEvtProc;
}

void BM_ProcessSampleMap(benchmark::State &state) {
    ProcessMap(state, SampleMap());
}
BENCHMARK(BM_ProcessSampleMap);

void BM_ProcessRaceMap(benchmark::State &state) {
    ProcessMap(state, kRaceMap);
}
BENCHMARK(BM_ProcessRaceMap);

// The reference: the inputs written as above, and per element the table
// lookups its processing makes (a curve and a level per control, a level
// per preset slot), over the race map's counts.
void BM_RaceMapTableLookups(benchmark::State &state) {
    Rig rig(kRaceMap);
    RaceCopies(rig.mixer);
    rig.Install();
    JyxMixMap *map = rig.mixer.Map();
    if (!map) {
        state.SkipWithError("the map was not prepared");
        return;
    }
    const int controls = map->m_nAssignedMixCtlProc + map->m_nAssigned3DProc + map->m_nAssignedEvtProc +
                         map->m_nAssignedSubProc;
    const int slots = map->m_nAssignedMasterProc * 2;
    int frame = 0;
    for (auto _ : state) {
        Feed(map, ++frame);
        int sum = 0;
        for (int c = 0; c < controls; ++c) {
            const int x = (frame * 131 + c * 977) & 0x7FFF;
            sum += JyxMixShape::GetCurveOutput(static_cast<eMIXTABLEID>(c % 10), x, false);
            sum += JyxMixShape::GetdBFromQ15(x);
        }
        for (int s = 0; s < slots; ++s)
            sum += JyxMixShape::GetQ15FromHundredthsdB(-((frame + s * 311) % 10000));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RaceMapTableLookups);

void BM_InitSampleMap(benchmark::State &state) {
    AudioTest::Rig audio;
    const std::vector<uint8_t> bytes = Compiled(SampleMap());
    Mixer mixer;
    RaceCopies(mixer);
    for (auto _ : state) {
        state.PauseTiming();
        Image image(bytes);
        state.ResumeTiming();
        mixer.InitMap(image.words);
        state.PauseTiming();
        mixer.DestroyMap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitSampleMap);

void BM_InitRaceMap(benchmark::State &state) {
    AudioTest::Rig audio;
    const std::vector<uint8_t> bytes = Compiled(kRaceMap);
    Mixer mixer;
    RaceCopies(mixer);
    for (auto _ : state) {
        state.PauseTiming();
        Image image(bytes);
        state.ResumeTiming();
        mixer.InitMap(image.words);
        state.PauseTiming();
        mixer.DestroyMap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitRaceMap);

void BM_GetQ15FromHundredthsdB(benchmark::State &state) {
    int h = 0;
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += JyxMixShape::GetQ15FromHundredthsdB(-((h + i * 7) & 0x3FFF));
        ++h;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_GetQ15FromHundredthsdB);

void BM_GetdBFromQ15(benchmark::State &state) {
    int q = 0;
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += JyxMixShape::GetdBFromQ15((q + i * 31) & 0x7FFF);
        ++q;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_GetdBFromQ15);

} // namespace

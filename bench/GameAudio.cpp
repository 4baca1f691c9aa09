// Game audio's root and asset manager. Goals: GetSndBase_Object at 100 M
// lookups/s or more (with its ratio to two plain array reads); an asset
// manager update with 48 resident records and 32 waiters within 2 us;
// SetSoundControlState on then off at 5 M pairs/s; the main state's
// controllers and objects for one frame within 2 us and at most twice a
// plain loop writing the same 36 inputs.
#include "GameAudio/AudioTestSupport.hpp"

#include "QivXSound/CARSFX/SFXObj_Ambience.hpp"
#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"
#include "QivXSound/CARSFX/SFXObj_Speech.hpp"
#include "QivXSound/SFXCTL/SFXCTL_MasterVol.hpp"
#include "QivXSound/SFX_Common.hpp"

#include <memory>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace AudioTest;

namespace {

struct Fixture {
    Rig rig;
    Manager managers[8] = {Manager(0), Manager(1), Manager(2), Manager(3),
                           Manager(4), Manager(5), Manager(6), Manager(7)};
    State states[8][4];
    Object objects[8][4][8];
    Fixture() {
        for (int m = 0; m < 8; ++m) {
            QivXSound::m_pStateMgr[m] = &managers[m];
            for (int s = 0; s < 4; ++s) {
                managers[m].AddState(s, &states[m][s]);
                for (int o = 0; o < 8; ++o)
                    states[m][s].AddObject(o, &objects[m][s][o]);
            }
        }
    }
};

void BM_GetSndBase_Object(benchmark::State &state) {
    Fixture f;
    uint32_t ids[256];
    for (int i = 0; i < 256; ++i)
        ids[i] = 0x40000000u | static_cast<uint32_t>(i % 8) << 16 | static_cast<uint32_t>(i / 8 % 4) << 11 |
                 static_cast<uint32_t>(i / 32 % 8) << 4;
    unsigned n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.rig.mRoot.GetSndBase_Object(ids[n++ & 255]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetSndBase_Object);

// The floor: a slot read and an object read from plain arrays.
void BM_TwoArrayReads(benchmark::State &state) {
    Fixture f;
    SndBase *table[8][32];
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 32; ++k)
            table[m][k] = &f.objects[m][k / 8][k % 8];
    unsigned n = 0;
    for (auto _ : state) {
        const unsigned i = n++ & 255;
        benchmark::DoNotOptimize(table[i % 8][i / 8]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoArrayReads);

// A loaded phase: 48 resident records and 32 objects that waited for them
// (the waits done), updated with nothing left to do.
void BM_DaruManagerUpdate(benchmark::State &state) {
    Rig rig;
    static char names[48][24];
    Object objects[32];
    for (int i = 0; i < 48; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "R%02d.abk", i);
        stSndAssetQueue q;
        q.Asset.eDataType = SDT_GENERIC_DATA;
        q.Asset.FileName = SndAssetKey(names[i]);
        q.Asset.DataPath = SNDPATH_INGAME;
        q.pThis = i < 32 ? &objects[i] : nullptr;
        gDARUMgr->QueueFileLoad(q, eBANK_SLOT_NONE);
        g_SndAssetList[i].bResolvedAsync = g_SndAssetList[i].bResolvedSync = true;
    }
    gDARUMgr->m_nCurLoadedBankIndex = 47;
    gDARUMgr->Update();
    // The waits again, as a phase's objects would queue them (kept waiting on
    // a record still loading).
    for (int i = 0; i < 32; ++i) {
        stSndAssetQueue q;
        q.Asset.FileName = g_SndAssetList[47].AssetDescription.FileName;
        q.pThis = &objects[i];
        gDARUMgr->mWaitForResolve.PushBack(q);
    }
    g_SndAssetList[47].bResolvedSync = false;
    gDARUMgr->m_pCurLoadSDLP = &g_SndAssetList[47];
    g_SndAssetList[47].bResolvedAsync = false;
    g_SndAssetList[47].AssetDescription.eDataType = SDT_DARU_ASYNCSPUMEM;
    gDARUMgr->m_IsWaitingForFileCB = true;
    for (auto _ : state)
        gDARUMgr->Update();
    gDARUMgr->m_IsWaitingForFileCB = false;
    gDARUMgr->m_pCurLoadSDLP = nullptr;
    InitDARUMgr();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DaruManagerUpdate);

void BM_SetSoundControlStatePair(benchmark::State &state) {
    Rig rig;
    for (auto _ : state) {
        SetSoundControlState(true, SNDSTATE_PAUSE, "bench");
        SetSoundControlState(false, SNDSTATE_PAUSE, "bench");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetSoundControlStatePair);

// The main state of a race as the managers drive it each frame: the
// master-volume, game-state and game-flow controllers and the speech,
// ambience, common and front-end/HUD objects, each with its mixer blocks.
void BM_MainStateFrame(benchmark::State &state) {
    Rig rig;
    State main;
    const int controllers[] = {SFXCTL_MASTER_VOLUME, SFXCTL_GAME_STATE, SFXCTL_GAMEFLOW};
    const int objects[] = {SFXOBJ_SPEECH, SFXOBJ_AMBIENCE, SFXOBJ_COMMON, SFXOBJ_FEHUD};
    std::unique_ptr<SndBase> made[7] = {std::unique_ptr<SndBase>(SndTypes::CreateSFXCTL_MasterVol(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFXCTL_GameState(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFXCTL_GameFlow(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFXObj_Speech(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFXObj_Ambience(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFX_Common(0)),
                                        std::unique_ptr<SndBase>(SndTypes::CreateSFXObj_FEHUD(0))};
    Tarvel::DMixIO io[7];
    int blocks[7][2][16] = {};
    for (int i = 0; i < 7; ++i) {
        io[i].SetDMixInputPtr(blocks[i][0]);
        io[i].SetDMixOutputPtr(blocks[i][1]);
        made[i]->SetDMixIOPtr(&io[i]);
        if (i < 3)
            main.AddController(controllers[i], made[i].get());
        else
            main.AddObject(objects[i - 3], made[i].get());
    }
    main.bIsAttached = 1;
    for (auto _ : state) {
        main.UpdateParams(1.0f / 60.0f);
        main.ProcessUpdate();
        benchmark::ClobberMemory();
    }
    main.m_pHeadSFXObj = main.m_pHeadSFXCTL = nullptr;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainStateFrame);

// The floor: the same 36 inputs (15 master-volume, 15 game-state, 6
// game-flow) written from plain values.
void BM_Write36Inputs(benchmark::State &state) {
    int blocks[3][16] = {};
    int values[36];
    for (int i = 0; i < 36; ++i)
        values[i] = i * 911 & 0x7FFF;
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i)
            blocks[0][i] = values[i];
        for (int i = 0; i < 15; ++i)
            blocks[1][i] = values[15 + i];
        for (int i = 0; i < 6; ++i)
            blocks[2][i] = values[30 + i];
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(blocks);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Write36Inputs);

} // namespace

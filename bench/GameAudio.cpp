// Game audio's root and asset manager. Goals: GetSndBase_Object at 100 M
// lookups/s or more (with its ratio to two plain array reads); an asset
// manager update with 48 resident records and 32 waiters within 2 us;
// SetSoundControlState on then off at 5 M pairs/s.
#include "GameAudio/AudioTestSupport.hpp"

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

} // namespace

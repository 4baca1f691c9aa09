// What the car meets, in game audio. Goals: the stitched-sample player's
// frame with 25 samples active per type within 5 us; an impact made and
// attached in a full collision manager within 2 us; the tunnel controller
// within 2 us a car.
#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "GameAudio/AudioTestSupport.hpp"
#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Collision.hpp"
#include "Render/View.hpp"
#include "World/WorldConn.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Tunnel.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "World/TrackPath.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/StitchWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

bChunk *LoadStitches(int perType) {
    std::vector<StitchWriter::Stitch> stitches;
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type) {
        StitchWriter::Stitch s;
        s.Type = static_cast<int8_t>(type);
        for (int i = 0; i < perType; ++i) {
            StitchWriter::SampleRef r;
            r.SampleIndex = static_cast<uint32_t>(i);
            r.Type = static_cast<int16_t>(type);
            r.Priority = 200;
            s.Refs.push_back(r);
        }
        stitches.push_back(s);
    }
    ChunkWriter w;
    StitchWriter::WriteChunk(w, stitches);
    auto *c = static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
    std::memcpy(c, w.Bytes().data(), w.Bytes().size());
    LoaderSoundStichs(c);
    return c;
}

// One frame: the player starts what is queued, then each stitch follows its
// 25 samples (held as if the module played them).
void BM_StitchFrame25PerType(benchmark::State &state) {
    AudioTest::Rig rig;
    rig.mRoot.m_pSTICH_Playback = new ("bench stitches") cSTICH_PlayBack();
    bChunk *chunk = LoadStitches(18);
    std::vector<std::unique_ptr<cStichWrapper>> wrappers;
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type)
        for (int k = 0; k < 2; ++k) {
            wrappers.emplace_back(
                new cStichWrapper(*rig.mRoot.m_pSTICH_Playback->GetStich(static_cast<STICH_TYPE>(type), 0)));
            wrappers.back()->Play(0, 0, 0);
        }
    rig.mRoot.m_pSTICH_Playback->Update(0.016f);
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type)
        for (cSampleWarpper *s : cSampleWarpper::GetActiveSet(type))
            s->m_eIsPlaying = eSTITCH_PLAY_STATUS_PLAYING;
    const SND_Params params;
    for (auto _ : state) {
        rig.mRoot.m_pSTICH_Playback->Update(0.016f);
        for (auto &w : wrappers) {
            // Held: a sample the module holds keeps its stitch playing.
            for (cSampleWarpper *s : w->ActiveSamplesRefs)
                if (s)
                    s->m_eIsPlaying = eSTITCH_PLAY_STATUS_QUEUED;
            w->Update(&params);
        }
    }
    state.counters["playing"] = static_cast<double>(cSTICH_PlayBack::NumPlaying(STICH_TYPE_COLLISION) +
                                                    cSTICH_PlayBack::NumPlaying(STICH_TYPE_WOOSH));
    wrappers.clear();
    UnloaderSoundStichs(chunk);
    bFree(chunk);
}
BENCHMARK(BM_StitchFrame25PerType);

// The tunnel controller of one car beside a tunnel and a reverb zone.
void BM_TunnelControllerPerCar(benchmark::State &state) {
    AudioTest::Rig rig;
    const int size = 2 * static_cast<int>(sizeof(TrackPathZone) + 32);
    auto *zones = static_cast<uint8_t *>(bMalloc(size, bMemoryAlignmentFlags(16)));
    std::memset(zones, 0, static_cast<size_t>(size));
    const int types[2] = {TRACK_PATH_ZONE_TUNNEL, TRACK_PATH_ZONE_WORLD_REVERB};
    for (int k = 0; k < 2; ++k) {
        auto *z = reinterpret_cast<TrackPathZone *>(zones + k * (size / 2));
        z->Type = types[k];
        z->NumPoints = 4;
        z->MemoryImageSize = static_cast<int16_t>(size / 2);
        const float x0 = 100.0f + 200.0f * static_cast<float>(k), x1 = x0 + 100.0f;
        z->BBoxMin = bVector2(x0, -10.0f);
        z->BBoxMax = bVector2(x1, 10.0f);
        auto *p = reinterpret_cast<bVector2 *>(z + 1);
        p[0] = bVector2(x0, -10.0f);
        p[1] = bVector2(x1, -10.0f);
        p[2] = bVector2(x1, 10.0f);
        p[3] = bVector2(x0, 10.0f);
    }
    TheTrackPathManager.SetZones(reinterpret_cast<TrackPathZone *>(zones), size);
    QivX_CarState car(nullptr, Sound::CONTEXT_PLAYER, 7, false, HSIMABLE{});
    car.mSimUpdating = true;
    car.mMatrix.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
    car.mVel0 = bVector3(30.0f, 0.0f, 0.0f);
    car.mFWSpeed = 30.0f;
    AudioTest::State s;
    s.m_pCar = &car;
    SFXCTL_Tunnel ctl;
    ctl.SetupSFX(&s);
    ctl.InitSFX();
    float x = 0.0f;
    for (auto _ : state) {
        car.mMatrix.v3 = bVector4(x, 0.0f, 0.0f, 1.0f);
        x = x > 500.0f ? 0.0f : x + 0.5f;
        ctl.UpdateParams(1.0f / 60.0f);
        ctl.UpdateMixerOutputs();
    }
    TheTrackPathManager.Clear();
    bFree(zones);
}
BENCHMARK(BM_TunnelControllerPerCar);

// An impact made by the world's audio factory and attached to the one free
// state of a collision manager whose nine others play, then let go.
class Mover : public CameraMover {
public:
    Mover() : CameraMover(EVIEW_PLAYER1, CM_DRIVE_CUBIC) {}
};

void BM_ImpactMadeAndAttached(benchmark::State &state) {
    AudioTest::Rig rig;
    WorldConn::InitServices();
    CountingGC gc;
    LoadedVault vault = Load("vault collisions\ntype int 4 i32\ntype short 2 u16\n"
                             "type Attrib::StringKey 8 stringkey\nclass 0xFBFFB107\n"
                             "field DESCRIPTION Attrib::StringKey array\nfield STITCH_LEVEL_0 int array\n"
                             "field STITCH_LEVEL_1 int array\nfield Volumes short array\n"
                             "collection 0xFBFFB107 wall\nDESCRIPTION CAR WALL FRONT\nSTITCH_LEVEL_0 0 1\n"
                             "STITCH_LEVEL_1 2 3\nVolumes 20000 30000\n",
                             gc);
    rig.mRoot.m_pSTICH_Playback = new ("bench stitches") cSTICH_PlayBack();
    bChunk *chunk = LoadStitches(2);
    (void)chunk;
    std::vector<StitchWriter::Stitch> collision(4);
    for (StitchWriter::Stitch &st : collision)
        st.Refs.resize(1);
    ChunkWriter w;
    StitchWriter::WriteChunk(w, collision);
    auto *c2 = static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
    std::memcpy(c2, w.Bytes().data(), w.Bytes().size());
    LoaderSoundStichs(c2);
    CSTATEMGR_Base::ClearClassLists();
    RegisterStates();
    RegisterSFX();
    CSTATEMGR_Collision manager;
    QivXSound::m_pStateMgr[eMM_COLLISION] = &manager;
    manager.Initialize(eMM_COLLISION);
    manager.EnterWorld(SND_STREETRACE);
    Camera camera;
    Camera *old = View::GetView(EVIEW_PLAYER1)->pCamera;
    View::GetView(EVIEW_PLAYER1)->pCamera = &camera;
    {
        Mover mover;
        const bVector3 &at = camera.GetCurrentKey().Position;
        const Attrib::RefSpec ref(Sound::kCollisionImpactClass, Attrib::StringToKey("wall"));
        for (int i = 0; i < 9; ++i)
            Sound::AudioEventFactory::CreateInstance(
                Sound::kCollisionImpactClass,
                Sound::AudioEventParams(bVector3(at.x + 5.0f, at.y, at.z), bVector3(0, 0, 1),
                                        bVector3(1, 0, 0), 0.3f, ref, static_cast<WUID>(100 + i), 0));
        const Sound::AudioEventParams params(bVector3(at.x + 5.0f, at.y, at.z), bVector3(0, 0, 1),
                                             bVector3(1, 0, 0), 0.8f, ref, 77, 0);
        CSTATE_Base *last = manager.GetStateObj(9);
        for (auto _ : state) {
            Sound::AudioEventFactory::CreateInstance(Sound::kCollisionImpactClass, params);
            last->Detach();
        }
        state.counters["attached"] = manager.GetAttachedStateCount();
    }
    View::GetView(EVIEW_PLAYER1)->pCamera = old;
    manager.ExitWorld();
    QivXSound::m_pStateMgr[eMM_COLLISION] = nullptr;
    UnloaderSoundStichs(c2);
    bFree(c2);
    UnloaderSoundStichs(chunk);
    bFree(chunk);
    Unload(vault);
    WorldConn::RestoreServices();
}
BENCHMARK(BM_ImpactMadeAndAttached);

} // namespace

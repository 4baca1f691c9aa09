// What the car meets, in game audio. Goals: the stitched-sample player's
// frame with 25 samples active per type within 5 us; an impact made and
// attached in a full collision manager within 2 us; the tunnel controller
// within 2 us a car.
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Physics/Explosion.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_DriveBy.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/GameFakes.hpp"
#include "Support/TrackChunks.hpp"
#include "Support/WorldSupport.hpp"
#include "World/EventManager.hpp"
#include "World/common/WTriggerManager.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/WorldEventWriter.hpp"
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

// Builds one stitch of each type with perType sample references and loads them from a block in the
// arena. The loader is handed that block itself, so it must stay allocated while the stitches are
// in use: the caller passes the returned chunk to UnloaderSoundStichs first and to bFree after
// that.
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
    // With two wrappers a type, 18 references make 36 requested samples, more than the 25 of the
    // goal, so the player is asked for a full load.
    bChunk *chunk = LoadStitches(18);
    std::vector<std::unique_ptr<cStichWrapper>> wrappers;
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type)
        for (int k = 0; k < 2; ++k) {
            wrappers.emplace_back(
                new cStichWrapper(*rig.mRoot.m_pSTICH_Playback->GetStich(static_cast<STICH_TYPE>(type), 0)));
            wrappers.back()->Play(0, 0, 0);
        }
    // This first update stays outside the timing: it starts what the Play calls queued, so the
    // loop measures the steady state.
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
    // The wrappers were built from stitches that the chunk supplies, so they go first, then the
    // chunk is unloaded, and its memory is freed last.
    wrappers.clear();
    UnloaderSoundStichs(chunk);
    bFree(chunk);
}
BENCHMARK(BM_StitchFrame25PerType);

// The tunnel controller of one car beside a tunnel and a reverb zone.
void BM_TunnelControllerPerCar(benchmark::State &state) {
    AudioTest::Rig rig;
    // Each zone record is followed directly by its corner points: four bVector2 of two floats take
    // 4 * 8 = 32 bytes. The block holds two such images of equal size, so the second starts at
    // size / 2.
    const int size = 2 * static_cast<int>(sizeof(TrackPathZone) + 32);
    auto *zones = static_cast<uint8_t *>(bMalloc(size, bMemoryAlignmentFlags(16)));
    // The fields that the loop below does not set read as zero.
    std::memset(zones, 0, static_cast<size_t>(size));
    const int types[2] = {TRACK_PATH_ZONE_TUNNEL, TRACK_PATH_ZONE_WORLD_REVERB};
    for (int k = 0; k < 2; ++k) {
        auto *z = reinterpret_cast<TrackPathZone *>(zones + k * (size / 2));
        z->Type = types[k];
        z->NumPoints = 4;
        z->MemoryImageSize = static_cast<int16_t>(size / 2);
        // The tunnel covers x from 100 to 200 and the reverb zone 300 to 400, both with y from -10
        // to 10, so a car driving along y = 0 crosses each of them and the gap between.
        const float x0 = 100.0f + 200.0f * static_cast<float>(k), x1 = x0 + 100.0f;
        z->BBoxMin = bVector2(x0, -10.0f);
        z->BBoxMax = bVector2(x1, 10.0f);
        // z + 1 is the address just past the record. The corners run round the rectangle in order
        // and span the same area as the bounding box.
        auto *p = reinterpret_cast<bVector2 *>(z + 1);
        p[0] = bVector2(x0, -10.0f);
        p[1] = bVector2(x1, -10.0f);
        p[2] = bVector2(x1, 10.0f);
        p[3] = bVector2(x0, 10.0f);
    }
    // The manager is given the address of the block, so Clear has to come before bFree at the end.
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
        // A step of 0.5 at 60 frames a second matches the speed of 30 set above. Once x is past
        // 500 the car starts again at 0, so a lap takes 1002 frames, with about 200 of them in
        // each zone.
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
    // The wall collection names stitches 0 to 3, while LoadStitches makes just one of each type,
    // so a second chunk brings four stitches with one reference each.
    std::vector<StitchWriter::Stitch> collision(4);
    for (StitchWriter::Stitch &st : collision)
        st.Refs.resize(1);
    ChunkWriter w;
    StitchWriter::WriteChunk(w, collision);
    auto *c2 = static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
    std::memcpy(c2, w.Bytes().data(), w.Bytes().size());
    LoaderSoundStichs(c2);
    // The library may call this function several times in one process, so the class lists are
    // emptied before the states and effects are registered again.
    CSTATEMGR_Base::ClearClassLists();
    RegisterStates();
    RegisterSFX();
    CSTATEMGR_Collision manager;
    // The table is global and the manager local, so the entry is set back to null before this
    // function returns.
    QivXSound::m_pStateMgr[eMM_COLLISION] = &manager;
    manager.Initialize(eMM_COLLISION);
    manager.EnterWorld(SND_STREETRACE);
    Camera camera;
    // The view outlives this function, so its own camera is kept here and put back once the
    // impacts are done.
    Camera *old = View::GetView(EVIEW_PLAYER1)->pCamera;
    View::GetView(EVIEW_PLAYER1)->pCamera = &camera;
    {
        Mover mover;
        const bVector3 &at = camera.GetCurrentKey().Position;
        const Attrib::RefSpec ref(Sound::kCollisionImpactClass, Attrib::StringToKey("wall"));
        // Nine impacts with the ids 100 to 108 fill the states 0 to 8. The timed impact has the id
        // 77, which none of them uses, and is left with state 9.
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
            // Without this the next round would find no free state. The detach is inside the loop,
            // so its cost is part of the measured time.
            last->Detach();
        }
        // This is read after the last Detach, so it counts the filler impacts alone: 9 when all of
        // them are still held.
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

// Lets Ruri take its memory from the arena: both Alloc forms end in bMalloc, and Free hands the
// block to bFree, which needs no size.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// A fake model that answers GetAttributes with the collection it was given, so a search that reads
// a model's attributes sees the values of the benchmark's vault. It keeps just the pointer, so the
// vault must stay loaded while the model lives.
class WooshModel : public Fakes::Model {
public:
    WooshModel(UCOM::Object *o, Fakes::Log &log, const Attrib::Collection *c)
        : Fakes::Model(o, log), mCollection(c) {}
    const Attrib::Collection *GetAttributes() const override { return mCollection; }
    const Attrib::Collection *mCollection;
};

// One knockable object: a model and the trigger that stands for it in the world. The trigger is
// built from the model's instance handle, so mModel is declared first; members are destroyed in
// reverse order, which removes the trigger before the model.
struct Smackable : UCOM::Object {
    Smackable(Fakes::Log &log, const Attrib::Collection *c, float x, float y, bool upright)
        : mModel(this, log, c) {
        UMath::Matrix4 m = UMath::Matrix4::kIdentity;
        // A knocked over object has its first two axes swapped: its own up axis, v1, then points
        // along (1, 0, 0) and lies flat.
        if (!upright) {
            m.v0 = UMath::Vector4(0, 1, 0, 0);
            m.v1 = UMath::Vector4(1, 0, 0, 0);
        }
        // The arguments are ground coordinates, while this matrix has its height in y: x goes to z
        // and y is negated into x. For x = 20 and y = 3 the position is (-3, 0.5, 20).
        m.v3 = UMath::Vector4(-y, 0.5f, x, 1);
        mModel.mTransform = m;
        mTrigger = std::make_unique<SmackableTrigger>(mModel.GetInstanceHandle(), m,
                                                      UMath::Vector3(0.5f, 1, 0.5f), 0);
    }
    WooshModel mModel;
    std::unique_ptr<SmackableTrigger> mTrigger;
};

// Player 1's car at 30 m/s down a 200 m drivable section with a sound
// trigger every 10 m beside it and twelve knockable objects along it (four
// knocked over), the camera 2 m behind: the manager's frame, both searches
// and its six woosh states.
void BM_DriveByFrameOneView(benchmark::State &state) {
    EventTest::Start();
    Blocks alloc;
    // Ruri may already be running with another allocator, so it is stopped before this one is set
    // and started afresh. The block below ends before the final Shutdown, and alloc, declared
    // outside it, outlives both.
    Ruri::System::Shutdown();
    Ruri::System::SetAllocator(&alloc);
    Ruri::System::Init();
    {
        AudioTest::Rig rig;
        rig.mRoot.m_pSTICH_Playback = new ("bench stitches") cSTICH_PlayBack();
        bChunk *chunk = LoadStitches(1);
        CountingGC gc;
        LoadedVault vault =
            Load("vault smackables\ntype int 4 i32\nclass smackable\nfield IsWooshable int\n"
                 "field WooshType int\ncollection smackable bin\nIsWooshable 1\nWooshType 2\n",
                 gc);
        trackw::VisibleSections v;
        // The section reaches 10 past each end of the car's run from 0 to about 200. The number
        // 101 ties the boundary, the drivable entry and the trigger pack together, so it must be
        // the same in all three.
        v.Boundaries.push_back(SquareBoundary(101, -10, -20, 210, 20));
        v.Drivables.push_back({101, {101}});
        ChunkWriter sectionBytes;
        trackw::WriteVisibleSections(sectionBytes, v);
        LoadedTrackChunks sections(sectionBytes);
        emEventManagerInit();
        EventTriggerPackSource src;
        src.Section = 101;
        // The triggers stand at x = 0, 10 and so on up to 190, in line at y = 7, with lamp posts
        // at the even places and trees at the odd ones.
        for (int i = 0; i < 20; ++i)
            src.Triggers.push_back(MakeEventTrigger(TRIGGER_EVENT_SOUND, 10.0f * static_cast<float>(i), 7.0f,
                                                    1.0f, 2.0f, bStringHash(i % 2 ? "TREE" : "LAMPPOST")));
        ChunkWriter events;
        WriteEventTriggerPack(events, src);
        ArenaChunk pack(events.Bytes());
        LoaderEventManager(pack.Chunk());
        {
            LoadedWorld world(PlaneWorld(250.0f, "default"));
            WTriggerManager::Init();
            Fakes::Log log;
            const Attrib::Collection *bin =
                Attrib::FindCollection(Attrib::StringToKey("smackable"), Attrib::StringToKey("bin"));
            std::vector<std::unique_ptr<Smackable>> objects;
            // The objects run from x = 5 to 11 * 15 + 5 = 170, on alternate sides of the car's
            // line. The upright test fails for i = 0, 3, 6 and 9, which gives the four that are
            // knocked over.
            for (int i = 0; i < 12; ++i)
                objects.push_back(std::make_unique<Smackable>(log, bin, 15.0f * static_cast<float>(i) + 5.0f,
                                                              i % 2 ? 3.0f : -3.0f, i % 3 != 0));
            CSTATEMGR_Base::ClearClassLists();
            RegisterStates();
            RegisterSFX();
            CSTATEMGR_DriveBy manager;
            QivXSound::m_pStateMgr[eMM_DRIVEBY] = &manager;
            manager.Initialize(eMM_DRIVEBY);
            manager.EnterWorld(SND_STREETRACE);
            // The benchmark fills the player's slot 0 of SndCamera by hand in each frame, in place
            // of a real car and camera. These are static members, so the count goes back to 0
            // afterwards.
            SndCamera::NumPlayers = 1;
            float x = 0.0f;
            long frames = 0;
            for (auto _ : state) {
                // A step of 0.5 at 60 frames a second agrees with the velocity of 30 written
                // below. After 200.5 the car jumps back to 0, so the same triggers and objects are
                // met again on each lap.
                x = x > 200.0f ? 0.0f : x + 0.5f;
                SndCamera::m_v3WorldCarPos[0] = bVector3(x, 0.0f, 0.5f);
                SndCamera::m_WorldCarPos[0] = bVector2(x, 0.0f);
                SndCamera::m_v3WorldCarVel[0] = bVector3(30.0f, 0.0f, 0.0f);
                SndCamera::m_WorldCarVel[0] = 30.0f;
                SndCamera::m_CurCamPos[0] = bVector3(x - 2.0f, 0.0f, 1.5f);
                SndCamera::m_CurCamDir[0] = bVector3(1.0f, 0.0f, 0.0f);
                manager.UpdateParams(1.0f / 60.0f);
                ++frames;
            }
            // The count is taken while the manager is still in the world, before ExitWorld.
            state.counters["attached"] = manager.GetAttachedStateCount();
            manager.ExitWorld();
            QivXSound::m_pStateMgr[eMM_DRIVEBY] = nullptr;
            SndCamera::NumPlayers = 0;
            // The objects are destroyed here, while the world that their triggers were made in
            // still stands.
            objects.clear();
        }
        UnloaderEventManager(pack.Chunk());
        Unload(vault);
        UnloaderSoundStichs(chunk);
        bFree(chunk);
    }
    Ruri::System::Shutdown();
}
BENCHMARK(BM_DriveByFrameOneView);

} // namespace

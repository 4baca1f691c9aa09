// The player car's effects. Goals: one frame of the car-effect objects (four
// skids, roll, body, two winds, drivetrain, induction, nitrous, chatter,
// damage) within 30 us, the modules' own run time excluded (the registry has
// their classes but no module plays them); the wheel controller within 1 us
// a frame; one frame of the engine's sound (the physics, engine, hybrid-motor,
// drivetrain and induction controllers and the dual granular engine, both
// recordings running on the sound library's voices) within 15 us, the
// engine modules' and the sound driver's own run time excluded.
#include "Database/CarDatabaseSupport.hpp"
#include "GameAudio/AudioTestSupport.hpp"
#include "Generated/AttribSys/turbosfx.hpp"
#include "Nokra/bMemory.hpp"
#include "Host/iop/snddrv.hpp"
#include "QivXSound/CARSFX/CARSFX_Engine.hpp"
#include "QivXSound/CARSFX/CARSFX_Nitrous.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Drivetrain.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Induction.hpp"
#include "QivXSound/CARSFX/SFXOBJ_RollFX.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Skids.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Sputter.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Wind.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SFXCTL/SFXCTL_HybridMotor.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Physics.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Wheel.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "World/WorldConn.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/RuriImageWriter.hpp"
#include "tools/lib/SlivraWriter.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Attrib::StringToKey;

// Cuts the game's attribute text down to its schema. Vault, version, type and class lines pass,
// and so do the field lines of a class, while the shipped collections are dropped so that
// Collections() alone supplies the data. The path starts at TW_SOURCE_DIR, or at the working
// directory when that is unset. If the file cannot be opened, the first getline fails and the
// result is an empty string.
std::string Classes() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(d ? d : ".") + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string out, line;
    bool inClass = false;
    while (std::getline(in, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that does not scan the rest of the text.
        if (line.rfind("class ", 0) == 0)
            inClass = true;
        else if (line.rfind("collection ", 0) == 0)
            inClass = false;
        // A field line counts only while inClass is set. The same word under a collection line
        // would be a value belonging to dropped data, so it is left out.
        if (line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 || line.rfind("type ", 0) == 0 ||
            line.rfind("class ", 0) == 0 || (inClass && line.rfind("field ", 0) == 0))
            out += line + "\n";
    }
    return out;
}

// The names here are tied to code further down. Car looks up p_v1, t07, asphalt and concrete by
// key, and BENCH_A.SLV and BENCH_D.SLV must match the names given to ListRecording. Renaming one
// side alone breaks the lookup.
std::string Collections() {
    return "collection simsurface default\ncollection simsurface null parent default\n"
           "collection simsurface unknown parent default\ncollection simsurface asphalt parent default\n"
           "RollFX_ID 1\ncollection simsurface concrete parent default\nRollFX_ID 2\nRumbleFX_ID 1\n"
           "collection simsurface blown_tire parent default\n"
           "collection engineaudio default\nSweetBank SWTN_104.abk\nVol_ShiftSweets 32767\nWhineVol 32767\n"
           "Vol_Sputters 20000\nMinRPM 1000\nMaxRPM 8000\nSLIVRAMix_S_RPM 0.6\nSLIVRAMix_L_RPM 1.0\n"
           "DECEL_SLIVRAMix_S_RPM 0.5\nDECEL_SLIVRAMix_L_RPM 1.0\nSlivra_ACL_Neg_S_RPM 0.3\n"
           "DARUMix_S_RPM 0.4\nDARUMix_L_RPM 0.2\nDECEL_DARUMix_S_RPM 0.6\nDECEL_DARUMix_L_RPM 0.3\n"
           "AccelDeltaRPMThreshold 100\nDecelDeltaRPMThreshold 100\nSLIVRA_DECEL_FADE_OUT 0.2\n"
           "SLIVRA_DECEL_FADE_IN 0.2\nSLIVRA_Decel_MinRPM 1500\nSLIVRA_Decel_MaxRPM 7500\nDARUVol 32767\n"
           "DECEL_DARUVol 26000\nSLIVRAAccelVol 32767\nSlivraDecelVol 28000\nSLIVRA_LowPassCutoff 24000\n"
           "Filename_SlivraAccel BENCH_A.SLV\nFilename_SlivraDecel BENCH_D.SLV\nTranny 1\n"
           "collection shiftpattern default\ncollection turbosfx default\n"
           "collection turbosfx t07\nBank BLOWER_07.abk\n0x6821ABFF 32767 16384\n"
           "collection nosfx default\ncollection caraudio default\nShiftPat shiftpattern default\n"
           "exhaustaudio engineaudio default\nShiftVol 16384 32767\n"
           "collection vehicle v1\nMAX_RPM 8000\nIDLE 900\nMASS 1400\nCARAUDIO caraudio default\n"
           "collection pvehicle p_v1\nMODEL v1\nvehicle vehicle v1\ncollection enginedamage default\n";
}

// Routes the Ruri system's memory to the game's heap. The longer Alloc forwards to the shorter
// one, so blocks from both come from bMalloc and a single Free can return them with bFree.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

class PlayerState : public QivXTunerCar {
public:
    PlayerState() { m_eStateType = eMM_PLAYERCAR; }
    // Car deletes the effect objects in its destructor body, before its state member is destroyed.
    // Clearing both list heads here means the base destructor, which runs next, does not start
    // from pointers to deleted objects.
    ~PlayerState() override { m_pHeadSFXObj = m_pHeadSFXCTL = nullptr; }
};

struct Mix {
    Mix() {
        std::memset(in, 0, sizeof(in));
        // 0x40004000 holds 0x4000, or 16384, in each of its 16-bit halves, so the level is the
        // same whichever half an effect reads.
        for (int &o : out)
            o = 0x40004000; // every volume at half
        // The IO block points into this object's own arrays, so a Mix has to stay where it was
        // built. A copy would still refer to the arrays of the first one.
        io.m_pDMixInputBlock = in;
        io.m_pDMixOutputBlock = out;
    }
    int in[16];
    int out[16];
    Tarvel::DMixIO io;
};

// A player car driving on asphalt with its effects' objects and controllers.
struct Car {
    // The database is loaded in the initialiser list, so the collections can already be found when
    // the body runs. The Ruri system is shut down before it is given this car's allocator and
    // started again, because an earlier user may have left it running on another one.
    Car() : db(Collections(), Classes()) {
        WorldConn::InitServices();
        SimSurface::InitSystem();
        Ruri::System::Shutdown();
        Ruri::System::SetAllocator(&alloc);
        Ruri::System::Init();
        RuriImage::Description d{"Bench", {}, {}, {}, {}};
        for (const char *c :
             {"FX_SKID", "FX_ROLL", "FX_ROLL_TRANS", "FX_RUMBLE", "FX_BODY", "FX_WIND", "FX_WIND_Weather",
              "FX_SHIFTING_01", "CAR_WHINE", "CAR_SWTN", "CAR_TRANNY", "FX_BLOWER", "FX_NITROUS", "FX_PURGE",
              "CAR_Sputter", "CAR_SputOutput", "FX_DAMAGE", "FX_RAD", "CAR"})
            d.classes.push_back(c);
        // Build returns a vector that dies with this constructor, while the subscribed image is
        // used for as long as the car lives. The bytes are therefore copied to a 16-byte aligned
        // block, which the destructor frees after shutting the system down.
        const std::vector<uint8_t> bytes = RuriImage::Build(d);
        image = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16));
        std::memcpy(image, bytes.data(), bytes.size());
        Ruri::System::Subscribe(image, static_cast<int>(bytes.size()));
        car.emplace(Attrib::FindCollection(StringToKey("pvehicle"), StringToKey("p_v1")),
                    Sound::CONTEXT_PLAYER, 400, false, HSIMABLE{});
        // Swaps the turbo data for t07, the turbosfx collection that names a blower bank in
        // Collections(). The former object is deleted first because the pointer is about to be
        // overwritten.
        delete car->mBlowerInfo;
        car->mBlowerInfo = new Attrib::Gen::turbosfx(
            Attrib::FindCollection(Attrib::Gen::turbosfx::ClassKey(), StringToKey("t07")));
        car->mMinRPM = 900.0f;
        car->mMaxRPM = 8000.0f;
        car->mVel0 = bVector3(30.0f, 2.0f, 0.0f);
        car->mEngine.mNOSFlag = 1;
        car->mEngine.mRPMPct = 0.8f;
        car->mDriveline.mWhineEnabled = true;
        // Puts the four wheels into a partial slide so the skid and roll effects have work to do.
        // Slip ratio 0.3 exceeds the tolerated 0.1, and slip angle 0.1 lies a third of the way
        // from the low edge 0.05 to the high edge 0.2. Loads run 3000, 3200, 3400 and 3600, and
        // wheel 1 is on concrete so that two surfaces are in play.
        for (int i = 0; i < 4; ++i) {
            Sound::Wheel &w = car->mWheel[i];
            w.mTerrainType.Change(
                Attrib::FindCollection(SimSurface::ClassKey(), StringToKey(i == 1 ? "concrete" : "asphalt")));
            w.mLoad = 3000.0f + 200.0f * i;
            w.mSlipRatio = 0.3f;
            w.mToleratedSlipRatio = 0.1f;
            w.mSlipAngle = 0.1f;
            w.mEdgeOfControlSlipAngleLow = 0.05f;
            w.mEdgeOfControlSlipAngleHigh = 0.2f;
        }
        // The state borrows the car and its attribute pointers and does not own them, which is why
        // the destructor clears m_pCar before it resets the car.
        state.m_pCar = &*car;
        state.mEngineInfo = car->mEngineInfo;
        state.mCarAudioInfo = car->mCarAudioInfo;
        state.m_PovType = 0;
        // Gives the first camera slot a non-null value for the life of this car; the destructor
        // sets it back to null.
        SndCamera::m_pCams[0] = reinterpret_cast<Camera *>(this);

        // The controllers come first because the effects below are attached to them. Only the
        // wheel controller is initialised here; BM_PlayerCarEngineFrame calls InitSFX on the other
        // three itself.
        wheel = Make<SFXCTL_Wheel>(SFXCTL_WHEEL);
        engine = Make<SFXCTL_Engine>(SFXCTL_ENGINE);
        drivetrain = Make<SFXCTL_Drivetrain>(SFXCTL_DRIVETRAIN);
        induction = Make<SFXCTL_Induction>(SFXCTL_INDUCTION);
        wheel->InitSFX();
        SndBase *objects[] = {
            Make<SFXOBJ_Skids>(eSFXOBJ_SKIDS_NG),          Make<SFXOBJ_RollFX>(eCARSFX_ROADNZ),
            Make<SFXOBJ_BodyFX>(eSFXOBJ_BODYFX),           Make<SFXOBJ_WindNoise>(eSFXOBJ_WINDNOISE),
            Make<SFXOBJ_WindWeather>(eSFXOBJ_WINDWEATHER), Make<SFXOBJ_Drivetrain>(eSFXOBJ_DRIVETRAIN),
            Make<SFXOBJ_Induction>(eCARSFX_TURBOS),        Make<CARSFX_Nitrous>(eCARSFX_NITRO),
            Make<SFXOBJ_Sputter>(eSFXOBJ_SPUTTER),         Make<SFXOBJ_Damage>(eSFXOBJ_DAMAGE)};
        // An effect receives its four controllers before SetupLoadData and InitSFX, so both calls
        // can already reach them. The order of this array is also the order in which Frame runs
        // the effects.
        for (SndBase *o : objects) {
            for (SFXCTL *c : {static_cast<SFXCTL *>(wheel), static_cast<SFXCTL *>(engine),
                              static_cast<SFXCTL *>(drivetrain), static_cast<SFXCTL *>(induction)})
                o->AttachController(c);
            o->SetupLoadData();
            o->InitSFX();
            effects.push_back(o);
        }
        // Frame does not run the wheel controller, so this one update supplies the wheel values
        // that the effects see in every later frame.
        wheel->UpdateParams(1.0f / 60.0f);
    }
    // Order matters here. The objects are deleted while the state, mixer block and car they were
    // set up with still exist, and the Ruri system is shut down before the image it subscribed to
    // is freed. The remaining members go after this body ends.
    ~Car() {
        for (SndBase *o : owned)
            delete o;
        SndCamera::m_pCams[0] = nullptr;
        state.m_pCar = nullptr;
        car.reset();
        Ruri::System::Shutdown();
        bFree(image);
        WorldConn::RestoreServices();
    }
    // Creates one sound object, ties it to the shared mixer block and player state, and records it
    // in owned, whose entries the destructor deletes. Callers must not delete the result.
    template <class T> T *Make(int index) {
        T *o = new ("bench", false) T();
        // The state type sits above bit 16 and the index starts at bit 4, so an index of 5
        // contributes 0x50 and the low four bits stay zero. The id is in place before SetupSFX
        // runs.
        o->objectID = eMM_PLAYERCAR << 16 | index << 4;
        o->SetDMixIOPtr(&mix.io);
        o->SetupSFX(&state);
        owned.push_back(o);
        return o;
    }
    // Runs in two passes: the parameters and mixer outputs of all effects are brought up to date
    // before the first ProcessUpdate.
    void Frame() {
        for (SndBase *o : effects) {
            o->UpdateParams(1.0f / 60.0f);
            o->UpdateMixerOutputs();
        }
        for (SndBase *o : effects)
            o->ProcessUpdate();
    }

    AudioTest::Rig rig;
    Blocks alloc;
    CarDatabase::Loaded db;
    void *image = nullptr;
    std::optional<QivX_CarState> car;
    PlayerState state;
    Mix mix;
    SFXCTL_Wheel *wheel = nullptr;
    SFXCTL_Engine *engine = nullptr;
    SFXCTL_Drivetrain *drivetrain = nullptr;
    SFXCTL_Induction *induction = nullptr;
    // Holds whatever Make created, controllers included. The effects list repeats some of these
    // pointers for Frame, so deleting through both lists would free objects twice.
    std::vector<SndBase *> owned;
    std::vector<SndBase *> effects;
};

void BM_CarEffectsFrame(benchmark::State &st) {
    Car c;
    float t = 10.0f;
    for (auto _ : st) {
        // The clock moves on by a sixtieth of a second per iteration, in step with the time passed
        // to UpdateParams, so code that reads the world timer sees a running game.
        WorldTimer.SetTime(t += 1.0f / 60.0f);
        // A shift and a sweetener now and then, as in a drive.
        c.drivetrain->mFlags =
            (static_cast<int>(t * 60.0f) % 30 == 0) ? trigger_sfx_upshift | trigger_sfx_accel : 0;
        c.Frame();
    }
}
BENCHMARK(BM_CarEffectsFrame);

// The work sits in the initialiser of a static, so it runs once per process and later calls return
// the same answer, even a failure. This matters because the benchmark library may call a benchmark
// function several times while it settles the iteration count.
bool StartSound() {
    static bool started = [] {
        Host::Iop::StartSoundDriverModule();
        SNDSYSOPTS opts;
        SNDSYS_getopts(&opts);
        opts.set.outputrate = 48000;
        opts.set.voicesmaincpu = 8;
        opts.set.voicesspu = 48;
        opts.set.maxbanks = 8;
        opts.set.maxstreams = 4;
        opts.set.loadiopmodules = 0;
        opts.set.updateperiod = -1.0f;
        SNDSYS_setopts(&opts);
        // The block is handed to the sound library, which is not shut down here, so the heap is
        // kept for the life of the process.
        static void *heap = bMalloc(0x29000, bMemoryAlignmentFlags(64));
        Snd::Memory::SetHeap(Snd::DEVICE_MAIN, heap, 0x29000);
        return Snd::System::Init(0x90A00) >= 0;
    }();
    return started;
}

// A V8's recording, listed with the asset manager as loaded under `name`.
std::vector<uint8_t> ListRecording(const char *name, double startRpm, double endRpm) {
    SoundSynth::EngineSweepSpec spec;
    spec.cylinders = 8;
    spec.startRpm = startRpm;
    spec.endRpm = endRpm;
    spec.seconds = 2.0;
    spec.spread = 0.9;
    std::vector<uint8_t> bytes = SlivraWriter::Write(SlivraWriter::FromEngineSweep(spec, 22050, 64));
    stAssetDescription asset;
    asset.FileName = Attrib::StringKey{Attrib::StringHash32(name), {}};
    asset.DataPath = SNDPATH_SLIVRA;
    asset.eDataType = SDT_GENERIC_DATA;
    const int index = gDARUMgr->AddBankListing(asset);
    // A negative index means the listing was refused; the bytes are still returned. On success the
    // entry points straight into the vector's buffer and is marked resolved both ways, so no load
    // from disc is needed. The caller must keep the returned vector alive while the recording can
    // play.
    if (index >= 0) {
        g_SndAssetList[index].pmem = reinterpret_cast<char *>(bytes.data());
        g_SndAssetList[index].nSize = static_cast<int>(bytes.size());
        g_SndAssetList[index].bResolvedSync = g_SndAssetList[index].bResolvedAsync = true;
    }
    return bytes;
}

void BM_PlayerCarEngineFrame(benchmark::State &st) {
    if (!StartSound()) {
        st.SkipWithError("the sound library did not start");
        return;
    }
    Car c;
    const std::vector<uint8_t> accel = ListRecording("BENCH_A.SLV", 1000, 8000),
                               decel = ListRecording("BENCH_D.SLV", 8000, 1000);
    // The engine type is set before the three objects below are made, so their SetupSFX already
    // sees a dual granular engine.
    c.state.m_EngineType = eSLIVRA_ENG_DUAL;
    SFXCTL_Physics *physics = c.Make<SFXCTL_Physics>(SFXCTL_PHYSICS);
    SFXCTL_HybridMotor *hybrid = c.Make<SFXCTL_HybridMotor>(SFXCTL_HYBRID_MOTOR);
    CARSFX_DualSlivraEng *dual = c.Make<CARSFX_DualSlivraEng>(eCARSFX_DUAL_SLIVRA);
    // This is also the order of the per-frame updates, so the physics controller runs first and
    // the induction controller last.
    SFXCTL *controllers[] = {physics, c.engine, hybrid, c.drivetrain, c.induction};
    for (SndBase *o :
         {static_cast<SndBase *>(physics), static_cast<SndBase *>(c.engine), static_cast<SndBase *>(hybrid),
          static_cast<SndBase *>(c.induction), static_cast<SndBase *>(dual)})
        for (SFXCTL *ctl : controllers)
            if (ctl != o)
                o->AttachController(ctl);
    // The controllers are initialised before the granular engine that is attached to them, so its
    // InitSFX finds them ready.
    for (SFXCTL *ctl : controllers)
        ctl->InitSFX();
    dual->InitSFX();
    // Both recordings must be running, or the loop would time an engine doing less work than the
    // goal describes.
    if (!dual->SlivraInitialized || dual->m_SlivraData[1].mSNDhandle < 0) {
        st.SkipWithError("the granular engine did not start both recordings");
        return;
    }
    float t = 10.0f;
    int frame = 0;
    for (auto _ : st) {
        WorldTimer.SetTime(t += 1.0f / 60.0f);
        // Revving up and lifting off by turns, a shift now and then.
        ++frame;
        // The engine speed climbs from 0.3 and starts again every 120 frames: frame 60 gives 0.6,
        // frame 119 gives 0.895 and frame 120 drops back to 0.3. Throttle is full up to frame 119,
        // zero from 120 to 239, then full again. Upshifts fall on frames 90, 180 and so on.
        c.car->mEngine.mRPMPct = 0.3f + 0.6f * static_cast<float>(frame % 120) / 120.0f;
        c.car->mEngine.mThrottle = (frame / 120) % 2 ? 0.0f : 1.0f;
        c.drivetrain->mFlags = frame % 90 == 0 ? static_cast<uint32_t>(trigger_sfx_upshift) : 0u;
        // The granular engine is updated after the controllers, so it works from this frame's
        // values and not the previous frame's.
        for (SFXCTL *ctl : controllers) {
            ctl->UpdateParams(1.0f / 60.0f);
            ctl->UpdateMixerOutputs();
        }
        dual->UpdateParams(1.0f / 60.0f);
        dual->ProcessUpdate();
        benchmark::DoNotOptimize(dual->m_SlivraRPM);
    }
    // Reports the acceleration volume of the last frame beside the timing, which lets a reader see
    // whether the engine was sounding.
    st.counters["accel_volume"] = dual->m_EngAccelVol;
    // The recordings were declared after the car, so they are destroyed before it. Detaching now
    // stops the engine using their bytes before they go.
    dual->Detach();
}
BENCHMARK(BM_PlayerCarEngineFrame);

void BM_WheelController(benchmark::State &st) {
    Car c;
    for (auto _ : st) {
        // The wheel inputs stay as the Car constructor set them, so each iteration repeats the
        // update on the same slide.
        c.wheel->UpdateParams(1.0f / 60.0f);
        benchmark::DoNotOptimize(c.wheel->mLatSlip[0]);
    }
}
BENCHMARK(BM_WheelController);

} // namespace

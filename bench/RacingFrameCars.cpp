// Racing frames of the sample track with eight sample cars on its grid
// (tests/Support/RaceGrid.hpp: the start straight under the sky, the
// kestrel and the vantor in turn on a two-by-four grid ahead of the player
// camera, each drawn lit through CarRenderInfo::Render with its shadow,
// glass and glows), through every step of the frame display and the
// software GS at 512 x 448 on one core: the cars alone (goal: 14 ms), with
// a full particle load and skid marks (goal: 16 ms) and with the screen
// treatment (goal: 20 ms). Each reported with the same frame without the
// cars and the extra, the GS primitives (triangles and sprites) the cars
// and the extra add, and the fill-rate ceiling of the same run: one layer
// of large bilinear, depth-tested sprites as many pixels as the frame
// ("frame_in_layers" is the frame's time in such layers). And the grid
// with its first four cars drawn as a race draws them, by their render
// connections (the table's room: the simulation's four vehicles), the
// other four by the frame display's car pass: each connection loads its
// car through the car loader, finds its body's bounds in the race bundle,
// pulls a sliding car's packet and runs its pose and tyre states on the
// sample track's collision world under the grid, which lay skid marks and
// raise smoke, over the same particle load (goal: 16 ms); it stops with
// the reason when a car lacks part models or bounds. Run from the
// build directory (or with TW_BUILD_DIR), which holds disc.iso, with
// TW_SOURCE_DIR naming the source tree (the track bundle's description).

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/gs/GsState.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Render.hpp"
#include "Render/VisualTreatmentPlat.hpp"
#include "Support/FollowCamera.hpp"
#include "Support/RaceGrid.hpp"
#include "Support/WorldSupport.hpp"
#include "World/CarLoader.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RenderConn.hpp"
#include "World/TireState.hpp"
#include "World/WorldConn.hpp"
#include "World/common/WCollider.hpp"
#include "World/SkidMaker.hpp"
#include "World/Clans.hpp"
#include "World/SunAndSky.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[gnu::noinline]] void MeasuredFrame() {
    eDisplayFrame();
    eWaitUntilRenderingDone();
}

// Mean milliseconds of one frame over `frames` timed frames.
double FrameMs(int frames) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        MeasuredFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
}

uint64_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// One layer of eight bilinear, depth-tested (GEQUAL, written) sprites of
// 64 x 448 covering a 512 x 448 frame, from a 256 x 256 texture, blended;
// milliseconds a layer. The frame lies far above the game's buffers.
double FillLayerMs() {
    using namespace Host::Gs;
    constexpr uint32_t kFrame = 4096, kZ = 7680, kTexture = 11264; // blocks of 256 bytes
    std::vector<uint32_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint32_t>(i * 2654435761u) | 0x80000000u;
    UploadImage(Host::Gs::PSMCT32, kTexture, 4, 0, 0, 256, 256, texels.data(),
                static_cast<uint32_t>(texels.size() * 4));
    std::vector<uint64_t> q;
    auto ad = [&](uint32_t reg, uint64_t v) {
        q.push_back(v);
        q.push_back(reg);
    };
    ad(REG_FRAME_1, kFrame / 32 | uint64_t(8) << 16);
    ad(REG_ZBUF_1, kZ / 32 | uint64_t(Host::Gs::PSMZ24 & 0xF) << 24);
    ad(REG_XYOFFSET_1, 0);
    ad(REG_SCISSOR_1, uint64_t(511) << 16 | uint64_t(447) << 48);
    ad(REG_TEST_1, 1 << 16 | 2 << 17);
    ad(REG_ALPHA_1, 0 | 1 << 2 | 0 << 4 | 1 << 6);
    ad(REG_TEX0_1, kTexture | uint64_t(4) << 14 | uint64_t(Host::Gs::PSMCT32) << 20 | uint64_t(8) << 26 |
                       uint64_t(8) << 30 | uint64_t(1) << 34);
    ad(REG_TEX1_1, 1 << 5 | 1 << 6);
    ad(REG_CLAMP_1, 0);
    ad(REG_PRMODECONT, 1);
    for (uint32_t x = 0; x < 512; x += 64) {
        ad(REG_PRIM, Host::Gs::PRIM_SPRITE | 16 | 64);
        for (uint32_t k = 0; k < 2; ++k) {
            const float sx = float(x + 64 * k), sy = float(448 * k);
            ad(REG_ST, FloatBits(sx / 300.0f) | FloatBits(sy / 300.0f) << 32);
            ad(REG_RGBAQ, 0x80808080ull | FloatBits(1.0f) << 32);
            ad(REG_XYZ2, uint64_t(sx * 16) | uint64_t(sy * 16) << 16 | uint64_t(1000 + x) << 32);
        }
    }
    std::vector<uint64_t> packet = {(q.size() / 2) | 1ull << 15 | 1ull << 60, 0xE};
    packet.insert(packet.end(), q.begin(), q.end());
    const uint32_t qw = static_cast<uint32_t>(packet.size() / 2);
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    constexpr int kLayers = 20;
    double total = 0;
    for (int i = 0; i < kLayers; ++i) {
        std::memset(Memory().Bytes() + size_t(kZ) * 256, 0, 512 * 448 * 4);
        const Clock::time_point t0 = Clock::now();
        GifBeginUnit(GIF_PATH2, qw);
        GifFeed(GIF_PATH2, reinterpret_cast<const uint8_t *>(packet.data()), qw);
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    return total / kLayers;
}

// What a case adds to the frame beside the cars, on and off.
struct Extra {
    const char *Name;
    bool (*Start)(std::string *error);
    void (*Switch)(bool on);
};

// The eight cars' frame with the extra, timed; reported with the same
// frame without cars nor extra, the primitives the cars and the extra add
// and the fill-rate ceiling of the same run.
void EightCarFrame(benchmark::State &state, const Extra *extra) {
    std::string error;
    if (!RaceGrid::Start(8, &error) || (extra && !extra->Start(&error))) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto frameWith = [&](bool cars, bool more) {
        RaceGrid::Grid().Draw = cars;
        if (extra)
            extra->Switch(more);
    };
    auto primitives = [&](bool cars, bool more) {
        frameWith(cars, more);
        MeasuredFrame();
        const uint64_t p0 = Host::Gs::PrimitivesDrawn();
        MeasuredFrame();
        return Host::Gs::PrimitivesDrawn() - p0;
    };
    frameWith(true, true);
    for (int i = 0; i < 3; ++i)
        eDisplayFrame();
    eWaitUntilRenderingDone();
    FrameMallocFailed = 0;
    RaceGrid::Grid().Drawn = 0;
    MeasuredFrame();
    if (RaceGrid::Grid().Drawn != 8) {
        state.SkipWithError("not every car of the grid was drawn");
        return;
    }
    for (auto _ : state)
        MeasuredFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    const uint64_t all = primitives(true, true), carsOnly = primitives(true, false),
                   none = primitives(false, false);
    frameWith(false, false);
    const double bare = FrameMs(10);
    frameWith(true, true);
    const double cars = FrameMs(10);
    const double layer = FillLayerMs();
    frameWith(true, false);
    state.counters["ms_with_cars"] = cars;
    state.counters["ms_without_cars"] = bare;
    state.counters["car_primitives"] = static_cast<double>(carsOnly - none);
    if (extra)
        state.counters[std::string(extra->Name) + "_primitives"] = static_cast<double>(all - carsOnly);
    state.counters["fill_layer_ms"] = layer;
    state.counters["frame_in_layers"] = layer > 0 ? cars / layer : 0;
}

void BM_RacingFrameEightCars(benchmark::State &state) {
    EightCarFrame(state, nullptr);
}
BENCHMARK(BM_RacingFrameEightCars)->Unit(benchmark::kMillisecond);

// A full particle load over the grid: 1,024 blended smoke sprites in 25
// clouds (41 each, the last 40) drifting round and above the cars, and a
// skid mark of eight cross-sections behind each of the 32 tyres.
std::vector<std::unique_ptr<EmitterDataAttribWrapper>> gSmoke;
std::unique_ptr<EmitterSystem> gParticles;
SkidMaker gSkids[32];

bool StartParticles(std::string *error) {
    if (gParticles)
        return true;
    gParticles = std::make_unique<EmitterSystem>();
    int n = 0;
    for (int c = 0; c < EmitterSystem::kNumClouds; ++c) {
        gSmoke.push_back(std::make_unique<EmitterDataAttribWrapper>(nullptr));
        EmitterDataAttribWrapper &data = *gSmoke.back();
        data.mStaticData.Life = 60.0f;
        data.mStaticData.Texture.mEnum = bStringHash("PARTICLE_SMOKE");
        data.mColourBasis.v3 = bVector4(0.7f, 0.7f, 0.7f, 0.6f);
        data.mSizeBasis = bVector4(0.0f, 0.0f, 0.0f, 1.5f);
        AcidParticleCloud *cloud = gParticles->RequestUnusedParticleCloud(&data);
        if (!cloud) {
            *error = "no particle cloud for the smoke";
            return false;
        }
        for (int i = 0; i < 41 && n < 1024; ++i, ++n) {
            EmitterParticle p{};
            p.mPosX = -4.0f + 30.0f * static_cast<float>(n % 64) / 64.0f;
            p.mPosY = -4.0f + 8.0f * static_cast<float>(n / 64) / 16.0f;
            p.mPosZ = 0.5f + static_cast<float>(n % 5) * 0.5f;
            p.mLife = 60000;
            p.mUVEnd = 0xFFFFFFFFu;
            p.SetVariance(false, 0, 1.0f, 1.0f, 1.0f);
            cloud->AddParticle(p);
        }
    }
    if (n != 1024) {
        *error = "the clouds took " + std::to_string(n) + " particles";
        return false;
    }
    InitClans();
    SkidSet::InitSkids(SkidSet::kMaxSets);
    return true;
}

// A skid mark of eight 1 m cross-sections behind each tyre.
void LaySkids() {
    int t = 0;
    for (const RaceGrid::Car &car : RaceGrid::Grid().Cars)
        for (int w = 0; w < 4; ++w, ++t) {
            for (int k = 0; k < SkidSet::kMaxSegments; ++k) {
                const bVector4 &o = car.Info->TireOffsets[w];
                bVector3 centre(car.Place.v3.x + o.x - static_cast<float>(k), car.Place.v3.y + o.y, 0.01f);
                bVector3 half(0.0f, 0.12f, 0.0f);
                gSkids[t].MakeSkid(nullptr, &centre, &half, DECAL_TYPE_SKID, SKID_TEXTURE_CONCRETE, 1.0f);
            }
            gSkids[t].MakeNoSkid();
        }
}

void SwitchParticles(bool on) {
    gEmitterSystem = on ? gParticles.get() : nullptr;
    SkidSet::DeleteAllSkids();
    if (on)
        LaySkids();
}

void BM_RacingFrameEightCarsParticles(benchmark::State &state) {
    static const Extra particles = {"particle_and_skid", StartParticles, SwitchParticles};
    EightCarFrame(state, &particles);
    if (gParticles)
        SwitchParticles(false);
}
BENCHMARK(BM_RacingFrameEightCarsParticles)->Unit(benchmark::kMillisecond);

// The screen treatment over the frame: its three channel remaps, the
// pre-car bloom, a half fade and the radial-blur mask.
IVisualTreatmentPlat *gTreatment = nullptr;

bool StartTreatment(std::string *error) {
    OpenVisualTreatment();
    gTreatment = pVisualTreatmentPlat;
    if (!gTreatment)
        *error = "no screen treatment";
    return gTreatment != nullptr;
}

// Without it the frame display draws no treatment.
void SwitchTreatment(bool on) {
    pVisualTreatmentPlat = on ? gTreatment : nullptr;
    gTreatment->RadialBlur = 0.5f;
    gTreatment->vFadeColour = bVector4(0.0f, 0.0f, 0.0f, 0.5f);
    SunAndSky::Get()->mBloomIntensity = on ? 0.3f : 0.0f;
    SunAndSky::Get()->mBloomThreshold = 0.8f;
}

void BM_RacingFrameEightCarsTreatment(benchmark::State &state) {
    static const Extra treatment = {"treatment", StartTreatment, SwitchTreatment};
    EightCarFrame(state, &treatment);
    if (gTreatment)
        SwitchTreatment(false);
}
BENCHMARK(BM_RacingFrameEightCarsTreatment)->Unit(benchmark::kMillisecond);

// A racing car sliding through a corner on the road: every wheel down,
// past the edge of its grip, so its tyres mark the road and smoke.
class SlidingCar final : public Sim::IServiceable {
public:
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (!mServes || packet->Type() != RenderConn::Pkt_Car_Service::SType())
            return false;
        auto &p = *static_cast<RenderConn::Pkt_Car_Service *>(packet);
        p.mGroundState = 0xF;
        p.mSteering[0] = p.mSteering[1] = 0.15f;
        p.mEnginePower = 0.9f;
        p.mEngineSpeed = 0.8f;
        p.mGear = G_THIRD;
        for (int i = 0; i < 4; ++i) {
            p.mSurfaces[i] = mRoad;
            p.mWheelSpeed[i] = 15.0f;
            p.mTireLoad[i] = 3500.0f;
            p.mTireSlip[i] = 2.0f;
            p.mTireSlipRatio[i] = 1.5f;
            p.mTireToleratedSlipRatio[i] = 0.1f;
            p.mTireDynamicSlipAngle[i] = 0.3f;
            p.mTireEdgeOfControlSlipAngleLow[i] = 0.05f;
            p.mTireEdgeOfControlSlipAngleHigh[i] = 0.2f;
        }
        p.mLights = 0x3F;
        return true;
    }
    bool mServes = true;
    SimSurface mRoad = SimSurface::kNull;
};

// The grid's first four cars by their connections, moving along the
// straight at 15 m/s over 4 m and back, on the sample track's collision
// world. Opened for the benchmark only: the grid's own render records of
// those cars, with every level of detail, give their part models back to
// the car pool while the connections draw them.
constexpr int kConnectionCars = static_cast<int>(VehicleRenderConn::kMaxConnections);
struct ConnectionGrid {
    std::unique_ptr<LoadedWorld> World;
    SlidingCar Cars[kConnectionCars];
    HSIMSERVICE Services[kConnectionCars] = {};
    CarRenderConn *Conns[kConnectionCars] = {};
    WorldConn::Server::Body *Bodies[kConnectionCars] = {};
    // The player view's mover, on the grid's camera: the connections
    // measure their distance from it, as from a race's camera.
    std::unique_ptr<FollowCamera> Mover;
    int Frame = 0;
};

// The race bundle's collision bounds, as the race's region load brings
// them: each connection finds its car type's body there (kept to the
// process's end). False with the reason.
bool LoadCarBounds(std::string *error) {
    static void *bundle = nullptr;
    if (bundle)
        return true;
    int size = 0;
    bundle = bGetFile("TRACKS\\L6R_A.BUN", &size, 0x1040);
    if (!bundle) {
        *error = "the disc has no TRACKS\\L6R_A.BUN";
        return false;
    }
    bChunkWalker walker(bundle, size);
    while (bChunk *c = walker.Next()) {
        // The bundle's chunks sit at any byte: the id is read as bytes.
        uint32_t id;
        std::memcpy(&id, c, sizeof(id));
        if (id == CollisionGeometry::BCHUNK_BOUNDS && LoaderBounds(c) == 1)
            return true;
    }
    *error = "TRACKS\\L6R_A.BUN has no collision bounds";
    return false;
}

// Made on first use: its surfaces wait for the surface table.
ConnectionGrid &Conns() {
    static ConnectionGrid g;
    return g;
}

bool StartConnections(std::string *error) {
    ConnectionGrid &g = Conns();
    if (!g.World) {
        if (!StartParticles(error) || !LoadCarBounds(error))
            return false;
        const char *src = std::getenv("TW_SOURCE_DIR");
        const WorldDescription world = SampleTrackWorld(src ? src : ".", *error);
        if (!error->empty())
            return false;
        g.World = std::make_unique<LoadedWorld>(world);
        g.Mover = std::make_unique<FollowCamera>(0);
        g.Mover->pCamera = &Player1Camera;
        if (!View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(g.Mover.get())) {
            *error = "no camera mover on the player view";
            return false;
        }
        WorldConn::InitServices();
        TheCarLoader.SetLoadingMode(MODE_IN_GAME, 0);
    }
    RaceGrid::DropCars(kConnectionCars);
    const SimSurface road(Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey("road")));
    const char *names[2] = {"kestrel", "vantor"};
    for (int i = 0; i < kConnectionCars; ++i) {
        const WUID id = static_cast<WUID>(i + 1);
        g.Cars[i].mRoad = road;
        RenderConn::Pkt_Car_Open open;
        open.mModelHash = bStringHash(names[i % 2]);
        open.mPhysicsKey = Attrib::StringToKey(names[i % 2]);
        open.mWorldID = id;
        open.mUsage = i == kConnectionCars - 1 ? CarRenderUsage_Player : CarRenderUsage_AIRacer;
        g.Services[i] = Sim::OpenService(UCrc32(RenderConn::kRenderServer), &g.Cars[i], &open);
        g.Conns[i] = static_cast<CarRenderConn *>(VehicleRenderConn::Find(id));
        g.Bodies[i] = WorldConn::_Server ? WorldConn::_Server->Find(id) : nullptr;
        if (!g.Services[i] || !g.Conns[i] || !g.Bodies[i]) {
            *error = "no render connection for car " + std::to_string(i + 1);
            return false;
        }
        g.Bodies[i]->matrix = RaceGrid::Grid().Cars[static_cast<size_t>(i)].Place;
    }
    const bool loaded = ServeDiscLoads([&] {
        TheCarLoader.ServiceLoading();
        RenderConn::UpdateLoading();
        for (CarRenderConn *c : g.Conns)
            if (c->mState < VehicleRenderConn::S_Loaded)
                return false;
        return true;
    });
    if (!loaded) {
        *error = "the grid's cars did not load through the car loader";
        return false;
    }
    // A car short of part models would be drawn without them and time less;
    // one without its body's bounds would sit off its pivot.
    for (CarRenderConn *c : g.Conns) {
        const std::string car = "car " + std::to_string(c->GetWorldID());
        if (const int short_of = c->mRenderInfo ? c->mRenderInfo->GetPoolShortfall() : -1) {
            *error = car + " is short of " + std::to_string(short_of) + " part models";
            return false;
        }
        const char *type = GetCarTypeName(static_cast<CarType>(c->mCarType));
        if (!type || !CollisionGeometry::Lookup(UCrc32(stringhash32(type)))) {
            *error = car + " finds no collision bounds of its car type";
            return false;
        }
    }
    return true;
}

// The connections close and the grid's own render records come back.
void CloseConnections() {
    ConnectionGrid &g = Conns();
    for (int i = 0; i < kConnectionCars; ++i) {
        if (g.Services[i])
            Sim::CloseService(g.Services[i]);
        g.Services[i] = {};
        g.Conns[i] = nullptr;
        g.Bodies[i] = nullptr;
    }
    RaceGrid::RemakeCars();
    RaceGrid::Grid().Draw = true;
}

// The race's render services for one frame: the cars move on, their
// connections pull their packets and run their tyres.
void ConnectionServices() {
    ConnectionGrid &g = Conns();
    const float along = 0.25f * static_cast<float>(g.Frame++ % 16);
    for (int i = 0; i < kConnectionCars; ++i) {
        const bMatrix4 &place = RaceGrid::Grid().Cars[static_cast<size_t>(i)].Place;
        // The body's origin at its pivot over the road, as the physics holds it.
        g.Bodies[i]->matrix.v3 = bVector4(place.v3.x + along, place.v3.y, g.Conns[i]->mModelOffset.z, 1.0f);
        g.Bodies[i]->velocity = bVector3(15.0f, 0.0f, 0.0f);
        g.Bodies[i]->acceleration = bVector3(0.0f, 6.0f, 0.0f);
    }
    RenderConn::UpdateLoading();
    CarRender_Service(1.0f / 60.0f);
}

[[gnu::noinline]] void ConnectionFrame() {
    ConnectionServices();
    MeasuredFrame();
}

double ConnectionFrameMs(int frames) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < frames; ++i)
        ConnectionFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
}

void BM_RacingFrameEightCarsByConnections(benchmark::State &state) {
    std::string error;
    if (!RaceGrid::Start(8, &error) || !StartConnections(&error)) {
        CloseConnections();
        state.SkipWithError(error.c_str());
        return;
    }
    ConnectionGrid &g = Conns();
    gEmitterSystem = gParticles.get();
    SkidSet::DeleteAllSkids();
    // Unserved, each connection's car is hidden for the frame; the grid's
    // other four go with them.
    auto serve = [&](bool on) {
        for (SlidingCar &c : g.Cars)
            c.mServes = on;
        RaceGrid::Grid().Draw = on;
    };
    serve(true);
    for (int i = 0; i < 8; ++i)
        ConnectionFrame();
    eWaitUntilRenderingDone();
    int drawn = 0, grounded = 0;
    for (CarRenderConn *c : g.Conns) {
        drawn += c->CanRender();
        for (TireState *t : c->mTireState)
            grounded += t && t->HasGround();
    }
    RaceGrid::Grid().Drawn = 0;
    ConnectionFrame();
    eWaitUntilRenderingDone();
    const int byGrid = RaceGrid::Grid().Drawn;
    if (drawn != kConnectionCars || byGrid != 8 - kConnectionCars || grounded != 4 * kConnectionCars ||
        SkidSet::NumSkidSets() == 0) {
        state.SkipWithError(("of the grid " + std::to_string(drawn) + " cars drawn by connections and " +
                             std::to_string(byGrid) + " by the car pass, " +
                             std::to_string(grounded) + " tyres on the collision world, " +
                             std::to_string(SkidSet::NumSkidSets()) + " skid marks")
                                .c_str());
        CloseConnections();
        gEmitterSystem = nullptr;
        return;
    }
    FrameMallocFailed = 0;
    for (auto _ : state)
        ConnectionFrame();
    if (FrameMallocFailed)
        state.SkipWithError("frame memory ran out");
    int effects = 0;
    for (AcidEffect *e = gParticles->FirstEffect(); e; e = e->mNext)
        ++effects;
    const uint64_t p0 = Host::Gs::PrimitivesDrawn();
    ConnectionFrame();
    const uint64_t withCars = Host::Gs::PrimitivesDrawn() - p0;
    serve(false); // no car drawn
    ConnectionFrame();
    const uint64_t p1 = Host::Gs::PrimitivesDrawn();
    ConnectionFrame();
    const uint64_t bare = Host::Gs::PrimitivesDrawn() - p1;
    const double bareMs = ConnectionFrameMs(10);
    serve(true);
    const double carsMs = ConnectionFrameMs(10);
    const double layer = FillLayerMs();
    state.counters["ms_with_cars"] = carsMs;
    state.counters["ms_without_cars"] = bareMs;
    state.counters["car_primitives"] = static_cast<double>(withCars - bare);
    state.counters["skid_marks"] = SkidSet::NumSkidSets();
    state.counters["tyre_effects"] = effects;
    state.counters["fill_layer_ms"] = layer;
    state.counters["frame_in_layers"] = layer > 0 ? carsMs / layer : 0;
    CloseConnections(); // the tyres' effects leave the particle system first
    gEmitterSystem = nullptr;
}
BENCHMARK(BM_RacingFrameEightCarsByConnections)->Unit(benchmark::kMillisecond);

} // namespace

// The render services of a race frame with four racing cars: each car's
// connection pulls its packet and builds its pose, tyre states and effects,
// then the car pass of player one's view (goal: at most 1 ms a frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Camera/Camera.hpp"
#include "Support/FollowCamera.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RenderConn.hpp"
#include "World/WorldConn.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"

// Times one frame of render work against stubbed game state. Four stub services fill the car
// packets, while the world server's bodies, found by the same ids, supply position and motion.
// Each iteration moves the bodies, updates the render services and then draws, so the car pass
// sees that frame's poses. The view and the world services are shared globals, so the run undoes
// its setup before its locals die.
extern int eFrameCounter;

namespace {

const char *kVault = R"(
vault benchcars
type bool 1 u8
type float 4 f32
type int 4 i32
type UMath::Vector4 16 f32 f32 f32 f32
type UMath::Vector3 12 f32 f32 f32
type Attrib::RefSpec 12
class simsurface
collection simsurface default
collection simsurface null
collection simsurface unknown
class ecar
field TireOffsets UMath::Vector4 array
field MaxTireSteer float
field SteerSpeed float
field BodySquat UMath::Vector3
field BodyDive UMath::Vector3
field BodyRoll UMath::Vector3
field WheelWell float
field MaxRideHeight float
field EngineVibrationFreq float
field EngineRevAngle float
field ShiftSpeed float
field ShiftAngle float
field EngineRev float
field EngineRevSpeed float
field EngineVibrationMax float
field EngineVibrationMin float
field WheelHopScale float
field TireSkidWidth float array
field SlipFX float array
field SkidFX float array
collection ecar default
collection ecar racer
TireOffsets 1.35 0.78 0.33 0.33 1.35 -0.78 0.33 0.33 -1.35 -0.78 0.33 0.33 -1.35 0.78 0.33 0.33
MaxTireSteer 32
SteerSpeed 240
BodySquat 1.5 0.6 12
BodyDive 2 0.9 15
BodyRoll 2.5 0.9 14
WheelWell 30
MaxRideHeight 1
EngineVibrationFreq 12
EngineRevAngle 0.8
ShiftSpeed 30
ShiftAngle 1.2
EngineRev 0.4
EngineRevSpeed 6
EngineVibrationMax 0.05
EngineVibrationMin 0.02
WheelHopScale 1
TireSkidWidth 0.24 0.24 0.24 0.24
SlipFX 1 1
SkidFX 1 1
)";

// A racing car's packet: grounded, cornering, working its tyres.
class Racer final : public Sim::IServiceable {
public:
    // The cast is unchecked: a Racer may only serve connections that pass a Pkt_Car_Service.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        auto &p = *static_cast<RenderConn::Pkt_Car_Service *>(packet);
        p.mGroundState = 0xF;
        p.mSteering[0] = p.mSteering[1] = 0.1f;
        p.mExtraBodyRoll = p.mExtraBodyPitch = 1.0f;
        p.mEnginePower = 0.8f;
        p.mEngineSpeed = 0.7f;
        p.mGear = G_THIRD;
        for (int i = 0; i < 4; ++i) {
            p.mWheelSpeed[i] = 30.0f;
            p.mTireLoad[i] = 3500.0f;
            p.mTireSlip[i] = 1.5f;
            // The slip ratio 0.3 is three times the tolerated 0.1, while the slip angle 0.08 lies
            // between the edges 0.05 and 0.2.
            p.mTireSlipRatio[i] = 0.3f;
            p.mTireToleratedSlipRatio[i] = 0.1f;
            p.mTireDynamicSlipAngle[i] = 0.08f;
            p.mTireEdgeOfControlSlipAngleLow[i] = 0.05f;
            p.mTireEdgeOfControlSlipAngleHigh[i] = 0.2f;
        }
        p.mLights = 0x3F;
        return true;
    }
};

void BM_RenderConnsFourRacingCars(benchmark::State &state) {
    // The library may call this function several times to settle the iteration count; the static
    // keeps this setup to once per process.
    static bool started = [] {
        BenchSupport::StartEvents(65536, 65536);
        BenchSupport::LoadVault(kVault);
        SimSurface::InitSystem();
        return true;
    }();
    (void)started;
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("racer", CAR_USAGE_TYPE_RACING, "")});
    WorldConn::InitServices();
    FollowCamera follow(1);
    View &view = View::sViews[EVIEW_PLAYER1];
    view.pCamera = &follow.mCamera;
    view.AttachGameCameraMover(&follow);
    // The services call back into these objects through plain pointers, so they must outlive the
    // closing loop below.
    Racer racers[4];
    std::vector<HSIMSERVICE> services;
    // Ids start at 1 and array slots at 0, so id 4 is served by racers[3].
    for (WUID id = 1; id <= 4; ++id) {
        RenderConn::Pkt_Car_Open open;
        open.mModelHash = bStringHash("racer");
        open.mWorldID = id;
        open.mUsage = id == 1 ? CarRenderUsage_Player : CarRenderUsage_AIRacer;
        services.push_back(Sim::OpenService(UCrc32(RenderConn::kRenderServer), &racers[id - 1], &open));
    }
    std::vector<WorldConn::Server::Body *> bodies;
    for (WUID id = 1; id <= 4; ++id) {
        WorldConn::Server::Body *b = WorldConn::_Server->Find(id);
        b->matrix.v3 = bVector4(0.0f, 4.0f * static_cast<float>(id), 0.0f, 1.0f);
        b->velocity = bVector3(30.0f, 0.0f, 0.0f);
        b->acceleration = bVector3(-3.0f, 4.0f, 0.0f);
        bodies.push_back(b);
    }
    for (auto _ : state) {
        ++eFrameCounter;
        // Nothing here integrates velocity, so the step is made by hand: 30 a second over 1/60 s
        // is 0.5.
        for (WorldConn::Server::Body *b : bodies)
            b->matrix.v3.x += 0.5f;
        RenderConn::UpdateServices(1.0f / 60.0f);
        RenderCars(&view, 0, 0);
    }
    // Connections close while their racers and the world services still exist.
    for (HSIMSERVICE s : services)
        Sim::CloseService(s);
    // The view outlives this function but the camera does not, so both links to it are cut here.
    view.UnattachGameCameraMover(&follow);
    view.pCamera = nullptr;
    WorldConn::RestoreServices();
}
BENCHMARK(BM_RenderConnsFourRacingCars)->Unit(benchmark::kMicrosecond);

} // namespace

// The track-side camera's spot search on the sample track (low candidates
// from a road navigator, raised ones, each with ground and segment
// queries; goal at most 0.5 ms) against one segment query of the world;
// and a cinematic camera frame on view 1 (shot manager, the 17 channel
// handlers, the shot mover, the cinematic action; goal at most 30 us)
// against a driving-camera frame.
#include <benchmark/benchmark.h>

#include "Camera/Actions/CDActionIce.hpp"
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/Movers/TrackCarCameraMover.hpp"
#include "Database/FEOptions.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tests/Support/GameFakes.hpp"
#include "tests/Support/WorldSupport.hpp"
#include "tools/lib/IceTakeWriter.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Fakes;

std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

// The sample vault and track, with its road network started, while racing.
void LoadSample() {
    static const bool loaded = [] {
        BenchSupport::StartEvents(262144, 65536);
        BenchSupport::LoadSampleVault(SourceDir());
        std::string error;
        new LoadedWorld(SampleTrackWorld(SourceDir(), error));
        if (!error.empty())
            std::abort();
        WRoadNetwork::Init();
        if (!WRoadNetwork::IsValid())
            std::abort();
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        return true;
    }();
    (void)loaded;
}

// The car on the sample track's first straight (simulation z from -80 to
// 80 at x = 0), 1.5 m up in a jump along it at 15 m/s (the visibility
// tests aim 0.75 m under the car).
void PlaceOnStraight(CameraAnchor &a) {
    const bVector3 p = WorldConn::ToPresentation(UMath::Vector3(0.0f, 1.5f, -40.0f));
    const bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                     bVector4(p.x, p.y, p.z, 1)};
    const bVector3 v(15.0f, 0.0f, 0.0f), zero(0, 0, 0);
    a.Update(0.0f, m, v, zero);
    a.mVelocity = v;
    a.mVelMag = 15.0f;
    a.mIsTouchingGround = true;
}

void BM_TrackCarSpotSearch(benchmark::State &state) {
    LoadSample();
    CameraAnchor anchor;
    PlaceOnStraight(anchor);
    TrackCarCameraMover mover(EVIEW_PLAYER1, &anchor, false);
    // A low spot beside the road 5 s ahead, not a raised one 1.5 s ahead.
    if (mover.GetEye().x - anchor.mGeomPos.x < 60.0f)
        std::abort();
    for (auto _ : state) {
        mover.Init();
        benchmark::DoNotOptimize(mover.GetEye());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackCarSpotSearch)->Unit(benchmark::kMicrosecond);

// The reference: one segment query from a spot beside the road to the car.
void BM_CheckHitWorld(benchmark::State &state) {
    LoadSample();
    const UMath::Vector4 seg[2] = {UMath::Vector4(6.0f, 1.0f, 40.0f, 1.0f),
                                   UMath::Vector4(0.0f, -0.25f, -40.0f, 1.0f)};
    WCollisionMgr mgr(0);
    for (auto _ : state) {
        WCollisionMgr::WorldCollisionInfo info;
        benchmark::DoNotOptimize(mgr.CheckHitWorld(seg, info, 3));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckHitWorld)->Unit(benchmark::kMicrosecond);

// One local player on view 1 whose car stands on the straight.
struct Player1 {
    Player1() {
        LoadSample();
        WorldConn::InitServices();
        me.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        me.mPlayer.mPlayerSettings = &settings;
        Drive(me, car);
        car.mSimable.mWPos = &wpos;
        CameraAI::Init();
    }
    ~Player1() {
        CameraAI::Shutdown();
        DCBehaviorReleaseAttributes();
        WorldConn::RestoreServices();
    }
    void Frame() {
        WorldTimer.PackedTime += 66;
        if (WorldConn::Server::Body *b = WorldConn::_Server->Find(car.mSimable.mWorldID))
            b->matrix.v3.x += 0.3f;
        CameraAI::Update(1.0f / 60.0f);
        Camera::UpdateAll(1.0f / 60.0f);
    }
    Log log;
    PlayerSettings settings;
    PlayerEntity me{log, true, 0};
    Car car{log};
    WWorldPos wpos{0.025f};
};

// A long take with something in every game channel the handlers read.
std::vector<uint8_t> &BenchCameras() {
    static std::vector<uint8_t> bytes;
    if (bytes.empty()) {
        icetake::Take t;
        t.Length = 100000.0f;
        t.Span(eICE_CHANNEL_MAIN);
        t.Set("EYE_X", {-6, 4});
        t.Set("LOOK_Z", {0.6, 0.6});
        for (int c : {eICE_CHANNEL_LENS, eICE_CHANNEL_FOCUS, eICE_CHANNEL_TAG, eICE_CHANNEL_LETTERBOX,
                      eICE_CHANNEL_FADE, eICE_CHANNEL_FREEZE, eICE_CHANNEL_LENSFLARE, eICE_CHANNEL_SMOKE})
            t.Span(c);
        t.Set("LETTERBOX", {80, 80});
        t.Set("FADE", {0, 100});
        t.Set("APERTURE", {10, 10});
        t.Set("FOCAL_DISTANCE", {5, 5});
        t.Set("EVENT_TAG", {7});
        icetake::CameraSet set;
        set.ID = 0x80000010u;
        set.Groups.push_back(icetake::Group{ICE::StringHash("BENCH_SHOT"), {t}});
        std::string error;
        if (!icetake::WriteCameraPayload({set}, bytes, error))
            std::abort();
    }
    return bytes;
}

void BM_CinematicFrame(benchmark::State &state) {
    Player1 p;
    TheICEManager.Init();
    ICE::User::Init();
    std::vector<uint8_t> &bytes = BenchCameras();
    auto *wrapper = reinterpret_cast<ICEChunk *>(bytes.data());
    TheICEManager.LoadICECameras(wrapper, static_cast<uint32_t>(bytes.size()));
    TheICEManager.SetGenericCameraToPlay("BENCH_SHOT", 0, 13);
    for (int i = 0; i < 10; ++i)
        p.Frame();
    const CameraMover *m = CameraAI::GetMover(EVIEW_PLAYER1);
    if (!m || m->GetType() != CM_ICE || !TheICEManager.mCameraMover || !TheICEManager.GetCameraTake() ||
        TheICEManager.mChannelManager->mNumChannels != 17)
        std::abort();
    for (auto _ : state) {
        TheICEManager.Update(1.0f / 60.0f);
        TheICEManager.mCameraMover->UpdateFrameBegin(1.0f / 60.0f);
        p.Frame();
    }
    state.SetItemsProcessed(state.iterations());
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
    p.Frame();
    TheICEManager.UnloadICECameras(wrapper, static_cast<uint32_t>(bytes.size()));
}
BENCHMARK(BM_CinematicFrame)->Unit(benchmark::kMicrosecond);

// The reference: the same player's frame through the driving camera.
void BM_DrivingCameraFrame(benchmark::State &state) {
    Player1 p;
    for (int i = 0; i < 10; ++i)
        p.Frame();
    const CameraMover *m = CameraAI::GetMover(EVIEW_PLAYER1);
    if (!m || m->GetType() != CM_DRIVE_CUBIC)
        std::abort();
    for (auto _ : state)
        p.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrivingCameraFrame)->Unit(benchmark::kMicrosecond);

} // namespace

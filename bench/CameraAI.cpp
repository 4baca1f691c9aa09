// The camera director's frame for one racing player: the directors' step
// (drive action, anchor from the car's world body) and the movers' step
// (driving and mirror movers, min-gap on over the sample track); goal at
// most 30 us a frame, against the driving mover's update alone (goal: at
// most 1.5 times). And the director's selection without a switch (goal: at
// least 5 M a second), against one factory lookup.
#include <benchmark/benchmark.h>

#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Camera.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FEOptions.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "tests/Support/DALSupport.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tests/Support/GameFakes.hpp"
#include "tests/Support/WorldSupport.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Fakes;

std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

void LoadSample() {
    static const bool loaded = [] {
        BenchSupport::StartEvents(262144, 65536);
        BenchSupport::LoadSampleVault(SourceDir());
        std::string error;
        new LoadedWorld(SampleTrackWorld(SourceDir(), error));
        if (!error.empty())
            std::abort();
        return true;
    }();
    (void)loaded;
}

// A car going round a 60 m circle at 30 m/s.
bMatrix4 CircleAt(float t) {
    const float a = t * 0.5f;
    const bVector3 p =
        WorldConn::ToPresentation(UMath::Vector3(60.0f * std::sin(a), 0.0f, 60.0f * std::cos(a) - 60.0f));
    const float yaw = -a;
    return bMatrix4{bVector4(std::cos(yaw), std::sin(yaw), 0, 0),
                    bVector4(-std::sin(yaw), std::cos(yaw), 0, 0), bVector4(0, 0, 1, 0),
                    bVector4(p.x, p.y, p.z + 0.5f, 1)};
}

// One local player on view 1 in a car whose world body the test moves.
struct Racing {
    Racing() {
        LoadSample();
        WorldConn::InitServices();
        me.mPlayer.SetRenderPort(EVIEW_PLAYER1);
        me.mPlayer.mPlayerSettings = &settings;
        Drive(me, car);
        car.mSimable.mWPos = &wpos;
        DALTest::SetInt(DAL_OPTIONS_REARVIEW_ON, 1);
        Tweak_DoMinGap = 1;
    }
    ~Racing() {
        CameraAI::Shutdown();
        DCBehaviorReleaseAttributes();
        DALTest::ClearInt(DAL_OPTIONS_REARVIEW_ON);
        WorldConn::RestoreServices();
    }
    void Move(float dt) {
        t += dt;
        if (WorldConn::Server::Body *b = WorldConn::_Server->Find(car.mSimable.mWorldID))
            b->matrix = CircleAt(t);
        WorldTimer.PackedTime += 66;
    }
    Log log;
    PlayerSettings settings;
    PlayerEntity me{log, true, 0};
    Car car{log};
    WWorldPos wpos{0.025f};
    float t = 0.0f;
};

void BM_CameraFrameOneRacer(benchmark::State &state) {
    Racing r;
    CameraAI::Init();
    for (int i = 0; i < 60; ++i) {
        r.Move(1.0f / 60.0f);
        CameraAI::Update(1.0f / 60.0f);
        Camera::UpdateAll(1.0f / 60.0f);
    }
    if (!CameraAI::GetMover(EVIEW_PLAYER1))
        std::abort();
    for (auto _ : state) {
        r.Move(1.0f / 60.0f);
        CameraAI::Update(1.0f / 60.0f);
        Camera::UpdateAll(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraFrameOneRacer)->Unit(benchmark::kMicrosecond);

// The reference: the driving mover of the same car updated alone.
void BM_DrivingMoverAlone(benchmark::State &state) {
    Racing r;
    CameraAnchor anchor;
    anchor.mIsTouchingGround = true;
    anchor.Update(0.0f, CircleAt(0.0f), anchor.mVelocity, anchor.mAccel);
    DrivingCameraMover mover(EVIEW_PLAYER1, &anchor, 0, POV_OUTSIDE_CLOSE, false);
    for (int i = 0; i < 60; ++i) {
        r.t += 1.0f / 60.0f;
        anchor.Update(1.0f / 60.0f, CircleAt(r.t), anchor.mVelocity, anchor.mAccel);
        mover.Update(1.0f / 60.0f);
    }
    for (auto _ : state) {
        r.t += 1.0f / 60.0f;
        WorldTimer.PackedTime += 66;
        anchor.Update(1.0f / 60.0f, CircleAt(r.t), anchor.mVelocity, anchor.mAccel);
        mover.Update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrivingMoverAlone)->Unit(benchmark::kMicrosecond);

void BM_SelectActionWithoutASwitch(benchmark::State &state) {
    Racing r;
    CameraAI::Director director(EVIEW_PLAYER1);
    director.SelectAction();
    if (!director.GetAction())
        std::abort();
    for (auto _ : state) {
        director.SelectAction();
        benchmark::DoNotOptimize(director.GetAction());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectActionWithoutASwitch);

// One walk of the action factory's list (a name none registered).
void BM_ActionFactoryLookup(benchmark::State &state) {
    const UCrc32 key(CameraAI::ActionKey("CDActionNone").mHash32);
    for (auto _ : state)
        benchmark::DoNotOptimize(CameraAI::ActionFactory::CreateInstance(key, nullptr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActionFactoryLookup);

} // namespace

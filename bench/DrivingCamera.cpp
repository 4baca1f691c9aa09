// The driving camera's frame step on the sample disc's records: with every
// behaviour and the picture's vibration, min-gap off (goal: at least 500,000
// updates a second; against the same update without behaviours), and with
// min-gap on over the sample track's collision data (goal: at most 20 us;
// against one segment query of that world).
#include <benchmark/benchmark.h>

#include "AttribSys/AttribHash.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "eventsys/EventSys.hpp"
#include "support/BenchEvents.hpp"
#include "support/BenchVault.hpp"
#include "tests/Support/WorldSupport.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

// The sample disc's attribute database, once.
void LoadSampleAttributes() {
    static const bool loaded = [] {
        BenchSupport::StartEvents(262144, 65536);
        BenchSupport::LoadSampleVault(SourceDir());
        return true;
    }();
    (void)loaded;
}

void LoadSampleWorld() {
    static const bool loaded = [] {
        std::string error;
        new LoadedWorld(SampleTrackWorld(SourceDir(), error));
        if (!error.empty())
            std::abort();
        return true;
    }();
    (void)loaded;
}

// The same mover with its behaviours taken out.
class Bare : public DrivingCameraMover {
public:
    Bare(int view, CameraAnchor *a)
        : DrivingCameraMover(view, a, Attrib::StringToKey("vantor"), POV_OUTSIDE_CLOSE, false) {
        mBehaviors.DeleteAllElements();
    }
};

// A car going round a 60 m circle at 30 m/s on the track's ground, with
// its brake on every other second so that the vibration changes.
struct Drive {
    CameraAnchor anchor;
    float t = 0.0f;
    void Step(float dt) {
        t += dt;
        const float a = t * 0.5f;
        const UMath::Vector3 at(60.0f * std::sin(a), 0.0f, 60.0f * std::cos(a) - 60.0f);
        const bVector3 p = WorldConn::ToPresentation(at);
        const float yaw = -a;
        bMatrix4 m{bVector4(std::cos(yaw), std::sin(yaw), 0, 0),
                   bVector4(-std::sin(yaw), std::cos(yaw), 0, 0), bVector4(0, 0, 1, 0),
                   bVector4(p.x, p.y, p.z + 0.5f, 1)};
        anchor.mIsTouchingGround = true;
        anchor.mIsBrakeEngaged = static_cast<int>(t) % 2 == 1;
        anchor.Update(dt, m, anchor.mVelocity, anchor.mAccel);
        WorldTimer.PackedTime += 66;
    }
};

template <class Make> void RunUpdates(benchmark::State &state, bool minGap, Make make) {
    LoadSampleAttributes();
    if (minGap)
        LoadSampleWorld();
    Camera own;
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera *saved = view->pCamera;
    view->pCamera = &own;
    const int gap = Tweak_DoMinGap;
    Tweak_DoMinGap = minGap ? 1 : 0;
    {
        Drive drive;
        drive.Step(0.0f);
        auto mover = make(&drive.anchor);
        for (int i = 0; i < 60; ++i) { // past the half second without effects
            drive.Step(1.0f / 60.0f);
            mover->Update(1.0f / 60.0f);
        }
        for (auto _ : state) {
            drive.Step(1.0f / 60.0f);
            mover->Update(1.0f / 60.0f);
            benchmark::DoNotOptimize(own.CurrentKey.Matrix);
        }
    }
    Tweak_DoMinGap = gap;
    view->pCamera = saved;
    DCBehaviorReleaseAttributes();
    state.SetItemsProcessed(state.iterations());
}

void BM_DrivingCameraUpdate(benchmark::State &state) {
    RunUpdates(state, false, [](CameraAnchor *a) {
        return std::make_unique<DrivingCameraMover>(EVIEW_PLAYER1, a, Attrib::StringToKey("vantor"),
                                                    POV_OUTSIDE_CLOSE, false);
    });
}
BENCHMARK(BM_DrivingCameraUpdate);

void BM_DrivingCameraUpdateWithoutBehaviours(benchmark::State &state) {
    RunUpdates(state, false, [](CameraAnchor *a) { return std::make_unique<Bare>(EVIEW_PLAYER1, a); });
}
BENCHMARK(BM_DrivingCameraUpdateWithoutBehaviours);

void BM_DrivingCameraUpdateMinGap(benchmark::State &state) {
    RunUpdates(state, true, [](CameraAnchor *a) {
        return std::make_unique<DrivingCameraMover>(EVIEW_PLAYER1, a, Attrib::StringToKey("vantor"),
                                                    POV_OUTSIDE_CLOSE, false);
    });
}
BENCHMARK(BM_DrivingCameraUpdateMinGap)->Unit(benchmark::kMicrosecond);

// One camera-length segment of the sample track, as the min-gap rays are.
void BM_CheckHitWorld(benchmark::State &state) {
    LoadSampleAttributes();
    LoadSampleWorld();
    UMath::Vector4 seg[2] = {UMath::Vector4(0.0f, 1.0f, 0.0f, 1.0f), UMath::Vector4(0.0f, 2.5f, -5.0f, 1.0f)};
    float x = 0.0f;
    for (auto _ : state) {
        seg[0].x = seg[1].x = x;
        x = x > 10.0f ? -10.0f : x + 0.1f;
        WCollisionMgr mgr(0);
        WCollisionMgr::WorldCollisionInfo info;
        mgr.CheckHitWorld(seg, info, 3);
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckHitWorld)->Unit(benchmark::kMicrosecond);

} // namespace

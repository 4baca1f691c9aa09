// Cameras: hand-held noise on a view matrix (goal: at least 5 million a
// second, against three turns of a matrix about X), and the movers' frame
// step over the 47 views with two movers (goal: at most 2 us).
#include <benchmark/benchmark.h>

#include "Camera/Camera.hpp"
#include "Lumivex/eMathE.hpp"
#include "Render/View.hpp"

namespace {

// Times ApplyNoise on a camera with three noise channels set, three eRotateX calls as its
// yardstick, and UpdateCameraMovers with two movers that do next to nothing. In the first two the
// matrix is fed back in, so every iteration depends on the one before. The last works on the
// global player views and has to hand them back as it found them.
void BM_CameraApplyNoise(benchmark::State &state) {
    Camera c;
    c.SetNoiseFrequency(0, CameraNoiseSpeedFrequency);
    c.SetNoiseAmplitude(0, CameraNoiseSpeedAmplitude);
    c.SetNoiseFrequency(1, CameraNoiseTerrainFrequency);
    c.SetNoiseAmplitude(1, CameraNoiseTerrainAmplitude);
    c.SetNoiseFrequency(2, CameraNoiseHandheldFrequency);
    c.SetNoiseAmplitude(2, CameraNoiseHandheldAmplitude);
    bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    float t = 0.0f;
    for (auto _ : state) {
        c.ApplyNoise(&m, t, 1.0f);
        t += 1.0f / 60.0f;
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraApplyNoise);

void BM_ThreeRotateX(benchmark::State &state) {
    bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    // Increments wrap from 65535 to 0, and the casts below bring the int sums back to the same
    // 16-bit range.
    unsigned short a = 1;
    for (auto _ : state) {
        eRotateX(&m, &m, a);
        eRotateX(&m, &m, static_cast<unsigned short>(a + 7));
        eRotateX(&m, &m, static_cast<unsigned short>(a + 13));
        ++a;
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreeRotateX);

// Sets the camera's matrix to the one it already has, so the time measured is mostly the update's
// own cost; a mover without a camera does nothing.
class Still : public CameraMover {
public:
    explicit Still(int view) : CameraMover(view, CM_STILL) {}
    void Update(float dt) override {
        if (Camera *c = GetCamera())
            c->SetCameraMatrix(*c->GetCameraMatrix(), dt);
    }
};

void BM_UpdateCameraMovers(benchmark::State &state) {
    Camera one, two;
    View *p1 = View::GetView(EVIEW_PLAYER1), *p2 = View::GetView(EVIEW_PLAYER2);
    // The cameras put in below are locals, so the views must get their old pointers back before
    // this function returns.
    Camera *saved1 = p1->pCamera, *saved2 = p2->pCamera;
    const int8_t active1 = p1->Active, active2 = p2->Active;
    p1->pCamera = &one, p2->pCamera = &two;
    p1->Active = p2->Active = 1;
    {
        // The inner block destroys both movers while the views still point at the local cameras.
        Still a(EVIEW_PLAYER1), b(EVIEW_PLAYER2);
        for (auto _ : state)
            UpdateCameraMovers(1.0f / 60.0f);
    }
    p1->pCamera = saved1, p2->pCamera = saved2;
    p1->Active = active1, p2->Active = active2;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateCameraMovers)->Unit(benchmark::kMicrosecond);

} // namespace

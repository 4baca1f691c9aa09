// Particles: updating a full particle load (1,024 live particles in 25
// clouds), writing sprite packets, and a frame of 300 sparks.
#include <benchmark/benchmark.h>

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Lumivex/eView.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/Flares.hpp"
#include "Render/ParticlePlat.hpp"
#include "Render/Sparks.hpp"

#include <memory>
#include <vector>

namespace {

// Builds the one emitter description that the update benchmark hands to all its clouds. Each call
// writes the same values into the same static object, so calling it again per cloud changes
// nothing, and being static it outlives the clouds that are given its address.
EmitterDataAttribWrapper &Smoke() {
    static EmitterDataAttribWrapper data(nullptr);
    data.mStaticData.Life = 60.0f;
    data.mStaticData.Gravity = 0.5f;
    data.mStaticData.Drag = 0.2f;
    data.mStaticData.RotationalVelocity = 30.0f;
    data.mStaticData.RotationalVelocityEnd = 10.0f;
    data.mSizeBasis = bVector4(0.0f, 0.0f, 1.0f, 0.5f);
    return data;
}

// The index alone decides the particle, so the load is the same on every run. For i = 123 the x
// velocity is 0.1 * (123 % 7) = 0.4, x is 123 % 50 = 23 and y is 123 / 50 = 2.
EmitterParticle Particle(int i) {
    EmitterParticle p{};
    p.mVel = bVector3(0.1f * static_cast<float>(i % 7), 0.2f, 1.0f);
    p.mPosX = static_cast<float>(i % 50), p.mPosY = static_cast<float>(i / 50), p.mPosZ = 2.0f;
    p.mLife = 60000;
    p.mForceFieldData = -1;
    p.SetVariance(i & 1, 0, 1.0f, 1.0f, 1.0f);
    return p;
}

// 1,024 live particles in 25 clouds, moved by one 1/60 s update.
void BM_UpdateAFullParticleLoad(benchmark::State &state) {
    std::vector<std::unique_ptr<AcidParticleCloud>> clouds;
    int n = 0;
    for (int c = 0; c < 25; ++c) {
        clouds.push_back(std::make_unique<AcidParticleCloud>());
        clouds.back()->Reset(&Smoke());
        // The second bound cuts the last cloud short: 24 clouds of 41 make 984, so the 25th gets
        // 40. n runs on across clouds, which keeps it as the index of the particle in the whole
        // load.
        for (int i = 0; i < 41 && n < 1024; ++i, ++n)
            clouds.back()->AddParticle(Particle(n));
    }
    for (auto _ : state) {
        for (auto &c : clouds)
            c->Update(1.0f / 60.0f, nullptr, 0);
        // Makes the compiler treat the particles as read here, so the update's writes cannot be
        // dropped.
        benchmark::ClobberMemory();
        // Keep them alive and in place from run to run.
        state.PauseTiming();
        // Life is put back to the value that Particle gives. The clock is stopped, so this walk is
        // not part of the measured time.
        for (auto &c : clouds)
            for (unsigned int i = 0; i < c->GetNumParticles(); ++i)
                c->Particles()[i].mLife = 60000;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_UpdateAFullParticleLoad)->Unit(benchmark::kMicrosecond);

// Camera-facing particles written into a sprite packet (half turned).
void BM_PlatAddParticle(benchmark::State &state) {
    // The buffer has to exist before its start is read below, and it is given back only after the
    // last iteration.
    eAllocateFrameMallocBuffers(4 * 1024 * 1024, 0);
    bMatrix4 view{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    // With points as row vectors, w becomes z, and x lands at 2048 + 256 * x / z: x = -10 at z =
    // 20 gives 1920.
    bMatrix4 screen{bVector4(256, 0, 0, 0), bVector4(0, -256, 0, 0), bVector4(2048, 2048, 0, 1),
                    bVector4(0, 0, 0.5f, 0)};
    bMatrix4 clip{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, -1, 1), bVector4(0, 0, 1, 0)};
    eViewPlatInfo info{};
    // The view data holds only the addresses of these local matrices, so they must stay in scope
    // for the whole loop.
    info.WorldViewMatrix = &view, info.WorldScreenMatrix = &screen, info.WorldClipGBMatrix = &clip;
    auto v = std::make_unique<eView>();
    v->PlatInfo = &info;
    std::vector<EmitterParticle> particles;
    for (int i = 0; i < 1000; ++i) {
        EmitterParticle p = Particle(i);
        // Replaces the grid position with one in front of the view: x from -10 to 9, y from -4 to
        // 4, z from 20 to 32. For i = 25 that is (-5, 3, 32).
        p.mPosX = static_cast<float>(i % 20) - 10.0f, p.mPosY = static_cast<float>(i % 9) - 4.0f;
        p.mPosZ = 20.0f + static_cast<float>(i % 13);
        // Even indices get an angle and odd ones stay at 0. The cast wraps at 65536: i = 676 gives
        // 65572, stored as 36.
        p.mAngle = i & 1 ? 0 : static_cast<uint16_t>(i * 97);
        particles.push_back(p);
    }
    uint8_t *start = CurrentBufferPos;
    for (auto _ : state) {
        // Each iteration rewinds to the same start, so the packets overwrite one another and the
        // buffer does not fill up as the iteration count grows.
        CurrentBufferPos = start;
        PlatStartParticleRender(v.get(), nullptr, 1000);
        for (const EmitterParticle &p : particles)
            PlatAddParticle(&p, nullptr, nullptr, 0, nullptr, nullptr, 1.5f, 0x40808080u);
        benchmark::DoNotOptimize(acidPS2prim);
        PlatEndParticleRender(); // no texture: nothing is attached
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    eFreeFrameMallocBuffers();
}
BENCHMARK(BM_PlatAddParticle)->Unit(benchmark::kMicrosecond);

// A frame of 300 live sparks: aged and turned into sprites.
void BM_ThreeHundredSparks(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        // The list is emptied and refilled while the clock is stopped, so each timed update starts
        // from sparks of the same age and life.
        gParticleList.mNumParticles = 0;
        for (int i = 0; i < ParticleList::kMaxParticles; ++i) {
            NGParticle *p = gParticleList.GetNextParticle();
            p->initialPos = bVector3(static_cast<float>(i), 0.0f, 1.0f);
            p->vel = bVector3(1.0f, 2.0f, 3.0f);
            p->gravity = -4.9f;
            p->life = 8000;
            p->length = 64;
            p->width = 20;
            p->age = 0.1f;
            p->isContrail = i & 1;
        }
        NGSpriteManager.RenderAll(nullptr);
        state.ResumeTiming();
        // The only work that is timed: setup and the RenderAll call above run while the clock is
        // paused.
        UpdateXenonEmitters(1.0f / 60.0f);
        benchmark::DoNotOptimize(NGSpriteManager.NumSprites());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_ThreeHundredSparks)->Unit(benchmark::kMicrosecond);

} // namespace

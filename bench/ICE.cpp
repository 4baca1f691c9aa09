// The shot engine: loading and checking a 1 MiB camera chunk of 1,000
// takes (goal: at least 200 MB/s, against a memcpy of it), playing a take
// with 20 keys in every channel at a new parameter each call (goal: at
// least 1 million a second, against the 53 Hermite followers alone), and a
// camera mover's frame with procedural shake (goal: at most 10 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ICE/ICEFakes.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/IceTakeWriter.hpp"

namespace {

// Builds a take whose channels have evenly spaced keys. With keys = 20 there are 19 intervals, 18
// inner bounds at i/19 and indices 1 to 17; with keys = 2 both lists are empty and one interval is
// left. EYE_X rises by 1.5 a key, so its curve is not flat.
icetake::Take Dense(int keys) {
    icetake::Take t;
    t.Length = 10.0f;
    std::vector<float> bounds;
    std::vector<uint16_t> indices;
    for (int i = 1; i < keys - 1; ++i)
        bounds.push_back(static_cast<float>(i) / static_cast<float>(keys - 1));
    for (int i = 1; i < keys - 2; ++i)
        indices.push_back(static_cast<uint16_t>(i));
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
        if (c != eICE_CHANNEL_ASSEMBLY)
            t.SetChannel(c, keys - 1, keys, bounds, indices);
    std::vector<double> eye;
    for (int i = 0; i < keys; ++i)
        eye.push_back(i * 1.5);
    t.Set("EYE_X", eye);
    return t;
}

// Adds keys until a thousand encoded takes fill 1 MiB, which means at least 1,049 bytes each, and
// then writes 100 groups of 10 such takes. An encoding failure also ends the search.
std::vector<uint8_t> MegabyteOfTakes(int *takes) {
    TheICEManager.Init();
    int keys = 2;
    std::vector<uint8_t> one;
    std::string error;
    while (icetake::EncodeTake(Dense(keys), one, error) && one.size() * 1000 < (1u << 20))
        ++keys;
    icetake::CameraSet set;
    set.ID = 0x80000010u;
    for (int g = 0; g < 100; ++g) {
        icetake::Group group;
        group.Handle = 0x1000u + static_cast<uint32_t>(g);
        group.Takes.assign(10, Dense(keys));
        set.Groups.push_back(group);
    }
    std::vector<uint8_t> bytes;
    icetake::WriteCameraPayload({set}, bytes, error);
    *takes = 1000;
    return bytes;
}

void BM_ICELoadCameras(benchmark::State &state) {
    int takes = 0;
    std::vector<uint8_t> bytes = MegabyteOfTakes(&takes);
    // The wrapper points into bytes, so the vector must not be resized or destroyed while its
    // cameras are loaded.
    ICEChunk *wrapper = reinterpret_cast<ICEChunk *>(bytes.data());
    for (auto _ : state) {
        TheICEManager.LoadICECameras(wrapper, static_cast<uint32_t>(bytes.size()));
        // Unloading is kept out of the timing but has to happen every pass, so that each load
        // starts from the same unloaded state.
        state.PauseTiming();
        TheICEManager.UnloadICECameras(wrapper, static_cast<uint32_t>(bytes.size()));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["takes"] = takes;
}
BENCHMARK(BM_ICELoadCameras)->Unit(benchmark::kMicrosecond);

// Copies the very payload BM_ICELoadCameras loads, so the two bytes-per-second figures compare
// directly. ClobberMemory makes the compiler treat the copy as read, which stops it from dropping
// the memcpy.
void BM_ICEChunkMemcpy(benchmark::State &state) {
    int takes = 0;
    std::vector<uint8_t> bytes = MegabyteOfTakes(&takes);
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ICEChunkMemcpy)->Unit(benchmark::kMicrosecond);

// The take is given a pointer into bytes, so the two are kept together. bytes is declared first
// and is therefore destroyed last.
struct DenseTake {
    std::vector<uint8_t> bytes;
    ICETake take;
    DenseTake() {
        TheICEManager.Init();
        std::string error;
        icetake::EncodeTake(Dense(20), bytes, error);
        take.SetData(reinterpret_cast<ICETakeData *>(bytes.data()), 0.0f);
    }
};

// A new parameter each call, crossing intervals as playback does.
float NextParameter(float t) {
    // Keeps the parameter within 0 to 1: 0.9990 steps to 1.0027 and wraps to 0.0027. With 20 keys
    // an interval is about 0.0526 wide, so a new one is entered roughly every 14 calls.
    t += 0.0037f;
    return t > 1.0f ? t - 1.0f : t;
}

void BM_ICETakeSetParameter(benchmark::State &state) {
    DenseTake d;
    float t = 0.0f;
    for (auto _ : state) {
        t = NextParameter(t);
        d.take.SetParameter(t, false, false);
        benchmark::DoNotOptimize(d.take.Values[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ICETakeSetParameter);

// Evaluates the take's curves at the same parameters as BM_ICETakeSetParameter but without the
// rest of that call, which gives the floor to compare it with. Summing the results keeps each
// GetVal from being optimised away.
void BM_ICEHermiteFollowers(benchmark::State &state) {
    DenseTake d;
    float t = 0.0f;
    for (auto _ : state) {
        t = NextParameter(t);
        float sum = 0.0f;
        for (const ICE::Cubic1D &c : d.take.Cubics)
            sum += c.GetVal(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ICEHermiteFollowers);

void BM_ICEMoverFrameWithShake(benchmark::State &state) {
    TheICEManager.Init();
    icetake::Take t;
    t.Length = 60.0f;
    t.Span(eICE_CHANNEL_MAIN);
    t.Set("EYE_X", {-5, 5});
    t.Set("PLAYER_SPACE_LAG", {1});
    t.Set("PLAYER_SPACE_BUNGEE", {1});
    t.Span(eICE_CHANNEL_SHAKE);
    t.Set("SHAKE_AMPLITUDE", {0.5, 0.5});
    t.Set("SHAKE_FREQUENCY", {1, 1});
    std::vector<uint8_t> bytes;
    std::string error;
    icetake::EncodeTake(t, bytes, error);
    ICETake take;
    take.SetData(reinterpret_cast<ICETakeData *>(bytes.data()), 0.0f);
    icetest::FakeCamera *cam = new icetest::FakeCamera;
    icetest::FakeAnchor *anchor = new icetest::FakeAnchor;
    // The anchor is moving and accelerating, so the mover gets non-zero motion to work with along
    // with the lag and bungee values set above.
    anchor->mVel = {14, 3, 0};
    anchor->mAccel = {0.5f, 0, 0};
    ICECameraMover mover(1, anchor, &take, cam);
    float p = 0.0f;
    for (auto _ : state) {
        // The take lasts 60 s and a frame 1/60 s, so one frame is 1/3600 of the parameter range:
        // playback at normal speed, starting over after about 3,600 frames.
        p += 1.0f / 3600.0f;
        if (p > 1.0f)
            p = 0.0f;
        // The take is evaluated first, so that the mover's frame works from this frame's values
        // and not the last one's.
        take.SetParameter(p, false, false);
        mover.UpdateFrameBegin(1.0f / 60.0f);
        mover.UpdateFrameEnd(1.0f / 60.0f);
        benchmark::DoNotOptimize(cam->mMatrix);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ICEMoverFrameWithShake);

} // namespace

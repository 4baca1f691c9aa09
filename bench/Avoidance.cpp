// The avoidance grid's update for 256 moving avoidables against an
// all-pairs test of the same squares (goal: the update at most 0.3 times the
// all-pairs test, measured in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "AI/AIAvoidable.hpp"

namespace {

class Square : public AIAvoidable {
public:
    Square(float x, float z, float r) : AIAvoidable(nullptr), mX(x), mZ(z), mR(r) {}
    bool OnUpdateAvoidable(UMath::Vector3 &position, float &radius) override {
        position = UMath::Vector3(mX, 0.0f, mZ);
        radius = mR;
        return true;
    }
    float mX, mZ, mR;
};

// 256 cars on a 1 km square, each reaching 5 to 25 m, moving up to half a
// metre a quarter tick.
struct Traffic {
    Traffic() : mRng(80) {
        std::uniform_real_distribution<float> at(-500.0f, 500.0f), reach(5.0f, 25.0f);
        for (int i = 0; i < 256; ++i)
            mSquares.push_back(std::make_unique<Square>(at(mRng), at(mRng), reach(mRng)));
    }
    void Move() {
        std::uniform_real_distribution<float> step(-0.5f, 0.5f);
        for (auto &s : mSquares) {
            s->mX += step(mRng);
            s->mZ += step(mRng);
        }
    }
    std::mt19937 mRng;
    std::vector<std::unique_ptr<Square>> mSquares;
};

// The reference: every pair tested, the same neighbour lists built.
std::size_t AllPairs(const Traffic &t, std::vector<std::vector<const Square *>> &lists) {
    std::size_t entries = 0;
    for (auto &l : lists)
        l.clear();
    for (std::size_t i = 0; i < t.mSquares.size(); ++i) {
        UMath::Vector3 p;
        float r;
        t.mSquares[i]->OnUpdateAvoidable(p, r);
        for (std::size_t j = i + 1; j < t.mSquares.size(); ++j) {
            const Square &a = *t.mSquares[i], &b = *t.mSquares[j];
            if (a.mX - a.mR <= b.mX + b.mR && b.mX - b.mR <= a.mX + a.mR && a.mZ - a.mR <= b.mZ + b.mR &&
                b.mZ - b.mR <= a.mZ + a.mR) {
                lists[i].push_back(&b);
                lists[j].push_back(&a);
                entries += 2;
            }
        }
    }
    return entries;
}

// Both on the same squares at every step; the time is the grid's, and
// "ratio" is the grid's time over the all-pairs test's.
void BM_UpdateAllAvoidables(benchmark::State &state) {
    Traffic t;
    std::vector<std::vector<const Square *>> lists(t.mSquares.size());
    AIAvoidable::UpdateAllAvoidables(0.25f);
    double grid = 0.0, pairs = 0.0;
    std::size_t entries = 0, reference = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.Move();
        const auto t0 = std::chrono::steady_clock::now();
        reference = AllPairs(t, lists);
        const auto t1 = std::chrono::steady_clock::now();
        pairs += std::chrono::duration<double>(t1 - t0).count();
        state.ResumeTiming();
        const auto t2 = std::chrono::steady_clock::now();
        AIAvoidable::UpdateAllAvoidables(0.25f);
        const auto t3 = std::chrono::steady_clock::now();
        grid += std::chrono::duration<double>(t3 - t2).count();
        entries = 0;
        for (auto &s : t.mSquares)
            entries += s->GetAvoidableNeighbors().size();
        benchmark::DoNotOptimize(entries);
    }
    if (entries != reference)
        state.SkipWithError("the grid's neighbours differ from the all-pairs test");
    state.counters["neighbour entries"] = static_cast<double>(entries);
    state.counters["ratio"] = grid / pairs;
}
BENCHMARK(BM_UpdateAllAvoidables);

} // namespace

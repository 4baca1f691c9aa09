// The avoidance grid: which squares become neighbours, how avoidables leave
// it, and the sweep against an all-pairs test of moving squares.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "AI/AIAvoidable.hpp"
#include "Support/TestRng.hpp"

namespace {

class Square : public AIAvoidable {
public:
    Square(float x, float z, float r) : AIAvoidable(nullptr), mX(x), mZ(z), mR(r) {}
    bool OnUpdateAvoidable(UMath::Vector3 &position, float &radius) override {
        position = UMath::Vector3(mX, 1.0f, mZ);
        radius = mR;
        return mOn;
    }
    // Exactly one entry passes, so a neighbour listed twice fails just as a missing one does.
    bool Has(const AIAvoidable *other) const {
        const Neighbors &n = GetAvoidableNeighbors();
        return std::count(n.begin(), n.end(), other) == 1;
    }

    float mX, mZ, mR;
    // Returned by OnUpdateAvoidable; flipping it changes no list until the next update.
    bool mOn = true;
};

// Squares are closed intervals on both axes, so touching counts. With radius 1 at x 0 and 2, the
// edges meet as 1 <= 1; at 2.001 the second edge is about 1.001 and the test fails.
bool Overlap(const Square &a, const Square &b) {
    return a.mX - a.mR <= b.mX + b.mR && b.mX - b.mR <= a.mX + a.mR && a.mZ - a.mR <= b.mZ + b.mR &&
           b.mZ - b.mR <= a.mZ + a.mR;
}

struct Pair {
    const char *what;
    float ax, az, ar, bx, bz, br;
    bool neighbours;
};

const Pair kPairs[] = {
    {"edges touching on x", 0, 0, 1, 2, 0, 1, true},
    {"edges touching on z", 0, 0, 1, 0, -2, 1, true},
    {"corners touching", 0, 0, 1, 2, 2, 1, true},
    {"a hair apart on x", 0, 0, 1, 2.001f, 0, 1, false},
    {"overlapping on x only", 0, 0, 1, 1, 5, 1, false},
    {"one inside the other", 0, 0, 10, 3, -4, 1, true},
    {"a point inside a square", 0, 0, 10, 3, 3, 0, true},
    {"a point on a square's edge", 0, 0, 1, 1, 0.5f, 0, true},
    {"two points at one place", 4, 4, 0, 4, 4, 0, true},
    {"crossing bars", 0, 0, 1, 0.5f, 0.5f, 1, true},
};

// Squares far from the pair that overlap each other on one axis only, so that
// the sweep runs along the other axis.
std::vector<std::unique_ptr<Square>> Steer(bool sweepX) {
    std::vector<std::unique_ptr<Square>> s;
    for (int i = 0; i < 4; ++i) {
        // Ten metres apart with radius 2 gives spans 998 to 1002, then 1008 to 1012: disjoint on
        // the spread axis, identical on the other. No steering square therefore gains a neighbour,
        // and none reaches the pair near the origin.
        if (sweepX) // crossing on z, far apart on x
            s.push_back(std::make_unique<Square>(1000.0f + 10.0f * i, 1000.0f, 2.0f));
        else
            s.push_back(std::make_unique<Square>(1000.0f, 1000.0f + 10.0f * i, 2.0f));
    }
    return s;
}

} // namespace

TEST(Avoidance, PairsOfSquaresAreNeighboursExactlyWhenTheyOverlapOrTouchWhicheverAxisIsSwept) {
    for (const Pair &p : kPairs) {
        for (bool sweepX : {true, false}) {
            for (bool aFirst : {true, false}) {
                auto steer = Steer(sweepX);
                std::unique_ptr<Square> a, b;
                // Both creation orders are tried, since the result must not depend on which square
                // registered first.
                if (aFirst) {
                    a = std::make_unique<Square>(p.ax, p.az, p.ar);
                    b = std::make_unique<Square>(p.bx, p.bz, p.br);
                } else {
                    b = std::make_unique<Square>(p.bx, p.bz, p.br);
                    a = std::make_unique<Square>(p.ax, p.az, p.ar);
                }
                // The first update makes the entries, the second sweeps by their counts.
                AIAvoidable::UpdateAllAvoidables(0.25f);
                AIAvoidable::UpdateAllAvoidables(0.25f);
                EXPECT_EQ(a->Has(b.get()), p.neighbours)
                    << p.what << " sweepX " << sweepX << " aFirst " << aFirst;
                EXPECT_EQ(b->Has(a.get()), p.neighbours)
                    << p.what << " sweepX " << sweepX << " aFirst " << aFirst;
                // The exact size also rules out a steering square or a duplicate in the list.
                EXPECT_EQ(a->GetAvoidableNeighbors().size(), p.neighbours ? 1u : 0u) << p.what;
                EXPECT_EQ(steer[0]->GetAvoidableNeighbors().size(), 0u) << "the steering squares never meet";
            }
        }
    }
}

TEST(Avoidance, AnAvoidableThatStopsBeingAvoidableLosesItsNeighboursAtTheNextUpdate) {
    // On x these span -2 to 2, -1 to 3 and 0 to 4, and they overlap on z too, so all three are
    // mutual neighbours.
    Square a(0, 0, 2), b(1, 1, 2), c(2, 0, 2);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    ASSERT_TRUE(b.Has(&a));
    ASSERT_TRUE(c.Has(&a));
    a.mOn = false;
    EXPECT_TRUE(b.Has(&a)) << "lists describe the last update until the next";
    AIAvoidable::UpdateAllAvoidables(0.25f);
    EXPECT_FALSE(a.IsInGrid());
    EXPECT_TRUE(a.GetAvoidableNeighbors().empty());
    EXPECT_FALSE(b.Has(&a));
    EXPECT_FALSE(c.Has(&a));
    EXPECT_TRUE(b.Has(&c));
    a.mOn = true;
    AIAvoidable::UpdateAllAvoidables(0.25f);
    EXPECT_TRUE(a.IsInGrid());
    EXPECT_TRUE(b.Has(&a)) << "avoidable again, it rejoins";
}

TEST(Avoidance, ADestroyedAvoidableLeavesEveryListAtOnce) {
    Square b(1, 1, 2), c(2, 0, 2);
    auto a = std::make_unique<Square>(0, 0, 2);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    ASSERT_TRUE(b.Has(a.get()));
    const std::size_t all = AIAvoidable::Count();
    // No update runs before the next checks, so the destruction itself must take the pointer out
    // of the lists of b and c.
    a.reset();
    EXPECT_EQ(AIAvoidable::Count(), all - 1);
    for (const AIAvoidable *n : b.GetAvoidableNeighbors())
        EXPECT_EQ(n, &c);
    EXPECT_EQ(c.GetAvoidableNeighbors().size(), 1u);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    EXPECT_TRUE(b.Has(&c));
    EXPECT_EQ(b.GetAvoidableNeighbors().size(), 1u);
}

TEST(Avoidance, TheNeighboursOfTwoHundredMovingSquaresEqualAnAllPairsTestAtEveryUpdate) {
    // The fixed seed repeats the same moves on each run, so a failing update number can be
    // reproduced.
    TestRng rng{0x5A17C0FFEEull};
    std::vector<std::unique_ptr<Square>> squares;
    for (int i = 0; i < 200; ++i)
        // Whole-metre places and sizes make touching edges common.
        squares.push_back(std::make_unique<Square>(static_cast<float>(rng.In(-100, 100)),
                                                   static_cast<float>(rng.In(-100, 100)),
                                                   static_cast<float>(rng.In(0, 8))));
    for (int update = 0; update < 100; ++update) {
        for (auto &s : squares) {
            s->mX += static_cast<float>(rng.In(-3, 3));
            s->mZ += static_cast<float>(rng.In(-3, 3));
            if (rng.Below(50) == 0)
                s->mOn = !s->mOn;
        }
        AIAvoidable::UpdateAllAvoidables(0.25f);
        int pairs = 0;
        for (std::size_t i = 0; i < squares.size(); ++i) {
            const Square &a = *squares[i];
            std::set<const AIAvoidable *> want;
            // A square that is switched off expects an empty set, whatever it overlaps.
            for (std::size_t j = 0; j < squares.size(); ++j)
                if (j != i && a.mOn && squares[j]->mOn && Overlap(a, *squares[j]))
                    want.insert(squares[j].get());
            const auto &got = a.GetAvoidableNeighbors();
            ASSERT_EQ(std::set<const AIAvoidable *>(got.begin(), got.end()), want) << "update " << update;
            // The set above hides duplicates; comparing sizes exposes them.
            ASSERT_EQ(got.size(), want.size()) << "each pair once";
            pairs += static_cast<int>(want.size());
        }
        // Guards against an empty success: without any overlap, the comparisons would only match
        // empty lists. Each pair is counted from both sides.
        EXPECT_GT(pairs, 0);
    }
}

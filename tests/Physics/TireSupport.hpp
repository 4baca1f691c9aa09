#pragma once
// The coefficients of a road tyre at a reference load of 1000, shared by the
// tyre's tests, its pinned runs and its benchmark.

#include "Physics/Core/TirePatch.hpp"

inline Physics::Core::TirePatch::State RoadTirePatch() {
    Physics::Core::TirePatch::State p;
    Physics::Core::TirePatch::InitState(p);
    p.Fzt = 1000.0f;
    p.Tw = 8.0f;
    p.Tp = 30.0f;
    p.Ka = 0.05f;
    p.A0 = 1068.0f;
    p.A1 = 11.3f;
    p.A2 = 2442.0f;
    p.CSvsFZ = 17.0f;
    p.C1 = 1.0f;
    p.C2 = 0.34f;
    p.C3 = 0.57f;
    p.C4 = 0.32f;
    p.Kmu = 0.124f;
    return p;
}

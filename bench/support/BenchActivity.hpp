#pragma once

// A simulation activity that always answers "active", so that a benchmark's
// Sim::Init(kActive...) runs the simulation's tasks with no game flow.

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimActivity.hpp"

namespace BenchSupport {

class Active : public Sim::Activity, public Sim::IStateManager {
public:
    Active() : Sim::Activity(1), Sim::IStateManager(this) {}
    Sim::State OnManageState(Sim::State) override { return Sim::STATE_ACTIVE; }
    bool ShouldPauseInput() override { return false; }
    static Sim::IActivity *Construct(Sim::Param) { return new Active; }
};

// The name Sim::Init starts it by.
inline const UCrc32 kActive(stringhash32("BenchActive"));
inline Sim::ActivityFactory::Prototype gActive(kActive, &Active::Construct);

} // namespace BenchSupport

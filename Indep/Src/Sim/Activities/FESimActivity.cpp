#include "Sim/Activities/FESimActivity.hpp"

#include "Nokra/bStringHash.hpp"

namespace {
Sim::ActivityFactory::Prototype gPrototype(UCrc32(stringhash32("FESimActivity")), &FESimActivity::Construct);
} // namespace

FESimActivity::FESimActivity() : Sim::Activity(1), Sim::IStateManager(this) {}

Sim::IActivity *FESimActivity::Construct(Sim::Param) {
    FESimActivity *activity = new FESimActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

Sim::State FESimActivity::OnManageState(Sim::State) {
    return Sim::STATE_ACTIVE;
}

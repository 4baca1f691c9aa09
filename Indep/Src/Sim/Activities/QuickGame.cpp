#include "Sim/Activities/QuickGame.hpp"

#include "Nokra/bStringHash.hpp"

namespace {
Sim::ActivityFactory::Prototype gPrototype(UCrc32(stringhash32("QuickGame")), &QuickGame::Construct);
} // namespace

QuickGame::QuickGame() : Sim::Activity(1), Sim::IStateManager(this) {}

Sim::IActivity *QuickGame::Construct(Sim::Param) {
    QuickGame *activity = new QuickGame;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

Sim::State QuickGame::OnManageState(Sim::State) {
    return Sim::STATE_ACTIVE;
}

#include "Sim/Activities/QuickGame.hpp"

#include "Generated/AttribSys/pvehicle.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"

namespace {
Sim::ActivityFactory::Prototype gPrototype(UCrc32(stringhash32("QuickGame")), &QuickGame::Construct);

// Cars start side by side on the grid, facing +z.
constexpr float kGridSpacing = 4.0f;
} // namespace

QuickGame::QuickGame() : Sim::Activity(2), Sim::IStateManager(this), IVehicleCache(this) {}

Sim::IActivity *QuickGame::Construct(Sim::Param) {
    QuickGame *activity = new QuickGame;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

Sim::State QuickGame::OnManageState(Sim::State) {
    if (!mCarsDone) {
        mCarsDone = true;
        MakeCars();
    }
    return Sim::STATE_ACTIVE;
}

eVehicleCacheResult QuickGame::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    const DriverClass c = vehicle->GetDriverClass();
    return c == DRIVER_HUMAN || c == DRIVER_REMOTE ? VCR_WANT : VCR_DONTCARE;
}

void QuickGame::MakeCars() {
    const int players = SkipFENumPlayerCars > 0 ? SkipFENumPlayerCars : 1;
    const int total = players + (SkipFENumAICars > 0 ? SkipFENumAICars : 0);
    const UMath::Vector3 forward(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < total; ++i) {
        const bool player = i < players;
        const Attrib::Gen::pvehicle car(Attrib::StringToKey(player ? kPlayerCar : kOpponentCar));
        if (!car.GetConstCollection()) {
            bPrintf("QuickGame: no car \"%s\"\n", player ? kPlayerCar : kOpponentCar);
            continue;
        }
        const UMath::Vector3 position(kGridSpacing * static_cast<float>(i), 0.0f, 0.0f);
        VehicleParams params(this, player ? DRIVER_HUMAN : DRIVER_RACER, car, forward, position, 0);
        ISimable *made = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
            UCrc32(stringhash32("PVehicle")), params);
        if (!made) {
            bPrintf("QuickGame: car %d (%s) refused\n", i + 1, player ? kPlayerCar : kOpponentCar);
            continue;
        }
        ++mCarsMade;
    }
    bPrintf("QuickGame: %d car(s) on the grid\n", mCarsMade);
}

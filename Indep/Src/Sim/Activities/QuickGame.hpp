#pragma once
// The race activity of a quick race: the game activity of a race
// simulation. Its loading stages and time scale come with the race
// activities; so far the race it runs is active from its first tick, and
// on that tick it makes the race's cars (the players' and the computer
// opponents', within the vehicle budget) through the factory "PVehicle".

#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"

class QuickGame : public Sim::Activity, public Sim::IStateManager, public IVehicleCache {
public:
    // The cars of the sample disc, the players' first.
    static constexpr const char *kPlayerCar = "vantor";
    static constexpr const char *kOpponentCar = "kestrel";

    QuickGame();

    static Sim::IActivity *Construct(Sim::Param params);

    Sim::State OnManageState(Sim::State current) override;
    bool ShouldPauseInput() override { return false; }

    // IVehicleCache: the race keeps the players' cars.
    const char *GetCacheName() const override { return "QuickGame"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *) override {}

    int GetNumCarsMade() const { return mCarsMade; }

private:
    void MakeCars();

    bool mCarsDone = false;
    int mCarsMade = 0;
};

#pragma once
// The activity that keeps a race's traffic: while the race runs with a
// traffic density, as many traffic cars as the density asks for (within
// the vehicle budget's free room) appear on the road ahead of the lead
// player, cruise in their lanes and leave once every player is far from
// them, or once they are stuck or wrecked out of sight.

#include "AI/activities/AIRoadCars.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimActivity.hpp"

class AITrafficManager : public Sim::Activity, public IVehicleCache {
public:
    explicit AITrafficManager(Sim::Param params);
    ~AITrafficManager() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool OnTask(HSIMTASK task, float dT) override;

    // IVehicleCache: the manager keeps its own cars.
    const char *GetCacheName() const override { return "AITrafficManager"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override { mCars.Forget(vehicle); }

    // The traffic cars the race's density asks for now (0 outside a race
    // that is running).
    int WantedCars() const;
    int GetNumCars() { return mCars.Count(); }
    const AIRoadCars::Settings &GetSettings() const { return mSettings; }

    // Seconds a car may stand before it is taken off the road out of sight,
    // and at most.
    static constexpr float kStuckOutOfSight = 5.0f;
    static constexpr float kStuckAtMost = 20.0f;
    // Seconds between two new cars.
    static constexpr float kSpawnInterval = 2.0f;

private:
    struct Watch {
        HSIMABLE Car;
        float StoodFor;
    };
    void Spawn();
    void Tend(float dT);

    HSIMTASK mTask;
    AIRoadCars::Settings mSettings;
    mutable AIRoadCars::Fleet mCars;
    std::vector<Watch> mWatches;
    float mSinceSpawn;
    int mNextCar;
    int mSpawned;
};

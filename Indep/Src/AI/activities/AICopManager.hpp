#pragma once
// The activity that keeps a race's pursuit cars: while a race that allows
// police runs (and no message on the port "AICopManager" has turned them
// off), up to the race's number of pursuit cars (the direct race's
// --SkipFEMaxCops, otherwise the disc's) appear on the road behind the lead
// player, within the vehicle budget's free room, and chase that player's
// car; when the race is over they give up and stop. A car that falls too
// far behind leaves and another comes. No helicopter joins: no behaviour
// flies one.

#include "AI/activities/AIRoadCars.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimActivity.hpp"
#include "eventsys/Zodeze.hpp"

class MSetCopsEnabled;

class AICopManager : public Sim::Activity, public IVehicleCache {
public:
    explicit AICopManager(Sim::Param params);
    ~AICopManager() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool OnTask(HSIMTASK task, float dT) override;

    // IVehicleCache: the manager keeps its own cars.
    const char *GetCacheName() const override { return "AICopManager"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override { mCars.Forget(vehicle); }

    // The pursuit cars wanted now: 0 outside a running race that allows police.
    int WantedCars() const;
    int GetNumCars() { return mCars.Count(); }
    bool GetCopsEnabled() const { return mEnabled; }

    static constexpr float kSpawnInterval = 3.0f;

private:
    void OnSetCopsEnabled(const MSetCopsEnabled &message);
    void Spawn();
    void Tend();

    HSIMTASK mTask;
    AIRoadCars::Settings mSettings;
    mutable AIRoadCars::Fleet mCars;
    Zodeze::HHANDLER mCopsEnabledHandler;
    bool mEnabled;
    float mSinceSpawn;
    int mNextCar;
    int mSpawned;
};

#pragma once
// The front end's simulation: the game activity of the front-end region. It
// keeps the simulation running at the camera's time scale, creates the
// front-end player, and places and removes the showroom car of the garage
// screens.

#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/Activities/SimInputGameState.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UTL/UTLVector.hpp"

class RideInfo;
namespace Attrib::Gen {
class pvehicle;
}
namespace Physics::Info {
struct PerformanceMatching;
}

class FESimActivity : public Sim::Activity,
                      public Sim::ITimeManager,
                      public Sim::IStateManager,
                      public IVehicleCache {
public:
    // Where the showroom car stands, facing +x.
    static constexpr float kShowroomX = -1.5f;

    static FESimActivity *sFESimActivity;

    FESimActivity();
    ~FESimActivity() override;

    static Sim::IActivity *Construct(Sim::Param params);

    float OnManageTime(float dT, float currentScale) override;
    Sim::State OnManageState(Sim::State current) override;
    bool ShouldPauseInput() override { return false; }

    const char *GetCacheName() const override { return "FESimActivity"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *) override {}

    void LoadSimCar(const Attrib::Gen::pvehicle &attributes, RideInfo *ride,
                    Physics::Info::PerformanceMatching *matching);
    static void UnloadSimCar();

private:
    UTL::Vector<IVehicle *, 4> mVehicleList;
    SimInputGameState mInputGameState;
};

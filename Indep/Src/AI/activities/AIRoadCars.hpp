#pragma once
// What the managers of traffic, pursuit cars and parked cars share: their
// settings in the attribute database (class "aitraffic", collection
// "default"), where on the road a car is put ahead of or behind a player,
// the making and removal of their cars, and the cars they keep.

#include <cstdint>
#include <vector>

#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

class ISimable;
class IVehicleCache;

namespace AIRoadCars {

struct Settings {
    std::vector<uint32_t> TrafficCars; // pvehicle collection keys, taken in turn
    std::vector<uint32_t> CopCars;
    std::vector<uint32_t> ParkedCars;
    int MaxTraffic = 0;          // traffic cars at a density of 100
    float TrafficSpeed = 0.0f;   // m/s
    float SpawnAhead = 0.0f;     // traffic appears this far ahead of the lead player, m
    float RemoveDistance = 0.0f; // and goes when every player is further away
    int RaceCops = 0;            // pursuit cars of a race that asks for them, without the switch
    float CopBehind = 0.0f;      // pursuit cars appear this far behind their target, m
    float CopLost = 0.0f;        // and go when it is further ahead
    float StartDelay = 0.0f;     // seconds of racing before the first car appears
};

// The settings on the disc; all counts 0 when the collection is missing.
Settings Read();

// The vehicle budget's limit of living vehicles.
constexpr int kMaxVehicles = 4;
// Whether another vehicle fits in the budget without removing any.
bool HasRoom();
// The same, or a parked car stands that a request for room removes.
// Whether a car of the vehicle cache of that name is on the road.
bool HasCarOf(const char *cacheName);
bool HasRoomOrParkedCar();

// The first local player's car, null for none.
IVehicle *LeadPlayer();
// The direction a car goes: its velocity's when it moves, else its heading.
UMath::Vector3 TravelDirection(IVehicle *vehicle);

// A place on the road `distance` metres from `from` along the road in
// direction `dir` (behind it for a negative distance), in a lane of the
// kind given (a WRoadNav lane type); `heading` is the road's direction
// there, the way `dir` goes. False when no road is found.
bool RoadPlace(const UMath::Vector3 &from, const UMath::Vector3 &dir, float distance, int laneType,
               UMath::Vector3 &position, UMath::Vector3 &heading);

// Whether any vehicle stands within `radius` metres of `position`.
bool Crowded(const UMath::Vector3 &position, float radius);

// A car of the pvehicle collection `key`, driven by `driver`, asked for by
// `cache`, active and on the ground at the place; null when it cannot be
// made (the budget is full, the collection is missing).
IVehicle *MakeCar(IVehicleCache *cache, DriverClass driver, uint32_t key, const UMath::Vector3 &position,
                  const UMath::Vector3 &heading);

// The distance on the ground from `position` to the nearest player's car;
// a large number without players.
float DistanceToPlayers(const UMath::Vector3 &position);

// The cars of one manager, by handle: a car that no longer exists drops
// out when it is looked up.
class Fleet {
public:
    void Add(IVehicle *vehicle);
    // The living cars (the missing are forgotten).
    std::vector<IVehicle *> Living();
    bool Has(const IVehicle *vehicle) const;
    void Forget(const IVehicle *vehicle);
    // Kills the car and forgets it.
    void Remove(IVehicle *vehicle);
    void RemoveAll();
    int Count() { return static_cast<int>(Living().size()); }

private:
    std::vector<HSIMABLE> mCars;
};

} // namespace AIRoadCars

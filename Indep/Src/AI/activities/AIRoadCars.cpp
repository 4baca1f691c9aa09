/*
 * Turns the attribute settings, the road network and the lists of living vehicles into what a
 * manager needs to put a car on the road. The traffic manager shows the order: settings from Read,
 * a check for room, a place from RoadPlace, a test with Crowded, the car from MakeCar, and then
 * Fleet::Add. The free functions keep no state between calls and look at the vehicle lists afresh.
 * A Fleet stores handles instead of pointers and asks the simulation for the vehicle when it needs
 * one.
 */
#include "AI/activities/AIRoadCars.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AttribSys/AttribInstance.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace AIRoadCars {

namespace {

std::vector<uint32_t> Cars(const Attrib::Instance &settings, const char *name) {
    std::vector<uint32_t> keys;
    const Attrib::Attribute a = settings.Get(Attrib::StringToKey(name));
    if (!a.IsValid())
        return keys;
    for (uint32_t i = 0; i < a.GetLength(); ++i) {
        const Attrib::RefSpec &ref = a.Get<Attrib::RefSpec>(i);
        // A reference with key 0 is left out, so the list can be shorter than the attribute, or
        // empty; callers must test for empty before taking an index modulo its size.
        if (ref.mCollectionKey != 0)
            keys.push_back(ref.mCollectionKey);
    }
    return keys;
}

template <class T> T Value(const Attrib::Instance &settings, const char *name, T fallback) {
    const Attrib::Attribute a = settings.Get(Attrib::StringToKey(name));
    // An attribute that exists but has no elements gives the fallback too, as there is no element
    // 0 to read.
    return a.IsValid() && a.GetLength() > 0 ? a.Get<T>(0) : fallback;
}

// Height is left out, so a car on a bridge straight above counts as 0 m away.
float Flat(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

Settings Read() {
    Settings s;
    const Attrib::Instance settings(
        Attrib::RefSpec(Attrib::StringToKey("aitraffic"), Attrib::StringToKey("default")), 0);
    if (!settings.GetConstCollection())
        return s;
    s.TrafficCars = Cars(settings, "TrafficCars");
    s.CopCars = Cars(settings, "CopCars");
    s.ParkedCars = Cars(settings, "ParkedCars");
    // Negative counts and speeds are raised to 0; the distances and the delay are taken as they
    // stand.
    s.MaxTraffic = std::max(Value<int32_t>(settings, "MaxTraffic", 0), 0);
    s.TrafficSpeed = std::max(Value<float>(settings, "TrafficSpeed", 0.0f), 0.0f);
    s.SpawnAhead = Value<float>(settings, "SpawnAhead", 0.0f);
    s.RemoveDistance = Value<float>(settings, "RemoveDistance", 0.0f);
    s.RaceCops = std::max(Value<int32_t>(settings, "RaceCops", 0), 0);
    s.CopBehind = Value<float>(settings, "CopBehind", 0.0f);
    s.CopLost = Value<float>(settings, "CopLost", 0.0f);
    s.StartDelay = Value<float>(settings, "StartDelay", 0.0f);
    return s;
}

bool HasRoom() {
    // With kMaxVehicles at 4, three living vehicles leave room and four do not.
    return static_cast<int>(IVehicle::GetList(VEHICLE_ALL).size()) < kMaxVehicles;
}

bool HasCarOf(const char *cacheName) {
    for (IVehicle *v : IVehicle::GetList(VEHICLE_ALL)) {
        const char *cache = v->GetCacheName();
        if (cache && std::strcmp(cache, cacheName) == 0)
            return true;
    }
    return false;
}

bool HasRoomOrParkedCar() {
    // The name must stay equal to what AIParkedCarSpawner::GetCacheName returns, as cars are
    // matched by that text.
    return HasRoom() || HasCarOf("AIParkedCarSpawner");
}

IVehicle *LeadPlayer() {
    const auto &players = IVehicle::GetList(VEHICLE_PLAYERS);
    return players.empty() ? nullptr : *players.begin();
}

UMath::Vector3 TravelDirection(IVehicle *vehicle) {
    UMath::Vector3 d(0.0f, 0.0f, 1.0f);
    if (!vehicle)
        return d;
    vehicle->ComputeHeading(&d);
    if (const ISimable *s = vehicle->GetSimable())
        if (const IRigidBody *body = s->GetRigidBody()) {
            const UMath::Vector3 &v = body->GetLinearVelocity();
            const float len = std::sqrt(v.x * v.x + v.z * v.z);
            // At 3 m/s or less the heading stands, since a nearly still car's velocity says little
            // about where it is going. Above that only the ground part counts: a velocity of (6,
            // 1, 8) has length 10 and gives (0.6, 0, 0.8).
            if (len > 3.0f)
                d = UMath::Vector3(v.x / len, 0.0f, v.z / len);
        }
    return d;
}

bool RoadPlace(const UMath::Vector3 &from, const UMath::Vector3 &dir, float distance, int laneType,
               UMath::Vector3 &position, UMath::Vector3 &heading) {
    const bool behind = distance < 0.0f;
    // A negative distance is walked forwards along the reversed direction: for -50 the search
    // starts along -dir and advances 50 m. The forward vector found there then points back, so it
    // is negated below and the heading agrees with dir again.
    const UMath::Vector3 way = behind ? UMath::Vector3(-dir.x, -dir.y, -dir.z) : dir;
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.SetLaneType(static_cast<WRoadNav::ELaneType>(laneType));
    // In a race, along its route (behind: back along it).
    if (WRoadNetwork::IsRaceFilterValid() && !behind)
        nav.SetRaceFilter(true);
    nav.InitAtPoint(from, way, false, 1.0f);
    if (!nav.IsValid())
        return false;
    nav.SnapToSelectableLane();
    nav.IncNavPosition(std::fabs(distance), way, 0.0f, false);
    // A road that ends before the distance is covered gives no place; position and heading are
    // still untouched then.
    if (!nav.IsValid() || nav.HitDeadEnd())
        return false;
    position = nav.GetPosition();
    const UMath::Vector3 &f = nav.GetForwardVector();
    heading = behind ? UMath::Vector3(-f.x, -f.y, -f.z) : f;
    return true;
}

bool Crowded(const UMath::Vector3 &position, float radius) {
    for (IVehicle *v : IVehicle::GetList(VEHICLE_ALL))
        if (Flat(v->GetPosition(), position) < radius)
            return true;
    return false;
}

IVehicle *MakeCar(IVehicleCache *cache, DriverClass driver, uint32_t key, const UMath::Vector3 &position,
                  const UMath::Vector3 &heading) {
    const Attrib::Gen::pvehicle attributes(key);
    if (!attributes.GetConstCollection())
        return nullptr;
    VehicleParams params(cache, driver, attributes, heading, position,
                         VPF_SPOOL_RESOURCES | VPF_SNAP_TO_GROUND);
    ISimable *made =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(stringhash32("PVehicle")), params);
    IVehicle *vehicle = made ? made->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return nullptr;
    vehicle->SetDriverClass(driver);
    vehicle->Activate();
    vehicle->SetVehicleOnGround(position, heading, true);
    return vehicle;
}

float DistanceToPlayers(const UMath::Vector3 &position) {
    // Without players this value comes back, so a test for being too far away holds at ordinary
    // distances.
    float best = 1e9f;
    for (IVehicle *p : IVehicle::GetList(VEHICLE_PLAYERS))
        best = std::min(best, Flat(p->GetPosition(), position));
    return best;
}

namespace {

HSIMABLE HandleOf(const IVehicle *vehicle) {
    const ISimable *s = vehicle ? vehicle->GetSimable() : nullptr;
    return s ? s->GetInstanceHandle() : HSIMABLE{};
}

} // namespace

void Fleet::Add(IVehicle *vehicle) {
    const HSIMABLE h = HandleOf(vehicle);
    // A vehicle without a handle is not kept, and adding the same one twice leaves a single entry,
    // so Count stays right.
    if (h != HSIMABLE{} && !Has(vehicle))
        mCars.push_back(h);
}

std::vector<IVehicle *> Fleet::Living() {
    std::vector<IVehicle *> out;
    // Erasing here keeps the list free of dead handles. The result is a separate vector, so a
    // caller may remove cars while it walks through it.
    for (auto it = mCars.begin(); it != mCars.end();) {
        ISimable *s = FindSimable(*it);
        IVehicle *v = s ? s->QueryInterface<IVehicle>() : nullptr;
        if (!v) {
            it = mCars.erase(it);
            continue;
        }
        out.push_back(v);
        ++it;
    }
    return out;
}

bool Fleet::Has(const IVehicle *vehicle) const {
    const HSIMABLE h = HandleOf(vehicle);
    return h != HSIMABLE{} && std::find(mCars.begin(), mCars.end(), h) != mCars.end();
}

void Fleet::Forget(const IVehicle *vehicle) {
    const HSIMABLE h = HandleOf(vehicle);
    mCars.erase(std::remove(mCars.begin(), mCars.end(), h), mCars.end());
}

void Fleet::Remove(IVehicle *vehicle) {
    if (!vehicle)
        return;
    // The handle is read from the vehicle, so it is forgotten before the kill. A later Forget for
    // the same car finds nothing and changes nothing.
    Forget(vehicle);
    if (ISimable *s = vehicle->GetSimable())
        s->Kill();
}

void Fleet::RemoveAll() {
    for (IVehicle *v : Living())
        Remove(v);
}

} // namespace AIRoadCars

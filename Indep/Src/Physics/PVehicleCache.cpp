// The vehicle budget (at most four vehicles, within the car loader's pool),
// the eviction that makes room for new ones, and the vehicle lists.

#include <map>

#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "World/CarLoader.hpp"

namespace {

// Keeps the vehicles within two limits, a count and a pool of resource cost, and deletes vehicles
// nobody wants when a request would exceed either. MakeRoom measures both excesses, asks the
// requester and the other caches which vehicles they want, then picks victims by resource cost
// first and by count second. Up to the final loop it deletes nothing but dirty vehicles, so a
// refusal costs no live car. The vehicle lists are rebuilt from driver class and activity, and
// IsLoading reports whether a car or its trailer is still waiting for its model or sound.
constexpr std::size_t kMaxVehicles = 4;

bool is_kept(const PVehicle::ManageNode &node) {
    return node.result == VCR_WANT;
}

// Types are ordered as signed numbers, so values from 0x80000000 up become negative and come
// before the small ones.
int32_t Signed(CarType type) {
    return static_cast<int32_t>(type);
}

// Brings nodes of one type together with a wanted one in front. MakeRoom needs both: it reads the
// first node of a type as the verdict for that type.
bool sort_by_keep(const PVehicle::ManageNode &a, const PVehicle::ManageNode &b) {
    if (a.resource.Type != b.resource.Type)
        return Signed(a.resource.Type) < Signed(b.resource.Type);
    return a.result == VCR_WANT && b.result == VCR_DONTCARE;
}

bool sort_remove_resources(const PVehicle::ManageNode &a, const PVehicle::ManageNode &b) {
    if (a.resource.Type == b.resource.Type)
        return false;
    // Either condition is enough, so two nodes can each come before the other: count 1 at cost 10
    // against count 2 at cost 20 is true both ways. The result then depends on the order the nodes
    // arrive in.
    if (a.instancecount < b.instancecount || a.resource.Cost > b.resource.Cost)
        return true;
    return Signed(a.resource.Type) < Signed(b.resource.Type);
}

bool sort_remove_instances(const PVehicle::ManageNode &a, const PVehicle::ManageNode &b) {
    if (a.resource.Type == b.resource.Type)
        return false;
    // Unlike the resource order, this favours types with many removable instances, so that
    // thinning out starts with duplicates.
    if (a.instancecount > b.instancecount || a.resource.Cost > b.resource.Cost)
        return true;
    return Signed(a.resource.Type) < Signed(b.resource.Type);
}

// The comparators joined by "or" are not strict weak orders, which the
// standard sorts require; an insertion sort is defined for any of them.
template <typename Less>
void InsertionSort(PVehicle::ManageNode *first, PVehicle::ManageNode *last, Less less) {
    // An empty range starts at first itself and ends at once. Nodes that compare equal keep their
    // order, because an element moves past another only when less says so.
    for (PVehicle::ManageNode *i = first + (first != last ? 1 : 0); i < last; ++i) {
        PVehicle::ManageNode moving = *i;
        PVehicle::ManageNode *j = i;
        while (j > first && less(moving, *(j - 1))) {
            *j = *(j - 1);
            --j;
        }
        *j = moving;
    }
}

} // namespace

// Cops and traffic of one type are charged once, however many there are. Other uses, and types
// without car info, pay for each instance.
bool PVehicle::CanInstancesShareResourceCost(CarType type) {
    const CarTypeInfo *info = GetCarTypeInfo(type);
    return info && (info->UsageType == CAR_USAGE_TYPE_COP || info->UsageType == CAR_USAGE_TYPE_TRAFFIC);
}

void PVehicle::CleanResources() {
    for (bNode *n = mInstances.bList::GetHead(); n != mInstances.EndOfList();) {
        PVehicle *vehicle = FromNode(n);
        // The next node is read before the delete, since the current one can't be used once its
        // vehicle is gone.
        n = n->GetNext();
        if (vehicle->IsDirty())
            delete vehicle;
    }
}

// Physics-only vehicles are free. Two cops of one type at cost 100 and two racers of one type at
// cost 200 give 100 + 200 + 200 = 500.
int PVehicle::CountResources() {
    UTL::FixedVector<Resource, 16> counted;
    unsigned int total = 0;
    for (bNode *n = mInstances.bList::GetHead(); n != mInstances.EndOfList(); n = n->GetNext()) {
        const PVehicle *vehicle = FromNode(n);
        if (vehicle->mPhysicsOnly)
            continue;
        const Resource &r = vehicle->mResources;
        bool shared = false;
        for (const Resource &c : counted)
            if (c.Type == r.Type && CanInstancesShareResourceCost(r.Type))
                shared = true;
        if (shared)
            continue;
        counted.push_back(r);
        total += r.Cost;
    }
    return static_cast<int>(total);
}

// Returns true once the requested resources fit, evicting if needed, and false when not enough
// vehicles may go. The caller must not hold on to vehicle pointers across the call, as any
// unwanted vehicle may be deleted.
bool PVehicle::MakeRoom(IVehicleCache *requester, const ResourceList &resources) {
    // Dirty vehicles go first, so they don't count against either limit.
    CleanResources();
    unsigned int needed = 0;
    bool compositing = false;
    for (const Resource &r : resources) {
        const PVehicle *same = nullptr;
        for (bNode *n = mInstances.bList::GetHead(); n != mInstances.EndOfList() && !same; n = n->GetNext()) {
            const PVehicle *v = FromNode(n);
            if (!v->mPhysicsOnly && v->mResources.Type == r.Type)
                same = v;
        }
        // A shareable type that already has a live vehicle adds nothing.
        needed += same && CanInstancesShareResourceCost(r.Type) ? 0u : r.Cost;
        compositing = compositing || r.NeedsCompositing();
    }
    const unsigned int pool = CarInfo_GetResourcePool(compositing);
    const unsigned int total = static_cast<unsigned int>(CountResources()) + needed;
    // Compared before subtracting, because the values are unsigned and would wrap to a huge
    // excess.
    const unsigned int resourceExcess = pool < total ? total - pool : 0u;
    const std::size_t count = IVehicle::Count(VEHICLE_ALL) + resources.size();
    // With four live vehicles and one request the count is 5 and the excess 1; with three and one
    // it is 4 and the excess 0.
    const std::size_t instanceExcess = count >= kMaxVehicles + 1 ? count - kMaxVehicles : 0;
    if (resourceExcess == 0 && instanceExcess == 0)
        return true;
    // Without a requester nobody can be asked what to keep, so the call is a plain test of whether
    // the request fits.
    if (!requester)
        return false;

    ManagementList nodes;
    for (bNode *n = mInstances.bList::GetHead(); n != mInstances.EndOfList(); n = n->GetNext()) {
        PVehicle *v = FromNode(n);
        if (!nodes.push_back(ManageNode{v, v->mResources, VCR_DONTCARE, 0}))
            break;
    }
    for (ManageNode &node : nodes)
        node.result = requester->OnQueryVehicleCache(node.vehicle, requester);
    // The other caches can only turn a node into a wanted one, never release it. The requester is
    // skipped, having answered already, and one want settles the node.
    for (ManageNode &node : nodes) {
        if (node.result == VCR_WANT)
            continue;
        for (IVehicleCache *cache : IVehicleCache::GetList()) {
            if (Sim::IsSameObject(cache, requester))
                continue;
            if (cache->OnQueryVehicleCache(node.vehicle, requester) == VCR_WANT) {
                node.result = VCR_WANT;
                break;
            }
        }
    }
    InsertionSort(nodes.begin(), nodes.end(), sort_by_keep);
    // Protects one live vehicle of each requested type. For shareable types the request was
    // charged 0 on the strength of that vehicle, so the sums above would no longer hold if it
    // went.
    for (const Resource &r : resources) {
        for (ManageNode &node : nodes) {
            if (node.resource.Type == r.Type) {
                node.result = VCR_WANT;
                break;
            }
        }
    }
    // A shared cost comes free only when the last vehicle of its type goes. If the first node of a
    // type is wanted, its other instances are therefore kept too while resources are short.
    if (resourceExcess != 0) {
        CarType previousType = 0;
        eVehicleCacheResult previous = VCR_DONTCARE;
        for (ManageNode &node : nodes) {
            if (node.resource.Type != previousType) {
                previousType = node.resource.Type;
                previous = node.result;
            }
            if (previous == VCR_WANT)
                node.result = VCR_WANT;
        }
    }
    nodes.erase_if(is_kept);
    if (nodes.empty())
        return false;

    // Counts the removable nodes that are left, not all live vehicles of the type.
    std::map<CarType, unsigned int> perType;
    for (const ManageNode &node : nodes)
        ++perType[node.resource.Type];
    for (ManageNode &node : nodes)
        node.instancecount = perType[node.resource.Type];

    std::size_t taken = 0;
    if (resourceExcess != 0) {
        InsertionSort(nodes.begin(), nodes.end(), sort_remove_resources);
        unsigned int freed = 0, pending = 0;
        CarType current = 0;
        // A type's cost sits in pending and moves to freed when the next type begins, so the loop
        // can stop only between types. For an excess of 150 with A (cost 100) followed by two of B
        // (cost 80), A gives freed 100, both B are taken with pending 80, and 180 is enough with
        // taken at 3.
        for (ManageNode &node : nodes) {
            if (node.resource.Type != current) {
                freed += pending;
                pending = 0;
                current = node.resource.Type;
            }
            if (freed >= resourceExcess)
                break;
            pending = node.resource.Cost;
            ++taken;
        }
        // The last type's cost is still in pending, so it has to be added here.
        if (freed + pending < resourceExcess)
            return false;
    }
    // The vehicles taken for resources count towards this excess too. Just the rest is sorted
    // again, so those already chosen stay at the front.
    if (taken < instanceExcess) {
        InsertionSort(nodes.begin() + taken, nodes.end(), sort_remove_instances);
        if (nodes.size() < instanceExcess)
            return false;
        taken = instanceExcess;
    }
    // From here the list holds exactly the victims; the spared nodes are dropped from its end.
    while (nodes.size() > taken)
        nodes.pop_back();
    for (ManageNode &node : nodes) {
        // Each cache is told while the vehicle still exists, so it can drop its pointer before the
        // delete.
        for (IVehicleCache *cache : IVehicleCache::GetList())
            cache->OnRemovedVehicleCache(node.vehicle);
        delete node.vehicle;
    }
    return true;
}

// Leaves the lists from VEHICLE_PLAYERS on and joins them afresh, so repeated calls do no harm. It
// has to run again whenever driver class or activity changes, as SetDriverClass and SetPhysicsMode
// do.
void PVehicle::UpdateListing() {
    for (int list = VEHICLE_PLAYERS; list < VEHICLE_MAX; ++list)
        RemoveFromList(static_cast<eVehicleList>(list));
    const bool active = IsActive();
    auto add = [this](eVehicleList list) { AddToList(list); };
    switch (mDriverClass) {
    case DRIVER_HUMAN:
        add(VEHICLE_PLAYERS);
        add(VEHICLE_RACERS);
        if (active)
            add(VEHICLE_ACTIVERACERS);
        break;
    case DRIVER_TRAFFIC:
        add(VEHICLE_AI);
        add(VEHICLE_AITRAFFIC);
        break;
    case DRIVER_COP:
        add(VEHICLE_AI);
        add(VEHICLE_AICOPS);
        break;
    case DRIVER_RACER:
        add(VEHICLE_AI);
        add(VEHICLE_AIRACERS);
        add(VEHICLE_RACERS);
        if (active)
            add(VEHICLE_ACTIVERACERS);
        break;
    case DRIVER_REMOTE:
        add(VEHICLE_PLAYERS);
        add(VEHICLE_RACERS);
        add(VEHICLE_REMOTE);
        if (active)
            add(VEHICLE_ACTIVERACERS);
        break;
    case DRIVER_REMOTE_RACER:
        add(VEHICLE_RACERS);
        add(VEHICLE_REMOTE);
        if (active)
            add(VEHICLE_ACTIVERACERS);
        break;
    case DRIVER_GHOST:
        add(VEHICLE_GHOST);
        break;
    default:
        break;
    }
    if (!active)
        add(VEHICLE_INACTIVE);
    if (mClass == VehicleClass::TRAILER)
        add(VEHICLE_TRAILERS);
}

// A car without a renderable or audible interface isn't held up by it, so physics-only vehicles
// don't wait forever. With a trailer, the answer is the trailer's once the car itself is ready.
bool PVehicle::IsLoading() const {
    if (mRenderable && !mRenderable->IsRenderable())
        return true;
    if (mAudible && !mAudible->IsAudible())
        return true;
    if (mArticulation)
        if (IVehicle *trailer = mArticulation->GetTrailer())
            return trailer->IsLoading();
    return false;
}

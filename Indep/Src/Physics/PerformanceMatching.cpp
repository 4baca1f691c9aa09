/*
 * Fits a car to a wanted performance level and works out how parts and rides compare.
 * MatchPerformance estimates a weight between the stock and high-end cars, blends them through
 * DoPerformanceMatching, makes the blend the car's active vehicle with PointActiveAt, measures the
 * result and corrects the weight once if needed. The comparisons put each ride's upgrades on a
 * common reference car, while the performance bars sum the influence of the single parts. These
 * paths create run-time collections in the shared attribute database, so the main entry points
 * finish with a garbage collection.
 */
#include "Physics/PerformanceMatching.hpp"

#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/part_physics.hpp"
#include "Physics/AbsolutePerformance.hpp"
#include "Physics/AttributeBlending.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsUpgradeTexts.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "World/RideInfo.hpp"

#include <cmath>
#include <vector>

namespace Refactor {

float SmoothClamp(float val) {
    const double x = static_cast<double>(val);
    return static_cast<float>(1.0 - std::exp(-x * (x * (x + 1.0) + 1.0)));
}

namespace Physics::Upgrades {

namespace {

using Attrib::Attribute;
using Attrib::Gen::pvehicle;
using Attrib::Gen::vehicle;
using ::Physics::Info::CorrectedPerformance;
using ::Physics::Info::PerformanceMatching;
namespace Texts = Refactor::Physics::Upgrades::Texts;

constexpr Attrib::Type kRefSpec = Attrib::StringToKeyConst("Attrib::RefSpec");
// At most two blends are made, so the weight is corrected once at most.
constexpr int kRounds = 2;
constexpr char kWarnBadTarget[] = "UPGRADE WARNING (Physics::Upgrades::MatchPerformance) the target's "
                                  "performance type %d is not one of 0 to "
                                  "46\n";
// Relative error below which a blend counts as matched, here one percent.
constexpr float kConverged = 0.01f;

bool Flag() {
    return Tweak_PrintVehicleConstruction != 0;
}

void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
}

// fmin and fmax pass over a NaN, so a NaN for x comes out as lo and not as NaN.
float Limit(float x, float lo, float hi) {
    return std::fmin(std::fmax(x, lo), hi);
}

vehicle Element(const pvehicle &car, unsigned int index) {
    return vehicle(car.vehicle(index));
}

} // namespace

// Element 0 of the car's own "vehicle" names the collection; an inherited
// array is first copied with all its elements.
void PointActiveAt(pvehicle &car, const vehicle &physics) {
    // The inherited elements are read out before Add, because afterwards Get finds the car's own
    // new array. An empty inherited array still yields length 1, so that element 0 can be set.
    const Attrib::Key key = pvehicle::vehicle_Key();
    if (!car.Contains(key)) {
        const Attribute inherited = car.Get(key);
        const unsigned int n = inherited.GetLength();
        std::vector<Attrib::RefSpec> elements;
        for (unsigned int i = 0; i < n; ++i)
            elements.push_back(inherited.Get<Attrib::RefSpec>(i));
        car.Add(key, n > 0 ? n : 1);
        Attribute own = car.Get(key);
        own.SetLength(n > 0 ? n : 1);
        for (unsigned int i = 0; i < n; ++i)
            own.Set<Attrib::RefSpec>(i, elements[i]);
    }
    Attrib::RefSpec r(vehicle::ClassKey(), Attrib::GetCollectionKey(physics.GetConstCollection()));
    // The reference holds a run-time collection for as long as the car does.
    r.GetCollection();
    car.Set_vehicle(0, r);
}

namespace {

// The stock, high-end and current levels of the target's type.
struct Standing {
    // All three are levels, never absolute values, so they can be compared with each other and
    // with the target level.
    float S, H, V;
};

// Computes the performance anew from the car as it stands, so a call after PointActiveAt measures
// the new blend.
Standing Measure(const pvehicle &car, const PerformanceMatching &m, BluePrintType blueprint) {
    const CorrectedPerformance cp(car, blueprint);
    const ::Physics::ePerformanceType t = m.performanceType;
    return Standing{cp.stockMeasuredPerformance.performanceLevels.performanceTypeMap[t],
                    cp.highendMeasuredPerformance.performanceLevels.performanceTypeMap[t],
                    cp.performanceLevels.performanceTypeMap[t]};
}

} // namespace

// Corrects the weight w that produced level V by a straight line towards the end on the target's
// side. With S 2, H 10, w 0.5 and target 6, a measured 8 gives 0.5 * 4 / 6 = 0.33, and a measured
// 4 gives 0.5 + 2 / 6 * 0.5 = 0.67. For a target between S and H the result stays within 0 to 1.
float CorrectBlending(float w, float S, float H, float V, float T) {
    // Only the sign is used here; the small constant keeps the divisor above zero.
    const float e = (V - T) / std::fmax(std::fmax(T, V), 1e-6f);
    const float C = Limit(V, S, H);
    // A value at an end of the range gives no slope to correct by: the
    // estimate stays.
    if (e > 0.0f)
        return C != S ? w * (T - S) / (C - S) : w;
    return H != C ? w + (T - C) / (H - C) * (1.0f - w) : w;
}

// The checks that return false all come before the first write, so a refused car is unchanged.
// True means that a blend was installed, not that the target was met exactly.
bool MatchPerformance(pvehicle &pv, const PerformanceMatching &m, BluePrintType blueprint) {
    if (!pv.GetConstCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnInvalidPVehicle);
        return false;
    }
    CarBlendingExtremum s, h;
    GetBlendingExtrema(blueprint, s, h);
    // Both ends of the blend must be present in the car's own vehicle array for this blueprint.
    if (!pv.vehicle(static_cast<unsigned int>(s)).GetCollection() ||
        !pv.vehicle(static_cast<unsigned int>(h)).GetCollection()) {
        ConditionalPrint(Flag(), Texts::kWarnMissingReferenceCars);
        return false;
    }
    // A type outside the tables has no level to match.
    if (m.performanceType < ::Physics::PERFORMANCE_START || m.performanceType > ::Physics::PERFORMANCE_LAST) {
        // Printed whatever the tweak says, unlike the other messages in this function.
        ConditionalPrint(true, kWarnBadTarget, static_cast<int>(m.performanceType));
        return false;
    }
    float w = ::Physics::Info::GetPerformanceBlendingToMatch(pv, m, blueprint);
    // An estimate outside 0 to 1 means that the car cannot reach the target. The side is
    // remembered before the weight is cut: 1.3 becomes 1 with "above" set, and the loop then aims
    // at the high-end level and not at the unreachable one.
    const bool below = w < 0.0f;
    const bool above = w > 1.0f;
    w = Limit(w, 0.0f, 1.0f);
    ConditionalPrint(Flag(), Texts::kTraceMatching,
                     GetNameForKey(Attrib::GetCollectionKey(pv.GetConstCollection())).c_str(),
                     ::Physics::GetNameForPerformanceType(m.performanceType), static_cast<double>(w));

    // Taken before the loop, because PointActiveAt replaces the car's active vehicle; later rounds
    // must still copy the sub-collections of the car as it came in.
    const vehicle source = Element(pv, ACTIVE);
    // A stored collection is shared, so the changes go into a dynamic one with its own key. A car
    // that is already dynamic is changed in place.
    if (!pv.IsDynamic())
        pv.Modify(pv.GenerateUniqueKey("DynamicPVehicleFromMatching"), 0);
    const vehicle stock = Element(pv, s);
    const vehicle highend = Element(pv, h);
    for (int k = 0; k < kRounds; ++k) {
        const vehicle matched = DoPerformanceMatching(source, stock, highend, w);
        PointActiveAt(pv, matched);
        const Standing x = Measure(pv, m, blueprint);
        // Levels throughout, as the estimate works.
        const float T = below                  ? x.S
                        : above                ? x.H
                        : m.isPerformanceLevel ? m.performanceValue
                                               : ::Physics::Info::GetPerformanceLevelFromAbsolute(
                                                     m.performanceValue, m.performanceType, blueprint);
        // The error is relative to the larger of the two levels: 6.03 against a target of 6 gives
        // about 0.005, which counts as converged.
        const float e = (x.V - T) / std::fmax(std::fmax(T, x.V), 1e-6f);
        const bool converged = std::fabs(e) < kConverged;
        // Stops when a correction would have no round left, is not needed, or has no room: the
        // weight sits at an end, or stock and high-end do not differ. Written with negations, the
        // last two tests also stop on NaN.
        if (k == kRounds - 1 || converged || !(w > 0.0f && w < 1.0f) || !(x.S < x.H))
            break;
        w = CorrectBlending(w, x.S, x.H, x.V, T);
    }
    // The blend of an earlier round is no longer referenced by the car and can go.
    CollectGarbage();
    return true;
}

// Numbers come from the blend of the two extremes, references to sub-collections from the active
// car. So the match changes the car's figures without swapping the parts it points to.
vehicle DoPerformanceMatching(const vehicle &active, const vehicle &stock, const vehicle &highEnd, float w) {
    vehicle matched(Blend(stock, highEnd, w));
    // The blend takes the active car's sub-collections (a shared stored
    // collection cannot take them).
    for (Attrib::AttributeIterator it = active.Iterator(); it.Valid(); it.Advance()) {
        const Attrib::Key key = it.GetKey();
        const Attribute from = active.Get(key);
        // Attributes that are not references keep their blended values.
        if (from.GetType() != kRefSpec || !matched.IsDynamic())
            continue;
        const unsigned int n = from.GetLength();
        matched.Add(key, n);
        Attribute to = matched.Get(key);
        to.SetLength(n);
        for (unsigned int i = 0; i < n; ++i)
            to.Set<Attrib::RefSpec>(i, from.Get<Attrib::RefSpec>(i));
    }
    return matched;
}

namespace {

// The ride's upgraded car from the reference collection; no collection when
// the collection lacks the blueprint's cars.
vehicle UpgradedReferenceCar(const RideInfo &ride) {
    // Both rides of a comparison are built on this same car, so a difference comes from their
    // blueprint and upgrades and not from the model.
    const pvehicle reference(kBlendingReferenceCar);
    UpgradeMap upgrades;
    GetUpgradeMapFromRideInfo(ride, upgrades);
    CarBlendingExtremum s, h;
    GetBlendingExtrema(ride.bluePrintType, s, h);
    if (static_cast<unsigned int>(h) >= reference.Num_vehicle())
        return vehicle(static_cast<const Attrib::Collection *>(nullptr));
    return Upgrade(Element(reference, s), Element(reference, h), upgrades);
}

} // namespace

// The keys already in the map choose what is compared; the values are overwritten with a minus b,
// so a positive number favours the first ride. An empty map stays empty.
void CompareRideInfos(const RideInfo &a, const RideInfo &b, ComparisonMap &gains) {
    {
        // The inner block ends the life of both cars before the garbage collection, so that their
        // collections are free to go.
        const vehicle first = UpgradedReferenceCar(a);
        const vehicle second = UpgradedReferenceCar(b);
        for (auto &[type, value] : gains)
            value = ::Physics::Info::ComputeSinglePerformance(first, type, false, BLUEPRINT_GRIP) -
                    ::Physics::Info::ComputeSinglePerformance(second, type, false, BLUEPRINT_GRIP);
    }
    CollectGarbage();
}

// Adds up what the fitted parts contribute to each type, then bends the totals. A type that no
// part influences gets no entry. Empty slots, and parts without usable physics data, are passed
// over.
void GetPerformanceBarsModifiers(const RideInfo &ride, ComparisonMap &bars) {
    bars.clear();
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const DBCarPart *part = ride.GetPart(slot);
        if (!part)
            continue;
        const Attrib::Collection *c = part->partAttributes.get();
        const char *slotName = GetCarSlotNameFromID(slot) ? GetCarSlotNameFromID(slot) : "";
        if (!c) {
            ConditionalPrint(Flag(), Texts::kWarnNullPartAttributes, slotName);
            continue;
        }
        const Attrib::Gen::car_part carPart(c);
        if (!carPart.Contains(Attrib::Gen::car_part::physics_Key()))
            continue;
        const unsigned int n = carPart.Num_physics();
        // The kit number is the index into the part's physics entries: with 3 entries, kits 0 to 2
        // are valid and kit 3 is reported and skipped.
        if (part->kitNum >= n) {
            ConditionalPrint(Flag(), Texts::kWarnKitBeyondPhysics, slotName,
                             GetNameForKey(c->GetKey()).c_str(), part->kitNum, n);
            continue;
        }
        const Attrib::Gen::part_physics physics(carPart.physics(part->kitNum).GetCollection());
        if (!physics.GetConstCollection())
            continue;
        const unsigned int m = physics.Num_InfluenceOnFEPerformanceBars();
        for (unsigned int i = 0; i < m; ++i) {
            const PerformanceWeight &p = physics.InfluenceOnFEPerformanceBars(i);
            // A type met for the first time starts from 0, so several parts, or several entries of
            // one part, simply add up.
            bars[static_cast<::Physics::ePerformanceType>(p.mPerformanceType)] += p.mPercentage;
        }
    }
    CollectGarbage();
    // The curve is applied to the sum, not to each part, because it is not linear: parts of 0.3
    // and 0.2 give 0.5 and a bar of about 0.58. Bending each part first could push the total above
    // 1.
    for (auto &entry : bars)
        entry.second = SmoothClamp(entry.second);
}

} // namespace Physics::Upgrades

} // namespace Refactor

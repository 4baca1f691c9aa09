/*
 * Rates a car between a stock and a high-end reference for one blueprint type. Prepare loads both
 * references and overlays their measured figures; Recompute then finds how far the active car has
 * come between them and blends the measured figures by that progress. Figures are turned into
 * simple levels first and complex levels after, since the complex ones are weighted averages of
 * other levels. The biased variant finally shifts the levels and both measured ends together. The
 * tier and blending queries at the end build a fresh unbiased rating on each call.
 */
#include "Physics/CorrectedPerformance.hpp"

#include "Generated/AttribSys/performance_merit_functions.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"

#include <cmath>

namespace Physics::Info {

namespace {

using Attrib::Gen::pvehicle;
using Attrib::Gen::vehicle;

// Performance types come from data: one outside the tables is skipped.
constexpr char kWarnBadPerformanceType[] =
    "PERFORMANCE WARNING : %s lists performance type %d, which is not one of 0 to 46; it is skipped\n";

// The merit function collections of the complex types, in type order.
constexpr Attrib::Key kMeritFunctions[NUMBER_PERFORMANCE_COMPLEX] = {
    Attrib::StringToKeyConst("grip"),
    Attrib::StringToKeyConst("drift"),
    Attrib::StringToKeyConst("drag"),
    Attrib::StringToKeyConst("wheelie"),
    Attrib::StringToKeyConst("speed_challenge"),
    Attrib::StringToKeyConst("power"),
    Attrib::StringToKeyConst("traction"),
    Attrib::StringToKeyConst("aero"),
    Attrib::StringToKeyConst("handling"),
    Attrib::StringToKeyConst("control"),
    Attrib::StringToKeyConst("stability")};

// Guards the table indexing that follows each call. The type is unsigned, so a negative number in
// the data wraps to a large one and is rejected too.
bool ValidType(uint32_t type, const char *list) {
    if (type <= static_cast<uint32_t>(PERFORMANCE_LAST))
        return true;
    ConditionalPrint(true, kWarnBadPerformanceType, list, static_cast<int32_t>(type));
    return false;
}

// A NaN comes out as lo, because fmax and fmin return the operand that is a number.
float Clamp(float x, float lo, float hi) {
    return std::fmin(std::fmax(x, lo), hi);
}

// The simple levels from the figures, then each complex level in ascending
// order, each merit function seeing the ones already written.
void RemapLevels(const AbsolutePerformanceStats &stats, PerformanceLevels &levels, BluePrintType blueprint) {
    for (int t = PERFORMANCE_SIMPLE_START; t <= PERFORMANCE_SIMPLE_LAST; ++t)
        levels.performanceTypeMap[t] = GetPerformanceLevelFromAbsolute(
            stats.performanceTypeMap[t], static_cast<ePerformanceType>(t), blueprint);
}

void ComplexLevels(PerformanceLevels &levels, BluePrintType blueprint) {
    // The ascending order matters: a merit function that weighs a complex type not yet reached
    // reads the level left by the previous pass.
    for (int t = PERFORMANCE_COMPLEX_START; t <= PERFORMANCE_COMPLEX_LAST; ++t) {
        const ePerformanceType type = static_cast<ePerformanceType>(t);
        levels.performanceTypeMap[t] =
            GetPerformanceLevelFromAbsolute(ComputeComplexPerformance(type, levels), type, blueprint);
    }
}

// Copies figures only; the levels of the target stay as they were until it is rated again.
void CopyFigures(const AbsolutePerformanceStats &from, AbsolutePerformanceStats &to) {
    for (int t = PERFORMANCE_START; t <= PERFORMANCE_LAST; ++t)
        to.performanceTypeMap[t] = from.performanceTypeMap[t];
}

// The physics collection an element of the car's list names.
vehicle Reference(const pvehicle &car, CarBlendingExtremum index) {
    return vehicle(car.vehicle(static_cast<unsigned int>(index)));
}

void Extrema(BluePrintType blueprint, CarBlendingExtremum &stock, CarBlendingExtremum &highend) {
    Refactor::Physics::Upgrades::GetBlendingExtrema(blueprint, stock, highend);
}

} // namespace

PerformanceLevels::PerformanceLevels() : performanceTypeMap() {}

void PerformanceLevels::Print(bool) const {}

float ComputeComplexPerformance(ePerformanceType type, const PerformanceLevels &levels) {
    // The range check also protects the index into kMeritFunctions.
    if (type < PERFORMANCE_COMPLEX_START || type > PERFORMANCE_COMPLEX_LAST)
        return 0.0f;
    const Attrib::Gen::performance_merit_functions merit(kMeritFunctions[type - PERFORMANCE_COMPLEX_START]);
    float weights = 0.0f;
    float value = 0.0f;
    const unsigned int n = merit.Num_PerformanceWeights();
    for (unsigned int i = 0; i < n; ++i) {
        const PerformanceWeightWithDirection &w = merit.PerformanceWeights(i);
        if (!ValidType(w.mPerformanceType, "PerformanceWeights"))
            continue;
        const float level = levels.performanceTypeMap[w.mPerformanceType];
        weights += w.mPercentage;
        // An inverse weight counts the distance from 1. Weight 3 on level 0.8 and inverse weight 1
        // on level 0.4 give (2.4 + 0.6) / 4 = 0.75.
        value += w.mPercentage * (w.mInverse ? 1.0f - level : level);
    }
    // Weights that cancel out rate nothing.
    return weights != 0.0f ? value / weights : 0.0f;
}

Performance::Performance(const BluePrintType &type) : bluePrintType(type) {}

// On failure the record is left untouched, levels included, so a caller that has changed the
// blueprint type must rate the old figures again itself.
bool Performance::Fetch(const vehicle &v) {
    if (!v.GetConstCollection())
        return false;
    absolutePerformanceStats.Fetch(v);
    RemapAndComputeComplex();
    return true;
}

void Performance::SetBluePrintType(BluePrintType type) {
    // The figures do not depend on the blueprint type, so a change needs only a new rating and no
    // fetch.
    bluePrintType = type;
    RemapAndComputeComplex();
}

void Performance::RemapAndComputeComplex() {
    // Simple levels have to be written first, because the complex ones are computed from them.
    RemapLevels(absolutePerformanceStats, performanceLevels, bluePrintType);
    ComputeComplexPerformances();
}

void Performance::ComputeComplexPerformances() {
    ComplexLevels(performanceLevels, bluePrintType);
}

void Performance::SetMinPerformance() {
    // Resets figures and levels but keeps the blueprint type.
    absolutePerformanceStats = AbsolutePerformanceStats();
    performanceLevels = PerformanceLevels();
}

void Performance::Default() {
    SetMinPerformance();
}

void Performance::Print(bool) const {}

CorrectedPerformance::CorrectedPerformance() : bluePrintType(BLUEPRINT_GRIP) {}

CorrectedPerformance::CorrectedPerformance(const pvehicle &car, const BluePrintType &type)
    : stockMeasuredPerformance(type), highendMeasuredPerformance(type), bluePrintType(type),
      stockFastPerformance(type), highendFastPerformance(type) {
    Prepare(car, type);
    CorrectedPerformance::Recompute(car);
}

CorrectedPerformance::~CorrectedPerformance() = default;

void CorrectedPerformance::Compute(pvehicle car, BluePrintType type) {
    // Recompute reads the reference records that Prepare fills, so this order is required.
    Prepare(car, type);
    Recompute(car);
}

void CorrectedPerformance::Prepare(pvehicle car, BluePrintType type) {
    bluePrintType = type;
    // Each record's levels for the new type are worked out once, from the
    // figures it ends with: a fetch and the measured records' last step do
    // it, and a fetch that finds no car leaves the old figures to rate.
    stockFastPerformance.bluePrintType = type;
    highendFastPerformance.bluePrintType = type;
    stockMeasuredPerformance.bluePrintType = type;
    highendMeasuredPerformance.bluePrintType = type;
    const auto fetch = [](Performance &p, const vehicle &v) {
        if (!p.Fetch(v))
            p.RemapAndComputeComplex();
    };

    CarBlendingExtremum s, h;
    Extrema(type, s, h);
    const vehicle stock = Reference(car, s);
    const vehicle highend = Reference(car, h);
    if (stock.GetConstCollection() && highend.GetConstCollection()) {
        fetch(stockFastPerformance, stock);
        fetch(highendFastPerformance, highend);
    } else {
        // Without both reference cars the car is measured against itself.
        const vehicle active = Reference(car, ACTIVE);
        // When the active car can be fetched, both ends hold the same figures, the span in
        // Recompute is 0 and the progress stays 0.
        fetch(stockFastPerformance, active);
        fetch(highendFastPerformance, active);
    }
    // The measured records start as copies, so a type missing from the measured list keeps the
    // figure computed from the physics data. The copy must come before the overlay below.
    CopyFigures(stockFastPerformance.absolutePerformanceStats,
                stockMeasuredPerformance.absolutePerformanceStats);
    CopyFigures(highendFastPerformance.absolutePerformanceStats,
                highendMeasuredPerformance.absolutePerformanceStats);

    // The two lists are parallel; a missing high-end element reads 0.
    const unsigned int n = stock.Num_MeasuredPerformance();
    for (unsigned int i = 0; i < n; ++i) {
        // The stock list alone decides the type; the high-end value is taken from the same
        // position, whatever type is written there.
        const uint32_t t = stock.MeasuredPerformance(i).mPerformanceType;
        if (!ValidType(t, "MeasuredPerformance"))
            continue;
        stockMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t] =
            stock.MeasuredPerformance(i).mPercentage;
        highendMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t] =
            highend.MeasuredPerformance(i).mPercentage;
    }
    // Rated only now, since levels worked out before the overlay would miss the measured figures.
    stockMeasuredPerformance.RemapAndComputeComplex();
    highendMeasuredPerformance.RemapAndComputeComplex();
}

// Progress is measured on the blueprint's headline type with the fast records, then applied to
// every valid type in the stock car's measured list.
void CorrectedPerformance::Recompute(const pvehicle &car) {
    Performance current(bluePrintType);
    current.Fetch(Reference(car, ACTIVE));

    const ePerformanceType headline = GetPerformanceTypeAssociatedWithBluePrintType(bluePrintType);
    const float stockLevel = stockFastPerformance.performanceLevels.performanceTypeMap[headline];
    const float span = highendFastPerformance.performanceLevels.performanceTypeMap[headline] - stockLevel;
    // Reference cars that rate the same give no progression.
    const float p =
        span != 0.0f
            ? Clamp((current.performanceLevels.performanceTypeMap[headline] - stockLevel) / span, 0.0f, 1.0f)
            : 0.0f;

    // Types that are not in the measured list keep the active car's own figures; the loop below
    // overwrites the listed ones.
    CopyFigures(current.absolutePerformanceStats, absolutePerformanceStats);
    CarBlendingExtremum s, h;
    Extrema(bluePrintType, s, h);
    const vehicle stock = Reference(car, s);
    const unsigned int n = stock.Num_MeasuredPerformance();
    for (unsigned int i = 0; i < n; ++i) {
        const uint32_t t = stock.MeasuredPerformance(i).mPerformanceType;
        if (!ValidType(t, "MeasuredPerformance"))
            continue;
        // Blends figures, not levels: measured values of 6 and 4 at progress 0.5 give 5. The
        // levels follow from the result in the rating after the loop.
        absolutePerformanceStats.performanceTypeMap[t] =
            stockMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t] * (1.0f - p) +
            highendMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t] * p;
    }
    RemapAndComputeComplex();
}

void CorrectedPerformance::RemapAndComputeComplex() {
    RemapLevels(absolutePerformanceStats, performanceLevels, bluePrintType);
    ComputeComplexPerformances();
}

void CorrectedPerformance::ComputeComplexPerformances() {
    ComplexLevels(performanceLevels, bluePrintType);
}

void CorrectedPerformance::Print(bool) const {}

BiasedCorrectedPerformance::BiasedCorrectedPerformance(const CorrectedPerformance &performance,
                                                       const pvehicle &car)
    : CorrectedPerformance(performance) {
    // The bias goes onto the copy made by the base, so the rating passed in keeps its levels.
    ApplyBias(car);
}

BiasedCorrectedPerformance::BiasedCorrectedPerformance(const pvehicle &car, const BluePrintType &type)
    : CorrectedPerformance(car, type) {
    // The base constructor has already prepared and recomputed, so only the bias is left to add.
    ApplyBias(car);
}

void BiasedCorrectedPerformance::Compute(pvehicle car, BluePrintType type) {
    // ApplyBias moves the measured records' levels in place. Prepare rates them again from their
    // figures, so that each Compute starts from unbiased ends.
    Prepare(car, type);
    BiasedCorrectedPerformance::Recompute(car);
}

void BiasedCorrectedPerformance::Recompute(const pvehicle &car) {
    CorrectedPerformance::Recompute(car);
    ApplyBias(car);
}

// Shifts levels only; the absolute figures stay unbiased, and rating the record again from them
// drops the bias.
void BiasedCorrectedPerformance::ApplyBias(const pvehicle &car) {
    CarBlendingExtremum s, h;
    Extrema(bluePrintType, s, h);
    const vehicle stock = Reference(car, s);
    const vehicle highend = Reference(car, h);
    const unsigned int n = stock.Num_PerformanceBias();
    const unsigned int m = highend.Num_PerformanceBias();
    for (unsigned int i = 0; i < n; ++i) {
        const PerformanceWeight &bias = stock.PerformanceBias(i);
        const uint32_t t = bias.mPerformanceType;
        if (!ValidType(t, "PerformanceBias"))
            continue;
        const float bs = bias.mPercentage;
        // A type the high-end car does not list uses the stock bias at both ends. If it lists the
        // type more than once, the last entry wins.
        float bh = bs;
        for (unsigned int j = 0; j < m; ++j)
            if (highend.PerformanceBias(j).mPerformanceType == t)
                bh = highend.PerformanceBias(j).mPercentage;
        // These are references, so the additions below change the stored levels.
        float &sLevel = stockMeasuredPerformance.performanceLevels.performanceTypeMap[t];
        float &hLevel = highendMeasuredPerformance.performanceLevels.performanceTypeMap[t];
        float &level = performanceLevels.performanceTypeMap[t];
        // The position is taken before either end moves. It is not clamped, so a level beyond an
        // end extrapolates the bias; equal ends give 0 and thus the stock bias.
        const float q = sLevel == hLevel ? 0.0f : (level - sLevel) / (hLevel - sLevel);
        // The level keeps its relative place. With ends 0.2 and 0.8, level 0.5 and biases 0.1 and
        // 0.3, q is 0.5 and the level becomes 0.7, midway between the new ends 0.3 and 1.1.
        level += bs * (1.0f - q) + bh * q;
        sLevel += bs;
        hLevel += bh;
    }
}

unsigned int GetTier(const pvehicle &car, ePerformanceType type, BluePrintType blueprint) {
    if (type < PERFORMANCE_START || type > PERFORMANCE_LAST)
        return 0;
    const CorrectedPerformance performance(car, blueprint);
    const float level = performance.performanceLevels.performanceTypeMap[type];
    if (type != GetPerformanceTypeAssociatedWithBluePrintType(blueprint))
        return static_cast<unsigned int>(Clamp(level, 0.0f, 0.99f) * 3.0f);
    const auto tiers = global_GroupDefinitionPerMode.find(blueprint);
    if (tiers != global_GroupDefinitionPerMode.end())
        for (const auto &[tier, boundary] : tiers->second)
            if (boundary > level)
                return tier;
    return 2;
}

// Returns where the target lies between the measured ends, 0 at stock and 1 at high-end. The
// result is not clamped: ends of 0.2 and 0.8 with a target of 0.9 give about 1.17, so the caller
// must expect values outside 0 to 1.
float GetPerformanceBlendingToMatch(const pvehicle &car, const PerformanceMatching &matching,
                                    BluePrintType blueprint) {
    const ePerformanceType t = matching.performanceType;
    if (t < PERFORMANCE_START || t > PERFORMANCE_LAST)
        return 0.0f;
    const CorrectedPerformance performance(car, blueprint);
    const float s = performance.stockMeasuredPerformance.performanceLevels.performanceTypeMap[t];
    const float h = performance.highendMeasuredPerformance.performanceLevels.performanceTypeMap[t];
    // Equal ends leave nothing to blend and would divide by zero below.
    if (s == h)
        return 0.0f;
    // An absolute target is converted to a level first, so that it is on the same scale as the two
    // ends.
    const float target = matching.isPerformanceLevel
                             ? matching.performanceValue
                             : GetPerformanceLevelFromAbsolute(matching.performanceValue, t, blueprint);
    // Levels rise toward the better end whatever the type's direction, so a
    // time is blended as any other type.
    switch (DirectionOfPerformance[t]) {
    case BIGGER_IS_BETTER:
    case SMALLER_IS_BETTER:
        return (target - s) / (h - s);
    default:
        return 0.0f;
    }
}

} // namespace Physics::Info

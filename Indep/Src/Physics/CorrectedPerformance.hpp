#pragma once
// A car's performance in levels for one blueprint type: 0 at the worse end
// of each figure's range, 1 at the better end, and the 11 complex levels
// blended from them. A corrected performance interpolates the figures that
// the reference cars carry measured values for by how far the car's
// headline level has come from the stock toward the high-end car; a biased
// one shifts its levels by the reference cars' per-type offsets. Records are
// plain values, computed when a car is built or compared, never per tick.

#include "Physics/AbsolutePerformance.hpp"
#include "Physics/PerformanceTypes.hpp"

namespace Attrib::Gen {
class pvehicle;
class vehicle;
} // namespace Attrib::Gen

namespace Physics::Info {

struct PerformanceLevels {
    // Not clamped: a figure beyond the better end of its range is above 1.
    float performanceTypeMap[NUMBER_PERFORMANCE];

    PerformanceLevels();
    void Print(bool withHeader) const;
};

// The merit function of a complex type over the levels, not yet a level;
// 0 for a simple type, a missing function or weights that sum to 0.
float ComputeComplexPerformance(ePerformanceType type, const PerformanceLevels &levels);

// The figures and levels of one physics collection for one blueprint type.
class Performance {
public:
    AbsolutePerformanceStats absolutePerformanceStats;
    PerformanceLevels performanceLevels;
    BluePrintType bluePrintType;

    explicit Performance(const BluePrintType &type = BLUEPRINT_GRIP);
    // False, and nothing changed, when the instance has no collection.
    bool Fetch(const Attrib::Gen::vehicle &vehicle);
    void SetBluePrintType(BluePrintType type);
    BluePrintType GetBluePrintType() const { return bluePrintType; }
    // The simple levels from the figures, then the complex ones.
    void RemapAndComputeComplex();
    void SetMinPerformance();
    void Default();
    void Print(bool withHeader) const;

private:
    void ComputeComplexPerformances();
};

class CorrectedPerformance {
public:
    AbsolutePerformanceStats absolutePerformanceStats;
    PerformanceLevels performanceLevels;
    // The reference cars' figures with their measured values put in.
    Performance stockMeasuredPerformance;
    Performance highendMeasuredPerformance;

    CorrectedPerformance();
    CorrectedPerformance(const Attrib::Gen::pvehicle &pvehicle, const BluePrintType &type);
    CorrectedPerformance(const CorrectedPerformance &other) = default;
    CorrectedPerformance &operator=(const CorrectedPerformance &other) = default;
    // Derived records are held and destroyed through this class.
    virtual ~CorrectedPerformance();

    virtual void Compute(Attrib::Gen::pvehicle pvehicle, BluePrintType type);
    virtual void Recompute(const Attrib::Gen::pvehicle &pvehicle);
    void Print(bool withHeader) const;
    BluePrintType GetBluePrintType() const { return bluePrintType; }

protected:
    void Prepare(Attrib::Gen::pvehicle pvehicle, BluePrintType type);
    void RemapAndComputeComplex();
    void ComputeComplexPerformances();

    BluePrintType bluePrintType;
    // The reference cars' computed figures.
    Performance stockFastPerformance;
    Performance highendFastPerformance;
};

class BiasedCorrectedPerformance : public CorrectedPerformance {
public:
    BiasedCorrectedPerformance(const CorrectedPerformance &performance,
                               const Attrib::Gen::pvehicle &pvehicle);
    BiasedCorrectedPerformance(const Attrib::Gen::pvehicle &pvehicle, const BluePrintType &type);

    // A recomputed biased record is the corrected one biased once more.
    void Compute(Attrib::Gen::pvehicle pvehicle, BluePrintType type) override;
    void Recompute(const Attrib::Gen::pvehicle &pvehicle) override;

protected:
    void ApplyBias(const Attrib::Gen::pvehicle &pvehicle);
};

// Tier 0, 1 or 2 of the car's level of the type for the blueprint type.
unsigned int GetTier(const Attrib::Gen::pvehicle &pvehicle, ePerformanceType type, BluePrintType blueprint);
// How far from the stock toward the high-end car the car must be blended to
// meet the target, not clamped; 0 when both reference cars rate the same.
float GetPerformanceBlendingToMatch(const Attrib::Gen::pvehicle &pvehicle,
                                    const PerformanceMatching &matching, BluePrintType blueprint);

} // namespace Physics::Info

#pragma once
// The performance vocabulary: the 47 performance types (36 figures measured
// on a car, 11 blends of their levels), the blueprint types a car is built
// for, the reference cars a car blends between, and the records of the
// performance attribute classes.

#include <cstdint>

namespace Physics {

enum ePerformanceType : int32_t {
#define PERFORMANCE_TYPE(value, name, text, direction) name = value,
#include "Physics/PerformanceTypes.inc"
#undef PERFORMANCE_TYPE
    PERFORMANCE_SIMPLE_START = 0,
    PERFORMANCE_SIMPLE_LAST = 35,
    NUMBER_PERFORMANCE_SIMPLE = 36,
    PERFORMANCE_COMPLEX_START = 36,
    PERFORMANCE_COMPLEX_LAST = 46,
    NUMBER_PERFORMANCE_COMPLEX = 11,
    PERFORMANCE_START = 0,
    PERFORMANCE_LAST = 46,
    NUMBER_PERFORMANCE = 47,
};
static_assert(sizeof(ePerformanceType) == 4);

enum eDirectionOfPerformance : int32_t {
    BIGGER_IS_BETTER = 0,
    SMALLER_IS_BETTER = 1,
};

// The better end of each type's range.
extern const eDirectionOfPerformance DirectionOfPerformance[NUMBER_PERFORMANCE];

// The absolute values that map to level 0 and level 1 (the other way round
// for a smaller-is-better type).
struct PerformanceRange {
    float minValue;
    float maxValue;
};

namespace Info {

// A performance target: an absolute figure, or a level already.
struct PerformanceMatching {
    ePerformanceType performanceType;
    uint32_t isPerformanceLevel;
    float performanceValue;
};
static_assert(sizeof(PerformanceMatching) == 12);

} // namespace Info

} // namespace Physics

// The race family a car is set up for.
enum BluePrintType : int32_t {
    BLUEPRINT_GRIP = 0,
    BLUEPRINT_DRIFT = 1,
    BLUEPRINT_DRAG = 2,
    BLUEPRINT_SPEED_CHALLENGE = 3,
    BLUEPRINT_FIRST = 0,
    BLUEPRINT_LAST = 3,
    BLUEPRINT_NUM = 4,
};
static_assert(sizeof(BluePrintType) == 4);

// Index into a car's list of physics collections: the active car and the
// stock and high-end reference cars of each blueprint type.
enum CarBlendingExtremum : int32_t {
    ACTIVE = 0,
    GRIP_STOCK = 1,
    GRIP_HIGHEND = 2,
    DRIFT_STOCK = 3,
    DRIFT_HIGHEND = 4,
    DRAG_STOCK = 5,
    DRAG_HIGHEND = 6,
    SPEED_CHALLENGE_STOCK = 7,
    SPEED_CHALLENGE_HIGHEND = 8,
};
static_assert(sizeof(CarBlendingExtremum) == 4);

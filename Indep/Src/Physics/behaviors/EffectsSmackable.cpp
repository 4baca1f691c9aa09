/*
 * Makes a prop's effects behaviour on the heap and hands it to the caller.
 */
#include "Physics/behaviors/EffectsSmackable.hpp"

Behavior *EffectsSmackable::Construct(const BehaviorParams &bp) {
    return new EffectsSmackable(bp);
}

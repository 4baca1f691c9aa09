#pragma once
// Vehicle behaviours that so far only fill their mechanic: made by name with
// nothing but the behaviour parameters, or only from a parameter block of
// their own type.

#include "Nokra/bPrintf.hpp"
#include "Physics/Behavior.hpp"

template <class Self> class PlainBehavior : public VehicleBehavior {
public:
    explicit PlainBehavior(const BehaviorParams &bp) : VehicleBehavior(bp, 0) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Self(bp); }
    void Reset() override {}
};

template <class Self, class Params> class TypedBehavior : public PlainBehavior<Self> {
public:
    using PlainBehavior<Self>::PlainBehavior;
    // Null, with a message, for a block of another type.
    static Behavior *Construct(const BehaviorParams &bp) {
        if (!bp.fparams.template Fetch<Params>()) {
            bPrintf("Physics: %s refused: its parameter block is of another type\n", Self::kName);
            return nullptr;
        }
        return new Self(bp);
    }
};

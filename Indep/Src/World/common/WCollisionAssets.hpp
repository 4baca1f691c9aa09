#pragma once
// The world's collision assets: one object, holding the trigger set that
// the trigger manager walks. Triggers made at run time (props) join and
// leave it here.

#include <cstddef>

#include "UTL/UTLVector.hpp"

class WTrigger;

class WCollisionAssets {
public:
    static constexpr std::size_t kMaxDynamicTriggers = 160;

    static WCollisionAssets &Get();

    // False, with a message, when the set is full.
    bool AddTrigger(WTrigger *trigger);
    void RemoveTrigger(WTrigger *trigger);
    bool HasTrigger(const WTrigger *trigger) const;
    std::size_t NumTriggers() const { return mTriggers.size(); }

private:
    UTL::FixedVector<WTrigger *, kMaxDynamicTriggers> mTriggers;
};

#pragma once
// One upgrade of a physics attribute; ordered by what it changes, not by
// how strongly.

#include "AttribSys/AttribHash.hpp"

#include <cstdint>

struct PhysicsUpgrade {
    Attrib::Key mClassKey;
    Attrib::Key mDefinitionKey;
    uint32_t mIsMember;
    uint32_t mMemberIndex;
    float mBlendingPower;

    bool operator<(const PhysicsUpgrade &o) const {
        if (mClassKey != o.mClassKey)
            return mClassKey < o.mClassKey;
        if (mDefinitionKey != o.mDefinitionKey)
            return mDefinitionKey < o.mDefinitionKey;
        if (mIsMember != o.mIsMember)
            return mIsMember < o.mIsMember;
        return mMemberIndex < o.mMemberIndex;
    }
};
static_assert(sizeof(PhysicsUpgrade) == 20);

/*
 * Builds the ghost's body, or returns null when CheckParams gives no parameter block.
 */
#include "Physics/behaviors/RBGhost.hpp"

Behavior *RBGhost::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RBGhost");
    if (!params)
        return nullptr;
    const RBComplexParams copy(*params);
    return new RBGhost(bp, copy);
}

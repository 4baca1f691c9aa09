/*
 * Binary search over handle nodes, comparing handles as unsigned integers; the range must be
 * sorted in ascending order.
 */
#include "UTL/UTLInstanceable.hpp"

namespace UTL {

const _KeyedNode *_KeyedNode::Search(const _KeyedNode *begin, const _KeyedNode *end, const void *key) {
    if (!begin || end <= begin) {
        return nullptr;
    }
    uintptr_t want = reinterpret_cast<uintptr_t>(key);
    const _KeyedNode *lo = begin;
    std::size_t count = static_cast<std::size_t>(end - begin);
    while (count > 0) {
        std::size_t half = count / 2;
        const _KeyedNode *mid = lo + half;
        if (reinterpret_cast<uintptr_t>(mid->Handle) < want) {
            lo = mid + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // When every handle is below the key, lo ends at end, so that is tested before lo is read.
    if (lo != end && lo->Handle == key) {
        return lo;
    }
    return nullptr;
}

} // namespace UTL

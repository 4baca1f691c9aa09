#pragma once
// Search of a sorted key set stored as an implicit binary tree in
// breadth-first order: the children of entry k are 2k+1 (smaller keys) and
// 2k+2 (larger keys). A result not below count means absent.

#include <bit>
#include <cstdint>

namespace EventSys {
namespace BTree {

inline uint32_t KeyOf(uint32_t entry) {
    return entry;
}

// At most one step per level of the tree. The step to a child is computed,
// not branched on, since its direction cannot be predicted.
template <class T> unsigned Search(unsigned count, const T *tree, uint32_t key) {
    if (count == 0)
        return 0;
    unsigned k = 0;
    while (k < count) {
        uint32_t here = KeyOf(tree[k]);
        if (here == key)
            return k;
        k = 2 * k + 1 + (here < key ? 1u : 0u);
    }
    return k;
}

namespace Detail {
template <class T> void FillInOrder(unsigned k, unsigned count, const T *sorted, unsigned &next, T *tree) {
    if (k >= count)
        return;
    FillInOrder(2 * k + 1, count, sorted, next, tree);
    tree[k] = sorted[next++];
    FillInOrder(2 * k + 2, count, sorted, next, tree);
}
} // namespace Detail

// Lays count ascending entries out as the tree Search walks: an in-order
// walk of the level-by-level tree visits them in order.
template <class T> void Build(const T *sorted, unsigned count, T *tree) {
    unsigned next = 0;
    Detail::FillInOrder(0, count, sorted, next, tree);
}

} // namespace BTree
} // namespace EventSys

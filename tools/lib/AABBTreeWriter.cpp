/*
 * Packs item boxes into a flat box tree and returns its header and nodes as one run of raw bytes.
 * WriteLeafTree cuts the items into leaves in the order given, has Box bound each leaf and the
 * root, then copies the finished structs out byte for byte.
 */
#include "tools/lib/AABBTreeWriter.hpp"

#include "Math/vAABB.hpp"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

vAABB Box(const std::vector<TreeItemBox> &items, size_t first, size_t last) {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t i = first; i < last; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], items[i].Lo[a]);
            hi[a] = std::max(hi[a], items[i].Hi[a]);
        }
    vAABB b;
    // Clearing the whole struct gives unused child slots and any padding a fixed value, which
    // matters because the struct is copied out raw.
    std::memset(&b, 0, sizeof(b));
    b.PositionX = (lo[0] + hi[0]) * 0.5f;
    b.PositionY = (lo[1] + hi[1]) * 0.5f;
    b.PositionZ = (lo[2] + hi[2]) * 0.5f;
    // The half extents grow by 0.01, so a flat or point-sized box still has some thickness.
    b.ExtentX = (hi[0] - lo[0]) * 0.5f + 0.01f;
    b.ExtentY = (hi[1] - lo[1]) * 0.5f + 0.01f;
    b.ExtentZ = (hi[2] - lo[2]) * 0.5f + 0.01f;
    return b;
}

} // namespace

std::vector<uint8_t> WriteLeafTree(const std::vector<TreeItemBox> &items) {
    std::vector<vAABB> nodes;
    const size_t n = items.size();
    // Rounds up: 23 items at 10 to a leaf give (23 + 9) / 10 = 3 leaves. With the root at node 0,
    // leaf i is node i + 1.
    const size_t leaves = (n + vAABB::kMaxChildren - 1) / vAABB::kMaxChildren;
    if (leaves > 1) {
        nodes.push_back(Box(items, 0, n));
        nodes[0].ParentIndex = -1;
        nodes[0].NumChildren = static_cast<int16_t>(leaves);
        for (size_t i = 0; i < leaves; ++i)
            nodes[0].ChildrenIndicies[i] = static_cast<int16_t>(i + 1);
    }
    for (size_t leaf = 0; leaf < leaves; ++leaf) {
        const size_t first = leaf * vAABB::kMaxChildren, last = std::min(n, first + vAABB::kMaxChildren);
        vAABB b = Box(items, first, last);
        b.ParentIndex = leaves > 1 ? 0 : -1;
        // A negative count marks a leaf, whose children are item indices; the root's positive
        // count goes with node indices.
        b.NumChildren = static_cast<int16_t>(-static_cast<int>(last - first));
        for (size_t i = first; i < last; ++i)
            b.ChildrenIndicies[i - first] = static_cast<int16_t>(i);
        nodes.push_back(b);
    }
    vAABBTree tree;
    std::memset(static_cast<void *>(&tree), 0, sizeof(tree));
    tree.NumLeafNodes = static_cast<int16_t>(leaves);
    tree.NumParentNodes = static_cast<int16_t>(nodes.size() - leaves);
    tree.TotalNodes = static_cast<int16_t>(nodes.size());
    tree.Depth = leaves > 1 ? 2 : 1;
    std::vector<uint8_t> bytes(sizeof(tree) + nodes.size() * sizeof(vAABB));
    std::memcpy(bytes.data(), &tree, sizeof(tree));
    std::memcpy(bytes.data() + sizeof(tree), nodes.data(), nodes.size() * sizeof(vAABB));
    return bytes;
}

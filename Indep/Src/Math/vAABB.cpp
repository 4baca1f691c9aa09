/*
 * Finds the leaf box that contains a point, and picks out and checks tree data that is read in
 * place from a chunk. vReadTreePackParts locates the header, tree and items, and Check tests a
 * tree's counts and indices against the bytes and items it is given. QueryLeaf starts at node 0
 * and lets LeafSearch descend from there, bounded by depth and by a count of visits.
 */
#include "Math/vAABB.hpp"

#include "Nokra/bChunk.hpp"

#include <cmath>

// The extents are half sizes around the centre. The comparison is strict, so a point exactly on a
// face is outside.
bool vAABB::Contains(float x, float y, float z) const {
    return std::fabs(x - PositionX) < ExtentX && std::fabs(y - PositionY) < ExtentY &&
           std::fabs(z - PositionZ) < ExtentZ;
}

namespace {

struct LeafSearch {
    const vAABB *nodes;
    int total;
    int maxDepth;
    // Each node is visited at most once in a sound tree; more visits mean
    // the child indices form a loop or repeat.
    int budget;
    float x, y, z;

    // Goes depth first and returns the first containing leaf in child order. When a containing
    // child leads to no leaf, its later siblings are still tried, so overlapping boxes work.
    const vAABB *Search(const vAABB &node, int depth) {
        if (depth >= maxDepth)
            return nullptr;
        int n = node.NumChildren;
        if (n > vAABB::kMaxChildren)
            n = vAABB::kMaxChildren;
        for (int k = 0; k < n; ++k) {
            const int index = node.ChildrenIndicies[k];
            if (index < 0 || index >= total)
                continue;
            // Counted before the box test, so children that miss the point use up budget as well.
            if (--budget < 0)
                return nullptr;
            const vAABB &child = nodes[index];
            if (!child.Contains(x, y, z))
                continue;
            if (child.IsLeaf())
                return &child;
            if (const vAABB *leaf = Search(child, depth + 1))
                return leaf;
            // Tells a spent budget from a plain miss, so that every level of the recursion stops
            // instead of trying more siblings.
            if (budget < 0)
                return nullptr;
        }
        return nullptr;
    }
};

} // namespace

const vAABB *vAABBTree::QueryLeaf(float x, float y, float z) const {
    const vAABB *nodes = NodeArray.get();
    if (!nodes || TotalNodes < 1)
        return nullptr;
    const vAABB &root = nodes[0];
    if (!root.Contains(x, y, z))
        return nullptr;
    if (root.IsLeaf())
        return &root;
    LeafSearch search;
    search.nodes = nodes;
    search.total = TotalNodes;
    search.maxDepth = Depth > 0 && Depth < kMaxDepth ? Depth : kMaxDepth;
    // The root is not counted, so a sound tree of 5 nodes makes at most 4 visits and cannot run
    // out.
    search.budget = TotalNodes;
    search.x = x;
    search.y = y;
    search.z = z;
    return search.Search(root, 0);
}

// Tests sizes and index ranges only. A loop among valid child indices still counts as sound here,
// and is stopped by the budget in LeafSearch.
vAABBTree::Problem vAABBTree::Check(const vAABBTree *tree, int bytes, int items) {
    // Must come first, as TotalNodes can be read only once the header is known to fit.
    if (bytes < static_cast<int>(sizeof(vAABBTree)))
        return kCutShort;
    // The product is formed in 64 bits, so a huge node count cannot wrap round and seem to fit.
    if (tree->TotalNodes < 0 ||
        static_cast<long long>(sizeof(vAABBTree)) + tree->TotalNodes * static_cast<long long>(sizeof(vAABB)) >
            bytes)
        return kNodesPastBytes;
    const vAABB *nodes = reinterpret_cast<const vAABB *>(tree + 1);
    for (int i = 0; i < tree->TotalNodes; ++i) {
        const vAABB &node = nodes[i];
        if (node.IsLeaf()) {
            // A leaf stores its item count negated: -3 means three entries, which index items
            // rather than nodes.
            const int count = -node.NumChildren;
            if (count > vAABB::kMaxChildren)
                return kLeafTooFull;
            for (int c = 0; c < count; ++c)
                if (node.ChildrenIndicies[c] < 0 || node.ChildrenIndicies[c] >= items)
                    return kLeafItemOutside;
        } else {
            if (node.NumChildren > vAABB::kMaxChildren)
                return kNodeTooFull;
            for (int c = 0; c < node.NumChildren; ++c)
                if (node.ChildrenIndicies[c] < 0 || node.ChildrenIndicies[c] >= tree->TotalNodes)
                    return kNodeChildOutside;
        }
    }
    return kSound;
}

// Returns null on success, otherwise the reason as text, with parts possibly half filled. The
// pointers in parts refer to the chunk's own data, so they last no longer than it does. A pack
// without a tree or items is no error here.
const char *vReadTreePackParts(bChunk *chunk, unsigned int header_id, int header_bytes, unsigned int tree_id,
                               unsigned int items_id, vTreePackParts &parts) {
    parts = vTreePackParts{};
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bool first = true;
    while (bChunk *sub = walker.Next()) {
        // Records are read in place: a part off its word boundary ends the walk.
        if (!bChunkIsAligned(sub, 4)) {
            walker.Fail(sub, "a part is not on a 4-byte boundary");
            break;
        }
        char *data = sub->GetAlignedData(16);
        const int size = sub->GetAlignedSize(16);
        const unsigned int id = sub->GetID();
        if (first && id != header_id)
            return "its first part is not the pack header";
        first = false;
        if (id == header_id) {
            // The unloader finds the pack by its first part: a second header
            // would be loaded where it never looks.
            if (parts.Header)
                return "it has a second header";
            if (size < header_bytes)
                return "its header is cut short";
            parts.Header = data;
        } else if (id == tree_id) {
            // A repeated tree or items part replaces the earlier one, and parts with other ids are
            // skipped.
            parts.Tree = reinterpret_cast<vAABBTree *>(data);
            parts.TreeBytes = size;
        } else if (id == items_id) {
            parts.Items = data;
            parts.ItemBytes = size;
        }
    }
    // A walk that fails after the header was found still returns null, so the caller has to look
    // at Overran as well.
    parts.Overran = walker.Failed();
    if (!parts.Header)
        return parts.Overran ? "its parts overrun the chunk" : "it has no header";
    return nullptr;
}

#pragma once
// A tree of axis-aligned boxes, stored in the data, for finding the leaf
// volume that holds a point.

#include "Nokra/bPtr32.hpp"

struct bChunk;

#include <cstdint>

struct vAABB {
    static constexpr int kMaxChildren = 10;

    float PositionX;
    float PositionY;
    float PositionZ;
    int16_t ParentIndex;
    int16_t NumChildren;
    // Half sizes.
    float ExtentX;
    float ExtentY;
    float ExtentZ;
    int16_t ChildrenIndicies[kMaxChildren];

    // Strict: a point on the boundary is outside.
    bool Contains(float x, float y, float z) const;
    bool IsLeaf() const { return NumChildren < 1; }
};
static_assert(sizeof(vAABB) == 48);

struct vAABBTree {
    // Deeper trees are cut off there, whatever Depth says.
    static constexpr int kMaxDepth = 32;

    bPtr32<vAABB> NodeArray;
    int16_t NumLeafNodes;
    int16_t NumParentNodes;
    int16_t TotalNodes;
    int16_t Depth;
    int32_t pad1;

    const vAABB *QueryLeaf(float x, float y, float z) const;

    enum Problem {
        kSound = 0,
        kCutShort,         // the header does not fit in the bytes
        kNodesPastBytes,   // the nodes run past the bytes
        kLeafTooFull,      // a leaf holds more than kMaxChildren items
        kLeafItemOutside,  // a leaf names an item past the items
        kNodeTooFull,      // a node has more than kMaxChildren children
        kNodeChildOutside, // a node names a child outside the tree
    };
    // Checks a loaded tree whose nodes follow its header in `bytes` bytes
    // and whose leaves index `items` items, before any pointer is set.
    static Problem Check(const vAABBTree *tree, int bytes, int items);
    // The data is already in this machine's byte order.
    void SwapEndian() {}
};
static_assert(sizeof(vAABBTree) == 16);

// A pack read in place from a chunk whose parts are a header, then an
// optional box tree and an item array (each on a 16-byte boundary of its
// part). Parts of other identifiers are skipped.
struct vTreePackParts {
    char *Header = nullptr;
    vAABBTree *Tree = nullptr;
    int TreeBytes = 0;
    char *Items = nullptr;
    int ItemBytes = 0;
    // The walk stopped at a part that overran the chunk or sat off its
    // word boundary; what was found before it is kept.
    bool Overran = false;
};
// Null when the parts were found, else why the pack has no usable header:
// "its first part is not the pack header", "its header is cut short",
// "its parts overrun the chunk" or "it has no header".
const char *vReadTreePackParts(bChunk *chunk, unsigned int header_id, int header_bytes, unsigned int tree_id,
                               unsigned int items_id, vTreePackParts &parts);

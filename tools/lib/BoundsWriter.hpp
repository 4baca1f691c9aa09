#pragma once
// Writes the collision bounds chunk (0x8003B900): one sub-chunk per
// collection, the collection on the first 16-byte boundary of its payload
// (the bytes before it are padding), then its records, laid out breadth
// first so that each node's children are consecutive, then its point clouds.
// Values are given in metres and quaternions and stored as the chunk keeps
// them (millimetres, units of 1/32767).
//
// The description that the disc builder reads, one statement per line:
//
//   collection <name>
//   node <name>|- [parent <n>] [flags <bits>] [pos <x y z>] [half <x y z>]
//        [rot <x y z w>] [pivot <x y z>] [surface <name>] [attribute <name>]
//        [cloud <n>]
//   cloud <x y z> ...
//
// Nodes are numbered from 0 in their collection (node 0 is the root, and a
// parent comes before its children); "-" is a node without a name; clouds
// are numbered from 0 in the order of their lines. Names of collections and
// nodes are keyed by stringhash32, surfaces and attributes by the attribute
// database's key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter;

struct BoundsNode {
    uint32_t mName = 0;
    int mParent = -1; // index of the parent node; -1 for the root
    uint16_t mFlags = 0;
    float mPosition[3] = {0, 0, 0};
    float mHalf[3] = {0, 0, 0};
    float mOrientation[4] = {0, 0, 0, 1};
    float mPivot[3] = {0, 0, 0};
    uint32_t mSurface = 0;
    uint32_t mAttributeName = 0;
    int mCloud = -1;
};

struct BoundsCollection {
    uint32_t mName = 0;
    std::vector<BoundsNode> mNodes;
    std::vector<std::vector<std::array<float, 4>>> mClouds;
};

// Where the writer put each collection (offsets from the start of the output).
struct BoundsPlacement {
    size_t mSubChunk = 0;
    size_t mCollection = 0;
    size_t mClouds = 0;         // the point cloud header
    std::vector<int> mRecordOf; // node index to record index
    size_t RecordAt(int node) const { return mCollection + 16 + 48 * static_cast<size_t>(mRecordOf[node]); }
};

constexpr uint32_t kBoundsSubChunkID = 0x0003B901u;

// False with a message when a node's parent does not come before it.
bool WriteBoundsChunk(ChunkWriter &w, const std::vector<BoundsCollection> &collections,
                      std::vector<BoundsPlacement> *placements, std::string &error);

// Reads the description above; false with a message naming the line.
bool ReadBoundsDescription(const std::vector<std::string> &lines, int firstLine,
                           std::vector<BoundsCollection> &out, std::string &error);

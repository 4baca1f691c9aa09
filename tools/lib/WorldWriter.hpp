#pragma once
// Writes the static world's collision data: collision packs (one per track
// section), the map data with its grid description, and grid islands with
// their node records, from a readable description:
//
//   grid <min x> <min z> <edge> <rows> <cols>
//   island <id> <origin row> <origin col> <width> <height>
//   section <n>                         following records go to pack n
//   instance <x> <y> <z> [yaw <turns>] [group <g>] [flags <f>]
//   surface <name>                      next surface index of the instance
//   strip <surface> <face flags> x y z x y z x y z ...   (3 or more vertices)
//   barrier <surface> <flags> x0 y0 z0 x1 y1 z1
//   object <x> <y> <z> <half x> <half y> <half z> <surface>  (base point; section 0)
//
// and the road network's lines (tools/lib/RoadNetworkWriter.hpp), which go
// into the map data as its "RNgp" group, the island's cells listing the
// road segments whose curves pass through them.
//
// Strip and barrier coordinates are in instance space; the instance turns
// about y by yaw and sits at (x, y, z). Strip surfaces and flags apply to
// every triangle of the strip; its winding flags are worked out.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/RoadNetworkWriter.hpp"

class ChunkWriter;

struct WorldStrip {
    std::vector<float> mVerts; // x, y, z per vertex
    uint8_t mSurface = 0;
    uint8_t mFaceFlags = 0;
};

struct WorldBarrier {
    float mP0[3] = {};
    float mP1[3] = {};
    uint8_t mSurface = 0;
    uint8_t mFlags = 0;
};

struct WorldInstance {
    float mPos[3] = {};
    float mYaw = 0.0f;
    uint16_t mGroup = 0;
    uint16_t mFlags = 0;
    std::vector<std::string> mSurfaces;
    std::vector<WorldStrip> mStrips;
    std::vector<WorldBarrier> mBarriers;
};

struct WorldObject {
    float mBase[3] = {};
    float mHalf[3] = {};
    std::string mSurface;
};

struct WorldPack {
    int mSection = 0;
    std::vector<WorldInstance> mInstances;
    std::vector<WorldObject> mObjects;
};

struct WorldIslandDesc {
    uint16_t mID = 0, mOriginRow = 0, mOriginCol = 0, mWidth = 0, mHeight = 0;
};

struct WorldDescription {
    float mMinX = 0.0f, mMinZ = 0.0f, mEdge = 10.0f;
    uint32_t mRows = 0, mCols = 0;
    std::vector<WorldIslandDesc> mIslands;
    std::vector<WorldPack> mPacks;
    RoadNetworkDescription mRoads;
};

// False with a message naming the line (counted from `first`).
bool ReadWorldDescription(const std::vector<std::string> &lines, int first, WorldDescription &out,
                          std::string &error);

// Whole chunks, header included, for a chunk that starts on a 16-byte boundary.
std::vector<uint8_t> WorldPackChunk(const WorldPack &pack, std::string &error);
std::vector<uint8_t> WorldMapChunk(const WorldDescription &world);
// The same with the road network's items given (null: none).
std::vector<uint8_t> WorldMapChunk(const WorldDescription &world, const RoadNetworkItems *roads);
// The island's node records list every instance and section-0 object whose
// bounding circle meets the cell, and the road segments passing through it.
std::vector<uint8_t> WorldIslandChunk(const WorldDescription &world, size_t island);

// The map, the first island and every pack, each on a 16-byte boundary.
bool WriteWorldChunks(ChunkWriter &w, const WorldDescription &world, std::string &error);

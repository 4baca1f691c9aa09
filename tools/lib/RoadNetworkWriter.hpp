#pragma once
// Writes a track's road network (the "RNgp" group of the world map data:
// header, profiles, nodes, segments and roads) from a readable description,
// and lists the grid cells each segment's curve passes through. Lines of a
// world description:
//
//   rprofile <middle zone> <type> <width> <offset> [<type> <width> <offset> ...]
//   rnode <x> <y> <z> [<profile>]        nodes and profiles are numbered in order
//   rroad [speech <id>] [scale <factor>]
//   rsegment <node 0> <node 1> [road <r>] [curve <sx> <sy> <sz> <ex> <ey> <ez>] [<flag> ...]
//
// A curve gives the start handle (from node 0) and the end handle (from
// node 1, pointing back into the segment) in metres; a segment without one
// is straight. Flags: decision notraffic entrance copsxor oneway sideroute
// startinverted endinverted. Lengths are worked out from the curves.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class TaggedDataWriter;

struct RoadLaneDesc {
    int mType = 1;
    float mWidth = 0.0f;
    float mOffset = 0.0f;
};

struct RoadProfileDesc {
    int mMiddle = 0;
    std::vector<RoadLaneDesc> mLanes;
};

struct RoadNodeDesc {
    float mPos[3] = {};
    int mProfile = -1;
};

struct RoadSegmentDesc {
    int mNode[2] = {0, 0};
    int mRoad = -1;
    uint16_t mFlags = 0;
    bool mCurved = false;
    float mStartHandle[3] = {};
    float mEndHandle[3] = {};
};

struct RoadDesc {
    uint16_t mSpeechId = 0;
    float mScale = 1.0f;
};

struct RoadNetworkDescription {
    std::vector<RoadProfileDesc> mProfiles;
    std::vector<RoadNodeDesc> mNodes;
    std::vector<RoadSegmentDesc> mSegments;
    std::vector<RoadDesc> mRoads;

    bool Empty() const { return mNodes.empty() && mSegments.empty(); }
};

// The encoded records of each item, as the game reads them; tests change
// them before writing to make damaged networks.
struct RoadNetworkItems {
    std::vector<uint8_t> mHeader;
    std::vector<uint8_t> mProfiles, mNodes, mSegments, mRoads;
    uint32_t mNumProfiles = 0, mNumNodes = 0, mNumSegments = 0, mNumRoads = 0;
};

// Reads one description line whose keyword is `op`; false (with `error`)
// when it is no road line or cannot be read.
bool IsRoadNetworkLine(const std::string &op);
bool ReadRoadNetworkLine(const std::string &op, std::istringstream &in, RoadNetworkDescription &out,
                         std::string &error);
bool BuildRoadNetworkItems(const RoadNetworkDescription &roads, RoadNetworkItems &out, std::string &error);
// Adds the "RNgp" group under `parent`; its items in tag order.
void AddRoadNetworkGroup(TaggedDataWriter &w, int parent, const RoadNetworkItems &items);
// Point t (0..1) of a segment as the game evaluates it from its records.
void RoadSegmentPoint(const RoadNetworkItems &items, uint32_t segment, float t, float out[3]);
// The segments whose curves pass through each cell of a grid (row-major).
std::vector<std::vector<uint32_t>> RoadSegmentCells(const RoadNetworkItems &items, float minX, float minZ,
                                                    float edge, uint32_t rows, uint32_t cols);

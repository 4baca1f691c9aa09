/*
 * Turns text lines into a road network, packs it into fixed-size binary records and adds these to
 * tagged data. ReadRoadNetworkLine gathers the items, and BuildRoadNetworkItems checks their
 * references and encodes them, scaling lengths and directions into small integers. The build then
 * decodes its own node and segment records through SegmentCurve to measure lengths, so a stored
 * length fits the rounded curve. RoadSegmentPoint and RoadSegmentCells share that decoding and
 * therefore need items that are already built.
 */
#include "tools/lib/RoadNetworkWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/lib/TaggedDataWriter.hpp"

namespace {

struct FlagName {
    const char *name;
    uint16_t bit;
};
// The flag words of a segment line and their bits. The curved bit is not among them because it
// follows from the curve keyword, which also brings the handles.
const FlagName kFlags[] = {{"decision", 0x0001},      {"notraffic", 0x0002},  {"entrance", 0x0010},
                           {"copsxor", 0x0020},       {"oneway", 0x0040},     {"sideroute", 0x0800},
                           {"startinverted", 0x0400}, {"endinverted", 0x0200}};
constexpr uint16_t kCurved = 0x0100;

// Grows the vector with zeros when it ends too soon, so bytes skipped between fields are zero.
// Copying with memcpy allows fields at unaligned offsets.
template <class T> void Put(std::vector<uint8_t> &out, size_t at, const T &v) {
    if (out.size() < at + sizeof(T))
        out.resize(at + sizeof(T), 0);
    std::memcpy(out.data() + at, &v, sizeof(T));
}

template <class T> T Get(const std::vector<uint8_t> &in, size_t at) {
    T v{};
    if (at + sizeof(T) <= in.size())
        std::memcpy(&v, in.data() + at, sizeof(T));
    return v;
}

int Signed14(float metres) {
    const long v = std::lround(metres * 8191.0f / 100.0f);
    return static_cast<int>(std::clamp(v, -8192L, 8191L));
}

// Type goes in bits 0 to 3, width in 4 to 17, offset in 18 to 31. The masks keep the low 14 bits
// of a negative value: an offset of -1 m scales to -82 and is stored as 16302, so a reader must
// extend the sign.
uint32_t LaneBits(const RoadLaneDesc &l) {
    return (static_cast<uint32_t>(l.mType) & 15u) |
           ((static_cast<uint32_t>(Signed14(l.mWidth)) & 0x3FFFu) << 4) |
           ((static_cast<uint32_t>(Signed14(l.mOffset)) & 0x3FFFu) << 18);
}

// A handle in metres as direction bytes and a length; false when too long.
bool Handle(const float h[3], int8_t dir[3], uint16_t &length) {
    const float len = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    // 500 m is the full scale of the 16-bit length below: 100 m becomes 13107 and 500 m becomes
    // 65535.
    if (len > 500.0f)
        return false;
    for (int j = 0; j < 3; ++j)
        dir[j] = static_cast<int8_t>(len > 0.0f ? std::lround(h[j] / len * 127.0f) : 0);
    length = static_cast<uint16_t>(std::lround(len * 65535.0f / 500.0f));
    return true;
}

// The records of one segment, decoded: end points and handle vectors.
struct Curve {
    float p0[3], c0[3], c1[3], p1[3];
    bool curved;
};

Curve SegmentCurve(const RoadNetworkItems &items, uint32_t segment) {
    // Layout of the 22-byte record: nodes at 0 and 2, length at 4, road at 6, own index at 8,
    // flags at 10, end and start handle lengths at 12 and 14, their directions at 16 and 19.
    // BuildRoadNetworkItems writes these offsets, so both must change together.
    const size_t s = 22 * size_t(segment);
    const uint16_t n0 = Get<uint16_t>(items.mSegments, s), n1 = Get<uint16_t>(items.mSegments, s + 2);
    Curve c{};
    for (int j = 0; j < 3; ++j) {
        c.p0[j] = Get<float>(items.mNodes, 32 * size_t(n0) + 4 * j);
        c.p1[j] = Get<float>(items.mNodes, 32 * size_t(n1) + 4 * j);
    }
    const float endLen = static_cast<float>(Get<uint16_t>(items.mSegments, s + 12)) * 500.0f / 65535.0f;
    const float startLen = static_cast<float>(Get<uint16_t>(items.mSegments, s + 14)) * 500.0f / 65535.0f;
    for (int j = 0; j < 3; ++j) {
        c.c1[j] = c.p1[j] + static_cast<float>(Get<int8_t>(items.mSegments, s + 16 + j)) / 127.0f * endLen;
        c.c0[j] = c.p0[j] + static_cast<float>(Get<int8_t>(items.mSegments, s + 19 + j)) / 127.0f * startLen;
    }
    c.curved = (Get<uint16_t>(items.mSegments, s + 10) & kCurved) != 0;
    return c;
}

// A curved segment is a cubic Bezier from p0 to p1 with c0 and c1 as inner control points; a
// straight one is interpolated between its ends and ignores its handles.
void CurvePoint(const Curve &c, float t, float out[3]) {
    const float u = 1.0f - t;
    for (int j = 0; j < 3; ++j)
        out[j] = c.curved ? u * u * u * c.p0[j] + 3.0f * u * u * t * c.c0[j] + 3.0f * u * t * t * c.c1[j] +
                                t * t * t * c.p1[j]
                          : c.p0[j] + (c.p1[j] - c.p0[j]) * t;
}

// Adds up 64 chords at even steps of t. On a bend the sum falls slightly short of the true arc; on
// a straight segment it is the node distance, up to rounding.
float CurveLength(const Curve &c) {
    float total = 0.0f, prev[3], p[3];
    CurvePoint(c, 0.0f, prev);
    for (int k = 1; k <= 64; ++k) {
        CurvePoint(c, static_cast<float>(k) / 64.0f, p);
        total += std::sqrt((p[0] - prev[0]) * (p[0] - prev[0]) + (p[1] - prev[1]) * (p[1] - prev[1]) +
                           (p[2] - prev[2]) * (p[2] - prev[2]));
        std::memcpy(prev, p, sizeof(p));
    }
    return total;
}

} // namespace

bool IsRoadNetworkLine(const std::string &op) {
    return op == "rprofile" || op == "rnode" || op == "rroad" || op == "rsegment";
}

// Appends one item to out. Items are later named by their place in these lists, so line order sets
// the numbers. References are checked in BuildRoadNetworkItems, which lets a segment name a node
// that a later line adds.
bool ReadRoadNetworkLine(const std::string &op, std::istringstream &in, RoadNetworkDescription &out,
                         std::string &error) {
    error.clear();
    if (op == "rprofile") {
        RoadProfileDesc p;
        if (!(in >> p.mMiddle))
            return false;
        RoadLaneDesc l;
        while (in >> l.mType >> l.mWidth >> l.mOffset)
            p.mLanes.push_back(l);
        // Fifteen lanes of 4 bytes behind a 4-byte head fill the 64-byte profile record exactly.
        // The middle may equal the lane count: with 4 lanes, 0 to 4 are accepted.
        if (p.mLanes.size() > 15 || p.mMiddle < 0 || p.mMiddle > static_cast<int>(p.mLanes.size())) {
            error = "a profile has at most 15 lanes and its middle zone among them";
            return false;
        }
        out.mProfiles.push_back(p);
        // The lane loop stops at the first failed read. A word such as "wide" stops it before the
        // end of the line, so eof() is false and the line is refused.
        return in.eof();
    }
    if (op == "rnode") {
        RoadNodeDesc n;
        if (!(in >> n.mPos[0] >> n.mPos[1] >> n.mPos[2]))
            return false;
        // A failed number read can store 0, which would tie the node to profile 0, so the field is
        // put back to -1.
        if (!(in >> n.mProfile))
            n.mProfile = -1;
        out.mNodes.push_back(n);
        return true;
    }
    if (op == "rroad") {
        RoadDesc r;
        std::string key;
        while (in >> key) {
            if (key == "speech") {
                if (!(in >> r.mSpeechId))
                    return false;
            } else if (key == "scale") {
                if (!(in >> r.mScale))
                    return false;
            } else {
                return false;
            }
        }
        out.mRoads.push_back(r);
        return true;
    }
    if (op == "rsegment") {
        RoadSegmentDesc s;
        if (!(in >> s.mNode[0] >> s.mNode[1]))
            return false;
        std::string key;
        while (in >> key) {
            if (key == "road") {
                if (!(in >> s.mRoad))
                    return false;
            } else if (key == "curve") {
                s.mCurved = true;
                for (float &v : s.mStartHandle)
                    if (!(in >> v))
                        return false;
                for (float &v : s.mEndHandle)
                    if (!(in >> v))
                        return false;
            } else {
                const FlagName *f = std::find_if(std::begin(kFlags), std::end(kFlags),
                                                 [&](const FlagName &n) { return key == n.name; });
                if (f == std::end(kFlags))
                    return false;
                s.mFlags |= f->bit;
            }
        }
        out.mSegments.push_back(s);
        return true;
    }
    return false;
}

// Works in order of need: profiles, the segments at the nodes, nodes, segments, then lengths
// measured from those records, and last the roads that sum them. After a false return, out may
// hold part of the network.
bool BuildRoadNetworkItems(const RoadNetworkDescription &roads, RoadNetworkItems &out, std::string &error) {
    out = RoadNetworkItems{};
    const size_t np = roads.mProfiles.size(), nn = roads.mNodes.size(), ns = roads.mSegments.size(),
                 nr = roads.mRoads.size();
    if (np > 0xFFFF || nn > 0x7FFF || ns > 0x7FFF || nr > 0x7FFF) {
        error = "a road network has at most 32767 nodes, segments and roads";
        return false;
    }
    for (size_t i = 0; i < np; ++i) {
        const RoadProfileDesc &p = roads.mProfiles[i];
        const size_t at = 64 * i;
        Put(out.mProfiles, at, static_cast<uint8_t>(p.mLanes.size()));
        Put(out.mProfiles, at + 1, static_cast<uint8_t>(p.mMiddle));
        out.mProfiles.resize(at + 64, 0);
        for (size_t k = 0; k < p.mLanes.size(); ++k)
            Put(out.mProfiles, at + 4 + 4 * k, LaneBits(p.mLanes[k]));
    }
    // Segment numbers by node, in ascending order. A segment with both ends on one node is entered
    // twice and takes two of that node's places.
    std::vector<std::vector<uint16_t>> attached(nn);
    for (size_t i = 0; i < ns; ++i) {
        const RoadSegmentDesc &s = roads.mSegments[i];
        for (int k = 0; k < 2; ++k) {
            if (s.mNode[k] < 0 || static_cast<size_t>(s.mNode[k]) >= nn) {
                error = "segment " + std::to_string(i) + " names node " + std::to_string(s.mNode[k]) +
                        " of " + std::to_string(nn);
                return false;
            }
            attached[static_cast<size_t>(s.mNode[k])].push_back(static_cast<uint16_t>(i));
        }
        if (s.mRoad < -1 || s.mRoad >= static_cast<int>(nr)) {
            error = "segment " + std::to_string(i) + " names road " + std::to_string(s.mRoad);
            return false;
        }
    }
    for (size_t i = 0; i < nn; ++i) {
        const RoadNodeDesc &n = roads.mNodes[i];
        if (n.mProfile < -1 || n.mProfile >= static_cast<int>(np)) {
            error = "node " + std::to_string(i) + " names profile " + std::to_string(n.mProfile);
            return false;
        }
        // Seven 2-byte segment numbers from offset 18 end at byte 32, the size of a node record.
        if (attached[i].size() > 7) {
            error = "node " + std::to_string(i) + " has more than 7 segments";
            return false;
        }
        const size_t at = 32 * i;
        for (int j = 0; j < 3; ++j)
            Put(out.mNodes, at + 4 * j, n.mPos[j]);
        Put(out.mNodes, at + 12, static_cast<int16_t>(i));
        Put(out.mNodes, at + 14, static_cast<int16_t>(n.mProfile));
        Put(out.mNodes, at + 16, static_cast<uint8_t>(attached[i].size()));
        out.mNodes.resize(at + 32, 0);
        for (size_t k = 0; k < attached[i].size(); ++k)
            Put(out.mNodes, at + 18 + 2 * k, attached[i][k]);
    }
    out.mNumProfiles = static_cast<uint32_t>(np);
    out.mNumNodes = static_cast<uint32_t>(nn);
    std::vector<float> roadLength(nr, 0.0f);
    for (size_t i = 0; i < ns; ++i) {
        const RoadSegmentDesc &s = roads.mSegments[i];
        const float *a = roads.mNodes[static_cast<size_t>(s.mNode[0])].mPos;
        const float *b = roads.mNodes[static_cast<size_t>(s.mNode[1])].mPos;
        float sh[3], eh[3];
        // A straight segment with a 90 m chord gets handles of 30 m, the first towards node 1 and
        // the second back towards node 0.
        for (int j = 0; j < 3; ++j) {
            // A straight segment's handles lie along its chord; they give its sides.
            sh[j] = s.mCurved ? s.mStartHandle[j] : (b[j] - a[j]) / 3.0f;
            eh[j] = s.mCurved ? s.mEndHandle[j] : (a[j] - b[j]) / 3.0f;
        }
        int8_t sd[3], ed[3];
        uint16_t sl = 0, el = 0;
        if (!Handle(sh, sd, sl) || !Handle(eh, ed, el)) {
            error = "segment " + std::to_string(i) + " has a handle longer than 500 m";
            return false;
        }
        const size_t at = 22 * i;
        Put(out.mSegments, at, static_cast<uint16_t>(s.mNode[0]));
        Put(out.mSegments, at + 2, static_cast<uint16_t>(s.mNode[1]));
        Put(out.mSegments, at + 6, static_cast<int16_t>(s.mRoad));
        Put(out.mSegments, at + 8, static_cast<int16_t>(i));
        Put(out.mSegments, at + 10, static_cast<uint16_t>(s.mFlags | (s.mCurved ? kCurved : 0)));
        Put(out.mSegments, at + 12, el);
        Put(out.mSegments, at + 14, sl);
        for (int j = 0; j < 3; ++j) {
            Put(out.mSegments, at + 16 + j, ed[j]);
            Put(out.mSegments, at + 19 + j, sd[j]);
        }
    }
    out.mNumSegments = static_cast<uint32_t>(ns);
    for (size_t i = 0; i < ns; ++i) {
        // Measures the encoded records, not the description, so the node positions, flags and
        // handles of this segment have to be written before this point.
        const float len = CurveLength(SegmentCurve(out, static_cast<uint32_t>(i)));
        if (len > 1000.0f) {
            error = "segment " + std::to_string(i) + " is longer than 1000 m";
            return false;
        }
        // Full scale is 1000 m: 250 m is stored as 16384.
        Put(out.mSegments, 22 * i + 4, static_cast<uint16_t>(std::lround(len * 65535.0f / 1000.0f)));
        if (roads.mSegments[i].mRoad >= 0)
            roadLength[static_cast<size_t>(roads.mSegments[i].mRoad)] += len;
    }
    for (size_t i = 0; i < nr; ++i) {
        // 4000 m is the full scale of the road's 16-bit length. A road that no segment names keeps
        // length 0.
        if (roadLength[i] > 4000.0f) {
            error = "road " + std::to_string(i) + " is longer than 4000 m";
            return false;
        }
        const size_t at = 8 * i;
        // Fixed point with 8 fraction bits: 1.0 becomes 256, 1.5 becomes 384. The clamp keeps the
        // product within 16 bits.
        Put(out.mRoads, at,
            static_cast<uint16_t>(std::lround(std::clamp(roads.mRoads[i].mScale, 0.0f, 255.0f) * 256.0f)));
        Put(out.mRoads, at + 2, static_cast<uint16_t>(std::lround(roadLength[i] * 65535.0f / 4000.0f)));
        Put(out.mRoads, at + 4, uint8_t(255));
        Put(out.mRoads, at + 6, roads.mRoads[i].mSpeechId);
    }
    out.mNumRoads = static_cast<uint32_t>(nr);
    out.mHeader.assign(14, 0);
    Put(out.mHeader, 0, static_cast<uint16_t>(np));
    Put(out.mHeader, 2, static_cast<uint16_t>(nn));
    Put(out.mHeader, 4, static_cast<uint16_t>(ns));
    Put(out.mHeader, 8, static_cast<uint16_t>(nr));
    return true;
}

void AddRoadNetworkGroup(TaggedDataWriter &w, int parent, const RoadNetworkItems &items) {
    const int g = w.AddGroup(parent, TaggedDataTag("RNgp"));
    w.AddData(g, TaggedDataTag("RNhd"), items.mHeader.data(), items.mHeader.size(), 1);
    // Items with a zero count are left out of the group, while the header above is written even
    // for an empty network.
    auto add = [&](const char(&tag)[5], const std::vector<uint8_t> &bytes, uint32_t count) {
        if (count)
            w.AddData(g, TaggedDataTag(tag), bytes.data(), bytes.size(), count);
    };
    add("RNpf", items.mProfiles, items.mNumProfiles);
    add("RNnd", items.mNodes, items.mNumNodes);
    add("RNsg", items.mSegments, items.mNumSegments);
    add("RNrd", items.mRoads, items.mNumRoads);
}

void RoadSegmentPoint(const RoadNetworkItems &items, uint32_t segment, float t, float out[3]) {
    CurvePoint(SegmentCurve(items, segment), t, out);
}

std::vector<std::vector<uint32_t>> RoadSegmentCells(const RoadNetworkItems &items, float minX, float minZ,
                                                    float edge, uint32_t rows, uint32_t cols) {
    std::vector<std::vector<uint32_t>> cells(size_t(rows) * cols);
    if (!(edge > 0.0f))
        return cells;
    auto cell = [&](float v, float lo, uint32_t n) {
        // A position outside the grid goes to the nearest border cell. With lo at 0 and an edge of
        // 50, 120 falls in cell 2.
        const long c = static_cast<long>(std::floor((v - lo) / edge));
        return std::clamp(c, 0L, static_cast<long>(n) - 1);
    };
    for (uint32_t s = 0; s < items.mNumSegments; ++s) {
        const Curve c = SegmentCurve(items, s);
        const float len = CurveLength(c);
        // Pieces average at most a quarter of a cell edge, which keeps their boxes close to the
        // curve. A 200 m segment with an edge of 50 gives 16; short segments get 8.
        const int pieces = std::max(8, static_cast<int>(std::ceil(len / (edge * 0.25f))));
        float prev[3], p[3];
        CurvePoint(c, 0.0f, prev);
        for (int k = 1; k <= pieces; ++k) {
            CurvePoint(c, static_cast<float>(k) / static_cast<float>(pieces), p);
            // Every cell the box of this short piece overlaps.
            const long c0 = cell(std::min(p[0], prev[0]), minX, cols),
                       c1 = cell(std::max(p[0], prev[0]), minX, cols);
            const long r0 = cell(std::min(p[2], prev[2]), minZ, rows),
                       r1 = cell(std::max(p[2], prev[2]), minZ, rows);
            for (long r = r0; r <= r1; ++r)
                for (long col = c0; col <= c1; ++col) {
                    std::vector<uint32_t> &list = cells[size_t(r) * cols + size_t(col)];
                    // Segments are visited in ascending order, so if this one is already listed it
                    // is the last entry, and looking there is enough to avoid duplicates.
                    if (list.empty() || list.back() != s)
                        list.push_back(s);
                }
            std::memcpy(prev, p, sizeof(p));
        }
    }
    return cells;
}

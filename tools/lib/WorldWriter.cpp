/*
 * Reads a text description of a world and builds its binary chunks: one map, an island's cell
 * lists, and a pack of instances and objects for each section. ReadWorldDescription fills a
 * WorldDescription line by line; the chunk builders then lay out records at fixed byte offsets
 * with Put and hand them to a TaggedDataWriter. InstanceExtents serves both the pack and the
 * island chunk, so the stored radius and the cell lists agree. WriteWorldChunks runs the builders
 * and writes their results in order.
 */
#include "tools/lib/WorldWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "AttribSys/AttribHash.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/TaggedDataWriter.hpp"

namespace {

constexpr uint32_t kArti = 0x41727469;

// Writes at a byte offset and fills any gap up to it with zeros. The type of v sets the field's
// width, hence the casts at the calls; passing out.size() appends.
template <class T> void Put(std::vector<uint8_t> &out, size_t at, const T &v) {
    if (out.size() < at + sizeof(T))
        out.resize(at + sizeof(T), 0);
    std::memcpy(out.data() + at, &v, sizeof(T));
}

// Rounds the size up to a multiple of 16: 20 becomes 32, and 32 stays.
void Pad16(std::vector<uint8_t> &out) {
    out.resize((out.size() + 15) & ~size_t(15), 0);
}

struct V {
    float x, y, z;
};

// The sign tells on which side of the edge a-b the point q lies, seen in the x-z plane; y plays no
// part.
float EdgeValue(const V &a, const V &b, const V &q) {
    return (a.x - b.x) * (q.z - b.z) - (q.x - b.x) * (a.z - b.z);
}

// 1 when the triangle passes the up-facing test at its centre, 2 the other, 0 neither.
int Winding(const V &a, const V &b, const V &c) {
    // The centre lies inside the triangle, so the three signs agree except for rounding. (0, 0),
    // (3, 0), (0, 3) in x and z give -3 three times, so 1. A triangle with no area in plan also
    // gives 1, as that test comes first.
    const V q{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    const float e1 = EdgeValue(a, b, q), e2 = EdgeValue(b, c, q), e3 = EdgeValue(c, a, q);
    if (e1 <= 0 && e2 <= 0 && e3 <= 0)
        return 1;
    if (e1 >= 0 && e2 >= 0 && e3 >= 0)
        return 2;
    return 0;
}

// The world-to-instance rows and translation of an instance turned by yaw.
void InstanceRows(const WorldInstance &inst, float r0[3], float r2[3], float t[3]) {
    // mYaw counts whole turns, so 0.25 is a quarter turn. The middle row is the fixed (0, 1, 0)
    // and is not returned.
    const float a = inst.mYaw * 6.28318530718f, c = std::cos(a), s = std::sin(a);
    r0[0] = c, r0[1] = 0, r0[2] = s;
    r2[0] = -s, r2[1] = 0, r2[2] = c;
    const float *p = inst.mPos;
    // Chosen so that the instance's own position maps to the origin: without yaw, a position of
    // (10, 2, 5) gives (-10, -2, -5).
    for (int j = 0; j < 3; ++j)
        t[j] = -(p[0] * r0[j] + p[1] * (j == 1 ? 1.0f : 0.0f) + p[2] * r2[j]);
}

struct Extents {
    float halfW = 0, halfH = 0, halfL = 0, radius = 0;
};

// Half sizes are measured from the instance's origin, not from the middle of its vertices. The
// radius uses x and z alone, so yaw does not change it.
Extents InstanceExtents(const WorldInstance &inst) {
    Extents e;
    auto add = [&](float x, float y, float z) {
        e.halfW = std::max(e.halfW, std::fabs(x));
        e.halfH = std::max(e.halfH, std::fabs(y));
        e.halfL = std::max(e.halfL, std::fabs(z));
        e.radius = std::max(e.radius, std::sqrt(x * x + z * z));
    };
    for (const WorldStrip &s : inst.mStrips)
        for (size_t i = 0; i + 2 < s.mVerts.size(); i += 3)
            add(s.mVerts[i], s.mVerts[i + 1], s.mVerts[i + 2]);
    for (const WorldBarrier &b : inst.mBarriers) {
        add(b.mP0[0], b.mP0[1], b.mP0[2]);
        add(b.mP1[0], b.mP1[1], b.mP1[2]);
    }
    // The margin keeps a flat or empty instance from having a zero extent.
    e.halfW += 0.01f;
    e.halfH += 0.01f;
    e.halfL += 0.01f;
    e.radius += 0.01f;
    return e;
}

// Builds a 16-byte header, the strip block, 32-byte barrier records and the surface keys, padded
// to 16. Each block is built apart because the header needs its size. out is not touched until the
// checks have passed.
bool Article(const WorldInstance &inst, std::vector<uint8_t> &out, std::string &error) {
    // The 16-byte strip records come first; the vertices of the strips are appended behind them.
    std::vector<uint8_t> strips(16 * inst.mStrips.size(), 0);
    for (size_t k = 0; k < inst.mStrips.size(); ++k) {
        const WorldStrip &s = inst.mStrips[k];
        const size_t n = s.mVerts.size() / 3;
        if (n < 3 || n > 1000) {
            error = "a strip needs 3 to 1000 vertices";
            return false;
        }
        std::vector<V> v(n);
        V c{0, 0, 0};
        for (size_t i = 0; i < n; ++i) {
            v[i] = V{s.mVerts[3 * i], s.mVerts[3 * i + 1], s.mVerts[3 * i + 2]};
            c.x += v[i].x / float(n), c.y += v[i].y / float(n), c.z += v[i].z / float(n);
        }
        float r = 0;
        for (const V &p : v)
            r = std::max(r, std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) +
                                      (p.z - c.z) * (p.z - c.z)));
        uint16_t flags = 0;
        const int first = Winding(v[0], v[1], v[2]);
        // Neighbouring triangles of a strip have opposite windings, and 3 - first swaps 1 and 2.
        bool alternates = first != 0;
        for (size_t t = 0; alternates && t + 2 < n; ++t)
            alternates = Winding(v[t], v[t + 1], v[t + 2]) == ((t % 2 == 0) ? first : 3 - first);
        // 1 means alternating and starting with winding 1, 0 alternating and starting with 2. 2
        // marks a strip that does not alternate.
        flags = alternates ? (first == 1 ? 1 : 0) : 2;
        // Vertex offset from the start of the strip block, kept in 16 bits. With two strips the
        // first vertices are at 32; if there are four of them, the second strip's are at 64.
        const size_t at = strips.size();
        if (at > 0xFFFF) {
            error = "strip block larger than 64 KiB";
            return false;
        }
        for (int j = 0; j < 3; ++j)
            Put(strips, 16 * k + 4 * j, (&c.x)[j]);
        // Radius in 1/16 units with a margin of 0.02, rounded up so that the sphere still encloses
        // the vertices: 1.0 gives 16.32, stored as 17.
        Put(strips, 16 * k + 12, static_cast<uint16_t>(std::ceil((r + 0.02f) * 16.0f)));
        Put(strips, 16 * k + 14, static_cast<uint16_t>(at));
        for (size_t i = 0; i < n; ++i) {
            // Positions are 1/128 steps from the strip's centre, so an offset of 2.5 is stored as
            // 320.
            const float d[3] = {(v[i].x - c.x) * 128.0f, (v[i].y - c.y) * 128.0f, (v[i].z - c.z) * 128.0f};
            for (int j = 0; j < 3; ++j) {
                if (std::fabs(d[j]) > 32767.0f) {
                    error = "a strip vertex lies more than 255 m from its strip's centre";
                    return false;
                }
                Put(strips, at + 8 * i + 2 * j, static_cast<int16_t>(std::lround(d[j])));
            }
            // The fourth 16-bit word of a vertex has three uses: the count on vertex 0, the
            // winding flags on vertex 1, and from vertex 2 on the surface and face flags, one word
            // per triangle. Surface 3 with flags 1 gives 0x0103.
            const uint16_t extra = i == 0   ? static_cast<uint16_t>(n)
                                   : i == 1 ? flags
                                            : static_cast<uint16_t>(s.mSurface | (s.mFaceFlags << 8));
            Put(strips, at + 8 * i + 6, extra);
        }
        if (s.mSurface >= inst.mSurfaces.size()) {
            error = "a strip names a surface the instance does not list";
            return false;
        }
    }
    Pad16(strips);
    std::vector<uint8_t> edges(32 * inst.mBarriers.size(), 0);
    for (size_t k = 0; k < inst.mBarriers.size(); ++k) {
        const WorldBarrier &b = inst.mBarriers[k];
        if (b.mSurface >= inst.mSurfaces.size()) {
            error = "a barrier names a surface the instance does not list";
            return false;
        }
        for (int j = 0; j < 3; ++j) {
            Put(edges, 32 * k + 4 * j, b.mP0[j]);
            Put(edges, 32 * k + 16 + 4 * j, b.mP1[j]);
        }
        edges[32 * k + 12] = b.mSurface;
        edges[32 * k + 13] = b.mFlags;
        // Inverse length in plan: a barrier spanning 3 in x and 4 in z stores 0.2. One with no
        // length in plan stores 0, which avoids a division by zero.
        const float dx = b.mP1[0] - b.mP0[0], dz = b.mP1[2] - b.mP0[2];
        const float len = std::sqrt(dx * dx + dz * dz);
        Put(edges, 32 * k + 28, len > 0 ? 1.0f / len : 0.0f);
    }
    // The block sizes have 16 bits in the header and the surface count has 8. The strip size is
    // tested with its padding, as it is stored.
    if (strips.size() > 0xFFFF || edges.size() > 0xFFFF || inst.mSurfaces.size() > 255) {
        error = "an article larger than its header can describe";
        return false;
    }
    out.assign(16, 0);
    Put(out, 0, static_cast<uint16_t>(inst.mStrips.size()));
    Put(out, 2, static_cast<uint16_t>(strips.size()));
    Put(out, 4, static_cast<uint16_t>(inst.mBarriers.size()));
    Put(out, 6, static_cast<uint16_t>(edges.size()));
    out[9] = static_cast<uint8_t>(inst.mSurfaces.size());
    Put(out, 10, static_cast<uint16_t>(4 * inst.mSurfaces.size()));
    out.insert(out.end(), strips.begin(), strips.end());
    out.insert(out.end(), edges.begin(), edges.end());
    for (const std::string &name : inst.mSurfaces) {
        // Strips and barriers refer to surfaces by their place in this list, so the keys must keep
        // its order.
        const uint32_t key = Attrib::StringToKey(name.c_str());
        Put(out, out.size(), key);
    }
    Pad16(out);
    return true;
}

// Wraps an image in a chunk header, 8 zero bytes and a 16-byte header with image size and section.
std::vector<uint8_t> CarpChunk(uint32_t id, int section, const std::vector<uint8_t> &image) {
    std::vector<uint8_t> out;
    Put(out, 0, id);
    // Counts what follows the first 8 bytes: a 100-byte image gives 124 in a chunk of 132 bytes.
    Put(out, 4, static_cast<int32_t>(8 + 16 + image.size()));
    out.resize(16, 0);
    Put(out, 16, static_cast<uint32_t>(image.size()));
    Put(out, 20, static_cast<int32_t>(section));
    Put(out, 24, uint32_t(0));
    Put(out, 28, uint32_t(0));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

bool Numbers(std::istringstream &in, float *out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]))
            return false;
    return true;
}

} // namespace

// first is the number of lines[0] in its file and is used for messages. pack and inst point at the
// latest section and instance, to which later lines are added. On a fault, out keeps what was read
// so far.
bool ReadWorldDescription(const std::vector<std::string> &lines, int first, WorldDescription &out,
                          std::string &error) {
    WorldPack *pack = nullptr;
    WorldInstance *inst = nullptr;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        std::string op;
        if (!(in >> op) || op[0] == '#')
            continue;
        bool ok = true;
        if (op == "grid") {
            ok = static_cast<bool>(in >> out.mMinX >> out.mMinZ >> out.mEdge >> out.mRows >> out.mCols);
        } else if (op == "island") {
            WorldIslandDesc d;
            ok = static_cast<bool>(in >> d.mID >> d.mOriginRow >> d.mOriginCol >> d.mWidth >> d.mHeight);
            out.mIslands.push_back(d);
        } else if (op == "section") {
            // Growing the vector can move the packs, so the pointer is taken afresh. inst belonged
            // to the previous section; clearing it makes a surface, strip or barrier line fail
            // until a new instance starts.
            out.mPacks.emplace_back();
            pack = &out.mPacks.back();
            inst = nullptr;
            ok = static_cast<bool>(in >> pack->mSection);
        } else if (op == "instance" && pack) {
            pack->mInstances.emplace_back();
            inst = &pack->mInstances.back();
            ok = Numbers(in, inst->mPos, 3);
            std::string key;
            // Options come in any order as a word and its value; an unknown word refuses the line.
            while (ok && in >> key) {
                if (key == "yaw")
                    ok = static_cast<bool>(in >> inst->mYaw);
                else if (key == "group")
                    ok = static_cast<bool>(in >> inst->mGroup);
                else if (key == "flags")
                    ok = static_cast<bool>(in >> inst->mFlags);
                else
                    ok = false;
            }
        } else if (op == "surface" && inst) {
            std::string name;
            ok = static_cast<bool>(in >> name);
            inst->mSurfaces.push_back(name);
        } else if (op == "strip" && inst) {
            WorldStrip s;
            // Read as unsigned because a stream would take a uint8_t as a character, and so that
            // values above 255 can be refused before the casts.
            unsigned surface = 0, flags = 0;
            ok = static_cast<bool>(in >> surface >> flags) && surface < 256 && flags < 256;
            s.mSurface = static_cast<uint8_t>(surface);
            s.mFaceFlags = static_cast<uint8_t>(flags);
            float f;
            while (ok && in >> f)
                s.mVerts.push_back(f);
            // Whole x, y, z triples, and at least the three vertices of one triangle.
            ok = ok && s.mVerts.size() % 3 == 0 && s.mVerts.size() >= 9;
            inst->mStrips.push_back(s);
        } else if (op == "barrier" && inst) {
            WorldBarrier b;
            unsigned surface = 0, flags = 0;
            ok = static_cast<bool>(in >> surface >> flags) && surface < 256 && flags < 256 &&
                 Numbers(in, b.mP0, 3) && Numbers(in, b.mP1, 3);
            b.mSurface = static_cast<uint8_t>(surface);
            b.mFlags = static_cast<uint8_t>(flags);
            inst->mBarriers.push_back(b);
        } else if (IsRoadNetworkLine(op)) {
            std::string why;
            ok = ReadRoadNetworkLine(op, in, out.mRoads, why);
            // The road reader's own reason is preferred; without one, the general message below is
            // used.
            if (!ok && !why.empty()) {
                error = "line " + std::to_string(first + static_cast<int>(k)) + ": " + why;
                return false;
            }
        } else if (op == "object" && pack) {
            WorldObject o;
            ok = Numbers(in, o.mBase, 3) && Numbers(in, o.mHalf, 3) && static_cast<bool>(in >> o.mSurface);
            pack->mObjects.push_back(o);
        } else {
            ok = false;
        }
        if (!ok) {
            error =
                "line " + std::to_string(first + static_cast<int>(k)) + ": cannot read \"" + lines[k] + "\"";
            return false;
        }
    }
    // Written as !(edge > 0) so that a NaN edge is refused too.
    if (out.mRows == 0 || out.mCols == 0 || !(out.mEdge > 0) || out.mIslands.empty()) {
        error = "a world needs a grid of at least one cell and an island";
        return false;
    }
    // The items are thrown away here. Building them now reports a bad road network, because
    // RoadItems drops the message later.
    RoadNetworkItems items;
    if (!out.mRoads.Empty() && !BuildRoadNetworkItems(out.mRoads, items, error)) {
        error = "road network: " + error;
        return false;
    }
    return true;
}

namespace {
// The road network's items, none when the world has no roads.
bool RoadItems(const WorldDescription &world, RoadNetworkItems &items) {
    // The message stays local: a network that cannot be built counts as no roads.
    std::string error;
    return !world.mRoads.Empty() && BuildRoadNetworkItems(world.mRoads, items, error);
}
} // namespace

// An empty result means failure, with error set by Article. A built chunk has at least its 32
// header bytes, so the two cannot be confused.
std::vector<uint8_t> WorldPackChunk(const WorldPack &pack, std::string &error) {
    TaggedDataWriter w;
    const int arti = w.AddGroup(0, kArti);
    // One 64-byte record per instance. The rows at 0 and 32 and the translation at 48 are three
    // floats each; the fourth float of those rows holds halfW, halfL and radius.
    std::vector<uint8_t> ci(64 * pack.mInstances.size(), 0);
    for (size_t i = 0; i < pack.mInstances.size(); ++i) {
        const WorldInstance &inst = pack.mInstances[i];
        float r0[3], r2[3], t[3];
        InstanceRows(inst, r0, r2, t);
        const Extents e = InstanceExtents(inst);
        const size_t at = 64 * i;
        for (int j = 0; j < 3; ++j) {
            Put(ci, at + 4 * j, r0[j]);
            Put(ci, at + 32 + 4 * j, r2[j]);
            Put(ci, at + 48 + 4 * j, t[j]);
        }
        Put(ci, at + 12, e.halfW);
        Put(ci, at + 44, e.halfL);
        Put(ci, at + 60, e.radius);
        Put(ci, at + 18, inst.mFlags);
        Put(ci, at + 20, e.halfH);
        Put(ci, at + 24, inst.mGroup);
        // The same index forms the low 16 bits of the article's id below, which ties record and
        // article together.
        Put(ci, at + 26, static_cast<uint16_t>(i));
        std::vector<uint8_t> article;
        if (!Article(inst, article, error))
            return {};
        w.AddData(arti, 0x63610000u | static_cast<uint32_t>(i), article, true);
    }
    if (!ci.empty())
        w.AddData(arti, 0x63690000u, ci.data(), ci.size(), static_cast<uint32_t>(pack.mInstances.size()));
    // One 112-byte record per object: base, half sizes, index, surface key, and a 4 x 4 matrix
    // from byte 48.
    std::vector<uint8_t> co(112 * pack.mObjects.size(), 0);
    for (size_t i = 0; i < pack.mObjects.size(); ++i) {
        const WorldObject &o = pack.mObjects[i];
        const size_t at = 112 * i;
        for (int j = 0; j < 3; ++j) {
            Put(co, at + 4 * j, o.mBase[j]);
            Put(co, at + 16 + 4 * j, o.mHalf[j]);
        }
        // Radius in plan: half sizes of 3 and 4 give 5.
        Put(co, at + 12, std::sqrt(o.mHalf[0] * o.mHalf[0] + o.mHalf[2] * o.mHalf[2]));
        Put(co, at + 40, static_cast<uint32_t>(i));
        Put(co, at + 44, Attrib::StringToKey(o.mSurface.c_str()));
        // The ones land at 48, 68, 88 and 108, the diagonal of an identity matrix.
        for (int r = 0; r < 4; ++r)
            Put(co, at + 48 + 16 * r + 4 * r, 1.0f);
    }
    if (!co.empty())
        w.AddData(arti, 0x636F0000u, co.data(), co.size(), static_cast<uint32_t>(pack.mObjects.size()));
    return CarpChunk(0x0003B801, pack.mSection, w.Bytes());
}

// Builds the road items itself; callers that already have them use the overload below.
std::vector<uint8_t> WorldMapChunk(const WorldDescription &world) {
    RoadNetworkItems items;
    return WorldMapChunk(world, RoadItems(world, items) ? &items : nullptr);
}

// roads may be null, and the map then has no road group.
std::vector<uint8_t> WorldMapChunk(const WorldDescription &world, const RoadNetworkItems *roads) {
    TaggedDataWriter w;
    const int cdat = w.AddGroup(0, 0x43446174);
    // 32-byte grid record. The bytes that are not set here, 4-7, 12-15 and 20-23, stay 0.
    std::vector<uint8_t> grd(32, 0);
    Put(grd, 0, world.mMinX);
    Put(grd, 8, world.mMinZ);
    Put(grd, 16, world.mEdge);
    Put(grd, 24, world.mRows);
    Put(grd, 28, world.mCols);
    w.AddData(cdat, 0x43477264, grd);
    for (size_t i = 0; i < world.mIslands.size(); ++i) {
        const WorldIslandDesc &d = world.mIslands[i];
        std::vector<uint8_t> isl(10, 0);
        Put(isl, 0, d.mID);
        Put(isl, 2, d.mOriginRow);
        Put(isl, 4, d.mOriginCol);
        Put(isl, 6, d.mWidth);
        Put(isl, 8, d.mHeight);
        w.AddData(cdat, 0x636C0000u | static_cast<uint32_t>(i), isl, true);
    }
    if (roads)
        AddRoadNetworkGroup(w, 0, *roads);
    const std::vector<uint8_t> image = w.Bytes();
    std::vector<uint8_t> out;
    Put(out, 0, uint32_t(0x0003B800));
    // Covers the 8 zero bytes before the image, which starts at byte 16. Unlike CarpChunk, there
    // is no second header.
    Put(out, 4, static_cast<int32_t>(8 + image.size()));
    out.resize(16, 0);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Lists, for each cell of the island, the instances, objects and road segments that reach into it.
// An index past the last island gives an empty result.
std::vector<uint8_t> WorldIslandChunk(const WorldDescription &world, size_t island) {
    if (island >= world.mIslands.size())
        return {};
    const WorldIslandDesc &d = world.mIslands[island];
    // Radii by pack and instance, worked out once, since the cell loops ask for them again and
    // again.
    std::vector<std::vector<float>> radii;
    for (const WorldPack &p : world.mPacks) {
        radii.emplace_back();
        for (const WorldInstance &wi : p.mInstances)
            radii.back().push_back(InstanceExtents(wi).radius);
    }
    RoadNetworkItems items;
    const std::vector<std::vector<uint32_t>> roadCells =
        RoadItems(world, items)
            ? RoadSegmentCells(items, world.mMinX, world.mMinZ, world.mEdge, world.mRows, world.mCols)
            : std::vector<std::vector<uint32_t>>();
    std::vector<uint8_t> nodes;
    // Nodes differ in length, but the record needs one element size. At the end their bytes are
    // padded to a multiple of count: 100 bytes in 3 nodes become 102, so 34 each.
    uint32_t count = 0;
    // Counted in 32 bits, so origin plus height cannot wrap round at 65536.
    for (uint32_t r = d.mOriginRow; r < uint32_t(d.mOriginRow) + d.mHeight; ++r) {
        for (uint32_t c = d.mOriginCol; c < uint32_t(d.mOriginCol) + d.mWidth; ++c) {
            const float x0 = world.mMinX + float(c) * world.mEdge, z0 = world.mMinZ + float(r) * world.mEdge;
            // Circle against square: clamps the centre to the cell for its nearest point. For a
            // cell from 0 to 10 and a circle at x = 12 beside it, radius 3 meets (4 < 9), but
            // radius 2 merely touches and does not count.
            auto meets = [&](float x, float z, float radius) {
                const float nx = std::clamp(x, x0, x0 + world.mEdge),
                            nz = std::clamp(z, z0, z0 + world.mEdge);
                return (nx - x) * (nx - x) + (nz - z) * (nz - z) < radius * radius;
            };
            std::vector<uint32_t> inst, obj;
            for (size_t k = 0; k < world.mPacks.size(); ++k) {
                const WorldPack &p = world.mPacks[k];
                for (size_t i = 0; i < p.mInstances.size(); ++i) {
                    const WorldInstance &wi = p.mInstances[i];
                    // Section in the high half, index in the low half: instance 5 of section 2 is
                    // 0x00020005.
                    if (meets(wi.mPos[0], wi.mPos[2], radii[k][i]))
                        inst.push_back((uint32_t(p.mSection) << 16) | uint32_t(i));
                }
                // An object entry is a bare index without a section, so just the objects of
                // section 0 are listed.
                for (size_t i = 0; p.mSection == 0 && i < p.mObjects.size(); ++i) {
                    const WorldObject &o = p.mObjects[i];
                    if (meets(o.mBase[0], o.mBase[2], std::hypot(o.mHalf[0], o.mHalf[2])))
                        obj.push_back(static_cast<uint32_t>(i));
                }
            }
            std::vector<uint32_t> road;
            // An island may reach beyond the grid, while roadCells covers grid cells alone, row by
            // row.
            if (r < world.mRows && c < world.mCols && !roadCells.empty())
                road = roadCells[size_t(r) * world.mCols + c];
            if (inst.empty() && obj.empty() && road.empty())
                continue;
            // The counts are single bytes in the node, so a list is cut at 255 entries, keeping
            // the first ones.
            inst.resize(std::min<size_t>(inst.size(), 255));
            obj.resize(std::min<size_t>(obj.size(), 255));
            road.resize(std::min<size_t>(road.size(), 255));
            const size_t at = nodes.size();
            // 20 header bytes, then the three lists in the order instances, objects, roads.
            nodes.resize(at + 20 + 4 * (inst.size() + obj.size() + road.size()), 0);
            Put(nodes, at + 4, static_cast<uint16_t>(r * world.mCols + c));
            Put(nodes, at + 6, d.mID);
            nodes[at + 8] = static_cast<uint8_t>(inst.size());
            nodes[at + 10] = static_cast<uint8_t>(obj.size());
            nodes[at + 11] = static_cast<uint8_t>(road.size());
            Put(nodes, at + 12, uint16_t(0));
            // List offsets count from byte 20 of the node. With 2 instances, 1 object and 3 roads
            // the node has 44 bytes; 14 and 16 hold 8, and 18 holds 12.
            Put(nodes, at + 16, static_cast<uint16_t>(4 * inst.size()));
            Put(nodes, at + 18, static_cast<uint16_t>(4 * (inst.size() + obj.size())));
            Put(nodes, at + 14, static_cast<uint16_t>(4 * inst.size()));
            for (size_t i = 0; i < inst.size(); ++i)
                Put(nodes, at + 20 + 4 * i, inst[i]);
            for (size_t i = 0; i < obj.size(); ++i)
                Put(nodes, at + 20 + 4 * (inst.size() + i), obj[i]);
            for (size_t i = 0; i < road.size(); ++i)
                Put(nodes, at + 20 + 4 * (inst.size() + obj.size() + i), road[i]);
            ++count;
        }
    }
    // The record's count is the number of nodes; its element size covers them.
    if (count)
        nodes.resize((nodes.size() + count - 1) / count * count, 0);
    TaggedDataWriter w;
    const int arti = w.AddGroup(0, kArti);
    if (count)
        w.AddData(arti, 0x4347636E, nodes.data(), nodes.size(), count);
    return CarpChunk(0x0003B802, d.mID, w.Bytes());
}

// Builds the chunks before writing any, so a refused pack leaves w as it was. The order is map,
// island, packs, and of the islands the first one is written.
bool WriteWorldChunks(ChunkWriter &w, const WorldDescription &world, std::string &error) {
    if (world.mIslands.empty()) {
        error = "a world needs an island";
        return false;
    }
    std::vector<std::vector<uint8_t>> chunks = {WorldMapChunk(world), WorldIslandChunk(world, 0)};
    for (const WorldPack &p : world.mPacks) {
        chunks.push_back(WorldPackChunk(p, error));
        // An empty chunk is WorldPackChunk's sign of failure; error already holds the reason.
        if (chunks.back().empty())
            return false;
    }
    for (const std::vector<uint8_t> &c : chunks) {
        // The chunks put their data at byte 16 or 32, so a start on a 16-byte boundary keeps that
        // data aligned as well.
        w.AlignChunk(16);
        w.Write(c.data(), c.size());
    }
    return true;
}

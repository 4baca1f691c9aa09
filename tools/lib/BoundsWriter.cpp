/*
 * Reads a line-based description of bounds collections, and writes such collections as one chunk
 * with a sub-chunk for each. ReadBoundsDescription keeps nodes in the order of their lines, each
 * naming its parent by index. WriteBoundsChunk has Order arrange them breadth first, so that a
 * node's children sit side by side and its record needs just a first index and a count. Reader and
 * writer both insist that a parent comes before its children.
 */
#include "tools/lib/BoundsWriter.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Rounds to the nearest step and clamps before the cast, since converting a float outside the
// range of int16_t is undefined. At a scale of 1000, 1.25 becomes 1250, while 40.0 gives 40000 and
// is held at 32767.
int16_t Stored(float v, float scale) {
    float s = std::round(v * scale);
    if (s > 32767.0f)
        s = 32767.0f;
    if (s < -32768.0f)
        s = -32768.0f;
    return static_cast<int16_t>(s);
}

void WriteS16(ChunkWriter &w, int16_t v) {
    w.WriteU16(static_cast<uint16_t>(v));
}

void WriteMillimetres(ChunkWriter &w, const float v[3]) {
    for (int i = 0; i < 3; ++i)
        WriteS16(w, Stored(v[i], 1000.0f));
}

// Breadth first from the root: each node's children come out together.
// first and count give each node's child records.
bool Order(const BoundsCollection &c, std::vector<int> &order, std::vector<int> &recordOf,
           std::vector<int> &first, std::vector<int> &count, std::string &error) {
    const int n = static_cast<int>(c.mNodes.size());
    std::vector<std::vector<int>> children(c.mNodes.size());
    for (int i = 1; i < n; ++i) {
        // A parent with a smaller index rules out cycles and makes every node reachable from node
        // 0, so order ends up with all n nodes.
        if (c.mNodes[i].mParent < 0 || c.mNodes[i].mParent >= i) {
            error = "node " + std::to_string(i) + " has no parent before it";
            return false;
        }
        children[c.mNodes[i].mParent].push_back(i);
    }
    order.clear();
    recordOf.assign(c.mNodes.size(), -1);
    first.assign(c.mNodes.size(), -1);
    count.assign(c.mNodes.size(), 0);
    if (n == 0)
        return true;
    order.push_back(0);
    // order is the queue and the result at once, so its size is read afresh on each pass. With
    // parents 0, 1 and 0 for nodes 1, 2 and 3, order becomes 0, 1, 3, 2; node 0 gets first 1 and
    // count 2, node 1 gets first 3 and count 1, and the leaves keep first -1.
    for (size_t head = 0; head < order.size(); ++head) {
        const int node = order[head];
        if (!children[node].empty())
            first[node] = static_cast<int>(order.size());
        count[node] = static_cast<int>(children[node].size());
        order.insert(order.end(), children[node].begin(), children[node].end());
    }
    // The inverse of order: in the example above, node 3 is record 2. first and count, by
    // contrast, hold record numbers and counts indexed by node.
    for (size_t r = 0; r < order.size(); ++r)
        recordOf[order[r]] = static_cast<int>(r);
    return true;
}

} // namespace

bool WriteBoundsChunk(ChunkWriter &w, const std::vector<BoundsCollection> &collections,
                      std::vector<BoundsPlacement> *placements, std::string &error) {
    w.BeginChunk(0x8003B900u);
    for (const BoundsCollection &c : collections) {
        BoundsPlacement placed;
        std::vector<int> order, first, count;
        if (!Order(c, order, placed.mRecordOf, first, count, error))
            return false;
        // Taken before BeginChunk, so it marks where the sub-chunk itself starts; mCollection is
        // taken after the alignment and marks the first field.
        placed.mSubChunk = w.Position();
        w.BeginChunk(kBoundsSubChunkID);
        w.AlignData(16);
        placed.mCollection = w.Position();
        w.WriteU32(c.mName);
        w.WriteI32(static_cast<int32_t>(order.size()));
        w.WriteI32(0); // resolved at load
        w.WriteI32(0);
        // Runs in record order but looks up first and count by node index. With four orientation
        // values a record is 48 bytes, so record r starts 16 + 48 * r bytes after mCollection.
        for (int index : order) {
            const BoundsNode &node = c.mNodes[index];
            for (float q : node.mOrientation)
                WriteS16(w, Stored(q, 32767.0f));
            WriteMillimetres(w, node.mPosition);
            w.WriteU16(node.mFlags);
            WriteMillimetres(w, node.mHalf);
            w.WriteU8(static_cast<uint8_t>(count[index]));
            w.WriteU8(static_cast<uint8_t>(static_cast<int8_t>(node.mCloud)));
            WriteMillimetres(w, node.mPivot);
            WriteS16(w, static_cast<int16_t>(first[index]));
            w.WriteU32(node.mAttributeName);
            w.WriteU32(node.mSurface);
            w.WriteU32(node.mName);
            w.WriteU32(0); // the collection, filled at load
        }
        placed.mClouds = w.Position();
        // The count with its zeros and each cloud's header take 16 bytes, and a vertex is four
        // floats, so the data stays in steps of 16 bytes.
        w.WriteI32(static_cast<int32_t>(c.mClouds.size()));
        for (int i = 0; i < 3; ++i)
            w.WriteU32(0);
        for (const auto &cloud : c.mClouds) {
            w.WriteI32(static_cast<int32_t>(cloud.size()));
            for (int i = 0; i < 3; ++i)
                w.WriteU32(0); // padding, then the vertex pointer filled at load
            for (const auto &v : cloud)
                for (float f : v)
                    w.WriteF32(f);
        }
        w.EndChunk();
        if (placements)
            placements->push_back(std::move(placed));
    }
    w.EndChunk();
    return true;
}

namespace {

bool ReadFloats(std::istringstream &in, float *out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]))
            return false;
    return true;
}

uint32_t NameKey(const std::string &name) {
    return name == "-" ? 0 : stringhash32(name.c_str());
}

} // namespace

bool ReadBoundsDescription(const std::vector<std::string> &lines, int firstLine,
                           std::vector<BoundsCollection> &out, std::string &error) {
    int number = firstLine - 1;
    for (const std::string &line : lines) {
        ++number;
        std::istringstream in(line);
        std::string op;
        if (!(in >> op) || op[0] == '#')
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(number) + ": " + what + ": \"" + line + "\"";
            return false;
        };
        if (op == "collection") {
            std::string name;
            if (!(in >> name))
                return fail("a collection needs a name");
            out.emplace_back();
            out.back().mName = stringhash32(name.c_str());
            continue;
        }
        if (out.empty())
            return fail("a node or cloud before any collection");
        BoundsCollection &c = out.back();
        if (op == "cloud") {
            std::vector<float> values;
            float v;
            while (in >> v)
                values.push_back(v);
            // Reading also stops at a word that is not a number, and eof tells that from the end
            // of the line: "1 2 3 x" is refused, while "1 2 3 4 5 6" gives two vertices.
            if (!in.eof() || values.size() % 3 != 0)
                return fail("a cloud takes vertices of three numbers");
            std::vector<std::array<float, 4>> cloud;
            for (size_t i = 0; i < values.size(); i += 3)
                cloud.push_back({values[i], values[i + 1], values[i + 2], 1.0f});
            c.mClouds.push_back(std::move(cloud));
            continue;
        }
        if (op != "node")
            return fail("unknown statement");
        std::string name;
        if (!(in >> name))
            return fail("a node needs a name or -");
        BoundsNode node;
        node.mName = NameKey(name);
        std::string key;
        while (in >> key) {
            bool ok = true;
            if (key == "parent")
                ok = static_cast<bool>(in >> node.mParent);
            else if (key == "flags") {
                std::string bits;
                char *end = nullptr;
                ok = static_cast<bool>(in >> bits);
                // Base 0 accepts decimal, 0x and leading-zero octal: 0x10 is 16 and 010 is 8. The
                // range is checked before the cast to 16 bits.
                const unsigned long value = ok ? std::strtoul(bits.c_str(), &end, 0) : 0;
                ok = ok && end && *end == 0 && value <= 0xFFFF;
                node.mFlags = static_cast<uint16_t>(value);
            } else if (key == "pos")
                ok = ReadFloats(in, node.mPosition, 3);
            else if (key == "half")
                ok = ReadFloats(in, node.mHalf, 3);
            else if (key == "rot")
                ok = ReadFloats(in, node.mOrientation, 4);
            else if (key == "pivot")
                ok = ReadFloats(in, node.mPivot, 3);
            else if (key == "cloud")
                ok = static_cast<bool>(in >> node.mCloud);
            else if (key == "surface" || key == "attribute") {
                std::string value;
                ok = static_cast<bool>(in >> value);
                (key == "surface" ? node.mSurface : node.mAttributeName) = Attrib::StringToKey(value.c_str());
            } else
                return fail("unknown node field " + key);
            if (!ok)
                return fail("node field " + key + " lacks its values");
        }
        const int index = static_cast<int>(c.mNodes.size());
        // The first node must have a negative parent, and each later one an index below its own:
        // node 2 may name 0 or 1. Order relies on the same rule.
        if ((index == 0) != (node.mParent < 0) || node.mParent >= index)
            return fail("the root is node 0, and every other node names a parent before it");
        c.mNodes.push_back(node);
    }
    // Checked only now because a node line may come before the cloud it names. A negative mCloud
    // passes.
    for (const BoundsCollection &c : out)
        for (const BoundsNode &n : c.mNodes)
            if (n.mCloud >= static_cast<int>(c.mClouds.size())) {
                error = "a node names a cloud its collection does not have";
                return false;
            }
    return true;
}

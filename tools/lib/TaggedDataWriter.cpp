/*
 * Collects a tree of groups and data records, then flattens it into one block whose links are
 * relative offsets, so the block can be loaded at any address. AddGroup and AddData only store
 * nodes under the number of their group; Bytes does the layout. It first gives each group's record
 * and array a place, then writes the records and appends the payloads. ArenaImage holds an aligned
 * copy of such a block for as long as it lives.
 */
#include "tools/lib/TaggedDataWriter.hpp"

#include <algorithm>
#include <cstring>

#include "Nokra/bMemory.hpp"

namespace {

void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    std::memcpy(out.data() + at, &v, 4);
}

size_t Align16(size_t n) {
    return (n + 15) & ~size_t(15);
}

} // namespace

TaggedDataWriter::TaggedDataWriter(uint32_t rootTag) {
    mNodes.push_back(Node{rootTag, false, 0, {}, {}});
}

// The parent must be a number returned earlier, or 0 for the root; it is used as an index without
// a check.
int TaggedDataWriter::AddGroup(int parent, uint32_t tag, bool indexed) {
    mNodes.push_back(Node{tag, indexed, 0, {}, {}});
    int id = static_cast<int>(mNodes.size()) - 1;
    mNodes[static_cast<size_t>(parent)].children.push_back(id);
    return id;
}

void TaggedDataWriter::AddData(int group, uint32_t tag, const void *bytes, size_t size, uint32_t count,
                               bool indexed) {
    Record r{tag, indexed, count, {}};
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    // A null pointer or zero size gives a record without payload.
    if (b && size)
        r.bytes.assign(b, b + size);
    mNodes[static_cast<size_t>(group)].data.push_back(std::move(r));
}

void TaggedDataWriter::SetGroupFlags(int group, uint32_t flags) {
    // Flags are added to those already set; none can be cleared.
    mNodes[static_cast<size_t>(group)].flags |= flags;
}

std::vector<uint8_t> TaggedDataWriter::Bytes() const {
    // Layout: the root record, then each group's array in walk order, then
    // the payloads, everything on 16-byte boundaries.
    std::vector<size_t> recordAt(mNodes.size()), arrayAt(mNodes.size());
    std::vector<std::vector<const Record *>> order(mNodes.size());
    // The root record takes the first 16 bytes, so its array starts at 16.
    size_t pos = 16;
    std::vector<int> walk = {0};
    // The walk grows while it runs, so it goes by index and visits the tree level by level. With
    // one child and one data record under the root, the child's record lies at 16, the data record
    // at 32, and the child's own array starts at 48.
    for (size_t w = 0; w < walk.size(); ++w) {
        int g = walk[w];
        const Node &n = mNodes[static_cast<size_t>(g)];
        arrayAt[static_cast<size_t>(g)] = pos;
        for (size_t k = 0; k < n.children.size(); ++k) {
            recordAt[static_cast<size_t>(n.children[k])] = pos + 16 * k;
            walk.push_back(n.children[k]);
        }
        for (const Record &r : n.data)
            order[static_cast<size_t>(g)].push_back(&r);
        if (mSortData)
            std::stable_sort(order[static_cast<size_t>(g)].begin(), order[static_cast<size_t>(g)].end(),
                             [](const Record *a, const Record *b) { return a->tag < b->tag; });
        pos += 16 * (n.children.size() + n.data.size());
    }
    std::vector<uint8_t> out(pos, 0);
    for (size_t g = 0; g < mNodes.size(); ++g) {
        const Node &n = mNodes[g];
        size_t at = recordAt[g];
        size_t count = n.children.size() + n.data.size();
        // The low bits are flags and the number of child groups starts at bit 5. A sorted,
        // unindexed group with two children gives 2 | 8 | 64 = 0x4A.
        uint32_t bits = (n.indexed ? 1u : 0u) | (count ? 2u : 0u) | n.flags | (mSortData ? 8u : 0u) |
                        (static_cast<uint32_t>(n.children.size()) << 5);
        Put32(out, at, n.tag);
        Put32(out, at + 4, bits);
        Put32(out, at + 8, static_cast<uint32_t>(n.data.size()));
        // Counted in 16-byte units from the group's own record: a record at 16 with its array at
        // 48 stores 2. An empty group stores 0.
        Put32(out, at + 12, count ? static_cast<uint32_t>((arrayAt[g] - at) / 16) : 0);
        size_t rec = arrayAt[g] + 16 * n.children.size();
        for (const Record *r : order[g]) {
            size_t payload = 0;
            if (!r->bytes.empty()) {
                // The arrays already fill the start of the block, so a real payload is never at 0
                // and 0 can mean none.
                payload = Align16(out.size());
                out.resize(payload + Align16(r->bytes.size()), 0);
                std::memcpy(out.data() + payload, r->bytes.data(), r->bytes.size());
            }
            // A count of 0 is taken as 1, which also avoids dividing by zero.
            uint32_t count32 = r->count ? r->count : 1;
            uint32_t elem = static_cast<uint32_t>(r->bytes.size() / count32);
            Put32(out, rec, r->tag);
            // The element size sits above the low 8 bits. Twelve bytes in 3 elements give size 4,
            // so an unindexed record holds 0x402.
            Put32(out, rec + 4, (r->indexed ? 1u : 0u) | (payload ? 2u : 0u) | (elem << 8));
            Put32(out, rec + 8, r->bytes.empty() ? 0 : count32);
            Put32(out, rec + 12, payload ? static_cast<uint32_t>(payload - rec) : 0);
            rec += 16;
        }
    }
    return out;
}

ArenaImage::ArenaImage(const std::vector<uint8_t> &bytes)
    : mData(nullptr), mSize(static_cast<int>(bytes.size())) {
    // An empty image still asks for 16 bytes, while Size() reports 0.
    mData = static_cast<uint8_t *>(bMalloc(mSize > 0 ? mSize : 16, bMemoryAlignmentFlags(16)));
    if (mData && !bytes.empty())
        std::memcpy(mData, bytes.data(), bytes.size());
}

ArenaImage::~ArenaImage() {
    if (mData)
        bFree(mData);
}

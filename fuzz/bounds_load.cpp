// The bounds chunk's loader over arbitrary payloads, in arena memory that
// ends at an inaccessible page: whatever it accepts is then walked every
// way the game walks bounds (tree access, point clouds, adding to a body,
// the car pass), loaded again in place, and unloaded.
#include "fuzz/support/FuzzCheck.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/BoundsSupport.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace CG = CollisionGeometry;

#define Check(ok) TwFuzzCheckAt((ok), "bounds_load", __LINE__)

// Touches every shape it is handed.
class Sink : public CG::IBoundable {
public:
    // The sink has no geometry node of its own; it exists only to receive the shapes that AddTo
    // hands over.
    Sink() : CG::IBoundable(nullptr) {}
    const CG::Bounds *GetGeometryNode() const override { return nullptr; }
    int AddCollisionPrimitive(UCrc32, const UMath::Vector3 &half, float radius, const UMath::Vector3 &offset,
                              const SimSurface &, const UMath::Vector4 &q, CG::BoundFlags) override {
        mSum += half.x + radius + offset.y + q.w;
        return 1;
    }
    // Reads all four floats of every vertex, so a count that runs past the chunk's end reaches the
    // inaccessible page and stops the run there.
    void AddCollisionMesh(UCrc32, const UMath::Vector4 *v, unsigned int count, const SimSurface &,
                          CG::BoundFlags, bool) override {
        for (unsigned int i = 0; i < count; ++i)
            mSum += v[i].x + v[i].y + v[i].z + v[i].w;
    }
    float mSum = 0;
};

// The collection must already be loaded. begin and end delimit the whole chunk in memory, and each
// range check comes before the reads that depend on it.
void Walk(const CG::Collection *c, const uint8_t *begin, const uint8_t *end) {
    Check(reinterpret_cast<const uint8_t *>(c) >= begin && reinterpret_cast<const uint8_t *>(c) + 16 <= end);
    Check(c->fIsResolved != 0);
    const CG::Bounds *records = c->GetRecords();
    for (int32_t i = 0; i < c->fNumBounds; ++i) {
        const CG::Bounds *r = &records[i];
        Check(reinterpret_cast<const uint8_t *>(r + 1) <= end);
        Check(r->fCollection.get() == c);
        // The index goes one beyond the last child on purpose. Null is an accepted answer; a
        // pointer must lie among this collection's records.
        for (unsigned int k = 0; k <= r->fNumChildren; ++k)
            if (const CG::Bounds *child = c->GetChild(r, k))
                Check(child >= records && child < records + c->fNumBounds);
        (void)c->GetChild(r, UCrc32(r->fNameHash));
        (void)c->GetBounds(UCrc32(r->fNameHash));
        if (const CG::PCloud *cloud = c->GetPointCloud(r)) {
            const uint8_t *v = reinterpret_cast<const uint8_t *>(cloud->fPList.get());
            Check(v == reinterpret_cast<const uint8_t *>(cloud + 1));
            // Each vertex takes 16 bytes. The product is formed in 64 bits because a count of
            // 0x10000000 comes to 2^32 bytes, which 32 bits would wrap to 0 and let through.
            Check(v + 16 * static_cast<uint64_t>(cloud->fNumVerts) <= end);
        }
    }
    // Every record is added in its own right, not just the root, with the last flag both on and
    // off.
    Sink sink;
    const SimSurface none(static_cast<const Attrib::Collection *>(nullptr));
    for (int32_t i = 0; i < c->fNumBounds; ++i) {
        (void)c->AddTo(&sink, &records[i], none, true);
        (void)c->AddTo(&sink, &records[i], none, false);
    }
    // The root can be null, and the car pass is then left out.
    if (const CG::Bounds *root = c->GetRoot())
        PVehicle::PrepareVehicleCollisionGeometryR(const_cast<CG::Bounds *>(root), "fuzz", UCrc32::kNull);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // The container header, then the input padded to whole words.
    std::vector<uint8_t> chunk(8 + (size + 3) / 4 * 4, 0);
    const uint32_t id = CG::BCHUNK_BOUNDS;
    // The size field leaves out the 8 header bytes: 5 input bytes are padded to 8, the chunk is 16
    // bytes long and the field says 8.
    const int32_t payload = static_cast<int32_t>(chunk.size() - 8);
    std::memcpy(chunk.data(), &id, 4);
    std::memcpy(chunk.data() + 4, &payload, 4);
    if (size)
        std::memcpy(chunk.data() + 8, data, size);
    // The data ends on a page boundary, so its start address modulo 16 follows from its size. A
    // chunk of 24 bytes starts at 8 modulo 16, and (16 - 24 % 16) % 16 gives 8; the outer modulo
    // turns 16 into 0.
    GuardedBytes memory(chunk, (16 - chunk.size() % 16) % 16);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    const uint8_t *begin = memory.Data(), *end = memory.Data() + memory.Size();
    // The second pass loads the very bytes that the first has resolved and unloaded, so the
    // unloader must leave them fit for loading again.
    for (int pass = 0; pass < 2; ++pass) {
        Check(LoaderBounds(loaded) == 1);
        CG::BoundsPack *pack = CG::TheCollections.Find(loaded);
        Check(pack != nullptr);
        for (const CG::BoundsPack::Pair &p : pack->mTable) {
            // A name must lead back to the collection of its own entry, so a repeated name cannot
            // leave entries for two different collections in the table.
            Check(CG::Lookup(p.Name) == p.Collection);
            Walk(p.Collection, begin, end);
        }
        Check(UnloaderBounds(loaded) == 1);
    }
    Check(CG::TheCollections.IsEmpty());
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Laid out for where the target puts them: ending on a page, so
    // starting at minus their size modulo 16.
    auto seed = [&](const std::vector<BoundsCollection> &collections) {
        size_t lead = 0;
        const std::vector<uint8_t> bytes = BoundsChunkEndingOn16(collections, lead);
        // The header is cut off because the target puts its own in front of the input.
        add(bytes.data() + 8, bytes.size() - 8);
    };
    // The second argument is the parent's index, with -1 for the root: the third node hangs from
    // HOOD, which is node 1.
    BoundsCollection car = MakeCollection(
        "car", {MakeNode("", -1, 0x40), MakeNode("HOOD", 0, 0x60), MakeNode("", 1, 0x40),
                MakeNode("", 0, 0x80), MakeNode("", 0, 0x10), MakeNode("", 0, 0x4E, 0, 1, 0, 0.5f, 0.2f, 1)});
    // mCloud is an index into mClouds, so node 4 uses the three vertices added next.
    car.mNodes[4].mCloud = 0;
    car.mClouds.push_back({{1, 0, 1, 1}, {-1, 0, 1, 1}, {1, 0, -1, 1}});
    BoundsCollection prop = MakeCollection("prop", {MakeNode("", -1, 0x5E), MakeNode("leg", 0, 0x48)});
    prop.mNodes[0].mCloud = 0;
    prop.mClouds.push_back({});
    for (int i = 0; i < 20; ++i)
        prop.mClouds[0].push_back({static_cast<float>(i), 0, 0, 1});
    seed({car, prop});
    // Covers a name that occurs twice in one pack and a collection without nodes.
    seed({prop, prop, MakeCollection("empty", {})});
    // Each node is the only child of the one before it, which takes a recursive walk 60 levels
    // deep.
    std::vector<BoundsNode> chain = {MakeNode("", -1, 0x40)};
    for (int i = 1; i < 60; ++i)
        chain.push_back(MakeNode("", i - 1, 0x40, 0, static_cast<float>(i) * 0.1f));
    seed({MakeCollection("chain", chain)});
}

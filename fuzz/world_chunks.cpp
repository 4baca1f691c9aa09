// The world's three chunk loaders (map data, grid island, collision pack)
// over arbitrary payloads, in arena memory that ends at an inaccessible
// page. The first input byte picks the chunk; whatever is taken is then
// queried every way the game queries the world, loaded again in place and
// unloaded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/BoundsSupport.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

const char *kBase = R"(grid -40 -40 10 8 8
island 0 0 0 8 8
island 1 0 0 4 4
section 0
instance 0 0 0
surface asphalt
strip 0 0 -40 0 -40  -40 0 40  40 0 -40  40 0 40
barrier 0 0 -5 0 -30 -5 3 30
object 5 0 5 1 1 1 concrete
)";

// Indexed by kind: map data, grid island, collision pack. The IDs are not in numeric order, and
// the kinds in the seeds below rely on this one.
const uint32_t kIDs[3] = {0x0003B800, 0x0003B802, 0x0003B801};

// The answers are ignored; the walk itself is the test. From -50 to 47.5, the points also leave
// the ground strip, which spans -40 to 40.
void Query() {
    WCollisionMgr mgr(0);
    float h = 0;
    UMath::Vector3 n;
    for (float x = -50; x <= 50; x += 7.5f) {
        mgr.GetWorldHeightAtPoint(UMath::Vector3(x, 1, x * 0.5f), h, &n);
        mgr.GetWorldHeightAtPointRigorous(UMath::Vector3(x * 0.5f, -1, x), h, &n);
        const UMath::Vector4 seg[2] = {UMath::Vector4(x, 2, -30, 1), UMath::Vector4(-x, -1, 30, 1)};
        WCollisionMgr::WorldCollisionInfo info;
        mgr.CheckHitWorld(seg, info, 3);
    }
    WCollider *c = WCollider::Create(0, WCollider::kColliderShape_Cylinder, WCollider::kAll, 0);
    if (c) {
        c->Refresh(UMath::Vector3(1, 1, 1), 30.0f, false);
        WWorldPos pos(0.025f);
        UMath::Vector4 plane(0, 0, 0, 0);
        pos.Update(UMath::Vector3(1, 1, 1), plane, false, c, false);
        WCollider::Destroy(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = data[0] % 3;
    std::string error;
    LoadedWorld base(WorldFromText(kBase, error));
    // The chunk of the kind fuzzed makes way for the input.
    if (kind != 0)
        LoadedWorld::Unload(base.Chunk(static_cast<size_t>(kind)));
    // Sixteen bytes go before the input, which is padded with zeros to whole words. Six input
    // bytes leave five after the kind byte, padded to 8, so the chunk is 24 bytes and its payload
    // 16.
    std::vector<uint8_t> chunk(16 + (size - 1 + 3) / 4 * 4, 0);
    const uint32_t id = kIDs[kind];
    const int32_t payload = static_cast<int32_t>(chunk.size() - 8);
    std::memcpy(chunk.data(), &id, 4);
    std::memcpy(chunk.data() + 4, &payload, 4);
    if (size > 1)
        std::memcpy(chunk.data() + 16, data + 1, size - 1);
    GuardedBytes memory(chunk, 0);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    // The second pass loads the bytes as the first load and unload left them, so an unload that
    // does not undo the loader's changes can show up here.
    for (int pass = 0; pass < 2; ++pass) {
        // Both loaders are offered the chunk and exactly one must take it, so a sum of 0 is a
        // failure as much as 2.
        if (LoaderCarpWGrid(loaded) + LoaderWCollisionPack(loaded) != 1)
            std::abort();
        Query();
        UnloaderCarpWGrid(loaded);
        UnloaderWCollisionPack(loaded);
    }
    // The chunk removed earlier returns before the last queries, which then run with the base's
    // own chunks back in place.
    if (kind != 0)
        LoadedWorld::Load(base.Chunk(static_cast<size_t>(kind)));
    Query();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::string error;
    const WorldDescription w = WorldFromText(kBase, error);
    const std::vector<std::vector<uint8_t>> chunks = {
        WorldMapChunk(w), WorldIslandChunk(w, 0), WorldPackChunk(w.mPacks[0], error), WorldIslandChunk(w, 1)};
    const uint8_t kinds[4] = {0, 1, 2, 1};
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::vector<uint8_t> seed = {kinds[i]};
        // The first 16 bytes are dropped because the entry point puts its own in front.
        seed.insert(seed.end(), chunks[i].begin() + 16, chunks[i].end());
        add(seed.data(), seed.size());
    }
}

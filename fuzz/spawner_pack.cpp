// The spawner pack's loader over arbitrary payloads, in arena memory that
// ends at an inaccessible page, with an override table of four records:
// whatever it accepts is loaded as a simulation would load it, switched
// through every exclusion, restore and group pass, moved, and unloaded.
// No attribute collections are loaded, so no prop model is made: the pass
// walks the spawners, their override records and animation handles.
#include "fuzz/support/FuzzCheck.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Support/BoundsSupport.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/PropWriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "spawner_pack", __LINE__)

std::vector<uint8_t> OverrideTable() {
    ChunkWriter w;
    WriteSceneryOverrideChunk(w, {{101, 0, 0}, {101, 1, 0x8}, {101, 2, 0x10}, {102, 3, 0}});
    return w.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    GuardedBytes table(OverrideTable(), 0);
    Check(LoaderScenery(reinterpret_cast<bChunk *>(table.Data())) == 1);
    // The chunk header, then the input padded to whole words (the loader
    // sees only aligned chunk headers).
    std::vector<uint8_t> chunk(8 + (size + 3) / 4 * 4, 0);
    const uint32_t id = Props::BCHUNK_SMACKABLE_SPAWNER_PACK;
    const int32_t payload = static_cast<int32_t>(chunk.size() - 8);
    std::memcpy(chunk.data(), &id, 4);
    std::memcpy(chunk.data() + 4, &payload, 4);
    if (size)
        std::memcpy(chunk.data() + 8, data, size);
    GuardedBytes memory(chunk, (16 - chunk.size() % 16) % 16);
    bChunk *loaded = reinterpret_cast<bChunk *>(memory.Data());
    Check(Props::SpawnerPack::Loader(loaded) == 1);
    Props::SpawnerPack *pack = Props::FirstSpawnerPack();
    if (pack) {
        Check(pack->GetNext() == nullptr);
        const uint8_t *end = memory.Data() + memory.Size();
        Check(reinterpret_cast<const uint8_t *>(&pack->GetSpawners()[pack->NumSpawners]) <= end);
        pack->OnLoad();
        Props::AddExclusions(0xFFFFFFFFu);
        Props::RemoveExclusions(0xFFFFFFFFu);
        Props::RestoreScenery();
        Props::SyncSceneryGroupOverrides();
        for (int i = 0; i < pack->NumSpawners; ++i) {
            Props::Spawner &s = pack->GetSpawner(i);
            Check(s.GetModel() == nullptr);
            (void)s.IsInstanceVisible();
            (void)s.GetRenderMesh();
            UMath::Vector3 v, w;
            (void)s.Pose(&v, &w);
        }
        // A move: unloaded and loaded again in place.
        ChunkMovementOffset = 16;
        Check(Props::SpawnerPack::Unloader(loaded) == 1);
        Check(Props::SpawnerPack::Loader(loaded) == 1);
        ChunkMovementOffset = 0;
    }
    Check(Props::SpawnerPack::Unloader(loaded) == 1);
    Check(Props::FirstSpawnerPack() == nullptr);
    Check(Props::AnimHandle::Count() == 0);
    Check(UnloaderScenery(reinterpret_cast<bChunk *>(table.Data())) == 1);
    Props::ResetTimers();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    auto seed = [&](int16_t section, const std::vector<SpawnerRecord> &spawners, int count) {
        ChunkWriter w;
        WriteSpawnerPackChunk(w, section, spawners, count);
        add(w.Bytes().data() + 8, w.Bytes().size() - 8);
    };
    std::vector<SpawnerRecord> spawners(5);
    for (uint16_t i = 0; i < 5; ++i) {
        spawners[i].OverrideNumber = i;
        spawners[i].UniqueID = 7u + i;
        spawners[i].ExcludeFlags = i;
        spawners[i].SpawnFlags = i % 2;
        spawners[i].Position[2] = 10.0f * i;
    }
    seed(101, spawners, -1);
    seed(101, spawners, 7);
    seed(102, {}, -1);
    spawners[0].SimModel = 0x40;
    spawners[0].AnimHandle = 0xFFFFFFF0u;
    seed(5, spawners, -1);
}

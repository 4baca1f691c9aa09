// A section's world-animation chunks over arbitrary bytes: loaded as a
// bundle's chunks are, stepped, and unloaded, after which no group is
// left, nor any package record. Nothing may read outside the bytes or stop the game.
#include "Animation/WorldAnim.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstring>
#include <vector>

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "world_anims", __LINE__)

void Start() {
    static bool started = [] {
        AnimTest::Start();
        InitSpaceNodes();
        InitWorldModels();
        InitWorldAnims();
        bSetUserPutStringFunction(TwFuzzQuiet);
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 8 || size > (64u << 10))
        return 0;
    Start();
    // On the 16-byte boundary the bundles load on.
    std::vector<uint32_t> storage((size + 15) / 4 + 4, 0);
    uint8_t *at =
        reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    std::memcpy(at, data, size);
    bChunk *chunks = reinterpret_cast<bChunk *>(at);
    LoadChunks(chunks, static_cast<int>(size), "fuzz.bun");
    for (int i = 0; i < 20; ++i)
        UpdateWorldAnims(0.1f);
    UnloadChunks(chunks, static_cast<int>(size), "fuzz.bun");
    Check(g_WorldAnimTrees.NumAnimTrees == 0);
    // A record left behind would point into the freed bundle.
    Check(!FEPackageManager::mInstance || !FEPackageManager::mInstance->First());
    ServiceSpaceNodes();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    WorldAnimSectionSource s;
    s.Section = 301;
    WorldAnimNodeSource swing;
    swing.AnimType = 3;
    swing.RotateSpeed[1] = 40.0f;
    swing.Range = 20.0f;
    swing.Pause = 300;
    WorldAnimNodeSource child;
    child.Parent = 0;
    WorldAnimNodeSource keys;
    keys.AnimType = 1;
    keys.PingPong = true;
    for (int k = 0; k < 5; ++k)
        keys.Keys.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(k), 0, 0, 1});
    WorldAnimNodeSource bounce;
    bounce.AnimType = 4;
    bounce.RotateSpeed[2] = 1.0f;
    bounce.Range = 2.0f;
    bounce.Variance = 50;
    s.Trees = {{{swing, child}}, {{keys}}, {{bounce}}};
    ChunkWriter w;
    WriteWorldAnimSection(w, s);
    add(w.Bytes().data(), w.Bytes().size());
}

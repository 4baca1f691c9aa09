// The scene container loader over arbitrary payloads: each scene it keeps
// is played as a scene would be (made, placed, stepped, skipped and
// purged) and unloaded, after which no scene data is left. Nothing may read
// outside the chunk or stop the game.
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/FuzzChunk.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <vector>

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "anim_scenes", __LINE__)

void Start() {
    static bool started = [] {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        InitWorldModels();
        bSetUserPutStringFunction(TwFuzzQuiet);
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (64u << 10))
        return 0;
    Start();
    std::vector<uint32_t> storage;
    bChunk *chunk = TwFuzzAsChunk(BCHUNK_ANIM_SCENE, data, size, storage);
    Check(LoaderAnimSceneData(chunk) == 1);
    for (CAnimSceneData *d = g_loadedAnimSceneDataList.GetHead(); d != g_loadedAnimSceneDataList.EndOfList();
         d = d->GetNext()) {
        CAnimScene scene(d, 0);
        scene.Init();
        scene.Play();
        scene.UpdateTime(0.5f);
        scene.SetFlagGirlLoop();
        scene.BreakFlagGirlLoop();
        scene.HandleCameraFinished();
        scene.SkipOverNIS();
        scene.GetAnimEntityWithModelName("model");
        scene.Stop();
        scene.Purge();
    }
    Check(UnloaderAnimSceneData(chunk) == 1);
    Check(g_loadedAnimSceneDataList.IsEmpty());
    ServiceSpaceNodes();
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    AnimSceneSource s;
    s.Name = "SeedScene";
    s.VanishFrame = 60;
    s.Description = "seed";
    AnimCharacterSource c;
    c.InstanceHash = bStringHash("girl");
    c.GroundGroup = 3;
    c.PlayFlags = 0x40 | 0x80;
    c.LoopEnd = 20;
    s.Entities.push_back(AnimCharacterRecord(c));
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const uint32_t models[4] = {bStringHash("model"), 0, 0, 0};
    s.Entities.push_back(AnimPropRecord(1, m, models));
    s.Clips = {{bStringHash("girl"), 0, 0, 30}, {bStringHash("girl"), 30, 30, 30}};
    ChunkWriter w;
    WriteAnimSceneContainer(w, s);
    // The container's payload, after the leading filler and its header.
    const std::vector<uint8_t> &b = w.Bytes();
    size_t at = 0;
    while (at + 8 <= b.size() && b[at + 3] != 0x80)
        at += 8 + (b[at + 4] | (b[at + 5] << 8));
    if (at + 8 <= b.size())
        add(b.data() + at + 8, b.size() - at - 8);
}

// Arbitrary bytes as emitter library packs and effect packs through their
// loaders. Every library and trigger the system keeps must lie inside the
// input, triggers are fired and advanced, and after unloading nothing of a
// pack may remain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/EmitterLibraryWriter.hpp"

namespace {

// A macro, so that __LINE__ is the line of the failing check and not that of a shared helper.
#define Check(ok) TwFuzzCheckAt((ok), "emitter_libraries", __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    EmitterSystem system;
    EmitterSystem *saved = gEmitterSystem;
    // Loader and Unloader take only a chunk, so the local system is made the global one for the
    // run and the former one put back at the end.
    gEmitterSystem = &system;
    const int n = static_cast<int>(size);
    // An empty input still gets a one-byte block. The 64-byte boundary makes a chunk's alignment
    // depend on its offset in the input alone.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    const char *begin = static_cast<const char *>(block), *end = begin + n;
    std::vector<bChunk *> loaded;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next()) {
        // Copied out, since the chunk's own alignment is tested only further down.
        unsigned int id;
        std::memcpy(&id, c, sizeof(id));
        if (id != BCHUNK_EMITTER_LIBRARY && id != BCHUNK_EMITTER_PACK)
            continue;
        // The game's dispatcher hands a loader only chunks on the boundary it registered.
        const bChunkLoader *loader = bChunkLoader::FindLoader(id);
        if (!bChunkIsAligned(c, loader ? loader->GetAlignment() : kChunkHeaderAlignment))
            continue;
        if (EmitterSystem::Loader(c))
            loaded.push_back(c);
    }
    for (const EmitterSystem::LibEntry &e : system.Libs()) {
        const char *lib = reinterpret_cast<const char *>(e.Lib);
        // A library may end exactly at the end of the input; one without triggers needs room for
        // its header only.
        Check(lib >= begin &&
              lib + sizeof(EmitterLibrary) + e.Lib->mNumTriggers * sizeof(WorldFXTrigger) <= end);
    }
    // The rounds fire at x = 0, 1 and 2 and advance by 0, 10 and 20, so a zero step is covered
    // too.
    for (int i = 0; i < 3; ++i) {
        system.FireTriggersAt(bVector3(static_cast<float>(i), 0.0f, 0.0f));
        system.AdvanceTriggers(static_cast<float>(i) * 10.0f);
    }
    system.RefreshWorldEffects();
    // Newest first, and before the block is freed, because the kept libraries point into it.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        EmitterSystem::Unloader(*it);
    Check(system.Libs().empty() && system.NumTriggers() == 0);
    // Ends only because deleting an effect takes it off the system's list.
    while (AcidEffect *e = system.FirstEffect())
        delete e;
    gEmitterSystem = saved;
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    EmitterTriggerSource certain;
    EmitterTriggerSource rolled;
    rolled.Probability = 30000;
    rolled.Position[0] = 1.0f;
    // Two of the three libraries share 0x1234, and the middle one has no triggers.
    WriteEmitterLibraryPack(w, 3,
                            {{0x1234u, 3, {0, 0, 0}, {certain, rolled}},
                             {0x99u, 2600, {5, 0, 0}, {}},
                             {0x1234u, 0, {}, {certain}}});
    // The target skips a chunk off its boundary, so the second pack is aligned before it begins.
    w.AlignChunk(16);
    w.BeginChunk(BCHUNK_EMITTER_PACK);
    // Forty words, 160 bytes, all zero except the fourth, which is 1.
    for (int i = 0; i < 4 + 36; ++i)
        w.WriteU32(i == 3 ? 1u : 0u);
    w.EndChunk();
    add(w.Bytes().data(), w.Bytes().size());
    TwAddKeptInputs("emitter_libraries", add);
}

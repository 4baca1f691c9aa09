// Arbitrary bytes as the stitch chunk through its loader into a player, then
// each loaded stitch played and started: every reference read must lie in
// the input, at most 18 samples a stitch, and unloading leaves no stitch.
#include <cstdint>
#include <cstring>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/StitchWriter.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "sound_stitches", __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    static QivXSound *root = nullptr;
    if (!root) {
        // The pool is set up only when it has no start yet, and the root and player are built once
        // and kept for later inputs. Lists left filled by one input would therefore still be there
        // for the next.
        if (!gAudioMemoryManager.GetMemoryPoolStart())
            gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, 4 << 20);
        root = new ("fuzz root") QivXSound();
        root->m_pSTICH_Playback = new ("fuzz stitches") cSTICH_PlayBack();
    }
    cSTICH_PlayBack *player = root->m_pSTICH_Playback;
    const int n = static_cast<int>(size);
    // The block holds an 8-byte header and then the payload: 100 input bytes take 108, and the
    // size word in the header says 100, as it leaves the header out.
    char *block = static_cast<char *>(bMalloc(n + 8, bMemoryAlignmentFlags(16)));
    const uint32_t head[2] = {BCHUNK_SOUND_STICHS, static_cast<uint32_t>(n)};
    std::memcpy(block, head, 8);
    if (size)
        std::memcpy(block + 8, data, size);
    bChunk *chunk = reinterpret_cast<bChunk *>(block);
    LoaderSoundStichs(chunk);
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type) {
        for (SND_Stich *s : *player->GetStichList(static_cast<STICH_TYPE>(type))) {
            // Testing s + 1 as well as s puts the whole record inside the payload, not just its
            // first byte.
            Check(reinterpret_cast<char *>(s) >= block + 8 &&
                  reinterpret_cast<char *>(s + 1) <= block + 8 + n);
            const SND_SampleRef *refs = s->pSampleRefList.get();
            // The list pointer must be set and in range even when Num_SampleRefs is 0, for then
            // both ends are the same address.
            Check(refs && reinterpret_cast<const char *>(refs) >= block + 8 &&
                  reinterpret_cast<const char *>(refs + s->Num_SampleRefs) <= block + 8 + n);
            cStichWrapper *w = new cStichWrapper(*s);
            if (!w)
                continue;
            w->Play(0, 0, 0);
            // Slots of ActiveSamplesRefs can be null, so only the filled ones count towards the
            // limit.
            int samples = 0;
            for (cSampleWarpper *p : w->ActiveSamplesRefs)
                samples += p != nullptr;
            Check(samples <= 18);
            player->Update(0.016f);
            w->Update(nullptr);
            delete w;
        }
    }
    // Unloading comes before bFree because the player outlives this call and its lists point at
    // records inside the block.
    UnloaderSoundStichs(chunk);
    for (int type = 0; type < MAX_NUM_STICH_TYPE; ++type)
        Check(player->GetStichList(static_cast<STICH_TYPE>(type))->empty() &&
              cSTICH_PlayBack::NumQueued(static_cast<STICH_TYPE>(type)) == 0);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<StitchWriter::Stitch> stitches(3);
    stitches[0].Type = 0;
    stitches[1].Type = 1;
    stitches[2].Type = 1;
    // The remainder i % 3 picks both the stitch and the reference's Type, so the 20 references
    // split 7, 7 and 6.
    for (int i = 0; i < 20; ++i) {
        StitchWriter::SampleRef r;
        r.SampleIndex = static_cast<uint32_t>(i);
        r.Type = static_cast<int16_t>(i % 3);
        r.Priority = static_cast<uint8_t>(i);
        r.RndVol = 100;
        stitches[static_cast<size_t>(i % 3)].Refs.push_back(r);
    }
    ChunkWriter w;
    StitchWriter::WriteChunk(w, stitches);
    // The payload alone: the target puts the container's header on.
    add(w.Bytes().data() + 8, w.Bytes().size() - 8);
    TwAddKeptInputs("sound_stitches", add);
}

// The animation chunk loaders over arbitrary payloads: a bank, skeleton or
// scene-directory chunk (chosen by the first byte) is loaded, looked up
// through every registry question and unloaded, after which nothing of it
// is registered. Nothing may read outside the chunk or stop the game.
#include "Animation/AnimBanks.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bVector.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/FuzzChunk.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cstring>
#include <vector>

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "anim_chunks", __LINE__)

// The first input byte modulo 3 indexes this table, and the seeds use the same numbers. Reordering
// or extending it changes what saved inputs mean.
const uint32_t kIds[3] = {BCHUNK_QIVGL_ANIMATIONS, BCHUNK_QIVGL_SKELETONS, BCHUNK_ANIM_DIRECTORY};

void Start() {
    static bool started = [] {
        AnimTest::Start();
        bSetUserPutStringFunction(TwFuzzQuiet);
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // At least one byte is needed because data[0] picks the chunk kind; an empty payload after it
    // is allowed.
    if (size < 1 || size > (128u << 10))
        return 0;
    Start();
    // Holds the memory behind chunk, so it has to live until the unloaders have run.
    std::vector<uint32_t> storage;
    bChunk *chunk = TwFuzzAsChunk(kIds[data[0] % 3], data + 1, size - 1, storage);
    const int banks = g_loadedAnimBankList.CountElements(), skeletons = g_loadedSkeletonList.CountElements();
    // Every loader is offered the chunk, whatever its kind. The result says only whether the ID is
    // its own, so a loader must return true for its own chunk even when the payload is damaged.
    Check(LoaderQivGLAnimations(chunk) == (chunk->GetID() == BCHUNK_QIVGL_ANIMATIONS));
    Check(LoaderQivGLSkeletons(chunk) == (chunk->GetID() == BCHUNK_QIVGL_SKELETONS));
    Check(LoaderAnimDirectoryData(chunk) == (chunk->GetID() == BCHUNK_ANIM_DIRECTORY));
    QivGL4Anim::AnimBank *bank = nullptr;
    int index = 0;
    // The names and the check sum asked for here are those the seeds write, so lookups can hit as
    // well as miss. The results are ignored; the calls only have to return.
    GetAnimFromBankByNamehash(bStringHash("clip"), bank, index);
    DumpAnimBanks();
    GetSkeletonFromList(bStringHash("ROOT"));
    GetSkeletonByCheckSum(7);
    // Stays null for the other chunk kinds, and may be null after a damaged directory.
    if (TheAnimDirectory) {
        TheAnimDirectory->DoesNISExist("IntroNis01");
        for (uint32_t i = 0; i < TheAnimDirectory->mAnimSceneCount; ++i) {
            const AnimSceneLoadInfo &s = TheAnimDirectory->mAnimSceneLoadInfo[i];
            // Walks the files of each scene as the game would, so a start index or count that the
            // loader let through wrongly shows up here. Each name must also end within its 64
            // bytes.
            for (int f = 0; f < s.mSceneFileCount; ++f)
                Check(std::memchr(
                          TheAnimDirectory->mAnimFileLoadInfo.mAnimFileNameTable[s.mSceneFileStartIndex + f],
                          0, 64) != nullptr);
        }
    }
    if (TheAnimCandidateData)
        TheAnimCandidateData->GetClosestMarker(TheAnimCandidateData->mMomentAnim[0].mSceneHash,
                                               bVector3(0, 0, 0), nullptr, nullptr, 0);
    Check(UnloaderQivGLAnimations(chunk) == (chunk->GetID() == BCHUNK_QIVGL_ANIMATIONS));
    Check(UnloaderQivGLSkeletons(chunk) == (chunk->GetID() == BCHUNK_QIVGL_SKELETONS));
    Check(UnloaderAnimDirectoryData(chunk) == (chunk->GetID() == BCHUNK_ANIM_DIRECTORY));
    // Compared with the counts taken before loading, since the lists need not start empty.
    Check(g_loadedAnimBankList.CountElements() == banks);
    Check(g_loadedSkeletonList.CountElements() == skeletons);
    Check(TheAnimDirectory == nullptr && TheAnimCandidateData == nullptr);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    // Puts the kind byte in front of the payload, the reverse of the split made in
    // LLVMFuzzerTestOneInput.
    auto seed = [&](uint8_t kind, const std::vector<uint8_t> &payload) {
        std::vector<uint8_t> bytes(1, kind);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        add(bytes.data(), bytes.size());
    };
    // The payload's image starts 8 bytes in, on the chunk's 16-byte boundary.
    auto imagePayload = [](const std::vector<uint8_t> &image) {
        std::vector<uint8_t> p(8, 0);
        p.insert(p.end(), image.begin(), image.end());
        return p;
    };
    ElfObject::Writer w;
    // A compound with no channels at all, the smallest animation a bank entry can name.
    const uint32_t clip = AnimTest::WriteCompound(w, 7, {}, 5);
    AnimTest::WriteBank(w, "seed", {{"clip", clip}});
    seed(0, imagePayload(w.Build()));
    seed(1, imagePayload(AnimTest::ChainSkeleton(7, 3)));
    std::vector<uint8_t> directory(sizeof(AnimDirectory), 0), candidates(sizeof(CAnimCandidateData), 0);
    // Zeroing everything leaves file name 0 as an empty but terminated string, so only entry 1
    // needs text.
    AnimDirectory d{};
    d.mAnimSceneCount = 1;
    d.mAnimFileLoadInfo.mAnimFileCount = 2;
    std::strcpy(d.mAnimFileLoadInfo.mAnimFileNameTable[1], "NIS\\SCENE.BUN");
    // The same hash is asked for by DoesNISExist and stored in the candidate data below, so the
    // scene can be found from both sides.
    d.mAnimSceneLoadInfo[0] = {bStringHash("IntroNis01"), 1, 0, 1, 1, 1, 1, 3};
    std::memcpy(directory.data(), &d, sizeof(d));
    CAnimCandidateData c{};
    c.mMomentAnimCount = 1;
    c.mMomentAnim[0] = {bStringHash("IntroNis01"), 3};
    std::memcpy(candidates.data(), &c, sizeof(c));
    // Both parts travel as nested chunks in one payload, which the fuzz entry wraps in the
    // directory chunk.
    ChunkWriter cw;
    cw.AddChunk(BCHUNK_ANIM_SCENE_LOAD_DATA, directory);
    cw.AddChunk(BCHUNK_ANIM_CANDIDATE_DATA, candidates);
    seed(2, cw.Bytes());
}

// Music sub-bank files of arbitrary bytes, as a bank track's load hands them
// on: the file (as long as the track's info says) goes to the sound library
// through the bank track, the load ends (bounded) with the sub-bank ready
// or refused, and unloading leaves no bank and no memory behind.
#include "fuzz/support/KeptInputs.hpp"
#include "fuzz/support/SoundStart.hpp"
#include "Host/audio/Audio.hpp"
#include "Nokra/bAllocator.hpp"
#include "Nokra/bMemory.hpp"
#include "path/source/library/cmn/path.hpp"
#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/snd/pathtosnd.hpp"
#include "path/source/library/snd/pathtracksnd.hpp"
#include "snd/source/library/cmn/sndi.hpp"
#include "tools/lib/MusicProjectWriter.hpp"
#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stays in force whatever NDEBUG says, unlike assert, and its argument is evaluated in all builds.
// Calls with side effects, such as the project build, can therefore sit inside it.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Counts the blocks handed out and not yet given back, so that a run can demand a balance of zero
// once the path system has shut down.
class Allocator : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        void *p = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        // Adds one only for a successful allocation; a failed one returns null and leaves the
        // count alone, matching Free, which ignores null in the same way.
        live += p != nullptr;
        return p;
    }
    void Free(void *p, size_t) override {
        live -= p != nullptr;
        bFree(p);
    }
    // The object is a global and must not be destroyed by its users, so both calls report a
    // constant count instead of keeping one.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int live = 0;
};

Allocator gAllocator;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (48u << 10))
        return 0;
    Check(TwStartSoundOnce(0x29000));
    PATH_setallocator(&gAllocator, nullptr);
    PATH_vectortoovur6();
    PATH_vectortosnd();
    // One bank track with one sub-bank of the input's size in whole kilobytes.
    const uint32_t kb = static_cast<uint32_t>((size + 1023) / 1024);
    MusicProject::Project p;
    p.header.Set("projectID", 0).Set("generateID", 1);
    p.tracks.resize(1);
    MusicProject::Fields f;
    f.Set("aramsize", kb).Set("mramsize", 0);
    p.tracks[0].subbanks.push_back(f);
    p.samples.push_back({0, 100});
    std::vector<uint8_t> bytes;
    std::string error;
    Check(MusicProject::Build(p, bytes, error));
    auto *image = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(16)));
    std::memcpy(image, bytes.data(), bytes.size());
    Check(PATH_addmapfile(image) == 0);
    Check(PATH_createstreamtrack(0x11000001, "FUZZ.MUS", 100) == 0);
    PATHI_lock("fuzz", 0x7FFFFFFF);
    // The current state pointer is global, so it is picked under the lock, and again after each
    // relock in the loop below, because a tick has run in between.
    Path::rwstate = Path::rwstates[0];
    PATHTRACK *t = Path::rwstate->track[0];
    Path::IPathTrack *imp = nullptr;
    Check(Path::IPathToSnd::sndimp->CreateBankTrack(&imp, 2) == 0);
    t->trackimp = imp;
    t->ramtrack = 1;
    imp->SetTrackInfo(PATHI_gettrackinfo(0));
    // The file as LoadFile gives it: the track's size, the input's bytes first.
    PATHSUBBANKSTATUS *slot = imp->GetAvailSubBankPtr();
    Check(slot != nullptr);
    slot->subbanknum = 0;
    slot->ready = 0;
    // Even an empty input asks for 4 bytes here. The clearing below covers the kilobytes only, so
    // 1025 input bytes are followed by 1023 zeros.
    slot->filedata = static_cast<char *>(PATHI_memalloc(kb * 1024 + 4));
    Check(slot->filedata != nullptr);
    std::memset(slot->filedata, 0, kb * 1024);
    if (size)
        std::memcpy(slot->filedata, data, size);
    // No file read is started in this test, so the track is marked by hand as loading sub-bank 0.
    t->loadingsubbank = 0;
    t->loadingfile = 1;
    int r = -9999;
    // The value -9999 means not finished yet. The lock is dropped around each tick so that the
    // audio side can advance; a load still pending after 3000 rounds fails the check below.
    for (int i = 0; i < 3000 && r == -9999; ++i) {
        r = PATHI_subbankready(t, 0);
        if (r == -9999) {
            PATHI_unlock();
            Check(Host::Audio::AdvanceTicks(1));
            PATHI_lock("fuzz", 0x7FFFFFFF);
            Path::rwstate = Path::rwstates[0];
        }
    }
    Check(r == 0 || r == -39);
    if (r == 0) {
        Check(imp->GetSubBankPtr(0) && imp->GetSubBankPtr(0)->ready);
        imp->Play(0, 0, 1, 0, 100);
        Check(PATHI_unloadbank(t, 0) >= -8);
    } else {
        Check(imp->GetSubBankPtr(0) == nullptr);
    }
    PATHI_unlock();
    // The order matters: destroy and shut down first, then count, since blocks may be held until
    // then. The map image is freed last, and being taken from bMalloc directly it is not part of
    // the count.
    PATH_destroy(-1);
    Check(PATH_shutdown() == 1);
    Check(gAllocator.live == 0);
    bFree(image);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    SoundBank::BankWriter w;
    const std::vector<int16_t> tone = SoundSynth::Tone(440, 24000, 2400, 8000);
    w.SetPatch(0, SoundBank::Patch{{SoundBank::SpuTimbre(
                      w.AddSample(SoundBank::PART_SPU, SoundBank::EncodeAdpcm(tone)), 2400, 24000, false)}});
    const std::vector<uint8_t> file = MusicProject::SubBankFile(w.Build(), 1);
    add(file.data(), file.size());
    TwAddKeptInputs("music_subbank", add);
}

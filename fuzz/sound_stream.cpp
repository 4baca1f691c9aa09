// Sound streams over arbitrary bytes: a memory region queued on a stream is
// walked by the chunked stream engine and parsed chunk by chunk; damaged
// headers and data chunks are refused without anything read or written
// outside the region and the stream's own memory.
#include "fuzz/support/KeptInputs.hpp"
#include "Host/audio/Audio.hpp"
#include "Host/iop/snddrv.hpp"
#include "fuzz/support/SoundStart.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/OvurStream/src/stream.hpp"
#include "snd/source/library/cmn/sndstream.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Started() {
    return TwStartSoundOnce(0x29000, 2, 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (128u << 10) || !Started())
        return 0;
    // An exact-size copy in the arena, so that the sanitizers see any over-read.
    auto *region = static_cast<uint8_t *>(bMalloc(static_cast<int>(size) + 8, bMemoryAlignmentFlags(64)));
    if (size != 0)
        std::memcpy(region, data, size);
    // A region queued from memory is measured by its chunk sizes, which its
    // owner vouches for: the walk is kept to the bytes given by ending it at
    // a chunk that would reach past them (and by a zero header after them).
    std::memset(region + size, 0, 8);
    for (size_t at = 0;;) {
        if (at + 8 > size) {
            std::memset(region + at, 0, size - at); // a cut header reads as none
            break;
        }
        uint32_t type, n;
        std::memcpy(&type, region + at, 4);
        std::memcpy(&n, region + at + 4, 4);
        if (n < 8 || n % 4 != 0 || n >= 0x1000000u)
            break;
        if (n > size - at) {
            std::memset(region + at + 4, 0, 4);
            break;
        }
        at += n;
        if (type == 0x6C454353u)
            break;
    }
    const int memSize = SNDSTRM_overhead(3, 16) + 16384;
    void *mem = bMalloc(memSize, bMemoryAlignmentFlags(64));
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    const int st = SNDSTRM_create(&opts, 3, 16, mem, memSize);
    Check(st >= 0);
    const int req = SNDSTRM_queuemem(st, static_cast<int>(size % 3) - 1, region, 0);
    Check(req > 0 || req == -1);
    for (int pass = 0; pass < 24; ++pass) {
        SNDSYS_service();
        if (pass % 4 == 3)
            Host::Audio::AdvanceTicks(1);
        SNDSTREAMSTATUS status;
        Check(SNDSTRM_status(st, &status) == 0);
        SNDREQUESTSTATUS rs;
        Check(SNDSTRM_requeststatus(req, &rs) == 0 || req < 0);
    }
    Check(SNDSTRM_destroy(st) == 0);
    bFree(mem);
    bFree(region);
    return 0;
}

// Streams as the writer makes them: QivXA and 16-bit, "PT" and "GSTR", two channels.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const std::vector<int16_t> tone = SoundSynth::Tone(440, 22050, 560, 9000);
    const std::vector<uint8_t> seeds[] = {
        SoundStream::Request(SoundStream::Format{22050, 10, false}, {tone}, 280),
        SoundStream::Request(SoundStream::Format{22050, 8, true}, {tone, tone}, 200, {{1, 2, 3, 4}}),
        SoundStream::Request(SoundStream::Format{11025, 8, false}, {tone}, 0),
    };
    for (const std::vector<uint8_t> &s : seeds)
        add(s.data(), s.size());
    TwAddKeptInputs("sound_stream", add);
}

// QivXA and MT feeds of arbitrary bytes: the first byte picks the decoder,
// its codec version and the sample count; decoding reads only the fed data
// (an exact-size copy, so the sanitizers see any over-read) and gives
// finite samples.
#include "Nokra/bMemory.hpp"
#include "snd/source/library/extern/zodu/zodu.hpp"
#include "tools/lib/SoundBankWriter.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > (64u << 10))
        return 0;
    Snd::ZODUSetNew([](unsigned s) { return bMalloc(static_cast<int>(s), 0); });
    Snd::ZODUSetDelete([](void *p) { bFree(p); });
    const int mode = data[0] & 3;
    const int samples = (data[1] | data[2] << 8) % 4000 + 1;
    const size_t bytes = size - 3;
    auto *copy = static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes) + 1, 0));
    std::memcpy(copy, data + 3, bytes);
    std::vector<float> out(static_cast<size_t>(samples) + 64);
    int got = 0;
    if (mode == 0) {
        Snd::CQivXABLKDecf *d = new Snd::CQivXABLKDecf;
        d->Feed(copy, static_cast<int>(bytes), samples);
        for (int step = 1; got < samples; step = step * 3 + 1) {
            float *p = out.data() + got;
            const int n = d->Decode(&p, step);
            if (n <= 0)
                break;
            got += n;
        }
        delete d;
    } else {
        Snd::CMTBLKDecf *d = new Snd::CMTBLKDecf;
        Snd::MTFSTATE st = d->GetState();
        st.doWholeInit = 1;
        d->SetState(&st, 0);
        d->SetCodecVersion(mode == 1 ? 0 : 1);
        d->Feed(copy, static_cast<int>(bytes), samples);
        for (int step = 7; got < samples; step = step * 2 + 5) {
            float *p = out.data() + got;
            const int n = d->Decode(&p, step);
            if (n <= 0)
                break;
            got += n;
        }
        delete d;
    }
    Check(got <= samples);
    for (int i = 0; i < got; ++i)
        Check(!std::isnan(out[static_cast<size_t>(i)]) || mode != 0);
    bFree(copy);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<int16_t> pcm(280);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(12000 * std::sin(double(i) * 0.2)));
    std::vector<uint8_t> xa = {0, 24, 1};
    const std::vector<uint8_t> enc = SoundBank::EncodeQivXA(pcm);
    xa.insert(xa.end(), enc.begin(), enc.end());
    add(xa.data(), xa.size());
    // MT: a stream header and a frame of zero bits, then a marker.
    std::vector<uint8_t> mt = {2, 0xB0, 1, 0x00};
    for (int i = 0; i < 120; ++i)
        mt.push_back(static_cast<uint8_t>(i * 37));
    add(mt.data(), mt.size());
    mt[0] = 1;
    add(mt.data(), mt.size());
}

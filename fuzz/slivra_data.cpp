// Arbitrary bytes as granular engine data: a bound image's maps and samples
// are read only inside the input, every mapping lands inside the recording,
// and a refused image leaves nothing bound.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "tools/lib/SlivraWriter.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "slivra_data", __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    // An exact copy, so that a read past the input is one past the block.
    std::vector<uint8_t> image(data, data + size);
    SlivraSynthData d;
    if (!d.BindToData(image.empty() ? nullptr : image.data(), static_cast<int>(image.size()))) {
        Check(d.GetSampleRate() == 0 && d.FrequencyToSample(1000.0f) == 0 && d.CyclePeriod(1.0f) == 0.0f);
        return 0;
    }
    const int samples = d.GetSampleCount(), cycles = d.GetCycleCount();
    const float lo = d.GetMinFrequency(), hi = d.GetMaxFrequency();
    for (int k = 0; k <= 16; ++k) {
        const float f = lo + (hi - lo) * static_cast<float>(k) / 16.0f;
        const int s = d.FrequencyToSample(f);
        Check(s >= 0 && s < samples);
        const float c = d.SampleToCycle(s);
        Check(c >= 0.0f && c <= static_cast<float>(cycles));
        const int back = d.CycleToSample(c);
        Check(back >= 0 && back <= samples);
        Check(std::isfinite(d.CyclePeriod(c)) && std::isfinite(d.CyclePeriod(c + 0.5f)));
    }
    short out[96];
    for (int start : {0, samples / 2, samples - 96, samples - 1})
        if (start >= 0) {
            const bool inside = start + 95 < samples;
            Check(d.GetSamples(start, 96, out) == inside);
        }
    Check(!d.GetSamples(samples, 1, out));
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    SoundSynth::EngineSweepSpec spec;
    spec.seconds = 0.3;
    const std::vector<uint8_t> good = SlivraWriter::Write(SlivraWriter::FromEngineSweep(spec, 22050, 8));
    add(good.data(), good.size());
    spec.startRpm = 7000;
    spec.endRpm = 2000;
    spec.cylinders = 8;
    const std::vector<uint8_t> falling = SlivraWriter::Write(SlivraWriter::FromEngineSweep(spec, 11025, 3));
    add(falling.data(), falling.size());
}

// The I/O-processor sound driver's tag buffers over arbitrary bytes: the
// first byte picks the layout the start record promised, the rest is the
// buffer; a buffer that parses names only bytes inside it.
#include "Host/iop/snddrv.hpp"
#include "snd/source/library/ps2/snddrv.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

const Host::Iop::TagBufferLayout kLayouts[] = {{512, 2}, {384, 2}, {256, 2}, {384, 1}, {512, 5}, {256, 6}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 20000)
        return 0;
    const Host::Iop::TagBufferLayout layout = kLayouts[data[0] % (sizeof(kLayouts) / sizeof(kLayouts[0]))];
    std::vector<uint8_t> buffer(data + 1, data + size);
    Host::Iop::TagBufferView view{};
    char problem[160];
    if (!Host::Iop::ParseTagBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), layout, &view,
                                   problem, sizeof(problem)))
        return 0;
    const uint8_t *end = buffer.data() + buffer.size();
    const size_t mix = size_t(layout.mixChannels) * 2 * layout.mixFrames +
                       (layout.mixChannels == 1 ? 2 * layout.mixFrames : 0);
    Check(view.command >= buffer.data() && view.command + 672 <= end);
    Check(view.mix >= buffer.data() && view.mix + mix <= end);
    volatile uint32_t sum = 0;
    for (size_t i = 0; i < 672; ++i)
        sum = sum + view.command[i];
    for (size_t i = 0; i < mix; ++i)
        sum = sum + view.mix[i];
    return 0;
}

// Tag buffers as the library lays them out for the layouts above.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const struct {
        int rate, channels, lfe;
    } layouts[] = {{48000, 2, 0}, {36000, 2, 0}, {24000, 2, 0}, {36000, 1, 0}};
    for (size_t k = 0; k < sizeof(layouts) / sizeof(layouts[0]); ++k) {
        sndgs.sso.set.outputrate = static_cast<uint16_t>(layouts[k].rate);
        sndgs.sso.set.outputchannels = static_cast<uint8_t>(layouts[k].channels);
        sndgs.sso.set.outputlfe = static_cast<uint8_t>(layouts[k].lfe);
        sndgs.sso.set.outputspdifmode = 1;
        sndgs.sso.set.routemaincpufxtoiopcpu = k == 1;
        SNDDRV_resettagbuf();
        std::vector<uint8_t> seed(1 + static_cast<size_t>(snddrv.tagindex));
        seed[0] = static_cast<uint8_t>(k);
        std::memcpy(seed.data() + 1, sndtagbuf, snddrv.tagindex);
        add(seed.data(), seed.size());
    }
}

// A car-motion recording's header over arbitrary bytes, as the recorder
// vets a "CarAnimRec.raw" before playing it: a header it accepts promises
// frames that lie within the bytes, for 1 to 12 cars.
#include "Animation/AnimCarReplay.hpp"
#include "fuzz/support/FuzzCheck.hpp"

#include <cstring>

#define Check(ok) TwFuzzCheckAt((ok), "car_anim_recording", __LINE__)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CarAnimHeader h{};
    if (size)
        std::memcpy(&h, data, size < sizeof h ? size : sizeof h);
    // The file's size: the input's, or one read from it, to reach large counts.
    long fileSize = static_cast<long>(size);
    if (size >= sizeof h + 4) {
        int32_t claimed = 0;
        std::memcpy(&claimed, data + sizeof h, 4);
        if (claimed & 1)
            fileSize = claimed;
    }
    int frames = -1;
    const char *why = AnimCarReplay::CheckHeader(h, fileSize, frames);
    if (why) {
        Check(frames == 0);
        return 0;
    }
    Check(h.remoteCount >= 1 && h.remoteCount <= AnimCarReplay::kMaxCars);
    Check(frames >= 0);
    Check(static_cast<long long>(frames) * h.packageSize * h.remoteCount + h.headerSize <= fileSize);
    return 0;
}

// Stimulus filters and their expressions over arbitrary bytes: whatever the
// counts say, evaluation reads only the bytes it is given and never runs
// past its value stack or the 64 input slots.
#include "eventsys/EventExpression.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    // Exact-size copies, so that the sanitizers see any over-read.
    std::vector<uint8_t> bytes(data, data + size);
    // The image reader hands the filter over on a 4-byte boundary.
    std::vector<uint32_t> aligned((size + 3) / 4);
    if (size)
        std::memcpy(aligned.data(), data, size);
    EventSys::ApplyStimulusFilter(reinterpret_cast<const EventSys::Data::StimulusFilter *>(aligned.data()),
                                  size, 0x7012E4BDu, nullptr, nullptr);
    EventSys::Internal::ExprValType inputs[EventSys::Internal::kFilterInputSlots] = {};
    EventSys::Internal::EvaluateExpression(bytes.data(), size, nullptr, nullptr, inputs);
    return 0;
}

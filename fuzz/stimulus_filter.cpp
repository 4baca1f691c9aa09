// Stimulus filters and their expressions over arbitrary bytes: whatever the
// counts say, evaluation reads only the bytes it is given and never runs
// past its value stack or the 64 input slots.
#include "eventsys/EventExpression.hpp"
#include "tools/lib/SequencerWriter.hpp"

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

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    const uint32_t stim = EventSys::Hash32("stim").Value, go = EventSys::Hash32("go").Value;
    // The stimulus compared with 1.0f, and turned into "go" when equal.
    ExpressionWriter select;
    select.Input(stim).LiteralBits(0x3F800000u).Op(12).LiteralBits(go).Input(stim).Op(18);
    std::vector<uint8_t> f = WriteStimulusFilter({{0, stim, 0, 1, {}}}, select.Bytes());
    add(f.data(), f.size());
    // Arithmetic, a function call and two inputs of one query.
    ExpressionWriter maths;
    maths.Input(stim).Literal(2.0f).Op(5).Func(1, "sqrtf").Input(EventSys::Hash32("speed").Value).Op(16);
    f = WriteStimulusFilter(
        {{0, stim, 0, 1, {}},
         {EventSys::Hash32("GetSpeed").Value, EventSys::Hash32("speed").Value, 1, 2, {1, 2, 3, 4}}},
        maths.Bytes());
    add(f.data(), f.size());
}

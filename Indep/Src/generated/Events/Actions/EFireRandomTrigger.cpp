#include "generated/Events/EFireRandomTrigger.hpp"

#include "Math/SimRandom.hpp"
#include "World/common/WTrigger.hpp"

namespace {

// A seeded generator of its own: the draws of this event must not move the
// simulation's replayable sequence.
SimRandom &RRandom() {
    static SimRandom *generator = [] {
        static SimRandom r;
        r.Reset();
        return &r;
    }();
    return *generator;
}

} // namespace

float EFireRandomTrigger_Draw() {
    return static_cast<float>(RRandom().SimRandom_Generate()) * 100.0f * (1.0f / 65536.0f);
}

void EFireRandomTrigger::OnProcess() {
    float r = EFireRandomTrigger_Draw();
    WTrigger *chosen = nullptr;
    float sum = fChance1;
    if (r <= sum) {
        chosen = fTrigger1;
    } else if (r <= (sum += fChance2)) {
        chosen = fTrigger2;
    } else if (r <= (sum += fChance3)) {
        chosen = fTrigger3;
    } else if (r <= (sum += fChance4)) {
        chosen = fTrigger4;
    }
    if (chosen)
        chosen->FireEvents(fhSimable);
}

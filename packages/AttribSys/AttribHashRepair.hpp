#pragma once
// The removal repair shared by both table kinds. T gives: Size(), Max(i),
// SetMax(i, v), Valid(i), SlotHome(i), Move(from, to), Worst(), SetWorst(v),
// and WorstHeldElsewhere(): true when it knows another slot still has the
// worst search length (so the table need not be scanned for it).

#include <cstdint>

namespace Attrib::HashRepair {

constexpr uint32_t kNone = 0xFFFFFFFFu;

template <class T> uint32_t Step(T &t, uint32_t h, uint32_t hole) {
    const uint32_t size = t.Size();
    if (h == hole && t.Max(h) == 0) {
        // Find another chain that reaches over the hole.
        uint32_t d = t.Worst();
        if (d >= size)
            d = size - 1;
        uint32_t i = (hole + size - d) % size;
        while (d > t.Max(i)) {
            --d;
            i = (i + 1) % size;
        }
        if (d == 0)
            return kNone;
        h = i;
    }
    const uint32_t len = t.Max(h);
    const uint32_t last = (h + len) % size;
    if (last != hole && t.Valid(last))
        t.Move(last, hole);
    uint32_t newMax = 0;
    for (uint32_t i = 1; i < len; ++i) {
        uint32_t s = (h + i) % size;
        if (t.Valid(s) && t.SlotHome(s) == h)
            newMax = i;
    }
    t.SetMax(h, newMax);
    if (len == t.Worst() && t.Max(hole) < len && newMax < len && !t.WorstHeldElsewhere()) {
        uint32_t worst = 0;
        for (uint32_t i = 0; i < size && worst < len; ++i)
            if (t.Max(i) > worst)
                worst = t.Max(i);
        t.SetWorst(worst);
    }
    return last;
}

// Runs the repair from a freshly emptied hole until nothing moves.
template <class T> void AfterRemove(T &t, uint32_t home, uint32_t hole) {
    uint32_t r = Step(t, home, hole);
    // Every move brings an entry closer to its home, so this ends; the bound
    // only guards against a table whose lengths were damaged.
    uint32_t guard = t.Size() * 4 + 8;
    while (r < t.Size() && guard-- > 0)
        r = Step(t, r, r);
}

} // namespace Attrib::HashRepair

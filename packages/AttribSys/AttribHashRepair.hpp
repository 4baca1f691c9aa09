#pragma once
// The removal repair shared by both table kinds. T gives: Size(), Max(i),
// SetMax(i, v), Valid(i), SlotHome(i), Move(from, to), Worst(), SetWorst(v),
// WorstHeldElsewhere(): true when it knows another slot still has the worst
// search length, and LargestMax(len): the largest search length of any slot
// (ScanLargestMax, or what the table knows without scanning).

#include <cstdint>

namespace Attrib::HashRepair {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The largest search length of any slot; the scan stops once it reaches len.
template <class T> uint32_t ScanLargestMax(const T &t, uint32_t len) {
    uint32_t worst = 0;
    for (uint32_t i = 0, size = t.Size(); i < size && worst < len; ++i)
        if (t.Max(i) > worst)
            worst = t.Max(i);
    return worst;
}

// Slot i + d of a table of size slots, for i < size and d <= size.
inline uint32_t Wrap(uint32_t i, uint32_t d, uint32_t size) {
    uint32_t s = i + d;
    return s >= size ? s - size : s;
}

template <class T> uint32_t Step(T &t, uint32_t h, uint32_t hole) {
    const uint32_t size = t.Size();
    if (h == hole && t.Max(h) == 0) {
        // Find another chain that reaches over the hole: the farthest home
        // back, at most the worst collision away, whose search length
        // reaches it. No chain spans an empty slot (insertion fills from
        // the home on, and every repair refills what a chain covers), so
        // the homes lie in the run of full slots before the hole.
        uint32_t most = t.Worst();
        if (most >= size)
            most = size - 1;
        uint32_t found = 0;
        for (uint32_t d = 1, i = hole; d <= most; ++d) {
            i = i ? i - 1 : size - 1;
            if (!t.Valid(i))
                break;
            if (t.Max(i) >= d)
                found = d;
        }
        if (found == 0)
            return kNone;
        h = Wrap(hole, size - found, size);
    }
    const uint32_t len = t.Max(h);
    const uint32_t last = Wrap(h, len % size, size);
    if (last != hole && t.Valid(last))
        t.Move(last, hole);
    uint32_t newMax = 0;
    for (uint32_t i = 1, s = Wrap(h, 1 % size, size); i < len; ++i, s = Wrap(s, 1, size))
        if (t.Valid(s) && t.SlotHome(s) == h)
            newMax = i;
    t.SetMax(h, newMax);
    if (len == t.Worst() && t.Max(hole) < len && newMax < len && !t.WorstHeldElsewhere())
        t.SetWorst(t.LargestMax(len));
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

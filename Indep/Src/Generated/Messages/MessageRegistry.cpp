/*
 * Finds a message's definition by the hash of its name. The definitions are listed in a constant
 * array; the first lookup sorts them by hash and lays them out as a breadth-first search tree,
 * which later lookups share. Keys and definitions lie in parallel arrays, so the index found in
 * one is valid in the other.
 */
#include "Generated/Messages/MessageRegistry.hpp"

#include <algorithm>
#include <array>

#include "eventsys/BTree.hpp"

namespace Zodeze {
namespace Registry {
namespace {

// Hashes the same name that the message class hashes for its kKind, so the two values agree.
#define TW_MESSAGE_DEF(name)                                                                                 \
    MessageDef {                                                                                             \
        EventSys::Hash32(#name).Value, #name, 0, nullptr, 0, nullptr, 0                                      \
    }

// A message not listed here is unknown to LookupMessage; the order is free, as the table is sorted
// later.
constexpr MessageDef kDefs[] = {
    TW_MESSAGE_DEF(MAudioReflection),   TW_MESSAGE_DEF(MCommandRacerStart),
    TW_MESSAGE_DEF(MDriverNISComplete), TW_MESSAGE_DEF(MGamePlayMoment),
    TW_MESSAGE_DEF(MHideHUD),           TW_MESSAGE_DEF(MICECarAttach),
    TW_MESSAGE_DEF(MNotifyEngineBlown), TW_MESSAGE_DEF(MNotifyEscaped),
    TW_MESSAGE_DEF(MNotifyExitMatchup), TW_MESSAGE_DEF(MNotifyHudLoaded),
    TW_MESSAGE_DEF(MNotifySurfaceFX),   TW_MESSAGE_DEF(MNotifyVehicleDestroyed),
    TW_MESSAGE_DEF(MRestartRace),       TW_MESSAGE_DEF(MSetTrafficSpeed),
    TW_MESSAGE_DEF(MShowHUD),
};
constexpr unsigned kCount = sizeof(kDefs) / sizeof(kDefs[0]);

#undef TW_MESSAGE_DEF

struct Table {
    std::array<uint32_t, kCount> keys;
    std::array<const MessageDef *, kCount> defs;
};

// Lays sorted entries out breadth-first: entry k's subtree is the range it roots.
void Fill(Table &t, const std::array<const MessageDef *, kCount> &sorted, unsigned k, unsigned lo,
          unsigned hi) {
    // An empty range ends the recursion below the leaves.
    if (k >= kCount || lo >= hi)
        return;
    // Left subtree size of a complete tree of n nodes.
    unsigned n = hi - lo, h = 0;
    while ((2u << h) <= n)
        ++h;
    // All levels but the last are full, and the last fills from the left. With n = 6, h is 2 and
    // half is 2, so left = 1 + min(3, 2) = 3, which leaves two nodes on the right.
    unsigned left = 0;
    if (h > 0) {
        unsigned half = 1u << (h - 1);
        left = (half - 1) + std::min(n - ((1u << h) - 1), half);
    }
    unsigned mid = lo + left;
    t.keys[k] = sorted[mid]->Kind;
    t.defs[k] = sorted[mid];
    // The children of entry k sit at 2k + 1 and 2k + 2, with smaller kinds on the left and larger
    // ones on the right.
    Fill(t, sorted, 2 * k + 1, lo, mid);
    Fill(t, sorted, 2 * k + 2, mid + 1, hi);
}

const Table &GetTable() {
    static const Table table = [] {
        std::array<const MessageDef *, kCount> sorted{};
        for (unsigned i = 0; i < kCount; ++i)
            sorted[i] = &kDefs[i];
        // Fill takes the middle entries as roots, so the order by kind must be in place before it
        // runs.
        std::sort(sorted.begin(), sorted.end(),
                  [](const MessageDef *a, const MessageDef *b) { return a->Kind < b->Kind; });
        Table t{};
        Fill(t, sorted, 0, 0, kCount);
        return t;
    }();
    return table;
}

} // namespace

const MessageDef *LookupMessage(EventSys::Hash32 kind) {
    const Table &t = GetTable();
    unsigned i = EventSys::BTree::Search(kCount, t.keys.data(), kind.Value);
    // An index of kCount or more means that the kind was not found.
    return i < kCount ? t.defs[i] : nullptr;
}

} // namespace Registry
} // namespace Zodeze

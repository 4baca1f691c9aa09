#include "AttribSys/AttribHashMap.hpp"

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribHashRepair.hpp"
#include "AttribSys/AttribSys.hpp"

namespace Attrib {

namespace {

struct NodeRepair {
    HashMap &m;
    TableDivisor mDiv{m.mTableSize};
    uint32_t Size() const { return m.mTableSize; }
    uint32_t Max(uint32_t i) const { return m.mTable[i].mMax; }
    void SetMax(uint32_t i, uint32_t v) { m.mTable[i].mMax = static_cast<uint8_t>(v); }
    bool Valid(uint32_t i) const { return m.mTable[i].IsValid(); }
    uint32_t SlotHome(uint32_t i) const { return mDiv.Mod(RotateKey(m.mTable[i].mKey, m.mKeyShift)); }
    void Move(uint32_t from, uint32_t to) {
        Node &s = m.mTable[from];
        Node &d = m.mTable[to];
        d.mKey = s.mKey;
        d.mValue = s.mValue;
        d.mTypeIndex = s.mTypeIndex;
        d.mFlags = s.mFlags;
        s.Clear();
    }
    uint32_t Worst() const { return m.mWorstCollision; }
    void SetWorst(uint32_t v) { m.mWorstCollision = static_cast<uint8_t>(v); }
    // A collection's own table is short: a scan finds the worst length.
    bool WorstHeldElsewhere() const { return false; }
    uint32_t LargestMax(uint32_t len) const { return HashRepair::ScanLargestMax(*this, len); }
};

} // namespace

Node *HashMap::AllocNodes(uint32_t n) {
    Node *nodes = static_cast<Node *>(AttribAlloc::Allocate(n * sizeof(Node), "Attrib::HashMap"));
    if (!nodes)
        return nullptr;
    AllocationAccounting(n * sizeof(Node), true);
    for (uint32_t i = 0; i < n; ++i) {
        nodes[i].Clear();
        nodes[i].mMax = 0;
    }
    return nodes;
}

void HashMap::FreeNodes(Node *nodes, uint32_t n) {
    // Nodes in a collection block go back with the block.
    if (!nodes || CollectionBlock::Holds(nodes))
        return;
    AllocationAccounting(n * sizeof(Node), false);
    AttribAlloc::Free(nodes, n * sizeof(Node), "Attrib::HashMap");
}

uint32_t HashMap::FindIndex(Key key) const {
    if (mNumEntries == 0 || mTableSize == 0 || key == 0)
        return mTableSize;
    uint32_t s = Home(key);
    uint32_t len = mTable[s].mMax;
    for (uint32_t i = 0; i <= len; ++i) {
        const Node &n = mTable[s];
        if (n.IsValid() && n.mKey == key)
            return s;
        if (++s == mTableSize)
            s = 0;
    }
    return mTableSize;
}

uint32_t HashMap::PreFlightAdd(Key key, uint32_t home, uint32_t *distance) const {
    uint32_t d = 0;
    for (uint32_t s = home; d < mTableSize; ++d, s = s + 1 == mTableSize ? 0 : s + 1) {
        const Node &n = mTable[s];
        if (!n.IsValid()) {
            // The search length is kept in 8 bits.
            if (d > 0xFF)
                return HashRepair::kNone;
            *distance = d;
            return s;
        }
        if (n.mKey == key)
            return HashRepair::kNone;
    }
    return HashRepair::kNone;
}

bool HashMap::Add(Key key, uint32_t word, uint16_t typeIndex, uint8_t flags) {
    uint32_t home = 0;
    TableDivisor div;
    return AddSlot(key, word, typeIndex, flags, home, div) != HashRepair::kNone;
}

uint32_t HashMap::AddSlotGrowing(Key key, uint32_t word, uint16_t typeIndex, uint8_t flags, uint32_t &home,
                                 TableDivisor &div) {
    if (key == 0)
        return HashRepair::kNone;
    if (mNumEntries >= mTableSize) {
        uint32_t n = GrowHashTableSize(mTableSize);
        if (n > kMaxHashTableSize)
            n = kMaxHashTableSize;
        if (n <= mTableSize || !RebuildTable(n))
            return HashRepair::kNone;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (div.mDivisor != mTableSize)
            div.Set(mTableSize);
        home = div.Mod(RotateKey(key, mKeyShift));
        uint32_t distance = 0;
        uint32_t slot = PreFlightAdd(key, home, &distance);
        if (slot != HashRepair::kNone) {
            WriteNode(slot, key, word, typeIndex, flags);
            PostFlightAdd(home, distance);
            return slot;
        }
        if (FindIndex(key) < mTableSize)
            return HashRepair::kNone;
        // A chain too long for its search length: spread the table out.
        uint32_t n = GrowHashTableSize(mTableSize);
        if (n > kMaxHashTableSize || !RebuildTable(n))
            return HashRepair::kNone;
    }
    return HashRepair::kNone;
}

void HashMap::UseNodes(Node *nodes, uint32_t n) {
    // Each empty node points at itself: one arena offset, stepped.
    uint32_t self = n ? bArenaOffset(nodes) : 0;
    const uint32_t step = self ? sizeof(Node) : 0;
    for (uint32_t i = 0; i < n; ++i, self += step) {
        Node empty;
        empty.mKey = 0;
        empty.mValue = self;
        empty.mTypeIndex = 0;
        empty.mMax = 0;
        empty.mFlags = 0;
        nodes[i] = empty;
    }
    mTable = n ? nodes : nullptr;
    mTableSize = static_cast<uint16_t>(n);
    mNumEntries = 0;
    mWorstCollision = 0;
}

bool HashMap::Transfer(Node *node) {
    if (!node || !node->IsValid())
        return false;
    if (!Add(node->mKey, node->mValue, node->mTypeIndex, node->mFlags))
        return false;
    node->Clear();
    return true;
}

bool HashMap::RebuildTable(uint32_t n) {
    if (n == 0)
        return true;
    if (n > kMaxHashTableSize || n < mNumEntries)
        return false;
    for (;;) {
        Node *nodes = AllocNodes(n);
        if (!nodes)
            return false;
        Node *old = mTable;
        uint32_t oldSize = mTableSize;
        mTable = nodes;
        mTableSize = static_cast<uint16_t>(n);
        mNumEntries = 0;
        mWorstCollision = 0;
        bool ok = true;
        for (uint32_t i = 0; i < oldSize && ok; ++i) {
            const Node &o = old[i];
            if (!o.IsValid())
                continue;
            uint32_t home = Home(o.mKey);
            uint32_t distance = 0;
            uint32_t slot = PreFlightAdd(o.mKey, home, &distance);
            if (slot == HashRepair::kNone) {
                ok = false;
                break;
            }
            WriteNode(slot, o.mKey, o.mValue, o.mTypeIndex, o.mFlags);
            PostFlightAdd(home, distance);
        }
        if (ok) {
            FreeNodes(old, oldSize);
            return true;
        }
        // Could not place every entry at this size: keep the old table and
        // try a larger one.
        FreeNodes(nodes, n);
        mTable = old;
        mTableSize = static_cast<uint16_t>(oldSize);
        mNumEntries = 0;
        mWorstCollision = 0;
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].IsValid()) {
                ++mNumEntries;
                if (old[i].mMax > mWorstCollision)
                    mWorstCollision = old[i].mMax;
            }
        uint32_t next = GrowHashTableSize(n);
        if (next > kMaxHashTableSize)
            return false;
        n = next;
    }
}

bool HashMap::Remove(Key key) {
    uint32_t hole = FindIndex(key);
    if (hole >= mTableSize)
        return false;
    mTable[hole].Clear();
    --mNumEntries;
    NodeRepair r{*this};
    HashRepair::AfterRemove(r, Home(key), hole);
    return true;
}

uint32_t HashMap::UpdateSearchLength(uint32_t home, uint32_t hole) {
    NodeRepair r{*this};
    return HashRepair::Step(r, home, hole);
}

Key HashMap::GetNextKeyAfterIndex(int32_t i) const {
    for (uint32_t s = static_cast<uint32_t>(i + 1); s < mTableSize; ++s)
        if (mTable[s].IsValid())
            return mTable[s].mKey;
    return 0;
}

Key HashMap::NextKey(Key key) const {
    uint32_t i = FindIndex(key);
    if (i >= mTableSize)
        return 0;
    return GetNextKeyAfterIndex(static_cast<int32_t>(i));
}

void HashMap::FreeStorage() {
    FreeNodes(mTable, mTableSize);
    mTable = nullptr;
    mTableSize = 0;
    mNumEntries = 0;
    mWorstCollision = 0;
}

} // namespace Attrib

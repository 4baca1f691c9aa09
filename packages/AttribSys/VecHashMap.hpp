#pragma once
// Keyed table of objects (classes of the database, collections of a class).
// Nodes are 12 bytes: the object is held as a 32-bit arena offset.

#include "AttribSys/AttribHashMap.hpp"
#include "AttribSys/AttribHashRepair.hpp"

#include <cstdint>
#include <cstring>

template <class KeyT, class T, class Policy, bool Owns, uint32_t WorstLimit> class VecHashMap {
public:
    struct Node {
        KeyT mKey;
        bPtr32<T> mPtr;
        uint32_t mMax;
        bool IsValid() const { return mKey != 0; }
        void Clear() {
            mKey = 0;
            mPtr.Offset = bArenaOffset(this);
        }
    };
    static_assert(sizeof(Node) == 12);

    Node *mTable = nullptr;
    uint16_t mTableSize = 0;
    uint16_t mNumEntries = 0;
    uint16_t mFixedAlloc = 0;
    uint16_t mWorstCollision = 0;
    // Slots by search length, 1 up to the limit (the last bucket counts
    // every longer one), so a removal that shortens the worst chain finds
    // the new worst collision without scanning the table.
    static constexpr uint32_t kLengthBuckets = (WorstLimit < 126 ? WorstLimit : 126) + 2;
    uint16_t mLengths[kLengthBuckets] = {};
    // Homes by multiplication: kept at the table's size.
    Attrib::TableDivisor mDiv;

    VecHashMap() = default;
    VecHashMap(const VecHashMap &) = delete;
    VecHashMap &operator=(const VecHashMap &) = delete;
    ~VecHashMap() { Destroy(); }

    static constexpr uint32_t GetTableNodeSize() { return sizeof(Node); }

    uint32_t Home(KeyT key) const { return mDiv.Mod(static_cast<uint32_t>(key)); }

    uint32_t FindIndex(KeyT key) const {
        if (mNumEntries == 0 || mTableSize == 0 || key == 0)
            return mTableSize;
        uint32_t s = Home(key);
        uint32_t len = mTable[s].mMax;
        for (uint32_t i = 0; i <= len && i < mTableSize; ++i) {
            if (mTable[s].IsValid() && mTable[s].mKey == key)
                return s;
            if (++s == mTableSize)
                s = 0;
        }
        return mTableSize;
    }

    T *Find(KeyT key) const {
        uint32_t i = FindIndex(key);
        return i < mTableSize ? mTable[i].mPtr.get() : nullptr;
    }

    // False when the key is present (nothing inserted) or no room was made.
    bool Add(KeyT key, T *object) {
        if (key == 0)
            return false;
        if (mNumEntries >= mTableSize) {
            uint32_t n = Attrib::GrowHashTableSize(mTableSize);
            if (n > Attrib::kMaxHashTableSize || !Rebuild(n))
                return false;
        }
        bPtr32<T> ptr;
        ptr.set(object);
        if (!Insert(key, ptr))
            return false;
        if (mWorstCollision > WorstLimit) {
            uint32_t n = Attrib::GrowHashTableSize(mTableSize);
            while (n <= Attrib::kMaxHashTableSize && !RebuildExact(n))
                ++n;
        }
        return true;
    }

    // Add for a key not in the table yet: a key present is refused without
    // the growth a full table would take first.
    bool AddAbsent(KeyT key, T *object) {
        if (mNumEntries >= mTableSize && FindIndex(key) < mTableSize)
            return false;
        return Add(key, object);
    }

    bool Remove(KeyT key) {
        uint32_t hole = FindIndex(key);
        if (hole >= mTableSize)
            return false;
        mTable[hole].Clear();
        --mNumEntries;
        Repair r{*this};
        Attrib::HashRepair::AfterRemove(r, Home(key), hole);
        return true;
    }

    // Rebuilds at n slots, more while the worst collision exceeds the limit.
    bool RebuildTable(uint32_t n) { return Rebuild(n); }

    bool Reserve(uint32_t n) {
        if (n == 0 && mNumEntries == 0) {
            if (!mFixedAlloc)
                FreeNodes(mTable, mTableSize);
            mTable = nullptr;
            SetTableSize(0);
            mFixedAlloc = 0;
            mWorstCollision = 0;
            ClearLengths();
            return true;
        }
        return Rebuild(n);
    }

    // The table takes bytes / 12 nodes in the caller's buffer (or its own
    // storage when there is none).
    bool SetTableBuffer(void *buffer, uint32_t bytes) {
        uint32_t n = bytes / sizeof(Node);
        if (n > Attrib::kMaxHashTableSize || n < mNumEntries)
            return false;
        Node *nodes = nullptr;
        if (buffer)
            nodes = static_cast<Node *>(buffer);
        else if (n)
            nodes = AllocNodes(n);
        if (n && !nodes)
            return false;
        ClearNodes(nodes, n);
        Node *old = mTable;
        uint32_t oldSize = mTableSize;
        bool oldFixed = mFixedAlloc != 0;
        mTable = nodes;
        SetTableSize(n);
        mFixedAlloc = buffer ? 1 : 0;
        mNumEntries = 0;
        mWorstCollision = 0;
        ClearLengths();
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].IsValid())
                Insert(old[i].mKey, old[i].mPtr);
        if (!oldFixed)
            FreeNodes(old, oldSize);
        return true;
    }

    KeyT GetNextKeyAfterIndex(int32_t i) const {
        for (uint32_t s = static_cast<uint32_t>(i + 1); s < mTableSize; ++s)
            if (mTable[s].IsValid())
                return mTable[s].mKey;
        return 0;
    }
    KeyT FirstKey() const { return GetNextKeyAfterIndex(-1); }
    KeyT NextKey(KeyT key) const {
        uint32_t i = FindIndex(key);
        return i < mTableSize ? GetNextKeyAfterIndex(static_cast<int32_t>(i)) : 0;
    }
    uint32_t Size() const { return mNumEntries; }

    void Destroy() {
        if constexpr (Owns) {
            // Deleting an object may take it out of this table.
            for (uint32_t i = 0; i < mTableSize; ++i) {
                while (mTable && i < mTableSize && mTable[i].IsValid()) {
                    T *obj = mTable[i].mPtr.get();
                    KeyT key = mTable[i].mKey;
                    Remove(key);
                    if (obj)
                        Policy::DeleteObject(obj);
                }
            }
        }
        if (!mFixedAlloc)
            FreeNodes(mTable, mTableSize);
        mTable = nullptr;
        SetTableSize(0);
        mNumEntries = 0;
        mFixedAlloc = 0;
        mWorstCollision = 0;
        ClearLengths();
    }

private:
    void SetTableSize(uint32_t n) {
        mTableSize = static_cast<uint16_t>(n);
        mDiv.Set(n);
    }

    struct Repair {
        VecHashMap &m;
        uint32_t Size() const { return m.mTableSize; }
        uint32_t Max(uint32_t i) const { return m.mTable[i].mMax; }
        void SetMax(uint32_t i, uint32_t v) { m.SetMax(i, v); }
        bool Valid(uint32_t i) const { return m.mTable[i].IsValid(); }
        uint32_t SlotHome(uint32_t i) const { return m.Home(m.mTable[i].mKey); }
        void Move(uint32_t from, uint32_t to) {
            m.mTable[to].mKey = m.mTable[from].mKey;
            m.mTable[to].mPtr = m.mTable[from].mPtr;
            m.mTable[from].Clear();
        }
        uint32_t Worst() const { return m.mWorstCollision; }
        void SetWorst(uint32_t v) { m.mWorstCollision = static_cast<uint16_t>(v); }
        bool WorstHeldElsewhere() const {
            uint32_t w = m.mWorstCollision;
            return w > 0 && w < kLengthBuckets - 1 && m.mLengths[w] > 0;
        }
        // The largest search length of any slot, from the counts unless a
        // chain is longer than they tell apart.
        uint32_t LargestMax(uint32_t len) const {
            if (m.mLengths[kLengthBuckets - 1])
                return Attrib::HashRepair::ScanLargestMax(*this, len);
            for (uint32_t b = kLengthBuckets - 2; b > 0; --b)
                if (m.mLengths[b])
                    return b;
            return 0;
        }
    };

    static uint32_t Bucket(uint32_t v) { return v < kLengthBuckets - 1 ? v : kLengthBuckets - 1; }
    void ClearLengths() {
        for (uint16_t &n : mLengths)
            n = 0;
    }

    // Every change of a slot's search length goes through here.
    void SetMax(uint32_t i, uint32_t v) {
        uint32_t old = mTable[i].mMax;
        mTable[i].mMax = v;
        if (old)
            --mLengths[Bucket(old)];
        if (v)
            ++mLengths[Bucket(v)];
        if (v > mWorstCollision)
            mWorstCollision = static_cast<uint16_t>(v);
    }

    // Empty nodes point at themselves: one arena offset, stepped.
    static void ClearNodes(Node *nodes, uint32_t n) {
        uint32_t self = n ? bArenaOffset(nodes) : 0;
        const uint32_t step = self ? sizeof(Node) : 0;
        for (uint32_t i = 0; i < n; ++i, self += step)
            nodes[i] = Node{0, bPtr32<T>{self}, 0};
    }

    static Node *AllocNodes(uint32_t n) {
        if (n == 0)
            return nullptr;
        return static_cast<Node *>(Policy::Allocate(n * sizeof(Node)));
    }
    static void FreeNodes(Node *nodes, uint32_t n) {
        if (nodes)
            Policy::Free(nodes, n * sizeof(Node));
    }

    bool Insert(KeyT key, bPtr32<T> object) {
        if (mTableSize == 0)
            return false;
        uint32_t home = Home(key);
        uint32_t s = home;
        for (uint32_t d = 0; d < mTableSize; ++d, s = s + 1 == mTableSize ? 0 : s + 1) {
            Node &n = mTable[s];
            if (!n.IsValid()) {
                n.mKey = key;
                n.mPtr = object;
                if (d > mTable[home].mMax)
                    SetMax(home, d);
                ++mNumEntries;
                return true;
            }
            if (n.mKey == key)
                return false;
        }
        return false;
    }

    // Re-inserts everything at exactly n slots; false (table unchanged) when
    // the result would break the worst-collision limit or storage failed.
    bool RebuildExact(uint32_t n) {
        if (n < mNumEntries || n > Attrib::kMaxHashTableSize)
            return false;
        Node *nodes = AllocNodes(n);
        if (n && !nodes)
            return false;
        ClearNodes(nodes, n);
        Node *old = mTable;
        uint32_t oldSize = mTableSize;
        uint16_t oldEntries = mNumEntries, oldWorst = mWorstCollision;
        uint16_t oldLengths[kLengthBuckets];
        std::memcpy(oldLengths, mLengths, sizeof(mLengths));
        mTable = nodes;
        SetTableSize(n);
        mNumEntries = 0;
        mWorstCollision = 0;
        ClearLengths();
        // Past the limit the new table is given up, so it need not be finished.
        const bool limited = n < Attrib::kMaxHashTableSize;
        for (uint32_t i = 0; i < oldSize && !(limited && mWorstCollision > WorstLimit); ++i)
            if (old[i].IsValid())
                Insert(old[i].mKey, old[i].mPtr);
        if (mWorstCollision > WorstLimit && limited) {
            FreeNodes(nodes, n);
            mTable = old;
            SetTableSize(oldSize);
            mNumEntries = oldEntries;
            mWorstCollision = oldWorst;
            std::memcpy(mLengths, oldLengths, sizeof(mLengths));
            return false;
        }
        if (!mFixedAlloc)
            FreeNodes(old, oldSize);
        mFixedAlloc = 0;
        return true;
    }

    bool Rebuild(uint32_t n) {
        if (n == 0)
            return true;
        if (n < mNumEntries)
            n = mNumEntries;
        for (; n <= Attrib::kMaxHashTableSize; ++n)
            if (RebuildExact(n))
                return true;
        return false;
    }
};

#pragma once
// Keyed table of objects (classes of the database, collections of a class).
// Nodes are 12 bytes: the object is held as a 32-bit arena offset.

#include "AttribSys/AttribHashMap.hpp"
#include "AttribSys/AttribHashRepair.hpp"

#include <cstdint>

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
    // Slots whose search length is the worst collision (when that is above
    // 0), so a removal only scans the table when the last of them shrinks.
    uint16_t mWorstCount = 0;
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
        if (!Insert(key, object))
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
            mWorstCount = 0;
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
        for (uint32_t i = 0; i < n; ++i) {
            nodes[i].Clear();
            nodes[i].mMax = 0;
        }
        Node *old = mTable;
        uint32_t oldSize = mTableSize;
        bool oldFixed = mFixedAlloc != 0;
        mTable = nodes;
        SetTableSize(n);
        mFixedAlloc = buffer ? 1 : 0;
        mNumEntries = 0;
        mWorstCollision = 0;
        mWorstCount = 0;
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].IsValid())
                Insert(old[i].mKey, old[i].mPtr.get());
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
        mWorstCount = 0;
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
        void SetWorst(uint32_t v) {
            m.mWorstCollision = static_cast<uint16_t>(v);
            m.mWorstCount = 0;
            if (v)
                for (uint32_t i = 0; i < m.mTableSize; ++i)
                    m.mWorstCount += m.mTable[i].mMax == v;
        }
        bool WorstHeldElsewhere() const { return m.mWorstCollision > 0 && m.mWorstCount > 0; }
    };

    // Every change of a slot's search length goes through here.
    void SetMax(uint32_t i, uint32_t v) {
        uint32_t old = mTable[i].mMax;
        mTable[i].mMax = v;
        if (v > mWorstCollision) {
            mWorstCollision = static_cast<uint16_t>(v);
            mWorstCount = 1;
            return;
        }
        if (mWorstCollision == 0)
            return;
        if (old == mWorstCollision)
            --mWorstCount;
        if (v == mWorstCollision)
            ++mWorstCount;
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

    bool Insert(KeyT key, T *object) {
        if (mTableSize == 0)
            return false;
        uint32_t home = Home(key);
        uint32_t s = home;
        for (uint32_t d = 0; d < mTableSize; ++d, s = s + 1 == mTableSize ? 0 : s + 1) {
            Node &n = mTable[s];
            if (!n.IsValid()) {
                n.mKey = key;
                n.mPtr.set(object);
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
        for (uint32_t i = 0; i < n; ++i) {
            nodes[i].Clear();
            nodes[i].mMax = 0;
        }
        Node *old = mTable;
        uint32_t oldSize = mTableSize;
        uint16_t oldEntries = mNumEntries, oldWorst = mWorstCollision, oldCount = mWorstCount;
        mTable = nodes;
        SetTableSize(n);
        mNumEntries = 0;
        mWorstCollision = 0;
        mWorstCount = 0;
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].IsValid())
                Insert(old[i].mKey, old[i].mPtr.get());
        if (mWorstCollision > WorstLimit && n < Attrib::kMaxHashTableSize) {
            FreeNodes(nodes, n);
            mTable = old;
            SetTableSize(oldSize);
            mNumEntries = oldEntries;
            mWorstCollision = oldWorst;
            mWorstCount = oldCount;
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

#pragma once
// Open-addressed tables with linear probing. Each slot keeps the search
// length of the keys whose home it is, so a lookup probes exactly that many
// slots; removal pulls entries back into the hole instead of leaving
// tombstones.

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bPtr32.hpp"

#include <cstdint>

namespace Attrib {

class Array;

// Next table size: about 1.25 times, rounded to a multiple of 4.
constexpr uint32_t GrowHashTableSize(uint32_t s) {
    return s == 0 ? 1 : ((s * 20) / 16 + 3) & ~3u;
}
constexpr uint32_t AdjustHashTableSize(uint32_t s) {
    return s;
}

constexpr uint32_t kMaxHashTableSize = 0xFFFF;

// x % d by one multiplication with a precomputed inverse, exact for every
// 32-bit x and d > 0: for the many homes asked of one table.
struct TableDivisor {
    uint64_t mInverse = 0;
    uint32_t mDivisor = 0;

    TableDivisor() = default;
    explicit TableDivisor(uint32_t d) { Set(d); }
    void Set(uint32_t d) {
        mDivisor = d;
        mInverse = d ? ~uint64_t(0) / d + 1 : 0;
    }
    uint32_t Mod(uint32_t x) const {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(mInverse * x) * mDivisor) >> 64);
    }
};

constexpr inline uint32_t RotateKey(uint32_t key, uint32_t shift) {
    shift &= 31;
    return shift ? (key << shift) | (key >> (32 - shift)) : key;
}

struct Node {
    enum : uint8_t {
        kValid = 0x80,
        kByValue = 0x40,
        kStatic = 0x20,
        kLaidOut = 0x10,
        kArray = 0x02,
        kRequiresRelease = 0x01,
    };

    Key mKey;
    union {
        bPtr32<void> mPtr;
        bPtr32<Array> mArray;
        uint32_t mValue;
        uint32_t mOffset;
    };
    uint16_t mTypeIndex;
    uint8_t mMax;
    uint8_t mFlags;

    bool IsValid() const { return (mFlags & kValid) != 0; }
    bool IsByValue() const { return (mFlags & kByValue) != 0; }
    bool IsStatic() const { return (mFlags & kStatic) != 0; }
    bool IsLaidOut() const { return (mFlags & kLaidOut) != 0; }
    bool IsArray() const { return (mFlags & kArray) != 0; }
    bool RequiresRelease() const { return (mFlags & kRequiresRelease) != 0; }
    // The 32-bit data word, whatever it means.
    uint32_t GetWord() const { return mValue; }
    void SetWord(uint32_t w) { mValue = w; }
    // Empties the entry; the slot's search length stays.
    void Clear() {
        mKey = 0;
        mValue = bArenaOffset(this);
        mTypeIndex = 0;
        mFlags = 0;
    }
};
static_assert(sizeof(Node) == 12);

class HashMap {
public:
    Node *mTable;
    uint16_t mTableSize;
    uint16_t mNumEntries;
    uint16_t mRefCount;
    uint8_t mWorstCollision;
    uint8_t mKeyShift;

    void Init(uint8_t keyShift) {
        mTable = nullptr;
        mTableSize = 0;
        mNumEntries = 0;
        mRefCount = 0;
        mWorstCollision = 0;
        mKeyShift = keyShift;
    }

    uint32_t Home(Key key) const { return RotateKey(key, mKeyShift) % mTableSize; }
    uint32_t FindIndex(Key key) const;
    Node *Find(Key key) const {
        uint32_t i = FindIndex(key);
        return i < mTableSize ? &mTable[i] : nullptr;
    }
    // First free slot at or after home, or all ones for a duplicate key (or a
    // chain that would outgrow the per-slot search length).
    uint32_t PreFlightAdd(Key key, uint32_t home, uint32_t *distance) const;
    void PostFlightAdd(uint32_t home, uint32_t distance) {
        if (distance > mTable[home].mMax)
            mTable[home].mMax = static_cast<uint8_t>(distance);
        if (distance > mWorstCollision)
            mWorstCollision = static_cast<uint8_t>(distance);
        ++mNumEntries;
    }
    // Inserts one entry; false for a duplicate or when no room could be made.
    bool Add(Key key, uint32_t word, uint16_t typeIndex, uint8_t flags);
    // The same, giving the slot the entry went to (all ones when none) and
    // its home; div is kept at the table's size for the homes.
    uint32_t AddSlot(Key key, uint32_t word, uint16_t typeIndex, uint8_t flags, uint32_t &home,
                     TableDivisor &div) {
        // With a free slot and at most 256 slots no growth can be needed and
        // no probe passes 255 slots: the common case of a loaded table.
        if (key == 0 || mNumEntries >= mTableSize || mTableSize > 256)
            return AddSlotGrowing(key, word, typeIndex, flags, home, div);
        if (div.mDivisor != mTableSize)
            div.Set(mTableSize);
        home = div.Mod(RotateKey(key, mKeyShift));
        uint32_t s = home, d = 0;
        for (; mTable[s].IsValid(); ++d) {
            if (mTable[s].mKey == key)
                return 0xFFFFFFFFu;
            s = s + 1 == mTableSize ? 0 : s + 1;
        }
        WriteNode(s, key, word, typeIndex, flags);
        PostFlightAdd(home, d);
        return s;
    }
    // An empty table takes n empty nodes in storage it does not own.
    void UseNodes(Node *nodes, uint32_t n);
    bool Transfer(Node *node);
    bool RebuildTable(uint32_t n);
    bool Remove(Key key);
    uint32_t UpdateSearchLength(uint32_t home, uint32_t hole);
    // Key of the first valid slot after index i (i = -1: from slot 0); 0 at the end.
    Key GetNextKeyAfterIndex(int32_t i) const;
    Key FirstKey() const { return GetNextKeyAfterIndex(-1); }
    Key NextKey(Key key) const;
    void FreeStorage();

    static Node *AllocNodes(uint32_t n);
    static void FreeNodes(Node *nodes, uint32_t n);

private:
    uint32_t AddSlotGrowing(Key key, uint32_t word, uint16_t typeIndex, uint8_t flags, uint32_t &home,
                            TableDivisor &div);
    void WriteNode(uint32_t slot, Key key, uint32_t word, uint16_t typeIndex, uint8_t flags) {
        Node &n = mTable[slot];
        n.mKey = key;
        n.mValue = word;
        n.mTypeIndex = typeIndex;
        n.mFlags = flags | Node::kValid;
    }
};
static_assert(sizeof(HashMap) == 16);

} // namespace Attrib

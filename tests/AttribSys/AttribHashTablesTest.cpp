/*
 * Checks the probing hash tables HashMap and VecHashMap through their slot fields as well as their
 * results. A key is searched forward from its home slot, whose mMax holds the farthest distance to
 * search, and mWorstCollision is the largest mMax in the table. The first tests use small layouts
 * worked out by hand; later ones run repeatable random adds and removals. The last test replays
 * the same operations on RemovalModel and compares both slot by slot. Keys start at 1 because 0
 * stands for an empty slot and for the end of iteration.
 */
#include "AttribSys/AttribSys.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace Attrib;

namespace {

// Rotation 0 makes the home slot the key modulo the size, which the keys worked out by hand rely
// on. The destructor frees the slots even when a failed ASSERT leaves the test early.
struct Table {
    HashMap m;
    explicit Table(uint32_t size) {
        m.Init(0);
        m.RebuildTable(size);
    }
    ~Table() { m.FreeStorage(); }
};

} // namespace

TEST(AttribHashMap, GrowthSteps) {
    uint32_t s = 0;
    const uint32_t expect[] = {1, 4, 8, 12, 16, 20, 28};
    for (uint32_t e : expect) {
        // Each result is the next input, so the list is one chain of sizes: 0 gives 1, 1 gives 4,
        // and so on to 28.
        s = GrowHashTableSize(s);
        EXPECT_EQ(s, e);
    }
}

TEST(AttribHashMap, SearchLengthBoundsLookups) {
    Table t(16);
    // Keys 1, 17, 33, 49 share home 1.
    for (uint32_t k : {1u, 17u, 33u, 49u})
        ASSERT_TRUE(t.m.Add(k, k * 10, 0, 0));
    // The four keys fill slots 1 to 4, so 49 lies 3 slots from home.
    EXPECT_EQ(t.m.mTable[1].mMax, 3);
    EXPECT_EQ(t.m.mWorstCollision, 3);
    EXPECT_EQ(t.m.Find(49)->mValue, 490u);
    // An absent key with that home looks at no more than four slots: a key
    // placed right after the chain is not found through home 1.
    t.m.mTable[5].mKey = 65;
    // 65 modulo 16 is 1, but slot 5 is 4 away from home and mMax is 3, so the search ends one slot
    // short of it.
    t.m.mTable[5].mFlags = Node::kValid;
    EXPECT_EQ(t.m.Find(65), nullptr);
    t.m.mTable[5].Clear();
    EXPECT_FALSE(t.m.Add(17, 0, 0, 0)) << "duplicate keys are refused";
    EXPECT_EQ(t.m.mNumEntries, 4);
}

TEST(AttribHashMap, RemoveFromMiddleMovesFarthestIntoHole) {
    Table t(16);
    for (uint32_t k : {1u, 17u, 33u, 49u})
        t.m.Add(k, k, 0, 0);
    // Key 17 leaves slot 2, and 49, the farthest of the chain, moves there from slot 4. Key 33 in
    // slot 3 is now the farthest, at distance 2.
    ASSERT_TRUE(t.m.Remove(17));
    EXPECT_EQ(t.m.mTable[2].mKey, 49u);
    EXPECT_EQ(t.m.mTable[1].mMax, 2);
    EXPECT_EQ(t.m.mWorstCollision, 2);
    for (uint32_t k : {1u, 33u, 49u})
        EXPECT_NE(t.m.Find(k), nullptr) << k;
    EXPECT_EQ(t.m.Find(17), nullptr);
}

TEST(AttribHashMap, RemovingLongestChainRecomputesWorst) {
    Table t(16);
    t.m.Add(3, 0, 0, 0);
    t.m.Add(19, 0, 0, 0);
    t.m.Add(7, 0, 0, 0);
    ASSERT_EQ(t.m.mWorstCollision, 1);
    // 19 shares home 3 and sits in slot 4, the only key away from its home. Without it both the
    // chain length and the table-wide worst fall to 0.
    t.m.Remove(19);
    EXPECT_EQ(t.m.mTable[3].mMax, 0);
    EXPECT_EQ(t.m.mWorstCollision, 0);
    EXPECT_NE(t.m.Find(7), nullptr);
}

TEST(AttribHashMap, RandomAddRemoveKeepsEveryKeyFindable) {
    Table t(4);
    std::set<uint32_t> live;
    uint32_t x = 12345;
    for (int step = 0; step < 3000; ++step) {
        x = x * 1103515245u + 12345u;
        // Keys run from 1 to 97, so they repeat often and each repeat turns an add into a removal.
        uint32_t key = (x >> 8) % 97 + 1;
        if (live.count(key)) {
            ASSERT_TRUE(t.m.Remove(key));
            live.erase(key);
        } else {
            ASSERT_TRUE(t.m.Add(key, key, 0, 0));
            live.insert(key);
        }
        ASSERT_EQ(t.m.mNumEntries, live.size());
        // The count is checked at every step, the full scan of all 97 keys only at every 97th to
        // keep the test quick.
        if (step % 97 != 0)
            continue;
        for (uint32_t k = 1; k <= 97; ++k) {
            ASSERT_EQ(t.m.Find(k) != nullptr, live.count(k) == 1) << "step " << step << " key " << k;
        }
    }
}

TEST(AttribHashMap, IterationVisitsSameKeysAfterRebuild) {
    Table t(8);
    for (uint32_t k : {5u, 9u, 100u, 7u, 12u})
        t.m.Add(k, 0, 0, 0);
    std::vector<uint32_t> before, after;
    for (Key k = t.m.FirstKey(); k; k = t.m.NextKey(k))
        before.push_back(k);
    // A new size changes the homes: modulo 13, keys 9 and 100 both belong to slot 9. The order of
    // iteration therefore does not survive a rebuild, only the set of keys does.
    t.m.RebuildTable(13);
    for (Key k = t.m.FirstKey(); k; k = t.m.NextKey(k))
        after.push_back(k);
    EXPECT_NE(before, after);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    // An absent key gives 0, the same answer as the end of the iteration.
    EXPECT_EQ(t.m.NextKey(4242), 0u);
}

TEST(AttribHashMap, KeyRotationChangesHome) {
    HashMap m;
    m.Init(4);
    m.RebuildTable(16);
    // Rotating left by 4 bits turns 1 into 16, which is slot 0 of 16, and brings the top bits of
    // 0x10000000 round to 1.
    EXPECT_EQ(m.Home(1), 16u % 16);
    EXPECT_EQ(m.Home(0x10000000u), 1u);
    m.FreeStorage();
}

namespace {
struct Obj {
    int v;
};
// DeleteObject does nothing because the objects are parts of one block that each test frees as a
// whole.
struct ObjPolicy {
    static void *Allocate(std::size_t b) { return AttribVecPolicy::Allocate(b); }
    static void Free(void *p, std::size_t b) { AttribVecPolicy::Free(p, b); }
    static void DeleteObject(Obj *) {}
};
} // namespace

// Objects held by offset must lie in the arena.
Obj *ArenaObjs() {
    // The caller owns the block and must hand the same byte count back to Free. The objects are
    // never filled in; only their addresses matter.
    return static_cast<Obj *>(AttribVecPolicy::Allocate(64 * sizeof(Obj)));
}

TEST(AttribVecHashMap, WorstCollisionLimitGrowsTable) {
    Obj *objs = ArenaObjs();
    VecHashMap<uint32_t, Obj, ObjPolicy, false, 16> m;
    m.Reserve(20);
    ASSERT_EQ(m.mTableSize, 20);
    // 18 keys with the same home modulo 20 would need a chain of 17.
    for (uint32_t i = 0; i < 18; ++i)
        ASSERT_TRUE(m.Add(1 + 20 * i, &objs[i]));
    EXPECT_LE(m.mWorstCollision, 16);
    // 18 keys fit in 20 slots, so it is the limit of 16 on the distance from home, not a lack of
    // room, that forces the growth.
    EXPECT_GT(m.mTableSize, 20);
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(m.Find(1 + 20 * i), &objs[i]);
    EXPECT_FALSE(m.Add(1, &objs[40]));
    EXPECT_TRUE(m.Remove(21));
    EXPECT_EQ(m.Find(21), nullptr);
    // 18 keys less the removed 21; the refused duplicate was not counted.
    EXPECT_EQ(m.Size(), 17u);
    m.Destroy();
    AttribVecPolicy::Free(objs, 64 * sizeof(Obj));
}

TEST(AttribVecHashMap, ReserveZeroFreesAndFixedBuffer) {
    Obj *objs = ArenaObjs();
    VecHashMap<uint32_t, Obj, ObjPolicy, false, 96> m;
    m.Reserve(8);
    EXPECT_EQ(m.mTableSize, 8);
    m.Reserve(0);
    EXPECT_EQ(m.mTable, nullptr);
    void *buffer = AttribVecPolicy::Allocate(12 * 10);
    // 125 bytes at 12 a slot give 10 slots, and the odd 5 bytes are left over.
    ASSERT_TRUE(m.SetTableBuffer(buffer, 12 * 10 + 5));
    EXPECT_EQ(m.mTableSize, 10);
    EXPECT_EQ(m.mFixedAlloc, 1);
    m.Add(3, &objs[0]);
    m.Add(13, &objs[1]);
    EXPECT_EQ(m.Find(13), &objs[1]);
    m.Destroy();
    // Destroy leaves a fixed buffer to its owner, so the test returns it here with the 120 bytes
    // it asked for.
    AttribVecPolicy::Free(buffer, 120);
    AttribVecPolicy::Free(objs, 64 * sizeof(Obj));
}

// Removals keep the worst collision the largest search length of any slot,
// and every key findable, as the table fills, clusters and empties again.
TEST(AttribVecHashMap, RandomAddRemoveKeepsTheWorstCollision) {
    Obj *objs = ArenaObjs();
    VecHashMap<uint32_t, Obj, ObjPolicy, false, 96> m;
    // The keys below are built with the same 61, so at this size their homes are just slots 1 to
    // 6.
    m.Reserve(61);
    std::vector<uint32_t> live;
    uint32_t x = 5;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    auto trueWorst = [&m] {
        uint32_t w = 0;
        for (uint32_t i = 0; i < m.mTableSize; ++i)
            w = std::max(w, m.mTable[i].mMax);
        return w;
    };
    for (int step = 0; step < 4000; ++step) {
        // An empty table must add, since the removal branch divides by live.size(). Otherwise
        // about two steps in three add, until 40 keys force a removal.
        bool add = live.size() < 40 && (live.empty() || next() % 3 != 0);
        if (add) {
            // Keys crowd a few homes so that long chains form and break up.
            uint32_t key = 1 + (next() % 6) + 61 * (next() % 500);
            // live.size() is below 40 here, so the index stays within the 64 objects.
            if (std::find(live.begin(), live.end(), key) == live.end() && m.Add(key, &objs[live.size()]))
                live.push_back(key);
        } else {
            size_t k = next() % live.size();
            ASSERT_TRUE(m.Remove(live[k]));
            live[k] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(m.mWorstCollision, trueWorst()) << "step " << step;
        for (uint32_t key : live)
            ASSERT_NE(m.Find(key), nullptr) << "step " << step;
    }
    m.Destroy();
    AttribVecPolicy::Free(objs, 64 * sizeof(Obj));
}

namespace {

// The removal steps written out as they stand: the covering chain is
// searched from the worst collision back, over every slot.
struct RemovalModel {
    // A key of 0 marks a free slot. max[i] is the distance from home i to its farthest key, and
    // worst is the largest of these.
    std::vector<uint32_t> keys, max;
    uint32_t worst = 0;
    uint32_t (*home)(uint32_t key, uint32_t size);

    RemovalModel(uint32_t size, uint32_t (*h)(uint32_t, uint32_t)) : keys(size), max(size), home(h) {}
    uint32_t Size() const { return static_cast<uint32_t>(keys.size()); }

    // Takes the first free slot from home onward. It neither looks for duplicates nor reports a
    // full table, so the caller must rule out both.
    void Add(uint32_t key) {
        uint32_t h = home(key, Size());
        for (uint32_t d = 0; d < Size(); ++d) {
            uint32_t s = (h + d) % Size();
            if (!keys[s]) {
                keys[s] = key;
                max[h] = std::max(max[h], d);
                worst = std::max(worst, d);
                return;
            }
        }
    }
    // Fills one hole from the chain of home h and returns the slot vacated by that, which is the
    // next hole. ~0u means that no chain reaches across the hole.
    uint32_t Step(uint32_t h, uint32_t hole) {
        const uint32_t size = Size();
        if (h == hole && max[h] == 0) {
            // No chain is longer than worst, so the search starts that far back and walks toward
            // the hole until a home's length covers the distance. With worst 2 and hole 3 it asks
            // slot 1 for a length of 2, then slot 2 for 1.
            uint32_t d = std::min(worst, size - 1);
            uint32_t i = (hole + size - d) % size;
            while (d > max[i]) {
                --d;
                i = (i + 1) % size;
            }
            if (d == 0)
                return ~0u;
            h = i;
        }
        uint32_t len = max[h], last = (h + len) % size;
        // When last is the hole itself, the removed key was the farthest one: nothing moves and
        // only the length shrinks.
        if (last != hole && keys[last]) {
            keys[hole] = keys[last];
            keys[last] = 0;
        }
        // Slot last is empty now, so the new length is the farthest key of this home at a distance
        // below len.
        uint32_t newMax = 0;
        for (uint32_t i = 1; i < len; ++i) {
            uint32_t s = (h + i) % size;
            if (keys[s] && home(keys[s], size) == h)
                newMax = i;
        }
        max[h] = newMax;
        // worst can drop only if this chain was as long as worst and the chain starting at the
        // hole is shorter; only then are all slots scanned.
        if (len == worst && max[hole] < len && newMax < len)
            worst = *std::max_element(max.begin(), max.end());
        return last;
    }
    // The key must be present. With size 7 and keys 1, 8 and 15 in slots 1 to 3, removing 8 moves
    // 15 to slot 2; slot 3 becomes the hole, no chain covers it, and the loop ends.
    void Remove(uint32_t key) {
        uint32_t hole = static_cast<uint32_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
        keys[hole] = 0;
        for (uint32_t r = Step(home(key, Size()), hole); r < Size();)
            r = Step(r, r);
    }
};

// Random adds and removes, keys crowded on a few homes, on a table and on
// the model; after every step both hold the same keys in the same slots
// with the same search lengths.
template <class Table>
void CompareWithModel(Table &t, uint32_t size, uint32_t (*home)(uint32_t, uint32_t), uint32_t seed) {
    RemovalModel model(size, home);
    std::vector<uint32_t> live;
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (int step = 0; step < 6000; ++step) {
        // Fill stays between a third and five sixths of the size, for 7 slots between 2 and 5
        // keys, so a removal always finds a key and the model never runs full.
        bool add = live.size() < size * 5 / 6 && (live.size() < size / 3 || next() % 2 == 0);
        if (add) {
            uint32_t key = 1 + (next() % 9) + size * (next() % 400);
            if (std::find(live.begin(), live.end(), key) != live.end())
                continue;
            ASSERT_TRUE(t.Add(key));
            model.Add(key);
            live.push_back(key);
        } else {
            size_t k = next() % live.size();
            ASSERT_TRUE(t.Remove(live[k]));
            model.Remove(live[k]);
            live[k] = live.back();
            live.pop_back();
        }
        for (uint32_t i = 0; i < size; ++i) {
            // Free slots must read 0 in both, so this compares the exact placement and not just
            // whether keys can be found.
            ASSERT_EQ(t.Key(i), model.keys[i]) << "step " << step << " slot " << i;
            ASSERT_EQ(t.Max(i), model.max[i]) << "step " << step << " slot " << i;
        }
        ASSERT_EQ(t.Worst(), model.worst) << "step " << step;
    }
}

uint32_t PlainHome(uint32_t key, uint32_t size) {
    return key % size;
}
uint32_t RotatedHome(uint32_t key, uint32_t size) {
    // The 5 must equal the rotation given to Init in Nodes, or the model and the table disagree on
    // homes.
    return RotateKey(key, 5) % size;
}

} // namespace

TEST(AttribHashRepair, RemovalsMatchTheStepsWrittenOut) {
    struct Vec {
        // No limit: the table keeps its size, as the model does.
        VecHashMap<uint32_t, Obj, ObjPolicy, false, 0xFFFF> m;
        Obj *objs = ArenaObjs();
        ~Vec() {
            m.Destroy();
            AttribVecPolicy::Free(objs, 64 * sizeof(Obj));
        }
        // Keys may share an object, as only keys, lengths and the worst collision are compared.
        bool Add(uint32_t key) { return m.Add(key, &objs[key % 64]); }
        bool Remove(uint32_t key) { return m.Remove(key); }
        uint32_t Key(uint32_t i) const { return m.mTable[i].mKey; }
        uint32_t Max(uint32_t i) const { return m.mTable[i].mMax; }
        uint32_t Worst() const { return m.mWorstCollision; }
    };
    struct Nodes {
        Table t{0};
        explicit Nodes(uint32_t size) {
            t.m.Init(5);
            t.m.RebuildTable(size);
        }
        bool Add(uint32_t key) { return t.m.Add(key, key, 0, 0); }
        bool Remove(uint32_t key) { return t.m.Remove(key); }
        uint32_t Key(uint32_t i) const { return t.m.mTable[i].mKey; }
        uint32_t Max(uint32_t i) const { return t.m.mTable[i].mMax; }
        uint32_t Worst() const { return t.m.mWorstCollision; }
    };
    for (uint32_t size : {7u, 61u, 200u}) {
        for (uint32_t seed : {3u, 11u}) {
            Vec v;
            v.m.Reserve(size);
            ASSERT_EQ(v.m.mTableSize, size);
            // A failed ASSERT inside returns from CompareWithModel only, and the test goes on with
            // the next table.
            CompareWithModel(v, size, PlainHome, seed);
            Nodes n(size);
            CompareWithModel(n, size, RotatedHome, seed);
        }
    }
}

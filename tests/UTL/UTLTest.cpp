/*
 * Checks the fixed-size object lists, the handle table and the vectors of UTL, both in normal use
 * and when they are full. The list and handle tables are static and shared by the tests:
 * gEarlyThing holds one of Thing's three places for the whole run, so exact counts include it and
 * depend on earlier tests having destroyed their own objects. Tests that overfill a container
 * create an AssertCapture first, which sends the assertion text to gAsserts, and then check both
 * the message and that the contents stayed as they were.
 */
#include "UTL/UTLInstanceable.hpp"
#include "UTL/UTLListable.hpp"
#include "UTL/UTLVector.hpp"

#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Emptied whenever an AssertCapture starts, so a find() cannot succeed on text left by an earlier
// test.
std::string gAsserts;

// Appends rather than assigns, so a message that arrives in several calls can still be searched as
// one string.
int CaptureText(int, const char *text) {
    gAsserts += text;
    return 1;
}

// Collects what the assertion handler prints while it lives.
struct AssertCapture {
    AssertCapture() {
        gAsserts.clear();
        // The destructor takes back the print function but not this flag, which stays 1 for the
        // tests that follow.
        EnableReleasePrintf = 1;
        bSetUserPutStringFunction(CaptureText);
    }
    ~AssertCapture() { bSetUserPutStringFunction(nullptr); }
};

struct Thing : public UTL::Listable<Thing, 3> {
    int id;
    explicit Thing(int i) : id(i) {}
};

// Listed from a global constructor, before main.
Thing gEarlyThing(100);

// Comparing the address shows that the table could take an entry during static initialisation and
// was not cleared afterwards.
TEST(UTLListable, GlobalConstructedObjectIsListed) {
    ASSERT_GE(Thing::Count(), 1u);
    EXPECT_EQ(Thing::First(), &gEarlyThing);
}

TEST(UTLListable, ListsInOrderAndWalks) {
    Thing a(1), b(2);
    ASSERT_EQ(Thing::Count(), 3u);
    EXPECT_EQ(Thing::First(), &gEarlyThing);
    EXPECT_EQ(Thing::Last(), &b);
    EXPECT_EQ(Thing::Next(&gEarlyThing), &a);
    EXPECT_EQ(Thing::Next(&b), nullptr);
    EXPECT_EQ(Thing::Prev(&gEarlyThing), nullptr);
    EXPECT_EQ(Thing::NextCircular(&b), &gEarlyThing);
    EXPECT_EQ(Thing::PrevCircular(&gEarlyThing), &b);
    EXPECT_EQ(Thing::GetList()[1], &a);
}

// The first object lives on the heap so that it can go before b. Two locals would be destroyed
// last first, and no gap would ever open in the middle of the list.
TEST(UTLListable, DestructionClosesTheGapKeepingOrder) {
    Thing *a = new Thing(1);
    Thing b(2);
    delete a;
    ASSERT_EQ(Thing::Count(), 2u);
    EXPECT_EQ(Thing::GetList()[0], &gEarlyThing);
    EXPECT_EQ(Thing::GetList()[1], &b);
    // Leaves the list while b is still alive, so b's destructor later runs on an object that is
    // already off the list.
    b.Unlist();
    EXPECT_EQ(Thing::Count(), 1u);
    EXPECT_EQ(Thing::Last(), &gEarlyThing);
}

TEST(UTLListable, FullTableRefusesThroughTheAssertionHandler) {
    Thing a(1), b(2);
    ASSERT_EQ(Thing::Count(), 3u);
    {
        AssertCapture capture;
        // A fourth object for three places, which gEarlyThing, a and b already fill. It is
        // destroyed before capture, so the print function is still in place when it goes.
        Thing extra(3);
        EXPECT_EQ(Thing::Count(), 3u);
        EXPECT_EQ(Thing::Last(), &b);
        EXPECT_NE(gAsserts.find("Assert: "), std::string::npos) << gAsserts;
        EXPECT_NE(gAsserts.find("Thing"), std::string::npos) << gAsserts;
        EXPECT_NE(gAsserts.find("at most 3 entries"), std::string::npos) << gAsserts;
    }
    // The refused object never was listed; leaving removes nothing else.
    EXPECT_EQ(Thing::Count(), 3u);
}

// A polymorphic class whose table base is not its first base.
struct Base0 {
    virtual ~Base0() {}
    int pad = 0;
};
enum eThingList : int { THING_ALL = 0, THING_RED = 1, THING_MAX = 2 };
// Base0 has data of its own, so the list base lies at another address than the whole object. The
// comparisons with &a and &b hold only if the table converts its entries back to SetThing
// properly.
struct SetThing : public Base0, public UTL::ListableSet<SetThing, 2, eThingList, THING_MAX> {
    bool Paint() { return AddToList(THING_RED); }
    void Unpaint() { RemoveFromList(THING_RED); }
    bool Red() const { return IsInList(THING_RED); }
};

// THING_ALL is joined by construction, THING_RED only through Paint(). At the end of the block b
// is painted again, so its destructor has to take it off both lists.
TEST(UTLListableSet, JoinsAllListAndLeavesEveryList) {
    typedef UTL::ListableSet<SetThing, 2, eThingList, THING_MAX> Set;
    {
        SetThing a, b;
        EXPECT_EQ(Set::Count(THING_ALL), 2u);
        EXPECT_EQ(Set::First(THING_ALL), &a);
        EXPECT_EQ(Set::Last(THING_ALL), &b);
        EXPECT_EQ(Set::First(THING_RED), nullptr);
        EXPECT_TRUE(b.Paint());
        EXPECT_TRUE(b.Red());
        EXPECT_FALSE(a.Red());
        EXPECT_EQ(Set::First(THING_RED), &b);
        {
            AssertCapture capture;
            SetThing c;
            EXPECT_EQ(Set::Count(THING_ALL), 2u);
            EXPECT_NE(gAsserts.find("at most 2 entries"), std::string::npos) << gAsserts;
        }
        b.Unpaint();
        EXPECT_EQ(Set::Count(THING_RED), 0u);
        EXPECT_TRUE(b.Paint());
    }
    EXPECT_EQ(Set::Count(THING_ALL), 0u);
    EXPECT_EQ(Set::Count(THING_RED), 0u);
    // List numbers outside 0 to THING_MAX - 1 read as an empty list instead of indexing past the
    // table.
    EXPECT_EQ(Set::Count(static_cast<eThingList>(7)), 0u);
    EXPECT_EQ(Set::First(static_cast<eThingList>(-1)), nullptr);
}

// Declared but not defined: its pointers carry handle numbers and are not addresses to follow.
struct HTHING__;
struct Handled : public Base0, public UTL::Instanceable<HTHING__ *, Handled, 3> {};
typedef UTL::Instanceable<HTHING__ *, Handled, 3> HandledTable;

TEST(UTLInstanceable, HandlesGrowAndResolveToTheirObject) {
    Handled a, b;
    uint32_t ha = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.GetInstanceHandle()));
    uint32_t hb = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.GetInstanceHandle()));
    EXPECT_GE(ha, 1u);
    EXPECT_EQ(hb, ha + 1);
    EXPECT_EQ(HandledTable::FindInstance(a.GetInstanceHandle()), &a);
    EXPECT_EQ(HandledTable::FindInstance(b.GetInstanceHandle()), &b);
    EXPECT_EQ(HandledTable::FindInstance(nullptr), nullptr);
    HTHING__ *stale;
    {
        Handled c;
        stale = c.GetInstanceHandle();
        EXPECT_EQ(HandledTable::InstanceCount(), 3u);
        AssertCapture capture;
        // The table is full with a, b and c, so d stays out and its handle finds no object.
        Handled d;
        EXPECT_EQ(HandledTable::InstanceCount(), 3u);
        EXPECT_EQ(HandledTable::FindInstance(d.GetInstanceHandle()), nullptr);
        EXPECT_NE(gAsserts.find("at most 3 entries"), std::string::npos) << gAsserts;
    }
    // c is gone by now, and its old handle must not lead to a or b.
    EXPECT_EQ(HandledTable::FindInstance(stale), nullptr);
    EXPECT_EQ(HandledTable::InstanceCount(), 2u);
}

TEST(UTLKeyedNode, SearchFindsOnlyListedHandles) {
    int x = 0;
    UTL::_KeyedNode nodes[] = {{reinterpret_cast<const void *>(2), &x},
                               {reinterpret_cast<const void *>(5), &x},
                               {reinterpret_cast<const void *>(9), nullptr}};
    // Keys 2, 5 and 9 are listed in rising order; the missing ones lie below, between and above
    // them. Key 9 has a null instance and is still found, since the search goes by key and returns
    // the node.
    struct Case {
        uintptr_t key;
        int index;
    } cases[] = {{2, 0}, {5, 1}, {9, 2}, {1, -1}, {3, -1}, {7, -1}, {10, -1}};
    for (const Case &c : cases) {
        const UTL::_KeyedNode *n =
            UTL::_KeyedNode::Search(nodes, nodes + 3, reinterpret_cast<const void *>(c.key));
        EXPECT_EQ(n, c.index < 0 ? nullptr : &nodes[c.index]) << c.key;
    }
    EXPECT_EQ(UTL::_KeyedNode::Search(nodes, nodes, reinterpret_cast<const void *>(2)), nullptr);
}

TEST(UTLFixedVector, FullVectorRefusesWithoutWritingPastItsRoom) {
    struct Guarded {
        UTL::FixedVector<int, 4, 16> v;
        // Sits behind the vector, so that a write past the vector's room can show up as a changed
        // value.
        int after = 0x5A5A5A5A;
    } g;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(g.v.push_back(i));
    }
    AssertCapture capture;
    EXPECT_FALSE(g.v.push_back(99));
    EXPECT_FALSE(g.v.insert(g.v.begin(), 98));
    EXPECT_EQ(g.v.size(), 4u);
    EXPECT_EQ(g.v.back(), 3);
    EXPECT_EQ(g.after, 0x5A5A5A5A);
    EXPECT_NE(gAsserts.find("at most 4 entries"), std::string::npos) << gAsserts;
    EXPECT_EQ(g.v.GetMaxCapacity(), 4u);
}

// The contents go from 1,3 to 1,2,3 and then 1,2,3,2. erase_value(2) takes out both twos and
// returns how many it removed, leaving 1,3. Erasing at end() changes nothing.
TEST(UTLFixedVector, InsertEraseKeepOrder) {
    UTL::FixedVector<int, 6> v;
    v.push_back(1);
    v.push_back(3);
    v.insert(v.begin() + 1, 2);
    v.push_back(2);
    EXPECT_EQ(v.erase_value(2), 2u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 3);
    v.erase(v.begin());
    EXPECT_EQ(v.front(), 3);
    EXPECT_EQ(v.erase(v.end()), v.end());
}

TEST(UTLVector, GrowsByHalfAndKeepsElements) {
    UTL::Vector<unsigned int, 16> v;
    for (unsigned int i = 0; i < 10; ++i) {
        ASSERT_TRUE(v.push_back(i));
    }
    EXPECT_EQ(v.size(), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.begin()) % 16, 0u);
    for (unsigned int i = 0; i < 10; ++i) {
        EXPECT_EQ(v[i], i);
    }
    // 1, 2, 3, 5, 8, 12: max(capacity + (capacity + 1) / 2, size + 1)
    EXPECT_EQ(v.capacity(), 12u);
    // Removes the value 2, so nine elements remain and 9 moves to index 8, where it must still be
    // after reserve() enlarges the storage.
    v.erase(v.begin() + 2);
    EXPECT_EQ(v[2], 3u);
    EXPECT_TRUE(v.reserve(40));
    EXPECT_EQ(v.capacity(), 40u);
    EXPECT_EQ(v[8], 9u);
}

} // namespace

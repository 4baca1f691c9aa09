/*
 * Checks the doubly linked lists whose links live inside the elements, and the pointer lists whose
 * nodes come from a slot pool. The list embeds a head node that closes the ring: the last
 * element's Next and the first one's Prev both lead to it, and loops stop on reaching EndOfList().
 * Elements must therefore outlive their time in a list, and a list moved in memory must be
 * repaired. Sorting is driven by the callbacks below, which also settle the order of equal keys.
 */
#include "Nokra/bList.hpp"
#include "Nokra/bSlotPool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

namespace {

struct Item : public bTNode<Item> {
    int Key;
    int Tag;
    Item(int key = 0, int tag = 0) : Key(key), Tag(tag) {}
};

int Compares = 0;
// Non-zero means a may stay in front of b. Equal keys count as in order, which keeps the sort
// stable; a plain > would break that.
int ByKey(Item *a, Item *b) {
    Compares++;
    return b->Key >= a->Key ? 1 : 0;
}
// AddSorted walks on while this is non-zero: the new node goes after b.
int GoesAfter(Item *node, Item *element) {
    // The <= carries a new node past equal keys, so it lands behind those already present.
    return element->Key <= node->Key ? 1 : 0;
}
long ByKeyLong(Item *a, Item *b) {
    return b->Key >= a->Key ? 1L : 0L;
}

std::vector<int> Keys(bTList<Item> &list) {
    std::vector<int> out;
    for (Item *i : list)
        out.push_back(i->Key);
    return out;
}

// TraversebList counts the whole list for null, gives a 1-based position for a member and 0 for a
// stranger, whereas GetNode and GetNodeNumber count from 0. An index past the end yields the head
// node, not null, and the circular steps skip the head.
TEST(bList, TraverseAndGetNode) {
    bTList<Item> list;
    EXPECT_EQ(list.TraversebList(nullptr), 0);
    Item a(1), b(2), c(3), foreign(9);
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    EXPECT_EQ(list.TraversebList(nullptr), 3);
    EXPECT_EQ(list.TraversebList(&b), 2);
    EXPECT_EQ(list.TraversebList(&foreign), 0);
    EXPECT_EQ(list.GetNode(0), &a);
    EXPECT_EQ(list.GetNode(2), &c);
    EXPECT_EQ(list.GetNode(5), list.EndOfList());
    EXPECT_EQ(list.CountElements(), 3);
    EXPECT_TRUE(list.IsInList(&c));
    EXPECT_FALSE(list.IsInList(&foreign));
    EXPECT_EQ(list.GetNodeNumber(&c), 2);
    EXPECT_EQ(list.GetNextCircular(&c), &a);
    EXPECT_EQ(list.GetPrevCircular(&a), &c);
}

// An element with a virtual table: its links do not start the object, so a
// head node taken for an element would point before the list.
struct Shape : public bTNode<Shape> {
    explicit Shape(int key) : Key(key) {}
    virtual ~Shape() = default;
    virtual int Area() const { return Key; }
    int Key;
};

TEST(bList, EndOfListIsTheHeadNodeItself) {
    bTList<Shape> list;
    EXPECT_TRUE((std::is_same_v<decltype(list.EndOfList()), bNode *>));
    EXPECT_EQ(list.EndOfList(), &list.HeadNode);
    Shape a(1), b(2);
    list.AddTail(&a);
    list.AddTail(&b);
    int sum = 0;
    // Walks as bNode and casts to Shape only inside the body, after the end test, so the head is
    // never treated as a Shape.
    for (bNode *n = static_cast<bNode *>(list.GetHead()); n != list.EndOfList(); n = n->Next)
        sum += static_cast<Shape *>(n)->Area();
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(static_cast<bNode *>(list.GetTail())->Next, list.EndOfList());
    const bTList<Shape> &view = list;
    EXPECT_EQ(view.EndOfList(), &list.HeadNode);
}

// An element more aligned than its links, as one holding vectors is.
struct alignas(16) Wide : public bTNode<Wide> {
    explicit Wide(int key) : Key(key) {}
    int Key;
};

// Loops take the head for an element when they step off the last one (and
// at the start of an empty list) before comparing it with EndOfList(); the
// head must then be aligned as an element is, wherever the list sits.
TEST(bList, TheHeadIsAlignedAsAnElementWhereverTheListSits) {
    struct Holder {
        // A single char in front would put the list at an odd address if its type did not ask for
        // the element's alignment.
        char Before;
        bTList<Wide> List;
    };
    EXPECT_GE(alignof(bTList<Wide>), alignof(Wide));
    EXPECT_GE(alignof(bTList<Item>), alignof(bList));
    EXPECT_EQ(sizeof(bTList<Item>), sizeof(bList));
    Holder holders[3];
    for (Holder &h : holders) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h.List.EndOfList()) % alignof(Wide), 0u);
        int sum = 0;
        // On the empty list GetHead() already yields the head, so the body must not run and the
        // sum stays 0.
        for (Wide *w = h.List.GetHead(); w != h.List.EndOfList(); w = w->GetNext())
            sum += w->Key;
        EXPECT_EQ(sum, 0);
        Wide a(1), b(2);
        h.List.AddTail(&a);
        h.List.AddTail(&b);
        for (Wide *w = h.List.GetHead(); w != h.List.EndOfList(); w = w->GetNext())
            sum += w->Key;
        EXPECT_EQ(sum, 3);
        // a and b end with this pass of the loop, so the list has to let go of them first.
        h.List.InitList();
    }
}

TEST(bList, AddRemoveAndEmpty) {
    bTList<Item> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.RemoveHead(), nullptr);
    Item a(1), b(2), c(3), d(4);
    list.AddHead(&b);
    list.AddHead(&a);
    list.AddTail(&d);
    list.AddBefore(&d, &c);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(list.Remove(&b), &b);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 3}));
    list.AddAfter(&a, &b);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 2, 3}));
    std::vector<int> back;
    // Follows the Prev links, which the forward walk in Keys does not check.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        back.push_back(it->Key);
    EXPECT_EQ(back, (std::vector<int>{3, 2, 1}));
}

// Passing a list instead of a node moves all its elements in order and leaves the source empty.
// AddHead puts the block in front without reversing it.
TEST(bList, MoveWholeLists) {
    bTList<Item> a, b;
    Item x(1), y(2), z(3);
    a.AddTail(&x);
    a.AddTail(&y);
    a.AddTail(&b); // empty source: nothing changes
    EXPECT_EQ(Keys(a), (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.IsEmpty());
    b.AddTail(&z);
    a.AddTail(&b);
    EXPECT_EQ(Keys(a), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(b.IsEmpty());
    b.AddHead(&a);
    EXPECT_EQ(Keys(b), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(a.IsEmpty());
}

TEST(bList, AddSortedKeepsOrder) {
    bTList<Item> list;
    // The second 3 has Tag 1: it passes 1 and the first 3, then stops in front of 5.
    Item items[] = {Item(5), Item(1), Item(3), Item(3, 1), Item(9)};
    for (Item &i : items)
        list.AddSorted(GoesAfter, &i);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 3, 3, 5, 9}));
    EXPECT_EQ(list.GetNode(1)->Tag, 0);
    EXPECT_EQ(list.GetNode(2)->Tag, 1);
}

TEST(bList, SortOfSortedListComparesNMinusOneTimes) {
    bTList<Item> list;
    Item items[] = {Item(1), Item(2), Item(2), Item(7), Item(8)};
    for (Item &i : items)
        list.AddTail(&i);
    Compares = 0;
    list.Sort(ByKey);
    // Five elements form four neighbouring pairs, and a list already in order needs each compared
    // just once.
    EXPECT_EQ(Compares, 4);
    EXPECT_EQ(Keys(list), (std::vector<int>{1, 2, 2, 7, 8}));
}

TEST(bList, SortIsStableAndComplete) {
    const std::vector<std::vector<int>> inputs = {
        {},
        {4},
        {2, 1},
        {5, 4, 3, 2, 1},
        {3, 1, 2, 3, 1, 2, 3, 1, 2, 0, 7, 7, 6},
        {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 5},
    };
    for (const auto &keys : inputs) {
        for (int useMerge = 0; useMerge < 2; useMerge++) {
            std::vector<Item> items;
            items.reserve(keys.size());
            // The tag records the starting position, so equal keys must still show rising tags
            // after sorting.
            for (size_t i = 0; i < keys.size(); i++)
                items.emplace_back(keys[i], static_cast<int>(i));
            bTList<Item> list;
            for (Item &i : items)
                list.AddTail(&i);
            if (useMerge)
                list.MergeSort(ByKeyLong);
            else
                list.Sort(ByKey);
            ASSERT_EQ(list.CountElements(), static_cast<int>(keys.size()));
            Item *prev = nullptr;
            for (Item *i : list) {
                if (prev) {
                    EXPECT_LE(prev->Key, i->Key);
                    if (prev->Key == i->Key) {
                        EXPECT_LT(prev->Tag, i->Tag) << "equal keys changed order";
                    }
                }
                // Checks that sorting also restored the Prev links, including the head's after the
                // last element.
                EXPECT_EQ(i->GetNext()->GetPrev(), i);
                prev = i;
            }
            if (!keys.empty()) {
                EXPECT_EQ(list.GetTail(), prev);
            }
        }
    }
}

TEST(bList, FixListAfterMemMove) {
    alignas(bTList<Item>) unsigned char from[sizeof(bTList<Item>)];
    alignas(bTList<Item>) unsigned char to[sizeof(bTList<Item>)];
    auto *list = new (from) bTList<Item>;
    Item a(1), b(2);
    list->AddTail(&a);
    list->AddTail(&b);
    // Copies only the head: a.Prev and b.Next still point into from. The repair takes the distance
    // in bytes, new address minus old, and points both at the new head.
    std::memcpy(to, from, sizeof to);
    auto *moved = reinterpret_cast<bTList<Item> *>(to);
    moved->FixListAfterMemMove(static_cast<int>(to - from));
    EXPECT_EQ(Keys(*moved), (std::vector<int>{1, 2}));
    EXPECT_EQ(a.Prev, &moved->HeadNode);
    EXPECT_EQ(b.Next, &moved->HeadNode);

    auto *empty = new (from) bTList<Item>;
    std::memcpy(to, from, sizeof to);
    (void)empty;
    // An empty head links to itself, so the copy still points at the old place. The repair must
    // turn those links to the new head, or IsEmpty() would fail.
    moved->FixListAfterMemMove(static_cast<int>(to - from));
    EXPECT_TRUE(moved->IsEmpty());
}

TEST(bList, DeleteAllElements) {
    bTList<Item> list;
    for (int i = 0; i < 3; i++)
        list.AddTail(new Item(i));
    list.DeleteAllElements();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(bPList, NodesComeFromTheSlotPoolAndCloseWaitsForTheLast) {
    SlotPool *pool = bPListInit(4);
    ASSERT_NE(pool, nullptr);
    // A second init returns the existing pool and does not replace it with a larger one.
    EXPECT_EQ(bPListInit(100), pool);
    int x = 1, y = 2;
    bPList<int> list;
    bPNode *nx = list.AddTail(&x);
    list.AddHead(&y);
    EXPECT_EQ(bGetSlotNumber(pool, nx) >= 0, true);
    EXPECT_EQ(list.GetHead()->Object, &y);
    EXPECT_EQ(pool->NumAllocatedSlots, 2);
    // Closing with two nodes in use only records the wish. Each removal gives a node back to the
    // pool, and the one that returns the last node also ends the pool and clears bPNodeSlotPool.
    bPListClose();
    EXPECT_TRUE(bPListWantToClose);
    EXPECT_EQ(bPNodeSlotPool, pool);
    list.RemoveHead();
    EXPECT_EQ(bPNodeSlotPool, pool);
    list.RemoveTail();
    EXPECT_EQ(bPNodeSlotPool, nullptr);
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace

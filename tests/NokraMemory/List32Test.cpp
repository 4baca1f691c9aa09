// Lists with 32-bit links: order, removal at both ends and in the middle,
// heads held in static storage and inside moved records.
#include "Nokra/bList32.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The links are arena offsets, so the tests take items from bMalloc; a local or static Item could
// not be linked.
struct Item : bTNode32<Item> {
    int Value;
};

// This head lies outside the arena, where no 32-bit offset can reach it, so the list has to work
// without any node linking back to its head.
bTList32<Item> gStaticList;

std::vector<int> Values(const bTList32<Item> &list) {
    std::vector<int> v;
    for (Item *i : list)
        v.push_back(i->Value);
    return v;
}

TEST(List32, OrderRemovalAndCounts) {
    Item *items = static_cast<Item *>(bMalloc(5 * sizeof(Item), 0));
    for (int i = 0; i < 5; ++i)
        items[i].Value = i;
    gStaticList.InitList();
    EXPECT_TRUE(gStaticList.IsEmpty());
    gStaticList.AddTail(&items[1]);
    gStaticList.AddTail(&items[2]);
    gStaticList.AddHead(&items[0]);
    // The first argument is the position and the second the new node, so 3 lands in front of 2.
    gStaticList.AddBefore(&items[2], &items[3]);
    EXPECT_EQ(Values(gStaticList), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(gStaticList.CountElements(), 4);
    EXPECT_TRUE(gStaticList.IsInList(&items[3]));
    EXPECT_FALSE(gStaticList.IsInList(&items[4]));
    gStaticList.Remove(&items[3]);
    EXPECT_EQ(items[3].Next.Offset, 0u);
    gStaticList.Remove(&items[2]); // the tail
    EXPECT_EQ(gStaticList.GetTail(), &items[1]);
    EXPECT_EQ(gStaticList.RemoveHead(), &items[0]);
    EXPECT_EQ(Values(gStaticList), (std::vector<int>{1}));
    // Moving the body may unlink the current node.
    gStaticList.AddTail(&items[4]);
    // Remove clears the node's Next, so the iterator must have fetched the following node before
    // the body runs.
    for (Item *i : gStaticList)
        gStaticList.Remove(i);
    EXPECT_TRUE(gStaticList.IsEmpty());
    EXPECT_EQ(gStaticList.GetTail(), nullptr);
    bFree(items);
}

TEST(List32, AHeadInsideARecordMovesWithItsBytes) {
    struct Record {
        uint32_t Tag;
        bTList32<Item> List;
    };
    auto *record = static_cast<Record *>(bMalloc(sizeof(Record), 0));
    auto *items = static_cast<Item *>(bMalloc(3 * sizeof(Item), 0));
    record->List.InitList();
    for (int i = 0; i < 3; ++i) {
        items[i].Value = 10 + i;
        record->List.AddTail(&items[i]);
    }
    auto *moved = static_cast<Record *>(bMalloc(sizeof(Record), 0));
    std::memcpy(moved, record, sizeof(Record));
    // Overwrites the old head, so anything still reading it would go wrong. Only a byte copy was
    // made: the nodes need no repair, unlike those of a bTList, which needs FixListAfterMemMove.
    std::memset(record, 0xA5, sizeof(Record));
    EXPECT_EQ(Values(moved->List), (std::vector<int>{10, 11, 12}));
    moved->List.Remove(&items[0]);
    EXPECT_EQ(moved->List.GetHead(), &items[1]);
    bFree(moved);
    bFree(record);
    bFree(items);
}

TEST(List32, PointerListsHoldObjectsOnce) {
    auto *objects = static_cast<int *>(bMalloc(3 * sizeof(int), 0));
    // The list links nodes of its own that refer to the objects, so an int needs no link fields.
    // DeleteAllElements empties the list but leaves the objects to be freed by their owner.
    bPList32<int> list;
    list.InitList();
    ASSERT_NE(list.AddTail(&objects[0]), nullptr);
    ASSERT_NE(list.AddTail(&objects[2]), nullptr);
    EXPECT_NE(list.Find(&objects[2]), nullptr);
    EXPECT_EQ(list.Find(&objects[1]), nullptr);
    EXPECT_EQ(list.GetHead()->GetObject(), &objects[0]);
    list.DeleteAllElements();
    EXPECT_TRUE(list.IsEmpty());
    bFree(objects);
}

} // namespace

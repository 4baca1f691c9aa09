// Engine lists, named lists, the hash list and reference lists.
#include "FEngTestSupport.hpp"

#include "FEng/FEList.hpp"

namespace {

// These tests check who owns the nodes of the engine's lists and how lookups walk them. Node
// destructors add to this counter, so a test can tell a node that was deleted from one that was
// merely unlinked; tests that use it reset it first. Plain lists and the hash list delete what
// they still hold when they go, while reference lists read another list's nodes and delete none of
// them.
int gDestroyed = 0;

struct Counted : FENode {
    int Value = 0;
    explicit Counted(int v = 0) : Value(v) {}
    ~Counted() override { gDestroyed += 1; }
};

// The cast holds because the tests put only Counted nodes into the lists passed here.
std::vector<int> Values(const FEMinList &list) {
    std::vector<int> v;
    for (FEMinNode *n = list.GetHead(); n; n = n->GetNext())
        v.push_back(static_cast<Counted *>(n)->Value);
    return v;
}

class FEListTest : public FEngTest {};

TEST_F(FEListTest, AddRemoveFindAndPurge) {
    gDestroyed = 0;
    {
        FEList list;
        auto *a = new Counted(1), *b = new Counted(2), *c = new Counted(3);
        EXPECT_FALSE(a->IsInList());
        // An unlisted node carries a marker instead of null, since null is also what the last node
        // of a list has as its next.
        EXPECT_EQ(a->next, FENodeMarker);
        list.AddTail(a);
        list.AddHead(b);
        list.AddNode(b, c); // behind b
        list.AddNode(nullptr, nullptr);
        EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
        EXPECT_EQ(list.GetNumElements(), 3u);
        EXPECT_EQ(list.GetTail(), a);
        // Positions count from zero: in 2, 3, 1 index 1 is c, and index 3 is past the end.
        EXPECT_EQ(list.FindNode(1u), c);
        EXPECT_EQ(list.FindNode(3u), nullptr);
        // Removal hands the node back to the caller, which is why a and b are deleted by hand
        // below.
        EXPECT_EQ(list.RemNode(a), a);
        EXPECT_EQ(a->next, FENodeMarker);
        EXPECT_EQ(a->prev, FENodeMarker);
        EXPECT_EQ(list.GetTail(), c);
        EXPECT_EQ(list.RemHead(), b);
        EXPECT_EQ(list.GetHead(), c);
        EXPECT_EQ(list.RemNode(nullptr), nullptr);
        delete a;
        delete b;
        EXPECT_EQ(gDestroyed, 2);
        list.AddTail(new Counted(4));
    }
    // The list deleted the two nodes it still held.
    EXPECT_EQ(gDestroyed, 4);
}

TEST_F(FEListTest, NamedSearch) {
    FEList list;
    auto *first = new Counted(1), *unnamed = new Counted(2), *second = new Counted(3),
         *other = new Counted(4);
    EXPECT_TRUE(first->SetName("Title"));
    EXPECT_FALSE(unnamed->SetName(nullptr));
    EXPECT_EQ(unnamed->nameHash, 0xFFFFFFFFu);
    second->SetName("TITLE");
    other->SetName("Other");
    for (Counted *c : {first, unnamed, second, other})
        list.AddTail(c);
    EXPECT_EQ(first->nameHash, FEHashUpper("title"));
    EXPECT_EQ(list.FindNode("title"), first);
    EXPECT_EQ(list.FindNode("title", unnamed), second);
    EXPECT_EQ(list.FindNode("title", second), second); // the start is included
    // A null name hashes to 0xFFFFFFFF, the value the unnamed node carries, so this search finds
    // it.
    EXPECT_EQ(list.FindNode(nullptr), unnamed);
    EXPECT_EQ(list.FindNode("missing"), nullptr);
    EXPECT_STREQ(second->GetName(), "TITLE");
}

TEST_F(FEListTest, HashListRemovesAndDestroys) {
    gDestroyed = 0;
    struct Entry : FEHashNode {
        ~Entry() override { gDestroyed += 1; }
    };
    {
        FEHashList list(7);
        Entry *e[3];
        for (int i = 0; i < 3; ++i) {
            e[i] = new Entry();
            // The hashes are 3, 10 and 17, and each leaves 3 when divided by the 7 buckets.
            e[i]->Hash = static_cast<uint32_t>(i * 7 + 3); // all in bucket 3
            list.AddNode(e[i]);
        }
        EXPECT_EQ(list.HashTable[3].GetNumElements(), 3u);
        EXPECT_EQ(list.RemNode(e[1]), e[1]);
        EXPECT_EQ(e[1]->myPtr, nullptr);
        EXPECT_EQ(list.HashTable[3].GetNumElements(), 2u);
        EXPECT_EQ(list.RemNode(e[1]), nullptr); // no longer listed
        delete e[1];
        EXPECT_EQ(gDestroyed, 1);
    }
    // One was deleted by hand, and the list deleted the two still in it.
    EXPECT_EQ(gDestroyed, 3);
}

TEST_F(FEListTest, ReferenceListsFollowChainsAndOwnNothingReferenced) {
    gDestroyed = 0;
    FERefList owner;
    for (int i = 1; i <= 3; ++i)
        owner.AddTail(new Counted(i));
    {
        FERefList middle, last;
        middle.AddTail(new Counted(9)); // purged when it becomes a reference
        EXPECT_EQ(gDestroyed, 0);
        middle.ReferenceList(&owner);
        EXPECT_EQ(gDestroyed, 1);
        // A reference to a reference: the head is found through middle in owner, two steps away.
        last.ReferenceList(&middle);
        EXPECT_TRUE(last.IsReference());
        EXPECT_EQ(last.GetHead(), owner.head);
        EXPECT_EQ(last.GetNumElements(), 3u);
        // Owning-list edits do nothing on a reference.
        last.AddTail(nullptr);
        EXPECT_EQ(last.RemHead(), nullptr);
    }
    // The count has not moved since the purge, so destroying both references left the owner's
    // nodes alone.
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(owner.GetNumElements(), 3u);
    FERefList ref;
    ref.ReferenceList(&owner);
    // A null target ends the reference and leaves an empty list; the former owner keeps its nodes.
    ref.ReferenceList(nullptr);
    EXPECT_FALSE(ref.IsReference());
    EXPECT_EQ(ref.GetHead(), nullptr);
    EXPECT_EQ(owner.GetNumElements(), 3u);
    // A cycle of references has no head rather than no end.
    FERefList x, y;
    x.ReferenceList(&y);
    y.ReferenceList(&x);
    EXPECT_EQ(x.GetHead(), nullptr);
    // The cycle is undone before the two lists leave scope.
    x.ReferenceList(nullptr);
    y.ReferenceList(nullptr);
}

} // namespace

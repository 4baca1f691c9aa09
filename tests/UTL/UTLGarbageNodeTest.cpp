/*
 * Checks deferred deletion through a garbage collector, the counting of live objects and the
 * singleton pointer. A Junk enters the collector's clean list when constructed, moves to the dirty
 * list on ReleaseGC and is deleted by Collect or Shutdown. Each destructor adds its name to
 * gDeleted, which lets the tests check both that a deletion happened and in which order.
 */
#include "UTL/UTLCountable.hpp"
#include "UTL/UTLGarbageNode.hpp"
#include "UTL/UTLSingleton.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gDeleted;

struct Base0 {
    virtual ~Base0() {}
    int pad = 0;
};

// Collected behind another base, so the node pointer is not the object's address.
struct Junk : public Base0, public UTL::GarbageNode<Junk, 4> {
    explicit Junk(const char *name, Junk *child = nullptr) : mName(name), mChild(child) {}
    ~Junk() override {
        gDeleted.push_back(mName);
        // A parent lets its child go with it.
        if (mChild)
            mChild->ReleaseGC();
    }
    std::string mName;
    Junk *mChild;
};

typedef UTL::GarbageNode<Junk, 4> JunkGC;

class GarbageNodeTest : public ::testing::Test {
protected:
    void SetUp() override { gDeleted.clear(); }
    // The collector is shared by all tests of this fixture, so survivors are deleted here to give
    // the next test an empty one. The names this records are cleared by SetUp.
    void TearDown() override { JunkGC::GetGC().Shutdown(); }
    JunkGC::Collector &GC() { return JunkGC::GetGC(); }
};

TEST_F(GarbageNodeTest, ReleasedObjectsLiveUntilCollectionThenGoOnceInReleaseOrder) {
    Junk *a = new Junk("a");
    Junk *b = new Junk("b");
    Junk *c = new Junk("c");
    EXPECT_EQ(GC().Size(), 3u);
    b->ReleaseGC();
    a->ReleaseGC();
    a->ReleaseGC(); // a second release queues nothing more
    EXPECT_TRUE(a->IsDirty());
    EXPECT_FALSE(c->IsDirty());
    EXPECT_EQ(GC().NumReleased(), 2u);
    EXPECT_TRUE(gDeleted.empty());
    EXPECT_EQ(a->mName, "a"); // still valid
    GC().Collect();
    // b was released first, so it goes first, although a was constructed earlier.
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(GC().Size(), 1u);
    ASSERT_EQ(GC()._mClean.size(), 1u);
    // myptr must be the address of the Junk itself, which differs from that of its node base.
    EXPECT_EQ(GC()._mClean[0].myptr, c);
    GC().Collect();
    EXPECT_EQ(gDeleted.size(), 2u);
}

TEST_F(GarbageNodeTest, DirectDeletionLeavesNoNode) {
    Junk *a = new Junk("a");
    Junk *b = new Junk("b");
    // b is now on the dirty list, so its destructor must take it off there; otherwise the later
    // Collect would delete it a second time.
    b->ReleaseGC();
    delete b; // deleted at once, released or not
    delete a;
    EXPECT_EQ(GC().Size(), 0u);
    EXPECT_TRUE(GC()._mClean.empty());
    EXPECT_TRUE(GC()._mDirty.empty());
    gDeleted.clear();
    GC().Collect();
    EXPECT_TRUE(gDeleted.empty());
}

TEST_F(GarbageNodeTest, ReleasesMadeByADestructorAreCollectedInTheSamePass) {
    Junk *child = new Junk("child");
    Junk *parent = new Junk("parent", child);
    parent->ReleaseGC();
    // The parent's destructor releases the child while this call is running, so the collection
    // must also handle entries added to the dirty list during the pass.
    GC().Collect();
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(GC().Size(), 0u);
    EXPECT_TRUE(GC()._mClean.empty());
}

TEST_F(GarbageNodeTest, ShutdownDeletesLiveAndReleasedObjects) {
    // The pointer can be dropped because the constructor registers the object, and Shutdown finds
    // it through the collector.
    new Junk("a");
    Junk *b = new Junk("b");
    new Junk("c");
    b->ReleaseGC();
    GC().Shutdown();
    // b goes with the collection that starts the shutdown, the others in list order.
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(GC().Size(), 0u);
}

TEST_F(GarbageNodeTest, RoomCountsReleasedObjectsUntilCollected) {
    Junk *j[4];
    for (int i = 0; i < 4; ++i)
        j[i] = new Junk("j");
    // The second template argument of GarbageNode, 4 here, is the capacity, so four live objects
    // fill it.
    EXPECT_FALSE(GC().HasRoom());
    j[0]->ReleaseGC();
    EXPECT_FALSE(GC().HasRoom()); // its node stays until the collection
    GC().Collect();
    EXPECT_TRUE(GC().HasRoom());
}

struct Counted : public UTL::Countable<Counted> {};

TEST(UTLCountable, CountsLiveObjectsAndCopies) {
    EXPECT_EQ(Counted::Count(), 0u);
    {
        Counted a;
        // Copy construction must count too, since the copy's destructor subtracts one like any
        // other. With a, b and c the count is 3.
        Counted b(a);
        Counted *c = new Counted;
        EXPECT_EQ(Counted::Count(), 3u);
        delete c;
        EXPECT_EQ(Counted::Count(), 2u);
    }
    EXPECT_EQ(Counted::Count(), 0u);
}

// Base0 comes first, so the singleton base is not at the object's own address, and the stored
// pointer must be converted to that of the whole object.
struct Only : public Base0, public UTL::Singleton<Only> {};

TEST(UTLSingleton, PointsAtTheObjectWhileItLives) {
    EXPECT_EQ(Only::Get(), nullptr);
    {
        Only one;
        EXPECT_EQ(Only::Get(), &one);
        EXPECT_EQ(Only::mInstance, &one);
    }
    EXPECT_FALSE(Only::Exists());
}

} // namespace

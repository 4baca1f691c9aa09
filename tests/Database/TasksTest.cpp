// The memory-card task queue: one task at a time, ended by the flow, a long
// run of tasks that end themselves, and tasks handed over while cards are off.
#include <gtest/gtest.h>

#include "Database/DAL/DALMemcardCommands.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Misc/Startup.hpp"
#include "Support/DALSupport.hpp"

using namespace Qiv::Memcard;

namespace {

// Goes up in CountedTask's constructor and down in its destructor, so it shows whether the queue
// has deleted the tasks given to it.
int gAlive = 0;

// Notes the callbacks in the order they arrive and does nothing else. In particular it does not
// call TaskDone, so a task stays at the front until the test ends it.
struct Flow : MCStateManager {
    std::vector<std::string> mSeen;
    void OnLoadDone(const char *name) override { mSeen.push_back(std::string("load ") + name); }
    void OnCardRemoved() override { mSeen.push_back("removed"); }
};

struct CountedTask : OnCardRemovedTask {
    CountedTask() { ++gAlive; }
    ~CountedTask() override { --gAlive; }
};

class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        DALTest::EnsureOptions();
        DALTest::EnsureMemcard();
        // The manager's table is indexed by interface, and the cast is not checked, so the index
        // has to be the one for the memory-card tasks.
        mQueue =
            static_cast<DALMemcardTaskInterface *>(gTheDALManager.mInterfaces[DAL_INTERFACE_MEMCARD_TASKS]);
        ASSERT_NE(mQueue, nullptr);
        IsMemcardEnabled = 1;
        JyxMemcardInterface::sInstance->RegisterInterface(&mFlow);
        gAlive = 0;
    }
    void TearDown() override {
        // The flow goes first, because it is a member of this fixture and must not be called once
        // the test is over. Tasks still waiting then find no flow and end themselves.
        JyxMemcardInterface::sInstance->RegisterInterface(nullptr);
        while (!mQueue->mQueue.empty())
            JyxMemcardInterface::TaskDone();
        IsMemcardEnabled = 1;
    }
    Flow mFlow;
    DALMemcardTaskInterface *mQueue = nullptr;
};

TEST_F(Tasks, TheSecondTaskRunsOnlyOnceTheFlowHasEndedTheFirst) {
    // An idle queue starts its task within HandleCommand, so "load career1" is seen at once while
    // the second command waits.
    gTheDALManager.HandleCommand(new OnLoadDoneTask("career1"), DAL_MEMCARD_COMMAND);
    gTheDALManager.HandleCommand(new OnCardRemovedTask(), DAL_MEMCARD_COMMAND);
    EXPECT_EQ(mFlow.mSeen, (std::vector<std::string>{"load career1"}));
    // The running task keeps its place at the front until it ends, so both are counted.
    ASSERT_EQ(mQueue->mQueue.size(), 2u);
    EXPECT_EQ(mQueue->mQueue.front()->GetState(), DLCommandObject::EXECUTING);
    mQueue->ProcessCommand(); // a running front task holds the queue
    EXPECT_EQ(mFlow.mSeen.size(), 1u);
    // Removes the ended task and starts the next in the same call; no ProcessCommand is needed in
    // between.
    JyxMemcardInterface::TaskDone();
    EXPECT_EQ(mFlow.mSeen, (std::vector<std::string>{"load career1", "removed"}));
    JyxMemcardInterface::TaskDone();
    EXPECT_TRUE(mQueue->mQueue.empty());
    JyxMemcardInterface::TaskDone(); // an empty queue: nothing to end
    EXPECT_TRUE(mQueue->mQueue.empty());
}

TEST_F(Tasks, WithoutAFlowTenThousandTasksEndThemselvesInALoop) {
    // The flow holds the first task; the rest wait behind it.
    gTheDALManager.HandleCommand(new OnLoadDoneTask("first"), DAL_MEMCARD_COMMAND);
    for (int i = 0; i < 10000; ++i)
        gTheDALManager.HandleCommand(new CountedTask(), DAL_MEMCARD_COMMAND);
    // None of the counted tasks has run or been deleted yet. The queue holds one more, the load
    // task in front.
    EXPECT_EQ(gAlive, 10000);
    EXPECT_EQ(mQueue->mQueue.size(), 10001u);
    // With no flow each task ends itself at once: the queue drains in one
    // loop, not one nested call per task.
    JyxMemcardInterface::sInstance->RegisterInterface(nullptr);
    // This single call ends the load task; the 10000 behind it follow without further calls.
    JyxMemcardInterface::TaskDone();
    EXPECT_EQ(gAlive, 0);
    EXPECT_TRUE(mQueue->mQueue.empty());
}

TEST_F(Tasks, TasksHandedOverWhileCardsAreOffAreDeletedNotRun) {
    IsMemcardEnabled = 0;
    int value = 5;
    // With cards off the question is not answered at all, not even with 0.
    EXPECT_FALSE(gTheDALManager.GetInt(DAL_MEMCARD_IS_ENABLED, value));
    for (int i = 0; i < 3; ++i)
        gTheDALManager.HandleCommand(new CountedTask(), DAL_MEMCARD_COMMAND);
    // HandleCommand takes over the tasks even when it refuses to run them, so the caller must not
    // delete them.
    EXPECT_EQ(gAlive, 0);
    EXPECT_TRUE(mQueue->mQueue.empty());
    EXPECT_TRUE(mFlow.mSeen.empty());
    gTheDALManager.HandleCommand(nullptr, DAL_MEMCARD_COMMAND);
}

TEST_F(Tasks, TheMemoryCardValues) {
    struct Case {
        int id;
        int index;
        bool answers;
        int value;
    } cases[] = {
        {DAL_MEMCARD_GAME_VERSION_NUMBER, -1, true, 1},
        {DAL_MEMCARD_IS_GAME_VERSION_VALID, 1, true, 1},
        {DAL_MEMCARD_IS_GAME_VERSION_VALID, 2, true, 0},
        {DAL_MEMCARD_IS_ENABLED, -1, true, 1},
        {DAL_MEMCARD_IS_CARD_BUSY, -1, true, 0},
        {DAL_MEMCARD_HEADER_COMPLETE_PERCENT, -1, false, 5}, // no career header
        {DAL_MEMCARD_UPDATE, -1, false, 5},
        {DAL_MEMCARD_HEADER_LOCATION, -1, false, 5},
        {19016, -1, false, 5},
    };
    // v starts at 5, so the rows without an answer also check that the value is left untouched. An
    // invalid version differs from these: version 2 is answered, with 0.
    for (const Case &c : cases) {
        int v = 5;
        EXPECT_EQ(gTheDALManager.GetInt(c.id, v, c.index), c.answers) << c.id;
        EXPECT_EQ(v, c.value) << c.id;
    }
    // The update id can be set although reading it gives no answer, as the table shows.
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_MEMCARD_UPDATE, 16));
    EXPECT_TRUE(gTheDALManager.SetInt(DAL_MEMCARD_DATA_VERSION_NUMBER, 77));
    int v = 0;
    EXPECT_TRUE(gTheDALManager.GetInt(DAL_MEMCARD_DATA_VERSION_NUMBER, v));
    EXPECT_EQ(v, 77);
    // The header's place text is always terminated, whatever its length.
    MemcardCareerHeader header;
    header.mPercentCompelete = 40;
    header.mLocationHash = 0x12345678;
    // Lends the career a header that lives on this test's stack, so the pointer has to be cleared
    // again before the test ends. With it, the percentage and location refused above are answered.
    JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer()->mpHeader = &header;
    // Filled with x, so the zero at index 3 has to come from the call. Four bytes leave room for
    // three characters and the terminator.
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(gTheDALManager.GetString(DAL_MEMCARD_HEADER_LOCATION, text, sizeof(text)));
    EXPECT_EQ(text[3], '\0');
    EXPECT_TRUE(gTheDALManager.GetInt(DAL_MEMCARD_HEADER_COMPLETE_PERCENT, v));
    EXPECT_EQ(v, 40);
    JyxMemcardInterface::sInstance->GetCurrentlyActiveCareer()->mpHeader = nullptr;
}

} // namespace

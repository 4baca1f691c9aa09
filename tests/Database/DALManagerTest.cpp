// The layer's frame: routing by identifier, the empty and refused slots,
// commands run at once or handed to their interface.
#include <gtest/gtest.h>

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"

namespace {

struct Counted : DLCommandObject {
    int mRuns = 0;
    int mCancels = 0;
    void Cancel() override { ++mCancels; }

protected:
    void Execute() override { ++mRuns; }
};

// Every value operation of one manager on one identifier, each with a
// preset output: which answered, and whether an output changed.
struct Answers {
    int mTrue = 0;
    bool mTouched = false;
};

Answers AskEverything(DALManager &m, int id) {
    Answers a;
    int i = 12345;
    float f = 678.0f;
    char text[8] = "keep";
    a.mTrue += m.GetInt(id, i) + m.SetInt(id, 1) + m.IncrementInt(id, 1) + m.DecrementInt(id, 1);
    a.mTrue +=
        m.GetFloat(id, f) + m.SetFloat(id, 1.0f) + m.IncrementFloat(id, 1.0f) + m.DecrementFloat(id, 1.0f);
    a.mTrue += m.GetString(id, text, sizeof(text)) + m.SetString(id, "x", 1);
    a.mTrue += m.GetDefaultInt(id, i) + m.GetDefaultFloat(id, f);
    a.mTouched = i != 12345 || f != 678.0f || std::string(text) != "keep";
    return a;
}

TEST(DALManager, IdentifiersOutsideServedSlotsAnswerFalseAndKeepTheOutput) {
    DALManager manager;
    manager.Init();
    for (int id : {-1000, -5000, -1, -999, 1, 999, 7000, 9000, 10000, 11000, 13000, 21000, 99999}) {
        const Answers a = AskEverything(manager, id);
        EXPECT_EQ(a.mTrue, 0) << id;
        EXPECT_FALSE(a.mTouched) << id;
    }
    // The template's one identifier: a float 0.0, nothing else.
    float f = 5.0f;
    EXPECT_TRUE(manager.GetFloat(0, f));
    EXPECT_EQ(f, 0.0f);
    int i = 5;
    EXPECT_FALSE(manager.GetInt(0, i));
    EXPECT_EQ(i, 5);
    // DecrementFloat is served by nobody, the options included.
    EXPECT_FALSE(manager.DecrementFloat(5007, 0.1f));
    EXPECT_TRUE(manager.IsInterfaceValid(12345, 1, 2, 3));
}

TEST(DALManager, BeforeInitNothingAnswersButImmediateCommandsRun) {
    DALManager manager;
    EXPECT_FALSE(manager.IsInterfaceValid());
    for (int id : {0, 5000, 5052, 19013, 20000}) {
        const Answers a = AskEverything(manager, id);
        EXPECT_EQ(a.mTrue, 0) << id;
        EXPECT_FALSE(a.mTouched) << id;
    }
    Counted c;
    manager.HandleCommand(&c, -1);
    manager.HandleCommand(&c, 6000); // no career interface yet: dropped
    EXPECT_EQ(c.mRuns, 1);
}

TEST(DALManager, CommandsGoToTheirSlotOrNowhere) {
    DALManager manager;
    manager.Init();
    Counted c;
    manager.HandleCommand(&c, 0); // the template keeps the base: runs at once
    manager.HandleCommand(&c, 7000);
    manager.HandleCommand(&c, 21000);
    manager.HandleCommand(&c, -1000);
    EXPECT_EQ(c.mRuns, 1);
    manager.CancelCommand(&c, -1);
    manager.CancelCommand(&c, 0);
    manager.CancelCommand(&c, 7000);
    EXPECT_EQ(c.mCancels, 0) << "cancelling never calls the command's own Cancel here";
    EXPECT_EQ(c.GetState(), DLCommandObject::WAITING_TO_EXECUTE);
}

TEST(DALManager, InitFillsItsSlotsAndLeavesTheRestEmpty) {
    DALManager manager;
    manager.Init();
    for (int slot = 0; slot < DAL_INTERFACE_TOTAL; ++slot) {
        const bool filled = slot == 0 || slot == 1 || slot == 2 || slot == 3 || slot == 4 || slot == 5 ||
                            slot == 6 || slot == 8 || slot == 12 || slot == 14 || slot == 15 || slot == 16 ||
                            slot == 17 || slot == 18 || slot == 19 || slot == 20;
        EXPECT_EQ(manager.mInterfaces[slot] != nullptr, filled) << slot;
        if (manager.mInterfaces[slot]) {
            EXPECT_EQ(manager.mInterfaces[slot]->mInterfaceIndex, slot);
        }
    }
}

} // namespace

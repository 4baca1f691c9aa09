// The asynchronous queue keeps commands instead of running them, once each;
// cancelling reaches the command whether or not it waits; the example
// commands carry their results.
#include <gtest/gtest.h>

#include "Database/DAL/DALExample.hpp"
#include "Support/DALSupport.hpp"

namespace {

struct Counted : DL_AsyncCommand {
    void Cancel() override {
        ++mCancels;
        DL_AsyncCommand::Cancel();
    }
    int mCancels = 0;
};

TEST(AsyncInterface, CommandsWaitOnceEachAndCancellingAlwaysReachesThem) {
    DALTest::EnsureOptions();
    auto *async = dynamic_cast<DALAsyncInterface *>(gTheDALManager.mInterfaces[DAL_INTERFACE_ASYNC]);
    ASSERT_NE(async, nullptr);
    async->mQueue.clear();
    Counted a, b, never;
    gTheDALManager.HandleCommand(&a, DAL_ASYNC_COMMAND);
    gTheDALManager.HandleCommand(&b, DAL_ASYNC_COMMAND);
    gTheDALManager.HandleCommand(&a, DAL_ASYNC_COMMAND);
    ASSERT_EQ(async->mQueue.size(), 2u) << "the same command twice waits once";
    EXPECT_EQ(async->mQueue.front(), &a);
    EXPECT_EQ(a.GetState(), DLCommandObject::WAITING_TO_EXECUTE) << "queued, not run";
    EXPECT_EQ(b.GetState(), DLCommandObject::WAITING_TO_EXECUTE);

    gTheDALManager.CancelCommand(&never, DAL_ASYNC_COMMAND);
    EXPECT_EQ(never.mCancels, 1) << "a command never queued is still cancelled";
    EXPECT_EQ(never.GetState(), DLCommandObject::CANCELLED);
    EXPECT_EQ(async->mQueue.size(), 2u);

    gTheDALManager.CancelCommand(&a, DAL_ASYNC_COMMAND);
    EXPECT_EQ(a.mCancels, 1);
    EXPECT_EQ(a.GetState(), DLCommandObject::CANCELLED);
    ASSERT_EQ(async->mQueue.size(), 1u);
    EXPECT_EQ(async->mQueue.front(), &b) << "first in, first out";
    async->mQueue.clear();
    // The slot serves no value.
    int value = 5;
    EXPECT_FALSE(gTheDALManager.GetInt(DAL_ASYNC_COMMAND, value));
    EXPECT_EQ(value, 5);
}

TEST(AsyncInterface, TheCallbackGetsItsTargetFirstAndTheListCommandFillsItsFourValues) {
    struct Target {
        void *mGot = nullptr;
    } target;
    int payload = 42;
    DL_AsyncCommand async;
    async.mObjectToCall = &target;
    async.mCallback = [](void *object, void *args) { static_cast<Target *>(object)->mGot = args; };
    async.MyCallback(&payload);
    EXPECT_EQ(target.mGot, &payload);
    gTheDALManager.HandleCommand(&async, -1);
    EXPECT_EQ(async.GetState(), DLCommandObject::EXECUTED);

    DL_Example_GetList list;
    list.mVector = {1, 2};
    gTheDALManager.HandleCommand(&list, -1);
    gTheDALManager.HandleCommand(&list, -1);
    EXPECT_EQ(list.mVector, (std::vector<int>{5, 10, 7, 20})) << "run twice, still the four values";
}

} // namespace

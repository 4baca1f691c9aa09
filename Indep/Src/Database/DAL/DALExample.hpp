#pragma once
// The frame for asynchronous commands: handed over with DAL_ASYNC_COMMAND
// they wait in a first-in, first-out queue instead of running. Nothing in
// the game queues or drains it yet. The example commands show how a
// command carries its inputs and results.

#include <deque>
#include <vector>

#include "Database/DAL/DALManager.hpp"

enum { DAL_ASYNC_COMMAND = 15000 };

class DALAsyncInterface : public DALInterface {
public:
    DALAsyncInterface() : DALInterface(DAL_INTERFACE_ASYNC) {}

    // Queues the command at the back, once however often it is handed over.
    // The queue never owns what it holds.
    void HandleCommand(DLCommandObject *command) override;
    // Cancels the command, queued or not, and takes it off the queue.
    void CancelCommand(DLCommandObject *command) override;

    std::deque<DLCommandObject *> mQueue;
};

class DL_AsyncCommand : public DLCommandObject {
public:
    using Callback = void (*)(void *object, void *args);

    void Cancel() override { mState = CANCELLED; }
    // Calls back the target with what the work produced.
    void MyCallback(void *args) {
        if (mCallback)
            mCallback(mObjectToCall, args);
    }

    int tag = 0;
    Callback mCallback = nullptr;
    void *mObjectToCall = nullptr;

protected:
    void Execute() override { mState = EXECUTED; }
};

class DL_Example_Command : public DLCommandObject {
public:
    int mArg1 = 0;
    float mArg2 = 0.0f;
    double mArg3 = 0.0;
    bool mReturn = false;

protected:
    void Execute() override {}
};

class DL_Example_GetData : public DLCommandObject {
public:
    int mInt = 0;
    float mFloat = 0.0f;

protected:
    void Execute() override {}
};

class DL_Example_GetList : public DLCommandObject {
public:
    std::vector<int> mVector;

protected:
    void Execute() override;
};

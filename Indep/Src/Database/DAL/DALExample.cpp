/*
 * Implements a command queue that holds a pointer at most once, and a sample command that fills a
 * list.
 */
#include "Database/DAL/DALExample.hpp"

#include <algorithm>

void DALAsyncInterface::HandleCommand(DLCommandObject *command) {
    if (std::find(mQueue.begin(), mQueue.end(), command) == mQueue.end())
        mQueue.push_back(command);
}

void DALAsyncInterface::CancelCommand(DLCommandObject *command) {
    if (!command)
        return;
    command->Cancel();
    if (auto it = std::find(mQueue.begin(), mQueue.end(), command); it != mQueue.end())
        mQueue.erase(it);
}

void DL_Example_GetList::Execute() {
    // Emptied first, so running the command twice leaves four values, not eight.
    mVector.clear();
    for (int value : {5, 10, 7, 20})
        mVector.push_back(value);
}

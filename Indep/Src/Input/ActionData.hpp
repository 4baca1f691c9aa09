/*
 * Carries one action's id, source slot and value, plus a non-owning reference to it that may be
 * empty, as ActionQueue::GetAction returns for an empty queue.
 */
#pragma once
// One action as it reaches a queue.

#include "Input/ActionID.hpp"

struct ActionData {
    int id;
    int slot;
    float data;

    ActionData() : id(NULL_ACTION), slot(-1), data(0.0f) {}
    ActionData(int id_, float data_, int slot_) : id(id_), slot(slot_), data(data_) {}
};

class ActionRef {
public:
    ActionRef() : mData(nullptr) {}
    explicit ActionRef(ActionData *data) : mData(data) {}
    bool IsValid() const { return mData != nullptr; }
    // Test IsValid() before using this; ID() copes with an empty reference.
    ActionData *operator->() const { return mData; }
    ActionData &operator*() const { return *mData; }
    ActionData *Get() const { return mData; }
    int ID() const { return mData ? mData->id : NULL_ACTION; }

private:
    ActionData *mData;
};

#pragma once
// A scratch object in the temporary heap (the default pool when there is
// none or it is full), destroyed and freed with its holder. For records that
// never outlive the call that makes them.

#include <new>

#include "Nokra/bMemory.hpp"

template <typename T> class bTempHeapObject {
public:
    bTempHeapObject() {
        const int pool = bMemoryTempHeapPoolNumber > 0 ? bMemoryTempHeapPoolNumber : 0;
        void *p = bMalloc(static_cast<int>(sizeof(T)), pool | bMemoryAlignmentFlags(16));
        if (!p && pool != 0)
            p = bMalloc(static_cast<int>(sizeof(T)), bMemoryAlignmentFlags(16));
        mObject = p ? ::new (p) T() : nullptr;
    }
    ~bTempHeapObject() {
        if (mObject) {
            mObject->~T();
            bFree(mObject);
        }
    }
    bTempHeapObject(const bTempHeapObject &) = delete;
    bTempHeapObject &operator=(const bTempHeapObject &) = delete;
    T *get() const { return mObject; }
    T *operator->() const { return mObject; }

private:
    T *mObject;
};

#pragma once
// Simulation subsystems: components that take part in simulation start-up
// and shutdown. Each defines one record as a global; which records start,
// and in which order, is the system attributes' "SimSubSystems" list.

#include "UCOM/UCrc32.hpp"

namespace Sim {

class SubSystem {
public:
    typedef void (*Function)();

    SubSystem(const char *name, Function init, Function restore);
    SubSystem(const SubSystem &) = delete;
    SubSystem &operator=(const SubSystem &) = delete;

    // The first record of that name with the function wanted, or null.
    static SubSystem *FindInit(UCrc32 sig);
    static SubSystem *FindRestore(UCrc32 sig);
    // Heap checks around each start and shutdown; they check nothing.
    static void ValidateHeap(bool before, bool init) {
        (void)before;
        (void)init;
    }

    Function mInit;
    Function mRestore;
    SubSystem *mNext;
    UCrc32 mSig;
    const char *mName;

    static constinit inline SubSystem *mHead = nullptr;
};

} // namespace Sim

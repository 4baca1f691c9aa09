/*
 * Keeps the replaceable allocation pointers and their defaults, which look up the override at each
 * call, so one installed later takes effect at once.
 */
#include "QivGL4Anim/QivGL4Internal.hpp"

namespace QivGL4Internal {

void *(*QivGL4Malloc)(unsigned int size, const char *tag) = DefaultMalloc;
void (*QivGL4Free)(void *block, unsigned int size) = DefaultFree;

MallocOverride gQivGL4ANIM_Malloc = nullptr;
FreeOverride gQivGL4ANIM_Free = nullptr;

// Without an override nothing can be allocated: the library answers null.
void *DefaultMalloc(unsigned int size, const char *tag) {
    return gQivGL4ANIM_Malloc ? gQivGL4ANIM_Malloc(size, tag) : nullptr;
}

void DefaultFree(void *block, unsigned int size) {
    // A null block never reaches the override, so callers may release what they never got.
    if (block && gQivGL4ANIM_Free)
        gQivGL4ANIM_Free(block, size);
}

void SetMallocOverride(MallocOverride function) {
    gQivGL4ANIM_Malloc = function;
}

void SetFreeOverride(FreeOverride function) {
    gQivGL4ANIM_Free = function;
}

} // namespace QivGL4Internal

/*
 * Routes the animation library's memory through the game's allocator and starts the library.
 */
#include "Animation/AnimEngineManager.hpp"

#include "Animation/AnimBanks.hpp"
#include "Nokra/bMemory.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"
#include "QivGL4Anim/Skeleton.hpp"

void *MyQivGLMallocOverride(unsigned int size, const char *tag) {
    (void)tag;
    return bMalloc(static_cast<int>(size), 0);
}

void MyQivGLFreeOverride(void *block, unsigned int size) {
    (void)size;
    bFree(block);
}

void CAnimEngineManager::Init() {
    // Both overrides are installed before QivGL4Anim::Init, so that memory taken during that call
    // already comes from bMalloc and matches the bFree that releases it.
    QivGL4Internal::SetMallocOverride(MyQivGLMallocOverride);
    QivGL4Internal::SetFreeOverride(MyQivGLFreeOverride);
    QivGL4Anim::Init(kAnimPoolSize, false);
    QivGL4Anim::Skeleton::gTargetFinder = GetSkeletonByCheckSum;
}

void InitJyxAnimEngine() {
    CAnimEngineManager::Init();
}

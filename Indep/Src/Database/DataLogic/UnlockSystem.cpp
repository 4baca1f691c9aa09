#include "Database/DataLogic/UnlockSystem.hpp"

UnlockSystem *UnlockSystem::sInstance = nullptr;

void UnlockSystem::Init() {
    if (!sInstance)
        sInstance = new UnlockSystem();
}

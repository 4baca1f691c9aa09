/*
 * Supplies the factory that creates this console's memory-card flow.
 */
#include "PS2MemcardStateManager.hpp"

FEMemcardStateManager *FEMemcardStateManager::CreateInstance(FEStateManager *parent, int entryPoint) {
    return new PS2MemcardStateManager(parent, entryPoint);
}

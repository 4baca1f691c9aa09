#pragma once
// This console's top memory-card flow: an autosave over an entry the game
// did not load asks the player first.

#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"

class PS2MemcardStateManager : public FEMemcardStateManager {
public:
    using FEMemcardStateManager::FEMemcardStateManager;
    bool ShowAutosaveOverwriteConfirmDialog() const override { return true; }
};

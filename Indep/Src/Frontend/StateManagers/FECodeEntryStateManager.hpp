#pragma once
// The code entry's flow: the keyboard opens at once; start verifies the
// code and shows one result. Ends with 1 when an item was unlocked (the
// career is to be saved), else 0.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FECodeEntryStateManager : public FEStateManager {
public:
    enum eState { STATE_SCREEN = 2, STATE_KEYBOARD = 3, STATE_VERIFY = 5 };
    static constexpr unsigned int kPrompt = 0x8926193Cu;

    FECodeEntryStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {}
    static FECodeEntryStateManager *CreateInstance(FEStateManager *parent, int entryPoint) {
        return new FECodeEntryStateManager(parent, entryPoint);
    }
    void Start() override { Push("FE_CodeEntry.fng", STATE_SCREEN); }
    void HandleScreenConstructed() override;
    void HandlePadStart() override;
    void HandleStateChange() override;
    void HandlePadBack() override;
    void HandlePadAccept() override;
    void HandleButtonPressed(unsigned) override;
    void HandleEasterEggActivated(int item) override;
    void HandleEnterComplete() override {}

    bool mbShouldSave = false;

private:
    void Leave() { Exit(mbShouldSave ? 1 : 0, true); }
};

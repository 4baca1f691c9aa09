#pragma once
// The main-menu flow: shows the main menu, builds its root level from the
// static option tree and previews the highlighted row's children. A row
// whose flow is not built yet is refused with a sound.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEMainStateManager : public FEStateManager {
public:
    enum { STATE_MAIN_MENU = 0, STATE_OPTIONS = 1, STATE_HUB_MAP = 2 };
    FEMainStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {}
    static FEMainStateManager *CreateMainStateManager(FEStateManager *parent, int entryPoint) {
        return new FEMainStateManager(parent, entryPoint);
    }
    void Start() override { Push("FeMainMenu.fng", 0); }
    void HandleScreenConstructed() override;
    void HandleOptionHighlighted(unsigned option) override;
    void HandleOptionSelected(unsigned option, ePadButton button) override;
    // The hub map's way into a race day leaves the menus for the hub.
    void HandleChildFlowDone(int exitPoint) override;
    static constexpr int kExitToHub = 2;
};

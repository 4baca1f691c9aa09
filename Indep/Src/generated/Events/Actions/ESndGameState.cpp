#include "generated/Events/ESndGameState.hpp"

#include "generated/Events/GameFlowSndState.hpp"
#include "Nokra/bDebug.hpp"

void ESndGameState::OnProcess() {
    // The index comes from scripts and cinematics: refuse one outside the table.
    if (!bAssert(fState >= 0 && fState < kNumGameFlowSndStates))
        return;
    GameFlowSndState[fState] = fTurningOn ? 0x7FFF : 0;
}

/*
 * Holds the installed game state pointer, unowned, and answers with a default object while null.
 */
#include "Input/InputGameState.hpp"

namespace {
IInputGameState gDefaultState;
IInputGameState *gState = nullptr;
} // namespace

void InputSetGameState(IInputGameState *state) {
    gState = state;
}

IInputGameState &InputGameState() {
    return gState ? *gState : gDefaultState;
}

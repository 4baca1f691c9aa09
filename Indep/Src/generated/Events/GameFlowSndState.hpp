#pragma once
// Game-flow sound states that game audio reads: 0x7FFF while a state is on.

#include "QivXSound/GameFlowSndState.hpp"

constexpr int kNumGameFlowSndStates = eMAX_GAMEFLOW_SND_STATES;

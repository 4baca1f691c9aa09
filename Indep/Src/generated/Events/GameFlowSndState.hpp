#pragma once
// Game-flow sound states that game audio reads: 0x7FFF while a state is on.

constexpr int kNumGameFlowSndStates = 15;
extern int GameFlowSndState[kNumGameFlowSndStates];

#pragma once
// The trackside crowds' scene and model names: ten crowd models, each with
// a variant, by level of detail.

#include <cstdint>

extern uint32_t gCrowdSceneHash;
// [model][variant]: the model name's hash at each of three levels, then 0.
extern uint32_t gCrowdLodHashes[10][2][4];

// Fills both from the model names (the world unit's initialiser calls it).
void InitCrowdTables();

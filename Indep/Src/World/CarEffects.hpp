#pragma once
// The cars' effect tables, set up and closed with the world: the effect
// names' hashes and the car scale matrix. The effect places themselves are
// kept per car (CarRenderInfo::EmitterPositionList).

void InitCarEffects();
void CloseCarEffects();

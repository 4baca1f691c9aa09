#pragma once
// The cars' effect emitter positions, started and closed with the world.
// Emitters are not placed on cars yet, so there is no position pool to make.

void InitCarEffects();
void CloseCarEffects();

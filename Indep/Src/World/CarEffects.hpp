#pragma once
// The cars' effect tables, set up and closed with the world: the pool of
// the cars' effect places, the effect names' hashes and the car scale
// matrix. The effect places themselves are kept per car
// (CarRenderInfo::EmitterPositionList).

struct SlotPool;

constexpr int kNumCarEmitterPositionSlots = 100;
extern SlotPool *CarEmitterPositionSlotPool;
// Counts the pools made, so that a car never gives nodes back to a pool
// made after its own.
extern int CarEmitterPositionPoolGeneration;

void InitCarEffects();
void CloseCarEffects();

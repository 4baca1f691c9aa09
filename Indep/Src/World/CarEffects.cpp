/*
 * Sets up and closes what the cars' effects share: InitCarEffects makes the slot pool if there is
 * none, hashes the effect names and sets the scale matrix to identity, and CloseCarEffects deletes
 * the pool.
 */
#include "World/CarEffects.hpp"

#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarRenderInfo.hpp"

namespace {
#include "World/CarLightTables.inc"
} // namespace

SlotPool *CarEmitterPositionSlotPool = nullptr;
int CarEmitterPositionPoolGeneration = 0;

void InitCarEffects() {
    if (!CarEmitterPositionSlotPool) {
        CarEmitterPositionSlotPool =
            bNewSlotPool(static_cast<int>(sizeof(CarEmitterPosition)), kNumCarEmitterPositionSlots,
                         "CarEmitterPositionSlotPool", 0);
        // A fixed number of places: a full pool answers no node.
        if (CarEmitterPositionSlotPool)
            CarEmitterPositionSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
        ++CarEmitterPositionPoolGeneration;
    }
    for (int i = 0; i < 29; ++i)
        CarEffectParameters[i] = {kCarEffectNames[i], bStringHash(kCarEffectNames[i])};
    CarScaleMatrix = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
}

// The generation is not reset here, so a pool made by a later InitCarEffects gets a new number.
void CloseCarEffects() {
    if (CarEmitterPositionSlotPool) {
        bDeleteSlotPool(CarEmitterPositionSlotPool);
        CarEmitterPositionSlotPool = nullptr;
    }
}

/*
 * Reads a marker's position and heading from its collection once, at construction.
 */
#include "Gameplay/GMarker.hpp"

#include "Gameplay/GRaceParameters.hpp"

GMarker::GMarker(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {
    GRaceParameters::ExtractPosition(*this, mPosition);
    GRaceParameters::ExtractDirection(*this, mDirection, 0.0f);
}

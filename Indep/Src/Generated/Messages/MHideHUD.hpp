/*
 * Asks for the HUD to be hidden, with a flag for the flashers and a settings index.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MHideHUD : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MHideHUD");
    uint32_t fShowFlashers; // bool as a 32-bit word
    int fSettingsIndex;

    MHideHUD(bool showFlashers, int settingsIndex)
        : Message(kKind, sizeof(MHideHUD)), fShowFlashers(showFlashers ? 1u : 0u),
          fSettingsIndex(settingsIndex) {}
};
// Both fields take 4 bytes after the 16-byte base.
static_assert(sizeof(MHideHUD) == 24);

/*
 * Holds constants alone, no code: the sizes, counts and tags that fix the layout of the gameplay
 * save block, and the text of a load message.
 */
#pragma once
// Generated: the gameplay save block's sizes, tags and texts.

#include <cstdint>

namespace SaveBlockKeys {
constexpr uint32_t kBlockBytes = 65536;
constexpr uint32_t kMagic = 0x656D6147; // "Game"
constexpr uint32_t kVersion = 12;
constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kNumSavedTimers = 8;
constexpr uint32_t kNumHidingSpotFlags = 512;
// One bit per hiding-spot flag: 512 / 8 = 64.
constexpr uint32_t kHidingSpotBytes = 64;
constexpr uint32_t kCareerBudget = 3072;
constexpr uint8_t kCareerMagic = 206;
constexpr int kMovieSlots = 10;
constexpr int kMovieNameBytes = 32;
constexpr uint32_t kCareerGameBytes = 20;
constexpr const char *kLoadSizeMessage =
    "MEMCARD: Unable to load the Game play DB as the size of the db and save file do not match \n";
} // namespace SaveBlockKeys

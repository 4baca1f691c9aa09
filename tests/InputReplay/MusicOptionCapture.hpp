#pragma once
// The music-option run (the menu music's slider moved while the songs play,
// then the sound effects' slider between menu moves, the sound captured) runs in this test program started again with
// kCaptureMusicOption and its three paths: the disc, the folder its sound
// goes to (music.wav) and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureMusicOption = "--capture-music-option";

[[noreturn]] void CaptureMusicOption(const std::string &disc, const std::string &logs,
                                     const std::string &out);

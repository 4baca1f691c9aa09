#pragma once
// Inputs a fuzz run once failed on, kept as files in fuzz/seeds/<target>/.
// A target's seed function hands them on with its own seeds, so that every
// later run, libFuzzer's or the CTest mutation run, replays them first.

#include <cstddef>
#include <cstdint>

// Adds every file of the target's folder, in name order; a folder that is
// missing stops the program, since the replay would prove nothing.
void TwAddKeptInputs(const char *target, void (*add)(const uint8_t *data, size_t size));

#pragma once
// Writes granular engine data ("Slvr" version 2): a recorded sweep with its
// frequency map and cycle map, the samples in 19-byte blocks of 32 that
// decode without state. Each block takes the best of the four XA predictors
// and thirteen shifts, judged with the game decoder's own arithmetic.

#include "tools/lib/SoundSynth.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace SlivraWriter {

struct Sweep {
    float minFrequency = 0.0f;
    float maxFrequency = 0.0f;
    int sampleRate = 22050;
    std::vector<int16_t> samples;
    // Segments + 1 positions: entry i for min + i (max - min) / segments.
    std::vector<int32_t> frequencyMap;
    // Cycles + 1 ascending positions: where each engine cycle starts.
    std::vector<int32_t> cycleMap;
};

// A synthesised sweep as granular data: the samples and cycle map of
// SoundSynth::EngineSweep, a frequency map of `segments` in rpm.
Sweep FromEngineSweep(const SoundSynth::EngineSweepSpec &spec, int rate, int segments);

// A description, one "key values" a line ('#' starts a comment): "cylinders
// N", "rpm START END" (a falling sweep for a deceleration recording),
// "seconds S", "decay D", "spread S", "amplitude A", "rate HZ", "segments N".
// Fails with `error` set on an unknown or bad line, or on data larger than
// the granular slot (106,496 bytes).
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &out, std::string &error);

// One block of 32 samples.
void EncodeBlock(const int16_t *in, uint8_t out[19]);
std::vector<uint8_t> Write(const Sweep &sweep);

} // namespace SlivraWriter

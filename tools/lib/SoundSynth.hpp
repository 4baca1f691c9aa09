#pragma once
// Sounds we make ourselves for the sample disc and the tests: tones, engine
// notes, noises and a short jingle, as 16-bit samples. The arithmetic is
// our own (no library sine), so every build makes the same samples.

#include <cstdint>
#include <vector>

namespace SoundSynth {

// sin(x) for any x, by range reduction and a series.
double Sin(double x);

// A sine of `hz` at `amplitude` (0-32767).
std::vector<int16_t> Tone(double hz, int rate, int frames, int amplitude);
// The frames of a loop that holds whole cycles of `hz` and whole ADPCM
// blocks: the nearest such length to `seconds`; *hz is moved onto it.
int LoopFrames(double *hz, int rate, double seconds);
// An engine's note: harmonics of `hz` with a firing pulse.
std::vector<int16_t> Engine(double hz, int rate, int frames, int amplitude);
// An engine revving from one speed to another by the same share each second (a granular
// engine's recording): each cylinder fires a decaying pulse, the cylinders a
// little apart in level, so that one engine cycle (two turns, 120/rpm s) is
// the wave's true period. `cycleStarts` gets the sample where each cycle
// begins, from the synthesis phase, and the end of the last whole one.
struct EngineSweepSpec {
    int cylinders = 4;
    double startRpm = 1000;
    double endRpm = 8000;
    double seconds = 4;
    // The pulse's fall over one firing, and the level step between cylinders.
    double decay = 3;
    double spread = 0.2;
    int amplitude = 20000;
};
std::vector<int16_t> EngineSweep(const EngineSweepSpec &spec, int rate, std::vector<int32_t> *cycleStarts);
// Noise, smoothed by `smoothing` (0 white .. 0.99 dull), that loops
// without a step: its end is blended into its start.
std::vector<int16_t> Noise(uint32_t seed, int frames, int amplitude, double smoothing);
// A click: a tone of `hz` struck at `amplitude` that dies away within
// `frames` (a quick attack, then an exponential fall to about 1 percent).
std::vector<int16_t> Click(double hz, int rate, int frames, int amplitude);
// An impact: a noise burst over a thump of `hz` that dies away within
// `frames`; a lower `smoothing` gives a brighter crack.
std::vector<int16_t> Impact(uint32_t seed, double hz, int rate, int frames, int amplitude, double smoothing);
// A woosh: noise that swells to the middle of `frames` and fades, its
// brightness following the swell.
std::vector<int16_t> Woosh(uint32_t seed, int frames, int amplitude);
// A scrape: a looping grind, noise with a rough rattle of `hz`.
std::vector<int16_t> Scrape(uint32_t seed, double hz, int rate, int frames, int amplitude, double smoothing);
// A short rising jingle of four notes.
std::vector<int16_t> Jingle(int rate);

} // namespace SoundSynth

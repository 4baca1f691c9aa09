/*
 * Generates 16-bit sound samples from formulas. Each generator works out a value per frame in
 * double precision and hands it to Sample for rounding and clamping, and the sines come from Sin
 * instead of the library. The noise generators share one random step and one smoothing formula,
 * with the state local to the call, so equal arguments repeat the same samples. LoopFrames goes
 * before a looped sound: it gives the frame count and the adjusted frequency to pass on. Scrape is
 * built on Noise and relies on how much Noise shortens its output.
 */
#include "tools/lib/SoundSynth.hpp"

#include <cmath>

namespace SoundSynth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3). The limits are tested while the value
// is still a double, so a loud 40000 becomes 32767 instead of overflowing the integer casts.
int16_t Sample(double v) {
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    return static_cast<int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : static_cast<int>(r));
}

} // namespace

double Sin(double x) {
    // Into [-pi, pi], then into [-pi/2, pi/2] by symmetry.
    const double turns = std::floor(x / (2 * kPi) + 0.5);
    // For x = 7 turns is 1, which leaves about 0.717.
    x -= turns * 2 * kPi;
    if (x > kPi / 2)
        x = kPi - x;
    else if (x < -kPi / 2)
        x = -kPi - x;
    const double x2 = x * x;
    double term = x;
    double sum = x;
    // Each term comes from the one before, so no power or factorial is computed. After ten steps
    // the first term left out is about 1e-18 at pi/2, below what a double can resolve.
    for (int n = 1; n <= 10; ++n) {
        term = term * -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// The frame count must not be negative, since it sizes the vector directly.
std::vector<int16_t> Tone(double hz, int rate, int frames, int amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] = Sample(amplitude * Sin(2 * kPi * hz * i / rate));
    return out;
}

// Rounds the length to whole 28-frame blocks first, then the frequency to whole cycles in that
// length. With 100 Hz, rate 22050 and 0.5 s: 394 blocks, 11032 frames, 50 cycles, and *hz becomes
// about 99.94.
int LoopFrames(double *hz, int rate, double seconds) {
    int blocks = static_cast<int>(seconds * rate / 28 + 0.5);
    if (blocks < 1)
        blocks = 1;
    const int frames = blocks * 28;
    // At least one cycle is kept, so a very low frequency is raised until one cycle fills the
    // loop.
    double cycles = std::floor(*hz * frames / rate + 0.5);
    if (cycles < 1)
        cycles = 1;
    *hz = cycles * rate / frames;
    return frames;
}

std::vector<int16_t> Engine(double hz, int rate, int frames, int amplitude) {
    static const double harmonic[8] = {1.0, 0.6, 0.45, 0.3, 0.22, 0.15, 0.1, 0.07};
    std::vector<int16_t> out(static_cast<size_t>(frames));
    // The weights add up to 2.89 and pulse is at most 1, so dividing by the total keeps the peak
    // within the amplitude.
    double total = 0;
    for (double h : harmonic)
        total += h;
    for (int i = 0; i < frames; ++i) {
        const double phase = 2 * kPi * hz * i / rate;
        double v = 0;
        for (int k = 0; k < 8; ++k)
            v += harmonic[k] * Sin((k + 1) * phase + 0.3 * k);
        // Each cycle's firing: a little more at the start of the cycle.
        const double pulse = 0.85 + 0.15 * Sin(phase);
        out[static_cast<size_t>(i)] = Sample(amplitude * v * pulse / total);
    }
    return out;
}

// Both speeds must be above zero, because their ratio goes through a logarithm. A length of zero
// or less gives no samples.
std::vector<int16_t> EngineSweep(const EngineSweepSpec &spec, int rate, std::vector<int32_t> *cycleStarts) {
    const int frames = static_cast<int>(spec.seconds * rate);
    const int cylinders = spec.cylinders < 1 ? 1 : spec.cylinders;
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0));
    if (cycleStarts)
        cycleStarts->clear();
    const double T = spec.seconds, a = spec.startRpm, b = spec.endRpm;
    // The speed changes by the same share each second (so by about the same
    // rpm each cycle): rpm(t) = a (b/a)^(t/T).
    const double L = std::log(b / a);
    // The whole number of cycles at which the next start is recorded. Frame 0 has phase 0, so the
    // first entry is 0; at a steady 1200 rpm and rate 22050 the entries lie about 2205 frames
    // apart.
    double next = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Cycles so far: the integral of rpm / 120.
        const double phase =
            std::fabs(L) < 1e-9 ? a * t / 120.0 : a * T / (120.0 * L) * (std::exp(L * t / T) - 1.0);
        if (phase >= next) {
            if (cycleStarts)
                cycleStarts->push_back(i);
            next += 1;
        }
        const double p = phase - std::floor(phase);
        // Splits the cycle into equal firings: with 4 cylinders p = 0.6 gives 2.4, so cylinder 2
        // at q = 0.4 of its firing. The remainder keeps k in range should the product round up to
        // the cylinder count.
        const int k = static_cast<int>(p * cylinders) % cylinders;
        const double q = p * cylinders - k;
        const double e = std::exp(-spec.decay * q);
        const double pulse = Sin(2 * kPi * q) * e + 0.4 * Sin(6 * kPi * q) * e * e;
        // Falls evenly from 1 to 1 - spread: 1, 0.933, 0.867, 0.8 for four cylinders and 0.2. A
        // single cylinder has no step to divide by.
        const double level = cylinders > 1 ? 1.0 - spec.spread * k / (cylinders - 1) : 1.0;
        out[static_cast<size_t>(i)] = Sample(spec.amplitude * 0.8 * level * pulse);
    }
    // The last entry ends the last whole cycle; a part cycle after it stays out.
    if (cycleStarts && cycleStarts->size() < 2)
        cycleStarts->clear();
    return out;
}

// Returns fewer samples than asked for, since the blended tail is cut off: 800 frames give 700.
// Seed 0 counts as 1.
std::vector<int16_t> Noise(uint32_t seed, int frames, int amplitude, double smoothing) {
    std::vector<double> v(static_cast<size_t>(frames));
    uint32_t state = seed ? seed : 1;
    double y = 0;
    // Starts just above zero so that silent noise does not divide by zero. Blending mixes two
    // values with weights adding up to 1, so the peak measured before it still holds.
    double peak = 1e-9;
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
        y = smoothing * y + (1 - smoothing) * white;
        v[static_cast<size_t>(i)] = y;
        peak = std::fmax(peak, std::fabs(y));
    }
    // The last eighth is faded into the first, so the loop has no seam.
    const int blend = frames / 8;
    // At i = 0 the weight is all on the tail, so the first sample is the one that followed the
    // last sample kept.
    for (int i = 0; i < blend; ++i) {
        const double w = static_cast<double>(i) / blend;
        const size_t tail = static_cast<size_t>(frames - blend + i);
        v[static_cast<size_t>(i)] = w * v[static_cast<size_t>(i)] + (1 - w) * v[tail];
    }
    std::vector<int16_t> out(static_cast<size_t>(frames - blend));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = Sample(amplitude * v[i] / peak);
    return out;
}

std::vector<int16_t> Impact(uint32_t seed, double hz, int rate, int frames, int amplitude, double smoothing) {
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0));
    uint32_t state = seed ? seed : 1;
    double y = 0;
    const double step = 2 * 3.14159265358979323846 * hz / rate;
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
        y = smoothing * y + (1 - smoothing) * white;
        const double t = static_cast<double>(i) / frames;
        const double crack = y * std::exp(-9.0 * t);
        const double thump = 0.6 * Sin(step * i) * std::exp(-5.0 * t);
        // Smoothing makes the noise quieter, so the crack is raised again: by about 5.3 at
        // smoothing 0.9. The 1.3 is the sum of the two shares, 0.7 and 0.6; what still goes over
        // is clamped.
        out[static_cast<size_t>(i)] = Sample(amplitude * (0.7 * crack / (1 - smoothing * 0.9) + thump) / 1.3);
    }
    return out;
}

std::vector<int16_t> Woosh(uint32_t seed, int frames, int amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0));
    uint32_t state = seed ? seed : 1;
    double y = 0;
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
        const double t = static_cast<double>(i) / frames;
        // Rises to the middle and falls: a sine's first half, squared.
        const double swell = Sin(3.14159265358979323846 * t) * Sin(3.14159265358979323846 * t);
        // From 0.97 at the quiet ends to 0.57 at the middle, where the noise is brightest.
        const double smoothing = 0.97 - 0.4 * swell;
        y = smoothing * y + (1 - smoothing) * white;
        out[static_cast<size_t>(i)] = Sample(amplitude * swell * y * 2.5);
    }
    return out;
}

std::vector<int16_t> Scrape(uint32_t seed, double hz, int rate, int frames, int amplitude, double smoothing) {
    // Asks for a seventh more because Noise drops an eighth: 700 becomes 800 and comes back as
    // 700. The rattle joins at the loop point when whole cycles of hz fit the frames.
    std::vector<int16_t> noise = Noise(seed, frames + frames / 7, amplitude, smoothing);
    const double step = 2 * 3.14159265358979323846 * hz / rate;
    for (size_t i = 0; i < noise.size(); ++i) {
        const double rattle = 0.65 + 0.35 * Sin(step * static_cast<double>(i));
        noise[i] = Sample(noise[i] * rattle);
    }
    return noise;
}

std::vector<int16_t> Click(double hz, int rate, int frames, int amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(frames > 0 ? frames : 0));
    // The attack lasts about a millisecond, 22 frames at 22050, and at least one frame so that the
    // division holds.
    const int attack = rate / 1000 > 0 ? rate / 1000 : 1;
    for (int i = 0; i < frames; ++i) {
        const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
        const double fall = std::exp(-4.6 * i / frames);
        out[static_cast<size_t>(i)] = Sample(amplitude * rise * fall * Sin(2 * kPi * hz * i / rate));
    }
    return out;
}

std::vector<int16_t> Jingle(int rate) {
    static const double notes[4] = {523.25, 659.25, 783.99, 1046.5};
    const int note = rate / 6;
    const int frames = note * 3 + rate / 2;
    std::vector<double> mix(static_cast<size_t>(frames), 0.0);
    for (int n = 0; n < 4; ++n) {
        const int start = n * note;
        // The first three notes last two steps and so ring into the next one; the last gets the
        // half second left at the end.
        const int length = n == 3 ? rate / 2 : note * 2;
        for (int i = 0; i < length && start + i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // Below a rate of 200 the attack has no frames, the test fails and nothing is divided
            // by zero.
            const double attack = i < rate / 200 ? static_cast<double>(i) / (rate / 200) : 1.0;
            const double decay = std::exp(-t * (n == 3 ? 4.0 : 7.0));
            const double phase = 2 * kPi * notes[n] * i / rate;
            mix[static_cast<size_t>(start + i)] +=
                attack * decay * (Sin(phase) + 0.3 * Sin(2 * phase) + 0.1 * Sin(3 * phase));
        }
    }
    // Overlapping notes are summed as doubles, so rounding and clamping happen once, on the
    // finished mix.
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = Sample(14000 * mix[i]);
    return out;
}

} // namespace SoundSynth

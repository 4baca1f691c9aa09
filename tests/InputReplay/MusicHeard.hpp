#pragma once
// The sample disc's songs in a captured WAV (16-bit stereo at the host's
// rate): which song node plays in a window of it, and how loud.

#include "Host/audio/Audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MusicHeard {

constexpr int kRate = Host::Audio::kRate;

// The left channel of a capture.
inline std::vector<int16_t> Left(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t i = 44; i + 3 < file.size(); i += 4)
        left.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(file[i]) | static_cast<uint8_t>(file[i + 1]) << 8));
    return left;
}

// The amplitude of one frequency in a stretch of samples.
inline double Amplitude(const int16_t *x, size_t n, double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(n);
}

// The licensed songs' nodes and their tones (data/sound/music/TORQUEWAY.txt).
struct Node {
    const char *Name;
    double Tones[2];
};
inline constexpr Node kSongNodes[] = {{"night_a", {311, 466}}, {"night_b", {349, 554}},
                                      {"gear_a", {622, 740}},  {"gear_b", {831, 988}},
                                      {"red_a", {277, 1175}},  {"red_b", {1109, 1480}}};

struct Heard {
    std::string Node; // "-" when no node's tones reach `floor`
    double Level = 0; // the loudest node's mean tone amplitude
};

// The song node of the n samples at `at`.
inline Heard InWindow(const std::vector<int16_t> &left, size_t at, size_t n, double floor = 300.0) {
    Heard h{"-", 0};
    if (at + n > left.size())
        return h;
    for (const Node &node : kSongNodes) {
        const double a =
            (Amplitude(left.data() + at, n, node.Tones[0]) + Amplitude(left.data() + at, n, node.Tones[1])) /
            2;
        if (a > h.Level) {
            h.Level = a;
            if (a > floor)
                h.Node = node.Name;
        }
    }
    return h;
}

} // namespace MusicHeard

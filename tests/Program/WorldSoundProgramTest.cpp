// What the car meets on the sample circuit, heard in one headless run with
// the sound log and the sound captured: the stitches load from the resident
// global bundle, the start straight's lamp posts and trees woosh past, the
// club loop's tunnel switches the reverb in and back, a fountain beside the
// straight holds its state, and the capture carries sound: the wooshes swell
// just after their frames, and in the tunnel more of the sound is off the
// middle (its reverb's two echoes differ left and right) than before or after.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

#ifdef TW_ASAN
constexpr const char *kKill = "timeout -s KILL 600 ";
#else
constexpr const char *kKill = "timeout -s KILL 120 ";
#endif

struct CircuitRun {
    int Status = -1;
    std::string Output;
    std::vector<int16_t> Left, Right;
};

CircuitRun RunCircuit(int frames) {
    const std::string base = BuildDir() + "/test-worldsound-" + std::to_string(getpid());
    const std::string wav = base + ".wav", cards = base + "-cards";
    const std::string cmd =
        "XDG_DATA_HOME='" + cards + "' " + kKill + BuildDir() +
        "/torqueway --headless --IsMemcardEnabled 0 --log-sound --capture-sound '" + wav + "' --frames " +
        std::to_string(frames) +
        " --SkipFE 1 --SkipFERaceID l6r_circuit --SkipFENumAICars 3 --AIControlPlayerCar 1 2>&1";
    CircuitRun r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    if (std::system(("rm -rf '" + cards + "'").c_str()) != 0)
        r.Output += "\n(the card folder stayed)";
    for (size_t i = 44; i + 3 < file.size(); i += 4) {
        r.Left.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
        r.Right.push_back(static_cast<int16_t>(file[i + 2] | (file[i + 3] << 8)));
    }
    return r;
}

std::vector<std::string> Lines(const std::string &text, const std::string &part) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    return out;
}

// The index of the first line holding `part` at or after `from`; -1 when none.
int After(const std::vector<std::string> &lines, const std::string &part, int from) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<size_t>(i)].find(part) != std::string::npos)
            return i;
    return -1;
}

constexpr double kRate = 48000.0;

// Where in the capture a logged line says its frame lies; -1 when it does not.
double CapturedAt(const std::string &line) {
    const size_t at = line.find("captured sound at ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + std::strlen("captured sound at "));
}

// The RMS of the change from sample to sample of the channels' sum from
// `from` to `to` seconds: the hiss of a woosh over the engine's tones.
double Hiss(const CircuitRun &r, double from, double to) {
    const size_t a = static_cast<size_t>(std::fmax(3.0, from * kRate));
    const size_t b = std::min(r.Left.size(), static_cast<size_t>(std::fmax(0.0, to) * kRate));
    // The first difference, less the weather wind's steady 9.3 kHz whistle
    // (a notch at its frequency): what is left is the broadband rush.
    const double notch = 2.0 * std::cos(2.0 * 3.14159265358979 * 9300.0 / kRate);
    auto diff = [&](size_t i) {
        return double(r.Left[i] + r.Right[i]) - double(r.Left[i - 1] + r.Right[i - 1]);
    };
    double e = 0;
    for (size_t i = a; i < b; ++i) {
        const double d = diff(i) - notch * diff(i - 1) + diff(i - 2);
        e += d * d;
    }
    return b > a ? std::sqrt(e / static_cast<double>(b - a)) : 0.0;
}

// The share of the right channel's energy from `from` to `to` seconds that
// is not the left channel's scaled (a tenth of a second at a time): the dry,
// centred engine is in both alike, the reverb's echoes are not.
double OffTheMiddle(const CircuitRun &r, double from, double to) {
    const size_t w = static_cast<size_t>(0.1 * kRate);
    double rest = 0, all = 0;
    for (size_t i = static_cast<size_t>(from * kRate);
         i + w <= static_cast<size_t>(to * kRate) && i + w <= r.Left.size(); i += w) {
        double ll = 0, rr = 0, lr = 0;
        for (size_t k = i; k < i + w; ++k) {
            ll += double(r.Left[k]) * r.Left[k];
            rr += double(r.Right[k]) * r.Right[k];
            lr += double(r.Left[k]) * r.Right[k];
        }
        rest += rr - (ll > 0 ? lr * lr / ll : 0);
        all += rr;
    }
    return all > 0 ? rest / all : 0.0;
}

TEST(WorldSound, TheCircuitsLampsTreesTunnelAndFountainAreHeard) {
    const CircuitRun r = RunCircuit(2200);
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "Sound: stitches loaded: 100 ").size(), 1u) << r.Output;
    EXPECT_TRUE(Lines(r.Output, "AUD: the stitch chunk is refused").empty()) << r.Output;
    EXPECT_FALSE(Lines(r.Output, "Sound: drive-by: type 2 at ").empty()) << "the lamp posts";
    EXPECT_FALSE(Lines(r.Output, "Sound: drive-by: type 1 at ").empty()) << "the trees";
    EXPECT_FALSE(Lines(r.Output, "Sound: fountain 2 attaches").empty());
    EXPECT_FALSE(Lines(r.Output, "Sound: reverb: a processor with Hills.fx").empty());
    const std::vector<std::string> sound = Lines(r.Output, "Sound: ");
    // The tunnel: its entry woosh, the entry, the reverb switched in, the
    // exit and the city's reverb back.
    const int woosh = After(sound, "drive-by: type 4 class", 0);
    const int enter = After(sound, "tunnel: car 16777217 enters zone kind 3", woosh);
    const int in = After(sound, "reverb: the processor takes Simple_Tunnel.fx", enter);
    const int leave = After(sound, "tunnel: car 16777217 leaves", in);
    const int back = After(sound, "reverb: the processor takes City_Open.fx", leave);
    EXPECT_GE(woosh, 0);
    EXPECT_GT(enter, woosh);
    EXPECT_GT(in, enter);
    EXPECT_GT(leave, in);
    EXPECT_GT(back, leave);
    EXPECT_TRUE(Lines(r.Output, "Assert: ").empty()) << r.Output;
    // The capture carries the race's sound.
    ASSERT_GT(r.Left.size(), 48000u * 30u);
    long long energy = 0;
    for (size_t i = r.Left.size() / 2; i < r.Left.size(); ++i)
        energy += static_cast<long long>(r.Left[i]) * r.Left[i] / 1024;
    EXPECT_GT(energy, 0);

    // Each lamp post's and tree's woosh swells within half a second of its
    // frame over the quietest hiss just before it (by a fifth at least: the
    // player's weather wind and the computer cars' engine notes, whose
    // harmonics reach 8 kHz as they rev, run under it at speed).
    int wooshes = 0;
    for (const std::string &l : sound) {
        if (l.find("drive-by: type 1 class") == std::string::npos &&
            l.find("drive-by: type 2 class") == std::string::npos)
            continue;
        const double at = CapturedAt(l);
        ASSERT_GT(at, 0.0) << l;
        double before = 1e9, loudest = 0, when = 0;
        for (double t = at - 0.15; t < at + 0.05; t += 0.05)
            before = std::fmin(before, Hiss(r, t, t + 0.05));
        for (double t = at + 0.05; t < at + 0.5; t += 0.05)
            if (Hiss(r, t, t + 0.05) > loudest) {
                loudest = Hiss(r, t, t + 0.05);
                when = t;
            }
        EXPECT_GT(loudest, 1.2 * before)
            << l << ": at most " << loudest << " at " << when << " s over " << before;
        ++wooshes;
    }
    EXPECT_GE(wooshes, 4) << "two lamp posts and two trees";
    // The tunnel's reverb: more off the middle inside than in the three
    // seconds before it and after it (once the city's reverb is back).
    ASSERT_GE(enter, 0);
    ASSERT_GE(leave, 0);
    const double in0 = CapturedAt(sound[static_cast<size_t>(enter)]);
    const double out0 = CapturedAt(sound[static_cast<size_t>(leave)]);
    ASSERT_GT(out0 - in0, 2.0) << sound[static_cast<size_t>(enter)] << "\n"
                               << sound[static_cast<size_t>(leave)];
    const double inside = OffTheMiddle(r, in0 + 0.6, out0);
    const double before = OffTheMiddle(r, in0 - 3.0, in0);
    const double after = OffTheMiddle(r, out0 + 0.7, out0 + 3.5);
    EXPECT_GT(inside, 3.0 * before) << inside << " inside, " << before << " before";
    EXPECT_GT(inside, 3.0 * after) << inside << " inside, " << after << " after";
}

} // namespace

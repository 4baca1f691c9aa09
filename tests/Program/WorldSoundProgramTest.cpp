// What the car meets on the sample circuit, heard in one headless run with
// the sound log and the sound captured: the stitches load from the resident
// global bundle, the start straight's lamp posts and trees woosh past, the
// club loop's tunnel switches the reverb in and back, a fountain beside the
// straight holds its state, and the capture carries sound.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    std::vector<int16_t> Left;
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
    for (size_t i = 44; i + 3 < file.size(); i += 4)
        r.Left.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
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
}

} // namespace

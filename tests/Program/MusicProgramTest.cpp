// The game's music in headless runs of the built program on the sample disc:
// what game audio sends the music library and what the captured sound holds.

#include "path/source/library/cmn/pathmap.hpp"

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
constexpr const char *kKill = "timeout -s KILL 300 ";
#else
constexpr const char *kKill = "timeout -s KILL 60 ";
#endif

struct MusicRun {
    int Status;
    std::string Output;
    std::vector<int16_t> Left; // the captured sound's left channel
};

std::string Temp(const std::string &name) {
    return BuildDir() + "/test-music-" + std::to_string(getpid()) + "-" + name;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A headless run with its sound captured; its cards in a folder of its own.
MusicRun RunProgram(const std::string &args) {
    const std::string wav = Temp("run.wav");
    const std::string cards = Temp("cards");
    const std::string cmd = "XDG_DATA_HOME='" + cards + "' " + kKill + BuildDir() +
                            "/torqueway --headless --IsMemcardEnabled 0 --log-sound --capture-sound '" + wav +
                            "' " + args + " 2>&1";
    MusicRun r{-1, "", {}};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> file = ReadFile(wav);
    std::remove(wav.c_str());
    if (std::system(("rm -rf '" + cards + "'").c_str()) != 0)
        r.Output += "\n(the card folder stayed)";
    // 16-bit stereo after a 44-byte header.
    for (size_t i = 44; i + 3 < file.size(); i += 4)
        r.Left.push_back(static_cast<int16_t>(file[i] | (file[i + 1] << 8)));
    return r;
}

std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// What a run printed before the front end's load.
std::string Race(const std::string &text) {
    return text.substr(0, text.find("Sound: front-end load"));
}

// Game audio's messages but the missing mix maps' (the mixer's maps are not on
// the sample disc).
std::vector<std::string> Problems(const std::string &text) {
    std::vector<std::string> out = Lines(text, "AUD: ");
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::string &l) { return l.rfind("AUD: mix map ", 0) == 0; }),
              out.end());
    return out;
}

constexpr int kRate = 48000;
constexpr double kWindow = 0.25; // seconds

// The sample project's nodes and their tones (data/sound/music/TORQUEWAY.txt).
struct Node {
    const char *Name;
    std::vector<double> Tones;
};
const std::vector<Node> kNodes = {
    {"fe_a", {262, 330}}, {"fe_b", {294, 370}}, {"fe_c", {330, 415}},  {"fe_d", {392, 494}},
    {"a1", {523}},        {"a2", {587}},        {"a3", {659}},         {"a4", {698}},
    {"b1", {784}},        {"b2", {880}},        {"won", {1047, 1319}}, {"lost", {220, 233}},
};

// The amplitude of one frequency in a stretch of samples.
double Amplitude(const int16_t *x, size_t n, double hz) {
    const double k = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(n);
}

// Per window: the node whose tones are loudest, or "-" when no node's tone
// reaches a tenth of the music's level.
std::vector<std::string> NodesHeard(const std::vector<int16_t> &left) {
    std::vector<std::string> out;
    const size_t n = static_cast<size_t>(kWindow * kRate);
    for (size_t at = 0; at + n <= left.size(); at += n) {
        const char *best = "-";
        double loudest = 300.0;
        for (const Node &node : kNodes) {
            double a = 0;
            for (double hz : node.Tones)
                a += Amplitude(left.data() + at, n, hz);
            a /= static_cast<double>(node.Tones.size());
            if (a > loudest) {
                loudest = a;
                best = node.Name;
            }
        }
        out.push_back(best);
    }
    return out;
}

struct Stretch {
    std::string Node;
    int Windows;
};

std::vector<Stretch> Stretches(const std::vector<std::string> &heard) {
    std::vector<Stretch> out;
    for (const std::string &h : heard) {
        if (out.empty() || out.back().Node != h)
            out.push_back({h, 0});
        ++out.back().Windows;
    }
    return out;
}

std::string Describe(const std::vector<Stretch> &s) {
    std::string out;
    for (const Stretch &x : s)
        out += x.Node + "x" + std::to_string(x.Windows) + " ";
    return out;
}

// Whether no music node is heard: a node's region sounds for 2 s, so a
// node's tones in one window alone are a menu or display sound's.
bool NoMusicHeard(const std::vector<int16_t> &left) {
    for (const Stretch &x : Stretches(NodesHeard(left)))
        if (x.Node != "-" && x.Windows > 1)
            return false;
    return true;
}

// Silence, then the loop's nodes in order round and round, each for its 2 s
// (8 windows, one more or less where a window straddles two nodes), with no
// silence between them; until the capture ends or, with stopsBeforeTheEnd,
// until the music stops shortly before it.
void ExpectLoop(const std::vector<int16_t> &left, const std::vector<std::string> &loop, double startsAfter,
                double startsBefore, bool stopsBeforeTheEnd, const std::string &label) {
    std::vector<Stretch> s = Stretches(NodesHeard(left));
    if (stopsBeforeTheEnd) {
        ASSERT_FALSE(s.empty()) << label;
        ASSERT_EQ(s.back().Node, "-") << label << ": " << Describe(s);
        EXPECT_LE(s.back().Windows, 4) << label << ": " << Describe(s);
        s.pop_back();
    }
    // Before the music, a display sound's one window (the start's 3-2-1
    // beeps) belongs to the silence.
    while (s.size() > 2 && s[0].Node == "-" && s[1].Windows == 1 && s[2].Node == "-") {
        s[0].Windows += s[1].Windows + s[2].Windows;
        s.erase(s.begin() + 1, s.begin() + 3);
    }
    ASSERT_GE(s.size(), loop.size() + 2) << label << ": " << Describe(s);
    ASSERT_EQ(s[0].Node, "-") << label << ": " << Describe(s);
    const double start = s[0].Windows * kWindow;
    EXPECT_GT(start, startsAfter) << label << ": " << Describe(s);
    EXPECT_LT(start, startsBefore) << label << ": " << Describe(s);
    for (size_t i = 1; i < s.size(); ++i) {
        EXPECT_EQ(s[i].Node, loop[(i - 1) % loop.size()])
            << label << ": stretch " << i << ": " << Describe(s);
        // The first and the last stretch may be cut short.
        if (i > 1 && i + 1 < s.size()) {
            EXPECT_GE(s[i].Windows, 7) << label << ": stretch " << i << ": " << Describe(s);
            EXPECT_LE(s[i].Windows, 9) << label << ": stretch " << i << ": " << Describe(s);
        }
    }
}

const std::vector<std::string> kFrontEndLoop = {"fe_a", "fe_b", "fe_c", "fe_d"};
const std::vector<std::string> kRaceLoop = {"a1", "a2", "a3", "a4"};

TEST(MusicProgram, TheMainMenuPlaysTheFrontEndLoopTheSameInTwoRuns) {
    MusicRun runs[2];
    for (MusicRun &r : runs) {
        // Past the boot flow, whose splash waits for Start, to the menu.
        r = RunProgram("--frames 900 --SkipFEBootFlow 1");
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(Lines(r.Output, "Sound: music project sound\\RWData\\TORQUEWAY.map (").size(), 1u)
            << r.Output;
        const std::vector<std::string> events = Lines(r.Output, "Sound: music event ");
        ASSERT_FALSE(events.empty()) << r.Output;
        EXPECT_EQ(events[0].rfind("Sound: music event 23319795: 0 (", 0), 0u) << events[0];
        EXPECT_TRUE(Problems(r.Output).empty()) << r.Output;
    }
    ASSERT_GT(runs[0].Left.size(), static_cast<size_t>(14 * kRate));
    ExpectLoop(runs[0].Left, kFrontEndLoop, 0.5, 3.0, false, "front end");
    EXPECT_TRUE(runs[0].Left == runs[1].Left) << "two runs captured different music";
}

TEST(MusicProgram, AGripRacePlaysTheRaceLoopOnceThePlayersRacerStarts) {
    MusicRun runs[2];
    for (MusicRun &r : runs) {
        r = RunProgram("--frames 900 --SkipFE 1 --SkipFERaceID l6r_circuit");
        ASSERT_EQ(r.Status, 0) << r.Output;
        // The frame limit unloads the race and loads the front end, whose
        // music may start before the run stops.
        const std::vector<std::string> events = Lines(Race(r.Output), "Sound: music event ");
        ASSERT_EQ(events.size(), 1u) << r.Output;
        EXPECT_EQ(events[0].rfind("Sound: music event 16986457: 0 (", 0), 0u) << events[0];
        // The racer starts at the end of the race's countdown, once it races.
        const size_t racing = r.Output.find("GameFlow: GAMEFLOW_STATE_RACING");
        ASSERT_NE(racing, std::string::npos) << r.Output;
        EXPECT_GT(r.Output.find(events[0]), racing) << r.Output;
    }
    ASSERT_GT(runs[0].Left.size(), static_cast<size_t>(14 * kRate));
    // The race is unloaded at the frame limit, which stops its music.
    // After the flyby's 4 s and the count's 3 s.
    ExpectLoop(runs[0].Left, kRaceLoop, 6.0, 12.0, true, "race");
    EXPECT_TRUE(runs[0].Left == runs[1].Left) << "two runs captured different music";

    // The direct start of a race without scripts has no racer start: no music.
    const MusicRun direct = RunProgram("--frames 600 --SkipFE 1");
    ASSERT_EQ(direct.Status, 0) << direct.Output;
    EXPECT_TRUE(Lines(Race(direct.Output), "Sound: music event ").empty()) << direct.Output;
    EXPECT_TRUE(NoMusicHeard(direct.Left)) << Describe(Stretches(NodesHeard(direct.Left)));
}

TEST(MusicProgram, WithAudioStreamingOffNoMusicStartsOrPlays) {
    for (const char *where : {"--frames 600", "--frames 600 --SkipFE 1 --SkipFERaceID l6r_circuit"}) {
        const MusicRun r = RunProgram(std::string(where) + " --IsAudioStreamingEnabled 0");
        ASSERT_EQ(r.Status, 0) << where << "\n" << r.Output;
        EXPECT_TRUE(Lines(r.Output, "Sound: music").empty()) << where << "\n" << r.Output;
        EXPECT_TRUE(Problems(r.Output).empty()) << where << "\n" << r.Output;
        ASSERT_GT(r.Left.size(), static_cast<size_t>(8 * kRate)) << where;
        EXPECT_TRUE(NoMusicHeard(r.Left)) << where << ": " << Describe(Stretches(NodesHeard(r.Left)));
    }
}

// A copy of the sample disc whose music project is damaged in its archive:
// the front end comes up without music, with one message naming the file.
TEST(MusicProgram, ADamagedMusicProjectIsRefusedWithOneMessage) {
    const std::vector<uint8_t> project = ReadFile(BuildDir() + "/SOUND/RWDATA/TORQUEWAY.MAP");
    ASSERT_GE(project.size(), static_cast<size_t>(Path::kSize_ROUTEWEAVEHEADER));
    const std::string disc = Temp("disc");
    ASSERT_EQ(
        std::system(("rm -rf '" + disc + "' && cp -r '" + BuildDir() + "/disc' '" + disc + "'").c_str()), 0);
    const std::string archive = disc + "/JYX/DISC0.ARC";
    const std::vector<uint8_t> original = ReadFile(archive);
    auto found = std::search(original.begin(), original.end(), project.begin(), project.end());
    ASSERT_NE(found, original.end()) << "the project is not stored whole in the archive";
    const size_t at = static_cast<size_t>(found - original.begin());

    struct Case {
        const char *Label;
        Path::MapField Field;
        uint32_t Value;
        const char *Problem;
    };
    const uint32_t size = static_cast<uint32_t>(project.size());
    const Case cases[] = {
        {"a length past the file", Path::kHeader_mapfilelen, size + 1, "it is shorter than it says"},
        {"an event table past the image", Path::kHeader_eventoffsets, size - 2, "refused: "},
        {"a node table past the image", Path::kHeader_nodeoffsets, 0xFFFFFFF0u, "refused: "},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> damaged = original;
        Path::MapSet(damaged.data() + at, c.Field, static_cast<int32_t>(c.Value));
        WriteFile(archive, damaged);
        const MusicRun r = RunProgram("--frames 300 --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << c.Label << "\n" << r.Output;
        const std::vector<std::string> messages = Problems(r.Output);
        ASSERT_EQ(messages.size(), 1u) << c.Label << "\n" << r.Output;
        EXPECT_EQ(messages[0].rfind("AUD: the music project sound\\RWData\\TORQUEWAY.map is refused: ", 0),
                  0u)
            << c.Label << ": " << messages[0];
        EXPECT_NE(messages[0].find(c.Problem), std::string::npos) << c.Label << ": " << messages[0];
        EXPECT_TRUE(Lines(r.Output, "Sound: music project").empty()) << c.Label << "\n" << r.Output;
        EXPECT_NE(r.Output.find("GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << c.Label;
        EXPECT_TRUE(NoMusicHeard(r.Left)) << c.Label << ": " << Describe(Stretches(NodesHeard(r.Left)));
    }
    EXPECT_EQ(std::system(("rm -rf '" + disc + "'").c_str()), 0);
}

} // namespace

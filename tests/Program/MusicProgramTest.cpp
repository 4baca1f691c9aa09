// The game's music in headless runs of the built program on the sample disc:
// what game audio sends the music library and what the captured sound holds.

#include "Support/PngSupport.hpp"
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
    {"fe_a", {262, 330}},    {"fe_b", {294, 370}},    {"fe_c", {330, 415}},   {"fe_d", {392, 494}},
    {"a1", {523}},           {"a2", {587}},           {"a3", {659}},          {"a4", {698}},
    {"b1", {784}},           {"b2", {880}},           {"won", {1047, 1319}},  {"lost", {220, 233}},
    {"night_a", {311, 466}}, {"night_b", {349, 554}}, {"gear_a", {622, 740}}, {"gear_b", {831, 988}},
    {"red_a", {277, 1175}},  {"red_b", {1109, 1480}},
};

// The licensed songs: their path events and their two nodes.
struct Song {
    const char *Event, *First, *Second;
};
const std::vector<Song> kSongs = {
    {"17825793", "night_a", "night_b"}, {"17825794", "gear_a", "gear_b"}, {"17825795", "red_a", "red_b"}};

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
// node's tones in one or two windows alone are a menu or display sound's.
bool NoMusicHeard(const std::vector<int16_t> &left) {
    for (const Stretch &x : Stretches(NodesHeard(left)))
        if (x.Node != "-" && x.Windows > 2)
            return false;
    return true;
}

// Silence, then whole songs one after the other (each node's 2 s, with at
// most a window of silence between two songs) in the order of the songs'
// path events the run printed; until the capture ends or, with
// stopsBeforeTheEnd, until the music stops shortly before it.
void ExpectSongs(const std::vector<int16_t> &left, const std::vector<std::string> &events, double startsAfter,
                 double startsBefore, bool stopsBeforeTheEnd, const std::string &label) {
    std::vector<Stretch> s = Stretches(NodesHeard(left));
    if (stopsBeforeTheEnd) {
        ASSERT_FALSE(s.empty()) << label;
        ASSERT_EQ(s.back().Node, "-") << label << ": " << Describe(s);
        s.pop_back();
    }
    // A display sound's tone (the countdown's 0.2 s click) before the music
    // may straddle two windows; a node's region holds eight.
    while (s.size() > 2 && s[0].Node == "-" && s[1].Windows <= 2 && s[2].Node == "-") {
        s[0].Windows += s[1].Windows + s[2].Windows;
        s.erase(s.begin() + 1, s.begin() + 3);
    }
    ASSERT_GE(s.size(), 3u) << label << ": " << Describe(s);
    ASSERT_EQ(s[0].Node, "-") << label << ": " << Describe(s);
    const double start = s[0].Windows * kWindow;
    EXPECT_GT(start, startsAfter) << label << ": " << Describe(s);
    EXPECT_LT(start, startsBefore) << label << ": " << Describe(s);
    // The nodes heard, song by song, without the short silences between songs.
    std::vector<Stretch> nodes;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i].Node == "-") {
            EXPECT_LE(s[i].Windows, 1) << label << ": a gap at stretch " << i << ": " << Describe(s);
            continue;
        }
        nodes.push_back(s[i]);
    }
    ASSERT_GE(nodes.size(), 2u) << label << ": " << Describe(s);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const size_t song = i / 2;
        ASSERT_LT(song, events.size()) << label << ": more songs heard than started: " << Describe(s);
        const auto it = std::find_if(kSongs.begin(), kSongs.end(),
                                     [&](const Song &k) { return events[song] == k.Event; });
        ASSERT_NE(it, kSongs.end()) << label << ": event " << events[song] << " is no song";
        EXPECT_EQ(nodes[i].Node, i % 2 == 0 ? it->First : it->Second)
            << label << ": node " << i << ": " << Describe(s);
        if (i > 0 && i + 1 < nodes.size()) {
            EXPECT_GE(nodes[i].Windows, 7) << label << ": node " << i << ": " << Describe(s);
            EXPECT_LE(nodes[i].Windows, 9) << label << ": node " << i << ": " << Describe(s);
        }
    }
}

// The path events of the music-event lines ("Sound: music event N: 0 (...").
std::vector<std::string> Events(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        const size_t at = std::strlen("Sound: music event ");
        out.push_back(l.substr(at, l.find(':', at) - at));
    }
    return out;
}

// The first song is heard when the log says the music library reached its
// first node: the library's start on the main loop's clock plus the
// node's time on the library's own clock, within a few fields (the stream
// starts on the sound ticks that follow).
void ExpectTheFirstSongWhenTheLogSaysItsNode(const MusicRun &r, const std::string &event) {
    const std::vector<std::string> started = Lines(r.Output, "Sound: music library started (clock ");
    ASSERT_EQ(started.size(), 1u) << r.Output;
    unsigned clock = 0;
    double at = -1;
    ASSERT_EQ(
        std::sscanf(started[0].c_str(), "Sound: music library started (clock %u ms) at %lf s", &clock, &at),
        2)
        << started[0];
    int node = -1;
    unsigned ms = 0;
    for (const std::string &l : Lines(r.Output, "Sound: music at node "))
        if (std::sscanf(l.c_str(), "Sound: music at node %d (%u ms)", &node, &ms) == 2 && node >= 0)
            break;
    ASSERT_GE(node, 0) << r.Output;
    const double logged = at + (ms - clock) / 1000.0;
    const auto song =
        std::find_if(kSongs.begin(), kSongs.end(), [&](const Song &k) { return event == k.Event; });
    ASSERT_NE(song, kSongs.end()) << event;
    const auto first = std::find_if(kNodes.begin(), kNodes.end(),
                                    [&](const Node &k) { return std::strcmp(k.Name, song->First) == 0; });
    ASSERT_NE(first, kNodes.end());
    // Windows of 20 ms, 10 ms apart: the first that holds the node's tones.
    const size_t n = kRate / 50, step = kRate / 100;
    double heard = -1;
    for (size_t i = 0; i + n <= r.Left.size() && heard < 0; i += step) {
        double a = 0;
        for (double hz : first->Tones)
            a += Amplitude(r.Left.data() + i, n, hz);
        if (a / static_cast<double>(first->Tones.size()) > 300)
            heard = static_cast<double>(i + n) / kRate;
    }
    ASSERT_GE(heard, 0) << "the first song is never heard";
    EXPECT_GE(heard, logged) << "heard before the log says it starts";
    EXPECT_LE(heard, logged + 0.2) << "logged at " << logged << " s";
}

// The main menu plays the playlist's songs, shuffled, and the music banner
// names each: its box and texts appear at the top right of the frames.
TEST(MusicProgram, TheMainMenuPlaysLicensedSongsWithTheirBannerTheSameInTwoRuns) {
    MusicRun runs[2];
    const std::string frames = Temp("frames");
    for (int n = 0; n < 2; ++n) {
        MusicRun &r = runs[n];
        // Past the boot flow, whose splash waits for Start, to the menu.
        r = RunProgram("--frames 900 --SkipFEBootFlow 1" +
                       (n == 0 ? " --capture-every 30 --capture-frames '" + frames + "'" : std::string()));
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(Lines(r.Output, "Sound: music project sound\\RWData\\TORQUEWAY.map (").size(), 1u)
            << r.Output;
        const std::vector<std::string> events = Events(Lines(r.Output, "Sound: music event "));
        ASSERT_GE(events.size(), 3u) << r.Output;
        // Each song is chosen, started and named on the banner; no song twice in a row.
        EXPECT_EQ(Lines(r.Output, "Sound: song ").size(), events.size()) << r.Output;
        EXPECT_EQ(Lines(r.Output, "Sound: chyron for song ").size(), events.size()) << r.Output;
        for (size_t i = 1; i < events.size(); ++i)
            EXPECT_NE(events[i], events[i - 1]) << r.Output;
        EXPECT_TRUE(Problems(r.Output).empty()) << r.Output;
        if (n == 0) {
            ASSERT_GT(r.Left.size(), static_cast<size_t>(14 * kRate));
            ExpectSongs(r.Left, events, 0.5, 3.0, false, "front end");
            ExpectTheFirstSongWhenTheLogSaysItsNode(r, events[0]);
        }
    }
    EXPECT_TRUE(runs[0].Left == runs[1].Left) << "two runs captured different music";

    // The banner's navy box at the top right once the first song is named
    // (at about 1.1 s), not before the menu's music starts.
    auto banner = [&](const char *name, double &bright) {
        Host::Display::Picture p;
        EXPECT_TRUE(TestSupport::ReadPng(frames + "/" + name, &p)) << name;
        int navy = 0, white = 0, all = 0;
        for (uint32_t y = 0; y < p.Height / 5; ++y)
            for (uint32_t x = p.Width * 5 / 8; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[y * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                navy += b > r + 15 && b > 40 && r < 50;
                white += r > 200 && g > 200 && b > 200;
                ++all;
            }
        bright = all ? static_cast<double>(white) / all : 0.0;
        return all ? static_cast<double>(navy) / all : 0.0;
    };
    double before = 0, shown = 0, later = 0;
    EXPECT_LT(banner("frame-00030.png", before), 0.05);
    EXPECT_GT(banner("frame-00120.png", shown), 0.25) << "the banner's box";
    EXPECT_GT(shown, 0.01) << "the song's texts on it";
    EXPECT_GT(banner("frame-00360.png", later), 0.25) << "the next song's banner";
    EXPECT_EQ(std::system(("rm -rf '" + frames + "'").c_str()), 0);
}

// A grip race of no hub plays licensed songs once the player's racer starts.
TEST(MusicProgram, AGripRacePlaysLicensedSongsOnceThePlayersRacerStarts) {
    MusicRun runs[2];
    for (MusicRun &r : runs) {
        r = RunProgram("--frames 900 --SkipFE 1 --SkipFERaceID l6r_circuit");
        ASSERT_EQ(r.Status, 0) << r.Output;
        // The frame limit unloads the race and loads the front end, whose
        // music may start before the run stops.
        const std::vector<std::string> lines = Lines(Race(r.Output), "Sound: music event ");
        ASSERT_GE(lines.size(), 1u) << r.Output;
        const std::vector<std::string> events = Events(lines);
        EXPECT_TRUE(std::any_of(kSongs.begin(), kSongs.end(), [&](const Song &k) {
            return events[0] == k.Event;
        })) << lines[0];
        // The racer starts at the end of the race's countdown, once it races.
        const size_t racing = r.Output.find("GameFlow: GAMEFLOW_STATE_RACING");
        ASSERT_NE(racing, std::string::npos) << r.Output;
        EXPECT_GT(r.Output.find(lines[0]), racing) << r.Output;
        if (&r == &runs[0]) {
            ASSERT_GT(r.Left.size(), static_cast<size_t>(14 * kRate));
            // The race is unloaded at the frame limit, which stops its music.
            // After the flyby's 4 s and the count's 3 s.
            ExpectSongs(r.Left, events, 6.0, 12.0, true, "race");
        }
    }
    EXPECT_TRUE(runs[0].Left == runs[1].Left) << "two runs captured different music";
}

// The race intro's audio (stream 0 of the cut-scene stream, a 3 s tone of
// 330 Hz in English) is asked for held while the scene loads and sounds
// once the scene plays.
TEST(MusicProgram, TheRaceIntrosAudioStartsWhenTheIntroPlays) {
    const MusicRun r = RunProgram("--frames 900 --SkipFE 1 --SkipFERaceID l6r_circuit_intro");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string race = Race(r.Output);
    const size_t queued = race.find("Sound: cut scene 0x");
    const size_t held = race.find("Sound: cut-scene stream 0 of sound\\NIS\\NISSTRM.STR at 0 (language ");
    const size_t started = race.find("Sound: cut-scene stream started: request ");
    const size_t playing = race.find("(NIS Play Intro)");
    ASSERT_NE(queued, std::string::npos) << race;
    ASSERT_NE(held, std::string::npos) << race;
    ASSERT_NE(started, std::string::npos) << race;
    ASSERT_NE(playing, std::string::npos) << race;
    EXPECT_LT(queued, held);
    EXPECT_NE(race.find(", held: request", held), std::string::npos);
    EXPECT_LT(held, playing) << "asked for before the scene plays";
    EXPECT_LT(playing, started) << "started with the scene";
    EXPECT_EQ(race.find("Sound: cut-scene stream started: ", started + 1), std::string::npos)
        << "the scene's stream started twice";
    EXPECT_TRUE(Problems(r.Output).empty()) << r.Output;
    // The tone is heard once, about 3 s, after a silence of the scene's
    // loading (per window: whether 330 Hz is loud and stands out from 495 Hz,
    // the Japanese table's tone, and from its neighbours 40 Hz either side,
    // which a voice or an engine passing through 330 Hz fills too).
    const size_t n = static_cast<size_t>(kWindow * kRate);
    std::string heard;
    for (size_t at = 0; at + n <= r.Left.size(); at += n) {
        const int16_t *w = r.Left.data() + at;
        const double a = Amplitude(w, n, 330), b = Amplitude(w, n, 495);
        const double side = std::max(Amplitude(w, n, 290), Amplitude(w, n, 370));
        heard += a > 300 && a > 2 * b && a > 2 * side ? 'I' : '.';
    }
    const size_t first = heard.find('I');
    ASSERT_NE(first, std::string::npos) << heard;
    EXPECT_GT(first, 0u) << heard;
    // (The race's songs that follow hold no stretch of it; the countdown's
    // clicks, 0.2 s each and broad, light one window or two.)
    const size_t end = heard.find('.', first);
    ASSERT_NE(end, std::string::npos) << heard;
    EXPECT_GE(end - first, 11u) << heard;
    EXPECT_LE(end - first, 13u) << heard;
    EXPECT_EQ(heard.find("III", end), std::string::npos) << "once: " << heard;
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

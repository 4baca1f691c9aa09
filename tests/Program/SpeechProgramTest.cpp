// The announcer's speech in headless runs of the built program on the sample
// disc: the in-game load binds the speech data, the announcer schedules its
// lines, and a damaged speech file is refused with one message while the
// race goes on.

#include <gtest/gtest.h>

#include <algorithm>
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

// The banks of the sample disc's speech description, one a "bank" entry.
int SampleSpeechBanks() {
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/data/speech/GAMESPCH.txt");
    int banks = 0;
    for (std::string line; std::getline(in, line);)
        banks += line.rfind("bank ", 0) == 0 ? 1 : 0;
    return banks;
}

std::string Temp(const std::string &name) {
    return BuildDir() + "/test-speech-" + std::to_string(getpid()) + "-" + name;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RaceRun {
    int Status;
    std::string Output;
};

// A headless race with the sound log; its cards in a folder of its own.
RaceRun RunRace(const std::string &args = "") {
    const std::string cards = Temp("cards");
    const std::string cmd = "XDG_DATA_HOME='" + cards + "' " + kKill + BuildDir() +
                            "/torqueway --headless --IsMemcardEnabled 0 --log-sound --frames 700 --SkipFE 1 "
                            "--SkipFERaceID l6r_circuit " +
                            args + " 2>&1";
    RaceRun r{-1, ""};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::system(("rm -rf '" + cards + "'").c_str()) != 0)
        r.Output += "\n(the card folder stayed)";
    return r;
}

std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

TEST(SpeechProgram, TheInGameLoadBindsTheSpeechAndTheAnnouncerSchedules) {
    const RaceRun r = RunRace();
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string bound = "Sound: speech data bound: interface image subscribed, 91 of 91 events bound, "
                              "event database added";
    EXPECT_EQ(Lines(r.Output, bound).size(), 1u) << r.Output;
    const std::string banks = std::to_string(SampleSpeechBanks());
    ASSERT_GT(SampleSpeechBanks(), 0);
    EXPECT_EQ(Lines(r.Output, "Sound: speech banks: " + banks + " of " + banks + " added").size(), 1u)
        << r.Output;
    // The player's watcher, with the race (the frame limit then loads the front end).
    const std::string race = r.Output.substr(0, r.Output.find("Sound: front-end load"));
    EXPECT_EQ(Lines(race, "Sound: speech watcher made: announcer speaker 2").size(), 1u) << r.Output;
    // The direct race is no career race day: every line is refused. The
    // countdown is asked for as the race's countdown begins (the race started,
    // then the player's racer ready at the line); the start line at the
    // countdown's end and again as the player's racer starts; the player's
    // car stands still, so the idle line follows.
    const std::vector<std::string> scheduled = Lines(r.Output, "Sound: speech event ");
    ASSERT_GE(scheduled.size(), 5u) << r.Output;
    for (const std::string &l : scheduled)
        EXPECT_NE(l.find(" scheduled: -1 (speaker 2), values "), std::string::npos) << l;
    // The countdown by the light tree (1), the player alone (1).
    const std::vector<std::string> countdown = Lines(r.Output, "Sound: speech event CountDown_ scheduled: ");
    ASSERT_EQ(countdown.size(), 2u) << r.Output;
    EXPECT_EQ(countdown[0], "Sound: speech event CountDown_ scheduled: -1 (speaker 2), values 1 1");
    EXPECT_EQ(scheduled[0], countdown[0]);
    EXPECT_EQ(scheduled[1], countdown[1]) << "both before any other line";
    const std::vector<std::string> start = Lines(r.Output, "Sound: speech event In_Start scheduled: ");
    ASSERT_EQ(start.size(), 2u) << r.Output;
    // The start line names the grip and speed-challenge mode group (32).
    EXPECT_EQ(start[0].rfind("Sound: speech event In_Start scheduled: -1 (speaker 2), values 32 ", 0), 0u)
        << start[0];
    EXPECT_FALSE(Lines(r.Output, "Sound: speech event In_Idle scheduled: ").empty()) << r.Output;
    EXPECT_GT(r.Output.find(countdown[0]), r.Output.find("GameFlow: GAMEFLOW_STATE_RACING"));
    EXPECT_TRUE(Lines(r.Output, "SPCH: ").empty()) << r.Output;
    EXPECT_TRUE(Lines(r.Output, "AUD: the speech").empty()) << r.Output;
}

// A copy of the sample disc whose speech event database or clump index is
// damaged in its archive: one message, and the race runs.
TEST(SpeechProgram, ADamagedSpeechFileIsRefusedWithOneMessage) {
    struct Case {
        const char *File;
        size_t At;
        uint8_t Value;
        const char *Message;
    };
    const Case cases[] = {
        {"GAMESPCH.EVT", 0, 0x04,
         "AUD: the speech event database sound\\Speech\\GAMESPCH.EVT is refused: revision 0x1504, not "
         "0x1503"},
        {"GAMESPCH.IDX", 0, 21,
         "AUD: the speech clump index sound\\Speech\\GAMESPCH.IDX is refused: it claims 21 bank types (at "
         "most 20)"},
        {"GAMESPCH.CSI", 11, 0x7F,
         "AUD: the speech interface image sound\\Speech\\GAMESPCH.CSI is refused: "},
    };
    const std::string disc = Temp("disc");
    for (const Case &c : cases) {
        const std::vector<uint8_t> file = ReadFile(BuildDir() + "/SOUND/SPEECH/" + c.File);
        ASSERT_GT(file.size(), 88u) << c.File;
        ASSERT_EQ(
            std::system(("rm -rf '" + disc + "' && cp -r '" + BuildDir() + "/disc' '" + disc + "'").c_str()),
            0);
        const std::string archive = disc + "/JYX/DISC0.ARC";
        std::vector<uint8_t> bytes = ReadFile(archive);
        auto found = std::search(bytes.begin(), bytes.end(), file.begin(), file.end());
        ASSERT_NE(found, bytes.end()) << c.File << " is not stored whole in the archive";
        *(found + static_cast<std::ptrdiff_t>(c.At)) = c.Value;
        WriteFile(archive, bytes);
        const RaceRun r = RunRace("--disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << c.File << "\n" << r.Output;
        std::vector<std::string> messages = Lines(r.Output, "SPCH: ");
        for (const std::string &l : Lines(r.Output, "Ruri: "))
            messages.push_back(l);
        for (const std::string &l : Lines(r.Output, "AUD: the speech"))
            messages.push_back(l);
        ASSERT_EQ(messages.size(), 1u) << c.File << "\n" << r.Output;
        EXPECT_EQ(messages[0].rfind(c.Message, 0), 0u) << c.File << ": " << messages[0];
        EXPECT_NE(r.Output.find("GameFlow: GAMEFLOW_STATE_RACING"), std::string::npos) << c.File;
        EXPECT_EQ(Lines(r.Output, "Sound: speech event In_Start scheduled: -1").size(), 2u) << c.File;
    }
    EXPECT_EQ(std::system(("rm -rf '" + disc + "'").c_str()), 0);
}

} // namespace

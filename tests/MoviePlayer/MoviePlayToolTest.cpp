// The player tool on the sample disc: its pictures and its sound, the tone
// from the first picture's field to the movie's end, twice the same.

#include "Support/ProgramOutput.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The status stays -1 when the command could not be started or was ended by a signal.
struct Result {
    int status = -1;
    std::string output;
};

// Runs a shell command and gathers its output and exit code. A tool that hangs is killed after 60
// seconds, and its error output is merged in so that a failed check can print it.
Result RunTool(const std::string &command) {
    Result r;
    FILE *p = popen(("timeout -s KILL 60 " + command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    // Reads to the end of the output before pclose waits, or a tool with much to say could block
    // on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<uint8_t> Read(const std::string &path) {
    const std::string text = TestSupport::ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(MoviePlayTool, TheSampleMovieShowsItsPicturesOverItsToneTwiceAlike) {
    for (const char *movie : {"MOVIES\\ATTRACT_ENGLISH_PAL.MPC", "MOVIES\\BARS_ENGLISH_PAL.MPC"}) {
        SCOPED_TRACE(movie);
        std::vector<uint8_t> wavs[2];
        std::vector<std::vector<uint8_t>> pictures[2];
        for (int run = 0; run < 2; ++run) {
            // The process id and the run keep the directories of parallel tests and of the two
            // runs apart.
            const std::string dir =
                ::testing::TempDir() + "movieplay-" + std::to_string(getpid()) + "-" + std::to_string(run);
            // Pictures left by an earlier run would be counted as this one's, since the loop below
            // takes whatever files it finds.
            std::filesystem::remove_all(dir);
            const std::string wav = dir + ".wav";
            const Result r =
                RunTool(TestSupport::BuildDir() + "/movieplay " + TestSupport::BuildDir() + "/disc.iso '" +
                        movie + "' --headless --frames " + dir + " --wav " + wav);
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_NE(r.output.find("the movie ended"), std::string::npos) << r.output;
            wavs[run] = Read(wav);
            // Numbers start at 1 and are padded to five digits, so 12 is frame-00012.png. The
            // first missing number ends the list.
            for (int k = 1;
                 std::filesystem::exists(dir + "/frame-" + std::string(5 - std::to_string(k).size(), '0') +
                                         std::to_string(k) + ".png");
                 ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame-%05d.png", k);
                pictures[run].push_back(Read(dir + name));
            }
            std::filesystem::remove_all(dir);
            std::remove(wav.c_str());
        }
        // Also keeps the comparison below from passing on two empty lists.
        ASSERT_GT(pictures[0].size(), 90u);
        EXPECT_EQ(pictures[0], pictures[1]) << "the same pictures on the same fields";
        EXPECT_EQ(wavs[0], wavs[1]) << "the same samples";
        // The tone (stereo, 48,000 Hz): from within one 20-ms field of the
        // first picture to the movie's last field.
        ASSERT_GT(wavs[0].size(), 44u);
        // A 44-byte WAV header, then 4 bytes for each pair of 16-bit samples.
        const size_t frames = (wavs[0].size() - 44) / 4;
        auto left = [&](size_t i) {
            int16_t v;
            std::memcpy(&v, wavs[0].data() + 44 + 4 * i, 2);
            return v;
        };
        // SIZE_MAX means that no sample was loud enough.
        size_t first = SIZE_MAX, last = 0;
        for (size_t i = 0; i < frames; ++i)
            if (std::abs(left(i)) > 1500) {
                first = std::min(first, i);
                last = i;
            }
        ASSERT_NE(first, SIZE_MAX) << "the tone was heard";
        // 48,000 samples a second over 50 fields makes 960 a field.
        EXPECT_LE(first, 960u) << "within one field";
        // One picture is written per field, so 100 pictures last 2.0 s. The tolerance of 0.06 s is
        // three fields.
        const double end = static_cast<double>(pictures[0].size()) / 50.0;
        EXPECT_NEAR(static_cast<double>(last) / 48000.0, end, 0.06) << "the movie ends when the tone does";
    }
}

} // namespace

// A cinematic in a headless run of the built program on the sample disc:
// the matchup goes out to black before the circuit's intro, the intro shows
// its scenery group (a banner across the road behind the grid) without the
// race's barrier group, which stands in the race's pictures after it.

#include "Program/ProgramRun.hpp"
#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ProgramRun::BuildDir;

// One run for the suite: 600 pictures, through the intro and the
// countdown's flyby into the race.
struct CinematicScenery : ::testing::Test {
    static constexpr int kFrames = 600;
    static void SetUpTestSuite() {
        sFolder = BuildDir() + "/test-cinematic-scenery-" + std::to_string(getpid());
        sReady = std::system(("rm -rf '" + sFolder + "' && mkdir -p '" + sFolder + "/frames'").c_str()) == 0;
        if (!sReady)
            return;
        const ProgramRun::Result run = ProgramRun::Run(
            sFolder, "--headless --frames " + std::to_string(kFrames) +
                         " --SkipFE 1 --SkipFERaceID l6r_circuit_intro --SkipFENumAICars 1 --capture-frames '" +
                         sFolder + "/frames' --disc '" + BuildDir() + "/disc.iso'");
        sStatus = run.Status;
        sOutput = run.Output;
    }
    static void TearDownTestSuite() {
        if (!sFailed)
            (void)std::system(("rm -rf '" + sFolder + "'").c_str());
    }
    void SetUp() override {
        ASSERT_TRUE(sReady);
        ASSERT_EQ(sStatus, 0) << sOutput;
    }
    void TearDown() override { sFailed = sFailed || HasFailure(); }

    static Host::Display::Picture Frame(int i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        Host::Display::Picture p;
        EXPECT_TRUE(TestSupport::ReadPng(sFolder + "/frames" + name, &p)) << name;
        return p;
    }
    // Black bars over the top and a picture across the middle.
    static bool Letterboxed(const Host::Display::Picture &p) {
        if (p.Height < 180)
            return false;
        bool bars = true, picture = false;
        for (uint32_t x = 0; x < p.Width; ++x) {
            bars = bars && (p.Pixels[10 * p.Width + x] & 0xF0F0F0u) == 0;
            picture = picture || (p.Pixels[(p.Height / 2) * p.Width + x] & 0xF0F0F0u) != 0;
        }
        return bars && picture;
    }
    // Mean luminance (Rec. 601 weights), 0 to 255.
    static double Luminance(const Host::Display::Picture &p) {
        double sum = 0;
        for (uint32_t c : p.Pixels)
            sum += 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
        return p.Pixels.empty() ? 0.0 : sum / static_cast<double>(p.Pixels.size());
    }
    // The sample box's purple checker below the horizon: only boxes show
    // it there (the road is beige, the grass green, the cars orange). The
    // intro's banner, in the same checker, hangs above row 175 however
    // its camera frames it.
    static int BoxPixels(const Host::Display::Picture &p) {
        int n = 0;
        for (uint32_t y = 175; y < 300 && y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                n += r - g > 24 && b - g > 24;
            }
        return n;
    }
    // The intro's frames: the first letterboxed run.
    static std::pair<int, int> Intro() {
        int first = 0, last = 0;
        for (int i = 1; i <= kFrames; ++i) {
            if (Letterboxed(Frame(i))) {
                if (!first)
                    first = i;
                last = i;
            } else if (first) {
                break;
            }
        }
        return {first, last};
    }

    static inline std::string sFolder, sOutput;
    static inline int sStatus = -1;
    static inline bool sReady = false, sFailed = false;
};

// The intro's letterboxed pictures each show the banner: dark checker
// squares over the road's far end, where the sky is plain without it.
TEST_F(CinematicScenery, TheIntrosBannerStandsInTheIntrosPictures) {
    const auto [first, last] = Intro();
    ASSERT_GT(first, 0) << "no intro";
    int withBanner = 0;
    for (int i = first; i <= last; ++i) {
        const Host::Display::Picture p = Frame(i);
        int dark = 0;
        for (uint32_t y = 60; y < 175; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                dark += (c & 0xFF) < 70 && ((c >> 8) & 0xFF) < 70 && ((c >> 16) & 0xFF) < 90;
            }
        withBanner += dark > 100;
    }
    const int intro = last - first + 1;
    EXPECT_GE(intro, 60) << "the intro's three seconds";
    EXPECT_EQ(withBanner, intro) << "the intro's scenery group is not shown while it plays";
}

// The matchup's exit turns the first player's camera black and the scene's
// take fades it back in once it plays, which is when the heads-up display
// has loaded again: between the last picture of the world before the
// matchup and the intro's first, a few dark pictures; the intro's own are
// lit.
TEST_F(CinematicScenery, TheMatchupGoesOutToBlackBeforeTheIntro) {
    const auto [first, last] = Intro();
    ASSERT_GT(first, 2) << "no intro";
    int dark = 0;
    while (first - dark - 1 >= 1 && Luminance(Frame(first - dark - 1)) < 2.0)
        ++dark;
    EXPECT_GE(dark, 1) << "the intro follows the world's picture without the black";
    EXPECT_LE(dark, 10) << "more than a few dark pictures";
    ASSERT_GT(first - dark - 1, 0) << "nothing but black before the intro";
    EXPECT_GT(Luminance(Frame(first - dark - 1)), 40.0) << "the black does not follow a picture of the world";
    for (int i = first; i <= last; ++i)
        EXPECT_GT(Luminance(Frame(i)), 20.0) << "intro picture " << i << " is dark";
}

// The race's barrier group (its selection set) is off while the intro
// plays (the scene shuts the track's groups as it loads, and the race's
// sets come on as the race starts, after the scene's release), so the
// barriers round the starter girl's place are not in the intro's pictures;
// in the race the barriers ahead of the grid stand in each picture after
// the countdown's flyby.
TEST_F(CinematicScenery, TheRacesBarriersAreOffInTheIntroAndStandInTheRace) {
    const auto [first, last] = Intro();
    ASSERT_GT(first, 0) << "no intro";
    int introWithBoxes = 0;
    for (int i = first; i <= last; ++i)
        introWithBoxes += BoxPixels(Frame(i)) > 20;
    EXPECT_EQ(introWithBoxes, 0) << "the race's barriers stand in the intro";
    // The race's own view comes back after the last letterboxed picture.
    int lastBoxed = last;
    for (int i = last + 1; i <= kFrames; ++i)
        if (Letterboxed(Frame(i)))
            lastBoxed = i;
    const int race = kFrames - lastBoxed;
    ASSERT_GE(race, 60) << "the race's pictures after the flyby";
    int raceWithBarriers = 0;
    for (int i = lastBoxed + 1; i <= kFrames; ++i)
        raceWithBarriers += BoxPixels(Frame(i)) > 120;
    EXPECT_EQ(raceWithBarriers, race) << "the race's barrier group is not back";
}

} // namespace

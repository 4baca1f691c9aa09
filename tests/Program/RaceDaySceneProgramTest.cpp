// A direct start at the first race day that opens with the day's scene, in
// a headless run of the built program on the sample disc: the scene stands
// on the track's race-day marker, brought down onto the road, and plays
// over and over with the starter girl in its pictures until the run ends.

#include "Program/ProgramRun.hpp"
#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ProgramRun::BuildDir;

std::string SourceDir() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    return d ? d : ".";
}

struct RaceDayScene : ::testing::Test {
    static constexpr int kFrames = 400, kEvery = 4;
    static void SetUpTestSuite() {
        sFolder = BuildDir() + "/test-race-day-scene-" + std::to_string(getpid());
        sReady = std::system(("rm -rf '" + sFolder + "' && mkdir -p '" + sFolder + "/frames'").c_str()) == 0;
        if (!sReady)
            return;
        const ProgramRun::Result run = ProgramRun::Run(
            sFolder, "--headless --frames " + std::to_string(kFrames) + " --capture-every " +
                         std::to_string(kEvery) +
                         " --SkipFE 1 --SkipFEForceHubSelectionSet ws.1.1 --SkipFEForceNIS HubSample "
                         "--SkipFEForceNISContext HUB --capture-frames '" +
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

    static size_t At(const std::string &line, size_t from = 0) { return sOutput.find(line, from); }

    static inline std::string sFolder, sOutput;
    static inline int sStatus = -1;
    static inline bool sReady = false, sFailed = false;
};

// The day is set up and its scene asked for as gameplay begins; the scene
// stands where the track's race-day marker is, on the road under it, and
// its camera take plays to the end of the run (a race day's scene never
// finishes by itself).
TEST_F(RaceDayScene, TheDaysSceneStandsOnItsMarkerAtTheRoadAndKeepsPlaying) {
    float mx = 0, my = 0, mz = 0;
    {
        std::ifstream track(SourceDir() + "/data/tracks/L6R_A.txt");
        ASSERT_TRUE(track) << "the sample track's source";
        bool found = false;
        for (std::string line; std::getline(track, line);) {
            std::istringstream words(line);
            std::string op, name;
            if (words >> op >> name && op == "marker" && name == "HUBMarker")
                found = static_cast<bool>(words >> mx >> my >> mz);
        }
        ASSERT_TRUE(found) << "no race-day marker on the sample track";
    }
    const size_t day = At("GManager: the direct start stands at race day ws.1.1\n");
    const size_t asked = At("GManager: the direct start plays HubSample (HUB)\n");
    const size_t placed = At("NISActivity: \"HubSample\" stands on its marker at (");
    ASSERT_NE(day, std::string::npos) << sOutput;
    ASSERT_NE(asked, std::string::npos) << sOutput;
    ASSERT_NE(placed, std::string::npos) << sOutput;
    EXPECT_LT(day, asked);
    EXPECT_LT(asked, placed);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(sOutput.c_str() + placed, "NISActivity: \"HubSample\" stands on its marker at (%f, %f, %f)",
                          &x, &y, &z),
              3);
    EXPECT_NEAR(x, mx, 0.05f);
    EXPECT_NEAR(y, my, 0.05f);
    EXPECT_GT(mz, 1.0f) << "the marker stands above the road";
    EXPECT_NEAR(z, 0.0f, 0.1f) << "the scene is not brought down onto the start straight";
    // The scene's own take, by its length in the camera sets' source.
    float length = 0;
    {
        std::ifstream cameras(SourceDir() + "/data/cameras/INGAME.txt");
        ASSERT_TRUE(cameras) << "the sample cameras' source";
        bool group = false;
        for (std::string line; std::getline(cameras, line) && !length;) {
            std::istringstream words(line);
            std::string op, arg;
            words >> op >> arg;
            if (op == "group")
                group = arg == "HubSample";
            else if (group && op == "take")
                length = std::strtof(arg.c_str(), nullptr);
        }
        ASSERT_GT(length, 0.0f) << "no take of the scene";
    }
    const size_t take = At("CameraAI: view 1 plays a cinematic take", placed);
    ASSERT_NE(take, std::string::npos) << sOutput;
    float played = 0;
    ASSERT_EQ(std::sscanf(sOutput.c_str() + take, "CameraAI: view 1 plays a cinematic take of %f s", &played), 1);
    EXPECT_NEAR(played, length, 0.01f) << "another take than the scene's";
    const size_t unloading = At("GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK", take);
    ASSERT_NE(unloading, std::string::npos);
    const size_t ends = At("CameraAI: view 1's cinematic camera ends", take);
    EXPECT_TRUE(ends == std::string::npos || ends > unloading) << "the day's scene ended by itself";
    EXPECT_EQ(At("CameraAI: view 1 plays a cinematic take"), take) << "another take played before the scene's";
}

// From the scene's first picture to the run's last, the starter girl (the
// sample driver's red-brown, lighter than the red cars' and without their
// blue, which the road, the grass and the yellow cars lack) stands in the
// picture: a figure taller than it is wide.
TEST_F(RaceDayScene, TheStarterGirlStandsInEveryPictureOfTheScene) {
    int first = 0, shown = 0;
    for (int i = kEvery; i <= kFrames; i += kEvery) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(sFolder + "/frames" + name, &p)) << name;
        // Columns and rows the figure fills (a few pixels of a car's edge
        // or a headlight's glow in that colour do not count).
        std::vector<int> columns(p.Width), rows(p.Height);
        int n = 0;
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                if (r > 140 && g > 40 && g < 80 && b < 20) {
                    ++n;
                    ++columns[x];
                    ++rows[y];
                }
            }
        const auto filled = [](const std::vector<int> &v, int least) {
            return static_cast<int>(std::count_if(v.begin(), v.end(), [&](int k) { return k >= least; }));
        };
        const int wide = filled(columns, 3), tall = filled(rows, 2);
        const bool figure = n >= 100 && tall > wide;
        if (figure && !first)
            first = i;
        if (first) {
            EXPECT_TRUE(figure) << name << ": " << n << " pixel(s), " << wide << " x " << tall;
            shown += figure;
        }
    }
    ASSERT_GT(first, 0) << "the starter girl is in no picture";
    // More than the take's three seconds: the scene goes on past its end.
    EXPECT_GE(shown * kEvery, 180) << "from frame " << first;
}

// The scene's cars: the player's, and the day's cast made for the scene's
// other slots before it plays (a race day's scene has at least four), each
// drawn in every picture it was there for.
TEST_F(RaceDayScene, TheDaysCastIsMadeForTheSceneAndDrawnWithIt) {
    const size_t placed = At("NISActivity: \"HubSample\" stands on its marker at (");
    const size_t take = At("CameraAI: view 1 plays a cinematic take", placed);
    ASSERT_NE(placed, std::string::npos) << sOutput;
    ASSERT_NE(take, std::string::npos) << sOutput;
    std::vector<unsigned> made;
    const std::string loaded = "CarRenderConn: loaded car ";
    for (size_t at = At(loaded, placed); at < take; at = At(loaded, at + 1))
        made.push_back(static_cast<unsigned>(std::strtoul(sOutput.c_str() + at + loaded.size(), nullptr, 10)));
    EXPECT_GE(made.size(), 3u) << "the cast's cars beside the player's";
    for (unsigned car : made) {
        const std::string served = "CarRenderConn: car " + std::to_string(car) + " served ";
        const size_t at = At(served, take);
        ASSERT_NE(at, std::string::npos) << car;
        unsigned drawn = 0, frames = 0;
        ASSERT_EQ(std::sscanf(sOutput.c_str() + at + served.size(), "%u of %u", &drawn, &frames), 2);
        EXPECT_GT(frames, 0u) << car;
        EXPECT_EQ(drawn, frames) << "car " << car << " is not drawn in every picture";
    }
}

} // namespace

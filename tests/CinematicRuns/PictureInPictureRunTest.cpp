// The sample disc's picture-in-picture race played by the built program: two
// seconds in, the race's timer plays a camera take in the inset at the top of
// the picture while the race view keeps driving; the cars keep racing on the
// road under it, and the inset goes when the take ends.

#include "CinematicRuns/CinematicRun.hpp"
#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace CinematicRun;

std::string Tail(const std::string &text) {
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Where the inset is composited over the race view (the mirror's place).
constexpr uint32_t kInsetX0 = 154, kInsetX1 = 360, kInsetY0 = 20, kInsetY1 = 84;

// One captured frame, coarsely: the inset's grass and road pixels (the race
// view has sky there) and its cars' orange roofs, letterbox bars, and the
// race view's lower part for telling whether the picture moves.
struct Frame {
    int Number = 0;
    int InsetGround = 0, InsetCars = 0;
    bool Bars = false;
    std::vector<uint32_t> Lower;
};

std::vector<Frame> ReadFrames(const std::string &dir, int last, int every) {
    std::vector<Frame> frames;
    for (int i = every; i <= last; i += every) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        Host::Display::Picture p;
        if (!TestSupport::ReadPng(dir + name, &p) || p.Width < kInsetX1 || p.Height < 300)
            break;
        Frame f;
        f.Number = i;
        for (uint32_t y = kInsetY0; y < kInsetY1; ++y)
            for (uint32_t x = kInsetX0; x < kInsetX1; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                const bool grass = g > r + 20 && g > b + 20;
                const bool road = r > b + 25 && r < 150;
                f.InsetGround += grass || road;
                f.InsetCars += r > 150 && g > 90 && b * 3 < g && r > g + 30;
            }
        bool bars = true;
        for (uint32_t x = 0; x < p.Width; ++x)
            bars = bars && (p.Pixels[10 * p.Width + x] & 0xF0F0F0u) == 0;
        f.Bars = bars;
        for (uint32_t y = 150; y < p.Height; y += 2)
            for (uint32_t x = 0; x < p.Width; x += 2)
                f.Lower.push_back(p.Pixels[size_t(y) * p.Width + x]);
        frames.push_back(f);
    }
    return frames;
}

int Moved(const Frame &a, const Frame &b) {
    int n = 0;
    for (size_t i = 0; i < a.Lower.size() && i < b.Lower.size(); ++i) {
        int d = 0;
        for (int s = 0; s < 24; s += 8)
            d += std::abs(static_cast<int>((a.Lower[i] >> s) & 0xFF) - static_cast<int>((b.Lower[i] >> s) & 0xFF));
        n += d > 30;
    }
    return n;
}

// The shot's lines about the race's cars: world id -> place and height over
// the road.
struct CarAt {
    float X = 0, Y = 0, Z = 0, OverRoad = -1;
};

std::map<unsigned, CarAt> CarsAt(const std::string &log, const std::string &when) {
    std::map<unsigned, CarAt> cars;
    const std::string key = "NISActivity: \"PIPSample\" " + when + ": car ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        unsigned id = 0;
        CarAt c;
        if (std::sscanf(log.c_str() + at + key.size(), "%u at (%f, %f, %f), %f m over the road", &id, &c.X, &c.Y,
                        &c.Z, &c.OverRoad) == 5)
            cars[id] = c;
    }
    return cars;
}

} // namespace

TEST(PictureInPictureRun, TheInsetShowsTheShotWhileTheRaceGoesOnAndTheCarsStayOnTheRoad) {
    const std::string dir = Folder("pip-frames");
    const std::string race = "--headless --SkipFE 1 --SkipFERaceID l6r_circuit_pip --SkipFENumLaps 1 "
                             "--AIControlPlayerCar 1 --SkipFENumAICars 1 --log-events --frames 800 ";
    const ProgramRun r = RunProgram(race + "--capture '" + dir + "' --capture-every 5 --capture-frames '" + dir +
                                    "/captured'", "pip");
    ASSERT_EQ(r.Status, 0) << Tail(r.Output);
    const std::string &log = r.Output;

    // The race's timer plays the shot; its take goes to the inset's view, the
    // race view keeps its own camera (its only take is the intro's).
    const size_t asked = log.find("EPlayRaceNIS fStartMarker=0x00000000 fSceneName=\"PIPSample\" fSceneType=\"PIP\"");
    ASSERT_NE(asked, std::string::npos) << Tail(log);
    const size_t plays = log.find("CameraAI: view 15 plays a cinematic take of 3.00 s", asked);
    const size_t ends = log.find("CameraAI: view 15's cinematic camera ends", plays);
    ASSERT_NE(plays, std::string::npos) << Tail(log);
    ASSERT_NE(ends, std::string::npos) << Tail(log);
    EXPECT_EQ(Count(log, "CameraAI: view 1 plays a cinematic take"), 1u);
    EXPECT_EQ(log.find("CameraAI: view 1 plays a cinematic take", asked), std::string::npos);
    EXPECT_NE(log.find("MNISComplete fNISName=null fSceneType=6", plays), std::string::npos);
    // The race keeps its cars: the shot hands none back.
    EXPECT_EQ(log.find("NISActivity: \"PIPSample\" hands car"), std::string::npos);

    // Both cars drive on during the shot, on the road.
    const std::map<unsigned, CarAt> begins = CarsAt(log, "begins"), over = CarsAt(log, "ends");
    ASSERT_EQ(begins.size(), 2u) << Tail(log);
    ASSERT_EQ(over.size(), 2u) << Tail(log);
    for (const auto &[id, a] : begins) {
        SCOPED_TRACE("car " + std::to_string(id));
        ASSERT_EQ(over.count(id), 1u);
        const CarAt &b = over.at(id);
        // Three seconds of racing take a car well down the straight; one the
        // shot held back covered less than half of this.
        EXPECT_GT(std::hypot(b.X - a.X, b.Z - a.Z), 30.0f);
        for (const CarAt &c : {a, b}) {
            EXPECT_GT(c.OverRoad, 0.2f);
            EXPECT_LT(c.OverRoad, 1.2f);
        }
        EXPECT_NEAR(b.OverRoad, a.OverRoad, 0.2f);
    }

    // The frames: after the intro, the inset shows ground and the two cars
    // on it (the take looks back at them from high ahead) in one run of
    // captures, where the race view has sky; meanwhile the race view has no
    // bars and its picture moves from capture to capture.
    const std::vector<Frame> frames = ReadFrames(dir + "/captured", 800, 5);
    ASSERT_EQ(frames.size(), 160u);
    // After the intro's letterboxed flyby (whose pictures may show ground
    // anywhere).
    size_t from = 0;
    while (from < frames.size() && !frames[from].Bars)
        ++from;
    while (from < frames.size() && frames[from].Bars)
        ++from;
    ASSERT_LT(from, frames.size()) << "no intro";
    std::vector<size_t> shown;
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].InsetGround > 2000) {
            shown.push_back(i);
        } else {
            EXPECT_LT(frames[i].InsetGround, 500) << "frame " << frames[i].Number;
            EXPECT_EQ(frames[i].InsetCars, 0) << "frame " << frames[i].Number;
        }
    ASSERT_GE(shown.size(), 10u);
    EXPECT_EQ(shown.back() - shown.front() + 1, shown.size()) << "the inset comes once";
    // Three seconds of take: between one and three seconds of frames.
    EXPECT_GE(shown.size() * 5, 60u);
    EXPECT_LE(shown.size() * 5, 180u);
    // The cars' roofs (their headlights' glare hides much of them) in at
    // least a third of the shot's captures.
    size_t cars = 0;
    for (size_t i : shown)
        cars += frames[i].InsetCars > 10;
    EXPECT_GE(cars * 3, shown.size()) << cars << " of " << shown.size();
    // It ends before the run does: the inset goes.
    ASSERT_LT(shown.back() + 4, frames.size());
    for (size_t i = shown.front(); i <= shown.back(); ++i) {
        EXPECT_FALSE(frames[i].Bars) << "frame " << frames[i].Number;
        if (i > shown.front()) {
            EXPECT_GT(Moved(frames[i - 1], frames[i]), 1000) << "frame " << frames[i].Number;
        }
    }

    // The replay of the capture shows the same pictures.
    const ProgramRun replay =
        RunProgram("--headless --replay '" + dir + "' --capture-every 5 --capture-frames '" + dir + "/replayed'",
                   "pip");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_NE(replay.Output.find("the checksums of all 800 frames matched"), std::string::npos) << Tail(replay.Output);
    for (size_t i : shown) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", frames[i].Number);
        Host::Display::Picture a, b;
        ASSERT_TRUE(TestSupport::ReadPng(dir + "/captured" + name, &a)) << name;
        ASSERT_TRUE(TestSupport::ReadPng(dir + "/replayed" + name, &b)) << name;
        EXPECT_EQ(a.Pixels, b.Pixels) << name;
    }
}

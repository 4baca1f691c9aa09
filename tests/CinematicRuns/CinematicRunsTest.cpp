// The sample disc's race with cinematics played by the built program: what
// its log says and what its captured frames show while each cinematic plays.

#include "CinematicRuns/CinematicRun.hpp"
#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace CinematicRun;

size_t Find(const std::string &text, const std::string &what, size_t from = 0) {
    return text.find(what, from);
}

// The last lines of a long log, for a failure's message.
std::string Tail(const std::string &text) {
    return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

// One captured frame, coarsely: letterboxed (black bars above and below a
// picture), the yellow cars' pixels, the starter girl's deep red ones and
// the sample box's purple checker below the horizon (rows 175 to 299: the
// lamps' boxes and the race's barriers).
struct Frame {
    int Number = 0;
    bool Bars = false;
    int Car = 0, Girl = 0, Box = 0;
};

std::vector<Frame> ReadFrames(const std::string &dir, int last, int every) {
    std::vector<Frame> frames;
    for (int i = every; i <= last; i += every) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        Host::Display::Picture p;
        if (!TestSupport::ReadPng(dir + name, &p) || p.Width == 0)
            break;
        Frame f;
        f.Number = i;
        bool bars = true, picture = false;
        for (uint32_t x = 0; x < p.Width; ++x) {
            bars = bars && (p.Pixels[10 * p.Width + x] & 0xF0F0F0u) == 0;
            picture = picture || (p.Pixels[(p.Height / 2) * p.Width + x] & 0xF0F0F0u) != 0;
        }
        f.Bars = bars && picture;
        for (size_t i = 0; i < p.Pixels.size(); ++i) {
            const uint32_t c = p.Pixels[i];
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            f.Girl += r >= 140 && r < 176 && g >= 40 && g < 64 && b < 16;
            f.Car += r > 150 && g * 2 > r && b * 3 < g;
            const size_t y = i / p.Width;
            f.Box += y >= 175 && y < 300 && r - g > 24 && b - g > 24;
        }
        frames.push_back(f);
    }
    return frames;
}

// The letterboxed runs of frames, in order: [first, last) indexes.
std::vector<std::pair<size_t, size_t>> BarRuns(const std::vector<Frame> &frames) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i].Bars)
            continue;
        size_t j = i;
        while (j < frames.size() && frames[j].Bars)
            ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    return runs;
}

const std::string kRace = "--headless --SkipFE 1 --SkipFERaceID l6r_circuit_finish --SkipFENumLaps 1 "
                          "--AIControlPlayerCar 1 --log-events";

} // namespace

// A second into the race the world moment plays where the player's car is:
// the cars go past the camera by the road, then the starter girl waving by
// it fills the picture; the race goes on afterwards. A replay of the run
// shows the same pictures.
TEST(CinematicRuns, TheWorldMomentShowsTheCarsGoingPastTheStarterGirl) {
    const std::string dir = Folder("moment-frames");
    const ProgramRun r = RunProgram(kRace + " --SkipFENumAICars 1 --frames 900 --capture '" + dir +
                                    "' --capture-every 10 --capture-frames '" + dir + "/captured'");
    ASSERT_EQ(r.Status, 0) << Tail(r.Output);
    const ProgramRun replay = RunProgram("--headless --replay '" + dir +
                                         "' --capture-every 10 --capture-frames '" + dir + "/replayed'");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_NE(Find(replay.Output, "the checksums of all 900 frames matched"), std::string::npos)
        << Tail(replay.Output);
    for (int i = 10; i <= 900; i += 10) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        Host::Display::Picture a, b;
        ASSERT_TRUE(TestSupport::ReadPng(dir + "/captured" + name, &a)) << name;
        ASSERT_TRUE(TestSupport::ReadPng(dir + "/replayed" + name, &b)) << name;
        EXPECT_EQ(a.Pixels, b.Pixels) << name;
    }
    const size_t started = Find(r.Output, "GRacerInfo: racer 0 ");
    const size_t racing = Find(r.Output, "state 7 -> 8");
    const size_t moment = Find(r.Output, "fSceneName=\"MomentSample\" fSceneType=\"Moment\"");
    const size_t take = Find(r.Output, "CameraAI: view 1 plays a cinematic take of 3.50 s");
    ASSERT_NE(started, std::string::npos) << Tail(r.Output);
    ASSERT_NE(moment, std::string::npos) << "the race's timer plays no moment\n" << Tail(r.Output);
    ASSERT_NE(take, std::string::npos) << "the moment's take does not play\n" << Tail(r.Output);
    EXPECT_LT(racing, moment) << "the moment comes once the race is on";
    EXPECT_LT(moment, take);
    const size_t ends = Find(r.Output, "CameraAI: view 1's cinematic camera ends", take);
    ASSERT_NE(ends, std::string::npos) << Tail(r.Output);
    // The activity is gone at its end: nothing it took is left with it.
    EXPECT_EQ(Find(r.Output, "NISActivity: \"MomentSample\" hands car"), std::string::npos)
        << "a moment takes no race car";

    const std::vector<Frame> frames = ReadFrames(dir + "/captured", 900, 10);
    ASSERT_EQ(frames.size(), 90u);
    const auto runs = BarRuns(frames);
    // The start's flyby, then the moment.
    ASSERT_EQ(runs.size(), 2u);
    const auto [first, end] = runs[1];
    const size_t length = end - first;
    // Its 3.5 s take on the scene's clock, which runs on the main loop's step.
    EXPECT_GE(length, 12u) << "from frame " << frames[first].Number;
    EXPECT_LE(length, 24u) << "from frame " << frames[first].Number;
    int carFrames = 0, girlFrames = 0;
    for (size_t i = first; i < end; ++i) {
        carFrames += frames[i].Car > 20;
        girlFrames += frames[i].Girl > 100;
    }
    EXPECT_GE(carFrames, length / 3) << "the cars are not seen going past";
    EXPECT_GE(girlFrames, 3) << "the starter girl is not seen by the road";
    // She comes into the picture as the camera turns after the cars.
    EXPECT_LT(frames[first].Girl, 100);
    EXPECT_GT(frames[end - 1].Girl, 100);
    // The driving view is back behind the player's car.
    ASSERT_LT(end + 3, frames.size());
    EXPECT_FALSE(frames[end + 3].Bars);
    EXPECT_GT(frames[end + 3].Car, 200) << "frame " << frames[end + 3].Number;
    const std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

// The world moment has scenery of its own, so loading it shuts the race's
// groups: its camera, which stands by the barriers ahead of the grid, does
// not see them. Its release gives back only the track's own groups; at its
// end the race's script asks for the race's selection sets again, and the
// barriers stand when the lap comes back to the start straight.
TEST(CinematicRuns, TheRacesBarriersAreShutWhileTheMomentPlaysAndStandAgainAfterIt) {
    const std::string dir = Folder("moment-scenery");
    const ProgramRun r = RunProgram(kRace + " --SkipFENumAICars 1 --frames 3000 --capture-every 10 --capture-frames '" +
                                    dir + "'");
    ASSERT_EQ(r.Status, 0) << Tail(r.Output);
    const size_t moment = Find(r.Output, "fSceneName=\"MomentSample\" fSceneType=\"Moment\"");
    ASSERT_NE(moment, std::string::npos) << Tail(r.Output);
    const size_t over = Find(r.Output, "Event: MNISComplete fNISName=null fSceneType=5", moment);
    ASSERT_NE(over, std::string::npos) << "the moment does not end\n" << Tail(r.Output);
    EXPECT_NE(Find(r.Output, "Event: EUpdateSelectionSets fInRace=1", over), std::string::npos)
        << "the race does not ask for its sets again";

    const std::vector<Frame> frames = ReadFrames(dir, 3000, 10);
    const auto runs = BarRuns(frames);
    // The start's flyby, the moment, then the finish camera.
    ASSERT_EQ(runs.size(), 3u);
    // More of the checker than the lamps' boxes give from the driving view.
    auto standing = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to; ++i)
            n += frames[i].Box > 300;
        return n;
    };
    const auto [first, end] = runs[1];
    EXPECT_GE(standing(runs[0].second, first), 3) << "the barriers ahead of the grid do not stand before the moment";
    // The moment's first pictures look past a lamp's box by the road.
    ASSERT_GT(end - first, 4u);
    for (size_t i = first + 2; i < end; ++i)
        EXPECT_LE(frames[i].Box, 60) << "the race's barriers stand in the moment's frame " << frames[i].Number;
    // The lap's last pictures before the finish camera.
    const size_t lapEnd = runs[2].first;
    ASSERT_GT(lapEnd, end + 12);
    EXPECT_GE(standing(lapEnd - 12, lapEnd), 3) << "the race's barriers are not back after the moment";
    const std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

namespace {

// At the line the finish camera chosen for the race's outcome plays with the
// player's car in its letterboxed picture; the results are made up only
// after it, and the post-race flow takes the game back to the front end.
// With no opponent the player wins: 1 when it must have won, 0 when either.
void ExpectTheFinishCamera(const std::string &opponents, bool mustWin) {
    const std::string dir = Folder("finish-frames-" + opponents);
    const ProgramRun r = RunProgram(kRace + " --SkipFENumAICars " + opponents +
                                    " --frames 3400 --capture-every 10 --capture-frames '" + dir + "'");
    ASSERT_EQ(r.Status, 0) << Tail(r.Output);
    // The player's racer is the first on the grid ("(opponent 0)").
    const size_t grid = Find(r.Output, "GRaceStatus: grid 0: racer 0 \"");
    ASSERT_NE(grid, std::string::npos) << Tail(r.Output);
    const size_t quote = grid + std::string("GRaceStatus: grid 0: racer 0 ").size();
    const std::string human = r.Output.substr(quote, r.Output.find('"', quote + 1) - quote + 1);
    const size_t crossed = Find(r.Output, "GRacerInfo: racer 0 " + human + " state 8 -> 9");
    const size_t played = Find(r.Output, "fSceneType=\"FinishCam\"");
    ASSERT_NE(crossed, std::string::npos) << Tail(r.Output);
    ASSERT_NE(played, std::string::npos) << "no finish camera\n" << Tail(r.Output);
    const size_t take = Find(r.Output, "CameraAI: view 1 plays a cinematic take of 4.50 s", played);
    ASSERT_NE(take, std::string::npos) << Tail(r.Output);
    // The finish camera's activity announces its end (its type 12).
    const size_t ends = Find(r.Output, "Event: MNISComplete fNISName=null fSceneType=12", take);
    const size_t results = Find(r.Output, "GRaceStatus: result 1: ");
    ASSERT_NE(ends, std::string::npos) << Tail(r.Output);
    ASSERT_NE(results, std::string::npos) << Tail(r.Output);
    EXPECT_LT(crossed, played);
    EXPECT_LT(ends, results) << "the results do not wait for the finish camera";
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND", results), std::string::npos)
        << "the post-race flow does not go on\n"
        << Tail(r.Output);
    // The race-end scene drawn is the one for the race's outcome.
    const bool won = r.Output.compare(results + 23, human.size(), human) == 0;
    if (mustWin) {
        EXPECT_TRUE(won) << r.Output.substr(results, 80);
    }
    const std::string event = r.Output.substr(played - 60, 60);
    EXPECT_NE(event.find(won ? "fSceneName=\"FinishSampleWin\"" : "fSceneName=\"FinishSampleLose\""),
              std::string::npos)
        << (won ? "won: " : "lost: ") << event;

    const std::vector<Frame> frames = ReadFrames(dir, 3400, 10);
    ASSERT_GT(frames.size(), 250u);
    const auto runs = BarRuns(frames);
    // The start's flyby, the moment, then the finish camera.
    ASSERT_EQ(runs.size(), 3u);
    const auto [first, end] = runs[2];
    const size_t length = end - first;
    // Its 4.5 s take, longer than the moment's.
    EXPECT_GE(length, 15u) << "from frame " << frames[first].Number;
    EXPECT_LE(length, 30u) << "from frame " << frames[first].Number;
    EXPECT_GT(length, runs[1].second - runs[1].first);
    size_t close = 0;
    for (size_t i = first; i < end; ++i) {
        EXPECT_GT(frames[i].Car, 80) << "the player's car is not in the finish camera's picture, frame "
                                     << frames[i].Number;
        close += frames[i].Car > 200;
    }
    EXPECT_GE(close, length / 2) << "the camera does not stay close to the car";
    // The results stand over the camera's last picture: no bars, and the
    // picture does not change while they show.
    ASSERT_LT(end + 6, frames.size());
    EXPECT_FALSE(frames[end + 2].Bars);
    EXPECT_EQ(frames[end + 3].Car, frames[end + 6].Car) << "the camera is not held after the finish camera";
    const std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

} // namespace

TEST(CinematicRuns, TheFinishCameraOfTheRacesOutcomePlaysAtTheLineBeforeTheResults) {
    ExpectTheFinishCamera("1", false);
}

TEST(CinematicRuns, TheWonRacesFinishCameraPlaysAtTheLineBeforeTheResults) {
    ExpectTheFinishCamera("0", true);
}

// The circuit's intro in a headless run of the built program on the sample
// disc, for fields of two and four racers: the scene rolls each racer's car
// up to the grid place the race gave it and hands it back there, no two
// cars inside each other when the countdown starts.

#include "Program/ProgramRun.hpp"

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

using ProgramRun::BuildDir;

std::vector<std::string> Lines(const std::string &output, const std::string &prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

struct Place {
    float x = 0, z = 0;
};

// The ground position at the end of a log line: "... at (x, y, z)".
bool ReadPlace(const std::string &line, Place &p) {
    const size_t at = line.rfind(" at (");
    float y = 0;
    return at != std::string::npos && std::sscanf(line.c_str() + at, " at (%f, %f, %f)", &p.x, &y, &p.z) == 3;
}

struct Field {
    int aiCars;
    int racers;
};

class IntroGrid : public ::testing::TestWithParam<Field> {};

TEST_P(IntroGrid, EachCarIsHandedBackOnItsOwnGridPlace) {
    const Field field = GetParam();
    const std::string folder =
        BuildDir() + "/test-intro-grid-" + std::to_string(field.racers) + "-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    const ProgramRun::Result run = ProgramRun::Run(folder, "--headless --frames 420 --SkipFE 1 --SkipFERaceID l6r_circuit_intro "
                                       "--SkipFENumAICars " +
                                           std::to_string(field.aiCars) + " --IsMemcardEnabled 0 --disc '" +
                                           BuildDir() + "/disc.iso'");
    ASSERT_EQ(run.Status, 0) << run.Output;

    // "GRaceStatus: grid G: racer R ... at (x, y, z)": racer R's place.
    std::map<int, Place> places;
    for (const std::string &line : Lines(run.Output, "GRaceStatus: grid ")) {
        int grid = -1, racer = -1;
        Place p;
        ASSERT_EQ(std::sscanf(line.c_str(), "GRaceStatus: grid %d: racer %d", &grid, &racer), 2) << line;
        ASSERT_TRUE(ReadPlace(line, p)) << line;
        places[racer] = p;
    }
    ASSERT_EQ(places.size(), static_cast<size_t>(field.racers)) << run.Output;

    // "NISActivity: "IntroSample" hands car N (racer R) back at (x, y, z)".
    const std::vector<std::string> back = Lines(run.Output, "NISActivity: \"IntroSample\" hands car ");
    ASSERT_EQ(back.size(), static_cast<size_t>(field.racers)) << run.Output;
    std::map<int, Place> handed;
    for (const std::string &line : back) {
        unsigned car = 0;
        int racer = -1;
        Place p;
        ASSERT_EQ(std::sscanf(line.c_str(), "NISActivity: \"IntroSample\" hands car %u (racer %d)", &car, &racer),
                  2)
            << line;
        ASSERT_TRUE(ReadPlace(line, p)) << line;
        EXPECT_TRUE(handed.emplace(racer, p).second) << line << ": racer handed back twice";
    }
    for (const auto &[racer, place] : places) {
        const auto it = handed.find(racer);
        ASSERT_NE(it, handed.end()) << "racer " << racer << " is not handed back";
        EXPECT_LT(std::hypot(it->second.x - place.x, it->second.z - place.z), 0.5f)
            << "racer " << racer << " handed back at (" << it->second.x << ", " << it->second.z
            << "), its grid place is (" << place.x << ", " << place.z << ")";
    }
    for (auto a = handed.begin(); a != handed.end(); ++a)
        for (auto b = std::next(a); b != handed.end(); ++b)
            EXPECT_GT(std::hypot(a->second.x - b->second.x, a->second.z - b->second.z), 2.0f)
                << "racers " << a->first << " and " << b->first << " stand inside each other";
    if (!HasFailure()) {
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Program, IntroGrid, ::testing::Values(Field{1, 2}, Field{3, 4}),
                         [](const ::testing::TestParamInfo<Field> &info) {
                             return std::to_string(info.param.racers) + "Racers";
                         });

} // namespace

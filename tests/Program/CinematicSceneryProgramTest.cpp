// A cinematic's own scenery in a headless run of the built program on the
// sample disc: the circuit's intro shows its scenery group (a banner across
// the road behind the grid) in the intro's pictures.

#include "Support/PngSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

#ifdef TW_ASAN
constexpr const char *kKill = "timeout -s KILL 300 ";
#else
constexpr const char *kKill = "timeout -s KILL 120 ";
#endif

struct SceneryRun {
    int Status = -1;
    std::string Output;
};

// A run with its cards and pictures in a folder of its own.
SceneryRun RunProgram(const std::string &folder, const std::string &args) {
    const std::string cmd = "XDG_DATA_HOME='" + folder + "/cards' " + kKill + BuildDir() + "/torqueway " +
                            args + " 2>&1";
    SceneryRun r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    const int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The intro's letterboxed pictures each show the banner: dark checker
// squares over the road's far end, where the sky is plain without it.
TEST(CinematicScenery, TheIntrosBannerStandsInTheIntrosPictures) {
    const std::string folder = BuildDir() + "/test-cinematic-scenery-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/frames'").c_str()), 0);
    const SceneryRun run = RunProgram(folder, "--headless --frames 330 --SkipFE 1 --SkipFERaceID l6r_circuit_intro "
                                       "--SkipFENumAICars 1 --capture-frames '" +
                                           folder + "/frames' --disc '" + BuildDir() + "/disc.iso'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    int intro = 0, withBanner = 0;
    bool ended = false;
    for (int i = 1; i <= 330 && !ended; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(folder + "/frames" + name, &p)) << name;
        ASSERT_GE(p.Height, 180u);
        bool bars = true, picture = false;
        for (uint32_t x = 0; x < p.Width; ++x) {
            bars = bars && (p.Pixels[10 * p.Width + x] & 0xF0F0F0u) == 0;
            picture = picture || (p.Pixels[(p.Height / 2) * p.Width + x] & 0xF0F0F0u) != 0;
        }
        // The intro is the first letterboxed run.
        if (!bars || !picture) {
            ended = intro > 0;
            continue;
        }
        ++intro;
        int dark = 0;
        for (uint32_t y = 60; y < 175; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                dark += (c & 0xFF) < 70 && ((c >> 8) & 0xFF) < 70 && ((c >> 16) & 0xFF) < 90;
            }
        withBanner += dark > 100;
    }
    EXPECT_GE(intro, 60) << "the intro's three seconds";
    EXPECT_EQ(withBanner, intro) << "the intro's scenery group is not shown while it plays";
    if (!HasFailure()) {
        EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
    }
}

} // namespace

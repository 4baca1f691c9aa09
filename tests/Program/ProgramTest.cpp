// Runs the built program on discs made here and reads what it prints.

#include "Misc/AttribAsset.hpp"
#include "UCOM/UCrc32.hpp"
#include "tools/lib/StartupDisc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

struct ProgramRun {
    int Status;
    std::string Output;
};

ProgramRun RunProgram(const std::string &args, const std::string &env = "") {
    std::string cmd = env + BuildDir() + "/torqueway " + args + " 2>&1";
    ProgramRun r{-1, ""};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.Output.append(buf, n);
    int status = pclose(p);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string MakeDisc(const std::string &name, const StartupDisc::Files &files) {
    std::string dir = BuildDir() + "/test-discs/" + name;
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
    EXPECT_TRUE(StartupDisc::WriteDirectory(dir, files));
    return dir;
}

std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.substr(prefix.size()));
    return out;
}

size_t Find(const std::string &text, const std::string &what) {
    return text.find(what);
}

} // namespace

TEST(Program, StartsInOrderAndReachesTheFrontEnd) {
    std::string disc = MakeDisc("sample", StartupDisc::MakeFiles());
    ProgramRun r = RunProgram("--headless --frames 60 --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> steps = Lines(r.Output, "Startup: ");
    std::vector<std::string> expected = {"memory pools 7 and 8 reserved",
                                         "temporary heap",
                                         "ticker",
                                         "shared string pool",
                                         "attribute allocator",
                                         "platform",
                                         "globals (actions)",
                                         "disc archive",
                                         "pointer lists",
                                         "input recording",
                                         "random seed",
                                         "queued files",
                                         "renderer",
                                         "resource loader",
                                         "sound driver",
                                         "global bundle A",
                                         "front-end manager",
                                         "boot textures",
                                         "loading monitor",
                                         "event system",
                                         "global bundles",
                                         "input",
                                         "front-end vault released",
                                         "done"};
    EXPECT_EQ(steps, expected);
    std::vector<std::string> states = Lines(r.Output, "GameFlow: ");
    std::vector<std::string> flow = {"GAMEFLOW_STATE_LOADING_FRONTEND", "GAMEFLOW_STATE_IN_FRONTEND"};
    EXPECT_EQ(states, flow) << r.Output;
    EXPECT_NE(Find(r.Output, "IOP module SIO2MAN.IRX"), std::string::npos);
    EXPECT_NE(Find(r.Output, "IOP module MCMAN.IRX"), std::string::npos);
}

TEST(Program, AWindowShowsAFramePerPassAndHeadlessOpensNone) {
    std::string disc = MakeDisc("window", StartupDisc::MakeFiles());
    ProgramRun w = RunProgram("--frames 20 --disc '" + disc + "'", "SDL_VIDEODRIVER=dummy ");
    ASSERT_EQ(w.Status, 0) << w.Output;
    EXPECT_NE(Find(w.Output, "Display: window open"), std::string::npos) << w.Output;
    std::vector<std::string> presented = Lines(w.Output, "Display: ");
    ASSERT_FALSE(presented.empty());
    // Every main-loop pass presents one frame, and start-up draws more.
    EXPECT_GE(std::stoi(presented.back()), 20) << presented.back();
    EXPECT_NE(Find(w.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos);
    ProgramRun h = RunProgram("--headless --frames 5 --disc '" + disc + "'", "SDL_VIDEODRIVER=dummy ");
    ASSERT_EQ(h.Status, 0) << h.Output;
    EXPECT_EQ(Find(h.Output, "Display: window open"), std::string::npos);
    EXPECT_EQ(Find(h.Output, "frames presented"), std::string::npos);
}

TEST(Program, MissingBuildVersionScriptIsNotFatal) {
    std::string disc = MakeDisc("noversion", StartupDisc::MakeFiles());
    ProgramRun r = RunProgram("--headless --frames 10 --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "no build version script"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos);
}

TEST(Program, SkipFERacesAndUnloadsInReverse) {
    std::string disc = MakeDisc("skipfe", StartupDisc::MakeFiles());
    ProgramRun r = RunProgram(
        "--headless --frames 30 --log-chunks --SkipFE 1 --SkipFETrackNumber 6000 --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> states = Lines(r.Output, "GameFlow: ");
    std::vector<std::string> flow = {"GAMEFLOW_STATE_LOADING_REGION",   "GAMEFLOW_STATE_LOADING_TRACK",
                                     "GAMEFLOW_STATE_RACING",           "GAMEFLOW_STATE_UNLOADING_TRACK",
                                     "GAMEFLOW_STATE_UNLOADING_REGION", "GAMEFLOW_STATE_LOADING_FRONTEND",
                                     "GAMEFLOW_STATE_IN_FRONTEND"};
    EXPECT_EQ(states, flow) << r.Output;
    std::vector<std::string> chunks = Lines(r.Output, "ResourceLoader: ");
    auto pos = [&](const std::string &s) {
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].find(s) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    // In order on load, reverse on unload; the region first, then in-game B and A.
    EXPECT_LT(pos("loaded BCHUNK_0x00034026 \"INGAMEA-1\""), pos("loaded BCHUNK_0x00017006 \"INGAMEA-2\""));
    EXPECT_LT(pos("loaded BCHUNK_0x00017006 \"INGAMEA-2\""), pos("loaded BCHUNK_0x00034026 \"INGAMEB-1\""));
    EXPECT_LT(pos("loaded BCHUNK_0x00034026 \"INGAMEB-1\""), pos("loaded BCHUNK_0x00034026 \"L6R_A-1\""));
    EXPECT_LT(pos("loaded BCHUNK_0x00034026 \"L6R_A-1\""), pos("loaded BCHUNK_0x00034026 \"L6R_A-3\""));
    EXPECT_LT(pos("unloaded BCHUNK_0x00034026 \"L6R_A-3\""), pos("unloaded BCHUNK_0x00017006 \"L6R_A-2\""));
    EXPECT_LT(pos("unloaded BCHUNK_0x00017006 \"L6R_A-2\""), pos("unloaded BCHUNK_0x00034026 \"L6R_A-1\""));
    EXPECT_LT(pos("unloaded BCHUNK_0x00034026 \"L6R_A-1\""), pos("unloaded BCHUNK_0x00017006 \"INGAMEB-2\""));
    EXPECT_LT(pos("unloaded BCHUNK_0x00034026 \"INGAMEB-1\""),
              pos("unloaded BCHUNK_0x00017006 \"INGAMEA-2\""));
    EXPECT_LT(pos("unloaded BCHUNK_0x00017006 \"INGAMEA-2\""),
              pos("unloaded BCHUNK_0x00034026 \"INGAMEA-1\""));
    EXPECT_GE(pos("loaded BCHUNK_0x00034026 \"FRONTB1-1\""), 0);
}

TEST(Program, DamagedStartupBundleStopsWithOneMessage) {
    StartupDisc::Files files = StartupDisc::MakeFiles();
    std::vector<uint8_t> &a = files["GLOBAL/GLOBALA.BUN"];
    a[4] = 0xF0; // first chunk claims more bytes than the file has
    std::string disc = MakeDisc("damaged", files);
    ProgramRun r = RunProgram("--headless --frames 10 --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1);
    std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << r.Output;
    EXPECT_NE(errors[0].find("GLOBAL\\GLOBALA.BUN"), std::string::npos) << errors[0];
}

TEST(Program, MissingTrackBundleStopsNamingIt) {
    StartupDisc::Files files = StartupDisc::MakeFiles();
    files.erase("TRACKS/L6R_A.BUN");
    std::string disc = MakeDisc("notrack", files);
    ProgramRun r = RunProgram("--headless --frames 10 --SkipFE 1 --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1);
    std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << r.Output;
    EXPECT_NE(errors[0].find("TRACKS\\L6R_A.BUN"), std::string::npos) << errors[0];
}

TEST(Program, MissingModuleBundleIsReportedAndStartUpGoesOn) {
    StartupDisc::Files files = StartupDisc::MakeFiles();
    files.erase("JYX/IRX281B.BUN");
    std::string disc = MakeDisc("nomodules", files);
    ProgramRun r = RunProgram("--headless --frames 20 --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "JYX\\IRX281B.BUN"), std::string::npos);
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos);
}

TEST(Program, MissingDiscStops) {
    ProgramRun r = RunProgram("--headless --frames 1 --disc '" + BuildDir() + "/test-discs/none-such'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Output, "torqueway: ERROR: ").size(), 1u) << r.Output;
}

TEST(Program, HelpListsTheSwitches) {
    ProgramRun r = RunProgram("--help");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(Find(r.Output, "--SkipFETrackNumber"), std::string::npos);
    EXPECT_NE(Find(r.Output, "--disc"), std::string::npos);
    EXPECT_NE(Find(r.Output, "--list-registrations"), std::string::npos);
}

// Nothing calls these units by name: they exist in the program only because
// their static initialisers ran, so a link that drops unreferenced objects
// loses them.
TEST(Program, KeepsTheUnitsThatRegisterThemselves) {
    ProgramRun r = RunProgram("--list-registrations");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> lines = Lines(r.Output, "Registrations: ");
    auto has = [&](const std::string &line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };

    char line[96];
    std::snprintf(line, sizeof(line), "chunk loader 0x%08X", ATTRIB_FE_VAULT_CHUNK_ID);
    EXPECT_TRUE(has(line)) << r.Output;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.compare(0, 19, "fixed chunk loader ") == 0 && l.size() > 18 &&
               l.compare(l.size() - 18, 18, " LoaderQuickSpline") == 0;
    })) << r.Output;
    // The pad device: only the main unit's initialiser names it, through its prototype.
    std::snprintf(line, sizeof(line), "factory UCOM::Factory<int, InputDevice, UCrc32> 0x%08X",
                  UCrc32("GameDevice").GetValue());
    EXPECT_TRUE(has(line)) << r.Output;
    // Start-up has not run: the loaders it registers are not there yet.
    EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos);
}

TEST(Program, CaptureThenReplayGivesTheSameStates) {
    std::string disc = MakeDisc("ridero", StartupDisc::MakeFiles());
    std::string logs = BuildDir() + "/test-discs/ridero-logs";
    std::string mk = "rm -rf '" + logs + "' && mkdir -p '" + logs + "'";
    ASSERT_EQ(std::system(mk.c_str()), 0);
    ProgramRun capture =
        RunProgram("--headless --frames 40 --SkipFE 1 --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    // No --frames: the replay ends with its log.
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "GameFlow: "), Lines(capture.Output, "GameFlow: "));
    // The replayed switches took the race path although none was given.
    EXPECT_NE(Find(replay.Output, "GAMEFLOW_STATE_RACING"), std::string::npos);
    // At the frame limit the race load finished: the run stopped racing.
    EXPECT_NE(Find(capture.Output, "stopped in GAMEFLOW_STATE_RACING"), std::string::npos) << capture.Output;
    EXPECT_NE(Find(replay.Output, "stopped in GAMEFLOW_STATE_RACING"), std::string::npos) << replay.Output;
    EXPECT_NE(Find(replay.Output, "ended with the log at loop"), std::string::npos) << replay.Output;
}

TEST(Program, DamagedReplayLogIsRefused) {
    std::string disc = MakeDisc("badlog", StartupDisc::MakeFiles());
    std::string logs = BuildDir() + "/test-discs/badlog-logs";
    std::string mk = "rm -rf '" + logs + "' && mkdir -p '" + logs + "'";
    ASSERT_EQ(std::system(mk.c_str()), 0);
    std::ofstream(logs + "/ReplayRidero.jlg", std::ios::binary) << std::string("\x23\x34\x12\xF1", 4);
    ProgramRun r = RunProgram("--headless --frames 5 --replay '" + logs + "' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(Find(r.Output, "offset 3"), std::string::npos) << r.Output;
}

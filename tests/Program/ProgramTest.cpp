// Runs the built program on discs made here and reads what it prints.

#include "AI/common/AIRegistration.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Host/sdl/SdlLibrary.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Ridero.hpp"
#include "Nokra/bStringHash.hpp"
#include "UCOM/UCrc32.hpp"
#include "tools/lib/IsoImage.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/LocaleWriter.hpp"
#include "tools/lib/StartupDisc.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"
#include "Support/PngSupport.hpp"
#include "Support/TrackChunks.hpp"
#include "Support/WorldSupport.hpp"
#include "World/CarSkinManager.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <spawn.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string BuildDir() {
    const char *d = std::getenv("TW_BUILD_DIR");
    return d ? d : ".";
}

// The runs' memory cards live in the build tree, never in the user's home.
[[maybe_unused]] const bool kSavesInBuildTree = [] {
    setenv("XDG_DATA_HOME", (BuildDir() + "/test-saves").c_str(), 1);
    return true;
}();

struct ProgramRun {
    int Status;
    std::string Output;
};

// A run that does not end by itself within two minutes is killed, so that a
// program that runs on fails its test instead of hanging it (the longest
// runs take some 20 s alone and three times that on a busy machine); the
// sanitizer build runs several times slower.
#ifdef TW_ASAN
constexpr const char *kRunKill = "timeout -s KILL 300 ";
constexpr const char *kExampleKill = "timeout -s KILL 300 ";
#else
constexpr const char *kRunKill = "timeout -s KILL 120 ";
// A README example may draw a few hundred frames into pictures.
constexpr const char *kExampleKill = "timeout -s KILL 120 ";
#endif

// A card folder of its own for one run: the boot loads what a card holds,
// and a replay cannot bring back what a capture loaded, so no run sees the
// saves of another.
std::string FreshCardFolder() {
    static int runs = 0;
    return BuildDir() + "/test-saves/run-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
}

ProgramRun RunProgram(const std::string &args, const std::string &env = "") {
    const std::string cards = FreshCardFolder();
    std::string cmd =
        "XDG_DATA_HOME='" + cards + "' " + env + kRunKill + BuildDir() + "/torqueway " + args + " 2>&1";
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
    std::string rm = "rm -rf '" + cards + "'";
    if (std::system(rm.c_str()) != 0)
        r.Output += "\n(the card folder " + cards + " stayed)";
    return r;
}

// Long races that check the simulation leave out the racing frame's
// full-screen passes (depth into alpha, fog, smear, depth of field), which
// cost the host GS several times the rest of an empty frame.
const std::string kNoScreenEffects = " --EnableDepthIntoAlpha 0";

std::string TestPath(const std::string &name) {
    return BuildDir() + "/test-discs/" + name;
}

void Remove(const std::string &path) {
    std::string rm = "rm -rf '" + path + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

// A disc folder with the files laid out as on a disc (the archive included).
std::string MakeDiscFolder(const std::string &name, const StartupDisc::Files &layout) {
    std::string dir = TestPath(name);
    Remove(dir);
    EXPECT_TRUE(StartupDisc::WriteDirectory(dir, layout));
    return dir;
}

std::string MakeDisc(const std::string &name, const StartupDisc::Files &files) {
    return MakeDiscFolder(name, StartupDisc::DiscLayout(files));
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string MakeImage(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::string path = TestPath(name);
    std::string mk = "mkdir -p '" + TestPath("") + "'";
    EXPECT_EQ(std::system(mk.c_str()), 0);
    WriteFile(path, bytes);
    return path;
}

std::string MakeLogFolder(const std::string &name) {
    std::string dir = TestPath(name);
    Remove(dir);
    std::string mk = "mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(mk.c_str()), 0);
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

// Empty when the output has lines starting with each of the prefixes in
// that order; else the first prefix it did not reach.
std::string FirstMissingInOrder(const std::string &text, const std::vector<std::string> &order) {
    size_t next = 0;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);)
        if (next < order.size() && l.rfind(order[next], 0) == 0)
            ++next;
    return next < order.size() ? order[next] : std::string();
}

std::vector<std::string> LinesNaming(const std::string &text, const std::string &name) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.find(name) != std::string::npos)
            out.push_back(line);
    return out;
}

size_t Find(const std::string &text, const std::string &what) {
    return text.find(what);
}

// The quoted name of the race's local human (its opponent is the first
// made, id 0) as the grid lines print it, quotes included; "" without one.
std::string HumanRacer(const std::string &output) {
    for (const std::string &g : Lines(output, "GRaceStatus: grid "))
        if (g.find("(opponent 0)") != std::string::npos) {
            const size_t open = g.find('"');
            const size_t close = g.find('"', open + 1);
            if (open != std::string::npos && close != std::string::npos)
                return g.substr(open, close - open + 1);
        }
    return "";
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<size_t>(i)] = static_cast<uint8_t>(x >> (8 * i));
}

// A run that stops at start-up: exit status 1 and exactly one message,
// which names `what` (and nothing else in the output names it).
void ExpectOneStartupError(const ProgramRun &r, const std::string &what, const std::string &label) {
    EXPECT_EQ(r.Status, 1) << label << "\n" << r.Output;
    std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << label << "\n" << r.Output;
    EXPECT_NE(errors[0].find(what), std::string::npos) << label << ": " << errors[0];
    std::vector<std::string> naming;
    for (const std::string &line : LinesNaming(r.Output, what))
        if (line.compare(0, 21, "Platform: IOP reboot ") != 0) // the reboot names its image
            naming.push_back(line);
    EXPECT_EQ(naming.size(), 1u) << label << "\n" << r.Output;
    EXPECT_EQ(Find(r.Output, "GameFlow: "), std::string::npos) << label;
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
                                         "damage",
                                         "data access layer",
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
                                         "localisation",
                                         "event system",
                                         "global bundles",
                                         "input",
                                         "world",
                                         "player profile",
                                         "career record and unlocks",
                                         "memory-card layer",
                                         "front-end vault released",
                                         "gameplay manager",
                                         "career",
                                         "script pool",
                                         "racing-line manager",
                                         "props",
                                         "physics tables",
                                         "done"};
    EXPECT_EQ(steps, expected);
    std::vector<std::string> states = Lines(r.Output, "GameFlow: ");
    std::vector<std::string> flow = {"GAMEFLOW_STATE_LOADING_FRONTEND", "GAMEFLOW_STATE_IN_FRONTEND"};
    EXPECT_EQ(states, flow) << r.Output;
    // The career record starts with the configured cash; no car is chosen yet.
    const std::vector<std::string> career = Lines(r.Output, "Career record: ");
    ASSERT_EQ(career.size(), 1u) << r.Output;
    EXPECT_EQ(career[0].rfind("cash 10000, ", 0), 0u) << career[0];
    EXPECT_NE(career[0].find("current car 0xFFFFFFFF"), std::string::npos) << career[0];
    EXPECT_NE(Find(r.Output, "IOP module SIO2MAN.IRX"), std::string::npos);
    EXPECT_NE(Find(r.Output, "IOP module MCMAN.IRX"), std::string::npos);
    // The disc carries the build version script: its parser ran.
    EXPECT_NE(Find(r.Output, "Changelist: Torqueway sample disc"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "ERROR"), std::string::npos) << r.Output;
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

// SDL2 (and the libraries it brings) is loaded for a window, and a
// headless run on a machine without input devices never loads it.
TEST(Program, SdlIsLoadedForAWindowOnly) {
    std::string disc = MakeDisc("sdl", StartupDisc::MakeFiles());
    ProgramRun w = RunProgram("--frames 2 --disc '" + disc + "'", "SDL_VIDEODRIVER=dummy LD_DEBUG=files ");
    ASSERT_EQ(w.Status, 0) << w.Output;
    EXPECT_NE(Find(w.Output, "Display: window open"), std::string::npos) << w.Output;
    // The loader reports each library it starts (a mere look-up is no load).
    const std::string loaded = "libSDL2-2.0.so.0\n";
    EXPECT_NE(Find(w.Output, "calling init: "), std::string::npos) << w.Output;
    EXPECT_NE(Find(w.Output, loaded), std::string::npos);
    ProgramRun h = RunProgram("--headless --frames 2 --disc '" + disc + "'", "LD_DEBUG=files ");
    ASSERT_EQ(h.Status, 0) << h.Output;
    EXPECT_NE(Find(h.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << h.Output;
    if (Host::Sdl::InputDevicesPresent())
        GTEST_SKIP() << "this machine has input devices: a headless run opens them";
    EXPECT_NE(Find(h.Output, "calling init: "), std::string::npos) << h.Output;
    EXPECT_EQ(Find(h.Output, loaded), std::string::npos);
}

TEST(Program, HeadlessTheVerticalBlankCountsOneFieldPerFrameShown) {
    std::string disc = MakeDisc("fields", StartupDisc::MakeFiles());
    ProgramRun r = RunProgram("--headless --frames 30 --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> end = Lines(r.Output, "torqueway: stopped in GAMEFLOW_STATE_IN_FRONTEND (loop ");
    ASSERT_EQ(end.size(), 1u) << r.Output;
    int loops = 0;
    unsigned int fields = 0;
    ASSERT_EQ(std::sscanf(end[0].c_str(), "%d, %u fields)", &loops, &fields), 2) << end[0];
    EXPECT_GE(loops, 30);
    // One field per pass, and one per boot screen that start-up drew.
    EXPECT_GE(fields, static_cast<unsigned int>(loops));
    EXPECT_LE(fields, static_cast<unsigned int>(loops) + 10u);
}

TEST(Program, MissingBuildVersionScriptIsNotFatal) {
    StartupDisc::Files files = StartupDisc::MakeFiles();
    ASSERT_EQ(files.erase(StartupDisc::kBuildVersionScript), 1u);
    std::string disc = MakeDisc("noversion", files);
    ProgramRun r = RunProgram("--headless --frames 10 --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(LinesNaming(r.Output, "no build version script").size(), 1u) << r.Output;
    EXPECT_EQ(Find(r.Output, "Changelist:"), std::string::npos);
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos);
}

TEST(Program, OptionalFilesMissingAreReportedOnceAndStartUpGoesOn) {
    const std::vector<std::pair<std::string, std::string>> optional = {
        {"GLOBAL/GLOBALMEMORYFILE.BIN", "Global\\GlobalMemoryFile.bin"},
        {"GLOBAL/UNIQUEBOOTTEXTURES.BIN", "GLOBAL\\UNIQUEBOOTTEXTURES.BIN"},
    };
    for (const auto &[file, name] : optional) {
        StartupDisc::Files files = StartupDisc::MakeFiles();
        ASSERT_EQ(files.erase(file), 1u) << file;
        std::string disc = MakeDisc("optional", files);
        ProgramRun r = RunProgram("--headless --frames 10 --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << file << "\n" << r.Output;
        EXPECT_EQ(LinesNaming(r.Output, name).size(), 1u) << file << "\n" << r.Output;
        EXPECT_EQ(Find(r.Output, "torqueway: ERROR"), std::string::npos) << file;
        EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << file;
    }
}

TEST(Program, TheMemoryCardMessagesComeFromTheDiscsTableAndADamagedOneIsRefused) {
    const std::vector<uint8_t> table = LocaleWriter::Write({{3, u"Yes"}, {6, u"Looking in %1."}}, true);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *texts;
        bool refused;
    };
    std::vector<uint8_t> cut(table.begin(), table.end() - 3);
    std::vector<uint8_t> foreign = table;
    foreign[0] = 'X';
    const Case cases[] = {
        {"good", table, "2 memory-card message text(s)", false},
        {"cut", cut, "0 memory-card message text(s)", true},
        {"not a table", foreign, "0 memory-card message text(s)", true},
    };
    for (const Case &c : cases) {
        StartupDisc::Files files = StartupDisc::MakeFiles();
        files["MEMCARD/LOCALE_ENGLISH.LOC"] = c.bytes;
        std::string disc = MakeDisc("memcard", files);
        ProgramRun r = RunProgram("--headless --frames 10 --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << c.what << "\n" << r.Output;
        EXPECT_NE(
            Find(r.Output, std::string("Save files: 12 profile record(s), 9 career record(s); ") + c.texts),
            std::string::npos)
            << c.what << "\n"
            << r.Output;
        EXPECT_EQ(LinesNaming(r.Output, "memcard/LOCALE_ENGLISH.loc").size(), c.refused ? 1u : 0u)
            << c.what << "\n"
            << r.Output;
        EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << c.what;
    }
}

TEST(Program, ADiscThatCannotBeMountedStopsStartUp) {
    const StartupDisc::Files layout = StartupDisc::DiscLayout(StartupDisc::MakeFiles());
    const std::vector<uint8_t> iso = StartupDisc::IsoImageOf(layout);
    ASSERT_GE(iso.size(), 30u * IsoImage::kSectorSize);
    const size_t pvd = IsoImage::kPvdSector * IsoImage::kSectorSize;
    struct Case {
        std::string Label;
        std::string Disc;
        std::string Problem;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> random(64 * 1024);
    uint32_t x = 12345;
    for (uint8_t &b : random) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    cases.push_back({"random file", MakeImage("random.iso", random), "not an ISO 9660"});
    cases.push_back(
        {"file under a sector", MakeImage("tiny.iso", std::vector<uint8_t>(100, 1)), "2048-byte"});
    std::vector<uint8_t> wiped = iso;
    std::fill(wiped.begin() + static_cast<long>(pvd), wiped.begin() + static_cast<long>(pvd + 2048), 0);
    cases.push_back({"wiped volume descriptor", MakeImage("wiped.iso", wiped), "not an ISO 9660"});
    std::vector<uint8_t> cut(iso.begin(), iso.begin() + static_cast<long>(pvd + 2048));
    cases.push_back({"cut after the volume descriptor", MakeImage("cut17.iso", cut), "cut short"});
    std::vector<uint8_t> half(iso.begin(), iso.begin() + static_cast<long>(iso.size() / 2 / 2048 * 2048));
    cases.push_back({"cut in its files", MakeImage("half.iso", half), "cut short"});
    std::vector<uint8_t> lost = iso;
    IsoImage::Put32Both(lost, pvd + 158, 0x00FFFFFFu); // the root directory's extent
    cases.push_back({"unreadable root directory", MakeImage("noroot.iso", lost), "root directory"});
    std::string empty = TestPath("empty-folder");
    Remove(empty);
    ASSERT_EQ(std::system(("mkdir -p '" + empty + "'").c_str()), 0);
    cases.push_back({"empty folder", empty, "no folder \"JYX\""});
    StartupDisc::Files loose = StartupDisc::MakeFiles();
    loose.erase(loose.find(StartupDisc::kBuildVersionScript));
    for (auto it = loose.begin(); it != loose.end();)
        it = it->first.compare(0, 4, "JYX/") == 0 ? loose.erase(it) : std::next(it);
    cases.push_back(
        {"folder without the disc layout", MakeDiscFolder("nolayout", loose), "no folder \"JYX\""});

    for (const Case &c : cases) {
        ProgramRun r = RunProgram("--headless --frames 5 --disc '" + c.Disc + "'");
        EXPECT_EQ(r.Status, 1) << c.Label << "\n" << r.Output;
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << c.Label << "\n" << r.Output;
        std::string shown = c.Disc.substr(c.Disc.rfind('/') + 1);
        EXPECT_NE(errors[0].find(shown), std::string::npos) << c.Label << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.Problem), std::string::npos) << c.Label << ": " << errors[0];
        // No start-up step after the platform's runs.
        std::vector<std::string> steps = Lines(r.Output, "Startup: ");
        if (!steps.empty()) {
            EXPECT_EQ(steps.back(), "platform") << c.Label;
        }
        EXPECT_EQ(Find(r.Output, "IOP module"), std::string::npos) << c.Label;
    }
}

TEST(Program, ARequiredStartupFileMissingShortOrDamagedStopsStartUp) {
    enum Where { LOOSE, LAYOUT };
    struct Case {
        std::string Label;
        Where In;
        std::string File;    // key in the files or in the layout
        std::string Named;   // as the message names it
        std::string Problem; // part of the message
        void (*Damage)(std::vector<uint8_t> &);
    };
    auto cut5 = [](std::vector<uint8_t> &b) { b.resize(5); };
    auto empty = [](std::vector<uint8_t> &b) { b.clear(); };
    const std::vector<Case> cases = {
        {"IOP image missing", LAYOUT, "JYX/IOPRP280.IMG", "JYX\\IOPRP280.IMG", "missing", nullptr},
        {"IOP image empty", LAYOUT, "JYX/IOPRP280.IMG", "JYX\\IOPRP280.IMG", "empty", empty},
        {"first module bundle missing", LAYOUT, "JYX/IRX281A.BUN", "JYX\\IRX281A.BUN", "missing", nullptr},
        {"first module bundle short", LAYOUT, "JYX/IRX281A.BUN", "JYX\\IRX281A.BUN", "too short", cut5},
        {"first module bundle damaged", LAYOUT, "JYX/IRX281A.BUN", "JYX\\IRX281A.BUN", "bad module header",
         [](std::vector<uint8_t> &b) { Put32(b, 128, 0x7FFFFFFF); }},
        {"second module bundle missing", LAYOUT, "JYX/IRX281B.BUN", "JYX\\IRX281B.BUN", "missing", nullptr},
        {"second module bundle short", LAYOUT, "JYX/IRX281B.BUN", "JYX\\IRX281B.BUN", "too short", cut5},
        {"second module bundle damaged", LAYOUT, "JYX/IRX281B.BUN", "JYX\\IRX281B.BUN", "chunk 0x00010001",
         [](std::vector<uint8_t> &b) { Put32(b, 4, 0x10000); }},
        {"archive directory missing", LAYOUT, "JYX/ZDIR.BIN", "JYX\\ZDIR.BIN", "missing", nullptr},
        {"archive directory cut short", LAYOUT, "JYX/ZDIR.BIN", "JYX\\ZDIR.BIN", "24-byte records",
         [](std::vector<uint8_t> &b) { b.erase(b.end() - 10, b.end()); }},
        {"archive directory damaged", LAYOUT, "JYX/ZDIR.BIN", "JYX\\ZDIR.BIN", "out of range",
         [](std::vector<uint8_t> &b) { Put32(b, 4, 30); }},
        {"archive list missing", LAYOUT, "JYX/NAMES.HOO", "JYX\\NAMES.HOO", "missing", nullptr},
        {"archive list short", LAYOUT, "JYX/NAMES.HOO", "JYX\\NAMES.HOO", "names no archive file", cut5},
        {"archive list damaged", LAYOUT, "JYX/NAMES.HOO", "JYX\\NAMES.HOO", "cannot be opened",
         [](std::vector<uint8_t> &b) {
             std::string text = "Outfile: \"NOSUCH.ARC\"\n";
             b.assign(text.begin(), text.end());
         }},
        {"archive list names a file too long", LAYOUT, "JYX/NAMES.HOO", "JYX\\NAMES.HOO",
         "Outfile 0 is too long: ",
         [](std::vector<uint8_t> &b) {
             std::string text = "Outfile: \"" + std::string(500, 'A') + "\"\n";
             b.assign(text.begin(), text.end());
         }},
        {"archive list includes itself", LAYOUT, "JYX/NAMES.HOO", "JYX\\NAMES.HOO",
         "Too many nested INCLUDESCRIPT",
         [](std::vector<uint8_t> &b) {
             std::string text = "Outfile: \"DISC0.ARC\"\nINCLUDESCRIPT: JYX\\NAMES.HOO\n";
             b.assign(text.begin(), text.end());
         }},
        {"archive file missing", LAYOUT, "JYX/DISC0.ARC", "JYX\\DISC0.ARC", "cannot be opened", nullptr},
        {"archive file cut short", LAYOUT, "JYX/DISC0.ARC", "JYX\\DISC0.ARC", "too short",
         [](std::vector<uint8_t> &b) { b.erase(b.end() - 4096, b.end()); }},
        {"global bundle A missing", LOOSE, "GLOBAL/GLOBALA.BUN", "GLOBAL\\GLOBALA.BUN", "missing", nullptr},
        {"global bundle A short", LOOSE, "GLOBAL/GLOBALA.BUN", "GLOBAL\\GLOBALA.BUN", "too short", cut5},
        {"global bundle A damaged", LOOSE, "GLOBAL/GLOBALA.BUN", "GLOBAL\\GLOBALA.BUN", "damaged bundle",
         [](std::vector<uint8_t> &b) { b[4] = 0xF0; }},
        {"global bundle B missing", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC", "missing", nullptr},
        {"global bundle B short", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC", "too short", cut5},
        {"global bundle B claims 2 GiB unpacked", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC",
         "2147483648 unpacked", [](std::vector<uint8_t> &b) { Put32(b, 8, 0x80000000u); }},
        {"global bundle B claims 2 GiB packed", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC",
         "2147483648 packed", [](std::vector<uint8_t> &b) { Put32(b, 12, 0x80000000u); }},
        {"global bundle B claims more than the file", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC",
         "the file has",
         [](std::vector<uint8_t> &b) { Put32(b, 12, static_cast<uint32_t>(b.size() + 1000)); }},
        {"global bundle B stream damaged", LOOSE, "GLOBAL/GLOBALB.LZC", "GLOBAL\\GLOBALB.LZC", "damaged",
         [](std::vector<uint8_t> &b) { std::fill(b.begin() + 16, b.end(), 0xFF); }},
        {"attribute database missing", LOOSE, "GLOBAL/ATTRIBUTES.BIN", "GLOBAL\\ATTRIBUTES.BIN", "missing",
         nullptr},
        {"attribute database short", LOOSE, "GLOBAL/ATTRIBUTES.BIN", "GLOBAL\\ATTRIBUTES.BIN", "too small",
         cut5},
        {"attribute database damaged", LOOSE, "GLOBAL/ATTRIBUTES.BIN", "GLOBAL\\ATTRIBUTES.BIN", "do not fit",
         [](std::vector<uint8_t> &b) { Put32(b, 4, 0x00FFFFFFu); }},
    };
    for (const Case &c : cases) {
        StartupDisc::Files files = StartupDisc::MakeFiles();
        if (c.In == LOOSE) {
            ASSERT_EQ(files.count(c.File), 1u) << c.Label;
            if (c.Damage)
                c.Damage(files[c.File]);
            else
                files.erase(c.File);
        }
        StartupDisc::Files layout = StartupDisc::DiscLayout(files);
        if (c.In == LAYOUT) {
            ASSERT_EQ(layout.count(c.File), 1u) << c.Label;
            if (c.Damage)
                c.Damage(layout[c.File]);
            else
                layout.erase(c.File);
        }
        std::string disc = MakeDiscFolder("required", layout);
        ProgramRun r = RunProgram("--headless --frames 5 --disc '" + disc + "'");
        ExpectOneStartupError(r, c.Named, c.Label);
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find(c.Problem), std::string::npos) << c.Label << ": " << errors[0];
        }
    }
}

// The gameplay pack is read whole from its compressed copy and streamed from
// the plain one: damage to either, or a difference between them, stops start-up.
TEST(Program, ADamagedGameplayPackStopsStartUpNamingIt) {
    const std::string kPack = "GLOBAL/GAMEPLAY.BIN", kCompressed = "GLOBAL/GAMEPLAY.LZC";
    struct Case {
        std::string Label;
        std::string Problem;
        // Damages the plain copy; with both set the compressed copy is made from it.
        void (*Damage)(std::vector<uint8_t> &);
        bool Both;
    };
    const uint32_t kEntry0 = 16;
    const std::vector<Case> cases = {
        {"pack missing", "missing", nullptr, false},
        {"pack cut short", "unpacks to",
         [](std::vector<uint8_t> &b) {
             b.erase(b.end() - std::min<std::ptrdiff_t>(16, std::ssize(b)), b.end());
         },
         false},
        {"compressed copy cut short", "damaged", nullptr, false},
        {"an entry out of range", "entry 0: vault image lies outside the pack",
         [](std::vector<uint8_t> &b) { Put32(b, kEntry0 + 16, static_cast<uint32_t>(b.size())); }, true},
        {"a name outside its block", "entry 0: name lies outside the name block",
         [](std::vector<uint8_t> &b) { Put32(b, kEntry0, 0x00FFFFFFu); }, true},
        {"no core vault", "holds no vault \"gpcore\"",
         [](std::vector<uint8_t> &b) {
             // The core's name, in the name block, becomes another.
             auto at = std::search(b.begin(), b.end(), std::begin("gpcore"), std::end("gpcore") - 1);
             *at = 'x';
         },
         true},
    };
    for (const Case &c : cases) {
        StartupDisc::Files files = StartupDisc::MakeFiles();
        ASSERT_EQ(files.count(kPack), 1u);
        ASSERT_EQ(files.count(kCompressed), 1u);
        if (c.Label == "pack missing") {
            files.erase(kPack);
        } else if (c.Label == "compressed copy cut short") {
            files[kCompressed].resize(files[kCompressed].size() / 2);
        } else {
            c.Damage(files[kPack]);
            if (c.Both)
                files[kCompressed] = LZWriteBlock(files[kPack]);
        }
        std::string disc = MakeDisc("gameplaypack", files);
        ProgramRun r = RunProgram("--headless --frames 5 --disc '" + disc + "'");
        ExpectOneStartupError(r, "GLOBAL\\GAMEPLAY.BIN", c.Label);
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find(c.Problem), std::string::npos) << c.Label << ": " << errors[0];
        }
    }
}

// A direct start into a sample race: the race is found by its event id, its
// vaults stream in with its layout, and the trigger over the start grid
// reports the player's car. The race's scripts count down for three seconds
// and start it.
TEST(Program, ADirectStartFindsTheSampleRaceAndTheGridTriggerSeesTheCar) {
    ProgramRun run = RunProgram("--headless --frames 540 --SkipFE 1 --SkipFEEnableDebugActivity 1 "
                                "--SkipFERaceID l6r_circuit --log-events" +
                                kNoScreenEffects);
    ASSERT_EQ(run.Status, 0) << run.Output;
    const std::vector<std::string> race = Lines(run.Output, "QuickGame: race \"l6r_circuit\"");
    ASSERT_EQ(race.size(), 1u) << run.Output;
    EXPECT_NE(race[0].find("type 6, 2 lap(s), 2 checkpoint(s)"), std::string::npos) << race[0];
    EXPECT_TRUE(Lines(run.Output, "QuickGame: no race").empty());
    const std::vector<std::string> begins = Lines(run.Output, "GManager: gameplay begins with ");
    ASSERT_EQ(begins.size(), 1u) << run.Output;
    EXPECT_FALSE(Lines(run.Output, "Event: EGTriggerInternal fhSimable=1 fTriggerStimulus=1").empty())
        << run.Output;
    EXPECT_FALSE(Lines(run.Output, "Event: MTriggerEnter").empty()) << run.Output;
    // The race's layout has a recorded racing line on the disc.
    const std::vector<std::string> line = Lines(run.Output, "WRaceLine: ");
    ASSERT_EQ(line.size(), 1u) << run.Output;
    EXPECT_NE(line[0].find("R-L6R_A-dfb8ad4.rcl\": 286 left, 286 right and 286 best point(s) in 1 run(s)"),
              std::string::npos)
        << line[0];
    // The race is routed once; the player's car races as racer 0 until gameplay ends.
    const std::vector<std::string> route = Lines(run.Output, "GRaceStatus: route of ");
    ASSERT_EQ(route.size(), 1u) << run.Output;
    EXPECT_NE(route[0].find("4 segment(s)"), std::string::npos) << route[0];
    EXPECT_NE(route[0].find("flags 0"), std::string::npos) << route[0];
    const std::string human = HumanRacer(run.Output);
    ASSERT_FALSE(human.empty()) << run.Output;
    EXPECT_EQ(Lines(run.Output, "GRacerInfo: racer 0 " + human + " state 1 -> 7").size(), 1u) << run.Output;
    EXPECT_EQ(Lines(run.Output, "GRacerInfo: racer 0 " + human + " state 7 -> 8").size(), 1u) << run.Output;
    const std::vector<std::string> racer = Lines(run.Output, "GRaceStatus: racer 0 " + human + ": state 8");
    EXPECT_EQ(racer.size(), 1u) << run.Output;
    ProgramRun missing =
        RunProgram("--headless --frames 10 --SkipFE 1 --SkipFERaceID no_such_race" + kNoScreenEffects);
    ASSERT_EQ(missing.Status, 0) << missing.Output;
    EXPECT_EQ(Lines(missing.Output, "QuickGame: no race \"no_such_race\"").size(), 1u) << missing.Output;
    const std::vector<std::string> plain = Lines(missing.Output, "GManager: gameplay begins with ");
    ASSERT_EQ(plain.size(), 1u) << missing.Output;
    EXPECT_GT(std::stoi(begins[0]), std::stoi(plain[0])) << "the race's vaults came in with their objects";
}

// Computer drivers from the sample cast top the direct race's field up to
// four, each car on its grid place in grid order; more asked for still gives
// four. Each gets its target time as the scripts start the race.
TEST(Program, TheDirectRacesFieldIsToppedUpToFourOnTheGrid) {
    for (const char *asked : {"3", "10"}) {
        ProgramRun run =
            // The in-game audio load reads its banks one file at a time.
            RunProgram(std::string("--headless --frames 600 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                   "--SkipFENumAICars ") +
                       asked + kNoScreenEffects);
        ASSERT_EQ(run.Status, 0) << run.Output;
        const std::vector<std::string> grid = Lines(run.Output, "GRaceStatus: grid ");
        ASSERT_EQ(grid.size(), 4u) << run.Output;
        int humans = 0;
        const std::string human = HumanRacer(run.Output);
        ASSERT_FALSE(human.empty()) << run.Output;
        for (size_t i = 0; i < grid.size(); ++i) {
            EXPECT_EQ(grid[i].rfind(std::to_string(i) + ": racer " + std::to_string(i) + " ", 0), 0u)
                << grid[i];
            humans += grid[i].find(human) != std::string::npos;
        }
        EXPECT_EQ(humans, 1) << run.Output;
        EXPECT_EQ(Lines(run.Output, "GRaceStatus: racer ").size(), 4u) << run.Output;
        // Every car gets a target time from the lap-time estimate of the route.
        const std::vector<std::string> targets = Lines(run.Output, "GRaceStatus: target time of racer ");
        ASSERT_EQ(targets.size(), 4u) << run.Output;
        for (const std::string &t : targets) {
            const size_t colon = t.find(": ");
            ASSERT_NE(colon, std::string::npos) << t;
            EXPECT_GT(std::stof(t.substr(colon + 2)), 10.0f) << t;
        }
        EXPECT_EQ(Lines(run.Output, "GRaceStatus: 11 racers asked for; the grid takes 4").size(),
                  std::string(asked) == "10" ? 1u : 0u)
            << run.Output;
        EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
    }
}

// The circuit's scripts place the grid at the race's start on its road: the
// racers stand staggered 4 m apart down the start straight, 3 m either side
// of its middle, inside the 8 m road. So the player's car starts on the road,
// and the best-line arrows ahead of it are drawn under the on-road ceiling
// (72) from the first racing frame, though nobody drives the car.
TEST(Program, TheCircuitsGridStandsOnTheRoadAndTheArrowsShowAhead) {
    ProgramRun run = RunProgram("--headless --frames 300 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                "--SkipFENumAICars 3" +
                                kNoScreenEffects);
    ASSERT_EQ(run.Status, 0) << run.Output;
    const std::vector<std::string> grid = Lines(run.Output, "GRaceStatus: grid ");
    ASSERT_EQ(grid.size(), 4u) << run.Output;
    for (size_t i = 0; i < grid.size(); ++i) {
        const size_t at = grid[i].find(" at (");
        ASSERT_NE(at, std::string::npos) << grid[i];
        float x = 0.0f, y = 0.0f, z = 0.0f;
        ASSERT_EQ(std::sscanf(grid[i].c_str() + at, " at (%f, %f, %f)", &x, &y, &z), 3) << grid[i];
        EXPECT_EQ(x, i % 2 == 0 ? -3.0f : 3.0f) << grid[i];
        EXPECT_EQ(z, -4.0f * static_cast<float>(i)) << grid[i];
    }
    const std::vector<std::string> arrows = Lines(run.Output, "BestLine: ");
    ASSERT_EQ(arrows.size(), 1u) << run.Output;
    int seen = 0, alpha = 0;
    ASSERT_EQ(std::sscanf(arrows[0].c_str(), "%d arrow(s) seen, alpha up to %d", &seen, &alpha), 2)
        << arrows[0];
    EXPECT_GT(seen, 1000) << arrows[0];
    EXPECT_EQ(alpha, 72) << arrows[0];
    EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
}

// The direct race's computer opponents leave the grid and drive on round the
// circuit: in two minutes each covers more than the route's first lap (the
// contacts between them vary from run to run; the least seen is nearly two).
// The player's car, which no one drives, stays where it stands, unless the
// computer is given it from the start.
TEST(Program, TheDirectRacesComputerOpponentsDriveMoreThanALap) {
    for (const char *aiPlayer : {"0", "1"}) {
        ProgramRun run =
            RunProgram(std::string("--headless --frames 7200 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                   "--SkipFENumAICars 3 --AIControlPlayerCar ") +
                       aiPlayer + kNoScreenEffects);
        ASSERT_EQ(run.Status, 0) << run.Output;
        const std::vector<std::string> route = Lines(run.Output, "GRaceStatus: route of ");
        ASSERT_EQ(route.size(), 1u) << run.Output;
        const size_t at = route[0].find("first lap ");
        ASSERT_NE(at, std::string::npos) << route[0];
        const float lap = std::stof(route[0].substr(at + 10));
        ASSERT_GT(lap, 100.0f) << route[0];
        const std::vector<std::string> racers = Lines(run.Output, "GRaceStatus: racer ");
        ASSERT_EQ(racers.size(), 4u) << run.Output;
        const std::string human = HumanRacer(run.Output);
        ASSERT_FALSE(human.empty()) << run.Output;
        int driving = 0;
        for (const std::string &r : racers) {
            const size_t driven = r.find(" m driven");
            const size_t comma = r.rfind(", ", driven);
            const size_t top = r.find("top speed ");
            ASSERT_TRUE(driven != std::string::npos && comma != std::string::npos && top != std::string::npos)
                << r;
            const float metres = std::stof(r.substr(comma + 2, driven - comma - 2));
            const float speed = std::stof(r.substr(top + 10));
            if (r.find(human) != std::string::npos && aiPlayer[0] == '0') {
                // Nobody drives the idle player car, but the event allows
                // vehicle collisions: the racers shove it along by a distance
                // that depends on how they meet it, so it is not measured.
                continue;
            }
            ++driving;
            EXPECT_GT(metres, lap) << aiPlayer << ": " << r;
            EXPECT_GT(speed, 10.0f) << r;
        }
        EXPECT_EQ(driving, aiPlayer[0] == '0' ? 3 : 4) << run.Output;
        EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
        // All four cars are served every drawn frame, and the racing tyres
        // of the drivers leave skid marks on the track.
        EXPECT_EQ(Lines(run.Output, "CarRenderConn: loaded car ").size(), 4u) << run.Output;
        EXPECT_TRUE(Lines(run.Output, "CarRenderConn: refused").empty()) << run.Output;
        const std::vector<std::string> skids = Lines(run.Output, "Skids: ");
        ASSERT_EQ(skids.size(), 1u) << run.Output;
        EXPECT_GT(std::stoi(skids[0]), 0) << skids[0];
    }
}

// The sample drag race from its scripts, alone and with a computer
// opponent: the racers count down and race, the scripts hold the player's
// throttle, the finish line's trigger fires from the player's car, and the
// race's messages come in order up to the post-race flow, whose results
// print the player's finish. The race is over before the frames are.
TEST(Program, TheSampleDragRaceRunsFromItsScriptsToItsResults) {
    for (const char *opponents : {"0", "1"}) {
        SCOPED_TRACE(opponents);
        ProgramRun run = RunProgram(std::string("--headless --frames 1500 --SkipFE 1 --SkipFERaceID l6r_drag "
                                                "--log-events --SkipFENumAICars ") +
                                    opponents + kNoScreenEffects);
        ASSERT_EQ(run.Status, 0) << run.Output;
        const std::string human = HumanRacer(run.Output);
        ASSERT_FALSE(human.empty()) << run.Output;
        const int racers = opponents[0] == '0' ? 1 : 2;
        ASSERT_EQ(Lines(run.Output, "GRaceStatus: grid ").size(), static_cast<size_t>(racers)) << run.Output;
        // The scripts' countdown and race; the player's race is over.
        std::vector<std::string> seen;
        for (const std::string &l : Lines(run.Output, "GRacerInfo: "))
            if (l.find(human) != std::string::npos)
                seen.push_back(l.substr(l.find("state ")));
        EXPECT_EQ(seen, (std::vector<std::string>{"state 1 -> 7", "state 7 -> 8", "state 8 -> 9"}))
            << run.Output;
        // The race's messages in order: the countdown's and the race's
        // states, the finish line's trigger, the lap, the racer and the race;
        // then the post-race flow prints the results.
        const std::vector<std::string> order = {"Event: MRaceStateEnter",     "Event: MRaceStateEnter",
                                                "Event: EGTriggerInternal",   "Event: MTriggerEnter",
                                                "Event: MNotifyLapFinished",  "Event: MNotifyRacerFinished",
                                                "Event: MNotifyRaceFinished", "GRaceStatus: result 1: "};
        EXPECT_EQ(FirstMissingInOrder(run.Output, order), "") << "stopped before it\n" << run.Output;
        // The results: one line per racer, the player's finish among them.
        const std::vector<std::string> results = Lines(run.Output, "GRaceStatus: result ");
        ASSERT_EQ(results.size(), static_cast<size_t>(racers)) << run.Output;
        std::string mine;
        for (const std::string &r : results)
            if (r.find(human) != std::string::npos)
                mine = r;
        ASSERT_NE(mine.find(", crossed the finish, "), std::string::npos) << run.Output;
        // A standing start over the 140 m from the grid to the line, the
        // throttle open: well above the strip at top speed, well below a crawl.
        const float seconds = std::stof(mine.substr(mine.rfind(", ") + 2));
        EXPECT_GT(seconds, 3.0f) << mine;
        EXPECT_LT(seconds, 20.0f) << mine;
        for (const std::string &r : Lines(run.Output, "GRaceStatus: racer "))
            if (r.find(human) != std::string::npos) {
                const size_t driven = r.find(" m driven");
                const size_t comma = r.rfind(", ", driven);
                ASSERT_TRUE(driven != std::string::npos && comma != std::string::npos) << r;
                // The trigger fires as the car's body reaches the line.
                const float metres = std::stof(r.substr(comma + 2, driven - comma - 2));
                EXPECT_GT(metres, 120.0f) << r;
                EXPECT_LT(metres, 140.0f) << r;
                EXPECT_NE(r.find("state 9"), std::string::npos) << r;
            }
        EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
        EXPECT_TRUE(Lines(run.Output, "GHandler ").empty()) << "no script error\n" << run.Output;
    }
}

// The three-heat drag event started straight from the start-up switches:
// such a start runs an event as one heat, and there is no race day to step
// the heats, so the event ends with its first heat: one countdown, one race,
// the event's end and one set of results in their table, which then waits
// for the player (the post-race pad run presses its buttons); the frame
// limit's unload that ends this run is no part of the race.
TEST(Program, TheHeatEventStartedDirectlyRunsAsOneHeatToItsResults) {
    ProgramRun run =
        RunProgram(std::string("--headless --frames 1500 --SkipFE 1 --SkipFERaceID l6r_drag_heats "
                               "--log-events --SkipFENumAICars 1") +
                   kNoScreenEffects);
    ASSERT_EQ(run.Status, 0) << run.Output;
    const std::string human = HumanRacer(run.Output);
    ASSERT_FALSE(human.empty()) << run.Output;
    std::vector<std::string> seen;
    for (const std::string &l : Lines(run.Output, "GRacerInfo: "))
        if (l.find(human) != std::string::npos)
            seen.push_back(l.substr(l.find("state ")));
    EXPECT_EQ(seen, (std::vector<std::string>{"state 1 -> 7", "state 7 -> 8", "state 8 -> 9"})) << run.Output;
    const std::vector<std::string> order = {
        "Event: MRaceStateEnter",       "Event: MRaceStateEnter",      "Event: MTriggerEnter",
        "Event: MNotifyLapFinished",    "Event: MNotifyRacerFinished", "Event: MNotifyRaceFinished",
        "Event: MNotifyExitEvent",      "GRaceStatus: result 1: ",     "Event: EShowResults",
        "FEng: push FeEventMatchup.fng"};
    EXPECT_EQ(FirstMissingInOrder(run.Output, order), "") << "stopped before it\n" << run.Output;
    // No heat is asked for or loaded; one result per racer, one results screen.
    EXPECT_TRUE(Lines(run.Output, "Event: MNotifyEventReady").empty()) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "Event: MNotifyLoadHeat").empty()) << run.Output;
    EXPECT_EQ(Lines(run.Output, "GRaceStatus: result ").size(), 2u) << run.Output;
    EXPECT_EQ(Lines(run.Output, "Event: EShowResults").size(), 1u) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "GHandler ").empty()) << "no script error\n" << run.Output;
}

TEST(Program, TheGameplayPackIsMeasuredAtStartUpAndItsObjectsLiveWithGameplay) {
    ProgramRun fe = RunProgram("--headless --frames 10");
    ASSERT_EQ(fe.Status, 0) << fe.Output;
    std::vector<std::string> measured = Lines(fe.Output, "GManager: \"GLOBAL\\GAMEPLAY.BIN\": ");
    ASSERT_EQ(measured.size(), 1u) << fe.Output;
    // The resident vault's activities include the career's D-Day race; its
    // objects, the sample drag race's three states and twelve handlers, the
    // three-heat drag event's five states and eighteen handlers, the
    // sample circuit's three states and eleven handlers (the starter girl's flag among them),
    // the circuit with cinematics' four states and seventeen handlers, the circuit with a
    // picture-in-picture shot's four states and sixteen handlers and the duel race day's driver.
    EXPECT_NE(measured[0].find("5 vaults; \"gpcore\" resident with 118 objects"), std::string::npos)
        << measured[0];
    // The career's progress records come from the resident vault.
    EXPECT_EQ(Lines(fe.Output, "GManager: 2 milestone(s), 1 speed trap(s)").size(), 1u) << fe.Output;
    EXPECT_NE(measured[0].find("4 transient measured"), std::string::npos) << measured[0];
    EXPECT_TRUE(Lines(fe.Output, "GManager: gameplay").empty()) << "the front end has no gameplay";
    ProgramRun race = RunProgram("--headless --frames 30 --SkipFE 1" + kNoScreenEffects);
    ASSERT_EQ(race.Status, 0) << race.Output;
    // Without the front end the career starts with the preset hub cars.
    char car[64];
    std::snprintf(car, sizeof car, "current car 0x%08X", bStringHash("350ZFPGREEN"));
    EXPECT_NE(Find(race.Output, car), std::string::npos) << race.Output;
    std::vector<std::string> lines;
    std::istringstream in(race.Output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("GManager: gameplay", 0) == 0 ||
            line.rfind("GameFlow: GAMEFLOW_STATE_RACING", 0) == 0 ||
            line.rfind("GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK", 0) == 0)
            lines.push_back(line);
    // 119 of the vaults and the activities of the career's six custom race-day slots.
    EXPECT_EQ(lines, (std::vector<std::string>{"GManager: gameplay begins with 125 objects and 1 icon(s)",
                                               "GameFlow: GAMEFLOW_STATE_RACING",
                                               "GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK",
                                               "GManager: gameplay ended, 0 objects left"}))
        << race.Output;
}

TEST(Program, TheRequiredFilesStopStartUpFromAnImageToo) {
    StartupDisc::Files layout = StartupDisc::DiscLayout(StartupDisc::MakeFiles());
    layout.erase("JYX/NAMES.HOO");
    std::string image = MakeImage("nonames.iso", StartupDisc::IsoImageOf(layout));
    ProgramRun r = RunProgram("--headless --frames 5 --disc '" + image + "'");
    ExpectOneStartupError(r, "JYX\\NAMES.HOO", "image without its archive list");
    std::string good =
        MakeImage("good.iso", StartupDisc::IsoImageOf(StartupDisc::DiscLayout(StartupDisc::MakeFiles())));
    ProgramRun ok = RunProgram("--headless --frames 5 --disc '" + good + "'");
    EXPECT_EQ(ok.Status, 0) << ok.Output;
    EXPECT_NE(Find(ok.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << ok.Output;
}

TEST(Program, VinylTablesReachTheirLoadersAtStartUp) {
    ProgramRun list = RunProgram("--list-registrations");
    ASSERT_EQ(list.Status, 0) << list.Output;
    for (const char *id : {"0x0003CE00", "0x0003CE12", "0x0003CE13"})
        EXPECT_EQ(Lines(list.Output, std::string("Registrations: chunk loader ") + id).size(), 1u) << id;
    // No card: a boot's card flow would hold the run. The loading screen's
    // pictures go once the boot's black screen is up.
    ProgramRun r = RunProgram("--headless --frames 30 --log-chunks --IsMemcardEnabled 0");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "VinylSystem: loaded vinyl metadata (").size(), 1u) << r.Output;
    EXPECT_EQ(Lines(r.Output, "VinylSystem: loaded the skin-region database (2 skins").size(), 1u)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "VinylSystem: \""), std::string::npos) << r.Output;
}

TEST(Program, TheFrontEndStreamsItsEnvironmentMapAndARaceLoadsItsSun) {
    ProgramRun fe = RunProgram("--headless --frames 60 --log-chunks");
    ASSERT_EQ(fe.Status, 0) << fe.Output;
    EXPECT_EQ(Lines(fe.Output, "Lumivex: front-end environment map \"QRACE_CARSELECTENVMAP\" loaded").size(),
              1u)
        << fe.Output;
    EXPECT_EQ(Find(fe.Output, "ERROR"), std::string::npos) << fe.Output;
    ProgramRun race = RunProgram("--headless --frames 60 --log-chunks --SkipFE 1");
    ASSERT_EQ(race.Status, 0) << race.Output;
    EXPECT_EQ(Lines(race.Output, "Sun: loaded 2 sun descriptions").size(), 1u) << race.Output;
    EXPECT_EQ(Lines(race.Output, "Sun: \"MIDDAY\" at (1000.0, 2000.0, 3000.0)").size(), 1u) << race.Output;
    EXPECT_LT(Find(race.Output, "Sun: loaded"), Find(race.Output, "GameFlow: GAMEFLOW_STATE_RACING"))
        << race.Output;
    // The midday track bundle brings the race's sky dome (and its world
    // animations' sign and barrel); the front end's comes only after the
    // race's region has gone.
    const std::string dome = "Lumivex: loaded solid list \"TRACKS\\L6R_A.BUN\" (3 solids, 0 of them invalid)";
    EXPECT_EQ(Lines(race.Output, dome).size(), 1u) << race.Output;
    EXPECT_LT(Find(race.Output, dome), Find(race.Output, "GameFlow: GAMEFLOW_STATE_RACING")) << race.Output;
    const std::string fe_dome = "Lumivex: loaded solid list \"TRACKS\\L6R_FE.BUN\"";
    EXPECT_EQ(Lines(race.Output, fe_dome).size(), 1u) << race.Output;
    EXPECT_GT(Find(race.Output, fe_dome), Find(race.Output, "GameFlow: GAMEFLOW_STATE_UNLOADING_REGION"))
        << race.Output;
    // The track's collision world is taken whole.
    EXPECT_EQ(Find(race.Output, "World: "), std::string::npos) << race.Output;
    // The track's spawners stand with their trigger boxes as the race starts.
    EXPECT_EQ(Lines(race.Output, "Props: 5 of 5 prop(s) standing; 5 world trigger(s)").size(), 1u)
        << race.Output;
    EXPECT_LT(Find(race.Output, "Props: 5 of 5"),
              Find(race.Output, "GameFlow: GAMEFLOW_STATE_UNLOADING_TRACK"))
        << race.Output;
}

// The sample track's data (zones, markers, boxes) and its generated
// sections are in the region bundle; the streamer opens the region with
// them, and the start's section is read and activated before the race runs.
TEST(Program, TheSampleTrackDataLoadsWithItsRegion) {
    trackw::TrackDescription track;
    trackgen::Region region;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    ASSERT_FALSE(track.Zones.empty());
    ASSERT_FALSE(region.Visible.Drivables.empty());
    // The drivable section holding the start.
    const trackgen::Place *start = nullptr;
    for (const trackgen::Place &p : region.Places)
        start = p.Kind == "start" ? &p : start;
    ASSERT_NE(start, nullptr);
    std::string startSection;
    for (const trackw::VisibleBoundary &b : region.Visible.Boundaries) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const trackw::Point &p : b.Points) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        if (start->x > x0 && start->x < x1 && start->y > y0 && start->y < y1)
            startSection =
                std::string(1, static_cast<char>(b.Section / 100 + '@')) + std::to_string(b.Section % 100);
    }
    ASSERT_FALSE(startSection.empty());
    ProgramRun r = RunProgram("--headless --SkipFE 1 --frames 60 --log-streaming");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string opened =
        "TrackStreamer: region \"TRACKS\\STREAML6R_A.BUN\": " + std::to_string(region.Sections.size()) +
        " section(s), " + std::to_string(track.Zones.size() + region.Zones.size()) +
        " zone(s), 0 path barrier(s), " + std::to_string(track.Markers.size() + region.Markers.size()) +
        " marker(s), " + std::to_string(track.Boxes.size()) + " track box(es), " +
        std::to_string(region.Visible.Drivables.size()) + " drivable section(s)";
    EXPECT_EQ(Lines(r.Output, opened).size(), 1u) << r.Output;
    const size_t racing = Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING");
    EXPECT_LT(Find(r.Output, opened), racing) << r.Output;
    EXPECT_LT(Find(r.Output, "TrackStreamer: " + startSection + " activated"), racing) << r.Output;
    EXPECT_LT(Find(r.Output, "TrackStreamer: zone " + startSection + " loaded: "), racing) << r.Output;
    EXPECT_EQ(Find(r.Output, "ERROR"), std::string::npos) << r.Output;
    EXPECT_EQ(Lines(r.Output, "TrackStreamer: region \"TRACKS\\STREAML6R_A.BUN\" closed").size(), 1u)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "TrackPath:"), std::string::npos) << r.Output;
}

// With the demo driver at the wheel and no race named, the player's car
// drives round the circuit on its roads: the streamer's zone switches
// follow the cells the circuit's lap runs through, in its order, over the
// bridge's deck (its stacked section), back to the start and on into the
// next lap, and the run ends cleanly.
TEST(Program, TheDemoDriversCarTakesTheStreamerRoundTheCircuit) {
    trackw::TrackDescription track;
    trackgen::Region region;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    const trackw::GenerateGrid &g = track.Generate;
    std::set<int> cells;
    for (int c = 0; c < g.Cols * g.Rows; ++c)
        cells.insert(trackgen::DrivableNumber(c));
    int deck = 0;
    for (const trackw::VisibleDrivable &d : region.Visible.Drivables)
        deck = cells.count(d.Section) ? deck : d.Section;
    ASSERT_NE(deck, 0);
    auto name = [](int section) {
        return std::string(1, static_cast<char>('A' + section / 100 - 1)) + std::to_string(section % 100);
    };
    // The lap's zones: its cells in order, the deck where it is raised.
    std::vector<std::string> lap;
    for (const trackgen::LapStep &s : trackgen::ScriptedLap(track)) {
        const int col = static_cast<int>(std::floor((s.At.x - g.MinX) / g.Cell)),
                  row = static_cast<int>(std::floor((s.At.y - g.MinY) / g.Cell));
        const std::string zone = name(s.Height > 0.5f ? deck : trackgen::DrivableNumber(row * g.Cols + col));
        if (lap.empty() || lap.back() != zone)
            lap.push_back(zone);
    }

    ProgramRun r =
        RunProgram("--SkipFE 1 --SkipFENumAICars 0 --AIControlPlayerCar 1 --headless --frames 9000 "
                   "--log-streaming" +
                   kNoScreenEffects);
    ASSERT_EQ(r.Status, 0) << r.Output;
    std::vector<std::string> zones;
    for (const std::string &l : Lines(r.Output, "TrackStreamer: zone ")) {
        const std::string z = l.substr(0, l.find(':'));
        if (z != "--" && z.find(' ') == std::string::npos && (zones.empty() || zones.back() != z))
            zones.push_back(z);
    }
    // Two laps' worth of zones: the second starts where the first ends.
    ASSERT_EQ(lap.front(), lap.back());
    std::vector<std::string> laps = lap;
    laps.insert(laps.end(), lap.begin() + 1, lap.end());
    ASSERT_GT(zones.size(), lap.size()) << "round the whole lap: " << ::testing::PrintToString(zones)
                                        << " against the lap's " << ::testing::PrintToString(lap);
    ASSERT_LE(zones.size(), laps.size()) << ::testing::PrintToString(zones);
    EXPECT_EQ(zones, std::vector<std::string>(laps.begin(), laps.begin() + static_cast<long>(zones.size())));
    EXPECT_NE(std::find(zones.begin(), zones.end(), name(deck)), zones.end()) << "over the bridge";
    EXPECT_EQ(Find(r.Output, "ERROR"), std::string::npos) << r.Output;
    // Every zone's sections arrive: none is short of memory or fails.
    int loaded = 0;
    for (const std::string &l : Lines(r.Output, "TrackStreamer: zone "))
        if (l.find(" loaded: ") != std::string::npos) {
            ++loaded;
            EXPECT_NE(l.find(" 0 out of memory, 0 failed"), std::string::npos) << l;
        }
    EXPECT_GE(loaded, static_cast<int>(zones.size()));
}

// A damaged stream given under data/archive/ wins over the one mkdisc
// generates: the sections it cannot deliver fail with one message each,
// the rest are activated, and the race runs and ends with exit status 0.
TEST(Program, ADamagedSampleStreamFailsItsSectionsAndTheRaceGoesOn) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    trackw::TrackDescription track;
    trackgen::Region region;
    std::string error;
    ASSERT_TRUE(SampleTrackRegion(region, track, error)) << error;
    // The stream ends halfway through the start's own section (C1), which
    // is read with the rest of its row as one bundle.
    const trackw::Section *start = nullptr;
    for (const trackw::Section &s : region.Sections)
        start = s.Number == 301 ? &s : start;
    ASSERT_NE(start, nullptr);

    const std::string dir = TestPath("damaged-stream");
    Remove(dir);
    const std::string copy = "mkdir -p '" + dir + "' && cp -r '" + source + "/data' '" + dir + "/data'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::filesystem::create_directories(dir + "/data/archive/TRACKS");
    {
        std::ofstream out(dir + "/data/archive/TRACKS/STREAML6R_A.BUN", std::ios::binary);
        out.write(reinterpret_cast<const char *>(region.Stream.data()), start->FileOffset + start->Size / 2);
    }
    const std::string mkdisc = "TW_SPEECH_CACHE='" + BuildDir() + "/speech-lines' '" + BuildDir() +
                               "/mkdisc' '" + dir + "/data' '" + dir + "/build' > /dev/null";
    ASSERT_EQ(std::system(mkdisc.c_str()), 0);
    ProgramRun r =
        RunProgram("--headless --SkipFE 1 --frames 60 --log-streaming --disc '" + dir + "/build/disc.iso'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    // Each section fails once at most a loading pass (neighbouring reads
    // the reader merged with the short one fail with it), and the race's
    // start asks once more for what is missing (its selection sets switch
    // the scenery groups, which refreshes the loading); the textures, read
    // before, arrive.
    int failed = 0;
    for (const trackw::Section &s : region.Sections) {
        const std::string message = "ERROR: TrackStreamer: TRACKS\\STREAML6R_A.BUN section " + s.Name + ": ";
        const size_t n = Lines(r.Output, message).size();
        EXPECT_LE(n, 2u) << s.Name << "\n" << r.Output;
        failed += static_cast<int>(n);
    }
    EXPECT_GE(failed, 1) << r.Output;
    const size_t startFailed = Lines(r.Output, "ERROR: TrackStreamer: TRACKS\\STREAML6R_A.BUN section C1: ").size();
    EXPECT_GE(startFailed, 1u) << r.Output;
    EXPECT_LE(startFailed, 2u) << r.Output;
    EXPECT_NE(Find(r.Output, "TrackStreamer: Y0 activated"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING"), std::string::npos) << r.Output;
    Remove(dir);
}

// A copy of the sample disc whose main menu's package has a version the
// reader refuses: the refusal names the package, and start-up ends with
// a message and exit status 1 in place of an empty screen.
TEST(Program, ARefusedMainMenuPackageEndsTheProgramWithItsReason) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string dir = TestPath("refused-main-menu");
    Remove(dir);
    const std::string copy = "mkdir -p '" + dir + "' && cp -r '" + source + "/data' '" + dir + "/data'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string menu = dir + "/data/frontend/FeMainMenu.fng.txt";
    std::stringstream read;
    read << std::ifstream(menu).rdbuf();
    std::string text = read.str();
    const size_t file = text.find("\nfile C:FeMainMenu.fng\n");
    ASSERT_NE(file, std::string::npos);
    text.insert(file + 1, "version 0x10000\n");
    std::ofstream(menu) << text;
    const std::string mkdisc = "TW_SPEECH_CACHE='" + BuildDir() + "/speech-lines' '" + BuildDir() +
                               "/mkdisc' '" + dir + "/data' '" + dir + "/build' > /dev/null";
    ASSERT_EQ(std::system(mkdisc.c_str()), 0);
    ProgramRun r = RunProgram("--headless --frames 600 --IsMemcardEnabled 0 --SkipFEBootFlow 1 --disc '" +
                              dir + "/build/disc.iso'");
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEPackageReader: package FeMainMenu.fng: \"PkHd\" version 0x10000").size(), 1u)
        << r.Output;
    EXPECT_NE(Find(r.Output, "torqueway: ERROR: the main menu's package \"FeMainMenu.fng\" was refused"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "(unnamed)"), std::string::npos) << r.Output;
    Remove(dir);
}

// A copy of the sample disc whose characters' bank claims more animations
// than its image holds: the bank's chunk is refused with one message naming
// the bundle and the fault, the skeleton and the track's bank beside it are
// linked, and the race runs.
TEST(Program, ADamagedAnimationBankIsRefusedWithOneMessageAndTheRaceRuns) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string dir = TestPath("damaged-bank");
    Remove(dir);
    const std::string copy = "mkdir -p '" + dir + "' && cp -r '" + source + "/data' '" + dir + "/data'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const std::string bank = dir + "/data/animation/characters.c";
    std::stringstream read;
    read << std::ifstream(bank).rdbuf();
    std::string text = read.str();
    const std::string table = "= {0, 4, 0, 0, anims, names, 0};";
    const size_t at = text.find(table);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, table.size(), "= {0, 100000, 0, 0, anims, names, 0};");
    std::ofstream(bank) << text;
    const std::string mkdisc = "TW_SPEECH_CACHE='" + BuildDir() + "/speech-lines' '" + BuildDir() +
                               "/mkdisc' '" + dir + "/data' '" + dir + "/build' > /dev/null";
    ASSERT_EQ(std::system(mkdisc.c_str()), 0);
    ProgramRun r =
        RunProgram("--headless --SkipFE 1 --frames 40 --log-chunks --disc '" + dir + "/build/disc.iso'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> refused = LinesNaming(r.Output, "refused");
    ASSERT_EQ(refused.size(), 1u) << r.Output;
    EXPECT_EQ(refused[0],
              "LoaderQivGLAnimations: bank chunk of \"Global\\InGameA.bun\" refused: its animation or "
              "name table lies outside the image");
    EXPECT_EQ(
        Lines(r.Output, "LoaderQivGLSkeletons: \"Global\\InGameA.bun\": skeleton \"ROOT\" linked").size(),
        1u);
    EXPECT_EQ(Lines(r.Output, "LoaderQivGLAnimations: \"TRACKS\\L6R_A.BUN\": bank \"L6R_A\" linked").size(),
              1u)
        << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING"), std::string::npos) << r.Output;
    Remove(dir);
}

// The sample disc's cars reach the car-information loader with the global
// bundle, before the race that drives one of them.
TEST(Program, TheSampleCarsComeFromTheGlobalBundle) {
    ProgramRun r = RunProgram("--headless --frames 60 --log-chunks --SkipFE 1 --SkipFEPlayerCar kestrel");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "LoaderCarInfo: 2 car type(s)").size(), 1u) << r.Output;
    EXPECT_EQ(Lines(r.Output, "LoaderCarInfo: slot-type table with 0 override(s)").size(), 1u) << r.Output;
    const std::vector<std::string> pack = Lines(r.Output, "LoaderCarInfo: part pack of ");
    ASSERT_EQ(pack.size(), 1u) << r.Output;
    EXPECT_EQ(Find(r.Output, "refused"), std::string::npos) << r.Output;
    EXPECT_LT(Find(r.Output, "LoaderCarInfo: 2 car type(s)"),
              Find(r.Output, "QuickGame: player 1's car \"kestrel\""))
        << r.Output;
    // The car's generated models and textures load before the race starts.
    const std::vector<std::string> loaded = Lines(r.Output, "CarRenderConn: loaded car ");
    ASSERT_EQ(loaded.size(), 1u) << r.Output;
    EXPECT_NE(loaded[0].find("from \"CARS\\KESTREL\\GEOMETRY.BIN\" and \"CARS\\kestrel\\TEXTURES.BIN\""),
              std::string::npos)
        << loaded[0];
    EXPECT_LT(Find(r.Output, "CarRenderConn: loaded car "), Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING"))
        << r.Output;
    EXPECT_EQ(Find(r.Output, "cannot load"), std::string::npos) << r.Output;
    // The licence plates' bundles load whole at start-up, before the race.
    for (const char *plates :
         {"Lumivex: loaded solid list \"CARS\\PLATES\\GEOMETRY.BIN\" (4 solids, 0 of them invalid)",
          "Lumivex: loaded texture pack \"PLATES\""}) {
        EXPECT_EQ(Lines(r.Output, plates).size(), 1u) << plates << "\n" << r.Output;
        EXPECT_LT(Find(r.Output, plates), Find(r.Output, "QuickGame: player 1's car \"kestrel\"")) << plates;
    }
}

// The hatch of a direct race wears its street look, a stripe over the whole
// skin: the loader builds that skin while the player-models stage waits,
// before the car's render connection reports it loaded, and its pixels are
// those of the loader test's golden.
TEST(Program, TheDirectRacesHatchWearsTheSkinOfItsStreetLook) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r =
        RunProgram("--headless --frames 120 --SkipFE 1 --SkipFEPlayerCar kestrel --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const char *src = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    Host::Display::Picture golden;
    ASSERT_TRUE(TestSupport::ReadPng(std::string(src) + "/tests/SampleDisc/pictures/kestrel_street_skin8.png",
                                     &golden));
    char pixels[32];
    std::snprintf(pixels, sizeof(pixels), "pixels 0x%08x",
                  PixelsHash(golden.Pixels.data(), static_cast<int>(golden.Pixels.size())));
    const std::vector<std::string> built = Lines(r.Output, "CarLoader: kestrel(");
    ASSERT_EQ(built.size(), 1u) << r.Output;
    EXPECT_NE(built[0].find(std::string("built from 1 layer(s), 256x256, ") + pixels), std::string::npos)
        << built[0] << "\nexpected " << pixels;
    const size_t skin = Find(r.Output, "CarLoader: kestrel(");
    EXPECT_LT(Find(r.Output, "QuickGame: RACESTATE_LOADING_PLAYER_MODELS"), skin) << r.Output;
    EXPECT_LT(skin, Find(r.Output, "CarRenderConn: loaded car ")) << r.Output;
    EXPECT_LT(Find(r.Output, "CarRenderConn: loaded car "),
              Find(r.Output, "QuickGame: RACESTATE_LOADING_ACTIVITIES"))
        << r.Output;
}

// The sample track's road network loads when the race's simulation starts,
// and the player car's reset finds the road under it.
TEST(Program, TheSampleTracksRoadNetworkLoadsAndThePlayerCarsResetFindsIt) {
    const char *dir = std::getenv("TW_SOURCE_DIR");
    std::string error;
    const WorldDescription track = SampleTrackWorld(dir ? dir : ".", error);
    ASSERT_EQ(error, "");
    const RoadNetworkDescription &roads = track.mRoads;
    ASSERT_FALSE(roads.Empty());
    ProgramRun r = RunProgram("--headless --SkipFE 1 --frames 60 --EnableDepthIntoAlpha 0");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::string counts = "WRoadNetwork: " + std::to_string(roads.mProfiles.size()) + " profile(s), " +
                               std::to_string(roads.mNodes.size()) + " node(s), " +
                               std::to_string(roads.mSegments.size()) + " segment(s), " +
                               std::to_string(roads.mRoads.size()) + " road(s)";
    EXPECT_EQ(Lines(r.Output, counts).size(), 1u) << r.Output;
    EXPECT_LT(Find(r.Output, counts), Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING")) << r.Output;
    EXPECT_EQ(Find(r.Output, "refused"), std::string::npos) << r.Output;
    const std::vector<std::string> reset = Lines(r.Output, "ResetCar: ");
    ASSERT_EQ(reset.size(), 1u) << r.Output;
    float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
    ASSERT_EQ(std::sscanf(reset[0].c_str(),
                          "the player car resets onto the road at (%f, %f, %f) facing (%f, %f, %f)", &x, &y,
                          &z, &dx, &dy, &dz),
              6)
        << reset[0];
    // The car starts at the origin on the start straight along x = 0: a lane
    // of it, beside the car, facing along the road.
    EXPECT_NEAR(std::fabs(x), 2.0f, 0.05f) << reset[0];
    EXPECT_NEAR(z, 0.0f, 0.01f) << reset[0];
    EXPECT_NEAR(std::fabs(dz), 1.0f, 1e-3f) << reset[0];
}

// The player car of the debug race is drawn and heard from its packets:
// every frame its connections asked for was served.
TEST(Program, TheDebugRacesCarFillsItsRenderAndSoundPacketsEveryFrame) {
    // Loading takes a number of the frames that follows the disc's reads
    // (about 50 to 70 of them): enough are left for the race either way.
    ProgramRun r = RunProgram("--headless --SkipFE 1 --frames 240");
    ASSERT_EQ(r.Status, 0) << r.Output;
    for (const char *conn : {"CarRenderConn: car ", "CarSoundConn: car "}) {
        const std::vector<std::string> lines = Lines(r.Output, conn);
        ASSERT_EQ(lines.size(), 1u) << conn << "\n" << r.Output;
        unsigned int car = 0, served = 0, asked = 0;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "%u served %u of %u", &car, &served, &asked), 3) << lines[0];
        EXPECT_GT(asked, 60u) << lines[0];
        EXPECT_EQ(served, asked) << lines[0];
    }
}

// A direct race gives player 1's view a driving camera behind the car; with
// the car under way the environment map's faces are drawn too, and every
// frame still finishes drawing.
TEST(Program, ADirectRaceFollowsThePlayersCarAndEveryFrameFinishes) {
    ProgramRun r = RunProgram("--headless --SkipFE 1 --AIControlPlayerCar 1 --frames 240");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "CameraAI: view 1 drives behind world id ").size(), 1u) << r.Output;
    EXPECT_EQ(Find(r.Output, "CameraAI: view 2"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "did not finish drawing"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "Assert:"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "DMA: "), std::string::npos) << r.Output;
}

// Driving down the start straight, the car sets off the steam vent once
// (the frames leave room for a slow load).
TEST(Program, TheCarPassingOnTheStraightSetsOffTheSteamVent) {
    ProgramRun r = RunProgram("--headless --SkipFE 1 --AIControlPlayerCar 1 --frames 400");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "Particles: a trigger of section 301 fired its effect").size(), 1u) << r.Output;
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
    // What the race took while loading is given back before the overlay pool closes.
    EXPECT_EQ(Find(r.Output, "leaked"), std::string::npos) << r.Output;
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

TEST(Program, TheRaceSwitchesReachTheDirectRace) {
    std::string disc = MakeDisc("raceswitches", StartupDisc::MakeFiles());
    ProgramRun r = RunProgram("--headless --frames 5 --SkipFE 1 --SkipFETrackNumber 6001 --SkipFENumLaps 3 "
                              "--SkipFENumAICars 0 --SkipFENumPlayerCars 1 --SkipFERaceType 1 "
                              "--SkipFEDifficulty 2 --SkipFEMaxCops 2 --SkipFETrafficOncoming 0.25 "
                              "--SkipFEPracticeMode 1 --disc '" +
                              disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "RaceStarter: "),
              std::vector<std::string>{"track 6001, 3 laps, 1 player car(s), 0 AI cars, race type 1, "
                                       "difficulty 2, oncoming traffic 0.25, 2 cops, practice"})
        << r.Output;
}

// One lap of the club loop with a computer racer, traffic at full density
// (the race allows it under the traffic tweak) and one pursuit car, the
// helicopter asked for too: a traffic car appears ahead of the player and a
// pursuit car behind, within the budget's four cars; the helicopter is
// refused with a message; both racers finish.
TEST(Program, TheClubRaceRunsToItsResultsWithTrafficAndAPursuitCar) {
    ProgramRun run = RunProgram(std::string("--headless --frames 3540 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                            "--SkipFENumAICars 1 --SkipFENumLaps 1 --AIControlPlayerCar 1 "
                                            "--SkipFETrafficDensity 1 --Tweak_TrafficAllowInRace 1 "
                                            "--SkipFEMaxCops 1 --SkipFEHelicopter 1") +
                                kNoScreenEffects);
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(Lines(run.Output, "AICopManager: no helicopter joins the pursuit").size(), 1u) << run.Output;
    EXPECT_EQ(Lines(run.Output, "QuickGame: 2 car(s) at the start").size(), 1u) << run.Output;
    const std::vector<std::string> traffic = Lines(run.Output, "AITrafficManager: traffic car 1 \"traffic_");
    const std::vector<std::string> cops = Lines(run.Output, "AICopManager: pursuit car 1 \"pursuit_vantor\"");
    ASSERT_EQ(traffic.size(), 1u) << run.Output;
    ASSERT_EQ(cops.size(), 1u) << run.Output;
    EXPECT_NE(traffic[0].find(", 250 m ahead, 14.0 m/s"), std::string::npos) << traffic[0];
    EXPECT_NE(cops[0].find(", 120 m behind \"vantor\""), std::string::npos) << cops[0];
    // Four cars at most: the second traffic car the density asks for never comes.
    EXPECT_TRUE(Lines(run.Output, "AITrafficManager: traffic car 2 ").empty()) << run.Output;
    // The racers finish, with the pursuit car on the player's tail the whole
    // way (it is never lost).
    const std::vector<std::string> results = Lines(run.Output, "GRaceStatus: result ");
    ASSERT_EQ(results.size(), 2u) << run.Output;
    for (const std::string &r : results)
        EXPECT_NE(r.find(", crossed the finish, "), std::string::npos) << r;
    EXPECT_GT(Find(run.Output, "GRaceStatus: result 1: "), Find(run.Output, cops[0])) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "AICopManager: pursuit car \"pursuit_vantor\" leaves the road").empty())
        << run.Output;
    EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "GHandler ").empty()) << "no script error\n" << run.Output;
}

// Without traffic or pursuers, the club race's two racers leave room in the
// vehicle budget for the track's two parked cars, which stand at their
// pit-lane markers in the sample order once the race has run a while.
TEST(Program, TheClubRaceParksTheTracksCarsInThePitLane) {
    ProgramRun run = RunProgram(std::string("--headless --frames 1500 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                            "--SkipFENumAICars 1 --SkipFENumLaps 1 --AIControlPlayerCar 1") +
                                kNoScreenEffects);
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(Lines(run.Output, "AIParkedCarSpawner: parked car "),
              (std::vector<std::string>{"1 \"traffic_vantor\" at (-18, 300)",
                                        "2 \"traffic_kestrel\" at (-18, 310)"}))
        << run.Output;
    EXPECT_TRUE(Lines(run.Output, "AITrafficManager: ").empty()) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "AICopManager: ").empty()) << run.Output;
    EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
}

// The cars the race starter prints are the cars that start; counts the game
// cannot start yet are refused before start-up, saying what is missing, as
// the help says.
TEST(Program, TheCarSwitchesAreTheCarsThatStartOrAreRefused) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun race =
        RunProgram("--headless --frames 30 --SkipFE 1 --SkipFENumPlayerCars 1 --SkipFENumAICars 0" +
                   kNoScreenEffects + " --disc '" + disc + "'");
    ASSERT_EQ(race.Status, 0) << race.Output;
    EXPECT_NE(Find(race.Output, "1 player car(s), 0 AI cars"), std::string::npos) << race.Output;
    EXPECT_NE(Find(race.Output, "QuickGame: 1 car(s) at the start"), std::string::npos) << race.Output;
    // Computer cars start in a race, every car counted; a direct race
    // without one has none to put them in, and says so.
    struct Counted {
        std::string args, refused;
        int cars;
    };
    for (const Counted &c : {Counted{"--SkipFERaceID l6r_drag --SkipFENumAICars 1", "", 2},
                             Counted{"--SkipFENumAICars 3", "3 computer car(s) refused", 1}}) {
        ProgramRun r = RunProgram("--headless --frames 120 --SkipFE 1 " + c.args + kNoScreenEffects +
                                  " --disc '" + disc + "'");
        ASSERT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(Lines(r.Output, "QuickGame: " + std::to_string(c.cars) + " car(s) at the start").size(), 1u)
            << c.args << "\n"
            << r.Output;
        const std::vector<std::string> refused = LinesNaming(r.Output, "computer car(s) refused");
        EXPECT_EQ(refused.size(), c.refused.empty() ? 0u : 1u) << c.args;
        if (!refused.empty()) {
            EXPECT_NE(refused[0].find("QuickGame: " + c.refused), std::string::npos) << refused[0];
        }
    }
    const ProgramRun help = RunProgram("--help");
    EXPECT_NE(Find(help.Output, "of --SkipFERaceID (without a race they are refused"), std::string::npos)
        << help.Output;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"SkipFENumPlayerCars 2", "split-screen race"},
        {"SkipFENumPlayerCars 4", "split-screen race"},
    };
    for (const auto &[args, missing] : refused) {
        ProgramRun r = RunProgram("--headless --SkipFE 1 --" + args + " --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 1) << args << "\n" << r.Output;
        const std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << r.Output;
        EXPECT_NE(errors[0].find("--" + args + ": "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
        EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos) << args;
        EXPECT_NE(Find(help.Output, missing), std::string::npos) << help.Output;
    }
}

// The in-race bundle's camera takes reach the shot engine's loader, and go
// with the bundle.
TEST(Program, TheSampleCameraTakesReachTheirLoader) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r = RunProgram("--headless --frames 30 --log-chunks --SkipFE 1" + kNoScreenEffects +
                              " --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> loaded = Lines(r.Output, "LoaderICECameras: ");
    ASSERT_EQ(loaded.size(), 1u) << r.Output;
    EXPECT_NE(loaded[0].find("InGameA"), std::string::npos) << loaded[0];
    EXPECT_NE(loaded[0].find("11 camera group(s) added"), std::string::npos) << loaded[0];
    EXPECT_EQ(Lines(r.Output, "UnloaderICECameras: ").size(), 1u) << r.Output;
    EXPECT_EQ(Find(r.Output, "ICE: "), std::string::npos) << r.Output;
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

TEST(Program, MissingModuleBundleStopsStartUpNamingIt) {
    StartupDisc::Files layout = StartupDisc::DiscLayout(StartupDisc::MakeFiles());
    layout.erase("JYX/IRX281B.BUN");
    std::string disc = MakeDiscFolder("nomodules", layout);
    ProgramRun r = RunProgram("--headless --frames 20 --disc '" + disc + "'");
    ExpectOneStartupError(r, "JYX\\IRX281B.BUN", "second module bundle");
    EXPECT_NE(Find(r.Output, "IOP module SIO2MAN.IRX"), std::string::npos) << "the first bundle loaded";
}

TEST(Program, MissingDiscStops) {
    ProgramRun r = RunProgram("--headless --frames 1 --disc '" + BuildDir() + "/test-discs/none-such'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Output, "torqueway: ERROR: ").size(), 1u) << r.Output;
}

TEST(Program, HelpListsTheSwitchesAndTheExitStatuses) {
    ProgramRun r = RunProgram("--help");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(Find(r.Output, "--SkipFETrackNumber"), std::string::npos);
    for (const char *damage : {"--SkipFEDamageEnabled", "--g_AttachmentInPhysics", "--StartSmokeTest"})
        EXPECT_NE(Find(r.Output, damage), std::string::npos) << damage;
    for (const char *tweak : {"--Tweak_ExtraUpgradeBias", "--Tweak_PrintVehicleConstruction",
                              "--SkipFEPlayerPerformance", "--SkipFEPlayerBluePrintType",
                              "--SkipFETransmissionSetup", "--SkipFEAssistLevel", "--SkipFEDisableTraffic"})
        EXPECT_NE(Find(r.Output, tweak), std::string::npos) << tweak;
    EXPECT_NE(Find(r.Output, "--disc"), std::string::npos);
    EXPECT_NE(Find(r.Output, "--list-registrations"), std::string::npos);
    EXPECT_NE(Find(r.Output, "--frames 0: no frame limit"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "3 a replay"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "(0 to 1, default 0.5)"), std::string::npos) << "the ranges are shown";
    EXPECT_NE(Find(r.Output, "--capture-frames DIR"), std::string::npos);
}

// The cleared frame: what the frame display shows until it draws more.
TEST(Program, CapturedFramesAreTheSameHeadlessAndInAWindow) {
    std::string disc = MakeDisc("frames", StartupDisc::MakeFiles());
    std::string headless = BuildDir() + "/test-discs/frames-headless";
    std::string window = BuildDir() + "/test-discs/frames-window";
    ASSERT_EQ(std::system(("rm -rf '" + headless + "' '" + window + "'").c_str()), 0);
    ProgramRun h =
        RunProgram("--headless --frames 10 --capture-frames '" + headless + "' --disc '" + disc + "'");
    ASSERT_EQ(h.Status, 0) << h.Output;
    EXPECT_NE(Find(h.Output, "Display: 10 frames written"), std::string::npos) << h.Output;
    std::vector<uint8_t> first = ReadFile(headless + "/frame-00001.png");
    ASSERT_GT(first.size(), 24u);
    // A PNG of the lines the display shows: 508 (PAL) or 444 (NTSC) of 512.
    EXPECT_EQ(std::string(first.begin() + 1, first.begin() + 4), "PNG");
    uint32_t width =
        uint8_t(first[16]) << 24 | uint8_t(first[17]) << 16 | uint8_t(first[18]) << 8 | uint8_t(first[19]);
    uint32_t height =
        uint8_t(first[20]) << 24 | uint8_t(first[21]) << 16 | uint8_t(first[22]) << 8 | uint8_t(first[23]);
    EXPECT_EQ(width, 512u);
    EXPECT_TRUE(height == 508u || height == 444u) << height;
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        EXPECT_EQ(ReadFile(headless + name), first) << name;
    }
    struct stat st;
    EXPECT_NE(stat((headless + "/frame-00011.png").c_str(), &st), 0);
    ProgramRun w = RunProgram("--frames 10 --capture-frames '" + window + "' --disc '" + disc + "'",
                              "SDL_VIDEODRIVER=dummy ");
    ASSERT_EQ(w.Status, 0) << w.Output;
    EXPECT_NE(Find(w.Output, "Display: window open"), std::string::npos) << w.Output;
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        EXPECT_EQ(ReadFile(window + name), first) << name;
    }
}

TEST(Program, AFrameDirectoryThatCannotBeMadeStops) {
    std::string disc = MakeDisc("frames-bad", StartupDisc::MakeFiles());
    // A folder is made with its parents, but not under a file.
    const std::string file = TestPath("frames-bad-file");
    WriteFile(file, {1, 2, 3});
    ProgramRun r =
        RunProgram("--headless --frames 2 --capture-frames '" + file + "/such/dir' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(Find(r.Output, "cannot make the capture directory"), std::string::npos) << r.Output;
}

// Nothing calls these units by name: they exist in the program only because
// their static initialisers ran, so a link that drops unreferenced objects
// loses them.
TEST(Program, TheEventPrintNamesEachEventRunWithItsFields) {
    ProgramRun r = RunProgram("--headless --SkipFE 1 --frames 60 --log-events");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> lines = Lines(r.Output, "Event: ");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind("ECameraUpdate fRealTimeDelta=", 0) == 0;
    })) << r.Output;
    // Every field with its value: "name=value" after the event's name.
    for (const std::string &l : lines) {
        std::istringstream words(l);
        std::string name, field;
        words >> name;
        while (words >> field)
            EXPECT_NE(field.find('='), std::string::npos) << l;
    }
    ProgramRun quiet = RunProgram("--headless --SkipFE 1 --frames 60");
    EXPECT_TRUE(Lines(quiet.Output, "Event: ").empty());
}

// The renderer's chunk loaders are registered before start-up, once each.
TEST(Program, RegistersTheRenderersChunkLoadersOnce) {
    ProgramRun r = RunProgram("--list-registrations");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> lines = Lines(r.Output, "Registrations: ");
    static const struct {
        const char *Object;
        unsigned int Id;
        const char *Loader, *Unloader;
    } kLoaders[] = {
#include "Program/RendererChunkLoaders.inc"
    };
    for (const auto &l : kLoaders) {
        char line[64];
        std::snprintf(line, sizeof(line), "chunk loader 0x%08X", l.Id & 0x7FFFFFFFu);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << l.Object << "\n" << r.Output;
    }
}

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
    // The four render connections the simulated objects open.
    for (const char *conn :
         {"CarRenderConn", "HeliRenderConn", "VehicleFragmentConn", "SmackableRenderConn"}) {
        std::snprintf(line, sizeof(line),
                      "factory UCOM::Factory<Sim::ConnectionData const&, Sim::Connection, UCrc32> 0x%08X",
                      stringhash32(conn));
        EXPECT_TRUE(has(line)) << conn << "\n" << r.Output;
    }
    // The game flow's simulations start these activities by name.
    for (const char *activity : {"FESimActivity", "QuickGame"}) {
        std::snprintf(line, sizeof(line), "factory UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32> 0x%08X",
                      UCrc32(activity).GetValue());
        EXPECT_TRUE(has(line)) << activity << "\n" << r.Output;
    }
    for (const char *behavior :
         {"RigidBody", "SimpleRigidBody", "ChassisSimple", "ChassisHuman", "Engine", "DamageVehicle",
          "DamageRacer", "DamageCopCar", "DamagePhysics", "AIVehicleHuman"}) {
        std::snprintf(line, sizeof(line),
                      "factory UCOM::Factory<BehaviorParams const&, Behavior, UCrc32> 0x%08X",
                      UCrc32(behavior).GetValue());
        EXPECT_TRUE(has(line)) << behavior << "\n" << r.Output;
    }
    // The camera unit: the drive action by name, and the directors' subsystem.
    std::snprintf(line, sizeof(line),
                  "factory UCOM::Factory<CameraAI::Director*, CameraAI::Action, UCrc32> 0x%08X",
                  UCrc32("CDActionDrive").GetValue());
    EXPECT_TRUE(has(line)) << r.Output;
    for (const char *subsystem : {"VehicleSystem", "RigidBody", "CameraAI", "World", "SceneryModel"}) {
        std::snprintf(line, sizeof(line), "simulation subsystem %s 0x%08X", subsystem,
                      UCrc32(subsystem).GetValue());
        EXPECT_TRUE(has(line)) << subsystem << "\n" << r.Output;
    }
    // Start-up has not run: the loaders it registers are not there yet.
    EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos);
}

TEST(Program, ListsTheAINamesInTheirOrder) {
    ProgramRun r = RunProgram("--list-registrations");
    ASSERT_EQ(r.Status, 0) << r.Output;
    using namespace AIRegistration;
    const struct {
        Family family;
        const char *factory;
    } families[] = {
        {kFamilyActivity, "UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>"},
        {kFamilyAction, "UCOM::Factory<AIActionParams*, AIAction, UCrc32>"},
        {kFamilyController, "UCOM::Factory<AIVehicle*, AIVehicleController, UCrc32>"},
        {kFamilyBehavior, "UCOM::Factory<BehaviorParams const&, Behavior, UCrc32>"},
        {kFamilyControl, "UCOM::Factory<AIVehicleControlParams&, AIVehicleControl, UCrc32>"},
        {kFamilyGoal, "UCOM::Factory<ISimable*, AIGoal, UCrc32>"},
    };
    for (const auto &f : families) {
        // The family's AI names as listed (newest first), and as registered.
        std::vector<std::string> listed, expected;
        for (const std::string &l : Lines(r.Output, "Registrations: ")) {
            for (const Name &n : kNames) {
                char line[160];
                std::snprintf(line, sizeof(line), "factory %s 0x%08X", f.factory, UCrc32(n.mName).GetValue());
                if (l == line)
                    listed.push_back(n.mName);
            }
        }
        for (const Name &n : kNames)
            if (n.mFamily == f.family && IsBuilt(n.mName))
                expected.insert(expected.begin(), n.mName);
        EXPECT_FALSE(expected.empty()) << f.factory;
        EXPECT_EQ(listed, expected) << f.factory << "\n" << r.Output;
    }
}

TEST(Program, NumbersOutsideASwitchsRangeAreRefusedNamingTheSwitch) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"SkipFETrafficDensity", "nan"},
        {"SkipFETrafficDensity", "inf"},
        {"SkipFETrafficOncoming", "-inf"},
        {"SkipFETrafficOncoming", "1e40"},
        {"SkipFETrafficDensity", "1.5"},
        {"SkipFENumLaps", "0"},
        {"SkipFENumAICars", "126"},
        {"SkipFETrackNumber", "-1"},
        {"SkipFE", "2"},
        {"SkipFENumLaps", "3x"},
        {"SkipFENumLaps", "99999999999"},
        {"Tweak_PrintVehicleConstruction", "2"},
        {"Tweak_ExtraUpgradeBias", "nan"},
        {"SkipFEPlayerBluePrintType", "4"},
        {"SkipFETransmissionSetup", "-2"},
        {"frames", "-1"},
        {"frames", "nan"},
    };
    for (const auto &[name, value] : bad) {
        ProgramRun r = RunProgram("--headless --" + name + " " + value);
        EXPECT_EQ(r.Status, 1) << name << " " << value << "\n" << r.Output;
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << r.Output;
        EXPECT_NE(errors[0].find("--" + name), std::string::npos) << errors[0];
        EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos) << name << " " << value;
    }
}

namespace {

struct LogEntry {
    size_t Offset;
    int Channel;
    int Size;
    uint32_t Value;
};

std::vector<LogEntry> Entries(const std::vector<uint8_t> &log) {
    std::vector<LogEntry> out;
    for (size_t at = 0; at < log.size();) {
        int n = log[at] >> 4;
        uint32_t v = 0;
        for (int i = 0; i < n && at + 1 + static_cast<size_t>(i) < log.size(); ++i)
            v |= static_cast<uint32_t>(log[at + 1 + static_cast<size_t>(i)]) << (8 * i);
        out.push_back({at, log[at] & 15, n, v});
        at += 1 + static_cast<size_t>(n);
    }
    return out;
}

constexpr int kChecksumChannel = 4;

// Captures a direct race of 40 frames into a fresh folder.
std::string CaptureRace(const std::string &name, const std::string &disc) {
    std::string logs = MakeLogFolder(name);
    ProgramRun capture =
        RunProgram("--headless --frames 40 --SkipFE 1 --capture '" + logs + "' --disc '" + disc + "'");
    EXPECT_EQ(capture.Status, 0) << capture.Output;
    return logs;
}

} // namespace

TEST(Program, CaptureThenReplayGivesTheSameStates) {
    std::string disc = MakeDisc("ridero", StartupDisc::MakeFiles());
    std::string logs = MakeLogFolder("ridero-logs");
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
    // Every frame of the log was compared: as many as the capture ran.
    std::vector<std::string> ended =
        Lines(capture.Output, "torqueway: stopped in GAMEFLOW_STATE_RACING (loop ");
    ASSERT_EQ(ended.size(), 1u) << capture.Output;
    const int frames = std::atoi(ended[0].c_str());
    EXPECT_NE(Find(replay.Output, "ended with the log at loop " + std::to_string(frames) +
                                      "; the checksums of all " + std::to_string(frames) + " frames matched"),
              std::string::npos)
        << replay.Output;
}

// The debug race with every car driven by the computer, the player's too,
// captured and replayed: every frame's checksums match and the player's
// car, which has driven on round the circuit, ends where it ended.
TEST(Program, AComputerDrivenRaceReplaysFrameForFrame) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("ai-race-logs");
    ProgramRun capture = RunProgram("--headless --frames 1500 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                    "--SkipFENumAICars 3 --SkipFENumLaps 1 --AIControlPlayerCar 1" +
                                    kNoScreenEffects + " --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    const std::vector<std::string> ended = Lines(capture.Output, "torqueway: player 1's car at (");
    ASSERT_EQ(ended.size(), 1u) << capture.Output;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(ended[0].c_str(), "%f, %f, %f", &x, &y, &z), 3) << ended[0];
    // Off the grid (it stood at the start line, 8 m before the origin).
    EXPECT_GT(x * x + z * z, 30.0f * 30.0f) << ended[0];
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "frames matched"), std::string::npos) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "torqueway: player 1's car at ("), ended) << replay.Output;
}

// The one-lap debug race with every car driven by the computer: all four
// cars cross the finish, the results print, and the replay of its capture
// matches every frame and prints the same results.
TEST(Program, TheOneLapDebugRaceFinishesEveryCarAndReplaysWithTheSameResults) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("one-lap-race");
    ProgramRun capture =
        RunProgram("--headless --frames 3300 --SkipFE 1 --SkipFERaceID l6r_circuit "
                   "--SkipFENumAICars 3 --SkipFENumLaps 1 --AIControlPlayerCar 1 --capture '" +
                   logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    EXPECT_NE(Find(capture.Output, "1 laps, 1 player car(s), 3 AI cars"), std::string::npos)
        << capture.Output;
    const std::vector<std::string> results = Lines(capture.Output, "GRaceStatus: result ");
    ASSERT_EQ(results.size(), 4u) << capture.Output;
    float last = 0.0f;
    std::set<std::string> racers;
    for (const std::string &r : results) {
        racers.insert(r.substr(0, r.find(", ")));
        const size_t at = r.find(", crossed the finish, ");
        ASSERT_NE(at, std::string::npos) << r;
        const float t = std::strtof(r.c_str() + at + 22, nullptr);
        // One lap of about 710 m, in order of time.
        EXPECT_GT(t, 20.0f) << r;
        EXPECT_LT(t, 60.0f) << r;
        EXPECT_GE(t, last) << r;
        last = t;
    }
    EXPECT_EQ(racers.size(), 4u) << "each racer once";
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "the checksums of all 3300 frames matched"), std::string::npos)
        << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "GRaceStatus: result "), results) << replay.Output;
}

// Coarse measures of a captured frame: the share of the ground band (lower
// part) that is neither the sky's colour (the top band's commonest) nor the
// clear black, of the chased car's box (middle) that is yellow, the
// sample player car's paint, or black, and of the road just behind the car
// (low in the middle, between the minimap and the tachometer) that is
// grass green.
struct FrameLook {
    float Ground = 0.0f, Yellow = 0.0f, Black = 0.0f, Grass = 0.0f;
};

FrameLook LookAt(const Host::Display::Picture &p) {
    FrameLook look;
    const int w = static_cast<int>(p.Width), h = static_cast<int>(p.Height);
    if (w <= 0 || h <= 0)
        return look;
    auto at = [&](int x, int y) { return p.Pixels[static_cast<size_t>(y) * p.Width + x] & 0xFFFFFFu; };
    auto commonest = [&](int y0, int y1, int *count) {
        std::map<uint32_t, int> n;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x)
                n[at(x, y)] += 1;
        uint32_t best = 0;
        *count = 0;
        for (const auto &[c, k] : n)
            if (k > *count)
                best = c, *count = k;
        return best;
    };
    int count = 0;
    const uint32_t sky = commonest(h * 12 / 100, h * 20 / 100, &count);
    auto channel = [](uint32_t c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); };
    int ground = 0, band = 0;
    for (int y = h * 62 / 100; y < h * 88 / 100; ++y)
        for (int x = 0; x < w; ++x, ++band) {
            const uint32_t c = at(x, y);
            int d = 0, sum = 0;
            for (int i = 0; i < 3; ++i)
                d += std::abs(channel(c, i) - channel(sky, i)), sum += channel(c, i);
            ground += d > 30 && sum > 45;
        }
    look.Ground = static_cast<float>(ground) / static_cast<float>(band);
    int yellow = 0, black = 0, box = 0;
    for (int y = h * 38 / 100; y < h * 62 / 100; ++y)
        for (int x = w * 35 / 100; x < w * 65 / 100; ++x, ++box) {
            const uint32_t c = at(x, y);
            const int r = channel(c, 0), g = channel(c, 1), b = channel(c, 2);
            yellow += r > 100 && g > 70 && b * 10 < g * 6;
            black += r + g + b < 40;
        }
    look.Yellow = static_cast<float>(yellow) / static_cast<float>(box);
    look.Black = static_cast<float>(black) / static_cast<float>(box);
    int grass = 0, road = 0;
    for (int y = h * 82 / 100; y < h * 98 / 100; ++y)
        for (int x = w * 25 / 100; x < w * 62 / 100; ++x, ++road) {
            const uint32_t c = at(x, y);
            const int r = channel(c, 0), g = channel(c, 1), b = channel(c, 2);
            grass += g > r + 15 && g > b + 15;
        }
    look.Grass = static_cast<float>(grass) / static_cast<float>(road);
    return look;
}

// A one-lap race of the sample circuit, every 50th frame captured: round
// the lap (the start straight, the curves past it, the crossing, the back
// of the circuit) the ground covers the lower picture, the road behind the
// car is drawn over the grass under it, and the chased car shows its yellow
// paint, not black.
TEST(Program, TheCircuitRaceShowsTheGroundAndTheCarsPaintRoundTheLap) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string frames = MakeLogFolder("lap-pictures");
    ProgramRun run =
        RunProgram("--headless --frames 2500 --SkipFE 1 --SkipFERaceID l6r_circuit "
                   "--SkipFENumAICars 3 --SkipFENumLaps 1 --AIControlPlayerCar 1 --capture-every 50 "
                   "--capture-frames '" +
                   frames + "' --disc '" + disc + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(Find(run.Output, "Display: 50 frames written"), std::string::npos) << run.Output;
    auto look = [&](int frame) {
        Host::Display::Picture picture;
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", frame);
        EXPECT_TRUE(TestSupport::ReadPng(frames + name, &picture)) << name;
        return LookAt(picture);
    };
    int painted = 0, chased = 0;
    for (int frame = 400; frame <= 2500; frame += 50, ++chased) {
        const FrameLook l = look(frame);
        EXPECT_GT(l.Ground, 0.6f) << "frame " << frame << ": the ground covers too little";
        EXPECT_LT(l.Black, 0.3f) << "frame " << frame << ": the car is black";
        EXPECT_LT(l.Grass, 0.5f) << "frame " << frame << ": grass where the car drives";
        painted += l.Yellow > 0.1f;
    }
    EXPECT_GE(painted * 10, chased * 8) << painted << " of " << chased << " frames show the yellow car";
}

// Coarse measures of a frame of the whole circuit's race, in shares. The
// sky is told by its hue (pale, bluish grey), not by its commonest colour,
// which the display's plates can outnumber; concrete (kerbs, walls, the
// bridge) by its warm pale grey.
struct CircuitLook {
    float Common = 0.0f;     // the commonest colour's share of the picture
    float Ground = 0.0f;     // lower band neither sky nor black
    float RoadGrass = 0.0f;  // grass in the road just behind the car
    float Grass = 0.0f;      // grass anywhere below the horizon
    float Walls = 0.0f;      // columns where concrete stands against the sky
    float Overhead = 0.0f;   // columns where sky shows under concrete: a deck above
    float DeckSides = 0.0f;  // concrete at both sides by the horizon: on the deck
    float Paint = 0.0f;      // the player car's yellow in the car's box
    float Yellow = 0.0f;     // that yellow anywhere
    float Stripes = 0.0f;    // the hatches' red and orange anywhere
    float TailLights = 0.0f; // lit red lamps in the car's box
    float HeadLights = 0.0f; // white glare below the horizon
    float Plate = 0.0f;      // the display's dark tachometer plate
    float Blue = 0.0f;       // the loading screen's blue in the lower band
    float Missing = 0.0f;    // the missing-texture pattern's magenta
    float HatchRed = 0.0f;   // the hatches' deep red paint beside the player's car
};

CircuitLook LookAtTheCircuit(const Host::Display::Picture &p) {
    CircuitLook look;
    const int w = static_cast<int>(p.Width), h = static_cast<int>(p.Height);
    if (w <= 0 || h <= 0)
        return look;
    struct Rgb {
        int r, g, b;
    };
    auto at = [&](int x, int y) {
        const uint32_t c = p.Pixels[static_cast<size_t>(y) * p.Width + x];
        return Rgb{static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                   static_cast<int>(c >> 16 & 0xFF)};
    };
    auto sky = [](Rgb c) { return c.b > c.r + 3 && c.b >= c.g && c.r + c.g + c.b > 360 && c.b - c.r < 40; };
    auto concrete = [](Rgb c) { return c.r > 110 && c.g > 95 && c.r > c.b + 12 && c.r - c.g < 40; };
    auto grass = [](Rgb c) { return c.g > c.r + 15 && c.g > c.b + 15; };
    auto share = [&](auto test, float x0, float x1, float y0, float y1) {
        int n = 0, k = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++n)
                k += test(at(x, y)) ? 1 : 0;
        return n ? static_cast<float>(k) / static_cast<float>(n) : 0.0f;
    };
    std::map<uint32_t, int> colours;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            colours[p.Pixels[static_cast<size_t>(y) * p.Width + x] & 0xFFFFFFu] += 1;
    int commonest = 0;
    for (const auto &[c, n] : colours)
        commonest = std::max(commonest, n);
    look.Common = static_cast<float>(commonest) / static_cast<float>(((w + 1) / 2) * ((h + 1) / 2));
    look.Ground = share([&](Rgb c) { return !sky(c) && c.r + c.g + c.b > 45; }, 0.0f, 1.0f, 0.62f, 0.88f);
    look.RoadGrass = share(grass, 0.25f, 0.62f, 0.82f, 0.98f);
    look.Grass = share(grass, 0.0f, 1.0f, 0.4f, 0.8f);
    int walls = 0, overhead = 0;
    for (int x = 0; x < w; ++x) {
        bool wall = false, deck = false;
        for (int y = h * 5 / 100; y + 3 < h * 62 / 100; ++y) {
            const Rgb c = at(x, y), below = at(x, y + 1);
            wall = wall || (sky(c) && concrete(below) && concrete(at(x, y + 2)));
            deck = deck || (y < h * 45 / 100 && concrete(c) && sky(below) && sky(at(x, y + 3)));
        }
        walls += wall;
        overhead += deck;
    }
    look.Walls = static_cast<float>(walls) / static_cast<float>(w);
    look.Overhead = static_cast<float>(overhead) / static_cast<float>(w);
    look.DeckSides =
        std::min(share(concrete, 0.0f, 0.2f, 0.5f, 0.6f), share(concrete, 0.8f, 1.0f, 0.5f, 0.6f));
    auto yellow = [](Rgb c) { return c.r > 100 && c.g > 70 && c.b * 10 < c.g * 6; };
    look.Paint = share(yellow, 0.3f, 0.7f, 0.38f, 0.62f);
    look.Yellow = share(yellow, 0.0f, 1.0f, 0.0f, 1.0f);
    look.Stripes = share([](Rgb c) { return c.r > 150 && c.g < 110 && c.b < 80 && c.r > c.g + 60; }, 0.0f,
                         1.0f, 0.0f, 1.0f);
    look.TailLights = share([](Rgb c) { return c.r > 200 && c.g < 150 && c.b < 150 && c.r > c.g + 70; }, 0.3f,
                            0.7f, 0.35f, 0.65f);
    look.HeadLights =
        share([](Rgb c) { return c.r > 235 && c.g > 230 && c.b > 190; }, 0.0f, 1.0f, 0.35f, 1.0f);
    look.Plate = share([](Rgb c) { return c.r < 40 && c.g < 50 && c.b > c.r; }, 0.7f, 0.97f, 0.82f, 0.95f);
    look.Blue = share([](Rgb c) { return c.b > c.r + 25 && c.b > c.g + 10; }, 0.0f, 1.0f, 0.62f, 0.88f);
    look.Missing = share([](Rgb c) { return c.r > 200 && c.g < 60 && c.b > 200; }, 0.0f, 1.0f, 0.0f, 1.0f);
    // Round the player's car (its box and the lamps' glare left out).
    auto hatch = [](Rgb c) { return c.r >= 100 && c.r <= 235 && c.r >= 3 * c.g && c.r >= 3 * c.b; };
    const float band = share(hatch, 0.0f, 1.0f, 0.2f, 0.8f), box = share(hatch, 0.3f, 0.7f, 0.35f, 0.65f);
    look.HatchRed = (band * 0.6f - box * 0.4f * 0.3f) / (0.6f - 0.4f * 0.3f);
    return look;
}

// One lap of the whole circuit (east, north, over the bridge, the south
// straight and the west hairpin) against three computer drivers, every
// 50th frame captured. The flyby frames the grid: several cars in their
// colours, the camera outside them, a car's headlights lit. Round the lap
// the ground, the road and the grass beside it and the walls against the
// sky show in every racing frame, and the player's yellow car with its tail
// lights lit, the computer's hatches ahead in their red paint (not black
// where their skins are clear of stripes); on the start straight the bridge passes overhead, and later
// the car drives over its deck.
TEST(Program, TheWholeCircuitsRaceShowsTheRoadWallsBridgeAndCarsRoundTheLap) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string frames = MakeLogFolder("whole-circuit-pictures");
    ProgramRun run =
        RunProgram("--headless --frames 7800 --SkipFE 1 --SkipFERaceID l6r_full --SkipFENumAICars 3 "
                   "--SkipFENumLaps 1 --AIControlPlayerCar 1 --capture-every 50 --capture-frames '" +
                   frames + "' --disc '" + disc + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    // The frames cover the lap: every racer crossed the line.
    ASSERT_EQ(Lines(run.Output, "GRaceStatus: result ").size(), 4u) << run.Output;
    std::vector<std::pair<int, CircuitLook>> flyby, racing;
    for (int frame = 50; frame <= 7800; frame += 50) {
        Host::Display::Picture picture;
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", frame);
        ASSERT_TRUE(TestSupport::ReadPng(frames + name, &picture)) << name;
        const CircuitLook l = LookAtTheCircuit(picture);
        if (l.Blue > 0.5f || l.Ground < 0.3f)
            continue; // the loading screen, or black before the flyby fades in
        if (l.Plate > 0.4f)
            racing.emplace_back(frame, l);
        else if (racing.empty())
            flyby.emplace_back(frame, l);
    }
    ASSERT_GE(flyby.size(), 3u) << "the start's flyby";
    ASSERT_GE(racing.size(), 100u) << "the race's frames";

    bool grid = false, headlights = false;
    for (const auto &[frame, l] : flyby) {
        EXPECT_LT(l.Common, 0.5f) << "frame " << frame << ": the flyby shows one colour";
        EXPECT_GT(l.Yellow + l.Stripes, 0.012f) << "frame " << frame << ": the flyby sees no car";
        grid = grid || (l.Paint > 0.01f && l.Stripes > 0.003f);
        headlights = headlights || l.HeadLights > 0.01f;
    }
    EXPECT_TRUE(grid) << "no flyby frame shows the yellow car and the hatches' stripes together";
    EXPECT_TRUE(headlights) << "no flyby frame shows a car's headlights";

    int grassy = 0, walled = 0, painted = 0, lit = 0, braking = 0, below = 0, above = 0, hatches = 0;
    for (const auto &[frame, l] : racing) {
        EXPECT_GT(l.Ground, 0.6f) << "frame " << frame << ": the ground covers too little";
        EXPECT_LT(l.RoadGrass, 0.5f) << "frame " << frame << ": grass where the car drives";
        EXPECT_LT(l.Missing, 0.002f) << "frame " << frame << ": a missing texture's pattern (the minimap?)";
        grassy += l.Grass > 0.05f;
        walled += l.Walls > 0.2f;
        painted += l.Paint > 0.05f;
        lit += l.TailLights > 0.02f;
        braking += l.TailLights > 0.15f; // the brake lights' larger flares
        hatches += l.HatchRed > 0.015f;  // the hatches ahead in their paint, not black under their stripes
        if (l.Overhead > 0.4f && !below)
            below = frame;
        if (l.DeckSides > 0.7f && below && !above)
            above = frame;
    }
    const int n = static_cast<int>(racing.size());
    EXPECT_GE(grassy * 10, n * 9) << grassy << " of " << n << " frames show grass";
    EXPECT_GE(walled * 10, n * 8) << walled << " of " << n << " frames show walls against the sky";
    EXPECT_GE(painted * 10, n * 9) << painted << " of " << n << " frames show the yellow car";
    EXPECT_GE(lit * 10, n * 9) << lit << " of " << n << " frames show its tail lights";
    EXPECT_GE(braking, 3) << "the brake lights never light before a bend";
    EXPECT_GE(hatches, 3) << hatches << " racing frames show the computer's hatches in their red paint";
    EXPECT_NE(below, 0) << "no frame shows the bridge overhead";
    EXPECT_NE(above, 0) << "no frame after it shows the car on the bridge's deck";
}

// The direct race's four cars, captured with the frames they show and
// replayed drawing: the replay shows the capture's pictures, frame for
// frame, and the pictures change as the cars drive off. Over the race the
// heads-up display shows the rev bar lit and the car's icon moving on the
// minimap.
TEST(Program, AFourCarRaceReplaysToTheSamePictures) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("four-car-pictures");
    const std::string race =
        "--headless --frames 800 --SkipFE 1 --SkipFERaceID l6r_circuit --SkipFENumAICars 3 "
        "--AIControlPlayerCar 1";
    ProgramRun capture = RunProgram(race + " --capture '" + logs + "' --capture-frames '" + logs +
                                    "/captured' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    ASSERT_EQ(Lines(capture.Output, "GRaceStatus: grid ").size(), 4u) << capture.Output;
    EXPECT_EQ(Lines(capture.Output, "CarRenderConn: loaded car ").size(), 4u) << capture.Output;
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --capture-frames '" + logs +
                                   "/replayed' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "the checksums of all 800 frames matched"), std::string::npos)
        << replay.Output;
    std::set<std::vector<uint8_t>> seen;
    for (int i = 1; i <= 800; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        const std::vector<uint8_t> captured = ReadFile(logs + "/captured" + name);
        ASSERT_GT(captured.size(), 24u) << name;
        EXPECT_EQ(ReadFile(logs + "/replayed" + name), captured) << name;
        seen.insert(captured);
    }
    // The countdown's frames are alike; once the cars drive off each differs.
    EXPECT_GT(seen.size(), 50u) << "the race's pictures hardly change";

    // The display over the race: the rev bar's first segment lit (blue), the
    // car's icon (amber) inside the minimap, moving between two frames.
    struct Rgb {
        int r, g, b;
    };
    auto pixel = [](const Host::Display::Picture &p, float x, float y) {
        // Package units: 640 x 480 about the screen's centre.
        const uint32_t px = static_cast<uint32_t>((x / 640.0f + 0.5f) * static_cast<float>(p.Width));
        const uint32_t py = static_cast<uint32_t>((y / 480.0f + 0.5f) * static_cast<float>(p.Height));
        const uint32_t c = p.Pixels[size_t(py) * p.Width + px];
        return Rgb{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    };
    // Where the amber icon is on the map picture (package units), or none.
    auto icon = [&](const Host::Display::Picture &p, float &x, float &y) {
        for (float v = 112.0f; v < 230.0f; v += 1.0f)
            for (float u = -308.0f; u < -192.0f; u += 1.0f) {
                const Rgb c = pixel(p, u, v);
                if (c.r > 200 && c.g > 140 && c.g < 230 && c.b < 110) {
                    x = u, y = v;
                    return true;
                }
            }
        return false;
    };
    Host::Display::Picture early, late;
    ASSERT_TRUE(TestSupport::ReadPng(logs + "/captured/frame-00720.png", &early));
    ASSERT_TRUE(TestSupport::ReadPng(logs + "/captured/frame-00800.png", &late));
    const Rgb segment = pixel(late, 130.0f, 150.0f);
    EXPECT_GT(segment.b, 180) << "the first rev segment lit";
    EXPECT_GT(segment.b, segment.r + 60) << "the first rev segment lit";
    // The rev bar lights from its first segment up to the revs: a run of
    // lit segments (41, 4.0975 units apart from x 130.05), none lit past it,
    // the run's length following the revs as the car drives.
    auto litRun = [&](const Host::Display::Picture &p) {
        int run = 0;
        bool gap = false;
        for (int i = 0; i < 41; ++i) {
            const Rgb c = pixel(p, 130.05f + 4.0975f * static_cast<float>(i), 150.0f);
            const bool lit = std::max({c.r, c.g, c.b}) > 180;
            if (lit && gap)
                return -1;
            gap = gap || !lit;
            run += lit;
        }
        return run;
    };
    std::set<int> runs;
    for (int frame = 600; frame <= 800; frame += 20) {
        char name[48];
        std::snprintf(name, sizeof(name), "/captured/frame-%05d.png", frame);
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(logs + name, &p)) << name;
        const int run = litRun(p);
        EXPECT_GE(run, 1) << name << ": the rev bar is not lit from its first segment up";
        runs.insert(run);
    }
    EXPECT_GE(runs.size(), 2u) << "the rev bar stands still as the car drives";
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    ASSERT_TRUE(icon(early, x0, y0)) << "the car's icon on the minimap";
    ASSERT_TRUE(icon(late, x1, y1)) << "the car's icon on the minimap";
    EXPECT_GT(std::fabs(x1 - x0) + std::fabs(y1 - y0), 2.0f) << "the icon moves as the car drives";

    // After the flyby, behind the car: 3, 2 and 1 in amber on the
    // countdown's dark plate above the car, a second each.
    std::vector<std::vector<bool>> digits;
    for (const char *frame :
         {"/captured/frame-00400.png", "/captured/frame-00460.png", "/captured/frame-00500.png"}) {
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(logs + frame, &p)) << frame;
        std::vector<bool> amber;
        int dark = 0;
        for (float v = -80.0f; v < 0.0f; v += 1.0f)
            for (float u = -60.0f; u < 40.0f; u += 1.0f) {
                const Rgb c = pixel(p, u, v);
                amber.push_back(c.r > 200 && c.g > 140 && c.b < 110);
                dark += c.r < 40 && c.g < 50 && c.b > c.r;
            }
        EXPECT_GT(std::count(amber.begin(), amber.end(), true), 40) << frame << ": no digit on the plate";
        EXPECT_GT(dark, 2000) << frame << ": no countdown plate";
        digits.push_back(amber);
    }
    EXPECT_NE(digits[0], digits[1]) << "3 and 2 look the same";
    EXPECT_NE(digits[1], digits[2]) << "2 and 1 look the same";
}

// The sample circuit opened by its intro, captured and replayed drawing:
// letterboxed pictures of the starter girl (the orange sample figure ahead
// of the grid), taller as the camera pushes towards her, beside the
// subtitle screen, then the countdown; the replay shows the capture's
// pictures frame for frame.
TEST(Program, TheCircuitsIntroShowsTheStarterGirlBeforeTheCountdownAndReplays) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("intro-pictures");
    const std::string race =
        "--headless --frames 330 --SkipFE 1 --SkipFERaceID l6r_circuit_intro --SkipFENumAICars 1";
    ProgramRun capture = RunProgram(race + " --log-sound --capture '" + logs + "' --capture-frames '" + logs +
                                    "/captured' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --capture-frames '" + logs +
                                   "/replayed' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "the checksums of all 330 frames matched"), std::string::npos)
        << replay.Output;
    int first = 0, last = 0;
    bool ended = false;
    int firstSize = 0, lastSize = 0; // her pixels
    // The two cars' yellow bodies over the intro: pixel count and lowest row.
    std::vector<std::pair<int, uint32_t>> cars;
    for (int i = 1; i <= 330; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        const std::vector<uint8_t> captured = ReadFile(logs + "/captured" + name);
        ASSERT_GT(captured.size(), 24u) << name;
        EXPECT_EQ(ReadFile(logs + "/replayed" + name), captured) << name;
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(logs + "/captured" + name, &p)) << name;
        // Letterboxed: black bars above and below a picture.
        bool bars = true, picture = false;
        for (uint32_t x = 0; x < p.Width; ++x) {
            bars = bars && (p.Pixels[10 * p.Width + x] & 0xF0F0F0u) == 0;
            picture = picture || (p.Pixels[(p.Height / 2) * p.Width + x] & 0xF0F0F0u) != 0;
        }
        // The intro is the first letterboxed run (the countdown's flyby has bars too).
        if (!bars || !picture) {
            ended = ended || first != 0;
            continue;
        }
        if (ended)
            continue;
        uint32_t carBottom = 0;
        int girl = 0, car = 0;
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                // Her deep red, apart from the cars' orange and lamps.
                girl += r >= 140 && r < 176 && g >= 40 && g < 64 && b < 16;
                if (r > 150 && g * 2 > r && b * 3 < g)
                    ++car, carBottom = std::max(carBottom, y);
            }
        ASSERT_GT(girl, 20) << name << ": the starter girl is not in the intro's picture";
        if (!first)
            first = i, firstSize = girl;
        last = i, lastSize = girl;
        cars.emplace_back(car, carBottom);
    }
    EXPECT_GE(last - first, 60) << "the intro's three seconds";
    EXPECT_GT(lastSize, firstSize) << "the camera does not push towards the starter girl";
    // The cars roll up to their places towards the camera: small and high
    // early in the intro, large and low at its end.
    ASSERT_GE(cars.size(), 60u);
    const auto early = cars[cars.size() / 5], late = cars.back();
    EXPECT_GT(early.first, 200) << "no car in the intro's picture";
    EXPECT_GT(late.first, 2 * early.first) << "the cars do not come up to their places";
    EXPECT_GT(late.second, early.second + 20);
    // The race starts with both cars where the grid put them.
    const std::vector<std::string> grid = Lines(capture.Output, "GRaceStatus: grid ");
    const std::vector<std::string> back = Lines(capture.Output, "NISActivity: \"IntroSample\" hands car ");
    ASSERT_EQ(grid.size(), 2u) << capture.Output;
    ASSERT_EQ(back.size(), 2u) << capture.Output;
    for (const std::string &place : grid) {
        float gx = 0, gy = 0, gz = 0;
        ASSERT_EQ(std::sscanf(place.c_str() + place.rfind(" at ("), " at (%f, %f, %f)", &gx, &gy, &gz), 3)
            << place;
        int near = 0;
        for (const std::string &car : back) {
            float x = 0, y = 0, z = 0;
            ASSERT_EQ(std::sscanf(car.c_str() + car.rfind(" at ("), " at (%f, %f, %f)", &x, &y, &z), 3)
                << car;
            near += std::fabs(x - gx) < 0.5f && std::fabs(z - gz) < 0.5f;
        }
        EXPECT_EQ(near, 1) << place << " has no car handed back on it";
    }
    const size_t take = Find(capture.Output, "CameraAI: view 1 plays a cinematic take of 3.00 s");
    const size_t countdown = Find(capture.Output, "state 1 -> 7");
    ASSERT_NE(take, std::string::npos) << capture.Output;
    ASSERT_NE(countdown, std::string::npos) << capture.Output;
    EXPECT_LT(take, countdown) << "the countdown starts before the intro";
    // The subtitle screen stands beside the scene; this variant's language
    // (Russian) shows no subtitles.
    const size_t subtitles = Find(capture.Output, "FEng: push FESubtitler.fng (no control, 102)");
    const size_t down = Find(capture.Output, "FEng: pop FESubtitler.fng");
    ASSERT_NE(subtitles, std::string::npos) << capture.Output;
    ASSERT_NE(down, std::string::npos) << capture.Output;
    EXPECT_LT(subtitles, take);
    EXPECT_LT(down, countdown) << "the screen outlives the intro";
    EXPECT_EQ(Lines(capture.Output, "FEng: push FESubtitler.fng").size(), 1u) << capture.Output;
    EXPECT_NE(Find(capture.Output, "SUBTITLES: \"IntroSample\": no subtitles in RUSSIAN"), std::string::npos)
        << capture.Output;
    EXPECT_EQ(Find(capture.Output, "which no texture pack holds"), std::string::npos) << capture.Output;
    // The scene's event track cues the announcer while it plays: the
    // pre-race lines are scheduled between the scene's start and its end.
    const size_t cue = Find(capture.Output, "Sound: speech event Pre_");
    ASSERT_NE(cue, std::string::npos) << capture.Output;
    EXPECT_GT(cue, subtitles);
    EXPECT_LT(cue, down);
    Remove(logs);
}

// The sample drag race run by its scripts, captured and replayed: the
// replay's results are the capture's (the grid's order, kept in the log,
// included) and every frame's checksums match.
TEST(Program, TheScriptedDragRaceReplaysWithTheSameResults) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("drag-race-logs");
    ProgramRun capture =
        RunProgram("--headless --frames 1500 --SkipFE 1 --SkipFERaceID l6r_drag --SkipFENumAICars 1" +
                   kNoScreenEffects + " --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    const std::vector<std::string> results = Lines(capture.Output, "GRaceStatus: result ");
    ASSERT_EQ(results.size(), 2u) << capture.Output;
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "the checksums of all 1500 frames matched"), std::string::npos)
        << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "GRaceStatus: result "), results) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "GRaceStatus: grid "), Lines(capture.Output, "GRaceStatus: grid "));
}

// The sample drag race after its flyby: the racers stage at the line and
// the display shows only the staging meter (its bar of blue segments low in
// the middle), not the tachometer's dark panel at the lower right; after
// the start the tachometer is back.
TEST(Program, TheDragRaceStagesUnderTheStagingMeter) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string frames = MakeLogFolder("drag-staging");
    ProgramRun run =
        RunProgram("--headless --frames 600 --SkipFE 1 --SkipFERaceID l6r_drag --SkipFENumAICars 1 "
                   "--capture-every 150 --capture-frames '" +
                   frames + "' --disc '" + disc + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    struct Look {
        int Bar = 0, Panel = 0;
    };
    auto look = [&](const char *name) {
        Look l;
        Host::Display::Picture p;
        EXPECT_TRUE(TestSupport::ReadPng(frames + name, &p)) << name;
        for (uint32_t y = 0; y < p.Height; ++y)
            for (uint32_t x = 0; x < p.Width; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
                if (y >= p.Height * 76 / 100 && y < p.Height * 86 / 100 && x >= p.Width / 4 &&
                    x < p.Width * 6 / 10)
                    l.Bar += b > 180 && g > 140 && r < 150;
                if (y >= p.Height * 85 / 100 && x >= p.Width * 68 / 100)
                    l.Panel += r < 40 && g < 50 && b < 80;
            }
        return l;
    };
    const Look staging = look("/frame-00450.png"), racing = look("/frame-00600.png");
    EXPECT_GT(staging.Bar, 60) << "no staging meter while the racers stage";
    EXPECT_LT(staging.Panel, 200) << "the tachometer shows while the racers stage";
    EXPECT_EQ(racing.Bar, 0) << "the staging meter stays after the start";
    EXPECT_GT(racing.Panel, 2000) << "no tachometer after the start";
}

// The sample circuit run by its scripts with four computer-driven cars,
// captured and replayed: the racers count down and race, the route line
// comes as the scripts start the race, every car crosses the line just off
// the grid and no lap is counted there (a lap needs both checkpoints
// passed first), and the replay's frames, states, trigger entries and laps
// are the capture's.
TEST(Program, TheScriptedCircuitCountsNoLapOffTheGridAndReplays) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("circuit-race-logs");
    ProgramRun capture = RunProgram("--headless --frames 3540 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                    "--SkipFENumAICars 3 --AIControlPlayerCar 1 --log-events" +
                                    kNoScreenEffects + " --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    ASSERT_EQ(Lines(capture.Output, "GRaceStatus: grid ").size(), 4u) << capture.Output;
    EXPECT_EQ(Lines(capture.Output, "GRaceStatus: route of ").size(), 1u) << capture.Output;
    // The race's lines: the racers' states, the trigger entries with the
    // trigger each names, and the laps.
    auto raceLines = [](const std::string &output) {
        std::vector<std::string> out;
        std::string internal;
        std::istringstream lines(output);
        for (std::string l; std::getline(lines, l);) {
            if (l.rfind("Event: EGTriggerInternal ", 0) == 0 &&
                l.find("fTriggerStimulus=1") != std::string::npos)
                internal = l;
            else if (l.rfind("Event: MTriggerEnter", 0) == 0)
                out.push_back(internal);
            else if (l.rfind("Event: MNotifyLapFinished", 0) == 0 || l.rfind("GRacerInfo: racer ", 0) == 0)
                out.push_back(l);
        }
        return out;
    };
    const std::vector<std::string> race = raceLines(capture.Output);
    int countdowns = 0, starts = 0;
    std::set<std::string> overTheLine;
    bool bothCheckpoints = false, cp1 = false;
    for (const std::string &l : race) {
        countdowns += l.find("state 1 -> 7") != std::string::npos;
        starts += l.find("state 7 -> 8") != std::string::npos;
        if (l.find("fTriggerKey=0x21BB2489") != std::string::npos)
            overTheLine.insert(l.substr(0, l.find(" fTriggerStimulus")));
        cp1 = cp1 || l.find("fTriggerKey=0xB5ED612B") != std::string::npos;
        bothCheckpoints = bothCheckpoints || (cp1 && l.find("fTriggerKey=0x4A5A2706") != std::string::npos);
        if (l.rfind("Event: MNotifyLapFinished", 0) == 0) {
            EXPECT_TRUE(bothCheckpoints) << "a lap before both checkpoints were passed\n" << capture.Output;
        }
    }
    EXPECT_EQ(countdowns, 4) << capture.Output;
    EXPECT_EQ(starts, 4) << capture.Output;
    EXPECT_EQ(overTheLine.size(), 4u) << "every car crosses the line off the grid\n" << capture.Output;
    EXPECT_TRUE(Lines(capture.Output, "GHandler ").empty()) << "no script error\n" << capture.Output;
    EXPECT_TRUE(Lines(capture.Output, "Assert: ").empty()) << capture.Output;
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "' --log-events");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_NE(Find(replay.Output, "the checksums of all 3540 frames matched"), std::string::npos)
        << replay.Output;
    EXPECT_EQ(raceLines(replay.Output), race);
}

namespace {

// The frame checksums of a capture log in order, each with the main-loop
// pass it was taken in.
std::vector<std::pair<unsigned int, unsigned int>> FrameChecksums(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<unsigned int, unsigned int>> sums;
    unsigned int loop = 0;
    for (size_t at = 0; at < bytes.size();) {
        RideroBufferEntry e;
        const int n = GetEntry(&e, bytes.data() + at, static_cast<int>(bytes.size() - at));
        if (n <= 0) {
            ADD_FAILURE() << path << ": no entry at " << at;
            break;
        }
        if (e.ChannelNumber == RIDERO_CHANNEL_LOOP_COUNTER)
            loop = e.Data;
        else if (e.ChannelNumber == RIDERO_CHANNEL_CHECKSUM)
            sums.emplace_back(loop, e.Data);
        at += static_cast<size_t>(n);
    }
    return sums;
}

// Two runs of one command side by side, so that they compete for the machine.
std::pair<ProgramRun, ProgramRun> RunTwice(const std::string &first, const std::string &second) {
    auto one = std::async(std::launch::async, [&] { return RunProgram(first); });
    ProgramRun two = RunProgram(second);
    return {one.get(), two};
}

// A line with the run's own card folder ("test-saves/run-<pid>-<n>")
// named by a fixed word, as each run is given a folder of its own.
std::string WithoutRunFolder(std::string line) {
    const size_t at = line.find("test-saves/run-");
    if (at != std::string::npos) {
        const size_t end = line.find('/', at + 11);
        line.replace(at, (end == std::string::npos ? line.size() : end) - at, "test-saves/run");
    }
    return line;
}

// An output with the code-overlay pool's dump at the region's unload
// reduced to the sizes of its live blocks, in size order. Where in the pool
// each block sits is not game-visible (no code reads block addresses, and
// the pool is gone once the region has unloaded), and it follows thread
// timing: the file system frees an open's name copy on its device thread
// whenever the open finishes, so a block the main thread takes meanwhile
// may fit into the gap or not. Which blocks live there, and their sizes,
// are still compared.
std::string WithoutOverlayPlacement(const std::string &output) {
    std::istringstream in(output);
    std::string out, line;
    bool inDump = false;
    std::vector<int> sizes;
    while (std::getline(in, line)) {
        if (line == "MemoryPool: \"CodeOverlay\"") {
            inDump = true;
            sizes.clear();
        } else if (inDump && line.find("0x") != std::string::npos) {
            sizes.push_back(std::atoi(line.c_str() + line.find("0x") + 10));
            continue;
        } else if (inDump && line.find("*** FREE ") != std::string::npos) {
            continue;
        } else if (inDump && line.rfind("=====", 0) != 0 && line.rfind("AllocationNumber", 0) != 0) {
            std::sort(sizes.begin(), sizes.end());
            out += "live blocks:";
            for (int size : sizes)
                out += " " + std::to_string(size);
            out += "\n";
            inDump = false;
        }
        // The main pool's free bytes at the end follow the same thread
        // timing: whether the pool is closed is what is compared.
        if (line.rfind("torqueway: main pool ", 0) == 0 && line.find(" byte(s) free") != std::string::npos)
            line = "torqueway: main pool" + line.substr(line.find(" byte(s) free"));
        out += line + "\n";
    }
    return out;
}

// The first line where two outputs differ, with its number; empty when none.
std::string FirstDifference(const std::string &a, const std::string &b) {
    std::istringstream la(a), lb(b);
    std::string x, y;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(la, x));
        const bool moreB = static_cast<bool>(std::getline(lb, y));
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB || WithoutRunFolder(x) != WithoutRunFolder(y))
            return "line " + std::to_string(line) + ":\n  " + (moreA ? x : "(end)") + "\n  " +
                   (moreB ? y : "(end)");
    }
}

} // namespace

// The start straight's world animations in the direct race's pictures: the
// sign hanging over the road swings (its checker board, the only one above
// the horizon, changes its screen box from frame to frame while the intro's
// camera looks down the straight), and two runs give the same pictures.
TEST(Program, TheStartStraightsSignSwingsInTheSamePicturesEachRun) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string a = MakeLogFolder("world-anim-a"), b = MakeLogFolder("world-anim-b");
    const std::string race = "--headless --frames 170 --SkipFE 1 --disc '" + disc + "'";
    auto [one, two] =
        RunTwice(race + " --capture-frames '" + a + "'", race + " --capture-frames '" + b + "'");
    ASSERT_EQ(one.Status, 0) << one.Output;
    ASSERT_EQ(two.Status, 0) << two.Output;
    EXPECT_EQ(Find(one.Output, "WorldAnimLoader:"), std::string::npos) << one.Output;
    std::set<std::vector<uint32_t>> boxes;
    std::vector<int> barrelLeft;
    for (int i = 1; i <= 170; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        const std::vector<uint8_t> first = ReadFile(a + name);
        ASSERT_GT(first.size(), 24u) << name;
        EXPECT_EQ(ReadFile(b + name), first) << name;
        if (i < 130)
            continue;
        Host::Display::Picture p;
        ASSERT_TRUE(TestSupport::ReadPng(a + name, &p)) << name;
        // The light checker squares of the board (until the camera turns
        // from it) and then of the barrel: pink, in the picture's upper left.
        uint32_t x0 = p.Width, y0 = p.Height, x1 = 0, y1 = 0;
        for (uint32_t y = 0; y < p.Height / 3; ++y)
            for (uint32_t x = 0; x < p.Width / 2; ++x) {
                const uint32_t c = p.Pixels[y * p.Width + x];
                const int r = c & 255, g = (c >> 8) & 255, bl = (c >> 16) & 255;
                if (r > g + 12 && bl > g + 12 && std::abs(r - bl) < 16 && r > 100) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        if (x1 <= x0)
            continue;
        if (i < 150)
            boxes.insert({x0, y0, x1, y1});
        else
            barrelLeft.push_back(static_cast<int>(x0));
    }
    EXPECT_GT(boxes.size(), 5u) << "the sign does not move on the screen";
    // The camera turns one way about the car, so a still barrel only drifts
    // left; rolling to and fro across the view, it steps right where its
    // keys run back.
    ASSERT_GT(barrelLeft.size(), 10u) << "the barrel is not in view";
    int left = 0, right = 0;
    for (size_t k = 1; k < barrelLeft.size(); ++k) {
        left = std::max(left, barrelLeft[k - 1] - barrelLeft[k]);
        right = std::max(right, barrelLeft[k] - barrelLeft[k - 1]);
    }
    EXPECT_GT(left, 3) << "the barrel does not move on the screen";
    EXPECT_GT(right, 1) << "the barrel does not roll back along its path";
}

// Nothing measured reaches a headless run: two plain runs of the circuit
// with four computer-driven cars give the same grid, the same events with
// their fields (contacts and trigger entries among them), and, captured,
// the same checksums of every car's position in every frame.
TEST(Program, TwoHeadlessRunsOfTheCircuitGoTheSameWay) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string race =
        "--headless --frames 3600 --SkipFE 1 --SkipFERaceID l6r_circuit --SkipFENumAICars 3 "
        "--AIControlPlayerCar 1" +
        kNoScreenEffects + " --disc '" + disc + "'";
    auto [one, two] = RunTwice(race + " --log-events", race + " --log-events");
    ASSERT_EQ(one.Status, 0) << one.Output;
    ASSERT_EQ(two.Status, 0) << two.Output;
    ASSERT_EQ(Lines(one.Output, "GRaceStatus: grid ").size(), 4u) << one.Output;
    EXPECT_GE(Lines(one.Output, "Event: ESimFrameEnd").size(), 3000u);
    EXPECT_FALSE(Lines(one.Output, "Event: EGTriggerInternal").empty());
    // The race leaves nothing in the code overlay's pool (a block left there
    // would be listed with the leak).
    EXPECT_TRUE(Lines(one.Output, "CodeOverlay: ").empty()) << one.Output;
    // No sound module stops at a fault (its cars' releases among them).
    EXPECT_TRUE(Lines(one.Output, "SND: module bank ").empty()) << one.Output;
    EXPECT_EQ(FirstDifference(WithoutOverlayPlacement(one.Output), WithoutOverlayPlacement(two.Output)), "");

    const std::string logsA = MakeLogFolder("same-run-a"), logsB = MakeLogFolder("same-run-b");
    auto [a, b] = RunTwice(race + " --capture '" + logsA + "'", race + " --capture '" + logsB + "'");
    ASSERT_EQ(a.Status, 0) << a.Output;
    ASSERT_EQ(b.Status, 0) << b.Output;
    const auto sumsA = FrameChecksums(logsA + "/CaptureRidero.jlg");
    const auto sumsB = FrameChecksums(logsB + "/CaptureRidero.jlg");
    // Four per frame: the cars' positions, the screens, the seed, the pass.
    ASSERT_GE(sumsA.size(), 4u * 3600u);
    ASSERT_EQ(sumsA.size(), sumsB.size());
    for (size_t i = 0; i < sumsA.size(); ++i)
        ASSERT_EQ(sumsA[i], sumsB[i])
            << "checksum " << i % 4 + 1 << " of pass " << sumsA[i].first << " differs";
    Remove(logsA);
    Remove(logsB);
}

// The sample circuit run by its scripts with four computer-driven cars,
// the player's too, over two laps: all four finish and the results print in
// the order of their times. The race ends as the player's racer finishes (no
// human is still racing then): every racer ranked before the player has
// crossed the line after two laps, and any behind it gets a finish
// extrapolated from its part of the race, never ahead of the player.
TEST(Program, TheScriptedCircuitsComputerDriversFinishTwoLapsAndTheResultsPrint) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r = RunProgram("--headless --frames 7200 --SkipFE 1 --SkipFERaceID l6r_circuit "
                              "--SkipFENumAICars 3 --AIControlPlayerCar 1" +
                              kNoScreenEffects + " --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    // The grid names the racers; the player's racer has no opponent record.
    std::map<std::string, int> racers;
    std::string player;
    for (const std::string &l : Lines(r.Output, "GRaceStatus: grid ")) {
        const size_t q = l.find('"'), e = l.find('"', q + 1);
        ASSERT_NE(e, std::string::npos) << l;
        const std::string name = l.substr(q + 1, e - q - 1);
        racers[name] = std::atoi(l.c_str() + l.find("racer ") + 6);
        if (l.find("(opponent 0)") != std::string::npos)
            player = name;
    }
    ASSERT_EQ(racers.size(), 4u) << r.Output;
    ASSERT_FALSE(player.empty()) << r.Output;
    const std::vector<std::string> results = Lines(r.Output, "GRaceStatus: result ");
    ASSERT_EQ(results.size(), 4u) << "the race finished and its results printed\n" << r.Output;
    std::set<std::string> named;
    bool playerSeen = false;
    float last = 0.0f;
    for (size_t i = 0; i < results.size(); ++i) {
        const std::string &l = results[i];
        EXPECT_EQ(std::atoi(l.c_str()), static_cast<int>(i) + 1) << l;
        const size_t q = l.find('"'), e = l.find('"', q + 1);
        ASSERT_NE(e, std::string::npos) << l;
        const std::string name = l.substr(q + 1, e - q - 1);
        EXPECT_EQ(racers.count(name), 1u) << l;
        named.insert(name);
        const std::string crossedText = "\", crossed the finish, ";
        const size_t finished = l.find(crossedText);
        ASSERT_NE(finished, std::string::npos) << l << "\n" << r.Output;
        const float t = static_cast<float>(std::atof(l.c_str() + finished + crossedText.size()));
        // Two laps of 1714 m: no car covers them in under 40 s, and none here needs 2 minutes.
        EXPECT_GT(t, 40.0f) << l;
        EXPECT_LT(t, 120.0f) << l;
        EXPECT_GE(t, last) << "the results come in the order of the finish\n" << r.Output;
        last = t;
        // The player and everyone ahead of it crossed the line before the results.
        const std::string state =
            "GRacerInfo: racer " + std::to_string(racers[name]) + " \"" + name + "\" state 8 -> 9";
        const size_t crossed = r.Output.find(state), printed = r.Output.find("GRaceStatus: result ");
        if (!playerSeen) {
            EXPECT_LT(crossed, printed) << state << "\n" << r.Output;
        }
        EXPECT_EQ(Lines(r.Output, state).size(), 1u) << state << "\n" << r.Output;
        playerSeen = playerSeen || name == player;
    }
    EXPECT_EQ(named.size(), 4u) << r.Output;
    EXPECT_TRUE(playerSeen) << r.Output;
    EXPECT_TRUE(Lines(r.Output, "GHandler ").empty()) << "no script error\n" << r.Output;
    EXPECT_TRUE(Lines(r.Output, "Assert: ").empty()) << r.Output;
}

// The dyno switch goes into the log with the others: the replay, given no
// switches, runs the programme again and prints the same figures.
TEST(Program, ADynoRunReplaysFromItsLogWithTheSameFigures) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("dyno-logs");
    ProgramRun capture =
        RunProgram("--headless --frames 2000 --SkipFE 1 --SkipFEPlayerCar kestrel --Tweak_RunDyno 1" +
                   kNoScreenEffects + " --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    const std::vector<std::string> dyno = Lines(capture.Output, "Dyno: ");
    ASSERT_EQ(dyno.size(), 1u) << capture.Output;
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "Dyno: "), dyno);
}

// A performance target on the command line reaches the player's car: a car
// matched to its high-end level measures apart from the car left alone, and
// "none" leaves it alone. Matched to its stock level it is a blend of the
// car's stored extremes; the car left alone carries what its ride wrote
// (every tuning slider at its position 0, whose torque shear moves the
// torque curve a little), so the two differ.
TEST(Program, APerformanceTargetFromTheCommandLineMatchesThePlayersCar) {
    const std::string disc = BuildDir() + "/disc.iso";
    auto dyno = [&](const std::string &target) {
        ProgramRun r =
            RunProgram("--headless --frames 2000 --SkipFE 1 --SkipFEPlayerCar vantor --Tweak_RunDyno 1" +
                       kNoScreenEffects + target + " --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << r.Output;
        const std::vector<std::string> lines = Lines(r.Output, "Dyno: ");
        return lines.empty() ? std::string() : lines[0];
    };
    const std::string alone = dyno("");
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(dyno(" --SkipFEPlayerPerformance -1"), alone);
    const std::string stock = dyno(" --SkipFEPlayerPerformance 0");
    const std::string highend = dyno(" --SkipFEPlayerPerformance 1.5");
    ASSERT_FALSE(stock.empty());
    ASSERT_FALSE(highend.empty());
    EXPECT_NE(stock, alone);
    EXPECT_NE(highend, alone);
    EXPECT_NE(highend, stock);
}

TEST(Program, AReplayThatDiffersFromItsLogNamesTheLoopAndExits3) {
    std::string disc = MakeDisc("differs", StartupDisc::MakeFiles());
    std::string logs = CaptureRace("differs-logs", disc);
    std::vector<uint8_t> log = ReadFile(logs + "/ReplayRidero.jlg");
    // The fourth checksum of a frame is its loop counter: change the one of loop 20.
    bool changed = false;
    int seen = 0;
    for (const LogEntry &e : Entries(log)) {
        if (e.Channel != kChecksumChannel || ++seen % 4 != 0 || e.Value != 20)
            continue;
        log[e.Offset + 1] ^= 0x40;
        changed = true;
        break;
    }
    ASSERT_TRUE(changed);
    WriteFile(logs + "/ReplayRidero.jlg", log);
    ProgramRun r = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 3) << r.Output;
    EXPECT_NE(
        Find(r.Output, "differs at loop 20: checksum 4 is 0x0014, the log has 0x0054 (20 frames matched"),
        std::string::npos)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "frames matched\n"), std::string::npos);
}

TEST(Program, ALogCutAtAnEntryEndsTheReplayWithoutAFalseReport) {
    std::string disc = MakeDisc("cutlog", StartupDisc::MakeFiles());
    std::string logs = CaptureRace("cutlog-logs", disc);
    const std::vector<uint8_t> log = ReadFile(logs + "/ReplayRidero.jlg");
    // Cut in the middle of the checksums of loop 10: after its second one.
    size_t cut = 0;
    int seen = 0;
    for (const LogEntry &e : Entries(log))
        if (e.Channel == kChecksumChannel && ++seen == 10 * 4 + 2) {
            cut = e.Offset + 1 + static_cast<size_t>(e.Size);
            break;
        }
    ASSERT_GT(cut, 0u);
    WriteFile(logs + "/ReplayRidero.jlg",
              std::vector<uint8_t>(log.begin(), log.begin() + static_cast<long>(cut)));
    ProgramRun r = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "ended with the log at loop 10; the checksums of all 10 frames matched"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "differs"), std::string::npos) << r.Output;

    // Cut inside an entry, the log is refused before start-up.
    WriteFile(logs + "/ReplayRidero.jlg",
              std::vector<uint8_t>(log.begin(), log.begin() + static_cast<long>(cut) + 2));
    ProgramRun inside = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    EXPECT_EQ(inside.Status, 1) << inside.Output;
    EXPECT_NE(Find(inside.Output, "offset " + std::to_string(cut)), std::string::npos) << inside.Output;
}

TEST(Program, EmptyHeaderlessAndDamagedReplayLogsAreRefused) {
    std::string disc = MakeDisc("badlog", StartupDisc::MakeFiles());
    std::string logs = MakeLogFolder("badlog-logs");
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> bad = {
        {{}, "the log is empty"},
        {{0x23, 0x34, 0x12, 0x4A, 5, 0, 0, 0}, "does not begin with the build-type string"},
        {{0x1E, 0x08, 0x4E, 1, 2, 3, 4}, "does not begin with the build-type string"},
        {{0x23, 0x34, 0x12, 0xF1}, "offset 3"},
    };
    for (const auto &[bytes, problem] : bad) {
        WriteFile(logs + "/ReplayRidero.jlg", bytes);
        ProgramRun r = RunProgram("--headless --frames 5 --replay '" + logs + "' --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 1) << problem << "\n" << r.Output;
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << r.Output;
        EXPECT_NE(errors[0].find("ReplayRidero.jlg"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(problem), std::string::npos) << errors[0];
        EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos);
    }
}

TEST(Program, ACaptureThatWouldOverwriteTheReplayedLogIsRefusedBeforeAnythingIsWritten) {
    std::string disc = MakeDisc("overwrite", StartupDisc::MakeFiles());
    std::string logs = CaptureRace("overwrite-logs", disc);
    std::remove((logs + "/CaptureRidero.jlg").c_str());
    const std::vector<uint8_t> log = ReadFile(logs + "/ReplayRidero.jlg");
    // The same folder, by its name and through a link; and another folder
    // whose log files are links to the replayed one.
    std::string linked = TestPath("overwrite-link");
    std::string other = MakeLogFolder("overwrite-other");
    Remove(linked);
    char real[4096];
    ASSERT_NE(realpath(logs.c_str(), real), nullptr);
    const std::string target = real;
    ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
    ASSERT_EQ(symlink((target + "/ReplayRidero.jlg").c_str(), (other + "/CaptureRidero.jlg").c_str()), 0);
    for (const std::string &capture : {logs, linked, other}) {
        ProgramRun r = RunProgram("--headless --replay '" + logs + "' --capture '" + capture + "' --disc '" +
                                  disc + "'");
        EXPECT_EQ(r.Status, 1) << capture << "\n" << r.Output;
        std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << r.Output;
        EXPECT_NE(errors[0].find("would write over the log being replayed"), std::string::npos) << errors[0];
        EXPECT_EQ(ReadFile(logs + "/ReplayRidero.jlg"), log) << capture;
        struct stat st;
        EXPECT_NE(stat((logs + "/CaptureRidero.jlg").c_str(), &st), 0) << capture;
        EXPECT_EQ(Find(r.Output, "Startup: "), std::string::npos);
    }
    // A capture into a folder of its own is taken, and the replay still
    // reads its own log to the end.
    std::string fresh = MakeLogFolder("overwrite-fresh");
    ProgramRun both =
        RunProgram("--headless --replay '" + logs + "' --capture '" + fresh + "' --disc '" + disc + "'");
    EXPECT_EQ(both.Status, 0) << both.Output;
    EXPECT_NE(Find(both.Output, "overwrite-logs/ReplayRidero.jlg\" ended with the log"), std::string::npos)
        << both.Output;
    EXPECT_EQ(ReadFile(logs + "/ReplayRidero.jlg"), log);
    EXPECT_FALSE(ReadFile(fresh + "/ReplayRidero.jlg").empty());
}

// A capture folder that does not exist is made, with its parents; one that
// cannot be made stops start-up with a message.
TEST(Program, ACaptureFolderIsMadeWithItsParents) {
    std::string root = MakeLogFolder("capture-made");
    std::string nested = root + "/one/two";
    ProgramRun r = RunProgram("--headless --frames 5 --capture '" + nested + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_FALSE(ReadFile(nested + "/CaptureRidero.jlg").empty());
    EXPECT_FALSE(ReadFile(nested + "/ReplayRidero.jlg").empty());
    std::string file = root + "/plain";
    std::string touch = "touch '" + file + "'";
    ASSERT_EQ(std::system(touch.c_str()), 0);
    ProgramRun bad = RunProgram("--headless --frames 5 --capture '" + file + "/below'");
    EXPECT_EQ(bad.Status, 1) << bad.Output;
    std::vector<std::string> errors = Lines(bad.Output, "torqueway: ERROR: ");
    ASSERT_EQ(errors.size(), 1u) << bad.Output;
    EXPECT_NE(errors[0].find("the folder cannot be made"), std::string::npos) << errors[0];
}

namespace {

// Starts the program with its output going to a file, sends `signo` once it
// is in the front end and returns how it ended.
ProgramRun RunAndSignal(const std::vector<std::string> &args, int signo, const std::string &outputFile) {
    std::vector<std::string> all = {BuildDir() + "/torqueway"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    ProgramRun r{-1, ""};
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    auto start = std::chrono::steady_clock::now();
    std::string text;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::ifstream in(outputFile);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (text.find("GameFlow: GAMEFLOW_STATE_IN_FRONTEND") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, signo);
    int status = 0;
    auto sent = std::chrono::steady_clock::now();
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - sent > std::chrono::seconds(30)) {
            kill(pid, SIGKILL); // the signal did not end it
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(outputFile);
    r.Output.assign(std::istreambuf_iterator<char>(in), {});
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(Program, SignalsEndAHeadlessRunCleanlyWithACompleteLog) {
    std::string disc = MakeDisc("signals", StartupDisc::MakeFiles());
    for (auto [signo, status] : {std::pair<int, int>{SIGINT, 130}, std::pair<int, int>{SIGTERM, 143}}) {
        std::string logs = MakeLogFolder("signal-logs");
        // No frame limit: only the signal ends it.
        ProgramRun r = RunAndSignal({"--headless", "--frames", "0", "--capture", logs, "--disc", disc}, signo,
                                    TestPath("signal-output.txt"));
        EXPECT_EQ(r.Status, status) << r.Output;
        const char *name = signo == SIGINT ? "SIGINT" : "SIGTERM";
        EXPECT_NE(Find(r.Output, std::string("torqueway: stopped by ") + name), std::string::npos)
            << r.Output;
        // The log ends with the last whole frame and replays to its end.
        ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
        EXPECT_EQ(replay.Status, 0) << replay.Output;
        EXPECT_NE(Find(replay.Output, "ended with the log at loop"), std::string::npos) << replay.Output;
        EXPECT_EQ(Find(replay.Output, "differs"), std::string::npos) << replay.Output;
    }
}

TEST(Program, TheSampleDiscsRenderDataReachesItsLoaders) {
    // No card: a boot's card flow would hold the run. The loading screen's
    // pictures go once the boot's black screen is up.
    ProgramRun r = RunProgram("--headless --frames 30 --log-chunks --IsMemcardEnabled 0");
    ASSERT_EQ(r.Status, 0) << r.Output;
    // One texture for each of the pack's lines.
    const char *source = std::getenv("TW_SOURCE_DIR");
    std::ifstream list(std::string(source ? source : ".") + "/data/render/GLOBALA.textures");
    ASSERT_TRUE(list.good());
    int textures = 0;
    for (std::string line; std::getline(list, line);)
        textures += line.rfind("texture ", 0) == 0;
    EXPECT_GT(textures, 20);
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded texture pack \"GLOBAL_TEXTURES\" (" +
                                  std::to_string(textures) + " textures")
                  .size(),
              1u)
        << r.Output;
    // One solid for each mesh of the solid list.
    std::ifstream solids(std::string(source ? source : ".") + "/data/render/GLOBALA.solids");
    ASSERT_TRUE(solids.good());
    int meshes = 0;
    for (std::string line; std::getline(solids, line);)
        meshes += line.rfind("mesh ", 0) == 0;
    EXPECT_GE(meshes, 5);
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded solid list \"GLOBAL\\GLOBALA.BUN\" (" +
                                  std::to_string(meshes) + " solids, 0 of them invalid)")
                  .size(),
              1u)
        << r.Output;
    // The loading screen's own pictures come and go with it.
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded texture pack \"LOADING_TEXTURES\" (3 textures").size(), 1u)
        << r.Output;
    EXPECT_EQ(Lines(r.Output, "Lumivex: unloaded texture pack \"LOADING_TEXTURES\"").size(), 1u) << r.Output;
    // The licence plates' bundles load at start-up too.
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded solid list \"CARS\\PLATES\\GEOMETRY.BIN\"").size(), 1u)
        << r.Output;
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded texture pack \"PLATES\"").size(), 1u) << r.Output;
    // The front end's region brings its sky dome.
    EXPECT_EQ(
        Lines(r.Output, "Lumivex: loaded solid list \"TRACKS\\L6R_FE.BUN\" (1 solids, 0 of them invalid)")
            .size(),
        1u)
        << r.Output;
    // The front end's bundle brings the menus' pictures.
    EXPECT_EQ(Lines(r.Output, "Lumivex: loaded texture pack \"FRONTB1_TEXTURES\"").size(), 1u) << r.Output;
    // The garage's environment map follows; nothing of it was refused.
    EXPECT_EQ(Lines(r.Output, "Lumivex: front-end environment map").size(), 1u) << r.Output;
    EXPECT_EQ(Lines(r.Output, "Lumivex: ").size(), 9u) << r.Output;
}

TEST(Program, TheDirectRaceLoadsInStagesWithThePlayersCarAndItsReplayMatches) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string logs = MakeLogFolder("vehicle-logs");
    ProgramRun capture = RunProgram("--headless --frames 600 --SkipFE 1 --SkipFEPlayerCar vantor" +
                                    kNoScreenEffects + " --capture '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(capture.Status, 0) << capture.Output;
    // The track loads, then the race's stages in order, then the simulation
    // runs; the car stands on the track's ground.
    const std::vector<std::string> race = {"RACESTATE_LOADING_WORLD",
                                           "RACESTATE_LOADING_PLAYERS",
                                           "player 1's car \"vantor\" at (0.00, 1.00, 0.00)",
                                           "RACESTATE_LOADING_PLAYER_AUDIO",
                                           "RACESTATE_LOADING_PLAYER_MODELS",
                                           "RACESTATE_LOADING_ACTIVITIES",
                                           "RACESTATE_LOADING_HUD",
                                           "RACESTATE_LOADING_UI",
                                           "RACESTATE_LOADING_OPPONENT_AUDIO",
                                           "RACESTATE_LOADING_OPPONENT_MODELS",
                                           "RACESTATE_LOADING_WAIT_FOR_USER_INPUT",
                                           "RACESTATE_LOADING_NIS",
                                           "RACESTATE_READY",
                                           "1 car(s) at the start",
                                           "simulation active"};
    EXPECT_EQ(Lines(capture.Output, "QuickGame: "), race) << capture.Output;
    // Under gravity the car comes down onto the ground and stays on it.
    const std::vector<std::string> ends = Lines(capture.Output, "torqueway: player 1's car at ");
    ASSERT_EQ(ends.size(), 1u) << capture.Output;
    float x = 9, y = 9, z = 9;
    ASSERT_EQ(std::sscanf(ends[0].c_str(), "(%f, %f, %f)", &x, &y, &z), 3) << ends[0];
    EXPECT_LT(y, 0.9f) << "it came down";
    EXPECT_GT(y, -0.3f) << "onto the ground, not through it";
    EXPECT_NEAR(x, 0.0f, 0.05f);
    const size_t track = Find(capture.Output, "GameFlow: GAMEFLOW_STATE_LOADING_TRACK");
    const size_t first = Find(capture.Output, "QuickGame: RACESTATE_LOADING_WORLD");
    const size_t racing = Find(capture.Output, "GameFlow: GAMEFLOW_STATE_RACING");
    EXPECT_LT(track, first);
    EXPECT_LT(Find(capture.Output, "QuickGame: simulation active"), racing);
    ProgramRun replay = RunProgram("--headless --replay '" + logs + "' --disc '" + disc + "'");
    ASSERT_EQ(replay.Status, 0) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "QuickGame: "), race) << replay.Output;
    EXPECT_EQ(Lines(replay.Output, "torqueway: player 1's car at "), ends) << "the same place";
    EXPECT_NE(Find(replay.Output, "frames matched"), std::string::npos) << replay.Output;
}

// The smallest script pool the program takes, and the state changes and
// results of the world activity and the drag race in it and in the
// default pool: restores change nothing a run shows.
TEST(Program, TheSampleScriptsRunTheSameInTheSmallestScriptPoolAsInTheDefault) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string reserve = " --ScriptPoolResetReserve 8192";
    ProgramRun refused =
        RunProgram("--headless --frames 2 --ScriptPoolSize 16384" + reserve + " --disc '" + disc + "'");
    ASSERT_EQ(refused.Status, 1) << refused.Output;
    const std::vector<std::string> error = Lines(refused.Output, "torqueway: ERROR: ");
    ASSERT_EQ(error.size(), 1u) << refused.Output;
    const size_t at = error[0].find("needs at least ");
    ASSERT_NE(at, std::string::npos) << error[0];
    const unsigned smallest = static_cast<unsigned>(std::stoul(error[0].substr(at + 15)));
    struct Seen {
        std::vector<std::string> States, Results;
        unsigned Restores = 0, Pool = 0;
    };
    auto run = [&](const std::string &what, const std::string &pool) {
        ProgramRun r =
            RunProgram(what + " --log-events" + pool + kNoScreenEffects + " --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 0) << r.Output;
        EXPECT_EQ(Find(r.Output, "script error"), std::string::npos) << r.Output;
        Seen seen;
        seen.States = Lines(r.Output, "Event: EChangeState ");
        seen.Results = Lines(r.Output, "GRaceStatus: result ");
        const std::vector<std::string> restores = Lines(r.Output, "LuaRuntime: ");
        EXPECT_EQ(restores.size(), 1u) << r.Output;
        if (!restores.empty()) {
            EXPECT_EQ(std::sscanf(restores[0].c_str(), "%u heap restore(s) in a pool of %u bytes",
                                  &seen.Restores, &seen.Pool),
                      2)
                << restores[0];
        }
        return seen;
    };
    const std::string small = " --ScriptPoolSize " + std::to_string(smallest) + reserve;
    const std::string roam = "--headless --frames 1200 --SkipFE 1 --DebugStartWorldActivities 1";
    const Seen roamSmall = run(roam, small), roamDefault = run(roam, "");
    EXPECT_EQ(roamSmall.Pool, smallest);
    EXPECT_GT(roamSmall.Restores, 0u) << "the pool is small enough to be restored";
    // The world activity goes back and forth between its two states.
    EXPECT_GE(roamDefault.States.size(), 8u);
    EXPECT_EQ(roamSmall.States, roamDefault.States);
    const std::string drag =
        "--headless --frames 1400 --SkipFE 1 --SkipFERaceID l6r_drag --SkipFENumAICars 1";
    const Seen dragSmall = run(drag, small), dragDefault = run(drag, "");
    EXPECT_GT(dragSmall.Restores, 0u);
    EXPECT_EQ(dragDefault.Results.size(), 2u);
    EXPECT_EQ(dragSmall.Results, dragDefault.Results);
    EXPECT_EQ(dragSmall.States, dragDefault.States);
}

TEST(Program, AScriptPoolTooSmallForTheBoundGameIsRefusedAtStartUp) {
    const std::string disc = BuildDir() + "/disc.iso";
    struct Case {
        const char *pool, *reserve;
    };
    for (Case c : {Case{"32768", "8192"}, Case{"65536", "8192"}, Case{"81920", "40960"}}) {
        ProgramRun r = RunProgram(std::string("--headless --frames 30 --SkipFE 1 --ScriptPoolSize ") +
                                  c.pool + " --ScriptPoolResetReserve " + c.reserve + kNoScreenEffects +
                                  " --disc '" + disc + "'");
        EXPECT_EQ(r.Status, 1) << c.pool << "\n" << r.Output;
        const std::vector<std::string> errors = Lines(r.Output, "torqueway: ERROR: ");
        ASSERT_EQ(errors.size(), 1u) << r.Output;
        unsigned pool = 0, reserve = 0, need = 0;
        ASSERT_EQ(std::sscanf(errors[0].c_str(),
                              "--ScriptPoolSize %u cannot hold the bound script state with "
                              "--ScriptPoolResetReserve %u: the pool needs at least %u bytes",
                              &pool, &reserve, &need),
                  3)
            << errors[0];
        EXPECT_EQ(std::to_string(pool), c.pool);
        EXPECT_EQ(std::to_string(reserve), c.reserve);
        EXPECT_GT(need, pool);
        EXPECT_EQ(Find(r.Output, "GAMEFLOW_STATE_RACING"), std::string::npos) << "refused before the race";
        // The size asked for is taken.
        ProgramRun enough = RunProgram("--headless --frames 30 --SkipFE 1 --ScriptPoolSize " +
                                       std::to_string(need) + " --ScriptPoolResetReserve " + c.reserve +
                                       kNoScreenEffects + " --disc '" + disc + "'");
        EXPECT_EQ(enough.Status, 0) << need << "\n" << enough.Output;
    }
}

TEST(Program, TheSampleWorldActivityPostsATimerByNameAndItsHandlerReadsTheName) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r =
        RunProgram("--headless --frames 120 --SkipFE 1 --DebugStartWorldActivities 1 --log-events" +
                   kNoScreenEffects + " --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    // The post is queued, then its handler's print follows the flush.
    const size_t printed = Find(r.Output, "Event: EDebugPrint fDebugMsg=\"sample\"");
    ASSERT_NE(printed, std::string::npos) << r.Output;
    const size_t posted = r.Output.rfind("Event: MNotifyTimer", printed);
    ASSERT_NE(posted, std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "script error"), std::string::npos) << r.Output;
}

TEST(Program, APlayerCarThatNamesNothingIsNamedAndTheRaceRunsWithout) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r =
        RunProgram("--headless --frames 200 --SkipFE 1 --SkipFEPlayerCar nosuchcar --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Lines(r.Output, "QuickGame: no car "), std::vector<std::string>{"\"nosuchcar\" for player 1"})
        << r.Output;
    EXPECT_NE(Find(r.Output, "QuickGame: 0 car(s) at the start"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "QuickGame: simulation active"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING"), std::string::npos) << r.Output;
}

// The kestrel names a default preset ride of its own, which it is built as.
TEST(Program, APresetRideOrACarBodyOfTheSampleDiscGivesThePlayerACar) {
    const std::string disc = BuildDir() + "/disc.iso";
    for (const std::string name : {"vantor_drift", "vantor_grip_highend", "kestrel"}) {
        ProgramRun r = RunProgram("--headless --frames 100 --SkipFE 1 --SkipFEPlayerCar " + name +
                                  " --disc '" + disc + "'");
        ASSERT_EQ(r.Status, 0) << r.Output;
        // On the sample track's ground.
        EXPECT_NE(Find(r.Output, "QuickGame: player 1's car \"" + name + "\" at (0.00, 1.00, 0.00)"),
                  std::string::npos)
            << r.Output;
        EXPECT_NE(Find(r.Output, "QuickGame: 1 car(s) at the start"), std::string::npos) << r.Output;
    }
}

// The dyno lines of a run: the nine figures of each results message.
std::vector<std::vector<float>> DynoLines(const std::string &output) {
    std::vector<std::vector<float>> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Dyno: ", 0) != 0)
            continue;
        std::vector<float> f(9, -1.0f);
        const int n = std::sscanf(line.c_str(),
                                  "Dyno: top speed %f mph, 0-60 mph %f s, 0-100 mph %f s, 60-0 mph %f m, "
                                  "100-0 mph %f s, 70-150 mph %f s, 60 ft %f s, quarter mile %f s at %f mph",
                                  &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
        EXPECT_EQ(n, 9) << line;
        lines.push_back(f);
    }
    return lines;
}

// carperf's figure of one column for one car of the disc.
float CarperfFigure(const std::string &disc, const std::string &car, const std::string &column) {
    FILE *p = popen(("'" + BuildDir() + "/carperf' '" + disc + "' " + car + " 2>&1").c_str(), "r");
    if (!p)
        return -1.0f;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    std::istringstream in(out);
    std::string header, row, cell;
    std::getline(in, header);
    while (std::getline(in, row) && row.rfind(car + ",", 0) != 0) {
    }
    std::istringstream h(header), r(row);
    while (std::getline(h, cell, ',')) {
        std::string value;
        if (!std::getline(r, value, ','))
            break;
        if (cell == column)
            return std::strtof(value.c_str(), nullptr);
    }
    return -1.0f;
}

// The dyno switch on the player's car of a direct race: the whole programme
// of a sample car within 40 s of play, the same figures every run.
TEST(Program, TheDynoSwitchPrintsThePlayerCarsFiguresTheSameEveryRun) {
    const std::string disc = BuildDir() + "/disc.iso";
    for (const std::string car : {"vantor", "kestrel"}) {
        const std::string args = "--headless --SkipFE 1 --SkipFEPlayerCar " + car +
                                 " --Tweak_RunDyno 1 --frames 2400" + kNoScreenEffects + " --disc '" + disc +
                                 "'";
        ProgramRun first = RunProgram(args), second = RunProgram(args);
        ASSERT_EQ(first.Status, 0) << first.Output;
        const std::vector<std::vector<float>> lines = DynoLines(first.Output);
        // One report: the run that the race's end cuts short sends nothing.
        ASSERT_EQ(lines.size(), 1u) << first.Output;
        EXPECT_EQ(lines, DynoLines(second.Output)) << car;
        const std::vector<float> &f = lines[0];
        EXPECT_GT(f[0], 100.0f) << car << ": top speed";
        EXPECT_GT(f[1], f[6]) << car << ": 0-60 mph after the first 60 ft";
        EXPECT_GT(f[2], f[1]) << car << ": 0-100 mph after 0-60 mph";
        EXPECT_GT(f[3], 10.0f) << car << ": 60-0 mph distance";
        EXPECT_GT(f[4], 0.0f) << car << ": 100-0 mph";
        EXPECT_EQ(f[5], 50.0f) << car << ": 150 mph is out of reach";
        EXPECT_GT(f[7], f[1]) << car << ": the quarter mile";
        EXPECT_GT(f[8], 60.0f) << car << ": speed at the quarter mile";
        const float top = CarperfFigure(disc, car, "TOPSPEED");
        const float sixty = CarperfFigure(disc, car, "TIME_0_TO_60_MPH");
        ASSERT_GT(top, 0.0f);
        ASSERT_GT(sixty, 0.0f);
        // The car on the dyno and carperf's point-mass estimate of it agree
        // within 15 % either way on its 0-60 mph time and its top speed.
        EXPECT_LE(f[0], 1.15f * top) << car << ": top speed against carperf's " << top;
        EXPECT_GE(f[0], 0.85f * top) << car << ": top speed against carperf's " << top;
        EXPECT_LE(f[1], 1.15f * sixty) << car << ": 0-60 mph against carperf's " << sixty;
        EXPECT_GE(f[1], 0.85f * sixty) << car << ": 0-60 mph against carperf's " << sixty;
    }
}

TEST(Program, TextSwitchesRefuseNamesTooLongForThem) {
    const std::string disc = BuildDir() + "/disc.iso";
    ProgramRun r = RunProgram("--headless --frames 5 --SkipFEPlayerCar " + std::string(64, 'x') +
                              " --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(Find(r.Output, "--SkipFEPlayerCar: the name is longer than 63 characters"), std::string::npos)
        << r.Output;
}

namespace {

// A race run headless writes a picture for every frame, the race's among
// them; with no world or cars built yet they are the cleared screen.
TEST(Program, RacingFramesAreCaptured) {
    std::string disc = MakeDisc("race-frames", StartupDisc::MakeFiles());
    std::string dir = BuildDir() + "/test-discs/race-frames-out";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    ProgramRun r =
        RunProgram("--headless --frames 40 --SkipFE 1 --capture-frames '" + dir + "' --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_RACING"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "Display: 40 frames written"), std::string::npos) << r.Output;
    const std::vector<uint8_t> first = ReadFile(dir + "/frame-00001.png");
    ASSERT_GT(first.size(), 24u);
    for (int i = 2; i <= 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
        EXPECT_EQ(ReadFile(dir + name), first) << name;
    }
}

} // namespace

namespace {

std::string ReadText(const std::string &path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The start-up prints the command line the program was given.
TEST(Program, TheStartupPrintsItsCommandLine) {
    const std::vector<std::string> args = {"--headless", "--frames", "2", "--disc", BuildDir() + "/disc.iso"};
    std::string line;
    for (const std::string &a : args)
        line += " '" + a + "'";
    ProgramRun r = RunProgram(line);
    ASSERT_EQ(r.Status, 0) << r.Output;
    // The program's own name comes first.
    EXPECT_NE(Find(r.Output, "main() argc = " + std::to_string(args.size() + 1) + "\n"), std::string::npos)
        << r.Output;
    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_NE(Find(r.Output, "    " + std::to_string(i + 1) + " : '" + args[i] + "'\n"),
                  std::string::npos)
            << r.Output;
}

// --capture-frames makes its folder and the folder's parents.
TEST(Program, AFrameFolderIsMadeWithItsParents) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string top = TestPath("frames-parents");
    Remove(top);
    const std::string dir = top + "/a/b";
    ProgramRun r = RunProgram("--headless --frames 3 --capture-frames '" + dir + "' --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "Display: 3 frames written"), std::string::npos) << r.Output;
    EXPECT_GT(ReadFile(dir + "/frame-00003.png").size(), 24u);
    // Drawn: a run that writes its frames draws their pixels.
    EXPECT_EQ(Find(r.Output, "the GS draws no pixels"), std::string::npos) << r.Output;
}

// What the game sees of a run, apart from its pixels: the event log and the
// values it read back from the hardware (TW_HW_READS).
struct Seen {
    ProgramRun Run;
    std::vector<std::string> Events;
    std::string Reads;
};

Seen RunSeeing(const std::string &args, const std::string &reads) {
    std::remove(reads.c_str());
    Seen s{RunProgram(args + " --log-events", "TW_HW_READS='" + reads + "' "), {}, {}};
    s.Events = Lines(s.Run.Output, "Event: ");
    s.Reads = ReadText(reads);
    return s;
}

// A headless run that writes no frames draws no pixels and gives the game
// what a run that draws them does: the four-car race captured drawing
// replays without pixels with every frame's checksums matching, and a front
// end captured without pixels replays drawing; the events and every value
// read back from the hardware are the same bits. Without pixels no
// primitive is set up and no strip program runs.
TEST(Program, ARunWithoutPixelsGivesTheGameWhatARunWithThemDoes) {
    const std::string disc = BuildDir() + "/disc.iso";
    const struct {
        const char *Name, *Args;
        bool CaptureDraws;
    } runs[] = {
        {"race",
         " --SkipFE 1 --SkipFERaceID l6r_circuit --SkipFENumAICars 3 --AIControlPlayerCar 1 --frames 240",
         true},
        {"frontend", " --frames 150", false},
    };
    for (const auto &run : runs) {
        const std::string logs = MakeLogFolder(std::string("pixels-") + run.Name);
        const std::string frames = logs + "/frames", drawn = " --capture-frames '" + frames + "'";
        const std::string base = "--headless --disc '" + disc + "'";
        const Seen captured = RunSeeing(base + run.Args + " --capture '" + logs + "'" +
                                            (run.CaptureDraws ? drawn : std::string()),
                                        logs + "/captured.reads");
        ASSERT_EQ(captured.Run.Status, 0) << captured.Run.Output;
        const Seen replayed =
            RunSeeing(base + " --replay '" + logs + "'" + (run.CaptureDraws ? std::string() : drawn),
                      logs + "/replayed.reads");
        EXPECT_EQ(replayed.Run.Status, 0) << run.Name << ": the replay differs\n" << replayed.Run.Output;
        const Seen &pixels = run.CaptureDraws ? captured : replayed;
        const Seen &none = run.CaptureDraws ? replayed : captured;
        EXPECT_EQ(Find(pixels.Run.Output, "the GS draws no pixels"), std::string::npos) << run.Name;
        EXPECT_NE(Find(none.Run.Output, "the GS draws no pixels"), std::string::npos) << run.Name;
        EXPECT_EQ(Find(none.Run.Output, "primitives draw their pixels from here on"), std::string::npos)
            << run.Name << ": a readback needed pixels\n"
            << none.Run.Output;
        EXPECT_GT(ReadFile(frames + "/frame-00100.png").size(), 24u) << run.Name;
        const std::string said = "torqueway: the GS set up ";
        EXPECT_EQ(Lines(none.Run.Output, said),
                  std::vector<std::string>{"0 primitive(s), the VU1 ran 0 strip program(s)"})
            << run.Name;
        unsigned long long primitives = 0, strips = 0;
        const std::vector<std::string> drawnWork = Lines(pixels.Run.Output, said);
        ASSERT_EQ(drawnWork.size(), 1u) << run.Name;
        EXPECT_EQ(std::sscanf(drawnWork[0].c_str(), "%llu primitive(s), the VU1 ran %llu strip", &primitives,
                              &strips),
                  2)
            << drawnWork[0];
        EXPECT_GT(primitives, 10000u) << run.Name;
        if (run.CaptureDraws) {
            EXPECT_GT(strips, 1000u) << run.Name;
        }
        ASSERT_FALSE(captured.Events.empty()) << run.Name;
        EXPECT_EQ(captured.Events, replayed.Events) << run.Name;
        // The frame display's fields and interrupts read their registers.
        EXPECT_GT(std::count(captured.Reads.begin(), captured.Reads.end(), '\n'), 200) << run.Name;
        EXPECT_EQ(captured.Reads, replayed.Reads) << run.Name;
    }
}

// The GS's drawing workers draw the pictures one thread draws, bit for bit:
// the four-car race with its particles and screen treatment, and the front
// end, each captured at once with one worker and with four; every frame's
// file is the same bytes, and the frames change as the run goes (else the
// comparison would hold little).
TEST(Program, DrawingWorkersCaptureTheFramesOneThreadDraws) {
    const std::string disc = BuildDir() + "/disc.iso";
    const struct {
        const char *Name, *Args;
        int Frames, Changes;
    } runs[] = {
        // The in-game load reads the three speech files and the six car-effect
        // banks too, a frame or so each.
        {"race", " --SkipFE 1 --SkipFERaceID l6r_circuit --SkipFENumAICars 3 --AIControlPlayerCar 1", 280,
         80},
        {"frontend", "", 120, 5},
    };
    for (const auto &run : runs) {
        const std::string one = MakeLogFolder(std::string("workers-1-") + run.Name);
        const std::string four = MakeLogFolder(std::string("workers-4-") + run.Name);
        const std::string args =
            "--headless --frames " + std::to_string(run.Frames) + run.Args + " --disc '" + disc + "'";
        auto first = std::async(std::launch::async, [&] {
            return RunProgram(args + " --capture-frames '" + one + "'", "TW_GS_THREADS=1 ");
        });
        const ProgramRun b = RunProgram(args + " --capture-frames '" + four + "'", "TW_GS_THREADS=4 ");
        const ProgramRun a = first.get();
        ASSERT_EQ(a.Status, 0) << a.Output;
        ASSERT_EQ(b.Status, 0) << b.Output;
        const std::string written = "Display: " + std::to_string(run.Frames) + " frames written";
        ASSERT_NE(Find(a.Output, written), std::string::npos) << a.Output;
        ASSERT_NE(Find(b.Output, written), std::string::npos) << b.Output;
        std::vector<uint8_t> previous;
        int changes = 0;
        for (int i = 1; i <= run.Frames; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%05d.png", i);
            const std::vector<uint8_t> single = ReadFile(one + name);
            ASSERT_GT(single.size(), 24u) << run.Name << name;
            ASSERT_TRUE(ReadFile(four + name) == single) << run.Name << name << " differs with four workers";
            changes += single != previous;
            previous = single;
        }
        EXPECT_GE(changes, run.Changes) << run.Name;
        Remove(one);
        Remove(four);
    }
}

// The README's example commands run as they are written, one after another
// (the capture before its replay), on a machine without a display; their
// folders lie under the test's own, which none of them has made yet.
TEST(Program, TheReadmesExamplesRunAsWritten) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string readme = ReadText(std::string(source) + "/README.md");
    ASSERT_FALSE(readme.empty());
    const std::string scratch = TestPath("readme");
    Remove(scratch);
    auto replace = [](std::string s, const std::string &from, const std::string &to) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    std::istringstream in(readme);
    std::string line;
    int ran = 0;
    while (std::getline(in, line)) {
        const std::string prefix = "    ./build/release/";
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string command = line.substr(4);
        const size_t comment = command.find("  #");
        const std::string said = comment == std::string::npos ? "" : command.substr(comment);
        command = command.substr(0, command.find_last_not_of(' ', comment) + 1);
        command = replace(command, "/tmp/", scratch + "/tmp/");
        command = replace(command, "./build/release/", BuildDir() + "/");
        command = replace(command, " build/release/", " " + BuildDir() + "/");
        const std::string cards = FreshCardFolder();
        const std::string shell =
            "cd '" + std::string(source) +
            "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME='" + cards + "' " +
            kExampleKill + command + " 2>&1";
        FILE *p = popen(shell.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            output.append(buf, n);
        const int status = pclose(p);
        Remove(cards);
        ++ran;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line << "\n" << output;
        EXPECT_EQ(Find(output, "ERROR"), std::string::npos) << line << "\n" << output;
        // A stream's sections are drawn without their collision: no loader
        // is handed what the viewer has no world for.
        if (command.find("lumiview") != std::string::npos && command.find("--stream") != std::string::npos) {
            EXPECT_EQ(Find(output, "refused"), std::string::npos) << line << "\n" << output;
        }
        if (said.find("\"Dyno:\"") != std::string::npos) {
            EXPECT_EQ(Lines(output, "Dyno: ").size(), 1u) << line << "\n" << output;
        }
        if (said.find("PNG") != std::string::npos) {
            EXPECT_GT(ReadFile(replace(command.substr(command.rfind(' ') + 1), "'", "")).size(), 24u) << line;
        }
    }
    EXPECT_GE(ran, 3) << "the README's examples were not found";
}

// The longer examples of docs/ are not run; each switch they give the game
// must still be one it takes.
TEST(Program, TheDocsExamplesGiveOnlySwitchesTheGameTakes) {
    const char *source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const ProgramRun help = RunProgram("--help");
    ASSERT_EQ(help.Status, 0) << help.Output;
    std::set<std::string> known;
    std::istringstream listed(help.Output);
    for (std::string line; std::getline(listed, line);) {
        const size_t at = line.find("--");
        if (at != std::string::npos && line.find_first_not_of(' ') == at) {
            const size_t end = line.find_first_of(" =", at);
            known.insert(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
    }
    ASSERT_GT(known.count("--SkipFE"), 0u) << help.Output;
    int checked = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(source) + "/docs")) {
        if (entry.path().extension() != ".md")
            continue;
        std::istringstream in(ReadText(entry.path().string()));
        for (std::string line; std::getline(in, line);) {
            const std::string prefix = "    ./build/release/torqueway ";
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string command = line.substr(prefix.size());
            command = command.substr(0, command.find("  #"));
            std::istringstream words(command);
            for (std::string word; words >> word;) {
                if (word.compare(0, 2, "--") == 0) {
                    EXPECT_GT(known.count(word), 0u) << entry.path().filename() << ": " << word << "\n"
                                                     << line;
                }
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no torqueway example under docs/";
}

} // namespace

namespace {
// The text of a label in a language source of data/languages.
std::string SourceText(const std::string &file, const std::string &label) {
    const char *src = std::getenv("TW_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : "../..") + "/data/languages/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, label.size() + 3, label + " = ") == 0)
            return line.substr(label.size() + 3);
    return "";
}

// The offset of the first chunk of an identifier at the top of a file.
size_t ChunkAt(const std::vector<uint8_t> &file, uint32_t id) {
    for (size_t at = 0; at + 8 <= file.size();) {
        uint32_t chunk, size;
        std::memcpy(&chunk, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 4);
        if (chunk == id)
            return at;
        at += 8 + size;
    }
    return file.size();
}
} // namespace

TEST(Program, StartUpLoadsTheLanguagesTextsAndARaceSwapsInItsOwn) {
    const std::string marker = SourceText("RUSSIAN_GLOBAL.txt", "DEBUG_UNLOCALIZED");
    ASSERT_FALSE(marker.empty());
    ProgramRun fe = RunProgram("--headless --frames 60 --log-chunks");
    ASSERT_EQ(fe.Status, 0) << fe.Output;
    EXPECT_EQ(Lines(fe.Output, "Localize: RUSSIAN; a missing text shows \"" + marker + "\"").size(), 1u)
        << fe.Output;
    for (const std::string &taken : {
             std::string("\"LANGUAGES\\RUSSIAN_GLOBAL.BIN\": loaded the character histogram"),
             std::string("\"LANGUAGES\\RUSSIAN_GLOBAL.BIN\": loaded table \"GLOBAL\""),
             std::string("\"LANGUAGES\\RUSSIAN_FRONTEND.BIN\": loaded table \"FRONTEND\""),
         })
        EXPECT_EQ(LinesNaming(fe.Output, taken).size(), 1u) << taken << "\n" << fe.Output;
    for (const char *file : {"ENGLISH_GLOBAL", "ENGLISH_FRONTEND", "ENGLISH_INGAME"})
        EXPECT_EQ(Find(fe.Output, file), std::string::npos) << "only the build's language loads";
    EXPECT_EQ(Find(fe.Output, "ERROR"), std::string::npos) << fe.Output;

    ProgramRun race = RunProgram("--headless --frames 60 --log-chunks --SkipFE 1" + kNoScreenEffects);
    ASSERT_EQ(race.Status, 0) << race.Output;
    const std::string &o = race.Output;
    const size_t ingame = Find(o, "\"LANGUAGES\\RUSSIAN_INGAME.BIN\": loaded table \"INGAME\"");
    ASSERT_NE(ingame, std::string::npos) << o;
    EXPECT_LT(Find(o, "GameFlow: GAMEFLOW_STATE_LOADING_REGION"), ingame);
    EXPECT_LT(ingame, Find(o, "GameFlow: GAMEFLOW_STATE_RACING"));
    const size_t dropped = Find(o, "\"LANGUAGES\\RUSSIAN_INGAME.BIN\": unloaded table \"INGAME\"");
    EXPECT_LT(Find(o, "GameFlow: GAMEFLOW_STATE_UNLOADING_REGION"), dropped);
    const size_t frontend = Find(o, "\"LANGUAGES\\RUSSIAN_FRONTEND.BIN\": loaded table \"FRONTEND\"");
    EXPECT_LT(dropped, frontend);
    EXPECT_LT(Find(o, "GameFlow: GAMEFLOW_STATE_LOADING_FRONTEND"), frontend);
    EXPECT_EQ(LinesNaming(o, "RUSSIAN_FRONTEND.BIN\": loaded table").size(), 1u)
        << "no front end before the race";
    EXPECT_EQ(Find(o, "ERROR"), std::string::npos) << o;
}

TEST(Program, StartUpMakesTheFrontEndRendererAndTheFontsTheirTexturesStream) {
    ProgramRun fe = RunProgram("--headless --frames 60 --log-chunks");
    ASSERT_EQ(fe.Status, 0) << fe.Output;
    EXPECT_EQ(
        Lines(fe.Output, "FEngRender: 350 render contexts, 384 render objects and 840 polys in their pools")
            .size(),
        1u)
        << fe.Output;
    // Five fonts from the global bundle, their textures not yet in.
    EXPECT_EQ(LinesNaming(fe.Output, "LoaderFEngFont: font ").size(), 5u) << fe.Output;
    EXPECT_EQ(LinesNaming(fe.Output, "not loaded yet").size(), 5u) << fe.Output;
    // The global and front-end font groups stream from the language texture
    // pack; the in-game one waits for a race.
    for (const char *hash : {"0x94AF4029", "0x2AB5F1C2", "0x2BD9F6BD", "0x94C02EF1"})
        EXPECT_EQ(LinesNaming(fe.Output, std::string(hash) + ", ").size(), 1u) << hash << "\n" << fe.Output;
    // The car parts' textures stream with the cars that use them, not with
    // the global data: here with the garage's car behind the main menu.
    const size_t shared = LinesNaming(fe.Output, "from \"CARS\\").size();
    EXPECT_GT(shared, 0u) << fe.Output;
    EXPECT_EQ(LinesNaming(fe.Output, "TextureStreaming: streamed ").size(), 5u + shared)
        << fe.Output; // and the car-select map
    EXPECT_EQ(Find(fe.Output, "0xEA23AE36, "), std::string::npos) << fe.Output;
    EXPECT_EQ(Find(fe.Output, "refused"), std::string::npos) << fe.Output;
    ProgramRun race = RunProgram("--headless --frames 60 --log-chunks --SkipFE 1" + kNoScreenEffects);
    ASSERT_EQ(race.Status, 0) << race.Output;
    EXPECT_EQ(LinesNaming(race.Output, "0xEA23AE36, ").size(), 1u) << race.Output;
}

TEST(Program, ADamagedOrMissingLanguageFileIsReportedAndTheGameGoesOn) {
    // A text table claiming more records than its chunk holds.
    StartupDisc::Files damaged = StartupDisc::MakeFiles();
    std::vector<uint8_t> &global = damaged["LANGUAGES/RUSSIAN_GLOBAL.BIN"];
    const size_t text = ChunkAt(global, 0x39000);
    ASSERT_LT(text + 12, global.size());
    Put32(global, text + 8, 0x00100000);
    ProgramRun r = RunProgram("--headless --frames 30 --disc '" + MakeDisc("language", damaged) + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(LinesNaming(r.Output,
                          "\"LANGUAGES\\RUSSIAN_GLOBAL.BIN\": language table \"GLOBAL\" refused: its "
                          "1048576 records")
                  .size(),
              1u)
        << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << r.Output;
    // Without the file: one message naming it.
    StartupDisc::Files missing = StartupDisc::MakeFiles();
    ASSERT_EQ(missing.erase("LANGUAGES/RUSSIAN_GLOBAL.BIN"), 1u);
    r = RunProgram("--headless --frames 30 --disc '" + MakeDisc("language", missing) + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(LinesNaming(r.Output, "LANGUAGES\\RUSSIAN_GLOBAL.BIN").size(), 1u) << r.Output;
    EXPECT_EQ(Find(r.Output, "torqueway: ERROR"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"), std::string::npos) << r.Output;
}

// The direct race loads under the plain loading screen, which goes when the
// race is loaded; the way back to the front end has a tip screen of its own.
TEST(Program, ADirectRaceLoadsUnderThePlainLoadingScreen) {
    ProgramRun r = RunProgram("--headless --frames 120 --SkipFE 1");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const size_t region = Find(r.Output, "GAMEFLOW_STATE_LOADING_REGION");
    const size_t push = Find(r.Output, "FEng: push Loading.fng");
    const size_t track = Find(r.Output, "GAMEFLOW_STATE_LOADING_TRACK");
    const size_t racing = Find(r.Output, "GAMEFLOW_STATE_RACING");
    const size_t pop = Find(r.Output, "FEng: pop Loading.fng");
    ASSERT_NE(push, std::string::npos) << r.Output;
    ASSERT_NE(pop, std::string::npos) << r.Output;
    EXPECT_LT(region, push) << r.Output;
    EXPECT_LT(push, track) << r.Output;
    EXPECT_LT(racing, pop) << r.Output;
    // No tip on the way in; the way back leads to a front end that was not
    // entered at its first boot (a direct start opens it at the main menu),
    // so it loads under a tip.
    const size_t back = Find(r.Output, "GAMEFLOW_STATE_UNLOADING_REGION");
    ASSERT_NE(back, std::string::npos) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEng: push Loading_").size(), 1u) << r.Output;
    EXPECT_GT(Find(r.Output, "FEng: push Loading_Tips.fng"), back) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEng: push Loading.fng").size(),
              Lines(r.Output, "FEng: pop Loading.fng").size())
        << r.Output;
}

// The sample disc's interface packages reach the package manager from
// their bundles: the gradient, the disc-error screen, the two banners, the
// shared library, the loading screens, the black screen, the
// controller-unplugged error, the autosave icon and the compressed shared
// dialog and on-screen keyboard from the global bundle, the compressed main menu and hub map, the
// garage, the race-day map, the not-eligible screen, the statistics table, the tutorial's screens, the
// race-day settings and preview, the compressed controller options, the display settings, the
// customise flow's menu and part list, the tuning sliders, the dyno, photo mode, the sculpt screen,
// the blueprint summary, the paint screen and the vinyl transform, choice and layer screens from the
// front end's.
TEST(Program, TheSampleInterfacePackagesGetTheirRecords) {
    ProgramRun fe = RunProgram("--headless --frames 30 --log-chunks");
    ASSERT_EQ(fe.Status, 0) << fe.Output;
    EXPECT_EQ(Lines(fe.Output, "LoaderFEngPackage: record for plain package").size(), 49u) << fe.Output;
    for (const char *row : {"(FEICEGradient.fng)",
                            "(FERaceDayHubMap.fng)",
                            "(FEHubNotEligible.fng)",
                            "(FECustomizationMenu.fng)",
                            "(FeCustomizePart_LIST.fng)",
                            "(DiscError.fng)",
                            "(Qiv_Tunq.fng)",
                            "(FeChyron.fng)",
                            "(no screen row)",
                            "(Loading.fng)",
                            "(Loading_Tips.fng)",
                            "(Loading_Controller.fng)",
                            "(FeBlackScreen.fng)",
                            "(ControllerUnplugged.fng)",
                            "(FEAnyMovie.fng)",
                            "(FESubtitler.fng)",
                            "(FeGarageMain.fng)",
                            "(FePCOptions.fng)",
                            "(FeEventRecords.fng)",
                            "(Tutorial_Intro.fng)",
                            "(Tutorial_Try.fng)",
                            "(TutorialEndstate.fng)",
                            "(FE_RaceDayEventSettings_New.fng)",
                            "(FE_ShareRaceDayPreview.fng)",
                            "(Splash.fng)",
                            "(Car_Select.fng)",
                            "(FePressStart.fng)",
                            "(FE_RaceDayCreation.fng)",
                            "(FE_RaceDayDefineEvents_NEW.fng)",
                            "(FECareerOverview.fng)",
                            "(FEMarkerManagement.fng)",
                            "(FEKingFlow.fng)",
                            "(FEKingFlowRewards.fng)",
                            "(FEJukebox.fng)",
                            "(Credits.fng)",
                            "(FE_CodeEntry.fng)",
                            "(FeCustomization_TUNING.fng)",
                            "(FEDyno.fng)",
                            "(FePhotoMode.fng)",
                            "(FE_Autosculpt.fng)",
                            "(FeBlueprint_Summary.fng)",
                            "(FECarsBlueprints.fng)",
                            "(FECarLot.fng)",
                            "(FE_ModeSelect.fng)",
                            "(FePaint.fng)",
                            "(FeVinylModify.fng)",
                            "(FeVinylSelect.fng)",
                            "(FeVinylsLayerList.fng)"})
        EXPECT_EQ(LinesNaming(fe.Output, row).size(), 1u) << row << fe.Output;
    for (const char *row : {"0xBADF298D (FeMainMenu.fng)", "0x3CFADA0D (FeControllerConfig.fng)",
                            "0x83123EF0 (FEHubMap.fng)", "0x16AE66A8 (LS_LangSelect.fng)"})
        EXPECT_EQ(
            Lines(fe.Output, std::string("LoaderFEngPackage: record for compressed package ") + row).size(),
            1u)
            << row << fe.Output;
    EXPECT_LT(Find(fe.Output, "loading \"GLOBAL\\GLOBALA.BUN\""), Find(fe.Output, "(DiscError.fng)"))
        << fe.Output;
    EXPECT_LT(Find(fe.Output, "FRONTB1.BUN"), Find(fe.Output, "(FeMainMenu.fng)")) << fe.Output;
    for (const char *row : {"(FeDialog.fng)", "(Keyboard.fng)"}) {
        EXPECT_EQ(LinesNaming(fe.Output, row).size(), 1u) << row << fe.Output;
        EXPECT_LT(Find(fe.Output, "loading \"GLOBAL\\GLOBALA.BUN\""), Find(fe.Output, row)) << fe.Output;
    }
}

// The front end runs on the sample disc: the loading screen over its load,
// the gradient screen, then the main menu flow's menu, each push printed
// once, and the menu drawn with its rows, highlight and preview.
TEST(Program, TheFrontEndPushesTheGradientThenTheMainMenuAndDrawsIt) {
    const std::string disc = BuildDir() + "/disc.iso";
    const std::string frames = BuildDir() + "/test-discs/frontend-frames";
    ASSERT_EQ(std::system(("rm -rf '" + frames + "'").c_str()), 0);
    // Past the boot flow (its splash waits for Start) and with no card: the
    // menu is up in time.
    ProgramRun r = RunProgram("--headless --frames 90 --log-chunks --IsMemcardEnabled 0 --SkipFEBootFlow 1 "
                              "--capture-frames '" +
                              frames + "' --disc '" + disc + "'");
    ASSERT_EQ(r.Status, 0) << r.Output;
    const std::vector<std::string> pushes = Lines(r.Output, "FEng: push ");
    ASSERT_EQ(pushes.size(), 5u) << r.Output;
    const char *order[] = {"Loading.fng", "FEICEGradient.fng", "QIV_TUNQ.fng", "FeGarageMain.fng",
                           "FeMainMenu.fng"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(pushes[i].find(order[i]), std::string::npos) << pushes[i];
    // The screens with control are the gradient and the menu; the others are
    // overlays that take none.
    std::vector<std::string> controlling;
    for (const std::string &line : pushes)
        if (line.find("(no control") == std::string::npos)
            controlling.push_back(line);
    EXPECT_EQ(controlling, (std::vector<std::string>{"FEICEGradient.fng", "FeMainMenu.fng"})) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEng: push QIV_TUNQ.fng (no control, 104)").size(), 1u) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEng: push FeGarageMain.fng (no control, 100)").size(), 1u) << r.Output;
    // The flows: the root goes to the gradient, then the main menu.
    EXPECT_EQ(Lines(r.Output, "FEFlow: flow 0 "),
              (std::vector<std::string>{"state 0 -> 21", "state 21 -> 3"}))
        << r.Output;
    // The loading screen is up before the front end's first bundle is read
    // and goes once the front end is in, as its menu comes (past the boot
    // flow the menu's push comes first).
    const size_t push = Find(r.Output, "FEng: push Loading.fng");
    const size_t pop = Find(r.Output, "FEng: pop Loading.fng");
    ASSERT_NE(pop, std::string::npos) << r.Output;
    EXPECT_EQ(Lines(r.Output, "FEng: pop Loading.fng").size(), 1u) << r.Output;
    EXPECT_LT(push, Find(r.Output, "FRONTB1.BUN")) << r.Output;
    EXPECT_LT(Find(r.Output, "GAMEFLOW_STATE_IN_FRONTEND"), pop) << r.Output;
    EXPECT_LT(Find(r.Output, "FEng: push FeMainMenu.fng"), pop) << r.Output;
    // Drawn in every frame of the load: once the loading pictures are in,
    // each frame shows the loading backdrop (blue at the bottom-left corner)
    // until the front end is up; it never comes back.
    auto backdrop = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", frame);
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, (frames + name).c_str()))
            return -1;
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
        const size_t at = (static_cast<size_t>(image.height - 8) * image.width + 8) * 3;
        png_image_free(&image);
        return ok && rgb[at + 2] > rgb[at] + 30 ? 1 : 0;
    };
    int shownFrom = 0, shownTo = 0;
    for (int f = 1; f <= 90; ++f) {
        const int b = backdrop(f);
        ASSERT_GE(b, 0) << f;
        if (b && !shownFrom)
            shownFrom = f;
        if (b)
            shownTo = f;
    }
    ASSERT_GT(shownFrom, 0) << "no frame shows the loading screen";
    EXPECT_LE(shownFrom, 4);
    EXPECT_LT(shownTo, 90);
    for (int f = shownFrom; f <= shownTo; ++f)
        EXPECT_EQ(backdrop(f), 1) << "frame " << f << " lacks the loading screen";
    // The first frame is the cleared one; by the last the menu's title is drawn.
    const std::vector<uint8_t> first = ReadFile(frames + "/frame-00001.png");
    const std::vector<uint8_t> last = ReadFile(frames + "/frame-00090.png");
    ASSERT_GT(first.size(), 24u);
    ASSERT_GT(last.size(), 24u);
    EXPECT_NE(first, last);
    // Colours at fixed points of the last frame. The menu's rows stand 30
    // units apart from -110 over the garage's stage: the main root's four
    // plates stand out from the gaps between them and there is no fifth
    // row; the highlight bar stands at the left of the first plate only; the
    // preview column holds light text; the garage's floor band lies across
    // the bottom.
    Host::Display::Picture picture;
    ASSERT_TRUE(TestSupport::ReadPng(frames + "/frame-00090.png", &picture));
    ASSERT_GT(picture.Width, 0u);
    auto at = [&](float x, float y) {
        // Package units: 640 x 480 about the screen's centre.
        const uint32_t px = static_cast<uint32_t>((x / 640.0f + 0.5f) * static_cast<float>(picture.Width));
        const uint32_t py = static_cast<uint32_t>((y / 480.0f + 0.5f) * static_cast<float>(picture.Height));
        return picture.Pixels[size_t(py) * picture.Width + px] & 0xFFFFFFu;
    };
    auto apart = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d += std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
        return d;
    };
    auto row = [](int n) { return -110.0f + 30.0f * static_cast<float>(n - 1); };
    for (int n = 1; n <= 4; ++n)
        for (float x : {-225.0f, -60.0f})
            EXPECT_GT(apart(at(x, row(n)), at(x, row(n) + 15.0f)), 14) << "row " << n << " at " << x;
    EXPECT_LT(apart(at(-60.0f, row(5)), at(-60.0f, row(5) + 15.0f)), 24) << "no fifth row";
    EXPECT_LT(apart(at(-280.0f, row(1)), at(-280.0f, row(1) + 15.0f)), 24) << "beside the rows";
    EXPECT_GT(apart(at(-248.0f, row(1)), at(-236.0f, row(1))), 40) << "the bar on the first row";
    for (int n = 2; n <= 4; ++n)
        EXPECT_LT(apart(at(-248.0f, row(n)), at(-236.0f, row(n))), 16) << "no bar on row " << n;
    int preview = 0;
    for (float x = 60.0f; x < 260.0f; x += 2.0f)
        for (float y = row(1) - 10.0f; y < row(1) + 10.0f; y += 2.0f)
            preview += (at(x, y) & 0xFF) > 150;
    EXPECT_GT(preview, 10) << "the first row's preview";
    EXPECT_LT(apart(at(0.0f, 220.0f), at(-300.0f, 220.0f)), 16) << "one floor colour";
    ASSERT_EQ(std::system(("rm -rf '" + frames + "'").c_str()), 0);
}

namespace {

TEST(Program, StartUpMountsTheMemoryCardsOfTheSaveFolder) {
    char name[] = "/tmp/tw-saves-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string saves = name, disc = BuildDir() + "/disc.iso";
    ProgramRun r = RunProgram("--headless --frames 2 --save-dir '" + saves + "/new' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "Memory card 1: " + saves + "/new/card1, formatted,"), std::string::npos)
        << r.Output;
    EXPECT_NE(Find(r.Output, "Memory card 2: no card"), std::string::npos) << r.Output;
    EXPECT_NE(Find(r.Output, "IOP module MCSERV.IRX"), std::string::npos) << r.Output;

    // A damaged card only empties its slot; the run goes on.
    {
        FILE *f = std::fopen((saves + "/new/card2").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a card", f);
        std::fclose(f);
    }
    r = RunProgram("--headless --frames 2 --save-dir '" + saves + "/new' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "Memory card 2: card file \"" + saves + "/new/card2\" refused"),
              std::string::npos)
        << r.Output;

    // A folder that cannot be one stops start-up.
    r = RunProgram("--headless --frames 2 --save-dir '" + saves + "/new/card2' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(Find(r.Output, "save folder \"" + saves + "/new/card2\""), std::string::npos) << r.Output;
    std::string cmd = "rm -rf '" + saves + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Program, TheBootAsksBeforeItMakesAProfileAndADirectRaceLeavesTheCard) {
    char name[] = "/tmp/tw-saves-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string saves = name, disc = BuildDir() + "/disc.iso";
    const std::string cards = " --IsMemcardEnabled 1 --save-dir '" + saves + "' --disc '" + disc + "'";
    // A direct race, past the boot flow, to its results (the frame limit
    // ends the run while they wait for the player): the card is neither read
    // nor written.
    ProgramRun r =
        RunProgram("--headless --SkipFE 1 --SkipFERaceID l6r_drag --SkipFENumAICars 1 --frames 1500 "
                   "--EnableDepthIntoAlpha 0" +
                   cards);
    EXPECT_EQ(r.Status, 0) << r.Output;
    ASSERT_NE(Find(r.Output, "GRaceStatus: result 1:"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "Memcard: "), std::string::npos) << r.Output;

    // A boot on the empty card: the boot check's message, then the movies
    // and the splash, which waits for Start before the auto-load. A run
    // without a player ends at its frame limit on the splash with nothing
    // read or written; the next boot does the same. (The auto-load's
    // question and a boot that loads the card's saves are run by the pad
    // runs, whose pad presses Start and answers the questions.)
    for (int boot = 0; boot < 2; ++boot) {
        r = RunProgram("--headless --frames 400" + cards);
        EXPECT_EQ(r.Status, 0) << r.Output;
        // The card's message without buttons only.
        const std::vector<std::string> dialogs = Lines(r.Output, "FEDialog: ");
        ASSERT_EQ(dialogs.size(), 1u) << r.Output;
        EXPECT_EQ(dialogs[0].substr(dialogs[0].size() - 3), " []") << dialogs[0];
        EXPECT_EQ(Lines(r.Output, "FEng: push Splash.fng").size(), 1u) << r.Output;
        EXPECT_EQ(Find(r.Output, "Memcard: saved"), std::string::npos) << r.Output;
        EXPECT_EQ(Find(r.Output, "Memcard: loaded"), std::string::npos) << r.Output;
        EXPECT_NE(Find(r.Output, "Memory card 1: 0 saves listed by the card layer"), std::string::npos)
            << r.Output;
    }

    // Cards switched off: the boot neither reads nor writes them.
    r = RunProgram("--headless --frames 120 --IsMemcardEnabled 0 --save-dir '" + saves + "' --disc '" + disc +
                   "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_EQ(Find(r.Output, "Memcard: loaded"), std::string::npos) << r.Output;
    EXPECT_EQ(Find(r.Output, "Memcard: saved"), std::string::npos) << r.Output;
    std::string cmd = "rm -rf '" + saves + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// A card call of this process, answered at once: its result.
int CardCall(int started) {
    int cmd = 0, result = 0;
    return started == 0 && sceMcSync(1, &cmd, &result) == 1 ? result : -999;
}

TEST(Program, StartUpListsTheCardsSavesThroughTheCardLayer) {
    char name[] = "/tmp/tw-saves-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string saves = name, disc = BuildDir() + "/disc.iso";
    char problem[256];
    ASSERT_TRUE(Host::Memcard::SetSaveDirectory(saves.c_str(), problem, sizeof(problem))) << problem;
    Host::Memcard::Mount();
    // A whole save, and one cut short before its icon.sys: the card never
    // holds the cut one, so it is not listed.
    const std::vector<std::pair<const char *, size_t>> files[] = {{{"icon.sys", 964}, {"BATW-WHOLE", 3000}},
                                                                  {{"BATW-CUT", 3000}}};
    const char *dirs[] = {"BATW-WHOLE", "BATW-CUT"};
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(CardCall(sceMcMkdir(0, 0, dirs[d])), 0);
        for (const auto &[file, size] : files[d]) {
            const std::string path = std::string("/") + dirs[d] + "/" + file;
            const int fd = CardCall(sceMcOpen(0, 0, path.c_str(), SCE_WRONLY | SCE_CREAT));
            ASSERT_GE(fd, 0) << path;
            std::vector<uint8_t> bytes(size, 1);
            ASSERT_EQ(CardCall(sceMcWrite(fd, bytes.data(), static_cast<int>(size))), static_cast<int>(size));
            ASSERT_EQ(CardCall(sceMcClose(fd)), 0);
        }
    }
    Host::Memcard::Reset();
    ProgramRun r = RunProgram("--headless --frames 2 --save-dir '" + saves + "' --disc '" + disc + "'");
    EXPECT_EQ(r.Status, 0) << r.Output;
    EXPECT_NE(Find(r.Output, "Memory card 1: 1 save listed by the card layer: BATW-WHOLE (7 blocks)\n"),
              std::string::npos)
        << r.Output;
    EXPECT_EQ(Find(r.Output, "Memory card 2: 0 saves"), std::string::npos) << "no card, no listing";
    std::string cmd = "rm -rf '" + saves + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Game audio hears the direct race's four cars: each connects, the commit
// chooses each car's engine, the player's car sound state attaches at the
// race start and the computer cars' as they come within 135 m; every third
// frame the cars' inputs are traced. Two runs trace the same.
// The lag, between lo and hi samples, at which the stereo capture's left
// channel from `from` on best matches itself one, two and three lags later
// over `window` frames (the engine's cycle, not one of its firings).
int CapturedPeriod(const std::vector<uint8_t> &wav, size_t from, size_t window, int lo, int hi) {
    const size_t frames = (wav.size() - 44) / 4;
    if (from + window + 3 * static_cast<size_t>(hi) >= frames)
        return -1;
    // Each sample the mean of five: the engine's note stays, a high tone
    // over it (the weather wind's whistle, near 9.3 kHz) goes.
    std::vector<float> x(window + 3 * static_cast<size_t>(hi) + 1);
    if (from + x.size() + 4 >= frames)
        return -1;
    for (size_t i = 0; i < x.size(); ++i) {
        float sum = 0;
        for (size_t k = 0; k < 5; ++k) {
            int16_t v;
            std::memcpy(&v, wav.data() + 44 + 4 * (from + i + k), 2);
            sum += v;
        }
        x[i] = sum / 5.0f;
    }
    double best = -1e300;
    int at = lo;
    for (int lag = lo; lag <= hi; ++lag) {
        double sum = 0;
        for (size_t m = 1; m <= 3; ++m)
            for (size_t i = 0; i < window; ++i)
                sum += static_cast<double>(x[i]) * x[i + m * static_cast<size_t>(lag)];
        if (sum > best) {
            best = sum;
            at = lag;
        }
    }
    return at;
}

// The player's granular engine with the demo driver at the wheel: its
// recordings load into their slots, the synthesizer's pitch follows the
// engine speed it is asked for, the capture is silent until the race's
// sounds load and then carries the engine, whose note repeats once an
// engine cycle (120/rpm s) of the logged speed, and two runs sound alike.
TEST(Program, ThePlayersGranularEngineFollowsItsEngineSpeedTheSameWayEachRun) {
    std::vector<uint8_t> wavs[2];
    struct Frame {
        float target, pitch, at;
        int accel, decel;
    };
    std::vector<Frame> frames;
    for (std::vector<uint8_t> &wav : wavs) {
        const std::string file =
            BuildDir() + "/engine-" + std::to_string(getpid()) + "-" + std::to_string(&wav - wavs) + ".wav";
        ProgramRun run =
            RunProgram("--headless --frames 1800 --SkipFE 1 --SkipFENumAICars 0 --AIControlPlayerCar 1 "
                       "--log-sound --capture-sound '" +
                       file + "'" + kNoScreenEffects);
        ASSERT_EQ(run.Status, 0) << run.Output;
        for (const char *slot : {"VANTOR_A.SLV type 5 slot eBANK_SLOT_PLAYER_SLVA_ENGINE 0",
                                 "VANTOR_D.SLV type 5 slot eBANK_SLOT_PLAYER_SLVD_ENGINE 0"})
            EXPECT_FALSE(LinesNaming(run.Output, slot).empty()) << slot << "\n" << run.Output;
        EXPECT_TRUE(LinesNaming(run.Output, " refused").empty()) << run.Output;
        std::vector<float> target, pitch;
        frames.clear();
        for (const std::string &l : LinesNaming(run.Output, "engine CARSFX_DualSlivraEng ")) {
            target.push_back(std::strtof(l.c_str() + l.find("target rpm ") + 11, nullptr));
            pitch.push_back(std::strtof(l.c_str() + l.find("voice pitch ") + 12, nullptr) * 120.0f);
            const size_t at = l.find("captured sound at ");
            ASSERT_NE(at, std::string::npos) << l;
            frames.push_back({target.back(), pitch.back(), std::strtof(l.c_str() + at + 18, nullptr),
                              std::atoi(l.c_str() + l.find("accel ") + 6),
                              std::atoi(l.c_str() + l.find("decel ") + 6)});
        }
        ASSERT_GT(target.size(), 100u) << run.Output;
        EXPECT_GT(*std::max_element(target.begin(), target.end()), 3000.0f);
        // Where the asked speed has held for six lines (18 frames: the voice
        // glides a sixth of the way each 11 ms packet, and each frame starts
        // the glide again), inside the recording's range, the voice plays it
        // within 3 %.
        int held = 0;
        for (size_t i = 6; i < target.size(); ++i) {
            bool steady = target[i] > 1000.0f && target[i] < 7800.0f;
            for (size_t k = i - 6; k < i && steady; ++k)
                steady = std::fabs(target[k] - target[i]) < target[i] * 0.005f;
            if (!steady)
                continue;
            ++held;
            EXPECT_NEAR(pitch[i], target[i], target[i] * 0.03f) << i;
        }
        EXPECT_GT(held, 3);
        // A gear change that drops the asked speed by a fifth or more: one
        // line (three frames) after the first line to show the drop the
        // voice is more than half way down, and four lines after it within
        // 3 % of the new speed (each frame starts the 60 ms glide again, so
        // the voice closes in on the speed rather than lands on it).
        std::vector<int> gears;
        for (const std::string &l : Lines(run.Output, "Sound: ")) {
            if (l.find("engine CARSFX_DualSlivraEng ") != std::string::npos)
                gears.push_back(-1);
            else if (l.find("car 16777217 inputs: ") != std::string::npos && !gears.empty() &&
                     gears.back() < 0)
                gears.back() = std::atoi(l.c_str() + l.find(" gear ") + 6);
        }
        ASSERT_EQ(gears.size(), target.size());
        int drops = 0;
        for (size_t i = 1; i + 5 < target.size(); ++i) {
            if (gears[i] <= gears[i - 1] || gears[i - 1] < 1 || target[i + 1] > target[i] * 0.8f)
                continue;
            ++drops;
            const float from = pitch[i], to = target[i + 1];
            EXPECT_LT(pitch[i + 2], from - 0.5f * (from - to)) << "gear " << gears[i] << " at line " << i;
            EXPECT_NEAR(pitch[i + 5], target[i + 5], target[i + 5] * 0.03f) << "gear " << gears[i];
        }
        EXPECT_GE(drops, 2) << "the demo drive's up-shifts";
        // The deceleration recording is heard where the throttle lifts.
        EXPECT_GT(std::max_element(frames.begin(), frames.end(),
                                   [](const Frame &a, const Frame &b) { return a.decel < b.decel; })
                      ->decel,
                  20);
        wav = ReadFile(file);
        Remove(file);
        ASSERT_GT(wav.size(), 44u + 48000u * 4u * 10u);
        // Before the race's sounds a second of silence; in the race, sound.
        auto rms = [&](size_t from, size_t frames) {
            double sum = 0;
            for (size_t i = 0; i < frames; ++i) {
                int16_t v;
                std::memcpy(&v, wav.data() + 44 + 4 * (from + i), 2);
                sum += static_cast<double>(v) * v;
            }
            return std::sqrt(sum / static_cast<double>(frames));
        };
        EXPECT_LT(rms(0, 48000), 1.0);
        EXPECT_GT(rms(48000 * 8, 48000), 500.0);
    }
    EXPECT_TRUE(wavs[0] == wavs[1]) << "two runs' captures differ";
    // Where the asked speed has held (as above), inside the recording's
    // range and with the granular voices up, the captured note's period
    // over the next 100 ms is one engine cycle of that speed within 2 %.
    // Road, wind and the whir lie under it, so one window in a hundred may take
    // three firings for the cycle.
    int checked = 0, within = 0;
    std::ostringstream misses;
    for (size_t i = 6; i < frames.size(); ++i) {
        const Frame &f = frames[i];
        bool steady = f.target > 1200.0f && f.target < 7800.0f && f.accel + f.decel >= 30;
        for (size_t k = i - 6; k < i && steady; ++k)
            steady = std::fabs(frames[k].target - f.target) < f.target * 0.005f;
        if (!steady)
            continue;
        const double expected = 48000.0 * 120.0 / f.target;
        const int p = CapturedPeriod(wavs[0], static_cast<size_t>(f.at * 48000.0f), 4800,
                                     static_cast<int>(expected * 0.7), static_cast<int>(expected * 1.4));
        ASSERT_GT(p, 0) << "past the capture at " << f.at << " s";
        ++checked;
        if (std::fabs(p - expected) < expected * 0.02)
            ++within;
        else
            misses << " " << f.at << " s: " << p << " for " << expected << ";";
    }
    EXPECT_GT(checked, 100);
    EXPECT_GE(within, checked * 99 / 100)
        << within << " of " << checked << " windows; missed:" << misses.str();
}

// The computer cars drive a lap of the circuit while the player's car waits
// on the grid, and come past it again: each engine is logged louder as it
// nears the camera and quieter as it leaves, and the captured sound (no
// music or speech) rises over the waiting car's idle as they come and
// falls back as they go.
TEST(Program, TheComputerCarsEnginesAreHeardPassing) {
    const std::string file = BuildDir() + "/passing-" + std::to_string(getpid()) + ".wav";
    ProgramRun run = RunProgram("--headless --frames 4400 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                "--SkipFENumAICars 3 --IsAudioStreamingEnabled 0 --IsSpeechEnabled 0 "
                                "--log-sound --capture-sound '" +
                                file + "'" + kNoScreenEffects);
    const std::vector<uint8_t> wav = ReadFile(file);
    Remove(file);
    ASSERT_EQ(run.Status, 0) << run.Output;
    // Each engine's lines: where they lie in the capture and the volume.
    struct Heard {
        float at;
        int volume;
    };
    std::map<std::string, std::vector<Heard>> engines;
    for (const std::string &l : LinesNaming(run.Output, "engine CARSFX_DARUEngine ")) {
        const size_t at = l.find("captured sound at ");
        ASSERT_NE(at, std::string::npos) << l;
        engines[l.substr(0, l.find(':', l.find("CARSFX_DARUEngine")))].push_back(
            {std::strtof(l.c_str() + at + 18, nullptr), std::atoi(l.c_str() + l.find("volume ") + 7)});
    }
    ASSERT_EQ(engines.size(), 3u) << run.Output;
    // The second time each is heard (after a gap of a second or more) is
    // its pass: it comes in quiet, is loud near the camera, leaves quiet.
    float from = 1e9f, to = 0.0f;
    std::vector<std::vector<Heard>> passes;
    for (const auto &[name, lines] : engines) {
        size_t start = 0;
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].at - lines[i - 1].at > 1.0f)
                start = i;
        ASSERT_GT(start, 0u) << name << " is heard once only";
        const std::vector<Heard> pass(lines.begin() + static_cast<long>(start), lines.end());
        int loudest = 0;
        for (const Heard &h : pass)
            loudest = std::max(loudest, h.volume);
        EXPECT_GT(loudest, 16384) << name;
        EXPECT_LT(pass.front().volume, loudest / 8) << name;
        EXPECT_LT(pass.back().volume, loudest / 8) << name;
        from = std::min(from, pass.front().at);
        to = std::max(to, pass.back().at);
        passes.push_back(pass);
    }
    ASSERT_GT(to - from, 10.0f);
    // The capture's level over half a second.
    auto level = [&](float t) {
        const size_t first = static_cast<size_t>((t - 0.25f) * 48000.0f), frames = 24000;
        double sum = 0;
        for (size_t i = first; i < first + frames && 44 + 4 * (i + 1) <= wav.size(); ++i) {
            int16_t v;
            std::memcpy(&v, wav.data() + 44 + 4 * i, 2);
            sum += static_cast<double>(v) * v;
        }
        return std::sqrt(sum / frames);
    };
    // The engines' logged loudness together at a time (each one's nearest line).
    auto logged = [&](float t) {
        double sum = 0;
        for (const std::vector<Heard> &pass : passes)
            for (const Heard &h : pass)
                if (std::fabs(h.at - t) < 0.04f)
                    sum += static_cast<double>(h.volume) * h.volume;
        return std::sqrt(sum);
    };
    float loudestAt = from;
    for (float t = from; t < to; t += 0.05f)
        if (logged(t) > logged(loudestAt))
            loudestAt = t;
    const double before = level(from + 0.5f), peak = level(loudestAt), after = level(to - 0.5f);
    EXPECT_GT(peak, 2.0 * before) << "coming: " << before << " at " << from << " s, " << peak << " at "
                                  << loudestAt << " s";
    EXPECT_GT(peak, 2.0 * after) << "going: " << after << " at " << to << " s";
    // Between, the captured level follows the logged loudness.
    std::vector<double> a, b;
    for (float t = from + 0.5f; t < to - 0.5f; t += 0.5f) {
        a.push_back(level(t));
        b.push_back(logged(t));
    }
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / static_cast<double>(a.size());
        mb += b[i] / static_cast<double>(b.size());
    }
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    EXPECT_GT(ab / std::sqrt(aa * bb + 1e-9), 0.7);
}

TEST(Program, GameAudioHearsTheRacesCarsTheSameWayEachRun) {
    std::vector<std::string> traces[2];
    for (std::vector<std::string> &trace : traces) {
        // The player's car waits on the grid while the computer's cars
        // drive off: each is heard until it is 135 m from the camera.
        ProgramRun run = RunProgram("--headless --frames 1100 --SkipFE 1 --SkipFERaceID l6r_circuit "
                                    "--SkipFENumAICars 3 --log-sound");
        ASSERT_EQ(run.Status, 0) << run.Output;
        const std::vector<std::string> connects = LinesNaming(run.Output, " connects: context ");
        ASSERT_EQ(connects.size(), 4u) << run.Output;
        EXPECT_NE(connects[0].find("context 0"), std::string::npos) << connects[0];
        for (size_t i = 1; i < connects.size(); ++i)
            EXPECT_NE(connects[i].find("context 1"), std::string::npos) << connects[i];
        const std::vector<std::string> commits = Lines(run.Output, "Sound: commit: car ");
        ASSERT_EQ(commits.size(), 4u) << run.Output;
        for (const std::string &c : commits)
            EXPECT_EQ(c.find(" engine 0x00000000"), std::string::npos) << c;
        EXPECT_FALSE(LinesNaming(run.Output, "QivXTunerCar attached").empty()) << run.Output;
        // The player's car carries its effects, and their modules' banks are in.
        EXPECT_FALSE(
            LinesNaming(run.Output,
                        "QivXTunerCar: objects [CARSFX_DualSlivraEng SFXOBJ_Induction CARSFX_Nitrous "
                        "SFXOBJ_Sputter "
                        "SFXOBJ_Skids SFXOBJ_RollFX SFXOBJ_WindNoise SFXOBJ_WindWeather "
                        "SFXObj_Reverb CARSFX_PreColWoosh SFXOBJ_Drivetrain SFXOBJ_Damage "
                        "SFXOBJ_BodyFX] controllers [SFXCTL_Wheel ")
                .empty())
            << run.Output;
        // Each of the player car's effect banks in its own per-car slot, in
        // each world the race enters.
        for (const char *bank : {"NOS\\NOS_01.abk type 4 slot eBANK_SLOT_PLAYER_NOS 0",
                                 "Engine\\SWTN_010.abk type 4 slot eBANK_SLOT_PLAYER_SWTN 0",
                                 "Shifting\\GEARS_01.abk type 4 slot eBANK_SLOT_PLAYER_GEARS 0",
                                 "Damage\\DMG_01.abk type 4 slot eBANK_SLOT_PLAYER_DAMAGE 0",
                                 "Damage\\RAD_01.abk type 4 slot eBANK_SLOT_PLAYER_RAD_DAMAGE 0"})
            EXPECT_FALSE(LinesNaming(run.Output, std::string(bank) + " size ").empty()) << bank;
        EXPECT_TRUE(LinesNaming(run.Output, "AUD: ").empty()) << run.Output;
        EXPECT_EQ(LinesNaming(run.Output, " attaches at ").size(), 3u) << run.Output;
        const std::vector<std::string> detaches = LinesNaming(run.Output, " detaches at ");
        EXPECT_EQ(detaches.size(), 3u) << run.Output;
        for (const std::string &d : detaches) {
            const float metres = std::strtof(d.c_str() + d.find(" detaches at ") + 13, nullptr);
            EXPECT_GE(metres, 135.0f) << d;
            EXPECT_LT(metres, 140.0f) << d;
        }
        const std::vector<std::string> inputs = LinesNaming(run.Output, " inputs: rpm ");
        EXPECT_GT(inputs.size(), 4u * 120u) << run.Output;
        // The computer cars' engines play through their module, each with
        // its own pitch offset, while they are heard.
        std::set<std::string> offsets;
        for (const std::string &l : LinesNaming(run.Output, "engine CARSFX_DARUEngine "))
            offsets.insert(l.substr(l.find("pitch offset ")));
        EXPECT_GE(offsets.size(), 3u) << run.Output;
        EXPECT_TRUE(Lines(run.Output, "Assert: ").empty()) << run.Output;
        trace = Lines(run.Output, "Sound: ");
    }
    EXPECT_TRUE(traces[0] == traces[1]) << "two runs traced the cars differently";
}

} // namespace

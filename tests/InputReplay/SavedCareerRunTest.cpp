// A run of the whole game on an empty memory card makes the profile (its
// name typed on the pad) and the career, and its log replays with no card.
// A run that boots with that card: the boot's load finds them, the career goes on where
// the card left it, a save made during the run writes the card again, and
// the run's input log plays back frame for frame from the card as it was
// before the run, and from the card as the run left it.

#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/SavedCareerRunCapture.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardTreeStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace RunSupport;

int Cash() {
    int v = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, v);
    return v;
}

int Markers() {
    return FEMarkerManager::sInstance
               ? static_cast<int>(FEMarkerManager::sInstance->GetPlayerMarkers().size())
               : -1;
}

using PadRun::ToRow;

// The name the first run types for its profile.
constexpr const char *kTypedName = "Marlo";

// The game started headless on the disc with the cards of `logs`/cards.
PadRun::Pad Boot(const std::string &disc, const std::string &logs, const std::string &out, bool capture) {
    return PadRun::Pad(PadRun::StartOnCards(disc, logs, out, capture));
}

void WaitForCardFlow(const PadRun::Pad &run) {
    for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
        run.Passes(1);
    run.Passes(30);
}

} // namespace

// The profile's and the career's values a load must give back, said as
// "test: <what>, profile "<name>", cash C, M marker(s), assist A, autosave S".
void SayValues(const char *what) {
    UserProfile *profile = UserProfile::Get(0);
    char name[64] = {};
    if (profile)
        profile->GetName(name, sizeof name);
    int assist = -1, autosave = -1;
    gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, assist, 0, -1, -1);
    gTheDALManager.GetInt(DAL_OPTIONS_AUTOSAVE_ON, autosave, -1, -1, -1);
    bPrintf("test: %s, profile \"%s\", cash %d, %d marker(s), assist %d, autosave %d\n", what, name, Cash(),
            Markers(), assist, autosave);
}

// An empty card: the boot's creation dialogs answered with the pad, the
// name typed key by key on the on-screen keyboard; the run's log captured.
[[noreturn]] void CaptureNewCareer(const std::string &disc, const std::string &logs, const std::string &out) {
    PadRun::Pad run = Boot(disc, logs, out, true);
    run.Name = kTypedName;
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    SayValues("made");
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue: the fresh career's map, saved on the way
    run.WaitForMap();
    WaitForCardFlow(run);
    bPrintf("test: new career, cash %d\n", Cash());
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

// What the boot loaded, said once the main menu is in control.
void SayBooted() {
    SayValues("booted");
}

[[noreturn]] void CaptureBootToMenu(const std::string &disc, const std::string &logs,
                                    const std::string &out) {
    const PadRun::Pad run = Boot(disc, logs, out, false);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    SayBooted();
    std::fflush(stdout);
    KernelExitProgram(0);
}

[[noreturn]] void CaptureSavedCareer(const std::string &disc, const std::string &logs,
                                     const std::string &out) {
    const PadRun::Pad run = Boot(disc, logs, out, true);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    SayBooted();
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue
    const std::string which = run.ReachCareer();
    bPrintf("test: the career, cash %d, %d marker(s)\n", Cash(), Markers());
    if (which == "FEHubMap.fng") {
        run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the career's tree
        run.WaitFor("FEHubTree.fng");
    }
    bPrintf("test: save row %s\n",
            ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_MEMCARD_SAVE_CAREER) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A, 10);
    // The card's careers listed under the save row: accept takes the
    // first, the career loaded, and the save's questions are answered yes.
    int chosen = 0;
    run.ReachThroughCardDialogs("FEHubTree.fng", [&] {
        const Qiv::Memcard::MCStateManager *flow = FEMemcardStateManager::sInstance;
        while (flow && flow->GetMCChild())
            flow = flow->GetMCChild();
        if (chosen == 0 && flow && dynamic_cast<const FEMemcardTreeStateManager *>(flow) &&
            flow->IsWaitingForThePlayer() && !flow->IsWaitingForInput()) {
            ++chosen;
            run.Passes(30);
            bPrintf("test: the card's careers listed, accept\n");
            run.Press(SDL_CONTROLLER_BUTTON_A, 10);
        }
        return !FEMemcardStateManager::IsRunning() && cFEng::mInstance->IsPackageInControl("FEHubTree.fng");
    });
    run.Passes(30);
    bPrintf("test: back on the tree %s, cash %d\n",
            cFEng::mInstance->IsPackageInControl("FEHubTree.fng") ? "yes" : "no", Cash());
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

std::vector<uint8_t> Bytes(const std::string &path) {
    std::vector<uint8_t> bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

// The lines of `output` that start with `from`, that start replaced by `to`.
std::vector<std::string> Renamed(const std::string &output, const std::string &from, const std::string &to) {
    std::vector<std::string> lines = Lines(output, from);
    for (std::string &l : lines)
        l = to + l.substr(from.size());
    return lines;
}

// The first text in double quotes on a line.
std::string Quoted(const std::string &line) {
    const size_t open = line.find('"'), close = open == std::string::npos ? open : line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

// A card file's entries (the host card's own format: a header, then a
// table of paths, each with its bytes' place, length and checksum).
struct CardEntry {
    std::string path;
    uint32_t offset = 0, length = 0;
};

std::vector<CardEntry> CardEntries(const std::vector<uint8_t> &card) {
    std::vector<CardEntry> entries;
    auto word = [&](size_t at) {
        return at + 4 <= card.size() ? uint32_t(card[at]) | uint32_t(card[at + 1]) << 8 |
                                           uint32_t(card[at + 2]) << 16 | uint32_t(card[at + 3]) << 24
                                     : 0u;
    };
    const uint32_t count = word(24);
    size_t at = 28;
    for (uint32_t i = 0; i < count && at < card.size(); ++i) {
        const size_t n = card[at++];
        if (at + n + 12 > card.size())
            break;
        CardEntry e;
        e.path.assign(reinterpret_cast<const char *>(card.data() + at), n);
        e.offset = word(at + n);
        e.length = word(at + n + 4);
        at += n + 12;
        entries.push_back(e);
    }
    return entries;
}

// Two runs shared by the suite's tests, which only read them: a career made
// on an empty card (its log captured), then a run that boots with that card, loads it and
// saves the career again (its log captured).
class SavedCareerRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string disc = BuildDir() + "/disc";
        sMade = new CaptureRun(kCaptureNewCareer, disc, "tw-new-career");
        sRun = new TempFolder("tw-saved-career");
        if (!sMade->Ended() || sRun->Path.empty())
            return;
        // The card goes into the next run's folder, and a copy beside it.
        namespace fs = std::filesystem;
        const std::string card = sMade->Folder.Path + "/cards/card1";
        for (const char *dir : {"/cards", "/cards-before"}) {
            fs::create_directories(sRun->Path + dir);
            fs::copy_file(card, sRun->Path + dir + "/card1");
        }
        const std::string out = sRun->Path + "/capture.txt";
        sStatus = RunCapture(kCaptureSavedCareer, disc, sRun->Path, out);
        sCaptured = ReadText(out);
    }
    static void TearDownTestSuite() {
        delete sMade;
        delete sRun;
        sMade = nullptr;
        sRun = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sMade && sMade->Ended());
        ASSERT_TRUE(sRun && !sRun->Path.empty());
        ASSERT_TRUE(WIFEXITED(sStatus) && WEXITSTATUS(sStatus) == 0) << sStatus << Tail(sCaptured);
    }
    static inline CaptureRun *sMade = nullptr;
    static inline TempFolder *sRun = nullptr;
    static inline int sStatus = -1;
    static inline std::string sCaptured;
};

// The profile and the career come from the card, a save writes it again,
// and the run's log replays frame for frame from the card as it was before
// the run, from the card as the run left it, and from an empty card: what
// the card gave the game is in the log.
TEST_F(SavedCareerRun, ABootThatLoadsTheCardsCareerReplaysFromTheLogWhateverTheCardHolds) {
    const std::string disc = BuildDir() + "/disc";
    const std::string &made = sMade->Output, &captured = sCaptured, &folder = sRun->Path;
    const std::vector<std::string> saved = Lines(made, "Memcard: saved the career ");
    ASSERT_FALSE(saved.empty()) << Tail(made);
    ASSERT_EQ(Lines(made, "Memcard: saved the profile ").size(), 1u) << Tail(made);

    // The boot loaded the profile and the career as the first run saved them.
    const std::vector<std::string> profile = Lines(captured, "Memcard: loaded the profile ");
    ASSERT_EQ(profile.size(), 1u) << Tail(captured);
    EXPECT_EQ(profile, Renamed(made, "Memcard: saved the profile ", "Memcard: loaded the profile "));
    const std::vector<std::string> loaded = Lines(captured, "Memcard: loaded the career ");
    ASSERT_EQ(loaded.size(), 1u) << Tail(captured);
    EXPECT_EQ(loaded[0], "Memcard: loaded the career " +
                             saved.back().substr(std::string("Memcard: saved the career ").size()));
    const size_t markersAt = saved.back().find(", cash ");
    ASSERT_NE(markersAt, std::string::npos);
    int cash = -1, markers = -1;
    ASSERT_EQ(std::sscanf(saved.back().c_str() + markersAt, ", cash %d, %d marker(s)", &cash, &markers), 2);
    const std::vector<std::string> booted = Lines(captured, "test: booted, profile ");
    ASSERT_EQ(booted.size(), 1u) << Tail(captured);
    EXPECT_NE(
        booted[0].find(", cash " + std::to_string(cash) + ", " + std::to_string(markers) + " marker(s)"),
        std::string::npos)
        << booted[0];
    // The profile's own values: its name and the options its creation set.
    const std::vector<std::string> values = Lines(made, "test: made, profile ");
    ASSERT_EQ(values.size(), 1u) << Tail(made);
    const auto own = [](const std::string &l) {
        const size_t cash = l.find(", cash "), assist = l.find(", assist ");
        return cash == std::string::npos || assist == std::string::npos
                   ? std::string()
                   : l.substr(l.find(", profile "), cash - l.find(", profile ")) + l.substr(assist);
    };
    EXPECT_NE(own(values[0]), "") << values[0];
    EXPECT_EQ(own(booted[0]), own(values[0])) << booted[0];
    EXPECT_EQ(Lines(captured, "test: save row "), std::vector<std::string>{"test: save row yes"});
    const size_t saving = captured.find("Hub map: saving the career");
    ASSERT_NE(saving, std::string::npos) << Tail(captured);
    // The save goes over the career loaded, the list's first row.
    const std::vector<std::string> written = Lines(captured.substr(saving), "Memcard: saved the career ");
    ASSERT_EQ(written.size(), 1u) << Tail(captured);
    EXPECT_EQ(Quoted(written[0]), Quoted(loaded[0])) << written[0];
    EXPECT_EQ(Lines(captured, "test: the card's careers listed, accept").size(), 1u) << Tail(captured);
    const std::vector<std::string> back = Lines(captured, "test: back on the tree ");
    ASSERT_EQ(back.size(), 1u) << Tail(captured);
    EXPECT_NE(back[0].find(" yes,"), std::string::npos) << back[0];
    EXPECT_NE(Bytes(folder + "/cards/card1"), Bytes(folder + "/cards-before/card1"))
        << "the run's save wrote the card";

    std::filesystem::create_directories(folder + "/cards-empty");
    for (const char *cards : {"cards-before", "cards", "cards-empty"}) {
        const std::string dir = folder + "/" + cards;
        const std::vector<uint8_t> held = Bytes(dir + "/card1");
        const ProgramRun replay = RunProgram(
            kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
            folder + "' --save-dir '" + dir + "' --disc '" + disc + "' 2>&1");
        EXPECT_EQ(replay.Status, 0) << cards << Tail(replay.Output);
        EXPECT_GE(MatchedFrames(replay.Output), 300) << cards << Tail(replay.Output);
        EXPECT_EQ(Lines(replay.Output, "Memcard: loaded the "), Lines(captured, "Memcard: loaded the "))
            << cards;
        EXPECT_EQ(Lines(replay.Output, "Memcard: saved the "), Lines(captured, "Memcard: saved the "))
            << cards;
        EXPECT_EQ(Lines(replay.Output, "FEDialog: "), Lines(captured, "FEDialog: ")) << cards;
        EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << cards;
        EXPECT_EQ(Bytes(dir + "/card1"), held) << cards << ": a replay leaves the card as it was";
    }
}

// On the empty card the boot asks to make a profile; the pad answers the
// dialogs and types the name key by key, and the profile, then the career
// C01, are written. The run's log replays to the same dialogs, screens and
// writes with no card file at all, and writes no card.
TEST_F(SavedCareerRun, AnEmptyCardsCreationAnsweredOnThePadReplaysWithTheCardRemoved) {
    const std::string disc = BuildDir() + "/disc";
    const std::string &made = sMade->Output;
    const std::vector<std::string> dialogs = Lines(made, "FEDialog: ");
    ASSERT_GE(dialogs.size(), 2u) << Tail(made);
    EXPECT_NE(dialogs[1].find("\" [Нет | Да]"), std::string::npos) << "the creation question: " << dialogs[1];
    // Profile names are upper case: the keys typed "Marlo".
    EXPECT_EQ(Lines(made, "test: typed "), std::vector<std::string>{"test: typed \"MARLO\""}) << Tail(made);
    const std::vector<std::string> profile = Lines(made, "Memcard: saved the profile ");
    EXPECT_EQ(profile, std::vector<std::string>{"Memcard: saved the profile \"AMARLO\""}) << Tail(made);
    const std::vector<std::string> careers = Lines(made, "Memcard: saved the career ");
    ASSERT_FALSE(careers.empty()) << Tail(made);
    for (const std::string &c : careers)
        EXPECT_EQ(Quoted(c), "C01") << c;
    EXPECT_LT(made.find("Memcard: saved the profile "), made.find("Memcard: saved the career "));
    EXPECT_LT(made.find("test: typed "), made.find("Memcard: saved the profile "));
    const std::vector<std::string> values = Lines(made, "test: made, profile ");
    ASSERT_EQ(values.size(), 1u) << Tail(made);
    EXPECT_NE(values[0].find("profile \"MARLO\""), std::string::npos) << values[0];
    EXPECT_NE(values[0].find(", autosave 1"), std::string::npos) << "a new profile autosaves: " << values[0];

    TempFolder removed("tw-no-card");
    ASSERT_FALSE(removed.Path.empty());
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        sMade->Folder.Path + "' --save-dir '" + removed.Path + "' --disc '" + disc + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEDialog: "), dialogs) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(made, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Memcard: saved the "), Lines(made, "Memcard: saved the "))
        << Tail(replay.Output);
    EXPECT_TRUE(std::filesystem::is_empty(removed.Path)) << "a replay writes no card";
}

// The card as the run left it holds the profile and the career; with one
// byte of the career's data flipped, the program names that save once at
// start-up and leaves it out, and a boot with the pad loads the profile
// and goes on to the main menu without a career.
TEST_F(SavedCareerRun, ACardWithOneDamagedSaveBootsWithTheOtherAndOneMessage) {
    const std::string disc = BuildDir() + "/disc";
    const std::vector<uint8_t> good = Bytes(sRun->Path + "/cards/card1");
    // A save's data file is the file of its folder named as the folder.
    std::vector<CardEntry> saves;
    for (const CardEntry &e : CardEntries(good)) {
        const size_t slash = e.path.find('/');
        if (slash != std::string::npos && e.path.substr(slash + 1) == e.path.substr(0, slash))
            saves.push_back(e);
    }
    ASSERT_EQ(saves.size(), 2u) << "the profile and the career written over";
    const std::vector<std::string> written = Lines(sCaptured, "Memcard: saved the career ");
    ASSERT_EQ(written.size(), 1u) << Tail(sCaptured);
    const std::string career = Quoted(written[0]);
    ASSERT_FALSE(career.empty()) << written[0];
    const CardEntry *lost = nullptr;
    for (const CardEntry &e : saves)
        if (e.path.size() > career.size() &&
            e.path.compare(e.path.size() - career.size(), career.size(), career) == 0)
            lost = &e;
    ASSERT_NE(lost, nullptr) << career;
    const std::string lostSave = lost->path.substr(0, lost->path.find('/'));
    std::vector<uint8_t> damaged = good;
    ASSERT_LT(lost->offset + lost->length / 2, damaged.size());
    damaged[lost->offset + lost->length / 2] ^= 0x20;

    TempFolder folder("tw-damaged-save");
    ASSERT_FALSE(folder.Path.empty());
    std::filesystem::create_directories(folder.Path + "/cards");
    {
        FILE *f = std::fopen((folder.Path + "/cards/card1").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(damaged.data(), 1, damaged.size(), f), damaged.size());
        std::fclose(f);
    }

    // Start-up alone (nobody at the pad): one message names the save and
    // says why; the listing holds the other; the run ends well.
    const ProgramRun start =
        RunProgram(kReplayKill + BuildDir() + "/torqueway --headless --frames 60 --save-dir '" + folder.Path +
                   "/cards' --disc '" + disc + "' 2>&1");
    EXPECT_EQ(start.Status, 0) << Tail(start.Output);
    const std::vector<std::string> named = Lines(start.Output, "Memory card 1: ");
    ASSERT_EQ(named.size(), 2u) << Tail(start.Output);
    EXPECT_NE(
        named[0].find(", 1 save; save \"" + lostSave + "\" left out: its checksum does not match (damaged)"),
        std::string::npos)
        << named[0];
    size_t mentions = 0;
    for (size_t at = start.Output.find(lostSave); at != std::string::npos;
         at = start.Output.find(lostSave, at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << Tail(start.Output);
    EXPECT_NE(named[1].find("1 save listed by the card layer: "), std::string::npos) << named[1];
    EXPECT_EQ(Bytes(folder.Path + "/cards/card1"), damaged) << "start-up alone writes nothing";

    // The boot with the pad: the profile loads, the damaged career is not
    // tried, and the main menu comes.
    const std::string out = folder.Path + "/capture.txt";
    const int status = RunCapture(kCaptureBootToMenu, disc, folder.Path, out);
    const std::string booted = ReadText(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Tail(booted);
    EXPECT_EQ(Lines(booted, "Memcard: loaded the profile "),
              Lines(sCaptured, "Memcard: loaded the profile "));
    EXPECT_TRUE(Lines(booted, "Memcard: loaded the career ").empty()) << Tail(booted);
    EXPECT_EQ(Lines(booted, "test: in control FeMainMenu.fng: "),
              std::vector<std::string>{"test: in control FeMainMenu.fng: yes"})
        << Tail(booted);
    EXPECT_EQ(Lines(booted, "test: booted, profile ").size(), 1u) << Tail(booted);
}

} // namespace

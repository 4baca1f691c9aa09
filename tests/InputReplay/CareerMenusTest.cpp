// The career's menus driven from a pad in a run of the whole game on the
// sample disc: the main menu's career row opens its level, its first row
// the hub map; the hub map's personal statistics show the career totals,
// its event records the sample circuit's and drag race's records (zeros on
// a fresh profile), and its race-day row applies the defaults and returns.

#include "InputReplay/CareerMenusCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "Host/memcard/sceMc.hpp"
#include "InputReplay/ReportingHost.hpp"
#include "InputReplay/RunSupport.hpp"
#include "Support/VirtualPadSupport.hpp"
#include "Support/WideText.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/FEUserProfile.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Lumivex/Texture.hpp"
#include "Misc/Startup.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;

// Gives an empty string when the object is missing or isn't an FE_String, so a label that isn't
// there shows up as a blank in the printed line. The type test has to come before the cast, which
// checks nothing itself.
std::string Text(const char *pkg, unsigned hash) {
    FEObject *obj = FE::Object::FindObject(pkg, hash);
    return obj && obj->Type == FE_String
               ? TestSupport::Utf8FromWide(static_cast<FEString *>(obj)->GetString())
               : std::string();
}

// Prints the open statistics table as a header line, "test: <what>: ...", and one "test: <what>
// row N: ..." line for each row. The test picks the lines out by how they start, so the wording
// here and the prefixes there must change together.
void PrintTable(const char *what) {
    FEStatsScreen *s = FEStatsScreen::sInstance;
    if (!s) {
        bPrintf("test: %s: no table\n", what);
        return;
    }
    bPrintf("test: %s: %s / %s, %d rows\n", what, Text("FeEventRecords.fng", FEStatsScreen::kTitle).c_str(),
            Text("FeEventRecords.fng", FEStatsScreen::kSubTitle).c_str(), s->GetNumData());
    for (int i = 0; i < s->GetNumData(); ++i) {
        // The cast is unchecked: this may only be called while the rows of the open screen are
        // CareerStatDatum objects.
        auto *d = static_cast<CareerStatDatum *>(s->GetDatumAt(i));
        bPrintf("test: %s row %d: %s = %s\n", what, i + 1, d->GetLabel(), d->GetSubLabel());
    }
}

} // namespace

// Plays the script in a process of its own and never returns: exit status 17 means the card folder
// could not be set, 13 that the switch was refused, and 0 that the script ran to its end. It
// judges nothing itself; the test below reads the lines it prints, so the order and number of its
// steps are part of what is tested.
[[noreturn]] void CaptureCareerMenus(const std::string &disc, const std::string &logs,
                                     const std::string &out) {
    SDL_Joystick *pad = PadRun::Start(out);
    PadRun::UseDisc(disc);
    // An empty card of the run's own: the boot's creation dialogs come first.
    char problem[256] = {};
    // The card folder is chosen before Mount, and both come before StartGame, so the boot already
    // meets this run's card.
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(17);
    Host::Memcard::Mount();
    // The new career counts as resumable: continue opens the hub map, not
    // the career's intro and first day.
    if (!SetConfigSwitch("SkipCareerIntro", "1", problem, sizeof problem))
        _exit(13);
    new ReportingHost();
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    auto passes = [&](int n) { run.Passes(n); };
    auto waitFor = [&](const char *pkg) { run.WaitFor(pkg); };
    auto press = [&](SDL_GameControllerButton button) { run.Press(button); };
    auto down = [&](int n) {
        for (int i = 0; i < n; ++i)
            press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    };
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    press(SDL_CONTROLLER_BUTTON_A); // career
    // Passes let the career row's level open before the next press, which would otherwise go to a
    // menu still in motion.
    passes(30);
    press(SDL_CONTROLLER_BUTTON_A); // continue: the fresh career's map shows its first hubs
    run.WaitForMap();
    press(SDL_CONTROLLER_BUTTON_Y); // back: the career's tree
    waitFor("FEHubTree.fng");
    // Without a hub map tree the row count is printed as -1, so the test fails on a readable line
    // instead of the run crashing here.
    FEAnimMenuLevel *level = FEMapTreeMenu::sInstance ? FEMapTreeMenu::sInstance->GetCurrentLevel() : nullptr;
    bPrintf("test: hub map rows %d\n", level ? level->GetNumNodes() : -1);
    int row = 0;
    if (level)
        for (FETreeDataNode *n : level->GetNodes())
            bPrintf("test: hub map row %d: %d\n", ++row, n->mId);

    // Moves are relative to the row last left, as the highlight stays there when a child screen
    // closes: 1 + 4 = row 5 here, then 5 + 3 = row 8 for the records and 8 + 1 = row 9 for the
    // race day. The test pins the option ids of these three rows, so a reordered menu is noticed.
    down(4); // personal statistics
    press(SDL_CONTROLLER_BUTTON_A);
    waitFor("FeEventRecords.fng");
    PrintTable("personal");
    press(SDL_CONTROLLER_BUTTON_Y); // back
    waitFor("FEHubTree.fng");

    down(3); // event records
    press(SDL_CONTROLLER_BUTTON_A);
    waitFor("FeEventRecords.fng");
    PrintTable("records");
    // The expected preview hash is worked out from the race's track layout, apart from the image
    // on screen, so the test can compare the two. With no race nothing is printed, and the test
    // stops at its count of one such line.
    if (const GRaceParameters *race =
            FECareerStatsStateManager::sInstance && GRaceDatabase::mObj
                ? GRaceDatabase::mObj->GetRaceFromHash(FECareerStatsStateManager::sInstance->GetCurrentRace())
                : nullptr)
        bPrintf("test: records race %s, preview 0x%08X\n", race->GetEventID(),
                FE::String::HashString("PREVIEW_%u", race->GetTrackLayout()));
    if (FEImage *preview = FE::Image::FindImage("FeEventRecords.fng", FEStatsScreen::kTrackPreview))
        bPrintf("test: records preview 0x%08X %s, texture %s\n", preview->Handle,
                preview->Flags & 1u ? "hidden" : "shown",
                GetTextureInfo(preview->Handle, 0, 0) ? "loaded" : "missing");
    // The mode is printed before and after the shoulder button; the test only asks that the two
    // texts differ.
    bPrintf("test: records mode %s\n", Text("FeEventRecords.fng", FEStatsScreen::kToggle1Data).c_str());
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    PrintTable("records next mode");
    bPrintf("test: records mode %s\n", Text("FeEventRecords.fng", FEStatsScreen::kToggle1Data).c_str());
    press(SDL_CONTROLLER_BUTTON_Y); // back
    waitFor("FEHubTree.fng");

    // Settings the flow's defaults must replace.
    UserProfile::Get(0)->mRaceDaySettings = {true, false, false, 9, true};
    down(1); // race-day settings
    press(SDL_CONTROLLER_BUTTON_A);
    // A fixed number of passes, not a wait for a package, since this row shows no screen of its
    // own to wait for.
    passes(10);
    bPrintf("test: race day settings %d %d %d %d %d\n", DALInt(INT_RACEDAY_GAME_TYPE),
            DALInt(INT_RACEDAY_AI_OPPONENTS), DALInt(INT_RACEDAY_COLLISIONS), DALInt(INT_RACEDAY_MIN_PLAYERS),
            DALInt(INT_RACEDAY_PRIVATE_RACE));
    waitFor("FEHubTree.fng");
    bPrintf("test: in control after the race day %s\n",
            cFEng::mInstance->IsPackageInControl("FEHubTree.fng") ? "FEHubTree.fng" : "another");
    // Pushes out what stdio still buffers, without relying on the exit call to do it.
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(CareerMenus, TheHubMapOpensTheStatisticsAndTheRaceDaySettings) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureCareerMenus, disc, "tw-career-menus");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // The "F" keeps to lines naming a package and leaves out "test: in control after the race
    // day".
    const std::vector<std::string> control = Lines(captured, "test: in control F");
    for (const std::string &c : control)
        EXPECT_EQ(c.substr(c.size() - 3), "yes") << c << Tail(captured);
    // One for each wait in the script: the main menu, the map, the tree four times and the
    // statistics screen twice. A wait added there changes this number.
    EXPECT_EQ(control.size(), 8u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "Hub map: back from a child flow (exit -1)").size(), 2u) << "back, twice";
    EXPECT_EQ(Lines(captured, "test: hub map rows "), std::vector<std::string>{"test: hub map rows 9"});
    EXPECT_EQ(Lines(captured, "test: hub map row 5: "), std::vector<std::string>{"test: hub map row 5: 32"});
    EXPECT_EQ(Lines(captured, "test: hub map row 8: "), std::vector<std::string>{"test: hub map row 8: 31"});
    EXPECT_EQ(Lines(captured, "test: hub map row 9: "), std::vector<std::string>{"test: hub map row 9: 34"});

    // The career totals of a fresh profile: eleven rows of zeros.
    const std::vector<std::string> personal = Lines(captured, "test: personal row ");
    // An ASSERT, because the rows are indexed below.
    ASSERT_EQ(personal.size(), 11u) << Tail(captured);
    EXPECT_NE(personal[0].find("= 0:00.00"), std::string::npos) << personal[0];
    // The first row is a time, the rest plain counts. Four characters are compared so that a value
    // such as 10, ending in "= 10", doesn't pass for zero.
    for (size_t i = 1; i < personal.size(); ++i)
        EXPECT_EQ(personal[i].substr(personal[i].size() - 4), " = 0") << personal[i];
    EXPECT_EQ(Lines(captured, "test: personal: ").size(), 1u);

    // The sample track's circuit first, then its drag race; zeros without records.
    const std::vector<std::string> records = Lines(captured, "test: records row ");
    // The prefix doesn't match the "records next mode row" lines, so the circuit's two rows and
    // the drag race's three are counted apart.
    ASSERT_EQ(records.size(), 2u) << Tail(captured);
    for (const std::string &r : records)
        EXPECT_NE(r.find("= 0:00.00"), std::string::npos) << r;
    const std::vector<std::string> drag = Lines(captured, "test: records next mode row ");
    EXPECT_EQ(drag.size(), 3u) << Tail(captured);
    const std::vector<std::string> modes = Lines(captured, "test: records mode ");
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_NE(modes[0], modes[1]) << "the trigger changed the mode";
    // The circuit's layout preview, streamed in from the disc.
    const std::vector<std::string> race = Lines(captured, "test: records race ");
    ASSERT_EQ(race.size(), 1u) << Tail(captured);
    EXPECT_EQ(race[0].rfind("test: records race l6r_circ", 0), 0u) << race[0];
    // The last ten characters are the hash as printed by 0x%08X: "0x" and eight digits.
    const std::string hash = race[0].substr(race[0].size() - 10);
    EXPECT_EQ(Lines(captured, "test: records preview "),
              std::vector<std::string>{"test: records preview " + hash + " shown, texture loaded"})
        << Tail(captured);
    const std::vector<std::string> title = Lines(captured, "test: records: ");
    ASSERT_EQ(title.size(), 1u);
    // PrintTable's "no table" line starts the same way; the slash between title and subtitle tells
    // a real table from it.
    EXPECT_NE(title[0].find(" / "), std::string::npos);

    // The plain form: the defaults written once, back on the hub map at once.
    EXPECT_EQ(Lines(captured, "test: race day settings "),
              std::vector<std::string>{"test: race day settings 1 1 1 2 0"})
        << Tail(captured);
    // Exit 1 marks the race-day row's own return, apart from the two returns by the back button,
    // which give -1.
    EXPECT_EQ(Lines(captured, "Hub map: back from a child flow (exit 1)").size(), 1u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: in control after the race day "),
              std::vector<std::string>{"test: in control after the race day FEHubTree.fng"});
}

} // namespace

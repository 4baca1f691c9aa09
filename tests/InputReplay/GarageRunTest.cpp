// The garage in a run of the whole game on the sample disc, driven from a
// pad: the hub map's cars rows open the car lot, a stock car the cash pays
// for is bought for grip racing, the new car is shown on the cars and
// blueprints screen, and leaving saves the career; the run's input log
// plays back with the same screens.

#include "InputReplay/GarageRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

int NumCustomizableCars() {
    DALVehicleCommands::GetCustomizableCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    return static_cast<int>(cars.mVector.size());
}

bool ToRow(const PadRun::Pad &run, FEAnimMenu *menu, int option) {
    auto level = [&] { return menu ? menu->GetCurrentLevel() : nullptr; };
    for (int i = 0; i < 12 && level() && level()->GetHighlightedIndex() > 0; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    for (int i = 0; i < 12 && level() && level()->GetHighlightedId() != option; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    return level() && level()->GetHighlightedId() == option;
}

} // namespace

[[noreturn]] void CaptureGarageRun(const std::string &disc, const std::string &logs, const std::string &out) {
    alarm(600);
    SDL_Joystick *pad = PadRun::Start(out);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    if (!std::getenv("TW_WALK_FRAMES"))
        Host::Gs::SetDrawPixels(false);
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    SkipCareerIntro = 1;
    SkipMovies = 1;
    std::string program = BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue: the fresh career's map shows its first hubs
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the career's tree
    run.WaitFor("FEHubTree.fng");
    const int carsBefore = NumCustomizableCars();
    const int cashBefore = Cash();
    bPrintf("test: before the lot: %d car(s), cash %d\n", carsBefore, cashBefore);
    bPrintf("test: cars row %s\n", ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARS) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    bPrintf("test: car lot row %s\n",
            ToRow(run, FEMapTreeMenu::sInstance, FEOPTION_HUBMAP_CARLOT) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor("FECarLot.fng");
    run.Passes(30);
    FECarLotStateManager *lot = FECarLotStateManager::sInstance;
    const int listed = lot ? static_cast<int>(lot->GetCurrentCarList().size()) : 0;
    bPrintf("test: car lot lists %d car(s)\n", listed);
    // To the first car the cash pays for that is unlocked; the garage shows each.
    uint32_t price = 0;
    for (int i = 0; lot && i < listed; ++i) {
        const DALVehicleCommands::CarInfo &car =
            lot->GetCurrentCarList()[static_cast<size_t>(lot->GetCurrentCarIndex())];
        const FeGarageMain *garage = FeGarageMain::spInstance;
        bPrintf("test: lot car %u, price %u, %s, garage car %u\n", car.handle, car.carCost,
                lot->IsCurrentCarLocked() ? "locked" : "unlocked", garage ? garage->mCarHandle : 0);
        if (!lot->IsCurrentCarLocked() && static_cast<int>(car.carCost) <= cashBefore) {
            price = car.carCost;
            break;
        }
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Passes(10);
    }
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    if (cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName)) {
        // A free-car marker is held: the first button pays with cash.
        bPrintf("test: pay with cash or marker\n");
        run.Press(SDL_CONTROLLER_BUTTON_A);
    }
    run.WaitFor("FE_ModeSelect.fng");
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A); // grip, where the cursor starts
    run.WaitFor("FECarsBlueprints.fng");
    run.Passes(60);
    const FECarsBlueprints *screen = FECarsBlueprints::Get();
    const uint32_t bought = lot ? lot->GetBoughtCar() : 0;
    bPrintf("test: bought car %s, price %u, cash %d (was %d), %d car(s)\n", bought ? "yes" : "no", price,
            Cash(), cashBefore, NumCustomizableCars());
    bPrintf("test: blueprints screen shows the bought car %s, mode %d, garage car %s\n",
            screen && screen->GetSelectedCar().handle == bought ? "yes" : "no",
            screen ? static_cast<int>(screen->GetSelectedCar().mode) : -1,
            FeGarageMain::spInstance && FeGarageMain::spInstance->mCarHandle == bought ? "yes" : "no");
    Host::Gs::SetDrawPixels(true);
    run.Passes(10);
    PadRun::Screen("blueprints", "FECarsBlueprints.fng");
    Host::Gs::SetDrawPixels(false);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // closes the blueprint's menu
    run.Passes(20);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // leaves, saving
    const bool back = run.ReachThroughCardDialogs("FEHubTree.fng");
    for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
        run.Passes(1);
    run.Passes(30);
    bPrintf("test: back on the hub map %s, %d car(s), cash %d\n", back ? "yes" : "no", NumCustomizableCars(),
            Cash());
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

TEST(GarageRun, TheCarLotSellsACarThatTheGarageThenShowsAndLeavingSavesIt) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureGarageRun, disc, "tw-garage-run");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    EXPECT_EQ(Lines(captured, "test: cars row "), std::vector<std::string>{"test: cars row yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: car lot row "), std::vector<std::string>{"test: car lot row yes"});
    int before = -1, cashBefore = -1;
    const std::vector<std::string> start = Lines(captured, "test: before the lot: ");
    ASSERT_EQ(start.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(start[0].c_str(), "test: before the lot: %d car(s), cash %d", &before, &cashBefore),
              2);
    int listed = 0;
    const std::vector<std::string> lists = Lines(captured, "test: car lot lists ");
    ASSERT_EQ(lists.size(), 1u) << Tail(captured);
    ASSERT_EQ(std::sscanf(lists[0].c_str(), "test: car lot lists %d", &listed), 1);
    EXPECT_GT(listed, 0);
    // Each car browsed stands in the garage.
    for (const std::string &row : Lines(captured, "test: lot car ")) {
        unsigned handle = 0, cost = 0, garage = 1;
        char state[16] = {};
        ASSERT_EQ(std::sscanf(row.c_str(), "test: lot car %u, price %u, %15[a-z], garage car %u", &handle,
                              &cost, state, &garage),
                  4)
            << row;
        EXPECT_EQ(garage, handle) << row;
    }
    const std::vector<std::string> bought = Lines(captured, "test: bought car ");
    ASSERT_EQ(bought.size(), 1u) << Tail(captured);
    unsigned price = 0;
    int cash = -1, was = -1, cars = -1;
    ASSERT_EQ(std::sscanf(bought[0].c_str(), "test: bought car yes, price %u, cash %d (was %d), %d car(s)",
                          &price, &cash, &was, &cars),
              4)
        << bought[0] << Tail(captured);
    EXPECT_EQ(cash, was - static_cast<int>(price)) << bought[0];
    EXPECT_EQ(cars, before + 1);
    EXPECT_EQ(
        Lines(captured, "test: blueprints screen shows "),
        std::vector<std::string>{"test: blueprints screen shows the bought car yes, mode 0, garage car yes"})
        << Tail(captured);
    // Leaving saves the career once, with the purchase paid.
    const size_t leaving = captured.find("Customise: saving the career");
    ASSERT_NE(leaving, std::string::npos) << Tail(captured);
    const std::vector<std::string> saves = Lines(captured.substr(leaving), "Memcard: saved the career ");
    ASSERT_EQ(saves.size(), 1u) << Tail(captured);
    EXPECT_NE(saves[0].find(", cash " + std::to_string(cash) + ","), std::string::npos) << saves[0];
    EXPECT_EQ(Lines(captured, "test: back on the hub map "),
              std::vector<std::string>{"test: back on the hub map yes, " + std::to_string(before + 1) +
                                       " car(s), cash " + std::to_string(cash)})
        << Tail(captured);

    // The program plays the log back: the same screens in the same order.
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Car lot: bought car ").size(), 1u) << Tail(replay.Output);
}

} // namespace

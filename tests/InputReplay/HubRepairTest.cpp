// The hub's forced repair in a run of the whole game on the sample disc,
// driven from a pad: the career's race day, its circuit race driven flat
// out off the road into the map's wall until the car is damaged, quit from
// the pause menu back to the hub, and the hub's quit row: a damaged car
// must be repaired before the race day is left, so the repair screen comes
// with the car, its damage and the repair's price, which cash pays.

#include "InputReplay/HubRepairCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/RunSupport.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Damage/DamagePublic.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Value(int id, int i1 = -1, int i2 = -1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1, i2);
    return v;
}

float PlayerDamage() {
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    GIOpponent *me = opponents ? opponents->GetPlayerOpponentByIndex(0) : nullptr;
    return me ? me->GetDamageLevel() : -1.0f;
}

// The career car's resale value, from its slot among the career's hub cars.
float ResaleValue() {
    using namespace FE::Career;
    const FECareer *career = FECareer::sInstance;
    const auto car = static_cast<uint32_t>(Value(DAL_CAREER_CAR, 0));
    for (int slot = INT_GRIP_CAR; career && slot <= INT_BACKUP_CAR; ++slot)
        if (career->GetCarHandle(0, HUBTYPE_CAREER, static_cast<DAL_HUB_CARS>(slot)) == car)
            return career->GetCarResaleValue(0, HUBTYPE_CAREER, static_cast<DAL_HUB_CARS>(slot));
    return -1.0f;
}

bool RaceUnderWay() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    IHud *hud = player ? player->GetHud() : nullptr;
    const ICountdown *countdown = hud ? hud->QueryInterface<ICountdown>() : nullptr;
    return hud && hud->IsHudVisible() && countdown && !countdown->IsActive();
}

using PadRun::ToRow;

} // namespace

[[noreturn]] void CaptureHubRepair(const std::string &disc, const std::string &logs, const std::string &out) {
    alarm(RunSupport::kCaptureAlarm);
    SDL_Joystick *pad = PadRun::Start(out);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // Pixels are drawn for the repair screen only, which is looked at.
    if (!std::getenv("TW_WALK_FRAMES"))
        Host::Gs::SetDrawPixels(false);
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    SkipCareerIntro = 1;
    SkipMovies = 1;
    // As --Tweak_ForceDamageLevel 2 sets it: the first hit damages the car
    // to the second level (the sample cars reach no such speed).
    Tweak_ForceDamageLevel = 2;
    std::string program = RunSupport::BuildDir() + "/torqueway";
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    ToRow(run, FeMainMenu::Get(), FEOPTION_CAREER);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first race day's cars
    run.Reach("Car_Select.fng");
    run.Passes(30);
    run.AcceptCars();
    run.WaitFor(FEHubStateManager::kHubPackage);
    // Race, the circuit (the first event), normal, the car.
    ToRow(run, FEHubScreen::spInstance, FEOPTION_HUB_RACE);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(30);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(90);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
        run.Passes(1);
    for (int i = 0; i < 60 * 30 && !RaceUnderWay(); ++i)
        run.Passes(1);
    bPrintf("test: racing %s, damage %.3f\n", RaceUnderWay() ? "yes" : "no", PlayerDamage());
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    int i = 0;
    for (; i < 60 * 60 && PlayerDamage() < 1.0f; ++i)
        run.Passes(1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    bPrintf("test: damaged after %d passes: %.3f\n", i, PlayerDamage());
    run.Passes(60);
    run.Press(SDL_CONTROLLER_BUTTON_START);
    run.Passes(60);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.Passes(60);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    const bool back = run.Reach(FEHubStateManager::kHubPackage);
    run.Passes(60);
    bPrintf("test: hub %s, damage %d, cost %d, cash %d\n", back ? "yes" : "no",
            Value(DAL_CAREER_DAMAGE_CURRENTCAR, 0),
            Value(DAL_CAREER_DAMAGE_COST_CARHANDLE, Value(DAL_CAREER_CAR, 0)), Value(DAL_CAREER_CASH));
    // The quit row: the damaged car is repaired first.
    Host::Gs::SetDrawPixels(true);
    ToRow(run, FEHubScreen::spInstance, FEOPTION_HUB_QUIT);
    run.Press(SDL_CONTROLLER_BUTTON_A);
    for (int j = 0; j < 120 && !cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName); ++j)
        run.Passes(1);
    if (cFEng::mInstance->IsPackageInControl(FEDialogScreen::kPackageName)) {
        run.Passes(30);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        run.Press(SDL_CONTROLLER_BUTTON_A);
    }
    run.WaitFor(FEHubStateManager::kRepairPackage);
    run.Passes(30);
    PadRun::Screen("repair", FEHubStateManager::kRepairPackage);
    // The money the screen shows, as drawn.
    const std::string listing = ScreenChecks::Look(FEHubStateManager::kRepairPackage).Listing;
    for (size_t at = 0; at < listing.size();) {
        const size_t end = listing.find('\n', at);
        const std::string line = listing.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find("\"$") != std::string::npos)
            bPrintf("test: repair text%s\n", line.substr(line.find(" \"")).c_str());
        at = end == std::string::npos ? listing.size() : end + 1;
    }
    if (FeForcedCarRepairScreen *screen = FeForcedCarRepairScreen::mInstance) {
        const FeForcedCarRepairScreen::ScreenData &d = screen->GetScreenData();
        bPrintf("test: repair screen: %d car(s), total %d, cash %d\n", d.numCarsForRepair, d.totalCost,
                d.cash);
        for (int c = 0; c < d.numCarsForRepair; ++c)
            bPrintf("test: repair car %d: handle %u, damage %d, cost %d, cash %s, marker %s\n", c + 1,
                    d.carsForRepair[c].feCarHandle, static_cast<int>(d.carsForRepair[c].damageLevel),
                    d.carsForRepair[c].cashNeeded, d.carsForRepair[c].canUseCash ? "yes" : "no",
                    d.carsForRepair[c].canUseMarker ? "yes" : "no");
    }
    // The resale value the price comes from, for the test's own sum.
    bPrintf("test: resale value %.2f\n", static_cast<double>(ResaleValue()));
    // Back leaves the race day for the career's map with the car as it is.
    run.Press(SDL_CONTROLLER_BUTTON_Y);
    const bool map = run.ReachThroughCardDialogs("FEHubTree.fng");
    run.Passes(30);
    bPrintf("test: back: hub map %s, damage %d, cash %d\n", map ? "yes" : "no",
            Value(DAL_CAREER_DAMAGE_CARHANDLE, Value(DAL_CAREER_CAR, 0), 0), Value(DAL_CAREER_CASH));
    Ridero::Save();
    Ridero::StopCapturing();
    std::fflush(stdout);
    KernelExitProgram(0);
}

namespace {

using namespace RunSupport;

std::string After(const std::string &line, const std::string &head) {
    return line.rfind(head, 0) == 0 ? line.substr(head.size()) : std::string();
}

TEST(HubRepair, ADamagedCarMustBeRepairedBeforeTheRaceDayIsLeftAndTheRepairScreenShowsItsPrice) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubRepair, disc, "tw-hub-repair");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // The first hit in the race damaged the car to the second level, which
    // the hub keeps when the race is quit, with the price of its repair.
    EXPECT_EQ(Lines(captured, "test: racing "), std::vector<std::string>{"test: racing yes, damage 0.000"});
    const std::vector<std::string> hit = Lines(captured, "test: damaged after ");
    ASSERT_EQ(hit.size(), 1u) << Tail(captured);
    EXPECT_NE(hit[0].find(" passes: 2.000"), std::string::npos) << hit[0];
    const std::vector<std::string> resale = Lines(captured, "test: resale value ");
    ASSERT_EQ(resale.size(), 1u) << Tail(captured);
    const float value = std::strtof(After(resale[0], "test: resale value ").c_str(), nullptr);
    ASSERT_GT(value, 0.0f) << resale[0];
    // At the second level's start the price is the level's lowest share of
    // the car's value (5 %), in whole tens.
    const int price = static_cast<int>(value * 0.05f) / 10 * 10;
    const std::string cost = std::to_string(price);
    EXPECT_EQ(Lines(captured, "test: hub "),
              std::vector<std::string>{"test: hub yes, damage 2, cost " + cost + ", cash 10000"})
        << Tail(captured);
    // Quitting the race day brings the repair screen, with the car, its
    // damage and its price payable in cash or with one of the markers the
    // skipped career intro's first day gave.
    EXPECT_EQ(Lines(captured, "test: in control FEHubForcedCarRepair.fng: "),
              std::vector<std::string>{"test: in control FEHubForcedCarRepair.fng: yes"})
        << Tail(captured);
    const std::vector<std::string> screen = Lines(captured, "test: repair screen: ");
    ASSERT_EQ(screen.size(), 1u) << Tail(captured);
    EXPECT_NE(screen[0].find(" car(s), total " + cost + ", cash 10000"), std::string::npos) << screen[0];
    const std::vector<std::string> cars = Lines(captured, "test: repair car ");
    ASSERT_FALSE(cars.empty()) << Tail(captured);
    const size_t handle = cars[0].find(", damage ");
    ASSERT_NE(handle, std::string::npos) << cars[0];
    EXPECT_EQ(cars[0].substr(handle), ", damage 2, cost " + cost + ", cash yes, marker yes") << cars[0];
    for (size_t i = 1; i < cars.size(); ++i)
        EXPECT_NE(cars[i].find(", damage 0, cost 0, cash no, marker no"), std::string::npos) << cars[i];
    // As drawn: the price among readable texts, nothing left untranslated.
    ExpectCleanScreens(captured, {"repair"}, {"repair"});
    const std::string money = "$" + (price >= 1000 ? std::to_string(price / 1000) + "," +
                                                         std::to_string(price % 1000 + 1000).substr(1)
                                                   : cost);
    const std::vector<std::string> texts = Lines(captured, "test: repair text ");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "test: repair text \"" + money + "\""), texts.end())
        << money << "\n"
        << Tail(captured);
    // Back leaves for the career's map; the car stays damaged.
    EXPECT_EQ(Lines(captured, "test: back: "),
              std::vector<std::string>{"test: back: hub map yes, damage 2, cash 10000"})
        << Tail(captured);

    // The program replays the run by itself with the tweak on its command line.
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() +
        "/torqueway --headless --SkipCareerIntro 1 --SkipMovies 1 --Tweak_ForceDamageLevel 2 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MatchedFrames(replay.Output), 300) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push FEHubForcedCarRepair.fng").size(), 1u) << Tail(replay.Output);
}

} // namespace

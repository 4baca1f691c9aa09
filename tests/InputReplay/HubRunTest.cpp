// The race day in a run of the whole game on the sample disc, driven from
// a pad: the main menu's career row, the hub map's select-hub row, the
// loading of the hub's bundle, the hub screen with the race day's name,
// score bar and events, then the drag race, its normal mode and its car:
// the hub launches the race (loading screen, the event's messages, the
// start command) and ends; the race day's track loads with the player's
// career car on the grid, the pad drives it and it wins the drag race; the
// race-result flow shows its table, continue lets the race day's outro
// bring the hub back over the won race day: the celebration, the marker
// pick, the won-leave question (stay) and the hub screen; then the quit
// row leaves the race day for the career's map, the career is saved on the
// way out, and the career read back from the card holds the win's score,
// cash and markers and no race day to come back to.

#include "InputReplay/HubRunCapture.hpp"
#include "InputReplay/PadRun.hpp"
#include "InputReplay/ReportingHost.hpp"
#include "InputReplay/RunSupport.hpp"
#include "InputReplay/WonRaceDayRun.hpp"
#include "Support/VirtualPadSupport.hpp"
#include "Support/WideText.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/PostRace/FERaceResultStateManager.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/HubMap/FEMapTreeMenu.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"
#include "Generated/Messages/MHubEventStart.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Host/display/Display.hpp"
#include "Host/memcard/sceMc.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Misc/Startup.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "Nokra/bPrintf.hpp"
#include "Support/CardFileSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/PngSupport.hpp"
#include "Support/ProgramOutput.hpp"
#include "Frontend/MemoryCard/MemcardFile.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "FEng/FEObject.hpp"
#include "ovurmemcard/source/lib/cmn/OvurmcUtils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

using namespace RunSupport;

int Value(int id, int i1 = -1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

} // namespace

void TakeTheWonRaceDaysRewards(const PadRun::Pad &run) {
    Catch<MFlowReadyForOutro> outro(EventSys::Hash32("Gameplay"));
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue on the results table
    // The outro brings the race day back over its world with the won race
    // day's rewards waiting: the celebration plays by itself, the marker
    // pick takes a choice and a continue, the won-leave question is
    // declined, and the hub screen comes back.
    run.WaitFor(FEHubStateManager::kMarkerPackage);
    bPrintf("test: outro messages %d, front-end state %d, game flow %d, hub flow %s, rewards waiting %d %d\n",
            static_cast<int>(outro.mGot.size()), FEManager::mInstance->GetCurState(),
            static_cast<int>(TheGameFlowManager.GetState()),
            FEHubStateManager::mInstance ? "running" : "ended",
            Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_WIN),
            Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_DOMINATE));
    const int cashBefore = Value(DAL_CAREER_CASH);
    const size_t markersBefore =
        FEMarkerManager::sInstance ? FEMarkerManager::sInstance->GetPlayerMarkers().size() : 0u;
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first marker
    bPrintf("test: marker chosen, hub state %d, markers %d more, cash %d more\n",
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1,
            static_cast<int>(
                (FEMarkerManager::sInstance ? FEMarkerManager::sInstance->GetPlayerMarkers().size() : 0u) -
                markersBefore),
            Value(DAL_CAREER_CASH) - cashBefore);
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue
    run.WaitFor(FEDialogScreen::kPackageName);
    bPrintf("test: leave question, hub state %d\n",
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A); // stay
    run.WaitFor(FEHubStateManager::kHubPackage);
    bPrintf("test: back in the hub, state %d, rewards waiting %d %d\n",
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1,
            Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_WIN),
            Value(DALRewards::DAL_REWARDS_NUM_FOR_LATER_SELECTION, FEMarkerManager::BASKET_DOMINATE));
    // A won race day is saved on its way out, not on the way back in: the
    // career as the race and the pick left it, in memory.
    unsigned points = 0;
    for (const GCareerItemSaveInfo &day : GCareer::sHubData)
        points += day.mPoints;
    bPrintf("test: career with %u point(s), cash %d, %d marker(s)\n", points,
            FE::Career::FECareer::sInstance ? FE::Career::FECareer::sInstance->CurrentCash : -1,
            FEMarkerManager::sInstance
                ? static_cast<int>(FEMarkerManager::sInstance->GetPlayerMarkers().size())
                : -1);
}

bool HudIsVisible() {
    const IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    const IHud *hud = player ? player->GetHud() : nullptr;
    return hud && hud->IsHudVisible();
}

// The drag race names the drag lesson's movie: once its countdown is over,
// the first time a career races it, the race pauses for the movie and goes
// on when the movie ends. Prints the movie's name, how many passes the race
// was held, how many of them showed a picture and whether the player's car
// stood still meanwhile.
void WaitOutTheLessonMovie(const PadRun::Pad &run) {
    const unsigned before = FEManager::mInstance->mPauseFlowsRequested;
    for (int i = 0; i < 60 * 60 && FEManager::mInstance->mPauseFlowsRequested == before; ++i)
        run.Passes(1);
    const std::string name = FEAnyMovieScreen::GetMovieName();
    const IVehicle *car = IVehicle::First(VEHICLE_PLAYERS);
    const UMath::Vector3 at = car ? car->GetPosition() : UMath::Vector3{};
    int passes = 0, pictures = 0;
    for (; (DALPauseStates::IsPaused() || FEAnyMovieScreen::sIsMoviePlaying) && passes < 60 * 30; ++passes) {
        run.Passes(1);
        if (MoviePlayer::IsMoviePlaying() && MoviePlayer::GetTexture(0))
            ++pictures;
    }
    car = IVehicle::First(VEHICLE_PLAYERS);
    const UMath::Vector3 now = car ? car->GetPosition() : UMath::Vector3{};
    const bool still = car && now.x == at.x && now.y == at.y && now.z == at.z;
    bPrintf("test: lesson movie \"%s\": %d passes, %d with a picture, the car %s\n", name.c_str(), passes,
            pictures, still ? "held" : "moved");
}

// Back in the hub: the car row, the highlighted car's actions, its
// details; the blueprint summary's rows are said, then back to the hub.
void ViewCarDetails(const PadRun::Pad &run) {
    auto highlighted = [] {
        FEHubScreen *screen = FEHubScreen::spInstance;
        FEAnimMenuLevel *level = screen ? screen->GetCurrentLevel() : nullptr;
        return level ? level->GetHighlightedId() : -1;
    };
    run.Passes(60);
    for (int i = 0; i < 8 && highlighted() != FEOPTION_HUB_CAR_SELECT; ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: car details: row %d, hub state %d\n", highlighted(),
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A); // the cars
    run.Passes(90);
    bPrintf("test: car details: car %d, hub state %d\n", highlighted(),
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A); // the car's actions
    run.Passes(30);
    bPrintf("test: car details: action %d, hub state %d\n", highlighted(),
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_A); // view car details
    // The flow pushes the summary by the name it gives it.
    const char *summary = "FEBlueprint_Summary.fng";
    auto inControl = [summary] {
        FEPackage *control = cFEng::mInstance->FindPackageWithControl();
        return control && control->GetName() && strcasecmp(control->GetName(), summary) == 0;
    };
    for (int i = 0; i < 60 * 10 && !inControl(); ++i)
        run.Passes(1);
    run.Passes(30);
    const bool shown = inControl() && FEBlueprintSummary::mInstance;
    bPrintf("test: car details: summary %s, flow %s\n", shown ? "in control" : "away",
            FEBlueprintSummaryStateManager::sInstance ? "running" : "none");
    if (FEBlueprintSummaryStateManager *flow = FEBlueprintSummaryStateManager::sInstance)
        for (const bpsRow *row : flow->GetRows())
            bPrintf("test: car details row: %s = %s\n", row->mHeader, row->mData);
    PadRun::Screen("car details", summary);
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back
    run.Passes(60);
    bPrintf("test: car details: back, hub %s, state %d\n",
            cFEng::mInstance->IsPackageInControl(FEHubStateManager::kHubPackage) ? "in control" : "away",
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
}

[[noreturn]] void CaptureHubRun(const std::string &disc, const std::string &logs, const std::string &out,
                                bool quitFromPause) {
    SDL_Joystick *pad = PadRun::Start(out);
    if (!Ridero::StartCapturing(logs.c_str()))
        _exit(14);
    PadRun::UseDisc(disc);
    // An empty card of the run's own: the boot makes the profile and the
    // career on it, the hub's autosave writes the career again.
    char problem[256] = {};
    if (!Host::Memcard::SetSaveDirectory((logs + "/cards").c_str(), problem, sizeof problem))
        _exit(16);
    Host::Memcard::Mount();
    new ReportingHost();
    std::string program = BuildDir() + "/torqueway";
    // The career's preset hub cars, which car selection lists, come with
    // the career's skipped introduction (as --SkipCareerIntro 1 sets it).
    SkipCareerIntro = 1;
    // The quitting run skips the movies, as --SkipMovies 1 does.
    SkipMovies = quitFromPause ? 1 : 0;
    char *args[1] = {program.data()};
    StartGame(1, args);
    const PadRun::Pad run(pad);
    run.WaitThroughCardDialogs("FeMainMenu.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // career
    run.Passes(30);
    PadRun::Screen("career", "FeMainMenu.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // continue: the fresh career's map shows its first hubs
    run.WaitForMap();
    run.Press(SDL_CONTROLLER_BUTTON_Y); // back: the career's tree
    run.WaitFor("FEHubTree.fng");
    PadRun::Screen("hub map", "FEHubTree.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // select hub: the career's map again
    run.WaitForMap();
    PadRun::Screen("career map", "FEHubMap.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // the first race day, selected at first
    run.WaitFor("Car_Select.fng");
    PadRun::Screen("car selection", "Car_Select.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // the circuit's car
    PadRun::Screen("car selection drag", "Car_Select.fng");
    run.Press(SDL_CONTROLLER_BUTTON_A); // the drag race's car
    run.Passes(30);
    run.AcceptCars(); // the backup, when the career has a car to spare
    run.WaitFor(FEHubStateManager::kHubPackage);
    PadRun::Screen("hub", FEHubStateManager::kHubPackage);
    FEHubScreen *screen = FEHubScreen::spInstance;
    // Localised texts are kept packed.
    unsigned short wide[128] = {};
    if (screen && screen->mpTitle)
        Localize::PackedStringToWideString(wide, 128, screen->mpTitle);
    bPrintf("test: hub screen %s, title \"%s\"\n", screen ? "built" : "missing",
            TestSupport::Utf8FromWide(reinterpret_cast<const short *>(wide)).c_str());
    bPrintf("test: hub events %d, track infos %d\n", Value(DALHub::INT_NUM_EVENTS),
            screen ? static_cast<int>(screen->mTrackInfoVector.size()) : -1);
    if (screen && screen->GetScoreBar())
        bPrintf("test: score bar %d of %d, win %d\n", screen->GetScoreBar()->GetScoreToReach(),
                screen->GetScoreBar()->GetDominateThreshold(), screen->GetScoreBar()->GetWinThreshold());
    if (FEAnimMenuLevel *level = screen ? screen->GetCurrentLevel() : nullptr) {
        int row = 0;
        for (FETreeDataNode *n : level->GetNodes())
            bPrintf("test: hub row %d: %d\n", ++row, n->mId);
    }
    // The first row is the progress screen on a career race day: down to the race.
    FEHubStateManager *hub = FEHubStateManager::mInstance;
    if (hub)
        bPrintf("test: hub cars %d %d %d %d %d, skip %d\n", hub->GetCarBroughtIn(0, 0),
                hub->GetCarBroughtIn(1, 0), hub->GetCarBroughtIn(2, 0), hub->GetCarBroughtIn(3, 0),
                hub->GetCarBroughtIn(4, 0), SkipCareerIntro);
    while (screen && screen->GetCurrentLevel() &&
           screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_RACE &&
           screen->GetCurrentLevel()->GetHighlightedIndex() < 8)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    run.Press(SDL_CONTROLLER_BUTTON_A); // race: the events
    bPrintf("test: hub state %d\n", hub ? hub->GetCurState() : -1);
    run.Passes(30);
    PadRun::Screen("events", FEHubStateManager::kHubPackage);
    // The drag race is the second event.
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: highlighted event %d, icon wanted 0x%08X\n",
            screen && screen->GetCurrentLevel() ? screen->GetCurrentLevel()->GetHighlightedId() : -1,
            FEHubStateManager::mLoadingIcon);
    run.Press(SDL_CONTROLLER_BUTTON_A); // the event: its modes
    run.Passes(30);
    PadRun::Screen("modes", FEHubStateManager::kHubPackage);
    run.Press(SDL_CONTROLLER_BUTTON_A); // normal: its cars
    run.Passes(90);                     // the car switch settles
    PadRun::Screen("cars", FEHubStateManager::kHubPackage);
    bPrintf("test: hub state %d, event %u, car %d\n", hub ? hub->GetCurState() : -1,
            hub ? hub->GetEventIndex() : 0u, Value(DAL_CAREER_CAR, 0));
    Catch<MHubEventStart> started(EventSys::Hash32(0x4B505784u));
    run.Press(SDL_CONTROLLER_BUTTON_A); // the car: the race
    run.Passes(60);
    bPrintf("test: loading state %d, event index %u\n", FEManager::mInstance->mCurrentLoadingState,
            FEManager::mInstance->mEventIndex);
    bPrintf("test: event starts %d, index %u\n", static_cast<int>(started.mGot.size()),
            started.mGot.empty() ? 0u : started.mGot[0].fEventIndex);
    bPrintf("test: hub flow %s\n", FEHubStateManager::mInstance ? "running" : "ended");
    WaitOutTheLessonMovie(run);
    if (quitFromPause) {
        // Racing, start brings the pause menu; quit, yes: the race is left
        // and the race day's hub comes back, within a minute of passes.
        for (int i = 0; i < 60 * 60 && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING; ++i)
            run.Passes(1);
        // The lesson's movie came at the countdown's end, in the start's
        // flyby: once the flyby is over the display is back and takes start.
        for (int i = 0; i < 60 * 10 && !HudIsVisible(); ++i)
            run.Passes(1);
        run.Passes(10);
        const bool racing = TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING;
        run.Press(SDL_CONTROLLER_BUTTON_START);
        run.Passes(60);
        bPrintf("test: quit: racing %s, pause menu %s\n", racing ? "yes" : "no",
                cFEng::mInstance->IsPackageInControl("FePauseMain.fng") ? "yes" : "no");
        run.Press(SDL_CONTROLLER_BUTTON_A); // the first row: quit
        run.Passes(60);
        // To yes, whichever way the dialog lays its buttons out.
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        bPrintf("test: quit: yes\n");
        run.Press(SDL_CONTROLLER_BUTTON_A);
        for (int i = 0; i < 60 * 60 && !cFEng::mInstance->IsPackageInControl(FEHubStateManager::kHubPackage);
             ++i)
            run.Passes(1);
        run.Passes(60);
        bPrintf("test: quit: hub %s, loading screen %s, pause menu %s, game flow %s, front-end state %d\n",
                cFEng::mInstance->IsPackageInControl(FEHubStateManager::kHubPackage) ? "in control" : "away",
                cFEng::mInstance->IsPackagePushed(GetLoadingScreenPackageName()) ? "up" : "down",
                cFEng::mInstance->IsPackagePushed("FePauseMain.fng") ? "pushed" : "gone",
                GetGameFlowStateName(TheGameFlowManager.GetState()), FEManager::mInstance->GetCurState());
        ViewCarDetails(run);
        std::fflush(stdout);
        KernelExitProgram(0);
    }
    // The race loads and runs its scripts to the finish, which asks for
    // the post-race flow.
    const unsigned flowsBefore = FEManager::mInstance->mPauseFlowsRequested;
    bool raced = false;
    // The player drives: full throttle from the start, and a shift up
    // (R1) whenever the car stops gaining speed in its gear.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    float lastSpeed = 0.0f;
    int shifts = 0, raceCar = -2;
    bool drivesIt = false;
    std::string racerName;
    for (int i = 0; i < 60 * 40 && FEManager::mInstance->mPauseFlowsRequested == flowsBefore; ++i) {
        run.Passes(1);
        raced = raced || TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING;
        if (i % 20 != 0)
            continue;
        const IVehicle *car = IVehicle::First(VEHICLE_PLAYERS);
        const float speed = car ? car->GetSpeed() : 0.0f;
        if (car && raceCar == -2 && GTorquewayGame::mObj) {
            // The car the race day made for the player, and whether the player drives it.
            raceCar = GTorquewayGame::mObj->GetHubVehicleFEHandle(0);
            drivesIt = car->GetSimable() &&
                       car->GetSimable()->GetInstanceHandle() == GTorquewayGame::mObj->GetHubVehicle(0);
        }
        // The player's place on the grid follows the race's draws: its name is looked up.
        if (car && racerName.empty() && GRaceStatus::fObj)
            if (const GRacerInfo *me = GRaceStatus::Get().GetRacerInfo(car->GetSimable()))
                racerName = me->GetName() ? me->GetName() : "";
        if (speed > 5.0f && speed < lastSpeed + 0.5f) {
            run.Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            ++shifts;
        }
        lastSpeed = speed;
    }
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    bPrintf("test: the player races as \"%s\"\n", racerName.c_str());
    bPrintf("test: race car %d (career car %d), the player's %s, shifted up %s\n", raceCar,
            Value(DAL_CAREER_CAR, 0), drivesIt ? "yes" : "no", shifts > 0 ? "yes" : "no");
    bPrintf("test: raced %s, post-race flows asked %u, reason %d\n", raced ? "yes" : "no",
            FEManager::mInstance->mPauseFlowsRequested - flowsBefore,
            FEManager::mInstance->mPendingPauseReason);
    // The race's result in its table; continue goes back to the race day,
    // whose outro brings the hub back with the race's rewards waiting.
    run.WaitFor(FERaceResultStateManager::kMatchupScreenName);
    bPrintf("test: results flow %s, front-end state %d\n",
            FEManager::mInstance->IsGameMode(FE_GAME_MODE_POSTRACE) ? "running" : "missing",
            FEManager::mInstance->GetCurState());
    TakeTheWonRaceDaysRewards(run);
    // Leaving the won race day: the quit row asks first (the day is not
    // dominated), confirming leaves, and the race day's flow saves the
    // career on its way out before the hub map comes back.
    bPrintf("test: leaving the race day\n");
    screen = FEHubScreen::spInstance;
    for (int i = 0; i < 12 && screen && screen->GetCurrentLevel() &&
                    screen->GetCurrentLevel()->GetHighlightedId() != FEOPTION_HUB_QUIT;
         ++i)
        run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    bPrintf("test: quit row %s\n", screen && screen->GetCurrentLevel() &&
                                           screen->GetCurrentLevel()->GetHighlightedId() == FEOPTION_HUB_QUIT
                                       ? "highlighted"
                                       : "missing");
    run.Press(SDL_CONTROLLER_BUTTON_A);
    run.WaitFor(FEDialogScreen::kPackageName);
    bPrintf("test: quit question, hub state %d\n",
            FEHubStateManager::mInstance ? FEHubStateManager::mInstance->GetCurState() : -1);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    run.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const FEObject *button = FE::Button::GetCurrentButton(FEDialogScreen::kPackageName);
    bPrintf("test: confirm highlighted %s\n",
            button && button->NameHash == FEDialogScreen::GetButtonHash(1) ? "yes" : "no");
    run.Press(SDL_CONTROLLER_BUTTON_A); // quit
    // Leaving a career race day takes the game back to the career: the
    // won race day's map, or the tree.
    run.ReachCareer();
    bPrintf("test: left the race day, hub flow %s\n", FEHubStateManager::mInstance ? "running" : "ended");
    run.Passes(30);
    // The way out's save may still be writing: the card is read once it is done.
    for (int i = 0; i < 60 * 30 && FEMemcardStateManager::IsRunning(); ++i)
        run.Passes(1);
    Ridero::Save();
    Ridero::StopCapturing();
    // The career as the card holds it: the file read back through the
    // career's own loader into a career emptied first, so that what is
    // printed comes from the card, not from the game's memory.
    // (The card layer may be busy with its own check for a moment: asked again.)
    const uint32_t careerSize = OvurmcIface::FileHeader::kSize + Qiv::Memcard::MemcardCareer::kHeaderSize +
                                Qiv::Memcard::MemcardCareer::kSaveSize;
    std::vector<std::string> careers = CardFileSupport::CardFilesOfSize(careerSize);
    for (int i = 0; i < 300 && careers.size() != 1; ++i) {
        run.Passes(1);
        careers = CardFileSupport::CardFilesOfSize(careerSize);
    }
    bPrintf("test: career files on the card %d\n", static_cast<int>(careers.size()));
    if (careers.size() == 1) {
        const std::vector<uint8_t> file = CardFileSupport::ReadCardFile(careers[0]);
        OvurmcIface::FileHeader header;
        uint8_t words[OvurmcIface::FileHeader::kSize] = {};
        if (file.size() >= sizeof words)
            std::memcpy(words, file.data(), sizeof words);
        header.Fetch(words);
        const bool sound = header.IsSound(static_cast<uint32_t>(file.size())) &&
                           header.mUserHeaderSize == Qiv::Memcard::MemcardCareer::kHeaderSize &&
                           header.mUserBodySize == Qiv::Memcard::MemcardCareer::kSaveSize &&
                           file.size() == sizeof words + header.mUserHeaderSize + header.mUserBodySize;
        for (GCareerItemSaveInfo &day : GCareer::sHubData)
            day.mPoints = 0;
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->CurrentCash = 0;
        if (FEMarkerManager::sInstance)
            FEMarkerManager::sInstance->ClearPlayerMarkers();
        // A key that the card's career must replace.
        GCareer::sCareerSaveInfo.mActiveHubData.mCurrentHub = 0xFFFFFFFFu;
        Qiv::Memcard::MemcardCareer career;
        bool loaded = false;
        if (sound && career.CreateDataBuffers()) {
            std::memcpy(career.mpHeaderBuffer, file.data() + sizeof words, header.mUserHeaderSize);
            std::memcpy(career.mpDataBuffer, file.data() + sizeof words + header.mUserHeaderSize,
                        header.mUserBodySize);
            career.LoadData();
            loaded = career.mLoaded;
        }
        unsigned cardPoints = 0;
        for (const GCareerItemSaveInfo &day : GCareer::sHubData)
            cardPoints += day.mPoints;
        bPrintf("test: card career %s, file %s, %u point(s), cash %d, %d marker(s), active race day 0x%08X\n",
                loaded ? "loaded" : "not loaded", sound ? "sound" : "damaged", cardPoints,
                FE::Career::FECareer::sInstance ? FE::Career::FECareer::sInstance->CurrentCash : -1,
                FEMarkerManager::sInstance
                    ? static_cast<int>(FEMarkerManager::sInstance->GetPlayerMarkers().size())
                    : -1,
                GCareer::sCareerSaveInfo.mActiveHubData.mCurrentHub);
    }
    std::fflush(stdout);
    KernelExitProgram(0);
}

void ExpectTheWonRaceDaysRewards(const std::string &visit, WonRaceDayReturn &seen) {
    // The result's table, then the celebration, the marker pick and the
    // won-leave question, each once and in that order, and the hub screen
    // last (pushed on entry and again on the way back).
    const std::vector<std::string> pushes = Lines(visit, "FEng: push ");
    // The race day's screens from its matchup on (the boot's card dialogs
    // come before).
    const std::vector<std::string> day(
        std::find(pushes.begin(), pushes.end(), "FEng: push FeEventMatchup.fng"), pushes.end());
    const auto after = [&](const std::string &package) {
        return std::find(day.begin(), day.end(), "FEng: push " + package) - day.begin();
    };
    for (const char *package :
         {"FeEventMatchup.fng", "FESdominate.fng", "FEMarkerSelection.fng", "FeDialog.fng"})
        EXPECT_EQ(std::count(day.begin(), day.end(), std::string("FEng: push ") + package), 1) << package;
    EXPECT_LT(after("FeEventMatchup.fng"), after("FESdominate.fng"));
    EXPECT_LT(after("FESdominate.fng"), after("FEMarkerSelection.fng"));
    EXPECT_LT(after("FEMarkerSelection.fng"), after("FeDialog.fng"));
    ASSERT_FALSE(pushes.empty()) << Tail(visit);
    EXPECT_EQ(pushes.back(), "FEng: push FEHubOnline.fng") << "the hub screen comes back last";
    EXPECT_EQ(std::count(pushes.begin(), pushes.end(), std::string("FEng: push FEHubOnline.fng")), 2);
    const std::vector<std::string> outro = Lines(visit, "test: outro messages ");
    ASSERT_EQ(outro.size(), 1u) << Tail(visit);
    int winWaiting = -1, dominateWaiting = -1;
    const char *outroFormat =
        "test: outro messages 1, front-end state 4, game flow 6, hub flow running, rewards waiting %d %d";
    ASSERT_EQ(std::sscanf(outro[0].c_str(), outroFormat, &winWaiting, &dominateWaiting), 2) << outro[0];
    EXPECT_GT(winWaiting, 0) << "the won race day's markers wait to be picked: " << outro[0];
    EXPECT_EQ(dominateWaiting, 0) << "the race day is won, not dominated: " << outro[0];
    const std::vector<std::string> chosen = Lines(visit, "test: marker chosen, hub state 12, markers ");
    ASSERT_EQ(chosen.size(), 1u) << Tail(visit);
    ASSERT_EQ(std::sscanf(chosen[0].c_str(),
                          "test: marker chosen, hub state 12, markers %d more, cash %d more",
                          &seen.MoreMarkers, &seen.MoreCash),
              2)
        << chosen[0];
    EXPECT_GE(seen.MoreMarkers, 0) << chosen[0];
    EXPECT_GE(seen.MoreCash, 0) << chosen[0];
    EXPECT_GT(seen.MoreMarkers + seen.MoreCash, 0)
        << "the picked marker gives the career something: " << chosen[0];
    EXPECT_EQ(Lines(visit, "test: leave question, hub state "),
              std::vector<std::string>{"test: leave question, hub state 38"})
        << "the won (not dominated) race day asks whether to leave" << Tail(visit);
    EXPECT_EQ(Lines(visit, "test: back in the hub, state "),
              std::vector<std::string>{"test: back in the hub, state 1, rewards waiting 0 0"})
        << Tail(visit);
    // The career in the hub again: the win's score (above the race day's
    // win mark, short of its dominate mark), the race's and the pick's cash.
    const std::vector<std::string> bar = Lines(visit, "test: score bar ");
    ASSERT_EQ(bar.size(), 1u) << Tail(visit);
    int toReach = -1;
    ASSERT_EQ(
        std::sscanf(bar[0].c_str(), "test: score bar %d of %d, win %d", &toReach, &seen.Dominate, &seen.Win),
        3)
        << bar[0];
    const std::vector<std::string> careerNow = Lines(visit, "test: career with ");
    ASSERT_EQ(careerNow.size(), 1u) << Tail(visit);
    ASSERT_EQ(std::sscanf(careerNow[0].c_str(), "test: career with %d point(s), cash %d, %d marker(s)",
                          &seen.Points, &seen.Cash, &seen.Markers),
              3)
        << careerNow[0];
    EXPECT_GT(seen.Win, 0) << bar[0];
    EXPECT_GT(seen.Points, seen.Win) << careerNow[0] << ", " << bar[0];
    EXPECT_LT(seen.Points, seen.Dominate) << careerNow[0] << ", " << bar[0];
    EXPECT_GE(seen.Cash, 10000 + seen.MoreCash) << careerNow[0];
    // With the career intro skipped its first day counts as done, which
    // gives five free repair and five free total repair markers.
    EXPECT_EQ(seen.Markers, seen.MoreMarkers + 10) << careerNow[0];
}

namespace {

// Captured frames that show the sample movie's eight colour bars across
// the top of the screen.
int MovieBarsFrames(const std::string &dir) {
    // White, yellow, cyan, green, magenta, red, blue, black: on (1) or off (0) per channel.
    static const int kBars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                    {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        Host::Display::Picture p;
        if (!TestSupport::ReadPng(entry.path().string(), &p) || p.Width < 64 || p.Height < 64)
            continue;
        bool bars = true;
        for (int i = 0; i < 8 && bars; ++i) {
            const uint32_t c = p.Pixels[size_t(p.Height / 20) * p.Width + (2 * i + 1) * p.Width / 16];
            for (int ch = 0; ch < 3 && bars; ++ch) {
                const int v = (c >> (8 * ch)) & 0xFF;
                bars = kBars[i][ch] ? v > 160 : v < 90;
            }
        }
        count += bars;
    }
    return count;
}

// Captured frames that show the career map's picture on the map's left
// side: mostly its dark blue blocks, crossed by its tan roads. A picture
// sampled at one texel fills the screen with a single colour instead.
int MapPictureFrames(const std::string &dir) {
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        Host::Display::Picture p;
        if (!TestSupport::ReadPng(entry.path().string(), &p) || p.Width < 64 || p.Height < 64)
            continue;
        int blue = 0, tan = 0, all = 0;
        for (uint32_t y = p.Height * 15 / 100; y < p.Height * 85 / 100; y += 4)
            for (uint32_t x = 0; x < p.Width * 4 / 10; x += 4) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                blue += r < 70 && g < 80 && b >= 55 && b < 120 && b > r + 15;
                tan += r > 170 && g > 140 && b < 110;
                ++all;
            }
        count += blue * 10 >= all * 4 && tan * 100 >= all * 3;
    }
    return count;
}

// The 20-ms windows of a captured WAV's left channel (48,000 Hz stereo)
// that hold mostly one frequency: how many, the first and the last.
struct ToneSpan {
    int Windows = 0, First = -1, Last = -1;
};

ToneSpan FindTone(const std::string &path, double hz) {
    ToneSpan span;
    const std::string bytes = TestSupport::ReadText(path);
    if (bytes.size() <= 44)
        return span;
    const size_t n = (bytes.size() - 44) / 4, window = 960;
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
    for (size_t w = 0; (w + 1) * window <= n; ++w) {
        double a = 0, b = 0, energy = 0;
        for (size_t i = w * window; i < (w + 1) * window; ++i) {
            int16_t v;
            std::memcpy(&v, bytes.data() + 44 + 4 * i, 2);
            const double x = v, next = x + k * a - b;
            b = a;
            a = next;
            energy += x * x;
        }
        // A pure tone's power at its frequency is about half the window's energy.
        const double power = (a * a + b * b - k * a * b) * 2.0 / window;
        if (energy > window * 1000.0 * 1000.0 && power > 0.6 * energy) {
            span.Windows += 1;
            if (span.First < 0)
                span.First = static_cast<int>(w);
            span.Last = static_cast<int>(w);
        }
    }
    return span;
}

// The drag lesson's movie over the paused race: the sample movie (three
// seconds, 90 pictures at 30 a second) on the movie screen, a picture on
// nearly every field of it, the player's car held where it stood.
void ExpectTheLessonMovie(const std::string &captured) {
    const std::vector<std::string> movie = Lines(captured, "test: lesson movie ");
    ASSERT_EQ(movie.size(), 1u) << Tail(captured);
    int passes = -1, pictures = -1;
    ASSERT_EQ(std::sscanf(movie[0].c_str(), "test: lesson movie \"Attract\": %d passes, %d with a picture",
                          &passes, &pictures),
              2)
        << movie[0];
    EXPECT_GE(passes, 150) << movie[0];
    EXPECT_LE(passes, 200) << movie[0];
    EXPECT_GE(pictures, passes - 10) << movie[0];
    EXPECT_NE(movie[0].find("the car held"), std::string::npos) << movie[0];
    // The boot's logo and attract movies come before the main menu; the
    // lesson is the one movie after it.
    const size_t menu = captured.find("FEng: push FeMainMenu.fng");
    ASSERT_NE(menu, std::string::npos) << Tail(captured);
    EXPECT_EQ(Lines(captured.substr(menu), "FEng: push FEAnyMovie.fng").size(), 1u) << Tail(captured);
    // The movie's pause took the display down; the race's handler of the
    // movie's end brings it back.
    const size_t shown = captured.find("FEng: push FEAnyMovie.fng", menu);
    EXPECT_NE(captured.find("FEng: push HUD_SingleRaceDrag.fng", shown), std::string::npos) << Tail(captured);
}

TEST(HubRun, TheHubMapEntersTheRaceDayAndTheHubLaunchesTheDragRace) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubRun, disc, "tw-hub-run");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    const std::vector<std::string> control = Lines(captured, "test: in control F");
    ASSERT_EQ(control.size(), 10u) << Tail(captured);
    for (const std::string &c : control)
        EXPECT_EQ(c.substr(c.size() - 3), "yes") << c << Tail(captured);
    EXPECT_EQ(Lines(captured, "Hub map: entering the race day").size(), 1u);
    // The race day's cars are chosen first: the circuit's, then the drag race's.
    EXPECT_EQ(Lines(captured, "Hub map: choosing the race day's cars").size(), 1u);
    EXPECT_EQ(Lines(captured, "test: in control Car_Select.fng: yes").size(), 1u) << Tail(captured);
    // What each screen of the way drew: readable texts, one layer, one row lit.
    ExpectCleanScreens(captured, {"career", "hub map", "hub", "events", "modes", "cars"}, {"cars"});
    // The career's map: its picture under the hub icons, the info panel's
    // texts readable and apart, the first race day's name, status and length.
    const std::vector<std::string> map = Lines(captured, "look: career map: ");
    ASSERT_FALSE(map.empty()) << Tail(captured);
    EXPECT_NE(map[0].find(": placeholders 0, overlaps 0, "), std::string::npos) << map[0];
    EXPECT_NE(map[0].find(", overflows 0"), std::string::npos) << map[0];
    const auto drawn = [&](unsigned hash) {
        char id[16];
        std::snprintf(id, sizeof id, "/0x%08X at ", hash);
        for (const std::string &l : map)
            if (l.find(id) != std::string::npos)
                return l;
        return std::string();
    };
    EXPECT_NE(drawn(FEHashUpper("MAP_BACKGROUND")), "") << "the map's picture";
    for (const unsigned text : {0xC99562B5u, 0x66538A30u, 0xECB3BFC0u}) {
        const std::string line = drawn(text);
        EXPECT_NE(line, "") << std::hex << text;
        EXPECT_EQ(line.find("\"\""), std::string::npos) << line;
        EXPECT_NE(line.find('"'), std::string::npos) << line;
    }
    const std::string length = drawn(0x072353F8u);
    // A length in the "n.n" form: digits, a point, one digit, a space.
    bool lengthForm = false;
    for (size_t dot = length.find('.'); dot != std::string::npos && !lengthForm;
         dot = length.find('.', dot + 1))
        lengthForm = dot > 0 && std::isdigit(static_cast<unsigned char>(length[dot - 1])) &&
                     dot + 2 < length.size() && std::isdigit(static_cast<unsigned char>(length[dot + 1])) &&
                     length[dot + 2] == ' ';
    EXPECT_TRUE(lengthForm) << length;
    // Car selection lights three things of its slot: the list's car and the
    // slot's icon and bar.
    for (const char *where : {"car selection", "car selection drag"}) {
        const std::vector<std::string> look = Lines(captured, std::string("look: ") + where + ": ");
        ASSERT_FALSE(look.empty()) << where << Tail(captured);
        EXPECT_NE(look[0].find(std::string(where) + ": placeholders 0, overlaps 0, highlighted 3 of "),
                  std::string::npos)
            << look[0] << "\n"
            << (look.size() > 1 ? look[1] : "");
        EXPECT_NE(look[0].find(", overflows 0"), std::string::npos) << look[0];
    }
    const std::vector<std::string> screen = Lines(captured, "test: hub screen ");
    ASSERT_EQ(screen.size(), 1u) << Tail(captured);
    EXPECT_EQ(screen[0].rfind("test: hub screen built, title \"", 0), 0u) << screen[0];
    EXPECT_EQ(screen[0].find("title \"\""), std::string::npos) << "the race day has a name";
    EXPECT_EQ(Lines(captured, "test: hub events "),
              std::vector<std::string>{"test: hub events 2, track infos 2"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: score bar ").size(), 1u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: hub row 1: "), std::vector<std::string>{"test: hub row 1: 2"})
        << "a career race day starts with its progress";
    EXPECT_EQ(Lines(captured, "test: hub state 5").size(), 1u) << "the event list" << Tail(captured);
    const std::vector<std::string> event = Lines(captured, "test: highlighted event ");
    ASSERT_EQ(event.size(), 1u);
    EXPECT_EQ(event[0].rfind("test: highlighted event 1, icon wanted 0x", 0), 0u) << event[0];
    EXPECT_EQ(event[0].find("0x00000000"), std::string::npos) << "the drag race's icon is asked for";
    const std::vector<std::string> car = Lines(captured, "test: hub state 6, event 1, car ");
    ASSERT_EQ(car.size(), 1u) << Tail(captured);
    EXPECT_EQ(car[0].find("car -1"), std::string::npos) << car[0];
    // The launch: the hub's loading state, the event start command, the flow's end.
    EXPECT_EQ(Lines(captured, "test: loading state "),
              std::vector<std::string>{"test: loading state 3, event index 1"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: event starts "),
              std::vector<std::string>{"test: event starts 1, index 1"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: hub flow "), std::vector<std::string>{"test: hub flow ended"});
    ExpectTheLessonMovie(captured);
    // The race: loaded, run by its scripts to the result, then the post-race flow.
    EXPECT_EQ(Lines(captured, "test: raced "),
              std::vector<std::string>{"test: raced yes, post-race flows asked 1, reason 3"})
        << Tail(captured);
    // The race day made the player's career car for the race, and the pad drove it.
    const std::vector<std::string> raceCar = Lines(captured, "test: race car ");
    ASSERT_EQ(raceCar.size(), 1u) << Tail(captured);
    int made = -2, career = -3;
    ASSERT_EQ(std::sscanf(raceCar[0].c_str(), "test: race car %d (career car %d)", &made, &career), 2)
        << raceCar[0];
    EXPECT_GE(made, 0) << raceCar[0];
    EXPECT_EQ(made, career) << raceCar[0];
    EXPECT_NE(raceCar[0].find("the player's yes, shifted up yes"), std::string::npos) << raceCar[0];
    // The player's racer crossed the line first.
    const std::vector<std::string> racer = Lines(captured, "test: the player races as ");
    ASSERT_EQ(racer.size(), 1u) << Tail(captured);
    const std::string name = racer[0].substr(std::strlen("test: the player races as "));
    ASSERT_NE(name, "\"\"") << "the player has a racer";
    const std::vector<std::string> result = Lines(captured, "GRaceStatus: result 1: ");
    ASSERT_EQ(result.size(), 1u) << Tail(captured);
    EXPECT_EQ(result[0].rfind("GRaceStatus: result 1: " + name + ", crossed the finish, ", 0), 0u)
        << result[0] << " (the player is " << name << ")";
    EXPECT_EQ(Lines(captured, "GRaceStatus: result 2: ").size(), 1u) << Tail(captured);
    // The result's table, continue, the outro, then the won race day's
    // celebration, the marker pick, the won-leave question and the hub again.
    EXPECT_EQ(Lines(captured, "test: results flow "),
              std::vector<std::string>{"test: results flow running, front-end state 9"})
        << Tail(captured);
    // Up to the way out of the race day.
    const size_t leaving = captured.find("test: leaving the race day");
    ASSERT_NE(leaving, std::string::npos) << Tail(captured);
    const std::string visit = captured.substr(0, leaving), way = captured.substr(leaving);
    WonRaceDayReturn seen;
    ASSERT_NO_FATAL_FAILURE(ExpectTheWonRaceDaysRewards(visit, seen));
    // The boot made the profile and the career on the empty card; the
    // career's map saved once after its first animation; the visit from car
    // selection saved again on entry, the race day standing in it. Back from
    // the race the won race day does not save on entry: its save waits for
    // the way out.
    const std::vector<std::string> saved = Lines(captured, "Memcard: saved the career \"C01\": ");
    ASSERT_EQ(Lines(visit, "Memcard: saved the career \"C01\": ").size(), 3u) << Tail(captured);
    ASSERT_EQ(saved.size(), 4u) << Tail(captured);
    EXPECT_EQ(Lines(visit, "Hub map: the career's first autosave").size(), 1u) << Tail(captured);
    EXPECT_EQ(Lines(captured, "Hub map: the map's introduction").size(), 1u) << Tail(captured);
    EXPECT_LT(visit.find("Hub map: the career's first autosave"), visit.find(saved[1])) << saved[1];
    EXPECT_NE(saved[2].find(" 11 race day(s) with 0 point(s), "), std::string::npos) << saved[2];
    // The skipped career intro's first day gave its ten free markers.
    EXPECT_NE(saved[2].find(", cash 10000, 10 marker(s), "), std::string::npos) << saved[2];
    // The map's autosave keeps the career alone; every other save the profile too.
    EXPECT_EQ(Lines(captured, "Memcard: saved the profile \"").size(), saved.size() - 1) << Tail(captured);

    // The way out: the quit row asks whether to retire from the undominated
    // race day, confirming leaves to the main menu, and the career is saved
    // on the way (one save, after the rewards were taken).
    EXPECT_EQ(Lines(way, "test: quit row "), std::vector<std::string>{"test: quit row highlighted"});
    EXPECT_EQ(
        Lines(way, "test: quit question, hub state "),
        std::vector<std::string>{"test: quit question, hub state " +
                                 std::to_string(FEHubStateManager::STATE_DIALOG_CONFIRM_RETIRE_NOTDOMINATED)})
        << Tail(captured);
    EXPECT_EQ(Lines(way, "test: confirm highlighted "),
              std::vector<std::string>{"test: confirm highlighted yes"});
    EXPECT_EQ(Lines(way, "test: left the race day, hub flow "),
              std::vector<std::string>{"test: left the race day, hub flow ended"})
        << Tail(captured);
    EXPECT_EQ(Lines(way, "Memcard: saved the career \"C01\": ").size(), 1u) << Tail(captured);
    // The career on the card, read back into an emptied career: the race's
    // score, the race's and the pick's cash and markers, as the game held
    // them, and no race day to come back to.
    EXPECT_EQ(Lines(way, "test: career files on the card "),
              std::vector<std::string>{"test: career files on the card 1"})
        << Tail(captured);
    const std::vector<std::string> card = Lines(way, "test: card career ");
    ASSERT_EQ(card.size(), 1u) << Tail(captured);
    int cardPoints = -1, cardCash = -1, cardMarkers = -1;
    unsigned activeDay = 1;
    ASSERT_EQ(std::sscanf(card[0].c_str(),
                          "test: card career loaded, file sound, %d point(s), cash %d, %d marker(s), "
                          "active race day 0x%X",
                          &cardPoints, &cardCash, &cardMarkers, &activeDay),
              4)
        << card[0];
    EXPECT_EQ(cardPoints, seen.Points) << card[0];
    EXPECT_EQ(cardCash, seen.Cash) << card[0];
    EXPECT_EQ(cardMarkers, seen.Markers) << card[0];
    EXPECT_GT(cardPoints, seen.Win) << card[0] << ", win " << seen.Win << ", dominate " << seen.Dominate;
    EXPECT_LT(cardPoints, seen.Dominate) << card[0] << ", win " << seen.Win << ", dominate " << seen.Dominate;
    EXPECT_GE(cardCash, 10000 + seen.MoreCash) << card[0];
    EXPECT_EQ(cardMarkers, seen.MoreMarkers + 10) << card[0];
    EXPECT_EQ(activeDay, 0u) << "left after the rewards, the race day's key is cleared: " << card[0];

    // The program replays the log by itself: the same screens every frame,
    // with the lesson's movie in its pictures and its tone in its sound.
    const std::string frames = capture.Folder.Path + "/replay-frames";
    const std::string wav = capture.Folder.Path + "/replay.wav";
    const ProgramRun replay = RunProgram(
        kReplayKill + BuildDir() + "/torqueway --headless --SkipCareerIntro 1 --replay '" +
        capture.Folder.Path + "' --save-dir '" + capture.Folder.Path + "/replay-cards' --disc '" + disc +
        "' --capture-every 10 --capture-frames '" + frames + "' --capture-sound '" + wav + "' 2>&1");
    ASSERT_EQ(replay.Status, 0) << Tail(replay.Output);
    EXPECT_GE(MovieBarsFrames(frames), 10) << "about 15 of the movie's 153 fields are captured";
    EXPECT_GE(MapPictureFrames(frames), 3) << "the career map's picture behind its hubs";
    // The boot's attract movie is the same sample movie: its tone comes
    // twice, about 150 windows of 20 ms each time.
    const ToneSpan tone = FindTone(wav, 440.0);
    EXPECT_GE(tone.Windows, 280) << "the movie's tone, 20-ms windows";
    EXPECT_GE(MatchedFrames(replay.Output), 100) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "FEng: push "), Lines(captured, "FEng: push ")) << Tail(replay.Output);
    EXPECT_EQ(Lines(replay.Output, "Memcard: saved the career "), saved) << Tail(replay.Output);
    // Back at the main menu the race's region is gone, and the code
    // overlay's pool closed with nothing left in it.
    for (const std::string *run : {&captured, &replay.Output}) {
        EXPECT_FALSE(Lines(*run, "GameFlow: GAMEFLOW_STATE_UNLOADING_REGION").empty()) << Tail(*run);
        EXPECT_TRUE(Lines(*run, "CodeOverlay: ").empty()) << Tail(*run);
    }
    // The next boot with nobody at the pad checks the card and waits on
    // the splash: the saves are loaded only after Start.
    const ProgramRun boot =
        RunProgram(kReplayKill + BuildDir() + "/torqueway --headless --frames 400 --save-dir '" +
                   capture.Folder.Path + "/cards' --disc '" + disc + "' 2>&1");
    EXPECT_EQ(boot.Status, 0) << Tail(boot.Output);
    EXPECT_EQ(Lines(boot.Output, "FEng: push Splash.fng").size(), 1u) << Tail(boot.Output);
    EXPECT_TRUE(Lines(boot.Output, "Memcard: loaded the career ").empty()) << Tail(boot.Output);
}

// The race day's race quit from its pause menu: the race is left for the
// race day, whose hub comes back in control over its world with the
// loading screen that covered the way taken down.
TEST(HubRun, QuittingTheRaceDaysRaceFromItsPauseMenuBringsTheHubBack) {
    const std::string disc = BuildDir() + "/disc";
    const CaptureRun capture(kCaptureHubQuit, disc, "tw-hub-quit");
    ASSERT_TRUE(capture.Ended());
    const std::string &captured = capture.Output;
    // Skipped movies: the lesson's movie holds the race for a few passes
    // and shows nothing.
    const std::vector<std::string> movie = Lines(captured, "test: lesson movie ");
    ASSERT_EQ(movie.size(), 1u) << Tail(captured);
    int passes = -1, pictures = -1;
    ASSERT_EQ(std::sscanf(movie[0].c_str(), "test: lesson movie \"Attract\": %d passes, %d with a picture",
                          &passes, &pictures),
              2)
        << movie[0];
    EXPECT_LE(passes, 10) << movie[0];
    EXPECT_EQ(pictures, 0) << movie[0];
    EXPECT_EQ(Lines(captured, "test: quit: racing "),
              std::vector<std::string>{"test: quit: racing yes, pause menu yes"})
        << Tail(captured);
    EXPECT_EQ(Lines(captured, "test: quit: hub "),
              std::vector<std::string>{"test: quit: hub in control, loading screen down, pause menu gone, "
                                       "game flow GAMEFLOW_STATE_RACING, front-end state 4"})
        << Tail(captured);
    // After the yes: the loading screen goes up, comes down, and the hub
    // screen is pushed again; nothing of the race's end (no result).
    const size_t yes = captured.find("test: quit: yes");
    ASSERT_NE(yes, std::string::npos) << Tail(captured);
    const size_t up = captured.find("(no control, 105)", yes);
    const size_t down = captured.find("FEng: pop Loading", yes);
    const size_t hub = captured.find(std::string("FEng: push ") + FEHubStateManager::kHubPackage, yes);
    EXPECT_LT(up, down) << Tail(captured);
    EXPECT_LT(down, hub) << Tail(captured);
    EXPECT_NE(hub, std::string::npos) << Tail(captured);
    EXPECT_TRUE(Lines(captured, "GRaceStatus: result ").empty()) << Tail(captured);
    // The hub's car details open the blueprint summary of the career car:
    // a physics page with its mode and figures, drawn with no missing text;
    // back returns to the car's actions.
    EXPECT_EQ(Lines(captured, "test: car details: summary "),
              std::vector<std::string>{"test: car details: summary in control, flow running"})
        << Tail(captured);
    const std::vector<std::string> rows = Lines(captured, "test: car details row: ");
    EXPECT_GE(rows.size(), 5u) << Tail(captured);
    for (const std::string &row : rows)
        EXPECT_EQ(row.find(" =  "), std::string::npos) << "a row without its label: " << row;
    // The summary's own objects (by its package's hash) show no missing text.
    char own[64];
    std::snprintf(own, sizeof own, "look: car details:   0x%08X/", FEHashUpper("FeBlueprint_Summary.fng"));
    const std::vector<std::string> drawn = Lines(captured, own);
    EXPECT_GE(drawn.size(), 10u) << Tail(captured);
    for (const std::string &line : drawn)
        EXPECT_EQ(line.find("\"["), std::string::npos) << "a missing text: " << line;
    EXPECT_EQ(Lines(captured, "test: car details: back, hub "),
              std::vector<std::string>{"test: car details: back, hub in control, state " +
                                       std::to_string(FEHubStateManager::STATE_SELECTING_CAR_ACTIONS)})
        << Tail(captured);
}

} // namespace

/*
 * Fills the global race parameters and sends the game to the track. The direct start copies the
 * SkipFE switches into them field by field; the career start leaves them alone and passes on only
 * the front end's entry point and the car's name. Both end in LeaveForTheTrack, which chooses its
 * way by the current game flow state.
 */
#include "World/RaceStarter.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/VehicleDB.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>

namespace {
RaceParameters Defaults() {
    RaceParameters p;
    p.InitWithDefaults();
    return p;
}
} // namespace

// Set up with the defaults at start-up, and again whenever the front end loads.
RaceParameters TheRaceParameters = Defaults();

void RaceParameters::InitWithDefaults() {
    // Zeroing has to come first: fields not named below, such as RaceType and nMaxCops, take their
    // 0 from here.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    TrackNumber = 7000;
    TrackDirection = eDIRECTION_FORWARD;
    TrafficDensity = eTRAFFICDENSITY_HIGH;
    TrafficOncoming = 0.5f;
    NumLapsInRace = 2;
    NumPlayerCars = 1;
    NumAICars = 7;
    PlayerStartPosition[0] = 7;
    PlayerStartPosition[1] = 8;
    DamageEnabled = 1;
    HandlingMode = HANDLING_MODE_EXTREME;
    bGamebreakerOn = 1;
    DriftOpponentScoreMultiplier = 1.0f;
    Boost = 1;
    BoostScale[0] = 1.0f;
    BoostScale[1] = 1.0f;
    PlayerDriverNumber[0] = -1;
    PlayerDriverNumber[1] = -1;
}

namespace RaceStarter {

namespace {
// From the front end its unload leads on to the track; elsewhere the track loads now.
void LeaveForTheTrack() {
    if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND)
        TheGameFlowManager.UnloadFrontend();
    else
        TheGameFlowManager.LoadTrack();
}
} // namespace

// Changes the parameters in place without calling InitWithDefaults, so fields not set here, such
// as TrafficDensity and HandlingMode, keep their last values. Only the ports and the offline mode
// depend on SkipFE; the rest runs either way. With two player cars the ports become 0, 1, -1, -1.
void StartSkipFERace() {
    // The direct race's players hold the first ports.
    if (SkipFE && FEManager::mInstance)
        for (int player = 0; player < 4; ++player)
            FEManager::mInstance->SetPlayersJoystickPort(
                player, player == 0 || SkipFENumPlayerCars > player ? player : -1);
    if (SkipFE)
        GIMessageAdapter::Set(GIMessageAdapter::kMode_Offline);
    RaceParameters &p = TheRaceParameters;
    p.TrackNumber = SkipFETrackNumber;
    p.TrackDirection = static_cast<eTrackDirection>(SkipFETrackDirection);
    p.TrafficOncoming = SkipFETrafficOncoming;
    p.RaceType = SkipFERaceType;
    p.Point2Point = SkipFEPoint2Point;
    p.NumLapsInRace = SkipFENumLaps;
    p.NumPlayerCars = SkipFENumPlayerCars;
    p.NumAICars = SkipFENumAICars;
    p.nMaxCops = SkipFEMaxCops;
    p.DamageEnabled = SkipFEDamageEnabled;
    p.bIsPracticeMode = SkipFEPracticeMode;
    p.bIsSlotcarRace = SkipFESlotcarRace;
    // One difficulty serves both the cops and the opponents.
    p.CopStrength = static_cast<eOpponentStrength>(SkipFEDifficulty);
    p.OpponentStrength = static_cast<eOpponentStrength>(SkipFEDifficulty);
    // The players start behind the computer cars.
    const int8_t n = static_cast<int8_t>(SkipFENumAICars & 0xFF);
    // With 3 computer cars the players get 4 and 5; the second place is filled even for a single
    // player.
    p.PlayerStartPosition[0] = static_cast<int8_t>(n + 1);
    p.PlayerStartPosition[1] = static_cast<int8_t>(n + 2);
    p.NumDriverInfo = 0;
    p.BoostScale[0] = 1.0f;
    p.BoostScale[1] = 1.0f;
    // -1 leaves the stored controller setting as it is.
    if (SkipFEControllerConfig1 != -1)
        gTheDALManager.SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, SkipFEControllerConfig1, 0);
    if (SkipFEControllerConfig2 != -1)
        gTheDALManager.SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, SkipFEControllerConfig2, 1);
    // One view type sets the camera for both player 0 and player 1.
    const int camera = GetPlayerCameraFromPOVType(static_cast<POVTypes>(SkipFEPovType1));
    gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, camera, 0);
    gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, camera, 1);
    bPrintf("RaceStarter: track %d, %d laps, %d player car(s), %d AI cars, race type %d, difficulty %d, "
            "oncoming traffic %.2f, %d cops%s\n",
            p.TrackNumber, p.NumLapsInRace, p.NumPlayerCars, p.NumAICars, p.RaceType, p.OpponentStrength,
            static_cast<double>(p.TrafficOncoming), p.nMaxCops, p.bIsPracticeMode ? ", practice" : "");
    // Comes last because it may load the track at once, and that load uses the parameters set
    // above.
    LeaveForTheTrack();
}

void StartCareerFreeRoam(int entry_point) {
    if (FEManager::mInstance)
        FEManager::mInstance->SetEntryPoint(entry_point);
    int handle = 0;
    gTheDALManager.GetInt(DAL_CAREER_CAR, handle);
    UserProfile *profile = UserProfile::Get(0);
    const FECarRecord *record =
        profile ? profile->GetCarStable().GetCarRecordByHandle(static_cast<uint32_t>(handle)) : nullptr;
    // Without a profile or a matching record the stored name stays as it was, and the game still
    // leaves for the track.
    if (record) {
        const char *name = Localize::GetLocalizedString(record->GetNameHash());
        // A missing string becomes an empty name, since strlen cannot take null.
        if (!name)
            name = "";
        gTheDALManager.SetString(DAL_CAREER_CAR_NAME, name, static_cast<int>(std::strlen(name)));
    }
    LeaveForTheTrack();
}

} // namespace RaceStarter

#pragma once
// The root activity of a race or free drive in the world: it loads the race
// in twelve stages (at most one a tick), answers the simulation clock's
// questions about state and time scale, slows time for the player's game
// breaker, keeps the players' cars in the vehicle cache and builds a quick
// race from the start-up switches when the front end is skipped. CareerGame
// is the same activity under another factory name.

#include <map>
#include <string>

#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/Activities/SimInputGameState.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"
#include "UMath/UMath.hpp"

class ActionQueue;
class RideInfo;

// The copies of cars made for car bodies named at start-up, by name; a
// later race asking for the same body drives the same copy.
extern std::map<std::string, Attrib::Gen::pvehicle> pvehiclesForSkipFE;

// Development settings that no operation of the game changes.
extern bool TrackCopCameraMover_IdleSim;
extern float Tweak_GameSpeed;

class QuickGame : public Sim::Activity,
                  public Sim::ITimeManager,
                  public Sim::IStateManager,
                  public IVehicleCache,
                  public IGameState {
public:
    enum eState : int32_t {
        RACESTATE_LOADING_WORLD = 0,
        RACESTATE_LOADING_PLAYERS = 1,
        RACESTATE_LOADING_PLAYER_AUDIO = 2,
        RACESTATE_LOADING_PLAYER_MODELS = 3,
        RACESTATE_LOADING_ACTIVITIES = 4,
        RACESTATE_LOADING_HUD = 5,
        RACESTATE_LOADING_UI = 6,
        RACESTATE_LOADING_OPPONENT_AUDIO = 7,
        RACESTATE_LOADING_OPPONENT_MODELS = 8,
        RACESTATE_LOADING_WAIT_FOR_USER_INPUT = 9,
        RACESTATE_LOADING_NIS = 10,
        RACESTATE_READY = 11,
        NUM_RACESTATES = 12,
    };
    static constexpr int kMaxPlayers = 4;
    static constexpr float kCarSpacing = 3.0f;
    static constexpr float kStartLift = 1.0f;

    explicit QuickGame(Sim::Param params);
    ~QuickGame() override;

    static Sim::IActivity *Construct(Sim::Param params);
    static const char *GetStateName(eState state);

    // Sim::ITimeManager
    float OnManageTime(float dT, float currentScale) override;
    // Sim::IStateManager
    Sim::State OnManageState(Sim::State current) override;
    bool ShouldPauseInput() override;
    // IVehicleCache: the race keeps the players' cars.
    const char *GetCacheName() const override { return "QuickGame"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *) override {}
    // IGameState
    bool InGameBreaker() const override { return mInGameBreaker; }
    void RaceReset() override;

    bool OnTask(HSIMTASK task, float dT) override;

    eState GetState() const { return mState; }
    const UMath::Vector3 &GetStartLocation() const { return mStartLocation; }
    const UMath::Vector3 &GetStartDirection() const { return mStartDirection; }
    bool IsStateDone() const;
    bool CanSimulate() const;

private:
    void OnBeginState();
    void OnUpdate(float dT);
    void HandleSkipFEOptions();
    void CreateOpponents();
    void CreateCars(const UMath::Vector3 &start);
    // The active cars that start: the players' and the race's racers.
    static int CountCarsAtStart();
    static bool FindSkipFECar(const char *name, Attrib::Gen::pvehicle &car, RideInfo &ride);
    void CreateActivities();
    static bool AllPlayerVehiclesAudible();
    static bool AllPlayerVehiclesRenderable();

    HSIMTASK mUpdateTask;
    bool mTestingSplitscreen;
    bool mInGameBreaker;
    UMath::Vector3 mStartLocation;
    UMath::Vector3 mStartDirection;
    eState mState;
    ActionQueue *mActionQ;
    // What the input devices are told while the race exists.
    SimInputGameState mInputGameState;
};

class CareerGame : public QuickGame {
public:
    explicit CareerGame(Sim::Param params) : QuickGame(params) {}
    static Sim::IActivity *Construct(Sim::Param params);
};

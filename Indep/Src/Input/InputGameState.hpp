#pragma once
// What the input devices ask of the rest of the game: the game flow, the
// front end, pause states, the racers and the simulation's objects. The
// game installs its answers; without them input behaves as in the front
// end with nothing racing.

#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

namespace Attrib::Gen {
class simsurface;
}
class IPlayer;

enum OnScreenKeyboardEdit {
    OSK_ADD_CHARACTER = 0,
    OSK_ADD_SPACE,
    OSK_ACCEPT,
    OSK_CANCEL,
    OSK_DELETE,
    OSK_CURSOR_RIGHT,
    OSK_CURSOR_LEFT,
};

// The car's state that the wheel's forces follow, filled for the local player.
struct SteeringWheelCarState {
    bool isCounterSteering = false;
    float currenSteering = 0.0f;
    float idealSteeringRange = 0.0f;
    float absoluteMaxSteering = 0.0f;
    float speed = 0.0f;
    bool wheelOnGround[4] = {true, true, true, true};
    float wheelLateralForce[4] = {};
    float suspensionDigression[4] = {};
    float wheelSlipRatio[4] = {};
    // Road surface under each wheel; null reads as the null surface.
    const Attrib::Gen::simsurface *wheelSurface[4] = {};
    bool hasNitrous = false;
    bool nitrousEngaged = false;
    bool dragStyle = false;
    bool dragStaging = false;
    float rpm = 0.0f;
    float maxRpm = 0.0f;
};

class IInputGameState {
public:
    virtual ~IInputGameState() {}
    virtual bool IsRacing() { return false; }
    virtual bool IsLoadingRegionOrTrack() { return false; }
    virtual bool IsPaused() { return false; }
    virtual bool FrontendExists() { return false; }
    virtual int GetPlayersJoystickPort(int player) { return player; }
    virtual bool IsRequiredJoy(int) { return false; }
    virtual bool IsPortOneUnpluggedShowing() { return false; }
    virtual bool ShouldPauseInput() { return false; }
    // Some racer is in its handicap, countdown or racing state.
    virtual bool AnyRacerStartingOrRacing() { return false; }
    virtual bool AnyRacerRacing() { return false; }
    // World time in seconds.
    virtual float GetWorldTime() { return 0.0f; }
    virtual bool IsOnScreenKeyboardOpen() { return false; }
    virtual void EditOnScreenKeyboard(OnScreenKeyboardEdit, char) {}
    virtual bool GetObjectVelocity(HSIMABLE, UMath::Vector3 &) { return false; }
    virtual bool IsVehicle(HSIMABLE) { return false; }
    // False when the player's object has no vehicle or chassis.
    virtual bool GetWheelCarState(IPlayer *, SteeringWheelCarState &) { return false; }
};

void InputSetGameState(IInputGameState *state);
IInputGameState &InputGameState();

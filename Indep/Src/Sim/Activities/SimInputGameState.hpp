#pragma once
// The game's answers to what the input devices ask, installed while a
// simulation's game activity exists: whether input is held, whether a race
// runs, the velocity of simulated objects and the car state that a steering
// wheel's forces follow.

#include "Input/InputGameState.hpp"

class SimInputGameState : public IInputGameState {
public:
    explicit SimInputGameState(bool racing) : mRacing(racing) {}

    // Installs the answers; Uninstall puts the front end's defaults back when they are still these.
    void Install() { InputSetGameState(this); }
    void Uninstall();

    bool IsRacing() override;
    bool FrontendExists() override { return !mRacing; }
    // The front end's ports: the players' and the ones it needs a controller in.
    int GetPlayersJoystickPort(int player) override;
    bool IsRequiredJoy(int port) override;
    bool ShouldPauseInput() override;
    bool AnyRacerStartingOrRacing() override { return IsRacing(); }
    bool AnyRacerRacing() override { return IsRacing(); }
    bool GetObjectVelocity(HSIMABLE handle, UMath::Vector3 &velocity) override;
    bool IsVehicle(HSIMABLE handle) override;
    bool GetWheelCarState(IPlayer *player, SteeringWheelCarState &state) override;
    // The front end's on-screen keyboard, typed into from the USB keyboard.
    bool IsOnScreenKeyboardOpen() override;
    void EditOnScreenKeyboard(OnScreenKeyboardEdit edit, char c) override;

private:
    bool mRacing;
};

/*
 * Answers the input code's questions by asking the running simulation and the front end at the
 * moment of each call; the racing flag given at construction is its only own state. Object handles
 * are looked up anew each time, so a handle that no longer finds an object gives false.
 * GetWheelCarState gathers one car's chassis, engine and driving values for a steering wheel, and
 * EditOnScreenKeyboard passes edits to the on-screen keyboard while one is open.
 */
#include "Sim/Activities/SimInputGameState.hpp"

#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Ingame/FEpkg_MU_Keyboard.hpp"
#include "Input/IOModule.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSurface.hpp"

void SimInputGameState::Uninstall() {
    if (&InputGameState() == this)
        InputSetGameState(nullptr);
}

// The flag is fixed for the object's life, so the simulation state decides when it counts: in any
// state but active the answer is false, also for the two racer questions that forward here.
bool SimInputGameState::IsRacing() {
    return mRacing && Sim::GetState() == Sim::STATE_ACTIVE;
}

// Without a front end manager the player number itself serves as the port, so player 1 gets port
// 1.
int SimInputGameState::GetPlayersJoystickPort(int player) {
    return FEManager::mInstance ? FEManager::mInstance->GetPlayersJoystickPort(player) : player;
}

bool SimInputGameState::IsRequiredJoy(int port) {
    return cFEngJoyInput::mInstance && cFEngJoyInput::mInstance->IsRequiredJoy(port);
}

bool SimInputGameState::ShouldPauseInput() {
    return !Sim::IsInputEnabled();
}

// On false the velocity is left untouched, so the caller has to test the result before using it.
bool SimInputGameState::GetObjectVelocity(HSIMABLE handle, UMath::Vector3 &velocity) {
    ISimable *simable = ISimable::FindInstance(handle);
    if (!simable)
        return false;
    simable->GetLinearVelocity(velocity);
    return true;
}

bool SimInputGameState::IsVehicle(HSIMABLE handle) {
    ISimable *simable = ISimable::FindInstance(handle);
    return simable && simable->QueryInterface<IVehicle>();
}

bool SimInputGameState::GetWheelCarState(IPlayer *player, SteeringWheelCarState &state) {
    ISimable *simable = player ? player->GetSimable() : nullptr;
    IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    IChassis *chassis = simable ? simable->QueryInterface<IChassis>() : nullptr;
    if (!vehicle || !chassis)
        return false;
    FFBSteeringState steering{};
    // When the chassis gives no steering result, these four fields keep what the caller put in
    // them, while the rest of the state is still filled in.
    if (chassis->CalculateFFBSteeringState(steering)) {
        state.isCounterSteering = steering.isCounterSteering;
        state.currenSteering = steering.currenSteering;
        state.idealSteeringRange = steering.idealSteeringRange;
        state.absoluteMaxSteering = steering.absoluteMaxSteering;
    }
    state.speed = vehicle->GetSpeed();
    for (unsigned int i = 0; i < 4; ++i) {
        state.wheelOnGround[i] = chassis->IsWheelOnGround(i);
        state.wheelLateralForce[i] = chassis->GetWheelLateralForce(i);
        state.suspensionDigression[i] = chassis->GetSuspensionDigression(i);
        state.wheelSlipRatio[i] = chassis->GetWheelSlipRatio(i);
        // This stores an address and not a copy, so the state must not be used after the chassis
        // is gone.
        state.wheelSurface[i] = &chassis->GetWheelRoadSurface(i);
    }
    // The engine is optional: without one the four engine fields stay as the caller set them and
    // the method still succeeds.
    if (IEngine *engine = simable->QueryInterface<IEngine>()) {
        state.hasNitrous = engine->HasNOS();
        state.nitrousEngaged = engine->IsNOSEngaged();
        state.rpm = engine->GetRPM();
        state.maxRpm = engine->GetRedline();
    }
    state.dragStyle = vehicle->GetDriverStyle() == STYLE_DRAG;
    state.dragStaging = vehicle->IsDragStaging();
    return true;
}

bool SimInputGameState::IsOnScreenKeyboardOpen() {
    return gFEKeyboard != nullptr;
}

void SimInputGameState::EditOnScreenKeyboard(OnScreenKeyboardEdit edit, char c) {
    FEKeyboard *keyboard = gFEKeyboard;
    if (!keyboard)
        return;
    switch (edit) {
    case OSK_ADD_CHARACTER:
        keyboard->AppendChar(c);
        break;
    case OSK_ADD_SPACE:
        keyboard->AppendSpace();
        break;
    case OSK_ACCEPT:
        keyboard->Dispose(false);
        break;
    case OSK_CANCEL:
        keyboard->Dispose(true);
        break;
    case OSK_DELETE:
        keyboard->AppendBackspace();
        break;
    case OSK_CURSOR_RIGHT:
        keyboard->MoveCursor(1);
        break;
    case OSK_CURSOR_LEFT:
        keyboard->MoveCursor(-1);
        break;
    }
}

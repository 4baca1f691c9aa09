/*
 * Reserves the memory for the controller loading screen once and builds the screen over its two
 * bases, reading the layout from the player's saved option.
 */
#include "Frontend/MenuScreens/Loading/FELoadingControllerScreen.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Nokra/bMemory.hpp"

void *LoadingControllerScreen::mLoadingControllerScreenPtr = nullptr;

void LoadingControllerScreen::InitLoadingControllerScreen() {
    if (!mLoadingControllerScreenPtr)
        mLoadingControllerScreenPtr = bMalloc(static_cast<int>(sizeof(LoadingControllerScreen)), 0);
}

LoadingControllerScreen::LoadingControllerScreen(ScreenConstructorData *data)
    : LoadingScreenBase(data), FeControllerConfigPsx2(data) {
    // Runs in the body, once both bases are built, so virtual calls made from it reach this
    // class's GetConfig.
    Setup(0);
}

int LoadingControllerScreen::GetConfig(int player, JoystickPort port) {
    if (IsJoystickTypeWheel(port))
        return 0;
    int config = 0;
    if (!gTheDALManager.GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, player, -1, -1))
        return 0;
    return config;
}

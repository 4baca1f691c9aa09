#pragma once
// The loading screen that also shows the controller layout
// ("Loading_Controller.fng").

#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"

#include <cstddef>

class LoadingControllerScreen : public LoadingScreenBase, public FeControllerConfigPsx2 {
public:
    explicit LoadingControllerScreen(ScreenConstructorData *data);
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override {
        LoadingScreenBase::NotificationMessage(msg, obj, param1, param2);
    }
    // Configuration 0 on a wheel; the player's option otherwise (0 when unreadable).
    int GetConfig(int player, JoystickPort port) override;
    static void InitLoadingControllerScreen();

    static void *mLoadingControllerScreenPtr;
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
};

#pragma once
// The LoadingControllerScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstddef>

class LoadingControllerScreen : public MenuScreen {
public:
    explicit LoadingControllerScreen(ScreenConstructorData *data) : MenuScreen(data) {}
    // Storage kept for the screen, so that it needs no allocation while loading.
    alignas(MenuScreen) static inline unsigned char mLoadingControllerScreenPtr[sizeof(MenuScreen) + 64];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
};

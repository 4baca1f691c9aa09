#pragma once
// The FeMusicChyron screen: a least screen until its flow is built.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstddef>

class FeMusicChyron : public MenuScreen {
public:
    explicit FeMusicChyron(ScreenConstructorData *data) : MenuScreen(data) {}
    // Storage kept for the screen, so that it needs no allocation while loading.
    alignas(MenuScreen) static inline unsigned char MusicChyronScreenPtr[sizeof(MenuScreen) + 64];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
    static constexpr const char *kPackage = "MusicChyron.fng";
    // Pops the music chyron's package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->QueuePackagePop(1);
    }
};

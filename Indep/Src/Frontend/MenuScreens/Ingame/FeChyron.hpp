#pragma once
// The notification chyron.

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstddef>

// The banner's status icons, as bits.
enum eChyronType {
    CHYRON_NONE = 0,
    CHYRON_CONNECTING = 1,
    CHYRON_DISCONNECTED = 2,
    CHYRON_MESSAGE = 4,
    CHYRON_GAME = 8,
    CHYRON_CHAT = 16,
    CHYRON_NO_CHAT = 32,
    CHYRON_REWARD = 64,
    CHYRON_MAX = 128,
};

class FeChyron : public MenuScreen {
public:
    explicit FeChyron(ScreenConstructorData *data) : MenuScreen(data) {}
    // The icons cycled while no banner shows.
    int mIcons = 0;
    // CHYRON_NONE clears every icon, another kind its own bit.
    void RemoveCyclingIcon(eChyronType type) {
        mIcons = type == CHYRON_NONE ? 0 : (mIcons & ~static_cast<int>(type));
    }
    // The banner's icon of a kind goes, when the banner's screen is up.
    static void DismissIcon(eChyronType type);
    // Storage kept for the screen, so that it needs no allocation while loading.
    alignas(MenuScreen) static inline unsigned char ChyronScreenPtr[sizeof(MenuScreen) + 64];
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *) noexcept {}
    static constexpr const char *kPackage = "Chyron.fng";
    // Pops the chyron package if it is pushed.
    static void Dismiss() {
        if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(kPackage))
            cFEng::mInstance->QueuePackagePop(1);
    }
};

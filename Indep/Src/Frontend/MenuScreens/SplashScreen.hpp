/*
 * Declares the splash screen, which the boot flow reaches through mInstance to show the start
 * prompt; mInstance is null while no splash exists, so it must be checked first.
 */
#pragma once
// The splash: the looping background movie, and the start prompt the boot
// flow shows after its first seconds.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class SplashScreen : public MenuScreen {
public:
    static constexpr unsigned int kEnterMessage = 0x9ca839dcu;
    static constexpr unsigned int kLeaveMessage = 0x58cb88c3u;
    static constexpr unsigned int kStartClickText = 0x703a92ccu;
    static inline SplashScreen *mInstance = nullptr;

    explicit SplashScreen(ScreenConstructorData *data);
    ~SplashScreen() override;
    static const char *GetFEngPackageName() { return "Splash.fng"; }

    // While bAllowContinue is false the base class is not asked at all, so every message gets
    // UISND_NONE whatever trigger came with it.
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override {
        return bAllowContinue ? MenuScreen::NotifySoundMessage(msg, trigger) : UISND_NONE;
    }
    void ShowPressStart();
    bool IsLetterBox() const { return mIsLetterBox; }
    bool IsHD() const { return false; }
    bool ShowESRB() const { return false; }
    unsigned int GetStartClickText() const { return kStartClickText; }

    bool bAllowContinue = false;
    unsigned int mBGTexture = 0;

private:
    bool mIsLetterBox = false;
};

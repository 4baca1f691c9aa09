#pragma once
// The split-screen win dialog screen: the two players' scores and the
// winner text. The hub shows its winner with the dialog screen; this one
// is built by the factory for its package when that is pushed.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FESSHubWinDialog : public MenuScreen {
public:
    static constexpr const char *kPackageName = "FESSHubWinDialog.fng";
    static constexpr unsigned kEnterComplete = 0x5B481ED5u;
    static const unsigned sButtonHashes[3];
    static constexpr unsigned sHeaderNameHash = 0x00C80982u;
    static constexpr unsigned sPlayer1ScoreNameHash = 0xD64F1944u;
    static constexpr unsigned sPlayer2ScoreNameHash = 0xC290EE25u;
    static inline FESSHubWinDialog *sInstance = nullptr;

    explicit FESSHubWinDialog(ScreenConstructorData *data);
    ~FESSHubWinDialog() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers sound) override;
    void ShowFESSHubWinDialog(unsigned score1, unsigned score2, const char *text);

private:
    unsigned mLastButtonHash = 0;
};

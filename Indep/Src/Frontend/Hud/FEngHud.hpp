#pragma once
// The heads-up display's flasher helper.

#include "Frontend/Hud/IHud.hpp"
#include "UCOM/UCOM.hpp"

class ActionQueue;
class IPlayer;

enum MESSAGE_MODE {
    MESSAGE_MODE_NONE = 0,
    MESSAGE_MODE_ONE_OFF = 1,
    MESSAGE_MODE_LOOP = 2,
};

enum MESSAGE_PLACEMENT {
    MESSAGE_PLACEMENT_NONE = 0,
    MESSAGE_PLACEMENT_PRIMARY = 1,
    MESSAGE_PLACEMENT_SECONDARY = 2,
};

enum MESSAGE_PRIORITY {
    MESSAGE_PRIORITY_NONE = 0,
    MESSAGE_PRIORITY_THREE = 1,
    MESSAGE_PRIORITY_TWO = 2,
    MESSAGE_PRIORITY_ONE = 3,
};

// A player's heads-up display on its interface package. Its element groups
// come with the in-race presentation; the package counts as loaded at once.
class FEngHud : public UCOM::Object, public IHud {
public:
    FEngHud(ePlayerHudType type, const char *package, IPlayer *player, int playerNumber);
    ~FEngHud() override;

    void FadeAllForSpeedBreaker(bool) override {}
    void FadeAll(bool) override {}
    void StartNewMode(IPlayer *) override {}
    bool IsLoading() const override { return false; }
    ePlayerHudType GetHudType() const override { return mType; }
    void Release() override { delete this; }
    // Each update ends with the player's pad actions.
    void Update(IPlayer *player, float dT) override;
    void JoyHandle(IPlayer *player);

    const char *GetPackageName() const { return mPackage; }
    int GetPlayerNumber() const { return mPlayerNumber; }
    IPlayer *GetPlayer() const { return mPlayer; }

    static bool sShouldCreateHUD;
    static bool mIsPreStaging;
    static bool mIsPostStaging;

    static void ResetCountdowns() { ++sCountdownResets; }
    static void ResetHudElements() {}
    // The first local player's display shows its mirror (no display has
    // one until the heads-up display is built); the view is not consulted.
    static bool ShouldRearViewMirrorBeVisible(int view) {
        (void)view;
        return sRvmVisible;
    }
    static inline bool sRvmVisible = false;
    static int sCountdownResets;

    // For a local player posts EFlasherGeneric with the localised text.
    static void ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                            const IPlayer *player, bool loop);
    // The same with a text made by the caller.
    static void ShowFlasher(const char *text, unsigned int script, MESSAGE_PRIORITY priority,
                            const IPlayer *player, bool loop);

private:
    ePlayerHudType mType;
    const char *mPackage;
    IPlayer *mPlayer;
    int mPlayerNumber;
    ActionQueue *mActionQ = nullptr;
};

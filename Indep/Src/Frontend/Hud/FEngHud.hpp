#pragma once
// A local player's heads-up display: one interface package over the race,
// up to 24 elements switched every frame by 64-bit feature masks, and the
// pad actions through which the player toggles options or asks for pause.

#include "Frontend/Hud/HudElement.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "QivXSound/MenuSoundTriggers.hpp"
#include "UCOM/UCOM.hpp"
#include "eventsys/Zodeze.hpp"

class ActionQueue;
class FEObject;
class IPlayer;
class MHideHUD;
class MShowHUD;
class ResourceFile;
class GameplayDebug;
class Minimap;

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

// The game-flow ports the display listens and sends on.
inline constexpr unsigned int kHudFrontendPort = 0x4B505784u;
inline constexpr unsigned int kHudGameplayPort = 0x20D60DBFu;

class FEngHud : public UCOM::Object, public IHud, public ICountdown {
public:
    // The base race mask: every element but the boards, split, sector,
    // time-bonus, drift and drag ones.
    static constexpr HudFeaturesType kBaseRaceFeatures = 0xFFFFFFFFFFAF5F63ULL;
    static constexpr HudFeaturesType kAllFeatures = ~0ULL;

    FEngHud(ePlayerHudType type, const char *package, IPlayer *player, int playerNumber);
    ~FEngHud() override;

    // IHud
    void Update(IPlayer *player, float dT) override;
    void Release() override { delete this; }
    void HideAll() override { SetHudFeatures(0); }
    void FadeAllForSpeedBreaker(bool fade) override;
    void FadeAll(bool fade) override;
    bool AreResourcesLoaded() const override;
    bool IsHudVisible() const override { return mCurrentHudFeatures != 0; }
    bool IsRvmVisible() const override { return false; }
    void JoyEnable() override;
    void JoyDisable() override;
    void RefreshMiniMapItems() override;
    void StartNewMode(IPlayer *player) override;
    bool ShouldDeleteHUD() const override { return mShouldDeleteHUD; }
    void SetShouldDeleteHUD(bool on) override { mShouldDeleteHUD = on; }
    float GetRearViewMirrorAlpha() const override;
    void SetDebugText(int line, const char *text) override;
    ePlayerHudType GetHudType() const override { return mPlayerHudType; }
    void ShowGO() override;
    bool WasInitialized() const override { return mWasInitialized; }
    bool IsLoading() const override { return mIsLoading; }

    // ICountdown, forwarded to the countdown element.
    void BeginCountdown(bool hidden) override;
    bool IsActive() const override;
    float GetSecondsBeforeRaceStart() const override;

    void JoyHandle(IPlayer *player);
    void Init();
    void LoadBundleFile();
    void UnloadBundleFile();
    static void BundleLoadedCallback(void *hud);

    void SetHudFeatures(HudFeaturesType mask);
    HudFeaturesType DetermineHudFeatures(IPlayer *player);
    static HudFeaturesType GetGameflowHudSettings(IPlayer *player, int playerNumber);
    HudFeaturesType GetDebugHudFeatures() const;
    // What the race mode's mask depends on, read from the data layer.
    struct RaceModeInputs {
        bool staging = false;
        bool hasMode = false;
        int mode = 0;
        int eventType = -1;
        int sameClass = 0;
        bool debugStart = false;
        bool practice = false;
        bool nosEnabled = true;
        bool emptyRaceId = false;
        bool splitScreen = false;
        bool hideAll = false;
        bool showFlashers = false;
        bool hideTillGo = false;
    };
    static HudFeaturesType RaceModeHudFeatures(const RaceModeInputs &in);
    void UpdateRaceModeHudFeatures();
    void UpdateOptionsHudFeatures();
    void SetWideScreenMode();
    void UpdateShake();
    void OnShowHUD(const MShowHUD &message);
    void OnHideHUD(const MHideHUD &message);

    const char *GetPackageName() const { return mpPackageName; }
    int GetPlayerNumber() const { return mPlayerNumber; }
    IPlayer *GetPlayer() const { return mPlayer; }
    HudElement *GetElement(HudElement::eHudElementIds id) const {
        return id >= 0 && id < HudElement::kMaxHudElements ? mHudElements[id] : nullptr;
    }
    HudFeaturesType GetCurrentHudFeatures() const { return mCurrentHudFeatures; }
    HudFeaturesType GetRaceHudFeatures() const { return mRaceHudFeatures; }
    HudFeaturesType GetOptionsHudFeatures() const { return mOptionsHudFeatures; }

    static bool sShouldCreateHUD;
    static bool mIsPreStaging;
    static bool mIsPostStaging;
    // Shows the development element (off at start).
    static bool HUD_ShowDebugHudElement;

    // Every live display's countdown back to none.
    static void ResetCountdowns();
    static void ResetHudElements() {}
    // The first local player's display decides.
    static bool ShouldRearViewMirrorBeVisible(int view);

    // For a local player posts EFlasherGeneric with the localised text.
    static void ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                            const IPlayer *player, bool loop);
    // The same with a text made by the caller.
    static void ShowFlasher(const char *text, unsigned int script, MESSAGE_PRIORITY priority,
                            const IPlayer *player, bool loop);

private:
    ePlayerHudType mPlayerHudType;
    IPlayer *mPlayer;
    int mPlayerNumber;
    ActionQueue *mActionQ = nullptr;
    bool mShouldDeleteHUD = false;
    ResourceFile *mpHudBundleFile = nullptr;
    const char *mpPackageName;
    FEObject *mFEObjMainGroup = nullptr;
    FEObject *mFEObjRvmGroup = nullptr;
    HudElement *mHudElements[HudElement::kMaxHudElements] = {};
    HudFeaturesType mCurrentHudFeatures = 0;
    HudFeaturesType mRaceHudFeatures = 0;
    HudFeaturesType mOptionsHudFeatures = 0;
    HudFeaturesType mEventDrivenHudFeatures = 0;
    bool mWasInitialized = false;
    bool mIsLoading = false;
    bool mCurrentWidescreenSetting = false;
    Zodeze::HHANDLER mMsgShowHUD{};
    Zodeze::HHANDLER mMsgHideHUD{};
    bool mHideAll = false;
    bool mHideHUDTillGo = false;
    bool mShowFlashers = false;
    bool mPackagePushed = false;
    bool mTexturesRequested = false;
};

// Hides every display in the list of displays.
void HideEverySingleHud();

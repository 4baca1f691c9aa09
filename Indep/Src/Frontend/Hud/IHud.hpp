/*
 * Declares what game code may ask of a player's display: IHud for the display as a whole, and
 * small interfaces for single features such as flashers, the countdown, the race-over text and the
 * turn arrow. Each interface hands its owner and its own _IID to UCOM::IUnknown. Pure virtual
 * methods mark what an implementer has to supply, while the others have neutral defaults that do
 * nothing or report an idle display.
 */
#pragma once
// The per-player heads-up display and the interfaces a display may offer.

#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

class IPlayer;

// The resource manager chooses the interface package and texture pack by these values, so a new
// type needs a case in both of its lookups. Drag and ordinary split types share packages:
// PHT_SPLIT1 and PHT_DRAG_SPLIT1 both give HUD_Player1.fng.
enum ePlayerHudType {
    PHT_NONE = 0,
    PHT_STANDARD = 1,
    PHT_DRAG = 2,
    PHT_SPLIT1 = 3,
    PHT_SPLIT2 = 4,
    PHT_DRAG_SPLIT1 = 5,
    PHT_DRAG_SPLIT2 = 6,
};

// The defaults describe a visible, initialized display without a rear-view mirror. An implementer
// has to supply both fades, StartNewMode and IsLoading.
class IHud : public UCOM::IUnknown, public UTL::Listable<IHud, 2> {
public:
    UCOM_DECLARE_INTERFACE(IHud)

    explicit IHud(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void Update(IPlayer *player, float dT) { (void)player, (void)dT; }
    // Deletes the display.
    virtual void Release() {}
    virtual void HideAll() {}
    // Queues the activate or deactivate messages of the speed-breaker look.
    virtual void FadeAllForSpeedBreaker(bool fade) = 0;
    // True fades the element groups out, false in.
    virtual void FadeAll(bool fadeOut) = 0;
    // Derived from IsLoading, so a class that overrides only IsLoading keeps the two answers
    // consistent.
    virtual bool AreResourcesLoaded() const { return !IsLoading(); }
    // Whether the display is shown.
    virtual bool IsHudVisible() const { return true; }
    virtual bool IsRvmVisible() const { return false; }
    virtual void JoyEnable() {}
    virtual void JoyDisable() {}
    virtual void RefreshMiniMapItems() {}
    virtual void StartNewMode(IPlayer *player) = 0;
    // The display asks its player to release it.
    virtual bool ShouldDeleteHUD() const { return false; }
    // The default drops the request and ShouldDeleteHUD stays false, so a display that can be
    // deleted this way has to override both.
    virtual void SetShouldDeleteHUD(bool on) { (void)on; }
    virtual float GetRearViewMirrorAlpha() const { return 0.0f; }
    virtual void SetDebugText(int line, const char *text) { (void)line, (void)text; }
    // The resource manager has no package or texture pack for PHT_NONE and returns null names for
    // it.
    virtual ePlayerHudType GetHudType() const { return PHT_NONE; }
    // The start sign of a launch.
    virtual void ShowGO() {}
    virtual bool WasInitialized() const { return true; }
    // True while its resources load.
    virtual bool IsLoading() const = 0;
};

// The display's flasher: text with an icon and an animating script.
class IGenericMessage : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IGenericMessage)

    explicit IGenericMessage(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // False when no slot takes the message.
    virtual bool RequestGenericMessage(const char *text, unsigned int icon, unsigned int script, int mode,
                                       int placement, int priority) = 0;
    // The message is identified by placement and priority, not by its text, so the caller has to
    // repeat the pair it was shown with. TimeExtension uses the primary placement and priority two
    // for both its countdown and its hide event.
    virtual void HideLoopingGenericMessage(int placement, int priority) = 0;
    // This query and the two text queries below answer false by default, so a display that does
    // not track its messages reports none showing.
    virtual bool AreAnyGenericMessagesVisible(int placement) const {
        (void)placement;
        return false;
    }
    virtual bool IsGenericMessageVisible(int placement, const char *text) const {
        (void)placement, (void)text;
        return false;
    }
    virtual void FlushGenericMessages(int placement) { (void)placement; }
    // Whether the display shows this message text now.
    virtual bool IsGenericMessageShowing(const char *text) const {
        (void)text;
        return false;
    }
};

class ICountdown : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ICountdown)

    explicit ICountdown(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void BeginCountdown(bool hidden) = 0;
    // The start countdown runs.
    virtual bool IsActive() const { return false; }
    virtual float GetSecondsBeforeRaceStart() const { return 0.0f; }
};

class IRaceOverMessage : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRaceOverMessage)

    explicit IRaceOverMessage(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // In RaceOverMessage, true means the request was stored; the text appears from a later Update,
    // once the driving camera is active.
    virtual bool RequestRaceOverMessage(IPlayer *player, bool followWithResults) = 0;
};

class ITimeExtension : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITimeExtension)

    explicit ITimeExtension(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The seconds are the bonus, which TimeExtension prints after a plus sign. It reads the race
    // time itself, so the caller does not pass it.
    virtual void RequestTimeExtensionMessage(IPlayer *player, float seconds) = 0;
};

class IFadeToBlack : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IFadeToBlack)

    explicit IFadeToBlack(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    // The return value comes when the fade starts. FeFadeToBlack announces the end separately, by
    // sending MNotifyFadeToBlackDone from its Update.
    virtual bool BeginFadeToBlack() = 0;
    virtual void EndFadeToBlack() = 0;
    virtual bool IsFading() const { return false; }
};

class IDriftScores : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IDriftScores)

    explicit IDriftScores(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual bool ShowPerfectEntryFlasher() = 0;
};

// No display of the game offers it.
class IWingmanMeter : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IWingmanMeter)

    explicit IWingmanMeter(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void Pulse(bool on) = 0;
};

// TurnIndicator uses these values as row numbers in its texture table, so they have to stay
// contiguous from 0 and in this order. The first and last are also the bounds of its range check.
enum eTURN_INDICATORS {
    kTurnIndicator20 = 0,
    kTurnIndicator45 = 1,
    kTurnIndicator90 = 2,
    kTurnIndicator135 = 3,
    kTurnIndicator180 = 4,
    kTurnIndicatorS = 5,
    kTurnIndicatorChicane = 6,
};

class ITurnIndicator : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITurnIndicator)

    explicit ITurnIndicator(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void ShowIndicator(int type, bool right) = 0;
    // May be called with no arrow showing; TurnIndicator then sets no script.
    virtual void HideIndicator() = 0;
};

class IMenuZoneTrigger : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IMenuZoneTrigger)

    explicit IMenuZoneTrigger(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual bool IsPlayerInsideEventTrigger() = 0;
    virtual bool IsPlayerInsideSafehouseTrigger() = 0;
    virtual bool IsPlayerInsideCarlotTrigger() = 0;
    virtual void EnterTrigger(int activityHash) = 0;
    // Names no trigger, so an implementer that needs the activity on exit has to keep the hash
    // from EnterTrigger.
    virtual void ExitTrigger() = 0;
};

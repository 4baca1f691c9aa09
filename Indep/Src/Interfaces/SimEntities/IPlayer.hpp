#pragma once
// The player interface. Players are listed in the player lists; the first
// local player is the first entry of PLAYER_LOCAL.

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

class IFeedback;
class IHud;
class ISimable;
class ISteeringWheel;
class PlayerSettings;

enum ePlayerList {
    PLAYER_ALL = 0,
    PLAYER_LOCAL = 1,
    PLAYER_REMOTE = 2,
    PLAYER_MAX = 3,
};

class IPlayer : public UCOM::IUnknown, public UTL::ListableSet<IPlayer, 4, ePlayerList, PLAYER_MAX> {
public:
    UCOM_DECLARE_INTERFACE(IPlayer)

    explicit IPlayer(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IPlayer() override {}

    virtual ISimable *GetSimable() const = 0;
    virtual bool IsLocal() const = 0;
    virtual const UMath::Vector3 &GetPosition() const = 0;
    virtual void SetPosition(const UMath::Vector3 &position) = 0;
    // Null while the player has no settings slot.
    virtual PlayerSettings *GetSettings() const = 0;
    virtual void SetSettings(int index) = 0;
    // 0 or 1; negative for none.
    virtual int GetSettingsIndex() const = 0;
    virtual IHud *GetHud() const = 0;
    // Rebuilds the display for the current race type.
    virtual void ResetHudType() = 0;
    // Deletes the display when it was initialised and clears it.
    virtual void ReleaseHud() = 0;
    virtual void SetRenderPort(int port) = 0;
    // The view the player is drawn in.
    virtual int GetRenderPort() const = 0;
    virtual void SetControllerPort(int port) = 0;
    virtual int GetControllerPort() const = 0;
    // The controller's force feedback, or null.
    virtual IFeedback *GetFFB() = 0;
    virtual ISteeringWheel *GetSteeringDevice() = 0;
    virtual bool InGameBreaker() const = 0;
    virtual bool CanRechargeNOS() const = 0;
    virtual void ResetGameBreaker(bool full) = 0;
    virtual void ChargeGameBreaker(float amount) = 0;
    virtual float GetGameBreakerCharge() const = 0;
    // Turns the mode off when on; on only when allowed and charged.
    virtual bool ToggleGameBreaker() = 0;
    virtual float GetNOSModifier() const = 0;
    virtual void SetNOSModifier(float modifier) = 0;
    virtual void SetGameBreakerModifier(float modifier) = 0;
    virtual void SetEncounterMessage(int message) = 0;
};

inline IPlayer *FirstLocalPlayer() {
    return IPlayer::First(PLAYER_LOCAL);
}

#pragma once
// The player interface. Players are listed in the player lists; the first
// local player is the first entry of PLAYER_LOCAL.

#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

class ISimable;
class IHud;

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

    virtual ISimable *GetSimable() const = 0;
    virtual bool IsLocal() const = 0;
    // 0 or 1.
    virtual int GetSettingsIndex() const = 0;
    virtual IHud *GetHud() const = 0;
    // Rebuilds the display for the current race type.
    virtual void ResetHudType() = 0;
    // Deletes the display when it was initialised and clears it.
    virtual void ReleaseHud() = 0;
    // The view the player is drawn in.
    virtual int GetRenderPort() const = 0;
    virtual bool InGameBreaker() const = 0;
    // Turns the mode off when on; on only when allowed and charged.
    virtual bool ToggleGameBreaker() = 0;
};

inline IPlayer *FirstLocalPlayer() {
    return IPlayer::First(PLAYER_LOCAL);
}

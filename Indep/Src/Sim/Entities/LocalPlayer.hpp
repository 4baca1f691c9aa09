/*
 * Joins three roles in one object: an entity of the simulation, the IPlayer interface through
 * which other code asks about the player, and a listener for collisions. The simple IPlayer calls
 * are answered inline from private fields, while OnTask, OnCollision, OnAttached and OnDetached
 * are the callbacks by which outside events reach the object. Game breaker, heads-up display and
 * feedback state share the same private fields.
 */
#pragma once
// The entity of one human player at this console: its car (the attached
// simable), controller port with force feedback and wheel, render port,
// settings slot and heads-up display, and the game breaker's charge.

#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimEntity.hpp"
#include "UMath/UVector3.hpp"

class IVehicle;

namespace Sim {
class IActivity;
}

// Development tweaks.
extern float Tweak_HudUpdateRate;
extern float Tweak_GameBreakerRechargeTime;
extern float Tweak_GameBreakerRechargeSpeed;
extern bool Tweak_InfiniteRaceBreaker;
extern float Tweak_GameBreakerCollisionMass;

// Sim::Entity and IPlayer both use names such as GetSimable and GetPosition, which is why some
// overrides below only forward to the entity.
class LocalPlayer : public Sim::Entity, public IPlayer, public Sim::Collision::IListener {
public:
    // Multiplies a speed in metres per second: 20 m/s gives about 44.7 mph.
    static constexpr float kMpsToMph = 2.23699f;
    // An encounter text's room, terminator included.
    static constexpr int kEncounterTextSize = 64;

    LocalPlayer();
    ~LocalPlayer() override;

    static Sim::IEntity *Construct(Sim::Param params);

    // IPlayer
    ISimable *GetSimable() const override { return Sim::Entity::GetSimable(); }
    bool IsLocal() const override { return true; }
    // The qualified call picks the entity's version; an unqualified one would resolve to this
    // override and recurse without end.
    const UMath::Vector3 &GetPosition() const override { return Sim::Entity::GetPosition(); }
    using Sim::Entity::SetPosition;
    // Through a const pointer only a const overload can be chosen, so the call reaches the
    // entity's SetPosition and not this non-const function. The using-declaration keeps the
    // entity's overloads visible, which this declaration would otherwise hide.
    void SetPosition(const UMath::Vector3 &position) override {
        static_cast<const Sim::Entity *>(this)->SetPosition(position);
    }
    PlayerSettings *GetSettings() const override;
    // Stores the index as given; nothing is loaded or applied in this call.
    void SetSettings(int index) override { mSettingIndex = index; }
    int GetSettingsIndex() const override { return mSettingIndex; }
    IHud *GetHud() const override { return mHud; }
    void ResetHudType() override;
    void ReleaseHud() override;
    void SetRenderPort(int port) override { mRenderPort = port; }
    int GetRenderPort() const override { return mRenderPort; }
    void SetControllerPort(int port) override;
    int GetControllerPort() const override { return mControllerPort; }
    IFeedback *GetFFB() override { return mFFB; }
    ISteeringWheel *GetSteeringDevice() override { return mWheelDevice; }
    bool InGameBreaker() const override { return mInGameBreaker; }
    // The exact opposite of InGameBreaker: NOS can't recharge while the breaker is on.
    bool CanRechargeNOS() const override { return !mInGameBreaker; }
    void ResetGameBreaker(bool full) override;
    void ChargeGameBreaker(float amount) override;
    float GetGameBreakerCharge() const override { return mGameBreakerCharge; }
    bool ToggleGameBreaker() override;
    float GetNOSModifier() const override { return mNOSModifier; }
    void SetNOSModifier(float modifier) override { mNOSModifier = modifier; }
    void SetGameBreakerModifier(float modifier) override { mGameBreakerModifier = modifier; }
    void SetEncounterMessage(int message) override { mEncounterMessage = message; }

    bool OnTask(HSIMTASK task, float dT) override;
    void OnCollision(const Sim::Collision::Info &info) override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;

    bool CanDoGameBreaker() const;
    bool CanDoFFB() const;
    void DoGameBreaker(float dT, float unscaledDt);
    void UpdateHud(float dT);
    void UpdateEncounterMessage();
    void UpdateNeighbourhood();
    void DoFFB();
    bool IsOnHighway() const { return mIsOnHighway; }
    HSIMTASK GetHudTask() const { return mHudTask; }
    // The last encounter text posted (the posted event points at it).
    const char *GetEncounterText() const { return mEncounterText; }

private:
    IVehicle *GetVehicle() const;
    void SetGameBreaker(bool on);
    void DisplayMessage(const char *text);
    void UpdateHighway();
    void UpdateWheelFeedback(ISimable *simable, IVehicle *vehicle);

    IFeedback *mFFB;
    ISteeringWheel *mWheelDevice;
    int mRenderPort;
    int mControllerPort;
    int mSettingIndex;
    const char *mName;
    unsigned int mNeighbourhoodHash;
    IHud *mHud;
    HSIMTASK mHudTask;
    Sim::IActivity *mSpeech;
    bool mInGameBreaker;
    float mGameBreakerCharge;
    float mGameBreakerModifier;
    float mNOSModifier;
    HACTIVITY mLastPursuit;
    bool mIsOnHighway;
    // SetEncounterMessage only stores this number; mEncounterText does not change in that call.
    int mEncounterMessage;
    UVector3 mFFBPreviousVelocity;
    // Queued flasher events keep a pointer to their text.
    char mEncounterText[kEncounterTextSize];
};

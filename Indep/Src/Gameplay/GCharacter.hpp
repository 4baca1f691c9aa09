#pragma once
// Characters: scripted drivers that gameplay spawns into the world in a car.

#include "Gameplay/GRuntimeInstance.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class IVehicle;

class GCharacter : public GRuntimeInstance, public UCOM::Object, public IAttachable {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Character;

    enum State : uint8_t {
        kCharState_Invalid = 0,
        kCharState_Unspawned = 1,
        kCharState_Spawning_WaitingForModel = 2,
        kCharState_Spawning_WaitingForTrack = 3,
        kCharState_Spawned = 4,
        kCharState_Unspawning_WaitingUntilOffscreen = 5,
    };
    enum : uint8_t {
        kCharFlag_UsingStockCar = 1,
        kCharFlag_AttachedToManager = 2,
    };

    explicit GCharacter(uint32_t collectionKey);
    ~GCharacter() override;

    using GRuntimeInstance::operator new;
    using GRuntimeInstance::operator delete;

    GameplayObjType GetType() const override { return kType; }

    bool SpawnPending() const {
        return mState == kCharState_Spawning_WaitingForModel || mState == kCharState_Spawning_WaitingForTrack;
    }
    bool IsSpawned() const {
        return mState == kCharState_Spawned || mState == kCharState_Unspawning_WaitingUntilOffscreen;
    }
    IVehicle *GetSpawnedVehicle() const { return mVehicle; }
    bool IsFlagSet(uint8_t flags) const { return (mFlags & flags) != 0; }

    // Places a car of the character's type at `position`, heading for the
    // marker, at `speedMph`.
    void Spawn(const UMath::Vector3 &position, const UMath::Vector3 &direction, const class GMarker *target,
               float speedMph);
    // Advances the spawn as far as it can; whether the car is placed.
    bool AttemptSpawn();
    bool Unspawn();
    void UnspawnWhenOffscreen();
    void ReleaseVehicle();
    bool IsNoLongerUseful() const;
    // bStringHash of RacerName, 0 without one.
    uint32_t GetName() const;

    bool Attach(UCOM::IUnknown *other) override;
    bool Detach(UCOM::IUnknown *other) override;
    bool IsAttached(const UCOM::IUnknown *other) const override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;
    const Sim::Attachments *GetAttachments() const override { return mAttachments; }

private:
    // What letting the car go does: its path search stops, a stock car goes
    // back to the manager, and the character is unspawned.
    void DropVehicle(IVehicle *vehicle);

public:
    UMath::Vector3 mSpawnPos;
    State mState;
    // Hides the runtime object's flags, which stay GRuntimeInstance::mFlags.
    uint8_t mFlags;
    uint16_t mCreateAttemptsMade;
    UMath::Vector3 mSpawnDir;
    float mSpawnSpeed;
    UMath::Vector3 mTargetPos;
    IVehicle *mVehicle;
    UMath::Vector3 mTargetDir;
    Sim::Attachments *mAttachments;
};

/*
 * Holds an icon's state as one byte of flags, plus the model and emitter it may own. Show, Hide
 * and the map pair only flip bits; GManager reads the bits on its update to choose Enable or
 * Disable, and spawns icons by track section. Copying is deleted, since two icons would otherwise
 * hold the same pointers.
 */
#pragma once
// An icon of free roam: a particle effect in the world and a colour and
// texture on the map.

#include <cstddef>
#include <cstdint>

#include "Gameplay/GIconKeys.hpp"
#include "Nokra/bVector.hpp"

class AcidEffect;
class WorldModel;

class GIcon {
public:
    using Type = IconKeys::Type;
    // The eight bits fill the byte in mFlags; a ninth needs a wider field and wider parameters in
    // SetFlag, ClearFlag and IsFlagSet.
    enum : uint8_t {
        kFlag_Show = 0x1,
        kFlag_ShowOnMap = 0x2,
        kFlag_Spawned = 0x4,
        kFlag_Enabled = 0x8,
        kFlag_Disposable = 0x10,
        kFlag_OnGround = 0x20,
        kFlag_HideUntilRespawn = 0x40,
        kFlag_AlwaysVisible = 0x80,
    };
    struct EffectInfo {
        Type mType;
        uint32_t mModelHash;
        uint32_t mParticleHash;
    };
    static const EffectInfo kEffectInfo[IconKeys::kType_Count];
    static int sNumSpawned;

    GIcon(Type type, const bVector3 &position, float rotationDegrees);
    ~GIcon();
    GIcon(const GIcon &) = delete;
    GIcon &operator=(const GIcon &) = delete;
    // Being noexcept, a failed allocation yields null without the constructor running; AllocIcon
    // tests for that.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void Show() { SetFlag(kFlag_Show); }
    void Hide() { ClearFlag(kFlag_Show); }
    void ShowOnMap() { SetFlag(kFlag_ShowOnMap); }
    void HideOnMap() { ClearFlag(kFlag_ShowOnMap); }
    void HideUntilRespawn() {
        Hide();
        SetFlag(kFlag_HideUntilRespawn);
    }
    void MarkDisposable() { SetFlag(kFlag_Disposable); }
    void SetFlag(uint8_t f) { mFlags |= f; }
    void ClearFlag(uint8_t f) { mFlags &= static_cast<uint8_t>(~f); }
    // True if at least one bit of f is set: 0x3 against flags of 0x2 answers true.
    bool IsFlagSet(uint8_t f) const { return (mFlags & f) != 0; }
    Type GetType() const { return static_cast<Type>(mType); }

    void Spawn();
    void Unspawn();
    void Enable();
    void Disable();
    void RefreshEffects();
    void FindSection();
    void SnapToGround();
    void SetPosition();
    void CreateGeometry(uint32_t modelKey);
    void ReleaseGeometry();
    void CreateParticleEffect(uint32_t emitterKey);
    void ReleaseParticleEffect();
    static void NotifyAcidEffectDelete(void *icon, AcidEffect *effect);

    uint8_t mType;
    uint8_t mFlags;
    int16_t mSectionID;
    int16_t mCombSectionID;
    uint16_t mRotation;
    WorldModel *mModel;
    AcidEffect *mEmitter;
    bVector3 mPosition;
    uint32_t mRaceHash;
    uint32_t mColour;
    uint32_t mTexHash;
};

#pragma once
// One gameplay vault of the vault pack: its place in the pack, its role
// flags, and while it is loaded its attribute vault, the attribute objects'
// memory and the block of its runtime objects.

#include <cstdint>

#include "Gameplay/GameplayKeys.hpp"

struct AttribVaultPackEntry;
class GObjectBlock;
class IAttribAllocator;
class LoggingAttribAllocator;
namespace Attrib {
class Vault;
}

class GVault {
public:
    enum : uint32_t {
        kFlag_Locked = GameplayKeys::kVaultFlag_Locked,
        kFlag_Resident = GameplayKeys::kVaultFlag_Resident,
        kFlag_RaceBin = GameplayKeys::kVaultFlag_RaceBin,
        kFlag_Track = GameplayKeys::kVaultFlag_Track,
        kFlag_Race = GameplayKeys::kVaultFlag_Race,
        kFlag_Region = GameplayKeys::kVaultFlag_Region,
    };

    GVault(const AttribVaultPackEntry &entry, const char *name);
    ~GVault();
    GVault(const GVault &) = delete;
    GVault &operator=(const GVault &) = delete;

    // False when the vault could not be made (reported).
    bool LoadResident(uint8_t *image);
    bool PreloadTransient(uint8_t *image, LoggingAttribAllocator *allocator, uint32_t userID);
    void SetUserID(uint32_t id);
    void FinalizePreloading();
    // False when the vault's image is refused; then nothing of it stays.
    bool InitTransient(uint8_t *dataBuffer, uint8_t *loadBuffer);
    void CreateGameplayObjects();
    void DestroyGameplayObjects();
    void LoadSyncTransient();
    void Unload();
    void UnloadDereference();
    void UnloadCollections();
    void UnloadDevault();

    void AddFlag(uint32_t f) { mFlags |= f; }
    bool IsFlagSet(uint32_t f) const { return (mFlags & f) != 0; }
    void SetRegionFlag() { AddFlag(kFlag_Region); }
    void SetTrackFlag() { AddFlag(kFlag_Track); }
    void SetRaceFlag() { AddFlag(kFlag_Race); }
    void SetRaceBinFlag() { AddFlag(kFlag_RaceBin); }
    void LockVault() { mFlags |= kFlag_Locked; }
    void UnlockVault() { mFlags &= ~kFlag_Locked; }
    bool IsLocked() const { return IsFlagSet(kFlag_Locked); }
    bool IsResident() const { return IsFlagSet(kFlag_Resident); }
    bool IsTransient() const { return !IsResident(); }
    bool IsLoaded() const { return mVault != nullptr; }
    // The slot the flags give, -1 for none.
    int GetSlot() const;

    const char *GetName() const { return mVaultName; }
    Attrib::Vault *GetAttribVault() const { return mVault; }
    uint32_t GetObjectCount() const { return mGameObjCount; }
    uint32_t GetCollectionCount() const { return mCollectionCount; }
    uint32_t GetFootprint() const { return mBinSize + mAttribObjSize + mGameObjSize; }
    uint32_t GetDataOffset() const { return mBinOffset; }
    uint32_t GetDataSize() const { return mBinSize; }
    uint32_t GetLoadDataOffset() const { return mVltOffset; }
    uint32_t GetLoadDataSize() const { return mVltSize; }
    GObjectBlock *GetObjectBlock() const { return mGameObjBlock; }

    Attrib::Vault *mVault;
    const char *mVaultName;
    uint32_t mFlags;
    uint8_t *mBinResidentData;
    uint32_t mBinOffset;
    uint32_t mBinSize;
    uint32_t mVltOffset;
    uint32_t mVltSize;
    LoggingAttribAllocator *mAttribAllocator;
    uint32_t mAttribObjSize;
    uint8_t *mAttribTransientData;
    uint32_t mGameObjSize;
    uint32_t mGameObjCount;
    uint32_t mCollectionCount;
    GObjectBlock *mGameObjBlock;
    uint8_t *mGameObjData;
    uint32_t mAssetID;
    uint32_t mLoadTime;
    // Sizes as the pack gives them (the parts above are rounded to 16).
    uint32_t mBinBytes;
    uint32_t mVltBytes;

private:
    // "<name>.bin" and "<name>.vlt".
    void DepName(char *out, const char *extension) const;
    // Registers both parts with `allocator` current (none: the current one);
    // undoes both on a refusal.
    bool Register(uint8_t *bin, uint8_t *vlt, IAttribAllocator *allocator);
};

#pragma once
// The game's gameplay manager: four slot buffers for the streamed vaults, the
// measuring pool of the start-up pass, free roam, warps and restarts.

#include <cstdint>
#include <map>
#include <vector>

#include "Gameplay/Core/GManagerBase.hpp"
#include "UMath/UMath.hpp"

class bFile;
class GCharacter;
class GIcon;
namespace IconKeys {
enum Type : uint8_t;
}
struct bVector3;
class ISimable;

class GManager : public GManagerBase {
public:
    static constexpr int kNumSlots = 4;
    // Vaults streamed at once, at most: the instance table is sized for this many.
    static constexpr uint32_t kMaxTransientVaults = 3;
    // The measuring pool holds every transient vault's attribute objects at
    // once at start-up; objects here hold 64-bit pointers, so it is twice the
    // console's figure. The pool it comes from, and its size, can be changed
    // before start-up.
    static inline uint32_t sMeasuringPoolSize = 2 * GameplayKeys::kMeasuringPoolSize;
    static inline int sMeasuringPoolSource = 7;

    typedef void (*RestartCallback)();

    static GManager *Get() { return dynamic_cast<GManager *>(mObj); }
    // Makes the manager on that pack and the map.
    static void Init(const char *vaultPackName);

    explicit GManager(const char *vaultPackName);
    ~GManager() override;

    void PreBeginGameplay() override;
    void BeginGameplay() override;
    void EndGameplay() override;
    void Update(float dT) override;
    void ResetAllGameplayData() override;
    void *AllocateResidentVaultStorage(uint32_t size) override;
    void NotifyVaultLoaded(GVault *vault) override;
    void NotifyVaultUnloading(GVault *vault) override;
    void InitializeInternalData() override;
    uint8_t *LoadVaultPackImage(const char *name, uint32_t &size) override;
    uint8_t *GetAvailableVaultBuffer(GVault *vault) override;
    bool ReadVaultData(GVault *vault, uint8_t *dataBuffer, uint8_t *loadBuffer) override;
    void *AllocateTemporaryClassStorage(uint32_t size) override;
    void *AllocateInstanceMap(uint32_t size) override;
    void *AllocateObjectStateBuffer(uint32_t size) override;
    void *AllocateVaultBuffer(uint32_t size) override;
    void *AllocateBuffer(uint32_t size, const char *name) override;
    LoggingAttribAllocator *GetVaultAllocator() override;
    void PreConnectRuntimeInstances() override {}
    void PostStartActivities() override;
    uint32_t GetMaxTransientVaults() override { return kMaxTransientVaults; }
    void AfterUnloadTransientVaults() override;
    void AllocateStreamingBuffers() override;
    void ReleaseStreamingBuffers() override;
    void BeforeLoadVault(GVault *vault) override;
    void StartActivities() override;
    void ReleaseVaultBuffer(GVault *vault) override;

    // Locks the vaults, streams in those not loaded, then connects once.
    void LoadSyncTransient(GVault **vaults, int count);
    // Unloads the slots the mask names (region, race, track, race bin), keeping the listed vaults.
    void UnloadTransientVaults(GVault **keep, int count, uint32_t mask);
    // Unloads the slot's vault unless it is locked; whether it did.
    bool UnloadSlot(int slot);
    GVault *GetVaultInSlot(int slot) const {
        return slot >= 0 && slot < kNumSlots ? mVaultInSlot[slot] : nullptr;
    }
    uint32_t GetSlotSize(int slot) const { return slot >= 0 && slot < kNumSlots ? mSlotSize[slot] : 0; }

    void StartWorldActivities(bool freeRoam);
    void StartDebugActivities();
    void StartBinActivity() {}

    // False when there is no race status, a race runs, a warp is under way or no marker has the key.
    bool WarpToMarker(uint32_t markerKey, bool startPursuit);
    void NotifyWorldService();

    void AddResartActivity(uint32_t key);
    void RemoveRestartActivity(uint32_t key);
    void AddRestartCallback(RestartCallback callback);
    void ClearRestartCallbacks() { mRestartCallbackList.clear(); }
    void RefreshBindings() { ConnectRuntimeInstances(); }

    uint32_t GetRespawnMarker();
    void GetRespawnLocation(UMath::Vector3 &position, UMath::Vector3 &direction);

    void PreDestroyGameplayObjects() override { UnspawnAllCharacters(); }

    // Spawned characters, oldest first.
    void AttachCharacter(GCharacter *character);
    void DetachCharacter(GCharacter *character);
    void UnspawnAllCharacters();
    void ServicePendingCharacters();
    void UnspawnUselessCharacters();
    const std::vector<GCharacter *> &GetActiveCharacters() const { return mActiveCharacters; }

    // Idle pre-built cars by the key of their car name.
    void ReserveStockCar(const char *name);
    bool StockCarsLoaded() const;
    ISimable *GetStockCar(const char *name);
    ISimable *GetRandomEmergencyStockCar();
    void ReleaseStockCar(ISimable *simable);
    void ClearStockCars();
    size_t GetNumStockCars() const { return mStockCars.size(); }

    // Whether bigger values are better for a milestone type; the tracking
    // records that know come with the career's progress.
    bool GetIsBiggerValueBetter(uint32_t typeKey) const {
        (void)typeKey;
        return false;
    }

    void BeforeQuitToFE() {}
    // The icon table: entries [0, mNumVisibleIcons) are the visible icons.
    static constexpr unsigned int kMaxIcons = 256;
    // Null when the table is full.
    GIcon *AllocIcon(IconKeys::Type type, const bVector3 &position, float rotation, bool disposable);
    void FreeIcon(GIcon *icon);
    void FreeIconAt(unsigned int index);
    void FreeDisposableIcons(IconKeys::Type type);
    void FreeAllIcons();
    bool GetIsIconVisible(const GIcon *icon) const;
    void UpdateTriggerAvailability();
    void UpdateIconVisibility();
    void UpdateCarIcons(float dT);
    void SpawnSectionIcons(int section);
    void UnspawnSectionIcons(int section);
    void UnspawnAllIcons();
    void RefreshEngageTriggerIcons();
    unsigned int GetNumIcons() const { return mNumIcons; }
    unsigned int GetNumVisibleIcons() const { return mNumVisibleIcons; }
    GIcon *GetIcon(unsigned int i) const { return i < mNumIcons ? mIcons[i] : nullptr; }

    // Dispatches the text-message ids 20, 21, 22 and 24; ignores others.
    virtual void AddSMS(int number) { (void)number; }
    // Shows again the pursuit-breaker icons of a scenery section (all for -1).
    virtual void RestorePursuitBreakerIcons(int section);

    bFile *mVaultPackFile;
    uint32_t mSlotSize[kNumSlots];
    uint8_t *mStreamedSlots[kNumSlots];
    GVault *mVaultInSlot[kNumSlots];
    int mTransientPoolNumber;
    void *mTransientPoolMemory;
    // What the measuring pool had free when it was made: all of it must come back.
    int mTransientPoolFreeAtStart = 0;

    uint32_t mFreeRoamStartMarker;
    uint32_t mFreeRoamFromSafeHouseStartMarker;
    bool mStartFreeRoamFromSafeHouse;
    uint32_t mOverrideFreeRoamStartMarker;

    bool mWarping;
    bool mWarpStartPursuit;
    uint32_t mWarpTargetMarker;
    bool mStartFreeRoamPursuit;
    float mQueuedPursuitMinHeat;

    GIcon *mIcons[kMaxIcons] = {};
    unsigned int mNumIcons = 0;
    unsigned int mNumVisibleIcons = 0;
    bool mPursuitBreakerIconsShown = false;
    bool mHidingSpotIconsShown = false;
    bool mEventIconsShown = false;
    bool mMenuGateIconsShown = false;
    bool mSpeedTrapIconsShown = false;
    bool mSpeedTrapRaceIconsShown = false;
    bool mTimeBonusIconsShown = false;
    bool mAllowEngageEvents = false;
    bool mAllowEngageSafehouse = false;
    bool mAllowMenuGates = false;
    float mCarIconScale = 0.0f;
    float mCarIconPulseDirection = 1.0f;

    std::vector<GCharacter *> mActiveCharacters;
    std::map<uint32_t, ISimable *> mStockCars;

    uint32_t mRestartEventHash; // race to restart
    std::vector<uint32_t> mRestartActivityKeys;
    std::vector<RestartCallback> mRestartCallbackList;

private:
    // The slot of a loaded vault, -1 when it occupies none.
    int SlotOf(const GVault *vault) const;
    // UnloadSlot without the new connections.
    bool DropSlot(int slot);
};

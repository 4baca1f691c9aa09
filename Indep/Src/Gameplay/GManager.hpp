#pragma once
// The game's gameplay manager: four slot buffers for the streamed vaults, the
// measuring pool of the start-up pass, free roam, warps and restarts.

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GMilestone.hpp"
#include "Gameplay/GSaveBlockKeys.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class bFile;
class GCharacter;
class GActivity;
class GIcon;
class GRaceCustom;
class GRaceParameters;
struct TrackPositionMarker;
namespace IconKeys {
enum Type : uint8_t;
}
struct bVector3;
class ISimable;

// Tracking values of one kind of milestone goal.
struct MilestoneTypeInfo {
    enum : uint32_t { kFlag_BiggerIsBetter = 0x1 };
    uint32_t mTypeKey = 0;
    float mLastKnownValue = -1.0f; // -1: unknown
    float mBestValue = -1.0f;      // -1: none
    uint32_t mFlags = 0;
};

class GManager : public GManagerBase, public UCOM::Object, public IVehicleCache {
public:
    // The save block's first bytes; zeros follow up to kHeaderBytes.
    struct SavedGameplayDataHeader {
        uint8_t mChecksum[16]; // MD5 of bytes 16 to the end
        uint32_t mMagic;
        uint32_t mVersion;
        uint32_t mNumPersistent;
        uint32_t mNumSavedTimers;
        uint32_t mNumMilestoneTypes;
        uint32_t mNumMilestoneRecords;
        uint32_t mNumSpeedTrapRecords;
        uint32_t mNumUnlockedGates;
        uint32_t mNumHidingSpotFlags;
        uint32_t mNumBytesBinStats;
        uint32_t mNumPendingSMS;
    };
    static_assert(sizeof(SavedGameplayDataHeader) == 60);
    static constexpr uint32_t kSaveBlockSize = SaveBlockKeys::kBlockBytes;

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
    // The direct start's race day, race and cinematic switches, as gameplay begins.
    void ApplySkipFESwitches();
    void EndGameplay() override;
    void Update(float dT) override;
    void ResetAllGameplayData() override;
    void *AllocateResidentVaultStorage(uint32_t size) override;
    void NotifyVaultLoaded(GVault *vault) override;
    void NotifyVaultUnloading(GVault *vault) override;
    void InitializeInternalData() override;
    void InitializeVaults() override;
    void PreClearSessionData() override { UnspawnAllIcons(); }
    void PostClearSessionData() override;
    uint8_t *LoadVaultPackImage(const char *name, uint32_t &size) override;
    uint8_t *GetAvailableVaultBuffer(GVault *vault) override;
    bool ReadVaultData(GVault *vault, uint8_t *dataBuffer, uint8_t *loadBuffer) override;
    void *AllocateTemporaryClassStorage(uint32_t size) override;
    void *AllocateInstanceMap(uint32_t size) override;
    void *AllocateObjectStateBuffer(uint32_t size) override;
    void *AllocateVaultBuffer(uint32_t size) override;
    void *AllocateBuffer(uint32_t size, const char *name) override;
    LoggingAttribAllocator *GetVaultAllocator() override;
    void PreConnectRuntimeInstances() override;
    void PostStartActivities() override;
    uint32_t GetMaxTransientVaults() override { return kMaxTransientVaults; }
    void AfterUnloadTransientVaults() override;
    void AllocateStreamingBuffers() override;
    void ReleaseStreamingBuffers() override;
    void BeforeLoadVault(GVault *vault) override;
    void StartActivities() override;
    void ReleaseVaultBuffer(GVault *vault) override;
    // False when the buffer is short or a part does not fit (nothing is
    // written past size; no digest then).
    bool SerializeGameplayData(uint8_t *buffer, uint32_t size) override;
    // False, with nothing changed, for a short block, a wrong digest, tag
    // or version, or a count or size that runs past the block.
    bool DeserializeGameplayData(const uint8_t *buffer, uint32_t size) override;
    // Why the last read refused its block; null after one it took.
    const char *GetSaveBlockProblem() const { return mSaveBlockProblem; }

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

    // A race from free roam: the custom race of an event hash, or the
    // custom race itself. Its activity is made when it has none (nothing
    // starts when that fails), the connections are rebuilt and the
    // activity runs from the start once the race's vaults are loaded.
    void StartCustomRaceFromInGame(uint32_t eventHash);
    void StartCustomRaceFromInGame(GRaceCustom *race);
    void StartRaceActivityFromInGame(GRaceParameters *race);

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

    void PreDestroyGameplayObjects() override;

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
    // The cars of the activity's characters, before its race starts: all of
    // them for a drag race, else those that must be there at once.
    void PreloadStockCarsForActivity(const GActivity *activity);
    void RecursivePreloadCharacterCars(const GRuntimeInstance *instance, bool preloadAll);

    // IVehicleCache: who may take a pooled or a character's car.
    const char *GetCacheName() const override { return "GManager"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *requester) const override;
    void OnRemovedVehicleCache(IVehicle *vehicle) override;

    // Progress records of the career: milestones (sorted) and speed traps,
    // from the collections below their roots.
    void AllocateMilestones();
    void ReleaseMilestones();
    void ResetMilestones();
    // Copies the records to out (room for GetNumMilestones); the count.
    int SaveMilestones(GMilestone *out) const;
    // Each record over the one of the same milestone; unknown ones are skipped.
    void LoadMilestones(const GMilestone *records, int count);
    void AllocateSpeedTraps();
    void ReleaseSpeedTraps();
    void ResetSpeedTraps();
    int SaveSpeedTraps(GSpeedTrap *out) const;
    void LoadSpeedTraps(const GSpeedTrap *records, int count);
    unsigned int GetNumMilestones() const { return mNumMilestones; }
    unsigned int GetNumSpeedTraps() const { return mNumSpeedTraps; }
    GMilestone *GetMilestone(unsigned int i) const { return i < mNumMilestones ? &mMilestones[i] : nullptr; }
    GSpeedTrap *GetSpeedTrap(unsigned int i) const { return i < mNumSpeedTraps ? &mSpeedTraps[i] : nullptr; }

    // Tracking values by milestone type name; nothing without a record.
    void TrackValue(const char *typeName, float value);
    void IncValue(const char *typeName);
    bool GetIsBiggerValueBetter(uint32_t typeKey) const;
    void ResetMilestoneTrackingInfo() { mMilestoneTypeInfo.clear(); }
    // Gives every milestone type among the records a tracking record.
    void CreateMilestoneTrackingInfo();
    int SaveMilestoneInfo(MilestoneTypeInfo *out) const;
    void LoadMilestoneInfo(const MilestoneTypeInfo *records, int count);
    const MilestoneTypeInfo *GetMilestoneTypeInfo(uint32_t typeKey) const {
        auto it = mMilestoneTypeInfo.find(typeKey);
        return it != mMilestoneTypeInfo.end() ? &it->second : nullptr;
    }

    // Hiding spots found, 512 flags.
    static constexpr int kHidingSpotWords = 16;
    uint32_t mHidingSpotFound[kHidingSpotWords] = {};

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
    void SpawnAllLoadedSectionIcons();
    void SpawnSectionIcons(int section);
    void UnspawnSectionIcons(int section);
    void UnspawnAllIcons();
    void RefreshEngageTriggerIcons();
    // Hiding-spot icons from the track's hidden zones, pursuit-breaker
    // icons from its icon markers; both made again when the track changes.
    void RefreshZoneIcons();
    void RefreshTrackMarkerIcons();
    static bool AddIconForTrackMarker(TrackPositionMarker *marker, unsigned int nameHash);
    // The effects of every trigger and icon are made again.
    void RefreshWorldParticleEffects();
    // The track streamer's section callback: icons and triggers follow.
    static void NotifyCollisionPackLoaded(int section, bool loaded);
    unsigned int GetNumIcons() const { return mNumIcons; }
    unsigned int GetNumVisibleIcons() const { return mNumVisibleIcons; }
    GIcon *GetIcon(unsigned int i) const { return i < mNumIcons ? mIcons[i] : nullptr; }

    // Dispatches the text-message ids 20, 21, 22 and 24; ignores others.
    virtual void AddSMS(int number);
    void DispatchSMSMessage(int number) { (void)number; }
    // No text message is ever played.
    bool CanPlaySMS() const { return false; }
    void UpdatePendingSMS();
    void UpdatePendingCareerActivity() {}
    // The first pending id (-1 when none); the list is emptied.
    int PushSMSToInbox();
    int SaveSMSInfo(int *out, int room) const;
    void LoadSMSInfo(const int *ids, int count);
    const std::list<int> &GetPendingSMS() const { return mPendingSMS; }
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
    // Mutable: a vehicle-cache answer hands a car over.
    mutable std::map<uint32_t, ISimable *> mStockCars;
    std::map<uint32_t, MilestoneTypeInfo> mMilestoneTypeInfo;
    unsigned int mNumMilestones = 0;
    GMilestone *mMilestones = nullptr;
    unsigned int mNumSpeedTraps = 0;
    GSpeedTrap *mSpeedTraps = nullptr;
    std::list<int> mPendingSMS;

    uint32_t mRestartEventHash; // race to restart
    std::vector<uint32_t> mRestartActivityKeys;
    std::vector<RestartCallback> mRestartCallbackList;

private:
    const char *mSaveBlockProblem = nullptr;
    // Keys of the progress records in gathering order.
    std::vector<uint32_t> mMilestoneKeys, mSpeedTrapKeys;
    // The slot of a loaded vault, -1 when it occupies none.
    int SlotOf(const GVault *vault) const;
    // UnloadSlot without the new connections.
    bool DropSlot(int slot);
};

// The track's zones or position markers changed: the icons made from them follow.
void NotifyGameZonesChanged();
void NotifyTrackMarkersChanged();

#pragma once
// The gameplay manager's machinery: the table of gameplay vaults and their
// streaming, the table of runtime objects by collection key and their
// connections, the object-state storage, the named timers, and the life
// cycle that turns loaded gameplay data into running objects when gameplay
// begins and tears it down when it ends.

#include <cstdint>
#include <map>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"
#include "Gameplay/GTimer.hpp"

class GVault;
class LoggingAttribAllocator;
namespace Attrib {
class Class;
class Collection;
} // namespace Attrib

class GManagerBase {
public:
    static GManagerBase *mObj;
    static constexpr int kNumTimers = 8;
    // Slots of the instance table: at least this many.
    static constexpr uint32_t kMinInstanceSlots = 256;
    static constexpr uint32_t kTemporaryClassNodes = 16384;

    struct KeyToInstance {
        uint32_t mKey;
        GRuntimeInstance *mInstance;
    };

    struct ObjectStateBlockHeader {
        uint32_t mKey;
        uint32_t mSize;
    };
    static_assert(sizeof(ObjectStateBlockHeader) == 8);
    typedef std::map<uint32_t, ObjectStateBlockHeader *> ObjectStateMap;

    // Makes `manager` the manager: its internal data, then the vaults.
    static void Init(GManagerBase *manager);
    // Once the race database has marked the vaults.
    static void InitializeVaultStreaming();

    explicit GManagerBase(const char *vaultPackName);

    bool GetInGameplay() const { return mInGameplay; }

    // In the order of the life cycle's operations.
    virtual void PreBeginGameplay() {}
    virtual void BeginGameplay();
    virtual void EndGameplay();
    virtual void Update(float dT);
    virtual void ResetAllGameplayData();
    virtual void *AllocateResidentVaultStorage(uint32_t size) = 0;
    virtual void NotifyVaultLoaded(GVault *vault) = 0;
    virtual void NotifyVaultUnloading(GVault *vault) = 0;
    virtual ~GManagerBase();
    virtual void InitializeInternalData();
    virtual void PreDestroyGameplayObjects() {}
    virtual void PreClearSessionData() {}
    virtual void PostClearSessionData() {}
    virtual void PerformEndGameplayChecks() {}
    // The whole pack, its size in `size`; null (reported) when it cannot be had.
    virtual uint8_t *LoadVaultPackImage(const char *name, uint32_t &size) = 0;
    virtual uint8_t *GetAvailableVaultBuffer(GVault *vault) = 0;
    // False (reported) when either part cannot be read whole.
    virtual bool ReadVaultData(GVault *vault, uint8_t *dataBuffer, uint8_t *loadBuffer) = 0;
    virtual void *AllocateTemporaryClassStorage(uint32_t size) = 0;
    virtual void *AllocateInstanceMap(uint32_t size) = 0;
    virtual void *AllocateObjectStateBuffer(uint32_t size) = 0;
    virtual void *AllocateVaultBuffer(uint32_t size) = 0;
    virtual void *AllocateBuffer(uint32_t size, const char *name) = 0;
    virtual LoggingAttribAllocator *GetVaultAllocator() = 0;
    virtual void PreConnectRuntimeInstances() = 0;
    virtual void PostStartActivities() = 0;
    virtual uint32_t GetMaxTransientVaults() = 0;
    virtual void AfterUnloadTransientVaults() = 0;
    virtual void AllocateStreamingBuffers();
    virtual void ReleaseStreamingBuffers();
    virtual void InitializeVaults();
    virtual void BeforeLoadVault(GVault *vault) = 0;
    virtual void StartActivities();
    // A vault that did not come in gives its slot back.
    virtual void ReleaseVaultBuffer(GVault *vault) { (void)vault; }
    // The gameplay save block: written over the whole buffer; read only
    // when the whole block checks, else nothing changes.
    virtual bool SerializeGameplayData(uint8_t *buffer, uint32_t size) = 0;
    virtual bool DeserializeGameplayData(const uint8_t *buffer, uint32_t size) = 0;

    // Vaults.
    uint32_t GetVaultCount() const { return mVaultCount; }
    GVault *GetVault(uint32_t i) const;
    // By exact name (bytes compared), null when none.
    GVault *FindVault(const char *name) const;
    GVault *FindVaultContaining(uint32_t collectionKey) const;
    // The vault that is the collection's source, null when none of ours.
    GVault *GetVaultOf(const Attrib::Collection *collection) const;
    // Streams a transient vault into its slot; false (reported) when it is not loaded.
    bool LoadVaultSync(GVault *vault, bool connect);

    // Runtime objects.
    bool RegisterInstance(GRuntimeInstance *instance);
    void UnregisterInstance(GRuntimeInstance *instance);
    GRuntimeInstance *FindInstance(uint32_t collectionKey) const;
    // Objects in the table.
    uint32_t GetNumInstances() const;
    void ConnectRuntimeInstances();
    void GatherInstanceKeys(const Attrib::Collection *instance, std::vector<uint32_t> &list,
                            uint32_t templateKey);
    void GatherInstanceKeysGlobal(std::vector<uint32_t> &list, uint32_t templateKey);
    static uint32_t GetStrippedNameKey(const Attrib::Collection *collection);
    // The smallest shift at which every key's 24-bit window is distinct (0 when none is).
    static uint32_t FindUniqueKeyShift(uint32_t *keys, uint32_t count, uint32_t bits);

    // Object-state storage.
    void *AllocObjectStateBlock(uint32_t key, uint32_t size, bool persistent);
    void *GetObjectStateBlock(uint32_t key) const;
    void ClearObjectStateBlock(uint32_t key);
    void ClearAllSessionData();
    void DefragObjectStateStorage();
    bool SavePersistentStateBlocks(uint8_t *&position, const uint8_t *base, uint32_t size,
                                   uint32_t &count) const;
    // Reads `count` blocks from [position, end); stops at a block that does not fit.
    void LoadPersistentStateBlocks(const uint8_t *&position, const uint8_t *end, uint32_t count);

    // Named timers.
    bool SetTimer(const char *name, float seconds);
    bool GetTimerTimeRemaining(const char *name, float *seconds) const;
    void KillTimer(const char *name);
    void ResetTimers();
    void UpdateTimers(float dT);
    int SaveTimerInfo(SavedTimerInfo *records) const;
    void LoadTimerInfo(const SavedTimerInfo *records, int count);
    const GEventTimer &GetTimer(int i) const { return mTimers[i]; }

    char mVaultPackFileName[128];
    uint32_t mVaultCount;
    GVault *mVaults;
    char *mVaultNameStrings;
    uint8_t *mLoadingPackImage;
    uint8_t *mTempLoadData;
    Attrib::Class *mGameplayClass;
    uint32_t mAttributeKeyShiftTo24;
    uint32_t mCollectionKeyShiftTo32;
    uint32_t mMaxObjects;
    uint32_t mMaxCollections;
    void *mClassTempBuffer;
    uint32_t mInstanceHashTableSize;
    uint32_t mInstanceHashTableMask;
    uint32_t mWorstHashCollision;
    KeyToInstance *mKeyToInstanceMap;
    bool mInGameplay;
    uint8_t *mObjectStateBuffer;
    uint8_t *mObjectStateBufferFree;
    uint32_t mObjectStateBufferSize;
    ObjectStateMap mPersistentStateBlocks;
    ObjectStateMap mSessionStateBlocks;
    GEventTimer mTimers[kNumTimers];
    // Bytes of mLoadingPackImage and of mTempLoadData.
    uint32_t mLoadingPackImageSize;
    uint32_t mTempLoadDataSize;

protected:
    void PreloadTransientVaults();
    void CalculateVaultStorage();
    void FindKeyReductionShifts();
    // Start-up: every transient vault goes, with the measuring pool.
    void UnloadTransientVaults();
    void SizeInstanceTable();
    void CreateAllGameplayObjects();
    void DestroyAllGameplayObjects();
    void ReleaseVaults();

private:
    void ConnectInstance(GRuntimeInstance *instance);
    void ConnectInstanceReferences(GRuntimeInstance *instance, const Attrib::Collection *collection);
    void ConnectChildren(GRuntimeInstance *instance);
    // False when the pack's header, entries, names or parts are wrong (reported).
    bool BuildVaultTable(uint8_t *image, uint32_t size);
};

// The object of T's ring made from the collection with that key, or null.
template <class T> T *FindObject(uint32_t collectionKey) {
    GRuntimeInstance *head = GRuntimeInstance::sRingListHead[T::kType];
    GRuntimeInstance *i = head;
    while (i) {
        if (i->GetCollectionKey() == collectionKey)
            return static_cast<T *>(i);
        i = i->GetNext();
        if (i == head)
            break;
    }
    return nullptr;
}

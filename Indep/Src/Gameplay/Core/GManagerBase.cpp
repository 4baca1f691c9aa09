/*
 * Owns the gameplay session: it creates objects from the loaded vaults, connects and starts them,
 * and later tears them down and clears their session data. Init makes a manager current and
 * prepares its data before its vaults. BeginGameplay and EndGameplay then bracket each session,
 * with Update advancing a fixed set of named timers in between. Persistent and session state
 * blocks are reset together with the object state buffer.
 */
#include "Gameplay/Core/GManagerBase.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/Messages/MEnteringGameplay.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"
#include "eventsys/EventHash.hpp"

GManagerBase *GManagerBase::mObj = nullptr;

GManagerBase::GManagerBase(const char *vaultPackName)
    : mVaultPackFileName{}, mVaultCount(0), mVaults(nullptr), mVaultNameStrings(nullptr),
      mLoadingPackImage(nullptr), mTempLoadData(nullptr), mGameplayClass(nullptr), mAttributeKeyShiftTo24(0),
      mCollectionKeyShiftTo32(0), mMaxObjects(0), mMaxCollections(0), mClassTempBuffer(nullptr),
      mInstanceHashTableSize(0), mInstanceHashTableMask(0), mWorstHashCollision(0),
      mKeyToInstanceMap(nullptr), mInGameplay(false), mObjectStateBuffer(nullptr),
      mObjectStateBufferFree(nullptr), mObjectStateBufferSize(0), mLoadingPackImageSize(0),
      mTempLoadDataSize(0) {
    // A null name becomes an empty string, and a long one is bounded by the size of the array.
    bSafeStrCpy(mVaultPackFileName, vaultPackName ? vaultPackName : "", sizeof(mVaultPackFileName));
}

GManagerBase::~GManagerBase() {
    // A session still running is ended first, while the vaults that its objects came from still
    // exist.
    if (mInGameplay)
        EndGameplay();
    ReleaseVaults();
    if (mKeyToInstanceMap)
        bFree(mKeyToInstanceMap);
    mKeyToInstanceMap = nullptr;
    mInstanceHashTableSize = mInstanceHashTableMask = 0;
    mPersistentStateBlocks.clear();
    mSessionStateBlocks.clear();
    if (mObjectStateBuffer)
        bFree(mObjectStateBuffer);
    mObjectStateBuffer = mObjectStateBufferFree = nullptr;
    // Only the current manager clears the pointer, so destroying an older one does not unset its
    // successor.
    if (mObj == this)
        mObj = nullptr;
}

void GManagerBase::Init(GManagerBase *manager) {
    mObj = manager;
    if (!manager)
        return;
    manager->InitializeInternalData();
    manager->InitializeVaults();
}

void GManagerBase::InitializeInternalData() {
    mGameplayClass =
        Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(GameplayKeys::kGameplayClass) : nullptr;
    // Allocated once and kept over later calls. If the allocation fails, the size stays 0 to match
    // the null buffer.
    if (!mObjectStateBuffer) {
        mObjectStateBuffer =
            static_cast<uint8_t *>(AllocateObjectStateBuffer(GameplayKeys::kObjectStateBufferSize));
        mObjectStateBufferSize = mObjectStateBuffer ? GameplayKeys::kObjectStateBufferSize : 0;
    }
    ResetAllGameplayData();
}

void GManagerBase::ResetAllGameplayData() {
    mPersistentStateBlocks.clear();
    mSessionStateBlocks.clear();
    // Rewinds to the start of the buffer without freeing it, so its whole length can be handed out
    // again.
    mObjectStateBufferFree = mObjectStateBuffer;
    ResetTimers();
}

// The order matters: all objects exist before any are connected, and all are connected before an
// activity runs. mInGameplay turns true only after the entering message is posted.
void GManagerBase::BeginGameplay() {
    CreateAllGameplayObjects();
    PreConnectRuntimeInstances();
    ConnectRuntimeInstances();
    StartActivities();
    PostStartActivities();
    MEnteringGameplay().Post(EventSys::Hash32("Gameplay"));
    mInGameplay = true;
}

void GManagerBase::EndGameplay() {
    PreDestroyGameplayObjects();
    DestroyAllGameplayObjects();
    PreClearSessionData();
    ClearAllSessionData();
    PostClearSessionData();
    mWorstHashCollision = 0;
    mInGameplay = false;
    PerformEndGameplayChecks();
}

void GManagerBase::Update(float dT) {
    UpdateTimers(dT);
}

void GManagerBase::StartActivities() {
    // Runs only activities flagged for automatic start; the rest wait for something else to run
    // them.
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance())
        if (it.GetInstance()->GetFlag(GameplayKeys::kAutoStart))
            it.GetInstance()->Run();
}

void GManagerBase::CreateAllGameplayObjects() {
    for (uint32_t i = 0; i < mVaultCount; ++i)
        if (mVaults[i].IsLoaded())
            mVaults[i].CreateGameplayObjects();
}

void GManagerBase::DestroyAllGameplayObjects() {
    // Unlike creation, this visits every vault without asking whether it is loaded.
    for (uint32_t i = 0; i < mVaultCount; ++i)
        mVaults[i].DestroyGameplayObjects();
}

// ---------------------------------------------------------------- timers

bool GManagerBase::SetTimer(const char *name, float seconds) {
    const uint32_t hash = bStringHash(name ? name : "");
    // First pass: a timer of the same name is restarted with the new interval, even if it is
    // running, so one name does not take two slots.
    for (GEventTimer &t : mTimers)
        if (t.GetNameHash() == hash) {
            t.Stop();
            t.SetInterval(seconds);
            t.Start();
            return true;
        }
    // Second pass: the first idle timer is renamed and started. If all are running under other
    // names, the call returns false and changes nothing.
    for (GEventTimer &t : mTimers)
        if (!t.IsRunning()) {
            t.SetName(name);
            t.SetInterval(seconds);
            t.Start();
            return true;
        }
    return false;
}

bool GManagerBase::GetTimerTimeRemaining(const char *name, float *seconds) const {
    if (!name || !seconds)
        return false;
    const uint32_t hash = bStringHash(name);
    // Only running timers count. An interval of 10 with 4 elapsed gives 6; on false, the caller's
    // value is left untouched.
    for (const GEventTimer &t : mTimers)
        if (t.IsRunning() && t.GetNameHash() == hash) {
            *seconds = t.GetInterval() - t.GetElapsed();
            return true;
        }
    return false;
}

void GManagerBase::KillTimer(const char *name) {
    const uint32_t hash = bStringHash(name ? name : "");
    for (GEventTimer &t : mTimers)
        if (t.GetNameHash() == hash) {
            t.Stop();
            return;
        }
}

void GManagerBase::ResetTimers() {
    for (GEventTimer &t : mTimers)
        t.Reset();
}

void GManagerBase::UpdateTimers(float dT) {
    for (GEventTimer &t : mTimers)
        t.Update(dT);
}

// The caller must supply room for kNumTimers records, as idle timers are written too, which keeps
// each record at its timer's index.
int GManagerBase::SaveTimerInfo(SavedTimerInfo *records) const {
    for (int i = 0; i < kNumTimers; ++i)
        mTimers[i].Serialize(&records[i]);
    return kNumTimers;
}

void GManagerBase::LoadTimerInfo(const SavedTimerInfo *records, int count) {
    // Eight slots, whatever count a record claims.
    if (!records || count < 0)
        return;
    if (count > kNumTimers)
        count = kNumTimers;
    // Timers past the count keep their present state: a count of 3 loads slots 0 to 2, and 20 is
    // cut to eight.
    for (int i = 0; i < count; ++i)
        mTimers[i].Deserialize(&records[i]);
}

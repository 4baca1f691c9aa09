/*
 * Brings one vault's data part and load part into the attribute system and takes them out again. A
 * resident vault copies its data into memory of its own, while a transient one is first registered
 * through PreloadTransient, which records how many attribute bytes it needs, and later through
 * InitTransient in buffers the caller supplies. Runtime objects are built in a separate stretch of
 * memory whose size FinalizePreloading completes. Unloading goes in the opposite direction:
 * objects, then collections, then the vault and its registered parts. The resident flag decides
 * which memory the vault frees itself.
 */
#include "Gameplay/Core/GVault.hpp"

#include <cstring>
#include <new>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Gameplay/Core/GAttribAllocators.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

namespace {

// 17 becomes 32, while 16 and 0 stay as they are.
uint32_t Round16(uint32_t n) {
    return (n + 15u) & ~15u;
}

const char *PackName() {
    return GManagerBase::mObj ? GManagerBase::mObj->mVaultPackFileName : GameplayKeys::kVaultPackName;
}

void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

// The collections of the class gameplay that the vault is the source of.
std::vector<const Attrib::Collection *> CollectionsOf(const Attrib::Vault *vault) {
    // The pointers are gathered before any is used, so UnloadCollections releases collections only
    // after the walk over the class has ended.
    std::vector<const Attrib::Collection *> out;
    const Attrib::Class *c = GManagerBase::mObj ? GManagerBase::mObj->mGameplayClass : nullptr;
    if (!c || !vault)
        return out;
    c->ForEachCollection([&](uint32_t, const Attrib::Collection *col) {
        if (Attrib::IsSourceVault(col, vault))
            out.push_back(col);
    });
    return out;
}

} // namespace

// The name pointer is kept as given, so the string has to outlive the vault. Sizes are held twice:
// a data part of 100 bytes has mBinBytes 100 for registering and mBinSize 112 for laying out
// memory.
GVault::GVault(const AttribVaultPackEntry &entry, const char *name)
    : mVault(nullptr), mVaultName(name), mFlags(0), mBinResidentData(nullptr), mBinOffset(entry.mBinOffset),
      mBinSize(Round16(entry.mBinSize)), mVltOffset(entry.mVltOffset), mVltSize(Round16(entry.mVltSize)),
      mAttribAllocator(nullptr), mAttribObjSize(0), mAttribTransientData(nullptr), mGameObjSize(0),
      mGameObjCount(0), mCollectionCount(0), mGameObjBlock(nullptr), mGameObjData(nullptr), mAssetID(0),
      mLoadTime(0), mBinBytes(entry.mBinSize), mVltBytes(entry.mVltSize) {}

GVault::~GVault() {
    if (IsLoaded())
        Unload();
    // Covers an allocator that Unload did not reach, such as one kept from a PreloadTransient
    // whose registration was refused.
    delete mAttribAllocator;
    mAttribAllocator = nullptr;
}

int GVault::GetSlot() const {
    // With several flags set, the first matching rule in the table decides.
    for (const GameplayKeys::SlotRule &r : GameplayKeys::kSlotRules)
        if (mFlags & r.mFlag)
            return r.mSlot;
    return -1;
}

// `out` must have room for 96 characters. A vault without a name gives just the dot and the
// extension.
void GVault::DepName(char *out, const char *extension) const {
    bSNPrintf(out, 96, "%s.%s", mVaultName ? mVaultName : "", extension);
}

bool GVault::Register(uint8_t *bin, uint8_t *vlt, IAttribAllocator *allocator) {
    char binName[96], vltName[96];
    DepName(binName, "bin");
    DepName(vltName, "vlt");
    IAttribAllocator *previous = allocator ? AttribAlloc::OverrideAllocator(allocator) : nullptr;
    // The data part goes in before AddVault and is taken out again if no vault results. A failure
    // to add it does not by itself end the registration; the result depends on mVault alone.
    const bool addedBin = AddDepFile(binName, bin, mBinBytes) != 0;
    uint32_t count = 0;
    mVault = AddVault(vltName, vlt, mVltBytes, count, PackName());
    if (mVault) {
        mCollectionCount = count;
    } else if (addedBin) {
        RemoveDepFile(binName);
    }
    // Tests `allocator` and not `previous`, so that a null previous allocator is put back as well.
    if (allocator)
        AttribAlloc::OverrideAllocator(previous);
    return mVault != nullptr;
}

void GVault::SetUserID(uint32_t id) {
    if (mVault)
        mVault->mUserID = id;
}

// A vault that is already loaded reports success and is left alone.
bool GVault::LoadResident(uint8_t *image) {
    if (IsLoaded() || !image)
        return IsLoaded();
    // The data part is kept; the load part is read in place, once.
    if (mBinBytes) {
        mBinResidentData =
            static_cast<uint8_t *>(bMalloc(static_cast<int>(mBinSize), bMemoryAlignmentFlags(16)));
        if (!mBinResidentData) {
            ReportFileProblem("GManager", PackName(), "no memory for the data of vault \"%s\" (%u bytes)",
                              mVaultName, mBinSize);
            return false;
        }
        // The allocation has the rounded size, so the bytes past the real data are cleared: 100
        // bytes of data in 112 leave 12 zeros.
        std::memset(mBinResidentData, 0, mBinSize);
        std::memcpy(mBinResidentData, image + mBinOffset, mBinBytes);
    }
    if (!Register(mBinResidentData, image + mVltOffset, nullptr)) {
        bFree(mBinResidentData);
        mBinResidentData = nullptr;
        return false;
    }
    char vltName[96];
    DepName(vltName, "vlt");
    mAssetID = Attrib::StringToAssetID(vltName);
    // Set only after registration succeeded. From here on FinalizePreloading and the unload steps
    // treat the object memory as the vault's own.
    AddFlag(kFlag_Resident);
    mLoadTime = KernelGetCycleCount();
    return true;
}

// Takes over `allocator` even when registration fails, since UnloadDevault or the destructor
// deletes it. Only a null allocator leaves the vault untouched.
bool GVault::PreloadTransient(uint8_t *image, LoggingAttribAllocator *allocator, uint32_t userID) {
    if (!allocator)
        return false;
    const bool loaded = Register(image + mBinOffset, image + mVltOffset, allocator);
    if (loaded)
        mVault->mUserID = userID;
    mAttribAllocator = allocator;
    // The bytes counted during this registration become the size of the attribute area that
    // InitTransient sets aside.
    mAttribObjSize = allocator->mAllocBytes;
    mGameObjSize = 0;
    return loaded;
}

void GVault::FinalizePreloading() {
    // Room for the GObjectBlock goes in front of the objects, as CreateGameplayObjects expects.
    // The result replaces the input, so a second call without a new preload would add that room
    // twice.
    mGameObjSize = Round16(mGameObjSize) + Round16(sizeof(GObjectBlock));
    if (IsResident() && GManagerBase::mObj) {
        mGameObjData = static_cast<uint8_t *>(GManagerBase::mObj->AllocateResidentVaultStorage(mGameObjSize));
        if (!mGameObjData)
            ReportFileProblem("GManager", PackName(), "no memory for the objects of vault \"%s\" (%u bytes)",
                              mVaultName, mGameObjSize);
    }
}

// `dataBuffer` has to hold GetFootprint() bytes. With mBinSize 4096 and mAttribObjSize 1024,
// attribute objects start at 4096 and runtime objects at 5120. `loadBuffer` points straight at the
// load part, with no pack offset applied.
bool GVault::InitTransient(uint8_t *dataBuffer, uint8_t *loadBuffer) {
    if (IsLoaded() || !dataBuffer || !loadBuffer)
        return IsLoaded();
    mAttribTransientData = dataBuffer + mBinSize;
    mGameObjData = mAttribTransientData + mAttribObjSize;
    delete mAttribAllocator;
    mAttribAllocator = new BlockLoadingAttribAllocator(mAttribTransientData, mAttribObjSize);
    if (!mAttribAllocator || !Register(dataBuffer, loadBuffer, mAttribAllocator)) {
        // A refused image leaves nothing registered and no allocator behind.
        delete mAttribAllocator;
        mAttribAllocator = nullptr;
        mAttribTransientData = nullptr;
        mGameObjData = nullptr;
        return false;
    }
    // Outside gameplay the object memory is only reserved, and CreateGameplayObjects can fill it
    // later.
    if (GManagerBase::mObj && GManagerBase::mObj->mInGameplay)
        CreateGameplayObjects();
    if (GManagerBase::mObj)
        GManagerBase::mObj->NotifyVaultLoaded(this);
    mLoadTime = KernelGetCycleCount();
    return true;
}

void GVault::CreateGameplayObjects() {
    if (mGameObjBlock || !mGameObjData || !IsLoaded())
        return;
    uint8_t *end = mGameObjData + mGameObjSize;
    uint8_t *objects = mGameObjData + Round16(sizeof(GObjectBlock));
    // Also stops when mGameObjSize was never finalized and cannot hold even the block itself.
    if (objects > end)
        return;
    mGameObjBlock = new (mGameObjData) GObjectBlock(this, objects, end);
    mGameObjBlock->Initialize();
}

void GVault::DestroyGameplayObjects() {
    if (!mGameObjBlock)
        return;
    // What the objects give back goes to the allocator it came from.
    IAttribAllocator *previous =
        IsTransient() && mAttribAllocator ? AttribAlloc::OverrideAllocator(mAttribAllocator) : nullptr;
    // The block was built in place inside mGameObjData, so only its destructor runs; the memory is
    // handled separately by UnloadDereference.
    mGameObjBlock->~GObjectBlock();
    mGameObjBlock = nullptr;
    if (previous)
        AttribAlloc::OverrideAllocator(previous);
}

void GVault::LoadSyncTransient() {
    if (GManagerBase::mObj)
        GManagerBase::mObj->LoadVaultSync(this, true);
}

// The order matters: runtime objects go while their collections still exist, and the collections
// are found through mVault, which the last step clears.
void GVault::Unload() {
    UnloadDereference();
    UnloadCollections();
    UnloadDevault();
}

void GVault::UnloadDereference() {
    if (GManagerBase::mObj)
        GManagerBase::mObj->NotifyVaultUnloading(this);
    DestroyGameplayObjects();
    // Resident object memory is an allocation of its own. Transient object memory lies inside the
    // caller's data buffer and is only forgotten.
    if (IsResident() && mGameObjData)
        bFree(mGameObjData);
    mGameObjData = nullptr;
    mLoadTime = 0;
}

void GVault::UnloadCollections() {
    if (!mVault)
        return;
    IAttribAllocator *previous =
        mAttribAllocator ? AttribAlloc::OverrideAllocator(mAttribAllocator) : nullptr;
    for (const Attrib::Collection *c : CollectionsOf(mVault)) {
        Attrib::ReleaseCollection(c);
        CollectGarbage();
    }
    if (mAttribAllocator)
        AttribAlloc::OverrideAllocator(previous);
}

void GVault::UnloadDevault() {
    IAttribAllocator *previous =
        mAttribAllocator ? AttribAlloc::OverrideAllocator(mAttribAllocator) : nullptr;
    if (mVault) {
        mVault->Deinitialize();
        CollectGarbage();
        mVault->Release();
        mVault = nullptr;
    }
    char binName[96], vltName[96];
    DepName(binName, "bin");
    DepName(vltName, "vlt");
    RemoveDepFile(binName);
    RemoveVault(vltName);
    CollectGarbage();
    // The previous allocator has to be current again before this one is deleted below, or later
    // attribute allocations would go through a dead object.
    if (mAttribAllocator)
        AttribAlloc::OverrideAllocator(previous);
    if (IsTransient()) {
        delete mAttribAllocator;
        mAttribAllocator = nullptr;
        mAttribTransientData = nullptr;
    }
    // The registered data part points into this memory, so it is freed only after the vault and
    // both registrations are gone.
    if (mBinResidentData) {
        bFree(mBinResidentData);
        mBinResidentData = nullptr;
    }
    // Cleared this late because IsTransient above, and IsResident in UnloadDereference, still have
    // to see the vault's real role.
    mFlags &= ~kFlag_Resident;
    mLoadTime = 0;
}

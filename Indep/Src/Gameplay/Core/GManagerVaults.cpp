// The gameplay vaults: the start-up pass that loads and measures every vault
// of the pack, the second pass that sizes the streaming buffers and drops
// the transient vaults again, and streaming one back in.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Gameplay/Core/GAttribAllocators.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/Core/GVault.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GObjectBlock.hpp"
#include "Gameplay/GTrackLayout.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

namespace {

// Builds the vault table from the pack image, loads every vault once to measure it, then sizes the
// streaming memory and lets the transient ones go. InitializeVaults does the first half and
// InitializeVaultStreaming the second; the pack image and the temporary class table live between
// the two. The measured counts and sizes feed the load buffer, the instance table and the class's
// own table, so measuring must be complete before anything is sized. Afterwards LoadVaultSync
// brings single vaults back through the shared load buffer, and ReleaseVaults frees what remains.
void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

// Stride of the kind a "TemplateBinding" names; 0 for none.
uint32_t BindingStride(uint32_t binding) {
    // Each kind has its own padded size, so the stride must follow the class that is really built
    // for the binding. A kind left out here counts as 0 and is missing from the measured storage.
    switch (binding) {
    case GameplayKeys::kBinding_Activity:
        return GObjectBlock::GetPaddedObjectSize<GActivity>();
    case GameplayKeys::kBinding_Handler:
        return GObjectBlock::GetPaddedObjectSize<GHandler>();
    case GameplayKeys::kBinding_State:
        return GObjectBlock::GetPaddedObjectSize<GState>();
    case GameplayKeys::kBinding_Character:
        return GObjectBlock::GetPaddedObjectSize<GCharacter>();
    case GameplayKeys::kBinding_Marker:
        return GObjectBlock::GetPaddedObjectSize<GMarker>();
    case GameplayKeys::kBinding_Trigger:
        return GObjectBlock::GetPaddedObjectSize<GTrigger>();
    case GameplayKeys::kBinding_TrackLayout:
        return GObjectBlock::GetPaddedObjectSize<GTrackLayout>();
    default:
        return 0;
    }
}

} // namespace

void GManagerBase::InitializeVaults() {
    uint32_t size = 0;
    uint8_t *image = LoadVaultPackImage(mVaultPackFileName, size);
    if (!image)
        return;
    // The image is recorded before the checks that can fail, so that ReleaseVaults can free it
    // after an early return.
    mLoadingPackImage = image;
    mLoadingPackImageSize = size;
    if (!mGameplayClass) {
        ReportFileProblem(
            "GManager", mVaultPackFileName,
            "its vaults need the attribute class \"gameplay\", which the database does not have");
        return;
    }
    const uint32_t tableBytes = kTemporaryClassNodes * Attrib::Class::GetTableNodeSize();
    mClassTempBuffer = AllocateTemporaryClassStorage(tableBytes);
    // The enlarged table is there to hold the collections of all vaults at once during measuring.
    // If the class refuses the buffer it is freed at once and loading goes on with the table the
    // class already has.
    if (mClassTempBuffer && !mGameplayClass->SetTableBuffer(mClassTempBuffer, tableBytes)) {
        bFree(mClassTempBuffer);
        mClassTempBuffer = nullptr;
    }
    if (!BuildVaultTable(image, size))
        return;
    GVault *core = FindVault(GameplayKeys::kCoreVaultName);
    if (!core) {
        ReportFileProblem("GManager", mVaultPackFileName, "holds no vault \"%s\"",
                          GameplayKeys::kCoreVaultName);
        return;
    }
    // The core vault is loaded before the transient ones because their collections may derive from
    // its own.
    if (!core->LoadResident(image))
        return;
    // These three steps depend on each other's order: the storage totals and the key shifts are
    // both computed from the collections that preloading has put into the class.
    PreloadTransientVaults();
    CalculateVaultStorage();
    FindKeyReductionShifts();
}

bool GManagerBase::BuildVaultTable(uint8_t *image, uint32_t size) {
    if (!VerifyStreamedPack(image, size, mVaultPackFileName))
        return false;
    AttribVaultPackHeader header;
    std::memcpy(&header, image, sizeof(header));
    if (header.mNumEntries == 0) {
        ReportFileProblem("GManager", mVaultPackFileName, "holds no vaults");
        return false;
    }
    mVaultNameStrings = static_cast<char *>(AllocateBuffer(header.mStringBlockSize, "GManager vault names"));
    // The product is formed in 64 bits so that a large entry count cannot wrap to a small
    // allocation; anything over the limit is treated as out of memory.
    const uint64_t tableBytes = uint64_t(header.mNumEntries) * sizeof(GVault);
    mVaults = tableBytes <= 0x7FFFFFF0u
                  ? static_cast<GVault *>(AllocateVaultBuffer(static_cast<uint32_t>(tableBytes)))
                  : nullptr;
    if (!mVaultNameStrings || !mVaults) {
        ReportFileProblem("GManager", mVaultPackFileName, "no memory for the table of its %u vaults",
                          header.mNumEntries);
        return false;
    }
    // Names are copied because the image is freed once streaming is set up, while the vaults are
    // still searched and reported by name later.
    std::memcpy(mVaultNameStrings, image + header.mStringBlockOffset, header.mStringBlockSize);
    const auto *entries = reinterpret_cast<const AttribVaultPackEntry *>(image + sizeof(header));
    for (uint32_t i = 0; i < header.mNumEntries; ++i) {
        AttribVaultPackEntry e;
        // Copying each entry out avoids relying on its alignment inside the image.
        std::memcpy(&e, &entries[i], sizeof(e));
        new (&mVaults[i]) GVault(e, mVaultNameStrings + e.mVaultNameOffset);
    }
    // Set only after every entry has been constructed, since the other loops, including the one
    // that runs the destructors, trust this count.
    mVaultCount = header.mNumEntries;
    return true;
}

void GManagerBase::PreloadTransientVaults() {
    bool unmeasured = false;
    for (uint32_t i = 0; i < mVaultCount; ++i) {
        GVault &v = mVaults[i];
        BeforeLoadVault(&v);
        // A vault that is already in memory, as the core is by now, only needs its index as user
        // id, which lets GetVaultOf find it without a search.
        if (v.IsLoaded()) {
            v.SetUserID(i);
            continue;
        }
        LoggingAttribAllocator *allocator = GetVaultAllocator();
        if (!allocator) {
            // Only noted here, so that a missing allocator is reported once after the loop and not
            // for each vault.
            unmeasured = true;
            continue;
        }
        if (!v.PreloadTransient(mLoadingPackImage, allocator, i))
            ReportFileProblem("GManager", mVaultPackFileName, "vault \"%s\" cannot be loaded", v.GetName());
    }
    if (unmeasured)
        ReportFileProblem("GManager", mVaultPackFileName,
                          "there is no room to measure its transient vaults; they cannot be streamed");
}

void GManagerBase::CalculateVaultStorage() {
    if (mGameplayClass) {
        for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k)) {
            const Attrib::Collection *c = mGameplayClass->GetCollection(k);
            const Attrib::Gen::gameplay g(c);
            // Templates are skipped because they only serve as parents and no object is made from
            // them.
            if (!c || GObjectBlock::IsTemplate(c))
                continue;
            const uint32_t stride = BindingStride(g.Get(GameplayKeys::kTemplateBinding).Get<uint8_t>(0));
            GVault *v = stride ? GetVaultOf(c) : nullptr;
            if (!v)
                continue;
            // Each object is charged its padded size plus one ConnectedInstance per possible
            // connection, so the total covers the links as well as the objects. An object with
            // three connections adds its stride and three such records.
            ++v->mGameObjCount;
            v->mGameObjSize += stride + static_cast<uint32_t>(sizeof(GRuntimeInstance::ConnectedInstance)) *
                                            GObjectBlock::CalcNumConnections(c);
        }
    }
    // This has to wait for the whole walk, because collections of one vault may turn up anywhere
    // in the class and its totals are complete only at the end.
    for (uint32_t i = 0; i < mVaultCount; ++i)
        mVaults[i].FinalizePreloading();
}

void GManagerBase::FindKeyReductionShifts() {
    std::vector<uint32_t> keys;
    if (mGameplayClass) {
        // Both kinds of key are needed because connections are filed under either an attribute key
        // or a child's stripped name key, and the two must not clash once shortened.
        for (uint32_t k = mGameplayClass->GetFirstDefinition(); k; k = mGameplayClass->GetNextDefinition(k))
            keys.push_back(k);
        for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k))
            keys.push_back(GetStrippedNameKey(mGameplayClass->GetCollection(k)));
    }
    // Equal keys are the same name and not a clash; left in, they would collide at every shift.
    // Collections in different folders can share a stripped name.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    mAttributeKeyShiftTo24 = FindUniqueKeyShift(keys.data(), static_cast<uint32_t>(keys.size()), 24);
}

uint32_t GManagerBase::FindUniqueKeyShift(uint32_t *keys, uint32_t count, uint32_t bits) {
    // With fewer than two keys nothing can collide. The limits on bits also keep the shifts below
    // within the width of the type.
    if (count < 2 || bits == 0 || bits > 32)
        return 0;
    const uint32_t window = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Shifts are tried from the highest down, so the largest one that works is returned. For 24
    // bits, keys 0x100 and 0x180 are equal at shift 8, where the low 8 bits are ignored, but
    // differ at shift 7, so the result is 7.
    for (int s = static_cast<int>(32 - bits); s >= 0; --s) {
        const uint32_t mask = window << s;
        // Bits above the window go before each try; the array keeps them gone.
        const uint32_t keep = 0xFFFFFFFFu >> (32 - bits - static_cast<uint32_t>(s));
        for (uint32_t i = 0; i < count; ++i)
            keys[i] &= keep;
        // Once the higher bits are gone the window is the most significant part left, so sorting
        // puts equal windows side by side and comparing neighbours is enough. The caller's array
        // is changed by this.
        std::sort(keys, keys + count);
        bool collides = false;
        for (uint32_t i = 1; i < count && !collides; ++i)
            collides = (keys[i] & mask) == (keys[i - 1] & mask);
        if (!collides)
            return static_cast<uint32_t>(s);
    }
    return 0;
}

void GManagerBase::InitializeVaultStreaming() {
    GManagerBase *m = mObj;
    if (!m || !m->mLoadingPackImage)
        return;
    uint32_t transient = 0, largest = 0;
    const GVault *core = m->FindVault(GameplayKeys::kCoreVaultName);
    for (uint32_t i = 0; i < m->mVaultCount; ++i)
        if (m->mVaults[i].IsTransient()) {
            ++transient;
            largest = std::max(largest, m->mVaults[i].GetFootprint());
        }
    bPrintf(
        "GManager: \"%s\": %u vaults; \"%s\" resident with %u objects in %u bytes; %u transient measured, "
        "the largest %u bytes\n",
        m->mVaultPackFileName, m->mVaultCount, GameplayKeys::kCoreVaultName,
        core ? core->GetObjectCount() : 0, core ? core->GetFootprint() : 0, transient, largest);
    // Buffers and instance table are sized while the measurements are at hand, before the
    // transient vaults go. SizeInstanceTable also sets mMaxCollections, which the class table
    // below depends on.
    m->AllocateStreamingBuffers();
    m->SizeInstanceTable();
    m->UnloadTransientVaults();
    if (m->mGameplayClass) {
        // Half as many nodes again are allowed as there can be collections: 1000 collections ask
        // for 1500 nodes. What the class already holds is the lower bound, even above the usual
        // limit.
        const uint64_t nodes =
            std::min<uint64_t>(m->mMaxCollections + m->mMaxCollections / 2, Attrib::kMaxHashTableSize);
        const uint32_t have = m->mGameplayClass->GetNumCollections();
        const uint32_t bytes =
            static_cast<uint32_t>(std::max<uint64_t>(nodes, have) * Attrib::Class::GetTableNodeSize());
        // The temporary table stays while the class cannot have its own.
        if (m->mClassTempBuffer && m->mGameplayClass->SetTableBuffer(nullptr, bytes)) {
            bFree(m->mClassTempBuffer);
            m->mClassTempBuffer = nullptr;
        }
    }
    bFree(m->mLoadingPackImage);
    m->mLoadingPackImage = nullptr;
    m->mLoadingPackImageSize = 0;
}

void GManagerBase::AllocateStreamingBuffers() {
    // One buffer of the largest image serves every transient vault in turn.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < mVaultCount; ++i)
        if (mVaults[i].IsTransient())
            largest = std::max(largest, mVaults[i].GetLoadDataSize());
    mTempLoadData =
        largest ? static_cast<uint8_t *>(AllocateBuffer(largest, "GManager load buffer")) : nullptr;
    // The size stays 0 when the allocation fails, so that it never claims room that is not there.
    mTempLoadDataSize = mTempLoadData ? largest : 0;
    if (largest && !mTempLoadData)
        ReportFileProblem("GManager", mVaultPackFileName, "no memory for the load buffer (%u bytes)",
                          largest);
}

void GManagerBase::ReleaseStreamingBuffers() {
    if (mTempLoadData)
        bFree(mTempLoadData);
    mTempLoadData = nullptr;
    mTempLoadDataSize = 0;
}

void GManagerBase::SizeInstanceTable() {
    uint64_t objects = 0, collections = 0, mostObjects = 0, mostCollections = 0;
    for (uint32_t i = 0; i < mVaultCount; ++i) {
        const GVault &v = mVaults[i];
        if (v.IsResident()) {
            objects += v.GetObjectCount();
            collections += v.GetCollectionCount();
        } else {
            // Any transient vault may occupy any slot, so each slot is charged with the worst
            // case. With 300 resident objects, two slots and a largest vault of 100 objects,
            // mMaxObjects is 500. The two maxima may come from different vaults.
            mostObjects = std::max<uint64_t>(mostObjects, v.GetObjectCount());
            mostCollections = std::max<uint64_t>(mostCollections, v.GetCollectionCount());
        }
    }
    const uint64_t transients = GetMaxTransientVaults();
    mMaxObjects = static_cast<uint32_t>(std::min<uint64_t>(objects + transients * mostObjects, 0x7FFFFFFF));
    mMaxCollections =
        static_cast<uint32_t>(std::min<uint64_t>(collections + transients * mostCollections, 0x7FFFFFFF));
    uint64_t slots = kMinInstanceSlots;
    // The count doubles from 256 so that it stays a power of two, which the mask needs, and leaves
    // the table at most two thirds full. For 500 objects it must reach 750 and stops at 1024.
    while (slots < uint64_t(mMaxObjects) + mMaxObjects / 2)
        slots *= 2;
    // The old table goes without its entries being carried over, so this has to run before objects
    // are registered.
    if (mKeyToInstanceMap)
        bFree(mKeyToInstanceMap);
    mKeyToInstanceMap = nullptr;
    // Size and mask stay 0 if the allocation below fails, and registration then refuses every
    // object.
    mInstanceHashTableSize = mInstanceHashTableMask = 0;
    const uint64_t bytes = slots * sizeof(KeyToInstance);
    void *map = bytes <= 0x7FFFFFF0u ? AllocateInstanceMap(static_cast<uint32_t>(bytes)) : nullptr;
    if (!map) {
        ReportFileProblem("GManager", mVaultPackFileName, "no memory for a table of %llu objects",
                          static_cast<unsigned long long>(slots));
        return;
    }
    std::memset(map, 0, static_cast<size_t>(bytes));
    mKeyToInstanceMap = static_cast<KeyToInstance *>(map);
    mInstanceHashTableSize = static_cast<uint32_t>(slots);
    mInstanceHashTableMask = mInstanceHashTableSize - 1;
    mWorstHashCollision = 0;
}

void GManagerBase::UnloadTransientVaults() {
    GVault *first = nullptr;
    uint32_t collections = 0;
    for (uint32_t i = 0; i < mVaultCount; ++i) {
        GVault &v = mVaults[i];
        if (!v.IsTransient())
            continue;
        // Every transient vault is dereferenced first, then the collections are released, and only
        // in the last loop do the vaults themselves go. GetVaultOf needs their attribute vaults to
        // tell which collections are theirs.
        v.UnloadDereference();
        collections += v.GetCollectionCount();
        if (!first && v.mAttribAllocator)
            first = &v;
    }
    // Only the collections of our transient vaults go: a collection of the
    // class from another source is not ours to release.
    if (mGameplayClass && collections) {
        // The vaults' own allocator is put in place while their collections are released and
        // collected, and the previous one is restored afterwards.
        IAttribAllocator *previous =
            first ? AttribAlloc::OverrideAllocator(first->mAttribAllocator) : nullptr;
        // The collections are listed before any is released, because releasing them while
        // enumerating would change the table being walked.
        std::vector<const Attrib::Collection *> drop;
        for (uint32_t k = mGameplayClass->GetFirstCollection(); k; k = mGameplayClass->GetNextCollection(k)) {
            const Attrib::Collection *c = mGameplayClass->GetCollection(k);
            const GVault *v = GetVaultOf(c);
            if (v && v->IsTransient())
                drop.push_back(c);
        }
        for (const Attrib::Collection *c : drop) {
            Attrib::ReleaseCollection(c);
            CollectGarbage();
        }
        if (previous)
            AttribAlloc::OverrideAllocator(previous);
    }
    for (uint32_t i = 0; i < mVaultCount; ++i)
        if (mVaults[i].IsTransient())
            mVaults[i].UnloadDevault();
    AfterUnloadTransientVaults();
}

GVault *GManagerBase::GetVault(uint32_t i) const {
    return i < mVaultCount ? &mVaults[i] : nullptr;
}

GVault *GManagerBase::FindVault(const char *name) const {
    if (!name)
        return nullptr;
    // The binary search needs the table in ascending strcmp order. BuildVaultTable keeps the order
    // of the pack's entries, so the pack has to be sorted by name.
    uint32_t lo = 0, hi = mVaultCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const int c = std::strcmp(mVaults[mid].GetName(), name);
        if (c == 0)
            return &mVaults[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

GVault *GManagerBase::GetVaultOf(const Attrib::Collection *collection) const {
    const Attrib::Vault *source = collection ? Attrib::GetCollectionSource(collection) : nullptr;
    // Without this return, a null source would match any vault whose attribute vault is null.
    if (!source)
        return nullptr;
    // The user id is the vault's index; it is only believed when it names the source.
    if (source->mUserID < mVaultCount && mVaults[source->mUserID].GetAttribVault() == source)
        return &mVaults[source->mUserID];
    for (uint32_t i = 0; i < mVaultCount; ++i)
        if (mVaults[i].GetAttribVault() == source)
            return &mVaults[i];
    return nullptr;
}

GVault *GManagerBase::FindVaultContaining(uint32_t collectionKey) const {
    return mGameplayClass ? GetVaultOf(mGameplayClass->GetCollection(collectionKey)) : nullptr;
}

bool GManagerBase::LoadVaultSync(GVault *vault, bool connect) {
    // The pointer must lie inside our own table; a vault object from elsewhere is refused without
    // a report.
    if (!vault || vault < mVaults || vault >= mVaults + mVaultCount)
        return false;
    // An already loaded vault counts as success, and nothing is reconnected even if connect is
    // set.
    if (vault->IsLoaded())
        return true;
    if (vault->GetSlot() < 0) {
        ReportFileProblem("GManager", mVaultPackFileName, "vault \"%s\" has no slot and is not streamed",
                          vault->GetName());
        return false;
    }
    if (!mTempLoadData || vault->GetLoadDataSize() > mTempLoadDataSize) {
        ReportFileProblem("GManager", mVaultPackFileName,
                          "vault \"%s\": its %u-byte image is larger than the load buffer (%u bytes)",
                          vault->GetName(), vault->GetLoadDataSize(), mTempLoadDataSize);
        return false;
    }
    BeforeLoadVault(vault);
    uint8_t *buffer = GetAvailableVaultBuffer(vault);
    if (!buffer)
        return false;
    // Initialising is tried only after both parts have been read. Either failure hands the slot
    // back, so that it can be used for another vault.
    if (!ReadVaultData(vault, buffer, mTempLoadData) || !vault->InitTransient(buffer, mTempLoadData)) {
        ReleaseVaultBuffer(vault);
        return false;
    }
    // All objects are reconnected, not just new ones, since objects already running may name
    // something this vault brought in. With connect false, the links stay as they were until
    // ConnectRuntimeInstances is called.
    if (mInGameplay && connect)
        ConnectRuntimeInstances();
    return true;
}

void GManagerBase::ReleaseVaults() {
    // The core goes last: the others may derive from its collections.
    for (uint32_t i = 0; i < mVaultCount; ++i)
        if (mVaults[i].IsLoaded() && mVaults[i].IsTransient())
            mVaults[i].Unload();
    // The vaults were built in raw memory with placement new, so their destructors are called by
    // hand before the block is freed.
    for (uint32_t i = 0; i < mVaultCount; ++i)
        mVaults[i].~GVault();
    if (mVaults)
        bFree(mVaults);
    mVaults = nullptr;
    mVaultCount = 0;
    if (mVaultNameStrings)
        bFree(mVaultNameStrings);
    mVaultNameStrings = nullptr;
    // The class keeps a table for what it still holds, no more: the room made
    // for the vaults goes with them.
    if (mGameplayClass && Attrib::Database::sThis &&
        Attrib::Database::sThis->GetClass(GameplayKeys::kGameplayClass) == mGameplayClass)
        mGameplayClass->SetTableBuffer(nullptr, mGameplayClass->GetNumCollections() *
                                                    Attrib::Class::GetTableNodeSize());
    // Freed only after the class has been offered another table above, since until then it may
    // still be using this one.
    if (mClassTempBuffer) {
        bFree(mClassTempBuffer);
        mClassTempBuffer = nullptr;
    }
    if (mLoadingPackImage)
        bFree(mLoadingPackImage);
    mLoadingPackImage = nullptr;
    mLoadingPackImageSize = 0;
    ReleaseStreamingBuffers();
}

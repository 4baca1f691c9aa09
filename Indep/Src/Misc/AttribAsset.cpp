#include "Misc/AttribAsset.hpp"

#include "Misc/Startup.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstring>
#include <map>
#include <string>

GarbageCollector TheAttribGarbageCollector;

Attrib::Vault *gDatabaseVault = nullptr;
Attrib::Vault *sCarsVault = nullptr;
void *sCarsVaultData = nullptr;
Attrib::Vault *sFrontEndVault = nullptr;
void *sFrontEndVaultData = nullptr;
bool sFrontEndVaultHigh = false;
bool sFrontEndVaultAsyncLoadInProgress = false;
bool sFrontEndVaultAsyncLoadAllocHigh = false;
bool sFrontEndVaultAsyncLoadUseTSPool = false;
int sFrontEndVaultFileTSSize = 307200;
int sFrontEndVaultAttribTSSize = 409600;

namespace {

constexpr const char *kCarsPackName = "GLOBAL\\cars_vault.BIN";
constexpr const char *kFrontEndPackName = "GLOBAL\\FE_ATTRIB.BIN";
// The front-end vault's two classes, "frontend" and "fecameras".
constexpr Attrib::Key kFrontEndClassKey = 0x85885722;
constexpr Attrib::Key kFECamerasClassKey = 0x38417B1B;
constexpr int kTrackStreamerPool = 7;

// The registry's map nodes come from a store of their own and go back to
// it, never to the pools: a race's vaults are registered while the race
// loads, when the main pool overflows into the code overlay's pool, and
// stay registered after the race, past the closing of that pool. The
// start-up pass registers every vault of the packs at once, so the store
// is sized for that; only beyond it do nodes come from the pools.
template <class T> class RegistryNodes {
public:
    using value_type = T;
    RegistryNodes() = default;
    template <class U> RegistryNodes(const RegistryNodes<U> &) {}

    T *allocate(std::size_t n) {
        if (n == 1) {
            Store &s = TheStore();
            if (Free *f = s.mFree) {
                s.mFree = f->mNext;
                return reinterpret_cast<T *>(f);
            }
            if (s.mUsed < kStoreNodes)
                return reinterpret_cast<T *>(&s.mNodes[s.mUsed++]);
        }
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) {
        Store &s = TheStore();
        Node *node = reinterpret_cast<Node *>(p);
        if (n != 1 || node < s.mNodes || node >= s.mNodes + kStoreNodes) {
            ::operator delete(p);
            return;
        }
        Free *f = reinterpret_cast<Free *>(p);
        f->mNext = s.mFree;
        s.mFree = f;
    }
    template <class U> bool operator==(const RegistryNodes<U> &) const { return true; }
    template <class U> bool operator!=(const RegistryNodes<U> &) const { return false; }

private:
    static constexpr std::size_t kStoreNodes = 1024;
    struct Free {
        Free *mNext;
    };
    union Node {
        Free mFree;
        alignas(T) unsigned char mBytes[sizeof(T)];
    };
    struct Store {
        Node mNodes[kStoreNodes];
        std::size_t mUsed = 0;
        Free *mFree = nullptr;
    };
    static Store &TheStore() {
        static Store store;
        return store;
    }
};

template <class V>
using Registry = std::map<uint32_t, V, std::less<uint32_t>, RegistryNodes<std::pair<const uint32_t, V>>>;

Registry<FileRecord> &FileRecords() {
    static Registry<FileRecord> records;
    return records;
}

Registry<Attrib::Vault *> &Vaults() {
    static Registry<Attrib::Vault *> vaults;
    return vaults;
}

FEVaultLoadedCallback sFeVaultLoadedCallback = nullptr;
// Collection counts of the front-end classes when the last front-end vault was made.
uint32_t sFrontEndCollectionCount = 0;
uint32_t sFECamerasCollectionCount = 0;
uint32_t sFrontEndVaultAsyncLoadSize = 0;
// The chunk payload a front-end vault was made in place from (null for one
// with data of its own): that vault cannot outlive its chunk.
const void *sFrontEndVaultChunkData = nullptr;

FileRecord *FindRecord(uint32_t id) {
    auto it = FileRecords().find(id);
    return it == FileRecords().end() ? nullptr : &it->second;
}

Attrib::Class *FindClass(Attrib::Key key) {
    return Attrib::Database::sThis ? Attrib::Database::sThis->GetClass(key) : nullptr;
}

void ReserveCollections(Attrib::Key key, uint32_t count) {
    if (Attrib::Class *c = FindClass(key))
        c->Reserve(count);
}

uint32_t CountCollections(Attrib::Key key) {
    Attrib::Class *c = FindClass(key);
    return c ? c->GetNumCollections() : 0;
}

void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

} // namespace

namespace {

// Checks the whole pack once: the entry table inside the pack, every name a
// NUL-terminated string that starts after the entry table and ends before
// the pack does, both parts of every vault inside the pack and aligned.
// Registration reads no more than that (not the name block's size, word 12).
// A pack that is streamed piecewise also has its name block inside the pack
// and each name within that block (the block is copied), both parts
// readable for their sizes rounded up to 16, and the names in byte order
// (vaults are found by binary search).
bool CheckPack(const void *pack, uint32_t packSize, const char *packName, bool streamed) {
    const char *label = packName ? packName : "vault pack";
    if (!pack || packSize < sizeof(AttribVaultPackHeader)) {
        ReportFileProblem("Attrib", label, "refused: %u bytes is too small for a pack header", packSize);
        return false;
    }
    AttribVaultPackHeader h;
    std::memcpy(&h, pack, sizeof(h));
    const uint64_t tableEnd =
        sizeof(AttribVaultPackHeader) + uint64_t(h.mNumEntries) * sizeof(AttribVaultPackEntry);
    if (tableEnd > packSize) {
        ReportFileProblem("Attrib", label, "refused: %u entries do not fit in %u bytes", h.mNumEntries,
                          packSize);
        return false;
    }
    if (streamed && h.mNumEntries && uint64_t(h.mStringBlockOffset) + h.mStringBlockSize > packSize) {
        ReportFileProblem("Attrib", label, "refused: the name block (%u bytes at %u) lies outside the pack",
                          h.mStringBlockSize, h.mStringBlockOffset);
        return false;
    }
    const uint8_t *base = static_cast<const uint8_t *>(pack);
    auto rounded = [streamed](uint32_t n) {
        return streamed ? (uint64_t(n) + 15) & ~uint64_t(15) : uint64_t(n);
    };
    const char *previous = nullptr;
    for (uint32_t i = 0; i < h.mNumEntries; ++i) {
        AttribVaultPackEntry e;
        std::memcpy(&e, base + sizeof(AttribVaultPackHeader) + uint64_t(i) * sizeof(e), sizeof(e));
        const char *problem = nullptr;
        const uint64_t at = uint64_t(h.mStringBlockOffset) + e.mVaultNameOffset;
        bool named;
        if (streamed)
            named = e.mVaultNameOffset < h.mStringBlockSize &&
                    std::memchr(base + at, 0, h.mStringBlockSize - e.mVaultNameOffset);
        else
            named = at >= tableEnd && at < packSize && std::memchr(base + at, 0, packSize - at);
        const char *name = named ? reinterpret_cast<const char *>(base + at) : nullptr;
        if (!named)
            problem =
                streamed ? "name lies outside the name block" : "name lies outside the pack or has no end";
        else if (uint64_t(e.mBinOffset) + rounded(e.mBinSize) > packSize)
            problem = "dependency data lies outside the pack";
        else if (uint64_t(e.mVltOffset) + rounded(e.mVltSize) > packSize)
            problem = "vault image lies outside the pack";
        else if (e.mBinOffset % ATTRIB_PACK_DATA_ALIGNMENT || e.mVltOffset % ATTRIB_PACK_DATA_ALIGNMENT)
            problem = "data is not aligned";
        else if (streamed && previous && std::strcmp(previous, name) >= 0)
            problem = "names are not in order";
        if (problem) {
            ReportFileProblem("Attrib", label, "refused: entry %u: %s", i, problem);
            return false;
        }
        previous = name;
    }
    return true;
}

} // namespace

bool VerifyPack(const void *pack, uint32_t packSize, const char *packName) {
    return CheckPack(pack, packSize, packName, false);
}

bool VerifyStreamedPack(const void *pack, uint32_t packSize, const char *packName) {
    return CheckPack(pack, packSize, packName, true);
}

namespace {

// A vault image that cannot be used, reported against the file it came from when known.
void VaultRefused(const char *name, const char *fileName, const char *problem) {
    if (fileName)
        ReportFileProblem("Attrib", fileName, "vault \"%s\" refused: %s", name, problem);
    else
        bReleasePrintf("Attrib: vault \"%s\" refused: %s\n", name, problem);
}

// Frees what a front-end load allocated with the flags it was given.
void FreeImage(void *image) {
    if (image)
        bFree(image);
}

void LoadFrontEndVaultFileCallback(void *param, int result) {
    sFrontEndVaultAsyncLoadInProgress = false;
    if (result != 0) {
        bReleasePrintf("Attrib: could not read \"%s\"\n", kFrontEndPackName);
        FreeImage(param);
        if (sFeVaultLoadedCallback)
            sFeVaultLoadedCallback(false);
        return;
    }
    CreateFrontEndVault(param, sFrontEndVaultAsyncLoadSize, sFrontEndVaultAsyncLoadAllocHigh,
                        sFrontEndVaultAsyncLoadUseTSPool, false);
}

} // namespace

bool GarbageCollector::ReleaseData(uint32_t kind, uint32_t id, void *, uint32_t) {
    if (kind == 1) {
        FileRecord *r = FindRecord(id);
        // A release the registry never handed out leaves the count alone.
        if (r && r->mRefCount > 0)
            --r->mRefCount;
    }
    return true;
}

const AttribVaultPackEntry *FindAttribVaultPackEntry(const void *pack, uint32_t packSize, const char *name,
                                                     const char *packName) {
    if (!name || !VerifyPack(pack, packSize, packName))
        return nullptr;
    const auto *header = static_cast<const AttribVaultPackHeader *>(pack);
    const auto *entries = reinterpret_cast<const AttribVaultPackEntry *>(header + 1);
    const char *base = static_cast<const char *>(pack);
    for (uint32_t i = 0; i < header->mNumEntries; ++i) {
        const char *entryName = base + header->mStringBlockOffset + entries[i].mVaultNameOffset;
        if (std::strcmp(entryName, name) == 0)
            return &entries[i];
    }
    return nullptr;
}

int AddDepFile(const char *name, void *data, uint32_t size) {
    const uint32_t id = Attrib::StringToAssetID(name);
    if (FindRecord(id))
        return 0;
    FileRecords()[id] = FileRecord{0, data, size};
    return 1;
}

int RemoveDepFile(const char *name) {
    auto it = FileRecords().find(Attrib::StringToAssetID(name));
    if (it == FileRecords().end() || it->second.mRefCount != 0)
        return 0;
    FileRecords().erase(it);
    return 1;
}

const FileRecord *FindDepFile(const char *name) {
    return FindRecord(Attrib::StringToAssetID(name));
}

Attrib::Vault *FindVault(const char *name) {
    auto it = Vaults().find(Attrib::StringToAssetID(name));
    return it == Vaults().end() ? nullptr : it->second;
}

Attrib::Vault *AddVault(const char *name, void *data, uint32_t size, uint32_t &numCollections,
                        const char *fileName) {
    const uint32_t id = Attrib::StringToAssetID(name);
    if (Attrib::Vault *existing = FindVault(name))
        return existing;

    const bool newRecord = AddDepFile(name, data, size) != 0;
    FileRecord *self = FindRecord(id);
    ++self->mRefCount;

    // The vault's operator new takes it from the current attribute allocator
    // and counts it in the statistics.
    auto *vault = new Attrib::Vault(Attrib::Database::GetExportPolicies(), id, data, size, 1,
                                    &TheAttribGarbageCollector, name);
    if (!vault) {
        bReleasePrintf("Attrib: no memory for vault \"%s\"\n", name);
        --self->mRefCount;
        if (newRecord)
            RemoveDepFile(name);
        return nullptr;
    }

    // The image hands itself back by the first entry of its dependency list;
    // one that names another file there would keep its record forever.
    if (vault->mNumDependencies == 0 || vault->mDepIDs[0] != id) {
        VaultRefused(name, fileName, "its dependency list does not begin with the vault");
        vault->Release();
        --self->mRefCount;
        if (newRecord)
            RemoveDepFile(name);
        numCollections = 0;
        return nullptr;
    }

    uint32_t count = 0;
    const uint32_t *ids = vault->GetDependencyList(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!vault->IsAssetDependency(i))
            continue;
        FileRecord *r = FindRecord(ids[i]);
        // An empty file cannot be handed back by the vault, so it is not counted.
        if (r && r->mData && vault->ResolveDependency(i, r->mData, r->mBytes, 1))
            ++r->mRefCount;
        else
            vault->ResolveDependency(i, nullptr, 0, 0);
    }

    numCollections = vault->CountExportInstances(Attrib::kCollectionLoadDataType);
    if (!vault->Initialize()) {
        // Nothing of a refused image stays: its dependencies are handed back
        // and the registration is undone.
        VaultRefused(name, fileName, vault->GetProblem());
        vault->Deinitialize();
        vault->Release();
        if (self->mRefCount > 0)
            --self->mRefCount;
        if (newRecord)
            RemoveDepFile(name);
        numCollections = 0;
        return nullptr;
    }
    // The vault has let go of its image, which its owner frees now: a later
    // vault naming the image as a dependency must not be handed that memory.
    self->mData = nullptr;
    self->mBytes = 0;
    Vaults()[id] = vault;
    return vault;
}

Attrib::Vault *AddVault(const char *name, void *data, uint32_t size) {
    uint32_t numCollections = 0;
    return AddVault(name, data, size, numCollections);
}

int RemoveVault(const char *name) {
    Vaults().erase(Attrib::StringToAssetID(name));
    return RemoveDepFile(name);
}

Attrib::Vault *InitializeSingleAttributeVault(const void *pack, uint32_t packSize, const char *name,
                                              void **outPermBuffer, int allocFlags, bool copyBinImage,
                                              const char *packName) {
    if (!name || !VerifyPack(pack, packSize, packName))
        return nullptr;
    const AttribVaultPackEntry *entry = FindAttribVaultPackEntry(pack, packSize, name, packName);
    if (!entry) {
        ReportFileProblem("Attrib", packName ? packName : "vault pack", "holds no vault \"%s\"", name);
        return nullptr;
    }
    const uint8_t *base = static_cast<const uint8_t *>(pack);
    void *data = const_cast<uint8_t *>(base + entry->mBinOffset);
    bool copied = false;
    if (copyBinImage) {
        data = nullptr;
        if (entry->mBinSize) {
            if (entry->mBinSize > 0x7FFFFFF0u ||
                !(data = bMalloc(static_cast<int>(entry->mBinSize), allocFlags))) {
                bReleasePrintf("Attrib: no memory for the data of vault \"%s\" (%u bytes)\n", name,
                               entry->mBinSize);
                return nullptr;
            }
            std::memcpy(data, base + entry->mBinOffset, entry->mBinSize);
            copied = true;
        }
    }
    const std::string binName = std::string(name) + ".bin";
    const std::string vltName = std::string(name) + ".vlt";
    const bool addedBin = AddDepFile(binName.c_str(), data, entry->mBinSize) != 0;
    if (!addedBin && copied) {
        // The registered file stays as it was; our copy is not needed.
        bFree(data);
        copied = false;
        data = FindDepFile(binName.c_str())->mData;
    }
    uint32_t numCollections = 0;
    Attrib::Vault *vault = AddVault(vltName.c_str(), const_cast<uint8_t *>(base + entry->mVltOffset),
                                    entry->mVltSize, numCollections, packName);
    if (!vault) {
        if (addedBin)
            RemoveDepFile(binName.c_str());
        if (copied)
            bFree(data);
        return nullptr;
    }
    if (outPermBuffer)
        *outPermBuffer = data;
    return vault;
}

void LoadCarsVault() {
    if (sCarsVault)
        return;
    int size = 0;
    void *pack = bGetFile(kCarsPackName, &size, 0x1040);
    if (!pack) {
        bReleasePrintf("Attrib: could not read \"%s\"\n", kCarsPackName);
        return;
    }
    sCarsVault = InitializeSingleAttributeVault(pack, size > 0 ? static_cast<uint32_t>(size) : 0, "cars",
                                                &sCarsVaultData, 0, true, kCarsPackName);
    bFree(pack);
}

FEVaultLoadedCallback SetFEVaultLoadCallback(FEVaultLoadedCallback callback) {
    FEVaultLoadedCallback previous = sFeVaultLoadedCallback;
    sFeVaultLoadedCallback = callback;
    return previous;
}

void LoadFrontEndVault(bool allocHigh, bool useTSPool, bool asyncFileLoad) {
    if (sFrontEndVault || sFrontEndVaultAsyncLoadInProgress) {
        if (sFeVaultLoadedCallback)
            sFeVaultLoadedCallback(false);
        return;
    }
    int flags = bMemoryAlignmentFlags(64);
    if (allocHigh)
        flags |= MEMORY_FLAG_TOP;
    const int size = bFileSize(kFrontEndPackName);
    if (useTSPool)
        flags = kTrackStreamerPool | bMemoryAlignmentFlags(64);
    if (!asyncFileLoad) {
        int read = 0;
        void *pack = bGetFile(kFrontEndPackName, &read, flags);
        if (!pack) {
            bReleasePrintf("Attrib: could not read \"%s\"\n", kFrontEndPackName);
            if (sFeVaultLoadedCallback)
                sFeVaultLoadedCallback(false);
            return;
        }
        CreateFrontEndVault(pack, read > 0 ? static_cast<uint32_t>(read) : 0, allocHigh, useTSPool, false);
        return;
    }
    void *buffer = size > 0 ? bMalloc(size, flags) : nullptr;
    if (!buffer) {
        if (sFeVaultLoadedCallback)
            sFeVaultLoadedCallback(false);
        return;
    }
    sFrontEndVaultAsyncLoadInProgress = true;
    sFrontEndVaultAsyncLoadAllocHigh = allocHigh;
    sFrontEndVaultAsyncLoadUseTSPool = useTSPool;
    sFrontEndVaultAsyncLoadSize = static_cast<uint32_t>(size);
    AddQueuedFile(buffer, kFrontEndPackName, 0, size, LoadFrontEndVaultFileCallback, buffer, nullptr);
}

void CreateFrontEndVault(void *memFileImage, uint32_t imageSize, bool allocHigh, bool useTSPool,
                         bool dataInResourceFile) {
    // A second front-end vault (a bundle with two vault chunks) would take
    // the first one's place and data.
    if (sFrontEndVault) {
        bReleasePrintf("Attrib: the front-end vault is loaded already; another one is not made\n");
        if (!dataInResourceFile)
            FreeImage(memFileImage);
        if (sFeVaultLoadedCallback)
            sFeVaultLoadedCallback(false);
        return;
    }
    int flags = allocHigh ? MEMORY_FLAG_TOP : 0;
    if (useTSPool)
        flags |= kTrackStreamerPool;
    sFrontEndVaultHigh = allocHigh;
    HighAttribAlloc high;
    IAttribAllocator *previous = nullptr;
    if (allocHigh)
        previous = AttribAlloc::OverrideAllocator(&high);

    if (sFrontEndCollectionCount)
        ReserveCollections(kFrontEndClassKey, sFrontEndCollectionCount * 240 / 160);
    if (sFECamerasCollectionCount)
        ReserveCollections(kFECamerasClassKey, sFECamerasCollectionCount * 240 / 160);

    if (dataInResourceFile) {
        sFrontEndVaultData = nullptr;
        sFrontEndVault = InitializeSingleAttributeVault(memFileImage, imageSize, "frontend", nullptr, flags,
                                                        false, kFrontEndPackName);
    } else {
        sFrontEndVault = InitializeSingleAttributeVault(memFileImage, imageSize, "frontend",
                                                        &sFrontEndVaultData, flags, true, kFrontEndPackName);
    }
    if (sFrontEndVault) {
        sFrontEndCollectionCount = CountCollections(kFrontEndClassKey);
        sFECamerasCollectionCount = CountCollections(kFECamerasClassKey);
    } else {
        sFrontEndVaultHigh = false;
    }

    if (allocHigh)
        AttribAlloc::OverrideAllocator(previous);
    if (!dataInResourceFile)
        FreeImage(memFileImage);
    if (sFeVaultLoadedCallback)
        sFeVaultLoadedCallback(sFrontEndVault != nullptr);
}

void UnloadFrontEndVault() {
    if (!sFrontEndVault)
        return;
    HighAttribAlloc high;
    IAttribAllocator *previous = nullptr;
    const bool wasHigh = sFrontEndVaultHigh;
    if (wasHigh)
        previous = AttribAlloc::OverrideAllocator(&high);

    if (gDatabaseVault)
        gDatabaseVault->Clean();
    sFrontEndVault->Deinitialize();
    CollectGarbage();
    sFrontEndVault->Release();
    sFrontEndVault = nullptr;
    sFrontEndVaultChunkData = nullptr;
    RemoveDepFile("frontend.bin");
    RemoveVault("frontend.vlt");
    CollectGarbage();
    ReserveCollections(kFrontEndClassKey, 0);
    ReserveCollections(kFECamerasClassKey, 0);
    if (sFrontEndVaultData) {
        bFree(sFrontEndVaultData);
        sFrontEndVaultData = nullptr;
    }

    if (wasHigh)
        AttribAlloc::OverrideAllocator(previous);
    sFrontEndVaultHigh = false;
}

int FEVaultLoader(bChunk *chunk) {
    if (!chunk)
        return 1;
    // The chunk may sit anywhere: its header is copied out, and the pack is
    // read in place only on the boundary its data needs.
    bChunk header;
    std::memcpy(&header, chunk, sizeof(header));
    if (header.ID != ATTRIB_FE_VAULT_CHUNK_ID)
        return 1;
    const uint32_t size = static_cast<uint32_t>(header.Size > 0 ? header.Size : 0);
    char *pack = reinterpret_cast<char *>(chunk) + sizeof(bChunk);
    if (bChunkIsAligned(pack, ATTRIB_PACK_DATA_ALIGNMENT)) {
        const bool had = sFrontEndVault != nullptr;
        CreateFrontEndVault(pack, size, true, false, true);
        if (!had && sFrontEndVault)
            sFrontEndVaultChunkData = pack;
        return 1;
    }
    void *copy =
        size ? bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(64) | MEMORY_FLAG_TOP) : nullptr;
    if (!copy) {
        bReleasePrintf("Attrib: no memory for an aligned copy of the front-end vault chunk (%u bytes)\n",
                       size);
        if (sFeVaultLoadedCallback)
            sFeVaultLoadedCallback(false);
        return 1;
    }
    std::memcpy(copy, pack, size);
    // The copy is freed once the vault is made from it.
    CreateFrontEndVault(copy, size, true, false, false);
    return 1;
}

int FEVaultUnLoader(bChunk *chunk) {
    // The chunk's vault goes with UnloadFrontEndVault; one still made in
    // place from this chunk's data goes now, before its bytes are freed.
    if (chunk && sFrontEndVault &&
        sFrontEndVaultChunkData == reinterpret_cast<char *>(chunk) + sizeof(bChunk))
        UnloadFrontEndVault();
    return 1;
}

namespace {
bChunkLoader FEVaultChunkLoader(ATTRIB_FE_VAULT_CHUNK_ID, FEVaultLoader, FEVaultUnLoader, kChunkAnyAlignment);
} // namespace

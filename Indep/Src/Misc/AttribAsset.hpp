#pragma once
// Vault packs and the registry of attribute files: the ".bin" dependency
// data and ".vlt" vault images of the packs are registered by asset ID with
// a reference count each, and the "db", "cars" and "frontend" vaults are
// loaded and unloaded from their packs.

#include "AttribSys/AttribVault.hpp"

#include <cstdint>

struct bChunk;
class IAttribAllocator;

struct AttribVaultPackHeader {
    uint32_t mMagic;
    uint32_t mNumEntries;
    uint32_t mStringBlockOffset;
    uint32_t mStringBlockSize;
};
static_assert(sizeof(AttribVaultPackHeader) == 16);

struct AttribVaultPackEntry {
    uint32_t mVaultNameOffset;
    uint32_t mBinSize;
    uint32_t mVltSize;
    uint32_t mBinOffset;
    uint32_t mVltOffset;
};
static_assert(sizeof(AttribVaultPackEntry) == 20);

// Offsets are from the start of the pack; every one is checked against the
// pack's size before it is used.
struct AttribVaultPackImage {
    AttribVaultPackHeader mHeader;
    // mNumEntries entries follow.
};

// Vault images and their data must start on this boundary within a pack.
constexpr uint32_t ATTRIB_PACK_DATA_ALIGNMENT = 16;
constexpr unsigned int ATTRIB_FE_VAULT_CHUNK_ID = 0x3B701;

// Whether the pack's header, entries, names and parts are sound for
// registering its vaults (a problem is reported against packName); the name
// block's size is not read.
bool VerifyPack(const void *pack, uint32_t packSize, const char *packName);
// The same for a pack whose vaults are streamed from it: its name block lies
// in the pack and holds every name, parts are read in 16-byte steps and the
// names are sorted.
bool VerifyStreamedPack(const void *pack, uint32_t packSize, const char *packName);

// The entry with exactly that name, null when the pack has none or is
// damaged (then a message names the pack and the fault).
const AttribVaultPackEntry *FindAttribVaultPackEntry(const void *pack, uint32_t packSize, const char *name,
                                                     const char *packName);

struct FileRecord {
    uint32_t mRefCount;
    void *mData;
    uint32_t mBytes;
};

class GarbageCollector : public Attrib::IGarbageCollector {
public:
    // Kind 1: a vault let go of a dependency it had been given.
    bool ReleaseData(uint32_t kind, uint32_t id, void *data, uint32_t size) override;
};

extern GarbageCollector TheAttribGarbageCollector;

extern Attrib::Vault *gDatabaseVault;
extern Attrib::Vault *sCarsVault;
extern void *sCarsVaultData;
extern Attrib::Vault *sFrontEndVault;
extern void *sFrontEndVaultData;
extern bool sFrontEndVaultHigh;
extern bool sFrontEndVaultAsyncLoadInProgress;
extern bool sFrontEndVaultAsyncLoadAllocHigh;
extern bool sFrontEndVaultAsyncLoadUseTSPool;
extern int sFrontEndVaultFileTSSize;
extern int sFrontEndVaultAttribTSSize;

typedef void (*FEVaultLoadedCallback)(bool loaded);

int AddDepFile(const char *name, void *data, uint32_t size);
int RemoveDepFile(const char *name);
// The registered file of that name, null when none.
const FileRecord *FindDepFile(const char *name);
// A refusal names `fileName` (the pack the image came from) when given.
Attrib::Vault *AddVault(const char *name, void *data, uint32_t size, uint32_t &numCollections,
                        const char *fileName = nullptr);
Attrib::Vault *AddVault(const char *name, void *data, uint32_t size);
int RemoveVault(const char *name);
Attrib::Vault *FindVault(const char *name);

// Registers "<name>.bin" and "<name>.vlt" of the named pack entry. With
// copyBinImage the data is copied (allocFlags) and the pack may go;
// otherwise the data stays in the pack.
Attrib::Vault *InitializeSingleAttributeVault(const void *pack, uint32_t packSize, const char *name,
                                              void **outPermBuffer, int allocFlags, bool copyBinImage,
                                              const char *packName = nullptr);

void LoadCarsVault();
void LoadFrontEndVault(bool allocHigh, bool useTSPool, bool asyncFileLoad);
void CreateFrontEndVault(void *memFileImage, uint32_t imageSize, bool allocHigh, bool useTSPool,
                         bool dataInResourceFile);
void UnloadFrontEndVault();
FEVaultLoadedCallback SetFEVaultLoadCallback(FEVaultLoadedCallback callback);

int FEVaultLoader(bChunk *chunk);
int FEVaultUnLoader(bChunk *chunk);

#pragma once
// Vaults: memory images in chunk form that export the database, classes and
// collections. Pointer fix-ups turn offsets in the load data into 32-bit
// arena offsets once every dependency is in memory.

#include "AttribSys/AttribSys.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace Attrib {

class Vault;

enum : uint32_t {
    kChunkVers = 0x56657273,
    kChunkDepN = 0x4465704E,
    kChunkDatN = 0x4461744E,
    kChunkExpN = 0x4578704E,
    kChunkPtrN = 0x5074724E,
};

struct ChunkBlock {
    uint32_t mType;
    uint32_t mSize;
};
static_assert(sizeof(ChunkBlock) == 8);

struct ExportEntry {
    uint32_t mID;
    uint32_t mType;
    uint32_t mDataBytes;
    uint32_t mDataOffset;
};
static_assert(sizeof(ExportEntry) == 16);

enum EPtrRefType : uint16_t {
    PtrEnd = 0,
    PtrNull = 1,
    PtrSetFixupTarget = 2,
    PtrDepRelative = 3,
    PtrExport = 4,
};

struct PtrRef {
    uint32_t mFixupOffset;
    uint16_t mPtrType;
    uint16_t mIndex;
    union {
        uint32_t mExportID;
        uint32_t mOffset;
    };
};
static_assert(sizeof(PtrRef) == 12);

constexpr Type kDatabaseLoadDataType = 0xCBBC628F;   // "Attrib::DatabaseLoadData"
constexpr Type kClassLoadDataType = 0x5E970CBC;      // "Attrib::ClassLoadData"
constexpr Type kCollectionLoadDataType = 0x8E112EB7; // "Attrib::CollectionLoadData"

struct DatabaseLoadData {
    uint32_t mNumClasses;
    uint32_t mDefaultDataSize;
    uint32_t mNumTypes;
    bPtr32<const char> mTypenames;
    // then mNumTypes type sizes (u32)
};
static_assert(sizeof(DatabaseLoadData) == 16);

struct ClassLoadData {
    Key mClass;
    uint32_t mCollectionReserve;
    uint32_t mNumDefinitions;
    bPtr32<const Definition> mDefinitions;
    uint32_t mStaticSize;
    bPtr32<void> mStaticData;
    uint32_t mLayoutSize;
    uint16_t mLayoutKeyShift;
    uint16_t mLayoutCount;
};
static_assert(sizeof(ClassLoadData) == 32);

struct AttribEntry {
    Key mKey;
    uint32_t mData;
    uint16_t mType;
    uint8_t mNodeFlags;
    uint8_t mEntryFlags;
};
static_assert(sizeof(AttribEntry) == 12);

struct CollectionLoadData {
    Key mKey;
    Key mClass;
    Key mParent;
    uint32_t mTableReserve;
    uint32_t mTableKeyShift;
    uint32_t mNumEntries;
    uint16_t mNumTypes;
    uint16_t mTypesLen;
    bPtr32<void> mLayout;
    // then mTypesLen type keys (u32), then mNumEntries AttribEntry records
    const Type *GetTypes() const { return reinterpret_cast<const Type *>(this + 1); }
    const AttribEntry *GetEntries() const {
        return reinterpret_cast<const AttribEntry *>(GetTypes() + mTypesLen);
    }
};
static_assert(sizeof(CollectionLoadData) == 32);

class IGarbageCollector {
public:
    virtual ~IGarbageCollector() {}
    virtual bool ReleaseData(uint32_t kind, uint32_t id, void *data, uint32_t size) = 0;
};

class IExportPolicy {
public:
    virtual ~IExportPolicy() {}
    virtual bool IsExported(Type type) = 0;
    virtual void Initialize(Vault &vault, Type type, uint32_t id, void *data, uint32_t bytes) = 0;
    virtual bool AnyReferences(Vault &vault) = 0;
    virtual bool IsReferenced(Vault &vault, Type type, uint32_t id) = 0;
    virtual void PrepareToClean(Vault &vault) = 0;
    virtual void Clean(Vault &vault, Type type, uint32_t id) = 0;
    virtual void PrepareToDeinitialize(Vault &vault) = 0;
    virtual void Deinitialize(Vault &vault, Type type, uint32_t id) = 0;
};

struct ExportPolicyPair {
    Type mType;
    IExportPolicy *mPolicy;
};

class ExportManager {
public:
    ExportPolicyPair *mExportPolicys;
    uint32_t mReserve;
    uint32_t mCount;

    explicit ExportManager(uint32_t reserve);
    ~ExportManager();
    bool AddExportPolicy(Type type, IExportPolicy *policy);
    void Seal();
    IExportPolicy *GetExportPolicy(Type type) const;
    uint32_t GetExportPolicyIndex(Type type) const;
    IExportPolicy *GetExportPolicyByIndex(uint32_t i) const;
    Type GetExportPolicyTypeByIndex(uint32_t i) const;
    void PrepareToClean(Vault &vault);
    void PrepareToDeinitialize(Vault &vault);

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
};

struct DataBlock {
    void *mData;
    uint32_t mKindSize; // kind in the low byte, size in the upper 24 bits

    uint32_t GetKind() const { return mKindSize & 0xFF; }
    uint32_t GetSize() const { return mKindSize >> 8; }
    void Set(void *data, uint32_t kind, uint32_t size) {
        mData = data;
        mKindSize = (kind & 0xFF) | (size << 8);
    }
    void Clear() { Set(nullptr, 0, 0); }
    bool IsSet() const { return mData != nullptr && GetKind() != 0; }
};

constexpr uint32_t kMaxDataBlockSize = 0xFFFFFF;

class Vault {
public:
    uint64_t mVersion;
    uint32_t mUserID;
    int32_t mRefCount;
    ExportManager *mExportMgr;
    IGarbageCollector *mGC;
    const uint8_t *mDependencies; // DepN chunk
    DataBlock *mDepData;
    uint32_t *mDepIDs;
    uint32_t mNumDependencies;
    uint32_t mResolvedCount;
    const uint8_t *mPointers; // PtrN chunk
    uint8_t *mTransientData;
    const uint8_t *mExports; // ExpN chunk
    DataBlock *mExportData;
    uint32_t *mExportIDs;
    uint32_t mNumExports;
    uint32_t mNumAllocExports;
    uint32_t mNumLoadedExports;
    bool mInited;
    bool mDeinited;
    // Host additions: the image's size and name for messages, and whether
    // the image was refused.
    uint32_t mImageSize;
    uint32_t mDependencyBytes; // bytes of the DepN chunk after its header
    uint32_t mPointerBytes;    // bytes of the PtrN chunk after its header
    bool mBad;
    char mName[64];
    char mProblem[160]; // why the image was refused, for messages and tests
    // While the exports are initialised: the export table and the entry
    // being initialised, so policies can size tables for what follows.
    const ExportEntry *mLoadEntries;
    uint32_t mNumLoadEntries;
    uint32_t mLoadIndex;
    // Room the checks counted for the collections this vault makes, and
    // what the collection loader keeps while the exports are initialised:
    // the block it takes that room from, and the class and parent found
    // last (collections of a class mostly come together, and nothing is
    // removed while a vault is initialised).
    uint64_t mCollectionBytes;
    struct CollectionLoad {
        CollectionBlock *mBlock = nullptr;
        Class *mClass = nullptr;
        const Collection *mParent = nullptr;
    } mCollectionLoad;

    Vault(ExportManager &exportManager, uint32_t assetID, void *image, uint32_t imageSize, uint32_t imageKind,
          IGarbageCollector *garbageCollector, const char *name = nullptr);
    ~Vault();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    void AddRef() { ++mRefCount; }
    bool Release();
    bool IsReferenced() const { return mRefCount > 1; }

    const uint32_t *GetDependencyList(uint32_t &count) const;
    bool IsAssetDependency(uint32_t i) const;
    bool ResolveDependency(uint32_t i, void *data, uint32_t size, uint32_t kind);
    uint32_t CountExportInstances(Type type) const;

    // False when the image is refused; then nothing of it is loaded.
    bool Initialize();
    void Clean();
    void Deinitialize();

    bool Export(Type type, uint32_t id, void *data, uint32_t bytes);
    void ClearExport(uint32_t id);
    int32_t FindExportID(uint32_t id) const;
    void *GetExportData(int32_t index) const;
    uint32_t GetNumExports() const { return mNumExports; }
    bool IsBad() const { return mBad; }
    const char *GetName() const { return mName; }
    const char *GetProblem() const { return mProblem; }
    uint64_t GetVersion() const { return mVersion; }

    // True when p lies in the live vault list (a dependency may hold one).
    static bool IsLiveVault(const void *p);

    // Checks (and scrubs) everything the policies will read; refused
    // images are reported through Refuse.
    bool Refuse(const char *record, uint32_t where, const char *problem);
    // Finds the dependency block holding [p, p + bytes).
    bool InDependency(const void *p, uint64_t bytes) const;
    bool InDependencyString(const char *p, uint32_t *length) const;

private:
    void Scan(uint32_t imageKind, uint32_t assetID);
    bool ValidateFixups() const;
    // Writes the pointers; each word's old value goes into `undo` first, so
    // that a vault refused afterwards leaves its data as it found it.
    void ApplyFixups(std::vector<std::pair<uint8_t *, uint32_t>> &undo);
    bool ValidateExports();
    bool ReadExportEntry(uint32_t i, ExportEntry &e) const;
    Vault *mNextLive;
    Vault *mPrevLive;
};

} // namespace Attrib

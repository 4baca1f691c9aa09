/*
 * Loads a vault: a chunked image that lists its dependencies, fix-up records for stored pointers,
 * and exports handed by type to registered policies. The constructor scans the image and sizes the
 * tables, ResolveDependency supplies the remaining data blocks, and Initialize then checks and
 * applies the fix-ups, runs the policies and gives the image back. Objects recorded through Export
 * are walked backwards by Clean and Deinitialize. Dependencies and exports share one array of
 * blocks, with the image itself as block 0. A refusal at any point sets mBad, which makes
 * Initialize return false.
 */
#include "AttribSys/AttribVault.hpp"

#include "AttribSys/AttribExportPolicies.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Attrib {

namespace {

// Head of a doubly linked list through mNextLive and mPrevLive. Vaults enter in the constructor
// and leave in the destructor, so membership tells whether an address is a vault that still
// exists.
Vault *gLiveVaults = nullptr;

// Copies the bytes because chunk data need not be aligned for a 32-bit read. The value is taken in
// the machine's own byte order.
uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// ---------------------------------------------------------------- ExportManager

void *ExportManager::operator new(std::size_t size) noexcept {
    return AttribNew(size, "Attrib::ExportManager");
}
void ExportManager::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::ExportManager");
}

// The capacity is fixed here and never grows. When the allocation fails mReserve stays 0, so
// AddExportPolicy refuses everything instead of writing through null.
ExportManager::ExportManager(uint32_t reserve) : mExportPolicys(nullptr), mReserve(0), mCount(0) {
    if (reserve) {
        mExportPolicys =
            static_cast<ExportPolicyPair *>(AttribNew(reserve * sizeof(ExportPolicyPair), "ExportManager"));
        if (mExportPolicys)
            mReserve = reserve;
    }
}

// Frees only the table of pairs; the policies it points to are not deleted here.
ExportManager::~ExportManager() {
    AttribDelete(mExportPolicys, mReserve * sizeof(ExportPolicyPair), "ExportManager");
}

bool ExportManager::AddExportPolicy(Type type, IExportPolicy *policy) {
    if (mCount >= mReserve || !policy)
        return false;
    mExportPolicys[mCount++] = {type, policy};
    return true;
}

// Sorting moves policies to new indices, and Vault::Export stores such an index as the kind of its
// block. It therefore has to happen before the first export, or Clean and Deinitialize would reach
// the wrong policy.
void ExportManager::Seal() {
    std::sort(mExportPolicys, mExportPolicys + mCount,
              [](const ExportPolicyPair &a, const ExportPolicyPair &b) { return a.mType < b.mType; });
}

IExportPolicy *ExportManager::GetExportPolicy(Type type) const {
    uint32_t i = GetExportPolicyIndex(type);
    return i < mCount ? mExportPolicys[i].mPolicy : nullptr;
}

// An unknown type gives 0xFFFFFFFF, which is never below mCount, so the ByIndex functions answer
// null or 0 for it without a separate test.
uint32_t ExportManager::GetExportPolicyIndex(Type type) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mExportPolicys[i].mType == type)
            return i;
    return 0xFFFFFFFFu;
}

IExportPolicy *ExportManager::GetExportPolicyByIndex(uint32_t i) const {
    return i < mCount ? mExportPolicys[i].mPolicy : nullptr;
}

Type ExportManager::GetExportPolicyTypeByIndex(uint32_t i) const {
    return i < mCount ? mExportPolicys[i].mType : 0;
}

void ExportManager::PrepareToClean(Vault &vault) {
    for (uint32_t i = 0; i < mCount; ++i)
        mExportPolicys[i].mPolicy->PrepareToClean(vault);
}

void ExportManager::PrepareToDeinitialize(Vault &vault) {
    for (uint32_t i = 0; i < mCount; ++i)
        mExportPolicys[i].mPolicy->PrepareToDeinitialize(vault);
}

// ---------------------------------------------------------------- Vault

void *Vault::operator new(std::size_t size) noexcept {
    // Being noexcept, a null result makes the new expression yield null without running the
    // constructor.
    return AttribNew(size, "Attrib::Vault");
}
void Vault::operator delete(void *p, std::size_t size) {
    AttribDelete(p, size, "Attrib::Vault");
}

// The count starts at 1 for the creator. Scan runs last because it needs the members set and the
// name in place for its messages; a bad image does not stop construction but leaves mBad set.
Vault::Vault(ExportManager &exportManager, uint32_t assetID, void *image, uint32_t imageSize,
             uint32_t imageKind, IGarbageCollector *garbageCollector, const char *name)
    : mVersion(0), mUserID(0), mRefCount(1), mExportMgr(&exportManager), mGC(garbageCollector),
      mDependencies(nullptr), mDepData(nullptr), mDepIDs(nullptr), mNumDependencies(0), mResolvedCount(0),
      mPointers(nullptr), mTransientData(static_cast<uint8_t *>(image)), mExports(nullptr),
      mExportData(nullptr), mExportIDs(nullptr), mNumExports(0), mNumAllocExports(0), mNumLoadedExports(0),
      mInited(false), mDeinited(false), mImageSize(imageSize), mDependencyBytes(0), mPointerBytes(0),
      mBad(false), mName{}, mProblem{}, mLoadEntries(nullptr), mNumLoadEntries(0), mLoadIndex(0),
      mCollectionBytes(0), mCollectionLoad(), mNextLive(gLiveVaults), mPrevLive(nullptr) {
    std::snprintf(mName, sizeof(mName), "%s", name ? name : "vault");
    if (gLiveVaults)
        gLiveVaults->mPrevLive = this;
    gLiveVaults = this;
    Scan(imageKind, assetID);
}

// Compares addresses only and never reads through p, so any pointer may be passed, even one to
// plain data or to a vault already deleted.
bool Vault::IsLiveVault(const void *p) {
    for (Vault *v = gLiveVaults; v; v = v->mNextLive)
        if (v == p)
            return true;
    return false;
}

// Keeps and prints only the first problem, since later ones often follow from it. It returns false
// so that a checking function can refuse and return in one statement.
bool Vault::Refuse(const char *record, uint32_t where, const char *problem) {
    if (!mBad) {
        std::snprintf(mProblem, sizeof(mProblem), "%s at 0x%x: %s", record, where, problem);
        bPrintf("Attrib: vault \"%s\" refused: %s\n", mName, mProblem);
    }
    mBad = true;
    return false;
}

// Walks the chunks, checks the counts in them, then allocates one array of blocks and one of IDs.
// Each chunk starts with a type and a size that includes this 8-byte header.
void Vault::Scan(uint32_t imageKind, uint32_t assetID) {
    const uint8_t *image = mTransientData;
    uint32_t size = image ? mImageSize : 0;
    uint32_t off = 0;
    // off never passes size, because a chunk longer than the remainder is refused, so the unsigned
    // subtraction cannot wrap. Fewer than 8 bytes left at the end are ignored.
    while (size - off >= sizeof(ChunkBlock)) {
        uint32_t type = ReadU32(image + off), csize = ReadU32(image + off + 4);
        // A chunk must at least hold its header, or the scan would never end.
        if (csize < sizeof(ChunkBlock) || csize > size - off) {
            Refuse("chunk", off,
                   csize < sizeof(ChunkBlock) ? "size below 8" : "runs past the end of the image");
            break;
        }
        const uint8_t *c = image + off;
        switch (type) {
        case kChunkVers:
            if (csize >= 16)
                std::memcpy(&mVersion, c + 8, 8);
            break;
        case kChunkDepN:
            mDependencies = c;
            mDependencyBytes = csize - 8;
            break;
        case kChunkExpN:
            mExports = c;
            break;
        case kChunkPtrN:
            mPointers = c;
            mPointerBytes = csize - 8;
            break;
        default:
            break;
        }
        // Unknown chunk types are stepped over by their size. If a type occurs twice, the later
        // chunk replaces the earlier one.
        off += csize;
    }
    if (!image || size == 0)
        Refuse("image", 0, "empty");
    if (!mDependencies)
        Refuse("DepN", 0, "missing");
    if (mDependencies) {
        uint32_t count = mDependencyBytes >= 4 ? ReadU32(mDependencies + 8) : 0;
        // The payload is a count followed by 4 bytes for each ID: 3 dependencies need 3 * 4 + 4 =
        // 16 bytes. The 64-bit product keeps a huge count from wrapping to a small one. Zero is
        // refused because the image itself is the first dependency.
        if (count == 0 || uint64_t(count) * 4 + 4 > mDependencyBytes)
            Refuse("DepN", static_cast<uint32_t>(mDependencies - image), "count does not fit the chunk");
        else
            mNumDependencies = count;
    }
    if (mExports) {
        uint32_t bytes = ReadU32(mExports + 4) - 8;
        uint32_t count = bytes >= 4 ? ReadU32(mExports + 8) : 0;
        if (uint64_t(count) * sizeof(ExportEntry) + 4 > bytes)
            Refuse("ExpN", static_cast<uint32_t>(mExports - image), "count does not fit the chunk");
        else
            mNumLoadedExports = count;
    }
    if (mImageSize > kMaxDataBlockSize)
        Refuse("image", 0, "too large");
    if (mBad) {
        // Only the image itself remains, so that it still goes back to its owner.
        mNumDependencies = image ? 1 : 0;
        mNumLoadedExports = 0;
        mExports = mPointers = mDependencies = nullptr;
    }
    // Counts the entries whose policy says they are exported. That number is the room Export will
    // have, so entries of other types take no slot.
    for (uint32_t i = 0; i < mNumLoadedExports; ++i) {
        ExportEntry e;
        ReadExportEntry(i, e);
        IExportPolicy *policy = mExportMgr->GetExportPolicy(e.mType);
        if (policy && policy->IsExported(e.mType))
            ++mNumAllocExports;
    }
    // At least one block is allocated even when there is nothing to hold. The destructor repeats
    // this sum to pass the same sizes to AttribDelete, so neither count may change after this
    // point.
    uint32_t blocks = mNumDependencies + mNumAllocExports;
    if (blocks == 0)
        blocks = 1;
    mDepData = static_cast<DataBlock *>(AttribNew(blocks * sizeof(DataBlock), "Vault::DepData"));
    mDepIDs = static_cast<uint32_t *>(AttribNew(blocks * sizeof(uint32_t), "Vault::DepIDs"));
    if (!mDepData || !mDepIDs) {
        AttribDelete(mDepData, blocks * sizeof(DataBlock), "Vault::DepData");
        AttribDelete(mDepIDs, blocks * sizeof(uint32_t), "Vault::DepIDs");
        mDepData = nullptr;
        mDepIDs = nullptr;
        mNumDependencies = mNumAllocExports = mNumLoadedExports = 0;
        Refuse("vault", 0, "out of memory");
        return;
    }
    for (uint32_t i = 0; i < blocks; ++i) {
        mDepData[i].Clear();
        mDepIDs[i] = 0;
    }
    for (uint32_t i = 0; i < mNumDependencies && mDependencies; ++i)
        mDepIDs[i] = ReadU32(mDependencies + 12 + 4 * i);
    // A refused image has no usable ID list, so the ID given by the caller is what ReleaseData
    // gets for it.
    if (mBad && mNumDependencies)
        mDepIDs[0] = assetID;
    // Exports start right behind the dependencies: with 3 dependencies and 5 exports, blocks 0 to
    // 2 are dependencies and 3 to 7 exports.
    mExportData = mDepData + mNumDependencies;
    mExportIDs = mDepIDs + mNumDependencies;
    if (mNumDependencies) {
        mDepData[0].Set(mTransientData, imageKind, mImageSize);
        mResolvedCount = 1;
    }
}

// Entries start at byte 12, after the 8-byte chunk header and the 4-byte count. It returns false,
// leaving e untouched, once Initialize has cleared mExports.
bool Vault::ReadExportEntry(uint32_t i, ExportEntry &e) const {
    if (!mExports || i >= mNumLoadedExports)
        return false;
    std::memcpy(&e, mExports + 12 + i * sizeof(ExportEntry), sizeof(ExportEntry));
    return true;
}

Vault::~Vault() {
    if (mInited && !mDeinited)
        Deinitialize();
    uint32_t blocks = mNumDependencies + mNumAllocExports;
    if (blocks == 0)
        blocks = 1;
    AttribDelete(mDepData, blocks * sizeof(DataBlock), "Vault::DepData");
    AttribDelete(mDepIDs, blocks * sizeof(uint32_t), "Vault::DepIDs");
    if (mPrevLive)
        mPrevLive->mNextLive = mNextLive;
    else
        gLiveVaults = mNextLive;
    if (mNextLive)
        mNextLive->mPrevLive = mPrevLive;
}

// Returns true when this call deleted the vault; the caller must not touch it afterwards.
bool Vault::Release() {
    if (--mRefCount > 0)
        return false;
    delete this;
    return true;
}

// Leaves out the image: with 3 dependencies the count is 2 and the list starts at the second ID.
// ResolveDependency and IsAssetDependency number dependencies the same way, hence their i + 1.
const uint32_t *Vault::GetDependencyList(uint32_t &count) const {
    count = mNumDependencies > 0 ? mNumDependencies - 1 : 0;
    return count ? mDepIDs + 1 : nullptr;
}

bool Vault::IsAssetDependency(uint32_t i) const {
    return i + 1 < mNumDependencies && mDepIDs[i + 1] != 0;
}

bool Vault::ResolveDependency(uint32_t i, void *data, uint32_t size, uint32_t kind) {
    if (i + 1 >= mNumDependencies)
        return false;
    if (size > kMaxDataBlockSize) {
        bPrintf("Attrib: vault \"%s\": dependency %u of %u bytes is too large\n", mName, i + 1, size);
        return false;
    }
    DataBlock &b = mDepData[i + 1];
    // Counts a block only the first time it is set, so replacing its data does not raise
    // mResolvedCount again.
    if (!b.IsSet())
        ++mResolvedCount;
    b.Set(data, kind, size);
    return true;
}

uint32_t Vault::CountExportInstances(Type type) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < mNumLoadedExports; ++i) {
        ExportEntry e;
        if (ReadExportEntry(i, e) && e.mType == type)
            ++n;
    }
    return n;
}

// Block 0 is the vault image itself, released once the vault is loaded:
// nothing that outlives the load may point into it.
bool Vault::InDependency(const void *p, uint64_t bytes) const {
    const uint8_t *q = static_cast<const uint8_t *>(p);
    for (uint32_t i = 1; i < mNumDependencies; ++i) {
        const DataBlock &b = mDepData[i];
        const uint8_t *base = static_cast<const uint8_t *>(b.mData);
        if (!base)
            continue;
        // The size is compared with what remains after q, so no end address has to be formed that
        // could overflow. In a block of 64 bytes, a pointer to byte 60 passes with 4 bytes and
        // fails with 5; zero bytes pass even at the very end.
        if (q >= base && q <= base + b.GetSize() && bytes <= uint64_t(base + b.GetSize() - q))
            return true;
    }
    return false;
}

// The terminator must lie in the same block as the start. The length leaves it out and is written
// only on success.
bool Vault::InDependencyString(const char *p, uint32_t *length) const {
    const uint8_t *q = reinterpret_cast<const uint8_t *>(p);
    for (uint32_t i = 1; i < mNumDependencies; ++i) {
        const DataBlock &b = mDepData[i];
        const uint8_t *base = static_cast<const uint8_t *>(b.mData);
        if (!base || q < base || q >= base + b.GetSize())
            continue;
        const void *nul = std::memchr(q, 0, base + b.GetSize() - q);
        if (!nul)
            return false;
        if (length)
            *length = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - q);
        return true;
    }
    return false;
}

// Goes through the whole fix-up list without changing any data, so that ApplyFixups can write
// without repeating the range checks. The cast is there because Refuse records the problem in the
// vault.
bool Vault::ValidateFixups() const {
    Vault &self = const_cast<Vault &>(*this);
    if (!mPointers)
        return true;
    const uint8_t *list = mPointers + 8;
    const uint8_t *image = mTransientData;
    // Regions of the image the loader reads after the fix-ups.
    struct Region {
        uint32_t begin, end;
    } reserved[3] = {};
    uint32_t nReserved = 0;
    auto chunkRegion = [&](const uint8_t *c) {
        if (c)
            reserved[nReserved++] = {static_cast<uint32_t>(c - image),
                                     static_cast<uint32_t>(c - image) + ReadU32(c + 4)};
    };
    chunkRegion(mDependencies);
    chunkRegion(mExports);
    chunkRegion(mPointers);
    // Index of the block being patched, as chosen by the last PtrSetFixupTarget record; -1 until
    // there is one.
    int32_t base = -1;
    uint64_t targetSize = 0;
    // The dependency of the last relative fix-up, known resolved and in the arena.
    uint32_t knownDep = ~0u;
    for (uint32_t pos = 0;; pos += sizeof(PtrRef)) {
        uint32_t where = static_cast<uint32_t>(list - image) + pos;
        if (uint64_t(pos) + sizeof(PtrRef) > mPointerBytes)
            return self.Refuse("PtrN", where, "no end record");
        PtrRef r;
        std::memcpy(&r, list + pos, sizeof(r));
        // Any type from 5 upwards ends the list just as PtrEnd does. ApplyFixups must use the same
        // test, or it would act on records that were never checked here.
        if (r.mPtrType == PtrEnd || r.mPtrType >= 5)
            return true;
        if (r.mIndex >= mNumDependencies)
            return self.Refuse("PtrRef", where, "mIndex past the dependencies");
        if (r.mPtrType == PtrSetFixupTarget) {
            if (!mDepData[r.mIndex].mData)
                return self.Refuse("PtrRef", where, "target dependency not resolved");
            base = r.mIndex;
            targetSize = mDepData[base].GetSize();
            continue;
        }
        // Without a target there is nothing to write into.
        if (base < 0)
            return self.Refuse("PtrRef", where, "fix-up before any PtrSetFixupTarget");
        // The whole 4-byte word has to fit: in a target of 64 bytes offset 60 passes and 61 does
        // not.
        if (uint64_t(r.mFixupOffset) + 4 > targetSize)
            return self.Refuse("PtrRef", where, "mFixupOffset outside its target");
        // Only block 0 holds these tables, and they are read again while and after words are
        // written. The test catches partial overlap: for a table at 100 to 140, a word at 97 is
        // refused, while words at 96 and 140 just miss it.
        if (base == 0)
            for (uint32_t k = 0; k < nReserved; ++k)
                if (r.mFixupOffset + 4 > reserved[k].begin && r.mFixupOffset < reserved[k].end)
                    return self.Refuse("PtrRef", where, "mFixupOffset inside the vault's own tables");
        if (r.mPtrType == PtrDepRelative) {
            const DataBlock &d = mDepData[r.mIndex];
            if (r.mIndex != knownDep && !d.mData)
                return self.Refuse("PtrRef", where, "dependency not resolved");
            // An offset equal to the size is accepted, so a pointer may point just past the last
            // byte.
            if (r.mOffset > d.GetSize())
                return self.Refuse("PtrRef", where, "mOffset outside its dependency");
            if (r.mIndex != knownDep && !bArenaOffset(d.mData))
                return self.Refuse("PtrRef", where, "dependency outside the memory arena");
            knownDep = r.mIndex;
        }
    }
}

// Writes a 32-bit arena offset for each record into the current target and saves the old word
// first. Call it only after ValidateFixups has accepted the list, since indices and offsets are
// used unchecked.
void Vault::ApplyFixups(std::vector<std::pair<uint8_t *, uint32_t>> &undo) {
    if (!mPointers)
        return;
    const uint8_t *list = mPointers + 8;
    uint8_t *base = nullptr;
    const uint64_t arenaSize = bGetArenaSize();
    uint32_t dep = ~0u, depOffset = 0;
    for (uint32_t pos = 0; uint64_t(pos) + sizeof(PtrRef) <= mPointerBytes; pos += sizeof(PtrRef)) {
        PtrRef r;
        std::memcpy(&r, list + pos, sizeof(r));
        if (r.mPtrType == PtrEnd || r.mPtrType >= 5)
            return;
        if (r.mPtrType == PtrSetFixupTarget) {
            base = static_cast<uint8_t *>(mDepData[r.mIndex].mData);
            continue;
        }
        if (!base)
            return;
        // Stays zero for a record that is neither relative nor an export, and for an export whose
        // dependency is not a live vault.
        uint32_t value = 0;
        if (r.mPtrType == PtrDepRelative) {
            // The dependency lies in the arena (checked): its offset plus
            // mOffset, unless that runs past the arena's end.
            if (r.mIndex != dep) {
                dep = r.mIndex;
                depOffset = bArenaOffset(mDepData[dep].mData);
            }
            // A dependency at arena offset 0x1000 with mOffset 0x20 gives 0x1020. The sum is 64
            // bits wide so that it cannot wrap round to a small offset that looks valid.
            uint64_t at = uint64_t(depOffset) + r.mOffset;
            value = at < arenaSize ? static_cast<uint32_t>(at) : 0;
        } else if (r.mPtrType == PtrExport) {
            void *other = mDepData[r.mIndex].mData;
            // A dependency's data is treated as a vault only if its address is in the live list;
            // plain data must not be cast and read as one.
            if (other && IsLiveVault(other)) {
                Vault *v = static_cast<Vault *>(other);
                value = bArenaOffset(v->GetExportData(v->FindExportID(r.mExportID)));
            }
        }
        uint32_t old;
        std::memcpy(&old, base + r.mFixupOffset, 4);
        undo.emplace_back(base + r.mFixupOffset, old);
        std::memcpy(base + r.mFixupOffset, &value, 4);
    }
}

// Runs the load once; a later call changes nothing more and just reports whether the vault was
// refused. All checks finish before the first policy runs, so a refused vault creates no exports.
bool Vault::Initialize() {
    bool ok = !mBad;
    std::vector<ExportEntry> entries;
    if (ok && !mInited) {
        ok = ValidateFixups();
        if (ok) {
            // The exports are checked with their pointers in place; a refusal
            // puts every word back, so a second try finds the same bytes.
            std::vector<std::pair<uint8_t *, uint32_t>> written;
            // The chunk cannot hold more records than this, so the list of saved words does not
            // reallocate while fix-ups are applied.
            written.reserve(mPointerBytes / sizeof(PtrRef));
            ApplyFixups(written);
            // The export table is read once; the policies use this copy.
            entries.resize(mNumLoadedExports);
            for (uint32_t i = 0; i < mNumLoadedExports; ++i)
                ReadExportEntry(i, entries[i]);
            ok = ValidateVaultExports(*this, entries);
            // Goes backwards because two records may patch the same word. If A became B and then
            // C, undoing restores B first and A last; going forwards would leave B.
            if (!ok)
                for (size_t i = written.size(); i-- > 0;)
                    std::memcpy(written[i].first, &written[i].second, 4);
        }
    }
    if (ok && !mInited) {
        mExports = nullptr;
        // Points into the local vector, so it is valid only during the loop below and has to be
        // cleared before returning.
        mLoadEntries = entries.data();
        mNumLoadEntries = static_cast<uint32_t>(entries.size());
        // Without the block each collection takes its own memory.
        mCollectionLoad = CollectionLoad{};
        mCollectionLoad.mBlock = CollectionBlock::Create(mCollectionBytes);
        for (mLoadIndex = 0; mLoadIndex < mNumLoadEntries; ++mLoadIndex) {
            const ExportEntry &e = entries[mLoadIndex];
            IExportPolicy *policy = mExportMgr->GetExportPolicy(e.mType);
            if (policy)
                policy->Initialize(*this, e.mType, e.mID, mTransientData + e.mDataOffset, e.mDataBytes);
        }
        // The block now lives as long as a collection in it.
        if (mCollectionLoad.mBlock)
            mCollectionLoad.mBlock->Release();
        mCollectionLoad = CollectionLoad{};
        mLoadEntries = nullptr;
        mNumLoadEntries = mLoadIndex = 0;
    }
    // The image goes back whether the load succeeded or was refused. This must follow the
    // policies, which read their entries' data from it.
    if (mNumDependencies && mDepData[0].IsSet()) {
        if (mGC)
            mGC->ReleaseData(mDepData[0].GetKind(), mDepIDs[0], mDepData[0].mData, mDepData[0].GetSize());
        mDepData[0].Clear();
    }
    mExports = nullptr;
    mDependencies = nullptr;
    mPointers = nullptr;
    // Also set after a refusal, so that the destructor still calls Deinitialize and the other
    // dependencies are given back.
    mInited = true;
    return ok;
}

void Vault::Clean() {
    mExportMgr->PrepareToClean(*this);
    // Exports are visited last first, so one that relies on an earlier export is handled before
    // it. The block's kind is the policy's index, not a memory kind as in dependency blocks.
    for (uint32_t i = mNumExports; i-- > 0;) {
        uint32_t kind = mExportData[i].GetKind();
        if (IExportPolicy *p = mExportMgr->GetExportPolicyByIndex(kind))
            p->Clean(*this, mExportMgr->GetExportPolicyTypeByIndex(kind), mExportIDs[i]);
    }
}

void Vault::Deinitialize() {
    if (mDeinited)
        return;
    // When the last Release leads here through the destructor the count is already zero, and the
    // policies are not called. The garbage pass and the return of the dependencies take place
    // either way.
    if (mRefCount > 0) {
        mExportMgr->PrepareToDeinitialize(*this);
        for (uint32_t i = mNumExports; i-- > 0;) {
            uint32_t kind = mExportData[i].GetKind();
            if (IExportPolicy *p = mExportMgr->GetExportPolicyByIndex(kind))
                p->Deinitialize(*this, mExportMgr->GetExportPolicyTypeByIndex(kind), mExportIDs[i]);
        }
    }
    // Keep this vault alive while the collections it sources go.
    ++mRefCount;
    if (Database::sThis)
        Database::sThis->CollectGarbage();
    --mRefCount;
    mDeinited = true;
    // Dependencies go only after the garbage pass, because collections deleted in it may still use
    // data inside these blocks. Block 0 is skipped, as Initialize deals with the image.
    for (uint32_t i = 1; i < mNumDependencies; ++i) {
        DataBlock &b = mDepData[i];
        if (!b.IsSet())
            continue;
        if (mGC)
            mGC->ReleaseData(b.GetKind(), mDepIDs[i], b.mData, b.GetSize());
        b.Clear();
    }
}

// Records an object under its ID, together with the index of its type's policy. It returns false
// when the slots counted by Scan are used up; data is then not recorded.
bool Vault::Export(Type type, uint32_t id, void *data, uint32_t bytes) {
    if (mNumExports >= mNumAllocExports)
        return false;
    uint32_t kind = mExportMgr->GetExportPolicyIndex(type);
    mExportIDs[mNumExports] = id;
    mExportData[mNumExports].Set(data, kind, bytes);
    ++mNumExports;
    return true;
}

// Empties the entry but keeps its ID, slot and kind. The other indices stay valid, GetExportData
// gives null for it, and Clean and Deinitialize still call its policy.
void Vault::ClearExport(uint32_t id) {
    int32_t i = FindExportID(id);
    if (i >= 0)
        mExportData[i].Set(nullptr, mExportData[i].GetKind(), 0);
}

// Returns the first match in export order, or -1, which GetExportData accepts and answers with
// null, so the two calls can be chained.
int32_t Vault::FindExportID(uint32_t id) const {
    for (uint32_t i = 0; i < mNumExports; ++i)
        if (mExportIDs[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void *Vault::GetExportData(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= mNumExports)
        return nullptr;
    return mExportData[index].mData;
}

} // namespace Attrib

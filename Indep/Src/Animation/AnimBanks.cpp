/*
 * Links chunks of animation data into banks and skeletons, and keeps a pooled record of each in a
 * global list that the lookup functions search. A loader takes the aligned image from its chunk,
 * links it, checks the objects in it and only then makes and lists a record. The matching unloader
 * finds the record by its chunk pointer, deletes the linked loader and gives the record back to
 * its pool. Loaders and unloaders return 0 for a chunk of another type and 1 for their own, even
 * when a loader refuses the content.
 */
#include "Animation/AnimBanks.hpp"

#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <new>

// Records are added at the tail, so searches meet them in load order and the earliest loaded match
// wins.
bTList<CAnimBank> g_loadedAnimBankList;
bTList<CAnimSkeleton> g_loadedSkeletonList;
unsigned int skel_ROOT_hash = bStringHash("ROOT");

// Each pool pointer is null before the first record is made and again after the last one is freed.
SlotPool *CJyxAnimBank::sPool = nullptr;
SlotPool *CAnimSkeleton::sPool = nullptr;

namespace {

// The image starts at the payload's first 16-byte boundary.
uint8_t *ImageOf(bChunk *chunk, int &size) {
    size = chunk->GetAlignedSize(16);
    return reinterpret_cast<uint8_t *>(chunk->GetAlignedData(16));
}

const char *FileName() {
    const char *name = GetCurrentChunkFileName();
    // The name goes to a %s format, so a null is replaced by readable text.
    return name ? name : "(no file)";
}

void Refuse(const char *loader, const char *what, const char *why) {
    bReleasePrintf("%s: %s chunk of \"%s\" refused: %s\n", loader, what, FileName(), why);
}

// A record from its pool, made on first use.
template <class T> T *NewRecord(SlotPool *&pool, const char *name) {
    if (!pool)
        pool = bNewSlotPool(static_cast<int>(sizeof(T)), T::kPoolSize, name, 0);
    // Null comes back when the pool could not be made or gave no slot. The caller still owns its
    // loader then and has to delete it.
    void *slot = pool ? bOMalloc(pool) : nullptr;
    // The record is constructed inside a pool slot, so it must be released through FreeRecord and
    // not with a plain delete.
    return slot ? new (slot) T() : nullptr;
}

// The pool goes with its last record.
template <class T> void FreeRecord(SlotPool *&pool, T *record) {
    // bFree takes back only the slot, so the destructor has to be run by hand first.
    record->~T();
    bFree(pool, record);
    if (bCountFreeSlots(pool) == bCountTotalSlots(pool)) {
        bDeleteSlotPool(pool);
        // The pool is passed by reference, so this clears the class's own sPool and the next
        // NewRecord builds a fresh pool.
        pool = nullptr;
    }
}

// Gives the caller a resolved loader to own, or null once the reason has been printed. A loader
// that fails to resolve is deleted here, after its error text has been used.
QivGL4::DynamicLoader *Link(uint8_t *image, int size, const char *loaderName, const char *what) {
    QivGL4::DynamicLoader *loader =
        new QivGL4::DynamicLoader(image, static_cast<unsigned int>(size), nullptr);
    if (!loader) {
        Refuse(loaderName, what, "no memory for its loader");
        return nullptr;
    }
    if (!loader->IsResolved()) {
        Refuse(loaderName, what, loader->GetError() ? loader->GetError() : "it could not be linked");
        delete loader;
        return nullptr;
    }
    return loader;
}

} // namespace

// ---- banks ----

QivGL4Anim::AnimBank *GetNextAnimBank(QivGL4::DynamicLoader *loader, int &index) {
    void *address = nullptr;
    // The index is the caller's cursor: it starts at 0 and is handed back untouched on each call
    // until null is returned.
    if (!loader || !loader->GetNextAddr(QivGL4::DynamicLoader::AnimBankType, index, address))
        return nullptr;
    return static_cast<QivGL4Anim::AnimBank *>(address);
}

QivGL4Anim::AnimBank *GetFirstAnimBank(QivGL4::DynamicLoader *loader) {
    int index = 0;
    return GetNextAnimBank(loader, index);
}

int LoaderQivGLAnimations(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_QIVGL_ANIMATIONS)
        return 0;
    int size = 0;
    uint8_t *image = ImageOf(chunk, size);
    if (size < 1)
        return 1;
    // Testing for a full pool before linking avoids work on a chunk that could not be recorded. A
    // null pool has no records yet, so it passes.
    if (CJyxAnimBank::sPool && bIsSlotPoolFull(CJyxAnimBank::sPool)) {
        char why[80];
        bSPrintf(why, "%d banks are loaded already", CJyxAnimBank::kPoolSize);
        Refuse("LoaderQivGLAnimations", "bank", why);
        return 1;
    }
    QivGL4::DynamicLoader *loader = Link(image, size, "LoaderQivGLAnimations", "bank");
    if (!loader)
        return 1;
    // Every bank object of the image must fit it before the game reads one.
    int index = 0;
    const QivGL4Anim::ImageSpan span(image, static_cast<size_t>(size));
    const char *why = nullptr;
    while (QivGL4Anim::AnimBank *bank = GetNextAnimBank(loader, index))
        if (!QivGL4Anim::AnimBank::Check(bank, span, &why)) {
            Refuse("LoaderQivGLAnimations", "bank", why);
            delete loader;
            return 1;
        }
    // The record is made after all checks, so the earlier refusals have only the loader to undo.
    CJyxAnimBank *record = NewRecord<CJyxAnimBank>(CJyxAnimBank::sPool, "Anim_CJyxAnimBank_SlotPool");
    if (!record) {
        Refuse("LoaderQivGLAnimations", "bank", "no bank record could be made");
        delete loader;
        return 1;
    }
    record->Chunk = chunk;
    record->m_pDynLoader = loader;
    record->m_DynLoaderSize = size;
    record->m_internalDynLoader = 1;
    // The access pointer aims at a member of the same record, so it is valid only as long as the
    // record is.
    record->m_pFnAnimBanks = &record->mAccess;
    // Only the first bank of the image is kept, though all those the loop reached were checked. It
    // is null for an image without banks, and the name search skips such a record.
    record->m_pAnimBank = GetFirstAnimBank(loader);
    record->m_pFnAnimBanks->Init(record->m_pAnimBank);
    g_loadedAnimBankList.AddTail(record);
    if (PrintChunkLoading) {
        QivGL4::DynamicLoader::Symbol symbol{};
        int first = 0;
        const bool named = loader->GetNextSymbol(QivGL4::DynamicLoader::AnimBankType, first, symbol);
        bPrintf("LoaderQivGLAnimations: \"%s\": bank \"%s\" linked, %d bytes, %d animation(s)\n", FileName(),
                named ? symbol.name : "", size, record->m_pAnimBank ? record->m_pAnimBank->GetNumAnims() : 0);
    }
    return 1;
}

int UnloaderQivGLAnimations(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_QIVGL_ANIMATIONS)
        return 0;
    for (CAnimBank *b : g_loadedAnimBankList) {
        CJyxAnimBank *record = static_cast<CJyxAnimBank *>(b);
        if (record->Chunk != chunk)
            continue;
        // The record lets go of the bank before the loader behind it is deleted.
        record->m_internalDynLoader = 0;
        record->m_pAnimBank = nullptr;
        record->m_DynLoaderSize = 0;
        record->m_pFnAnimBanks->Init(nullptr);
        record->m_pFnAnimBanks = nullptr;
        delete record->m_pDynLoader;
        record->m_pDynLoader = nullptr;
        // The record must leave the list before its slot is freed, or the list would still link to
        // released memory.
        g_loadedAnimBankList.Remove(record);
        FreeRecord(CJyxAnimBank::sPool, record);
        // The loop cannot step on from a freed record, so the search ends at the first match.
        break;
    }
    return 1;
}

// Hashes the animation names bank by bank until one matches. If the third name of a bank matches,
// index becomes 2; on a miss both outputs keep the values the caller gave them.
bool GetAnimFromBankByNamehash(unsigned int hash, QivGL4Anim::AnimBank *&bank, int &index) {
    for (CAnimBank *record : g_loadedAnimBankList) {
        QivGL4Anim::AnimBank *b = record->m_pAnimBank;
        if (!b)
            continue;
        for (int i = 0; i < b->GetNumAnims(); ++i)
            if (bStringHash(b->GetAnimName(i)) == hash) {
                bank = b;
                index = i;
                return true;
            }
    }
    return false;
}

void DumpAnimBanks() {
    for (CAnimBank *record : g_loadedAnimBankList)
        if (QivGL4Anim::AnimBank *b = record->m_pAnimBank)
            for (int i = 0; i < b->GetNumAnims(); ++i)
                (void)bStringHash(b->GetAnimName(i));
}

// ---- skeletons ----

int LoaderQivGLSkeletons(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_QIVGL_SKELETONS)
        return 0;
    int size = 0;
    uint8_t *image = ImageOf(chunk, size);
    // A chunk of padding only holds no skeleton.
    if (size < 1)
        return 1;
    if (CAnimSkeleton::sPool && bIsSlotPoolFull(CAnimSkeleton::sPool)) {
        char why[80];
        bSPrintf(why, "%d skeletons are loaded already", CAnimSkeleton::kPoolSize);
        Refuse("LoaderQivGLSkeletons", "skeleton", why);
        return 1;
    }
    QivGL4::DynamicLoader *loader = Link(image, size, "LoaderQivGLSkeletons", "skeleton");
    if (!loader)
        return 1;
    QivGL4::DynamicLoader::Symbol symbol{};
    int index = 0;
    // Only the first skeleton symbol is taken from the image.
    const bool found = loader->GetNextSymbol(QivGL4::DynamicLoader::SkeletonType, index, symbol);
    const char *why = nullptr;
    // An image with no skeleton symbol, or one without data, is not refused. It goes on to get a
    // record that has no skeleton.
    if (found && symbol.data &&
        !QivGL4Anim::Skeleton::Check(symbol.data, QivGL4Anim::ImageSpan(image, static_cast<size_t>(size)),
                                     &why)) {
        Refuse("LoaderQivGLSkeletons", "skeleton", why);
        delete loader;
        return 1;
    }
    CAnimSkeleton *record = NewRecord<CAnimSkeleton>(CAnimSkeleton::sPool, "Anim_CAnimSkeleton_SlotPool");
    if (!record) {
        Refuse("LoaderQivGLSkeletons", "skeleton", "no skeleton record could be made");
        delete loader;
        return 1;
    }
    record->m_pDynLoader = loader;
    record->m_DynLoaderSize = size;
    record->m_internalDynLoader = 1;
    // Without a symbol these fields keep what the constructor gave them. The record is listed all
    // the same, so that the unloader can find it and delete its loader.
    if (found) {
        record->m_pName = symbol.name;
        record->m_NameHash = bStringHash(symbol.name);
        record->m_pSkeleton = static_cast<QivGL4Anim::Skeleton *>(symbol.data);
        record->m_loaded = symbol.data ? 1 : 0;
    }
    // The unloader matches on this pointer, so the same chunk object must be passed to both calls.
    record->mAssocChunk = chunk;
    g_loadedSkeletonList.AddTail(record);
    if (PrintChunkLoading)
        bPrintf("LoaderQivGLSkeletons: \"%s\": skeleton \"%s\" linked, %d bone(s)\n", FileName(),
                record->m_pName ? record->m_pName : "",
                record->m_pSkeleton ? record->m_pSkeleton->GetNumBones() : 0);
    return 1;
}

int UnloaderQivGLSkeletons(bChunk *chunk) {
    if (chunk->GetID() != BCHUNK_QIVGL_SKELETONS)
        return 0;
    for (auto it = g_loadedSkeletonList.begin(); it != g_loadedSkeletonList.end();) {
        CAnimSkeleton *record = *it;
        // The iterator moves on before the record is removed and freed, which lets the loop
        // continue and release every record of this chunk.
        ++it;
        if (record->mAssocChunk != chunk)
            continue;
        g_loadedSkeletonList.Remove(record);
        record->m_loaded = 0;
        // The name and skeleton came from the loader's symbol, so they are cleared before the
        // loader is deleted.
        record->m_pName = nullptr;
        record->m_NameHash = 0;
        record->m_pSkeleton = nullptr;
        delete record->m_pDynLoader;
        record->m_pDynLoader = nullptr;
        FreeRecord(CAnimSkeleton::sPool, record);
    }
    return 1;
}

CAnimSkeleton *GetSkeletonFromList(unsigned int hash) {
    // A record without a name is passed over whatever its hash field holds, so a hash of 0 cannot
    // match an unnamed one.
    for (CAnimSkeleton *record : g_loadedSkeletonList)
        if (record->m_pName && record->m_NameHash == hash)
            return record;
    return nullptr;
}

// Returns the first loaded skeleton with this checksum, or null. The record's loader still owns
// the data, so the pointer must not be used after the skeleton's chunk is unloaded.
const QivGL4Anim::Skeleton *GetSkeletonByCheckSum(uint16_t checkSum) {
    for (CAnimSkeleton *record : g_loadedSkeletonList)
        if (record->m_pSkeleton && record->m_pSkeleton->mCheckSum == checkSum)
            return record->m_pSkeleton;
    return nullptr;
}

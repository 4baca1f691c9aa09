#pragma once
// The animation banks and skeletons of the loaded bundles: each chunk's
// image is linked in place by the animation library's loader and gets one
// registry record, kept in load order, so an earlier bank wins a name.
// Records come from fixed slot pools; a bad image or a full pool refuses
// its chunk with one message naming the file and the fault.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "QivGL4Anim/FnAnimBank.hpp"

struct bChunk;
struct SlotPool;

namespace QivGL4 {
class DynamicLoader;
}
namespace QivGL4Anim {
class AnimBank;
class Skeleton;
} // namespace QivGL4Anim

constexpr unsigned int BCHUNK_QIVGL_ANIMATIONS = 0x00E34010;
constexpr unsigned int BCHUNK_QIVGL_SKELETONS = 0x00E34009;

class CAnimBank : public bTNode<CAnimBank> {
public:
    virtual ~CAnimBank() {}

    int m_internalDynLoader = 0;
    QivGL4Anim::FnAnimBank *m_pFnAnimBanks = nullptr;
    QivGL4Anim::AnimBank *m_pAnimBank = nullptr;
    QivGL4::DynamicLoader *m_pDynLoader = nullptr;
    int32_t m_DynLoaderSize = 0;
};

class CJyxAnimBank : public CAnimBank {
public:
    bChunk *Chunk = nullptr;
    // The access object lives in the record.
    QivGL4Anim::FnDefaultAnimBank mAccess;

    static constexpr int kPoolSize = 81;
    static SlotPool *sPool;
};

class CAnimSkeleton : public bTNode<CAnimSkeleton> {
public:
    virtual ~CAnimSkeleton() {}

    int m_loaded = 0;
    bChunk *mAssocChunk = nullptr;
    const char *m_pName = nullptr;
    unsigned int m_NameHash = 0;
    int m_internalDynLoader = 0;
    QivGL4::DynamicLoader *m_pDynLoader = nullptr;
    int32_t m_DynLoaderSize = 0;
    QivGL4Anim::Skeleton *m_pSkeleton = nullptr;

    static constexpr int kPoolSize = 8;
    static SlotPool *sPool;
};

extern bTList<CAnimBank> g_loadedAnimBankList;
extern bTList<CAnimSkeleton> g_loadedSkeletonList;
// bStringHash("ROOT"): the root skeleton of scenes and characters.
extern unsigned int skel_ROOT_hash;

int LoaderQivGLAnimations(bChunk *chunk);
int UnloaderQivGLAnimations(bChunk *chunk);
int LoaderQivGLSkeletons(bChunk *chunk);
int UnloaderQivGLSkeletons(bChunk *chunk);

// The first animation, over the banks in load order and each bank's
// animations in order, whose name hashes to `hash`.
bool GetAnimFromBankByNamehash(unsigned int hash, QivGL4Anim::AnimBank *&bank, int &index);
// The first / next "AnimationBank" object of a loader; null when none is left.
QivGL4Anim::AnimBank *GetFirstAnimBank(QivGL4::DynamicLoader *loader);
QivGL4Anim::AnimBank *GetNextAnimBank(QivGL4::DynamicLoader *loader, int &index);
// Walks every loaded bank's names; prints nothing and changes nothing.
void DumpAnimBanks();
// The first loaded skeleton whose name hashes to `hash`, or null.
CAnimSkeleton *GetSkeletonFromList(unsigned int hash);
// The first loaded skeleton with that check-sum, or null.
const QivGL4Anim::Skeleton *GetSkeletonByCheckSum(uint16_t checkSum);

/*
 * Gives an animated part its pose buffers and takes them back. Init sizes both buffers from the
 * skeleton's bone count and Purge returns the part to its empty state, also after a partial
 * failure.
 */
#include "Animation/AnimPart.hpp"

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimBridge.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cstring>

namespace {
constexpr int kPartSlots = 64;
SlotPool *gAnimPartSlotPool = nullptr;
} // namespace

void *CAnimPart::operator new(std::size_t size) noexcept {
    // The first part made creates the pool, sized for 64 objects of this size.
    if (!gAnimPartSlotPool) {
        gAnimPartSlotPool = bNewSlotPool(static_cast<int>(size), kPartSlots, "AnimPartSlotPool", 0);
        if (gAnimPartSlotPool)
            gAnimPartSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
    }
    return gAnimPartSlotPool ? bOMalloc(gAnimPartSlotPool) : nullptr;
}

void CAnimPart::operator delete(void *p, std::size_t) {
    if (p && gAnimPartSlotPool)
        bFree(gAnimPartSlotPool, p);
}

bool CAnimPart::Init(CAnimSkeleton *skeleton) {
    Purge();
    if (!skeleton || !skeleton->m_pSkeleton)
        return false;
    m_pSkeleton = skeleton;
    const int bones = skeleton->m_pSkeleton->GetNumBones();
    // With 12 floats per bone, 20 bones give 240 floats, or 960 bytes.
    m_SQTsize = bones * QivGL4Anim::kSQTFloatsPerBone;
    const int bytes = m_SQTsize * static_cast<int>(sizeof(float));
    // A skeleton without bones still asks for 16 bytes, so null here means only that the
    // allocation failed.
    m_pSQTs = static_cast<float *>(bMalloc(bytes > 0 ? bytes : 16, bMemoryAlignmentFlags(16)));
    if (!m_pSQTs) {
        Purge();
        return false;
    }
    std::memset(m_pSQTs, 0, static_cast<size_t>(bytes));
    char name[] = "QivGL4::Transform GlobalPoseBuffer CAnimPart";
    m_pGlobalMatrices = AnimBridgeNewTransform(name, bones);
    if (!m_pGlobalMatrices) {
        Purge();
        return false;
    }
    m_numGlobalMatrices = bones;
    skeleton->m_pSkeleton->GetStillPose(m_pSQTs, nullptr);
    return true;
}

void CAnimPart::Purge() {
    if (m_pSQTs)
        bFree(m_pSQTs);
    // Called without a null check, as Init purges a fresh part too.
    AnimBridgeDeleteTransform(m_pGlobalMatrices);
    m_pSkeleton = nullptr;
    m_pSQTs = nullptr;
    m_SQTsize = 0;
    m_pGlobalMatrices = nullptr;
    m_numGlobalMatrices = 0;
}

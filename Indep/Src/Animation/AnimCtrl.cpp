/*
 * Plays bank animations on one animated part, with controllers drawn from a fixed slot pool that
 * InitAnimCtrls must make before the first new. An evaluator is created per channel,
 * AdvanceAnimTime moves the shared play position m_fframe, and UpdateAnimPose samples the
 * evaluators there into the part's SQT buffer and turns that into global matrices. Advancing never
 * poses, so a caller does both, time first. Purge releases the evaluators and the part, then
 * resets the play state.
 */
#include "Animation/AnimCtrl.hpp"

#include "Animation/AnimBanks.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Nokra/bSlotPool.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>

// Zero skips that channel's evaluator for every controller, so it writes nothing into the SQT
// buffer.
int Anim_Apply_Trans = 1;
int Anim_Apply_Rots = 1;
int Anim_Apply_Scales = 1;

namespace {
SlotPool *gAnimCtrlSlotPool = nullptr;
} // namespace

void InitAnimCtrls() {
    // A repeated call keeps the existing pool, whose slots may be in use.
    if (!gAnimCtrlSlotPool)
        gAnimCtrlSlotPool =
            bNewSlotPool(static_cast<int>(sizeof(CAnimCtrl)), CAnimCtrl::kPoolSize, "AnimCtrlSlotPool", 0);
    // With the flag cleared, a full pool yields null instead of overflowing.
    if (gAnimCtrlSlotPool)
        gAnimCtrlSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
}

// Being noexcept, a null return makes the new expression skip the constructor and yield null, so
// callers must check the result.
void *CAnimCtrl::operator new(std::size_t) noexcept {
    return gAnimCtrlSlotPool ? bOMalloc(gAnimCtrlSlotPool) : nullptr;
}

void CAnimCtrl::operator delete(void *p, std::size_t) {
    if (p && gAnimCtrlSlotPool)
        bFree(gAnimCtrlSlotPool, p);
}

int CAnimCtrl::CountFree() {
    return gAnimCtrlSlotPool ? bCountFreeSlots(gAnimCtrlSlotPool) : 0;
}

CAnimCtrl::~CAnimCtrl() {
    Purge();
    m_animPart.Purge();
    // A self-linked node is in no list; only a linked one is taken out.
    if (Next != this) {
        Remove();
        Next = Prev = this;
    }
}

// Drops the evaluator pointers without deleting them, so on a controller in use Cleanup must run
// first, as Purge does. The part and the list links are left alone.
void CAnimCtrl::Clear() {
    PlayDirection = eACPD_FWD;
    StartType = eACST_IMMEDIATE;
    PlayState = eACPS_STOPPED;
    MasterDelayElapsed = 0.0f;
    mCmdManager = nullptr;
    m_NameHash = 0;
    m_flags = 0;
    m_loop_range_start = m_loop_range_end = 0;
    m_f_loop_start = m_f_loop_end = 0.0f;
    for (QivGL4Anim::FnAnim *&fn : m_pFnAnim)
        fn = nullptr;
    m_fframe = 0.0f;
    m_startTime = 0;
    // Must not be zero: time conversions divide by it.
    m_timeScale = 1.0f;
    m_animLength = 0.0f;
    m_evalTime = 0.0f;
    m_masterDelayTime = 0.0f;
    m_evalTimeStamp = 0.0f;
    m_eFrameCounterTimeStamp = 0;
    m_isAllocated = 0;
}

void CAnimCtrl::Cleanup() {
    m_animPart.Purge();
    for (QivGL4Anim::FnAnim *&fn : m_pFnAnim) {
        if (fn)
            QivGL4Anim::MemoryPoolManager::DeleteFnAnim(fn);
        fn = nullptr;
    }
}

void CAnimCtrl::Purge() {
    Cleanup();
    Clear();
}

bool CAnimCtrl::CreateFnAnimFromBank(QivGL4Anim::AnimBank *bank, int index, int channel) {
    if (!bank || channel < 0 || channel >= 4)
        return false;
    QivGL4Anim::FnAnim *fn = bank->NewFnAnim(index);
    if (!fn)
        return false;
    // The old evaluator goes only once the new one exists, so a failed load leaves the channel as
    // it was.
    if (m_pFnAnim[channel])
        QivGL4Anim::MemoryPoolManager::DeleteFnAnim(m_pFnAnim[channel]);
    m_pFnAnim[channel] = fn;
    float length = 0.0f;
    // The length is shared by the channels: the last one loaded that reports a length sets it.
    if (fn->GetLength(length))
        m_animLength = length;
    m_isAllocated = 1;
    return true;
}

bool CAnimCtrl::CreateFnAnimFromNamehash(unsigned int hash, int channel) {
    QivGL4Anim::AnimBank *bank = nullptr;
    int index = -1;
    if (!GetAnimFromBankByNamehash(hash, bank, index))
        return false;
    return CreateFnAnimFromBank(bank, index, channel);
}

void CAnimCtrl::SetLoopRange(int start, int end) {
    m_loop_range_start = start;
    m_loop_range_end = end;
    m_flags |= ANIMCTRL_LOOP_RANGE;
    // Scaled by the speed held at this call, so set m_timeScale first: frames 10 to 30 at speed 2
    // become 20 to 60.
    m_f_loop_start = static_cast<float>(start) * m_timeScale;
    m_f_loop_end = static_cast<float>(end) * m_timeScale;
}

bool CAnimCtrl::AdvanceAnimTime(float dt) {
    const float rate = m_timeScale * 30.0f;
    const float step = dt * rate;
    float start = 0.0f, end = m_animLength, length = m_animLength;
    if (m_flags & ANIMCTRL_LOOP_RANGE) {
        start = m_f_loop_start;
        end = m_f_loop_end;
        length = end - start;
    }
    // Leaves exactly one mode set: forward when neither is given, and forward also wins when both
    // are.
    if (!(m_flags & (ANIMCTRL_FORWARD | ANIMCTRL_PINGPONG)))
        m_flags |= ANIMCTRL_FORWARD;
    else if ((m_flags & ANIMCTRL_FORWARD) && (m_flags & ANIMCTRL_PINGPONG))
        m_flags &= ~static_cast<uint32_t>(ANIMCTRL_PINGPONG);

    if (m_flags & ANIMCTRL_MASTER_DELAY) {
        const float delay = m_masterDelayTime * 30.0f;
        if (MasterDelayElapsed * rate < delay && m_fframe < end) {
            const float e = MasterDelayElapsed * rate + step;
            // The part of the step beyond the delay is played: with a delay of 15 frames, 14
            // elapsed and a step of 2, e is 16 and the position moves by 1.
            if (e > delay)
                m_fframe += std::fmod(e, delay);
            // Back from scaled frames to seconds, since the next call multiplies by rate again.
            MasterDelayElapsed = e / m_timeScale * kAnimFrameTime;
            return false;
        }
    }
    if (m_flags & ANIMCTRL_FORWARD) {
        m_fframe += step;
        if (m_fframe >= end) {
            if (!(m_flags & ANIMCTRL_LOOP)) {
                m_fframe = end;
                return true;
            }
            // A range of no length cannot wrap; it holds its start.
            m_fframe = length > 0.0f ? std::fmod(m_fframe, length) : start;
        }
    } else if (PlayDirection == eACPD_REV) {
        // Ping-pong, which never reports an end. The way back stops exactly at the start before
        // turning.
        m_fframe -= step;
        if (m_fframe < start) {
            PlayDirection = eACPD_FWD;
            m_fframe = start;
        }
    } else {
        m_fframe += step;
        if (m_fframe > end) {
            PlayDirection = eACPD_REV;
            // The overshoot is reflected: with an end of 40, a position of 43 becomes 37.
            m_fframe = end - (m_fframe - end);
        }
    }
    return false;
}

int CAnimCtrl::UpdateAnimPose(bool force) {
    if (!force && m_eFrameCounterTimeStamp == static_cast<uint32_t>(eFrameCounter))
        return 1;
    // Stamped before the part is checked, so an attempt that finds no skeleton or buffers also
    // counts for this frame.
    m_eFrameCounterTimeStamp = static_cast<uint32_t>(eFrameCounter);
    m_evalTimeStamp = m_fframe;
    CAnimSkeleton *record = m_animPart.m_pSkeleton;
    QivGL4Anim::Skeleton *skeleton = record ? record->m_pSkeleton : nullptr;
    if (!skeleton || !m_animPart.m_pSQTs || !m_animPart.m_pGlobalMatrices)
        return 0;
    if (Anim_Apply_Rots && m_pFnAnim[1])
        m_pFnAnim[1]->EvalSQT(m_fframe, m_animPart.m_pSQTs, nullptr);
    if (Anim_Apply_Scales && m_pFnAnim[2])
        m_pFnAnim[2]->EvalSQT(m_fframe, m_animPart.m_pSQTs, nullptr);
    if (Anim_Apply_Trans && m_pFnAnim[0])
        m_pFnAnim[0]->EvalSQT(m_fframe, m_animPart.m_pSQTs, nullptr);
    // Needs the evaluators' results, so it follows all three.
    skeleton->PoseSQTToGlobal(m_animPart.m_pSQTs, m_animPart.m_pGlobalMatrices, nullptr);
    if (m_flags & CorrectCharacters) {
        const QivGL4Anim::BoneData *bones = skeleton->GetBones();
        // Replaces each posed matrix with inverse base times posed. The bone array is indexed by
        // the matrix count, so it must have at least that many entries.
        for (int i = 0; i < m_animPart.m_numGlobalMatrices; ++i) {
            const float *inv = bones[i].mInvBaseMatrix;
            QivGL4::Transform &g = m_animPart.m_pGlobalMatrices[i];
            QivGL4::Transform out;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k)
                        sum += inv[r * 4 + k] * g.m[k][c];
                    out.m[r][c] = sum;
                }
            // Stored only when complete, because every row of the product reads all of g.
            g = out;
        }
    }
    return 0;
}

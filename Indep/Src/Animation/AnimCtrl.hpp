#pragma once
// An animation controller: one bank animation played on one animated part.
// It owns up to four evaluators (translation, rotation, scale, spare),
// keeps a play position in frames of 30 per second scaled by its speed,
// advances it with looping, ping-pong, loop ranges and start delays, and
// poses the part at most once per rendered frame. Controllers come from a
// pool of 64 made once at start-up; a full pool makes none.

#include <cstddef>
#include <cstdint>

#include "Animation/AnimPart.hpp"
#include "Nokra/bList.hpp"

class CAnimCmdManager;
namespace QivGL4Anim {
class AnimBank;
class FnAnim;
} // namespace QivGL4Anim

// 1/30 s as the controllers store it.
constexpr float kAnimFrameTime = 0.033333335f;

enum eAnimCtrlPlayDirection { eACPD_ERROR = -1, eACPD_FWD = 0, eACPD_REV = 1 };
enum eAnimCtrlStartType { eACST_ERROR = -1, eACST_IMMEDIATE = 0, eACST_TRIGGERED = 1 };
enum eAnimCtrlPlayState { eACPS_ERROR = -1, eACPS_STOPPED = 0, eACPS_PLAYING = 1, eACPS_PAUSED = 2 };

// Play flags.
enum {
    CorrectCharacters = 1, // skinning transforms from the posed ones
    ANIMCTRL_FORWARD = 8,
    ANIMCTRL_PINGPONG = 16,
    ANIMCTRL_LOOP = 32,
    ANIMCTRL_LOOP_RANGE = 64,
    ANIMCTRL_MASTER_DELAY = 128,
};

// Posing evaluates these channels; all on.
extern int Anim_Apply_Trans;
extern int Anim_Apply_Rots;
extern int Anim_Apply_Scales;

class CAnimCtrl : public bTNode<CAnimCtrl> {
public:
    static constexpr int kPoolSize = 64;

    CAnimCtrl() {
        Next = Prev = this;
        Clear();
    }
    ~CAnimCtrl();
    CAnimCtrl(const CAnimCtrl &) = delete;
    CAnimCtrl &operator=(const CAnimCtrl &) = delete;

    // A slot of "AnimCtrlSlotPool"; null when the pool is full or not made.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);
    static int CountFree();

    void Clear();
    void Cleanup();
    void Purge();

    bool CreateFnAnimFromBank(QivGL4Anim::AnimBank *bank, int index, int channel);
    bool CreateFnAnimFromNamehash(unsigned int hash, int channel);
    void SetLoopRange(int start, int end);
    // True when a forward play without loop reached its end.
    bool AdvanceAnimTime(float dt);
    float GetEvalTimeInSeconds() const { return m_fframe * kAnimFrameTime / m_timeScale; }
    void SetEvalTimeInSeconds(float t) { m_fframe = t * m_timeScale * 30.0f; }
    // 1 when skipped (already posed in this render frame), else 0.
    int UpdateAnimPose(bool force);

    eAnimCtrlPlayDirection PlayDirection;
    eAnimCtrlStartType StartType;
    eAnimCtrlPlayState PlayState;
    float MasterDelayElapsed;
    CAnimCmdManager *mCmdManager;
    unsigned int m_NameHash;
    CAnimPart m_animPart;
    uint32_t m_flags;
    int m_loop_range_start, m_loop_range_end;
    float m_f_loop_start, m_f_loop_end;
    QivGL4Anim::FnAnim *m_pFnAnim[4];
    float m_fframe;
    int m_startTime;
    float m_timeScale;
    float m_animLength;
    float m_evalTime;
    float m_masterDelayTime;
    float m_evalTimeStamp;
    uint32_t m_eFrameCounterTimeStamp;
    int m_isAllocated;
};

// The controller pool (start-up).
void InitAnimCtrls();

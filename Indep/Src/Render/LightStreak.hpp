#pragma once
// Light streaks: glowing ribbons running along spline paths, drawn facing
// the camera with an emitterdata collection's colour and width curves; and
// the manager of the streaks drawn each frame.

#include "Nokra/bList.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

class View;
class eView;
class EmitterDataAttribWrapper;
struct QuickSpline;
struct TextureInfo;
struct exVertexData;
namespace Attrib::Gen {
class lightstreak;
}

enum LightStreakSpline : uint32_t {
#include "Render/LightStreakSplines.inc"
};

enum LightStreakCycling {
    LightStreakCycling_RUN_ONCE = 0,
    LightStreakCycling_LOOP_FOREVER = 1,
    LightStreakCycling_FREEZE = 2,
};

class LightStreak {
public:
    enum State {
        State_LOOP = 0,
        State_WAITING_TO_LOOP = 1,
        State_FROZEN = 2,
        State_FINISHING_UP = 3,
        State_DEAD = 4,
    };
    static constexpr int kMaxStripVertices = 96;

    LightStreak(const Attrib::Gen::lightstreak &attributes, QuickSpline *path,
                EmitterDataAttribWrapper *emitter_data, TextureInfo *texture);
    ~LightStreak();
    LightStreak(const LightStreak &) = delete;
    LightStreak &operator=(const LightStreak &) = delete;

    void Update(float dt, const bVector3 &offset);
    void Render(eView *view);
    void Freeze() { m_State = State_FROZEN; }
    void Unfreeze() { m_State = State_LOOP; }
    void SetFreezePoint(float fraction) { m_FreezePoint = fraction; }
    void SetSpeed(float speed) { m_Speed = speed; }
    void SetWaitTime(float seconds) { m_WaitTime = seconds; }
    // Fades out at `per_second` while moving on.
    void FinishUp(float per_second) {
        m_State = State_FINISHING_UP;
        m_AlphaDecrement = per_second;
    }
    bool IsFinished() const { return m_State == State_DEAD; }
    float GetSpeedWorldUnits() const;
    float GetThickness() const;
    bVector3 GetWorldPosition(float param) const;
    float GetHeadAngle() const;
    bVector3 GetUpVector(eView *view, float param, float step) const;
    // Head speed in path-parameter units a second; 0 for a path of no length.
    float ReadAttribulatorSpeed() const;
    float ReadAttribulatorLength() const;
    float ClampToSpline(float param) const;

    // The ribbon's strips as drawn: vertex counts per strip (returned) and
    // the vertices of strip s into out (kMaxStripVertices at most).
    int NumStrips(int *vertices_per_strip) const;
    int MakeStrip(eView *view, int strip, exVertexData *out) const;

    bVector3 m_PositionOffset{0.0f, 0.0f, 0.0f};
    Attrib::Gen::lightstreak *m_AttribulatorLightStreak;
    QuickSpline *m_SplinePath;
    EmitterDataAttribWrapper *m_EmitterData;
    float m_PosOnSplineHead = 0.0f;
    float m_PosOnSplineTail = 0.0f;
    float m_Speed = 0.0f;
    float m_FreezePoint = 1.0f;
    float m_WaitTime = 0.0f;
    float m_WaitTimeLeft = 0.0f;
    State m_State = State_LOOP;
    float m_AlphaScale = 1.0f;
    float m_AlphaDecrement = 0.0f;
    TextureInfo *m_TextureInfo;

private:
    // Whether the streak draws anything this frame.
    bool Drawable() const;
};

// The streaks to be drawn; their owners update them and put them in and
// out of the list.
class LightStreakManager {
public:
    static constexpr int kMaxStreaks = 32;
    void Submit(LightStreak *streak);
    void Clear() { m_NumLightStreaks = 0; }
    bool Empty() const { return m_NumLightStreaks == 0; }
    int Count() const { return m_NumLightStreaks; }
    void Render(View *view);

private:
    LightStreak *m_LightStreaks[kMaxStreaks] = {};
    int m_NumLightStreaks = 0;
};
extern LightStreakManager gLightStreakManager;

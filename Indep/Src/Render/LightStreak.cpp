/*
 * Moves streaks of light along spline paths and draws each as a ribbon turned to the camera.
 * Update advances a head and a tail parameter on the path through a small state machine, and
 * Render turns the stretch between them into vertex strips through MakeStrip. Size and colour come
 * from the emitter data, sampled by the fraction of the way from head to tail. LightStreakManager
 * holds the submitted streaks and draws them for a view.
 */
#include "Render/LightStreak.hpp"

#include "Camera/Camera.hpp"
#include "Generated/AttribSys/lightstreak.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eView.hpp"
#include "Math/QuickSpline.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"

#include <algorithm>
#include <cmath>

namespace {

// A zero vector stays zero instead of dividing by 0; in GetUpVector this gives a ribbon of no
// width where no direction exists.
bVector3 Normalized(const bVector3 &v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? bVector3(v.x / l, v.y / l, v.z / l) : bVector3(0.0f, 0.0f, 0.0f);
}

bVector3 Cross(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Maps 0..1 to 0..127: 1.0 becomes 255 and integer halving gives 127. Values outside are clamped,
// so the result fits the byte MakeStrip shifts it into.
uint32_t Channel(float v) {
    const float c = std::clamp(v * 255.0f, 0.0f, 255.0f);
    return static_cast<uint32_t>(bFloatToInt(c)) / 2;
}

} // namespace

// The attributes are copied and the copy is owned. The path, emitter data and texture are kept as
// plain pointers that the destructor leaves alone, so they must outlive the streak.
LightStreak::LightStreak(const Attrib::Gen::lightstreak &attributes, QuickSpline *path,
                         EmitterDataAttribWrapper *emitter_data, TextureInfo *texture)
    : m_AttribulatorLightStreak(new Attrib::Gen::lightstreak(attributes)), m_SplinePath(path),
      m_EmitterData(emitter_data), m_TextureInfo(texture) {
    if (m_SplinePath)
        m_PosOnSplineHead = m_PosOnSplineTail = m_SplinePath->MinParam;
}

LightStreak::~LightStreak() {
    delete m_AttribulatorLightStreak;
}

float LightStreak::ClampToSpline(float param) const {
    return m_SplinePath ? std::clamp(param, m_SplinePath->MinParam, m_SplinePath->MaxParam) : param;
}

// Converts world speed to path parameter per unit of time. With speed 20, parameters 0 to 4 and
// length 100 the result is 20 * 4 / 100 = 0.8. A length of 0 means not calibrated yet, so it is
// measured here on first use.
float LightStreak::ReadAttribulatorSpeed() const {
    if (!m_SplinePath)
        return 0.0f;
    if (m_SplinePath->Length == 0.0f)
        m_SplinePath->CalibrateLength(16);
    // A path of no length has no speed along it (and is not drawn).
    if (!(m_SplinePath->Length > 0.0f))
        return 0.0f;
    return m_AttribulatorLightStreak->Speed() * (m_SplinePath->MaxParam - m_SplinePath->MinParam) /
           m_SplinePath->Length;
}

// The attribute is a fraction of the whole path: 0.25 on parameters 0 to 4 gives 1. Anything above
// 1 counts as the full path.
float LightStreak::ReadAttribulatorLength() const {
    if (!m_SplinePath)
        return 0.0f;
    return (m_SplinePath->MaxParam - m_SplinePath->MinParam) *
           std::clamp(m_AttribulatorLightStreak->Length(), 0.0f, 1.0f);
}

float LightStreak::GetSpeedWorldUnits() const {
    return m_AttribulatorLightStreak->Speed();
}

float LightStreak::GetThickness() const {
    return m_EmitterData ? m_EmitterData->SizeAt(0.0f) : 0.0f;
}

// Without a path the result is the offset alone.
bVector3 LightStreak::GetWorldPosition(float param) const {
    bVector4 p(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_SplinePath)
        m_SplinePath->GetPoint(&p, param, 0);
    return bVector3(p.x + m_PositionOffset.x, p.y + m_PositionOffset.y, p.z + m_PositionOffset.z);
}

// Radians in the xy plane; without a path both inputs are 0 and so is the angle.
float LightStreak::GetHeadAngle() const {
    bVector4 d(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_SplinePath)
        m_SplinePath->GetPoint(&d, m_PosOnSplineHead, 1);
    return std::atan2(d.y, d.x);
}

// Without a path only the offset and a speed of 0 are stored, and the state stands still.
void LightStreak::Update(float dt, const bVector3 &offset) {
    m_PositionOffset = offset;
    m_Speed = ReadAttribulatorSpeed();
    if (!m_SplinePath)
        return;
    const float L = ReadAttribulatorLength();
    const float lo = m_SplinePath->MinParam, hi = m_SplinePath->MaxParam;
    switch (m_State) {
    case State_LOOP:
        m_PosOnSplineHead = ClampToSpline(m_PosOnSplineHead + dt * m_Speed);
        if (m_PosOnSplineHead >= hi) {
            m_PosOnSplineTail = ClampToSpline(m_PosOnSplineTail + dt * m_Speed);
            // Exact comparison works because both ends are clamped to the same maximum once they
            // reach it.
            if (m_PosOnSplineTail == m_PosOnSplineHead) {
                m_State = State_WAITING_TO_LOOP;
                m_WaitTimeLeft = m_WaitTime;
            }
        } else if (m_PosOnSplineTail - m_PosOnSplineHead >= L) {
            m_PosOnSplineTail = ClampToSpline(m_PosOnSplineHead - L);
        }
        break;
    case State_WAITING_TO_LOOP:
        m_WaitTimeLeft -= dt;
        if (m_WaitTimeLeft <= 0.0f) {
            m_State = State_LOOP;
            m_PosOnSplineHead = m_PosOnSplineTail = lo;
        }
        break;
    // The head runs up to the freeze point and stays there with the tail L behind, clamped to the
    // path. A freeze point of 0.5 on parameters 0 to 4 stops the head at 2.
    case State_FROZEN: {
        m_PosOnSplineHead += dt * m_Speed;
        m_PosOnSplineTail = ClampToSpline(m_PosOnSplineHead - L);
        const float freeze = lo + m_FreezePoint * (hi - lo);
        if (m_PosOnSplineHead > freeze) {
            m_PosOnSplineHead = freeze;
            m_PosOnSplineTail = ClampToSpline(m_PosOnSplineHead - L);
        }
        break;
    }
    // Both ends run on while the alpha fades. The state turns dead only below 0; at exactly 0
    // Drawable already refuses the streak.
    case State_FINISHING_UP:
        m_PosOnSplineHead = ClampToSpline(m_PosOnSplineHead + dt * m_Speed);
        m_PosOnSplineTail = ClampToSpline(m_PosOnSplineTail + dt * m_Speed);
        m_AlphaScale -= std::clamp(m_AlphaDecrement * dt, 0.0f, 1.0f);
        if (m_AlphaScale < 0.0f)
            m_State = State_DEAD;
        break;
    case State_DEAD:
        m_WaitTimeLeft = 0.0f;
        break;
    }
}

bool LightStreak::Drawable() const {
    if (m_AlphaScale == 0.0f || m_State == State_DEAD || m_State == State_WAITING_TO_LOOP)
        return false;
    if (!m_SplinePath || !m_EmitterData ||
        std::clamp(m_AttribulatorLightStreak->Length(), 0.0f, 1.0f) <= 0.0f)
        return false;
    // A path of no length cannot be followed (its length is calibrated first).
    ReadAttribulatorSpeed();
    return m_SplinePath->Length > 0.0f;
}

// Vertices come in pairs, so an odd count is rounded down: 7 gives 6. Counts above the limit are
// split into full strips, rounding the number of strips up. No strip exceeds kMaxStripVertices,
// which Render's buffer relies on.
int LightStreak::NumStrips(int *vertices_per_strip) const {
    const int v = m_AttribulatorLightStreak->VerticesPerStreak();
    int strips = 1, per = v & ~1;
    if (v > kMaxStripVertices) {
        strips = (v + kMaxStripVertices - 1) / kMaxStripVertices;
        per = kMaxStripVertices;
    }
    if (per < 4)
        strips = per = 0; // no ribbon of one pair
    *vertices_per_strip = per;
    return strips;
}

// The cross product of the line of sight and the path's direction is at right angles to both, so
// the ribbon's width faces the viewer. m_SplinePath must not be null; MakeStrip makes sure of that
// through Drawable.
bVector3 LightStreak::GetUpVector(eView *view, float param, float step) const {
    const bVector3 position = GetWorldPosition(param);
    const Camera *camera = view ? view->GetCamera() : nullptr;
    const bVector3 eye = camera ? *camera->GetPosition() : bVector3(0.0f, 0.0f, 0.0f);
    const bVector3 to_camera =
        Normalized(bVector3(position.x - eye.x, position.y - eye.y, position.z - eye.z));
    float at = param + step;
    if (at < m_SplinePath->MinParam)
        at = m_SplinePath->MaxParam + step;
    const bVector3 next = GetWorldPosition(at);
    const bVector3 along =
        Normalized(bVector3(next.x - position.x, next.y - position.y, next.z - position.z));
    return Normalized(Cross(to_camera, along));
}

int LightStreak::MakeStrip(eView *view, int strip, exVertexData *out) const {
    int per = 0;
    const int strips = NumStrips(&per);
    // Must come before the division below: when NumStrips gives 0, each strip index is refused
    // here. Past this point there are at least two pairs, so the divisor is at least 1.
    if (!Drawable() || strip < 0 || strip >= strips)
        return 0;
    const int pairs = per / 2;
    const float step = 1.0f / static_cast<float>(strips * pairs - 1);
    const float span = m_PosOnSplineHead - m_PosOnSplineTail;
    // The strips share their joining pair: strip s starts where s - 1 ended.
    float f = static_cast<float>(strip * (pairs - 1)) * step;
    int n = 0;
    for (int k = 0; k < pairs; ++k) {
        // f is 0 at the head and grows towards the tail. One strip of 10 vertices has 5 pairs and
        // a step of 0.25, so f takes 0, 0.25, 0.5, 0.75 and 1.
        const float p = ClampToSpline(m_PosOnSplineHead - f * span);
        const bVector3 position = GetWorldPosition(p);
        const bVector4 c = m_EmitterData->ColourAt(f);
        // Alpha sits in the top byte and x in the lowest. The streak's fade scales alpha only.
        const uint32_t colour =
            Channel(c.w * m_AlphaScale) << 24 | Channel(c.z) << 16 | Channel(c.y) << 8 | Channel(c.x);
        const float half = m_EmitterData->SizeAt(f) * 0.5f;
        const bVector3 up = GetUpVector(view, p, step * span);
        const bVector3 a(position.x - up.x * half, position.y - up.y * half, position.z - up.z * half);
        const bVector3 b(position.x + up.x * half, position.y + up.y * half, position.z + up.z * half);
        for (int side = 0; side < 2; ++side) {
            exVertexData &v = out[n++];
            const bVector3 &at = side ? b : a;
            v.position[0] = at.x, v.position[1] = at.y, v.position[2] = at.z;
            v.colour = colour;
            v.uv[0] = 0.0f;
            v.uv[1] = static_cast<float>(side);
        }
        if (k < pairs - 1)
            f += step;
    }
    return n;
}

void LightStreak::Render(eView *view) {
    int per = 0;
    const int strips = NumStrips(&per);
    if (!Drawable())
        return;
    exVertexData vertices[kMaxStripVertices];
    for (int s = 0; s < strips; ++s) {
        const int n = MakeStrip(view, s, vertices);
        // A strip that could not begin is skipped without exEndStrip, and the next one is still
        // tried.
        if (!n || !exBeginStrip(m_TextureInfo, n, nullptr))
            continue;
        for (int i = 0; i < n; ++i) {
            const exVertexData &v = vertices[i];
            exAddVertex(bVector3(v.position[0], v.position[1], v.position[2]));
            exAddColour(v.colour);
            exAddUV(v.uv[0], v.uv[1]);
        }
        exEndStrip(view);
    }
}

// A null streak, or one beyond kMaxStreaks, is dropped silently. Only the pointer is stored, so
// the streak must still exist when Render runs; one submitted twice is drawn twice.
void LightStreakManager::Submit(LightStreak *streak) {
    if (streak && m_NumLightStreaks < kMaxStreaks)
        m_LightStreaks[m_NumLightStreaks++] = streak;
}

// Draws nothing while CarGuysCamera is set. The list is not emptied here.
void LightStreakManager::Render(View *view) {
    if (CarGuysCamera)
        return;
    for (int i = 0; i < m_NumLightStreaks; ++i)
        m_LightStreaks[i]->Render(view);
}

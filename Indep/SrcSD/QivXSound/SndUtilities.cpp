/*
 * Implements a timed interpolation, a clamped linear mapping and a nearest-player lookup.
 * cInterpLine is advanced by time steps and holds its finish value once complete, while Slope is
 * evaluated from an input and remembers its last result. The lookup reads SndCamera's shared
 * player arrays.
 */
#include "QivXSound/SndUtilities.hpp"

#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cmath>

void cInterpLine::Initialize(float start, float finish, float milliseconds, eCURVETYPE curve) {
    Length = milliseconds * 0.001f;
    // Update divides by Length, so a zero or negative duration becomes 0.01 s.
    if (Length <= 0.0f)
        Length = 0.01f;
    ElapsedTime = 0.0f;
    Start = CurValue = start;
    Finish = finish;
    CurveTypes = curve;
    bComplete = false;
}

void cInterpLine::Update(float dt) {
    if (bComplete)
        return;
    ElapsedTime += dt;
    // At exactly Length the curve is still evaluated, with t = 1; completion comes on the next
    // step that adds time.
    if (ElapsedTime > Length) {
        bComplete = true;
        CurValue = Finish;
        return;
    }
    const float t = ElapsedTime / Length;
    float f = t;
    // Halfway through, at t = 0.5, PARABOLIC gives 0.25 and INV_PARABOLIC gives 0.75.
    switch (CurveTypes) {
    case PARABOLIC:
        f = t * t;
        break;
    case INV_PARABOLIC:
        f = 1.0f - (t - 1.0f) * (t - 1.0f);
        break;
    case EQ_PWR_SQ: {
        // The mixer curve works on integers from 0 to 32767, so t is scaled and clamped to that
        // range and the output is scaled back.
        float x = std::trunc(t * 32767.0f);
        x = x < 0.0f ? 0.0f : x > 32767.0f ? 32767.0f : x;
        f = static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR_SQ, static_cast<int>(x), false)) /
            32767.0f;
        break;
    }
    default:
        break;
    }
    CurValue = Start + (Finish - Start) * f;
}

// A changed finish restarts the full Length from the current value, even on a completed line; an
// unchanged finish just advances. Initialize takes milliseconds, hence the factor of 1000.
void cInterpLine::Update(float dt, float finish) {
    if (finish != Finish)
        Initialize(CurValue, finish, Length * 1000.0f, CurveTypes);
    Update(dt);
}

void Slope::Initialize(float min, float max, float start, float finish) {
    Min = min;
    Max = max;
    Start = start;
    Finish = finish;
    // The input range is never empty.
    if (std::fabs(finish - start) < 1e-6f)
        Finish = finish + 1e-6f;
    LastInput = 0.0f;
    LastOutput = Min;
}

// A descending range works too: with Start 10 and Finish 0, an input of 4 gives -6 / -10 = 0.6.
float Slope::GetInputScale(float input) const {
    float t = (input - Start) / (Finish - Start);
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

void Slope::Regenerate() {
    LastOutput = Min + GetInputScale(LastInput) * (Max - Min);
    bNeedsRegenerate = false;
}

float Slope::GetValue(float input) {
    LastInput = input;
    Regenerate();
    return LastOutput;
}

namespace {

QivX_CarState *CarOf(int player) {
    const QivXTunerCar *car = SndCamera::m_PLayerCars[player];
    return car ? car->m_pCar : nullptr;
}

float DistSq(const bVector3 &a, const bVector3 &b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

} // namespace

QivX_CarState *GetClosestPlayerCar(const bVector3 &position) {
    int player = 0;
    return GetClosestPlayerCar(position, false, player);
}

// Without players the result is null and the index is left untouched; a null result is also
// possible when the chosen player has no car.
QivX_CarState *GetClosestPlayerCar(const bVector3 &position, bool fromCamera, int &player) {
    if (SndCamera::NumPlayers <= 0)
        return nullptr;
    player = 0;
    if (SndCamera::NumPlayers == 1)
        return CarOf(0);
    const bVector3 *from = fromCamera ? SndCamera::m_CurCamPos : SndCamera::m_v3WorldCarPos;
    const float d0 = DistSq(position, from[0]);
    const float d1 = DistSq(position, from[1]);
    // Squared distances suffice for the comparison, and a tie stays with player 0.
    if (d1 >= 0.0f && d1 < d0)
        player = 1;
    return CarOf(player);
}

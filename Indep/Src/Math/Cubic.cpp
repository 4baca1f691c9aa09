/*
 * Moves values to their targets along cubics solved from the value and rate at both ends. A new
 * target makes the next seek step solve the curve; later steps advance normalised time along it
 * until the value goes idle.
 */
#include "Math/Cubic.hpp"

#include <cmath>

// Moving from 0 to 10 with zero end rates gives coefficients -20, 30, 0, 0 and passes 5 at t =
// 0.5.
void tCubic1D::MakeCoeffs() {
    const float delta = ValDesired - Val;
    Coeff[3] = Val;
    Coeff[2] = dVal;
    Coeff[1] = 3.0f * delta - dValDesired - 2.0f * dVal;
    Coeff[0] = dVal + dValDesired - 2.0f * delta;
}

void tCubic1D::ClampDerivative(float max) {
    const float rate = GetDerivative(duration);
    // max is per second and dValDesired per unit of normalised time, hence the factor: 5 over a
    // duration of 2 stores 10. The curve itself changes only when MakeCoeffs runs.
    if (std::fabs(rate) > max)
        dValDesired = (rate < 0.0f ? -max : max) * duration;
}

bool tCubic1D::ClampSecondDerivative(float max) {
    float a0 = GetSecondDerivative(0.0f);
    float a1 = GetSecondDerivative(duration);
    bool clamped = false;
    if (a0 > max) {
        a0 = max;
        clamped = true;
    } else if (a0 < -max) {
        a0 = -max;
        clamped = true;
    }
    if (a1 > max) {
        a1 = max;
        clamped = true;
    } else if (a1 < -max) {
        a1 = -max;
        clamped = true;
    }
    if (clamped) {
        const float d2 = duration * duration;
        // The second derivative is linear in time, so limiting both ends limits the whole curve.
        // Val and dVal at the start are untouched.
        Coeff[1] = a0 * d2 / 2.0f;
        Coeff[0] = (a1 * d2 - a0 * d2) / 6.0f;
    }
    return clamped;
}

void tCubic2D::SetValDesired(const bVector2 &v) {
    x.ValDesired = v.x;
    // An idle axis already at its target stays idle.
    if (v.x != x.Val)
        x.state = tCubic1D::STATE_NEW_TARGET;
    y.ValDesired = v.y;
    if (v.y != y.Val)
        y.state = tCubic1D::STATE_NEW_TARGET;
}

void cPoint::Update(float dt) {
    if (mUpdateFunc)
        mUpdateFunc(this, dt);
}

void cPoint::SplineSeek(tCubic1D *c, float dt, float maxRate, float maxAcceleration) {
    if (c->state == tCubic1D::STATE_NEW_TARGET) {
        c->time = 0.0f;
        if (!c->flags)
            c->state = tCubic1D::STATE_MOVING;
        if (maxRate > 0.0f)
            c->ClampDerivative(maxRate);
        c->MakeCoeffs();
        if (maxAcceleration > 0.0f)
            c->ClampSecondDerivative(maxAcceleration);
    } else if (c->state != tCubic1D::STATE_MOVING) {
        return;
    }
    // A step of 0.5 with duration 2 advances time by 0.25; duration must not be 0.
    c->time += dt / c->duration;
    if (c->time > 1.0f) {
        c->time = 1.0f;
        c->Val = c->ValDesired;
        c->dVal = c->dValDesired;
        c->state = tCubic1D::STATE_IDLE;
    }
    c->Val = c->GetVal(c->time);
    c->dVal = c->GetdVal(c->time);
}

void cPoint::SplineSeek(tCubic2D *c, float dt) {
    SplineSeek(&c->x, dt, 0.0f, 0.0f);
    SplineSeek(&c->y, dt, 0.0f, 0.0f);
}

#pragma once
// Values that move towards a target along a Hermite cubic over a duration,
// optionally limited in speed and acceleration (cameras, scrollers, zoom).

#include "Nokra/bVector.hpp"

struct tCubic1D {
    enum : short { STATE_IDLE = 0, STATE_MOVING = 1, STATE_NEW_TARGET = 2 };

    float Val = 0.0f;
    // Rates are per unit of normalised time, not per second.
    float dVal = 0.0f;
    float ValDesired = 0.0f;
    float dValDesired = 0.0f;
    // a t^3 + b t^2 + c t + d
    float Coeff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float time = 0.0f;
    float duration = 1.0f;
    short state = STATE_IDLE;
    // Non-zero keeps the state at 2: the curve is re-solved at every step.
    short flags = 0;

    void MakeCoeffs();
    float GetVal(float t) const { return ((Coeff[0] * t + Coeff[1]) * t + Coeff[2]) * t + Coeff[3]; }
    float GetdVal(float t) const { return (3.0f * Coeff[0] * t + 2.0f * Coeff[1]) * t + Coeff[2]; }
    float GetddVal(float t) const { return 6.0f * Coeff[0] * t + 2.0f * Coeff[1]; }
    // Per second, at s seconds into the move.
    float GetDerivative(float s) const { return GetdVal(s / duration) / duration; }
    float GetSecondDerivative(float s) const { return GetddVal(s / duration) / (duration * duration); }
    void ClampDerivative(float max);
    bool ClampSecondDerivative(float max);
};

struct tCubic2D {
    tCubic1D x;
    tCubic1D y;

    void SetValDesired(const bVector2 &v);
    void GetVal(bVector2 &out) const {
        out.x = x.Val;
        out.y = y.Val;
    }
};

struct tCubic3D {
    tCubic1D x;
    tCubic1D y;
    tCubic1D z;
};

class cPoint {
public:
    typedef void (*CallBackFunc)(cPoint *point, int param1, int param2);
    typedef void (*UpdateFunc)(cPoint *point, float dt);

    cPoint() = default;
    virtual ~cPoint() {}

    void Update(float dt);

    // Limits apply when above 0.
    static void SplineSeek(tCubic1D *cubic, float dt, float maxRate, float maxAcceleration);
    static void SplineSeek(tCubic2D *cubic, float dt);

    tCubic3D mPos;
    tCubic3D mRot;
    tCubic1D mScale;
    tCubic1D mYScale;
    float mZBias = 0.0f;
    CallBackFunc mCallBackFunc = nullptr;
    UpdateFunc mUpdateFunc = nullptr;
    int mCBParam1 = 0;
    int mCBParam2 = 0;
};

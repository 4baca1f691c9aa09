#pragma once
// Small tools of the car sounds and controllers: a value travelling from a
// start to a finish along a curve, a clamped linear mapping, and the player
// whose car (or camera) is nearest a point.

#include "Nokra/bVector.hpp"

class QivX_CarState;

enum eCURVETYPE {
    LINEAR = 0,
    PARABOLIC = 1,
    INV_PARABOLIC = 2,
    SINUSOID = 3,
    POWER = 4,
    EQ_PWR_SQ = 5,
};

class cInterpLine {
public:
    void Initialize(float start, float finish, float milliseconds, eCURVETYPE curve);
    void Update(float dt);
    // Restarts towards a new finish from the current value.
    void Update(float dt, float finish);
    float GetValue() const { return CurValue; }
    int iGetValue() const { return static_cast<int>(CurValue); }
    bool IsFinished() const { return bComplete; }
    void Reset() { Initialize(Start, Finish, Length * 1000.0f, CurveTypes); }

    float ElapsedTime = 0.0f;
    float Length = 0.0f;
    float Start = 0.0f;
    float Finish = 0.0f;
    eCURVETYPE CurveTypes = LINEAR;
    float CurValue = 0.0f;
    bool bComplete = true;
};

class Slope {
public:
    Slope() { Initialize(0.0f, 1.0f, 0.0f, 1.0f); }
    Slope(float min, float max, float start, float finish) { Initialize(min, max, start, finish); }
    void Initialize(float min, float max, float start, float finish);
    float GetValue(float input);
    float GetValue() const { return LastOutput; }
    // The input's place in the input range, 0 to 1.
    float GetInputScale(float input) const;
    void Regenerate();
    void Update(float input) { GetValue(input); }

    float Min = 0.0f;
    float Max = 0.0f;
    float Start = 0.0f;
    float Finish = 0.0f;
    float LastInput = 0.0f;
    float LastOutput = 0.0f;
    bool bNeedsRegenerate = false;
};

QivX_CarState *GetClosestPlayerCar(const bVector3 &position);
// fromCamera: measure from each view's camera, else from each player's car;
// player receives the nearer player's index.
QivX_CarState *GetClosestPlayerCar(const bVector3 &position, bool fromCamera, int &player);

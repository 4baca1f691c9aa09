#pragma once
// Camera and heads-up-display shake: four decaying on-off jolts along a
// direction. Shaker 0 is player 1's (main view and mirror), 1 player 2's.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

struct tEnvelope {
    struct Point {
        float x, y;
    };
    Point *pPoints;
    int nPoints;

    int GetIndex(float x) const;
    bool OutOfRange(float x) const;
    float GetSlope(int i) const;
    float GetValue(float x) const;
};

struct tShaker {
    bVector3 vShake;
    tEnvelope *pAmplitude; // null while idle
    float fTime;           // 0 to 1 over the shake
    float fDuration;       // seconds
    float fFrequency;      // on-off half-cycles over the shake

    tShaker() { Reset(); }
    void Reset();
    void StartShaking(const bVector3 *v, float duration, float frequency);
    void Update(float dt);
    float GetAmplitude() const;
    void GetValue(bVector3 *out) const;
};

extern tShaker CameraShakers[4];
extern tEnvelope::Point ShakeAmplitudePoints[5];
extern tEnvelope ShakeAmplitudeEnvelope;
extern bVector3 vShakeRotation;
extern bVector3 vShakeAccelBias;
extern float fShakeIntensityCoeffs[6];

void UpdateCameraShakers(float dt);
void ResetCameraShakers();
void GetShake(int n, bVector3 *out);
// Starts shaker n along v for 0.6 s, whatever it was doing.
void ForceCameraShake(int n, bVector3 *v);
// Starts shaker n from a hit unless a stronger shake is running.
void MaybeCameraShake(int n, bVector3 *impulse);
// Turns the view by its player's shake; not in slow motion.
void ApplyCameraShake(int view, bMatrix4 *matrix);
void ApplyHudShake(int view, float &out);

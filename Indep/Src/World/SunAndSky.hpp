/*
 * Declares the shared SunAndSky object, reached through Get, and the globals that carry its sky
 * settings. Callers choose a collection with Init or Set and may override the sun's angles; the
 * getters show the result once Update has run. Vector getters return pointers into the object, so
 * a kept pointer sees later updates.
 */
#pragma once
// The scene's sun and atmosphere, recomputed once per frame from the
// current sunandsky collection: sun direction and position, sun, ambient
// and car light colours, fog, specular, shadow and bloom settings.

#include "AttribSys/AttribHash.hpp"
#include "Nokra/bVector.hpp"

enum eSkyStyle {
    SKY_STYLE_01 = 1,
    SKY_STYLE_02 = 2,
    SKY_STYLE_03 = 3,
    SKY_STYLE_04 = 4,
    SKY_STYLE_05 = 5,
    SKY_STYLE_06 = 6,
    SKY_STYLE_07 = 7,
    SKY_STYLE_08 = 8,
    SKY_STYLE_09 = 9,
    SKY_STYLE_10 = 10,
    SKY_STYLE_11 = 11,
    SKY_STYLE_12 = 12,
    SKY_STYLE_13 = 13,
    SKY_STYLE_14 = 14,
    SKY_STYLE_15 = 15,
    // One past the last style, not a count: the styles start at 1, so there are 15.
    SKY_STYLE_NUM = 16,
};

class SunAndSky {
public:
    SunAndSky();
    static SunAndSky *Get();

    void Init();
    void Set(const char *name);
    void Update();
    void OverrideSunPosition(float latitude, float longitude, float sky_latitude);
    // The stored angles stay but are ignored, and the next Update goes back to the collection's
    // angles.
    void ReleaseSunPositionOverride() { mOverrideSunPosition = false; }

    // Under an override this follows the light's latitude, so it need not point at
    // GetVisibleSunPosition.
    const bVector4 *GetSunDirection() const { return &mSunDirection; }
    const bVector4 *GetVisibleSunPosition() const { return &mVisibleSunPosition; }
    const bVector4 *GetSunColour() const { return &mSunColour; }
    const bVector4 *GetAmbientColour() const { return &mAmbientColour; }
    const bVector4 *GetCarSunColour() const { return &mCarSunColour; }
    const bVector4 *GetCarAmbientColour() const { return &mCarAmbientColour; }
    const bVector4 *GetFogColour() const { return &mFogColour; }
    float GetFogMixAmount() const { return mFogMixAmount; }
    float GetFogStart() const { return mFogStart; }
    float GetFogEnd() const { return mFogEnd; }
    float GetFogExponent() const { return mFogExponent; }
    float GetFogFalloffPs2() const { return mFogFalloffPs2; }
    float GetFogFalloffXPs2() const { return mFogFalloffXPs2; }
    float GetFogFalloffYPs2() const { return mFogFalloffYPs2; }
    unsigned int GetLensFlareIndex() const { return mLensFlareIndex; }
    float GetBloomIntensity() const { return mBloomIntensity; }
    float GetBloomThreshold() const { return mBloomThreshold; }

    // A saturation of 1 keeps the colour and 0 gives pure grey; values between mix the two.
    static bVector4 DesaturateColour(const bVector4 &colour, float saturation);

    // The requested collection, which Update may pass over for a fallback, a preview or the
    // front-end one.
    Attrib::Key mCurrentKey;
    bVector4 mSunDirection;
    bVector4 mVisibleSunDirection;
    // 100000 units along the sun's direction with w = 1, whereas mVisibleSunPosition carries w =
    // 0.
    bVector4 mSunPosition;
    bVector4 mVisibleSunPosition;
    // Already multiplied by the collection's sun intensity, so users must not apply it again.
    bVector4 mSunColour;
    bVector4 mAmbientColour;
    bVector4 mCarSunColour;
    bVector4 mCarAmbientColour;
    bVector4 mFogColour;
    // The fog values are copied from the collection unchanged.
    float mFogMixAmount;
    float mFogStart;
    float mFogEnd;
    float mFogExponent;
    float mFogFalloffPs2;
    float mFogFalloffXPs2;
    float mFogFalloffYPs2;
    // Decides whether Update reads the three angles below.
    bool mOverrideSunPosition;
    float mLatitudeOverride;
    float mLongitudeOverride;
    float mSkyLatitudeOverride;
    unsigned int mLensFlareIndex;
    // Holds the collection's rotation even under an override; EventSkyRotation then has the
    // rotation in force.
    float mSkyDomeRotation;
    float mSpecularSize;
    float mRoadSpecularSize;
    float mSpecularIntensity;
    bVector4 mSpecularColour;
    float mShadowMixAmount;
    float mShadowSoftness;
    float mBloomIntensity;
    float mBloomThreshold;
    eSkyStyle mSkyStyle;
};

// A development override naming the collection to use; empty for none.
extern char SunAndSkyAttrib[32];

// The sky renderer's event settings (style, environment-map style, and
// the dome's rotation in degrees).
extern int EventSkyStyle;
extern int EventEnvMapSkyStyle;
extern float EventSkyRotation;
void SetEventSkySettings(int style, int envmap_style, float rotation);
// Changes the rotation alone and leaves both styles as they are.
void SetSkyRotation(float degrees);

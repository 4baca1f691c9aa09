/*
 * Turns one sunandsky collection into the frame's lighting state. Init, Set and
 * OverrideSunPosition just record choices; Update settles which collection applies, then derives
 * directions, positions and colours and copies the remaining settings. It also writes the event
 * sky globals, so values set there by others last until the next successful Update.
 */
#include "World/SunAndSky.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/sunandsky.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMath.hpp"

#include <cstring>

char SunAndSkyAttrib[32] = "";
int EventSkyStyle = 1;
int EventEnvMapSkyStyle = 1;
float EventSkyRotation = 0.0f;

void SetEventSkySettings(int style, int envmap_style, float rotation) {
    EventSkyStyle = style;
    EventEnvMapSkyStyle = envmap_style;
    EventSkyRotation = rotation;
}

void SetSkyRotation(float degrees) {
    EventSkyRotation = degrees;
}

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

bVector4 Colour(const UMath::Vector4 &v) {
    return bVector4(v.x, v.y, v.z, v.w);
}

// Uses cos(x) = sin(x + pi/2), so Cosine(0) is bSin(pi/2), or 1.
float Cosine(float radians) {
    return bSin(radians + 3.14159265358979323846f * 0.5f);
}

// Takes degrees, with longitude measured from the z axis. Longitude 0 gives (0, 0, 1) at any
// latitude, while longitude 90 gives (1, 0, 0) at latitude 0 and (0, 1, 0) at latitude 90.
bVector4 Direction(float latitude, float longitude) {
    const float lat = latitude * kDegToRad;
    const float lon = longitude * kDegToRad;
    const float sin_lon = bSin(lon);
    return bVector4(Cosine(lat) * sin_lon, bSin(lat) * sin_lon, Cosine(lon), 0.0f);
}

// The preview reference of the class's static record names a collection
// that replaces the current one.
Attrib::Key PreviewKey() {
    // A reference: class key, collection key, cached collection.
    Attrib::Key keys[2];
    std::memcpy(keys, Attrib::Gen::sunandsky::gStatics.mData, sizeof(keys));
    return keys[1];
}

} // namespace

// SKY_STYLE_NUM is none of the numbered styles and stands until an Update finds a collection.
SunAndSky::SunAndSky()
    : mCurrentKey(0), mFogMixAmount(0), mFogStart(0), mFogEnd(0), mFogExponent(0), mFogFalloffPs2(0),
      mFogFalloffXPs2(0), mFogFalloffYPs2(0), mOverrideSunPosition(false), mLatitudeOverride(0),
      mLongitudeOverride(0), mSkyLatitudeOverride(0), mLensFlareIndex(0), mSkyDomeRotation(0),
      mSpecularSize(0), mRoadSpecularSize(0), mSpecularIntensity(0), mShadowMixAmount(0), mShadowSoftness(0),
      mBloomIntensity(0), mBloomThreshold(0), mSkyStyle(SKY_STYLE_NUM) {}

SunAndSky *SunAndSky::Get() {
    static SunAndSky sky;
    return &sky;
}

void SunAndSky::Init() {
    mCurrentKey = Attrib::StringToKey("default");
}

void SunAndSky::Set(const char *name) {
    mCurrentKey = Attrib::StringToKey(name);
}

// Angles are in degrees and take effect at the next Update, which applies latitude to the light
// direction and sky_latitude to the sky and the sun's position.
void SunAndSky::OverrideSunPosition(float latitude, float longitude, float sky_latitude) {
    mOverrideSunPosition = true;
    mLatitudeOverride = latitude;
    mLongitudeOverride = longitude;
    mSkyLatitudeOverride = sky_latitude;
}

bVector4 SunAndSky::DesaturateColour(const bVector4 &c, float s) {
    // The weights add up to 1, so greys keep their brightness. Red (1, 0, 0) at s = 0.5 has
    // luminance 0.2125 and becomes (0.60625, 0.10625, 0.10625). The result's w is 1 whatever c.w
    // was.
    const float luminance = 0.2125f * c.x + 0.7154f * c.y + 0.0721f * c.z;
    const float grey = luminance * (1.0f - s);
    return bVector4(c.x * s + grey, c.y * s + grey, c.z * s + grey, 1.0f);
}

void SunAndSky::Update() {
    const Attrib::Key cls = Attrib::Gen::sunandsky::ClassKey();
    // Later choices replace earlier ones: the current key or "default", then an existing preview
    // collection, then the development name, and outside racing "fe" over them all.
    Attrib::Key key = mCurrentKey;
    if (!Attrib::FindCollection(cls, key))
        key = Attrib::StringToKey("default");
    if (const Attrib::Key preview = PreviewKey(); preview && Attrib::FindCollection(cls, preview))
        key = preview;
    if (SunAndSkyAttrib[0]) {
        // Goes through Set, so the name stays the current key after SunAndSkyAttrib is emptied.
        Set(SunAndSkyAttrib);
        key = mCurrentKey;
    }
    if (TheGameFlowManager.CurrentGameFlowState != GAMEFLOW_STATE_RACING)
        key = Attrib::StringToKey("fe");
    const Attrib::Gen::sunandsky c(key);
    // Without a collection, the values of the last successful Update remain in place.
    if (!c.GetConstCollection())
        return;

    mSkyStyle = static_cast<eSkyStyle>(c.SkyDomeStyle());
    mSkyDomeRotation = c.SkyDomeRotation();
    SetEventSkySettings(mSkyStyle, mSkyStyle, mSkyDomeRotation);

    const float sun_latitude = c.SunLatitude();
    float lat = sun_latitude;
    float lon = c.SunLongitude();
    const float vlon = c.VisibleLongitude();
    if (mOverrideSunPosition) {
        // Keeps the sun's angle relative to the dome: sun latitude 60, dome rotation 20 and sky
        // latitude 100 give 140.
        lat = mSkyLatitudeOverride + (sun_latitude - mSkyDomeRotation);
        lon = mLongitudeOverride;
        // Must follow SetEventSkySettings, which has just written the collection's own rotation.
        SetSkyRotation(mSkyLatitudeOverride);
    }
    mSunDirection = Direction(lat, lon);
    mVisibleSunDirection = Direction(lat, vlon);
    // Worked out before the override replaces mSunDirection below, so the position keeps the
    // sky-based latitude.
    mSunPosition =
        bVector4(mSunDirection.x * 100000.0f, mSunDirection.y * 100000.0f, mSunDirection.z * 100000.0f, 1.0f);
    mVisibleSunPosition = bVector4(mVisibleSunDirection.x * 100000.0f, mVisibleSunDirection.y * 100000.0f,
                                   mVisibleSunDirection.z * 100000.0f, 0.0f);
    // The visible sun follows the sky; the light follows the override.
    if (mOverrideSunPosition)
        mSunDirection = Direction(mLatitudeOverride, lon);

    const bVector4 sun = Colour(c.SunColour());
    const float intensity = c.SunIntensity();
    // Intensity scales the three colour channels and leaves w alone: at 2, (0.5, 0.4, 0.3, 1)
    // becomes (1, 0.8, 0.6, 1).
    mSunColour = bVector4(sun.x * intensity, sun.y * intensity, sun.z * intensity, sun.w);
    mAmbientColour = Colour(c.AmbientColour());
    // Starts from the colour already scaled by intensity, so the car's light follows it too.
    mCarSunColour = DesaturateColour(mSunColour, c.CarSunSaturation());
    mCarAmbientColour = DesaturateColour(mAmbientColour, c.CarAmbientSaturation());

    mFogColour = Colour(c.FogColour());
    mFogMixAmount = c.FogMixAmount();
    mFogStart = c.FogStart();
    mFogEnd = c.FogEnd();
    mFogExponent = c.FogExponent();
    mFogFalloffPs2 = c.FogFalloffPs2();
    mFogFalloffXPs2 = c.FogFalloffXPs2();
    mFogFalloffYPs2 = c.FogFalloffYPs2();
    mLensFlareIndex = c.LensFlareIndex();
    mSpecularSize = c.SpecularSize();
    mRoadSpecularSize = c.RoadSpecularSize();
    mSpecularIntensity = c.SpecularIntensity();
    mSpecularColour = Colour(c.SpecularColour());
    mShadowMixAmount = c.ShadowMixAmount();
    mShadowSoftness = c.ShadowSoftness();
    mBloomIntensity = c.BloomIntensity();
    mBloomThreshold = c.BloomThreshold();
}

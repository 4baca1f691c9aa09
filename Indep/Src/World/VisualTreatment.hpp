#pragma once
// The screen treatment's values, worked out once per frame and player view
// from the player's race: heat and pursuit, nitrous, the pursuit breaker,
// camera flashes, the crash fade and the camera's own fade. The console half
// (IVisualTreatmentPlat) derives from it and turns them into drawing.

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class Camera;
class View;
namespace Attrib::Gen {
class visuallook;
class visuallookeffect;
} // namespace Attrib::Gen

enum eVisualLookState {
    HEAT_LOOK = 0,
    COPCAM_LOOK = 1,
    FE_LOOK = 2,
};

// (1-t)^3 P0 + 3t(1-t)^2 P1 + 3t^2(1-t) P2 + t^3 P3 over the second
// component of the rows.
float GetValueFromSpline(float t, const bMatrix4 *graph);

// Keys of the effects' collections and of the classes beside them.
constexpr Attrib::Key kVisualLookEffectClassKey = Attrib::StringToKeyConst("visuallookeffect");
constexpr Attrib::Key kVisualLookClassKey = Attrib::StringToKeyConst("visuallook");
constexpr Attrib::Key kMipMapBiasClassKey = Attrib::StringToKeyConst("mipmapbias");
constexpr Attrib::Key kRadialBlurScaleKey = Attrib::StringToKeyConst("radialblur_scale");
constexpr Attrib::Key kUvesPulseKey = Attrib::StringToKeyConst("uves_pulse");
constexpr Attrib::Key kUvesRadialBlurKey = Attrib::StringToKeyConst("uves_radialblur");
constexpr Attrib::Key kUvesTransitionKey = Attrib::StringToKeyConst("uves_transition");
constexpr Attrib::Key kCameraFlashKey = Attrib::StringToKeyConst("camera_flash");
constexpr Attrib::Key kPursuitBreakerKey = Attrib::StringToKeyConst("pursuitbreaker");
constexpr Attrib::Key kNosRadialBlurKey = Attrib::StringToKeyConst("nos_radialblur");

// A timed effect: its curve runs over PulseLength seconds of the world or
// the wall-clock timer from StartTime (0 = inactive).
class VisualLookEffect {
public:
    explicit VisualLookEffect(Attrib::Key collection);
    ~VisualLookEffect();
    VisualLookEffect(const VisualLookEffect &) = delete;
    VisualLookEffect &operator=(const VisualLookEffect &) = delete;

    float UpdateActive(float heat);
    bool IsActive() const { return StartTime != 0.0f; }
    // Starts the effect over length seconds; a length of 0 takes the
    // collection's, and when that is 0 too the effect is left as it was.
    void Trigger(float length, bool use_world_time, bool stop_if_heat_falls, bool stop_after_length);
    void Stop() { StartTime = PulseLength = 0.0f; }
    float Length() const;

    Attrib::Gen::visuallookeffect *AttribEffect;
    float StartTime = 0.0f;
    float PulseLength = 0.0f;
    bool UseWorldTime = true;
    bool StopIfHeatFalls = true;
    bool StopAfterLength = false;
};

// A value blended along the curve towards a target over length seconds of
// world time (StartWorldTime 0 = not blending).
class VisualLookEffectTarget {
public:
    explicit VisualLookEffectTarget(Attrib::Key collection);
    ~VisualLookEffectTarget();
    VisualLookEffectTarget(const VisualLookEffectTarget &) = delete;
    VisualLookEffectTarget &operator=(const VisualLookEffectTarget &) = delete;

    float Update();
    void SetTarget(float v);
    float RadialBlurScale() const;

    Attrib::Gen::visuallookeffect *AttribEffect;
    float StartWorldTime = 0.0f;
    float Current = 0.0f;
    float Target = 0.0f;
};

class IVisualTreatment {
public:
    // The single treatment (the platform half's), or null.
    static IVisualTreatment *Get();

    IVisualTreatment();
    virtual ~IVisualTreatment();
    IVisualTreatment(const IVisualTreatment &) = delete;
    IVisualTreatment &operator=(const IVisualTreatment &) = delete;

    void Reset();
    // A camera flash; 0 takes the collection's length.
    void TriggerPulse(float length);
    void TriggerUves();
    void SetNosEngaged(bool on);
    void SetPursuitBreakerTarget(float v);
    void UpdateHeat(View *view, float heat, bool pursued);
    void UpdateVisualLook();
    virtual void Update(View *view);
    void UVESOverCliffOnOff(bool on);
    void InitLightStreaks() {}
    void DeInitLightStreaks() {}
    void UpdateLightStreaks(Camera *) {}

    void SetState(eVisualLookState s) { State = s; }
    eVisualLookState GetState() const { return State; }
    float GetRadialBlur() const { return RadialBlur; }
    float GetNosRadialBlur() const { return NosRadialBlurAmount; }
    float GetPursuitBreakerBlend() const { return PursuitBreakerBlend; }
    float GetPulseBrightness() const { return PulseBrightness; }
    void SetDesaturationTarget(float v) { DesaturationTarget = v; }
    void SetColourBloomIntensityTarget(float v) { ColourBloomIntensityTarget = v; }
    void SetBlur(float v) { BlurAmount = v; }
    float GetBlur() const { return BlurAmount; }
    void SetFadeColour(const bVector4 &c) { vFadeColour = c; }
    bool IsUVESOverCliffEnabled() const { return mUVESOverCliffEnabled; }
    void SetGradient(float radius_x, float radius_y, float intensity, float x, float y, float rs, float gs,
                     float bs, float re, float ge, float be);
    void GetGradient(float *radius_x, float *radius_y, float *intensity, float *x, float *y, float *rs,
                     float *gs, float *bs, float *re, float *ge, float *be) const;

    eVisualLookState State = HEAT_LOOK;
    float Desaturation = 0.0f;
    float UvesValue = 0.0f;
    bVector4 vFadeColour{0.0f, 0.0f, 0.0f, 0.0f};
    bVector4 vFadeColourOverCliff{0.0f, 0.0f, 0.0f, 0.0f};
    float PulseBrightness = 1.0f;
    float RadialBlur = 0.0f;
    float PursuitBreakerBlend = 0.0f;
    float NosRadialBlurAmount = 0.0f;
    float OverCliffFadeStartTime = 0.0f;
    float OverCliffFadeDelayStartTime = 0.0f;
    Attrib::Gen::visuallook *UvesVisualLook;
    Attrib::Gen::visuallook *CopCamVisualLook;
    VisualLookEffect *UvesPulse;
    VisualLookEffect *UvesRadialBlur;
    VisualLookEffect *UvesTransition;
    VisualLookEffect *CameraFlash;
    VisualLookEffectTarget *PursuitBreaker;
    VisualLookEffectTarget *NosRadialBlur;
    float CurrentTarget = -1.0f;
    float DesaturationTarget = -1.0f;
    float ColourBloomIntensityTarget = 0.0f;
    float HeatMeter = 0.0f;
    float BlurAmount = 0.0f;
    int IsBeingPursued = -1;
    bool mUVESOverCliffEnabled = false;
    bool mLightStreaksEnabled = false;
    void *LightStreakEffect[3] = {nullptr, nullptr, nullptr};
    float Gradient_radiusX = 0.1f;
    float Gradient_radiusY = 0.1f;
    float Gradient_intensity = 0.0f;
    float Gradient_X = 0.0f;
    float Gradient_Y = 0.0f;
    bVector3 Gradient_RGBs{0.0f, 0.0f, 0.0f};
    bVector3 Gradient_RGBe{0.0f, 0.0f, 0.0f};
};

// Creates the single treatment (renderer start-up, after the global chunks).
void OpenVisualTreatment();
// The colour grading of the named track's look ("sdtrack%d").
void eSetVisualTreatmentTrack(const char *name);

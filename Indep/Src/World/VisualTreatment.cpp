/*
 * Turns heat, pursuit, nitrous, pursuit-breaker and cliff state into the blur, brightness,
 * desaturation and fade values that describe a view's look. Update drives it: it finds the player
 * behind the view, sets the breaker target, then runs UpdateHeat or UpdateVisualLook depending on
 * State, and finally handles the cliff fade. One-shot effects are started by a trigger and sampled
 * while active, whereas target effects blend towards a value and then rest there. Both kinds read
 * their shape from a Bezier graph in attribute data, evaluated by GetValueFromSpline.
 */
#include "World/VisualTreatment.hpp"

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Generated/AttribSys/visuallook.hpp"
#include "Generated/AttribSys/visuallookeffect.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lumivex/eView.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Render/View.hpp"

#include <algorithm>

namespace {

// Packed time counts 4000 units to the second, so a packed value of 6000 gives 1.5.
float TimerSeconds(const Timer &t) {
    return static_cast<float>(t.GetPackedTime()) * 0.00025f;
}

bool CinematicPlaying() {
    return INIS::mInstance != nullptr;
}

} // namespace

// Only the y column of the graph matters: bezier_basis turns the control points into cubic
// coefficients, highest power first. t is the curve parameter, not an x position to look up, and
// callers keep it within 0 to 1.
float GetValueFromSpline(float t, const bMatrix4 *graph) {
    bMatrix4 c;
    bezier_basis(&c, graph);
    const float t2 = t * t;
    return t2 * t * c.v0.y + t2 * c.v1.y + t * c.v2.y + c.v3.y;
}

VisualLookEffect::VisualLookEffect(Attrib::Key collection)
    : AttribEffect(new Attrib::Gen::visuallookeffect(collection)) {}

VisualLookEffect::~VisualLookEffect() {
    delete AttribEffect;
}

float VisualLookEffect::Length() const {
    return AttribEffect->length();
}

void VisualLookEffect::Trigger(float length, bool use_world_time, bool stop_if_heat_falls,
                               bool stop_after_length) {
    // Zero asks for the length in the attribute data. If that is zero too, the trigger is dropped
    // and a run already in progress carries on untouched.
    if (length == 0.0f)
        length = Length();
    if (length == 0.0f)
        return;
    PulseLength = length;
    UseWorldTime = use_world_time;
    StopIfHeatFalls = stop_if_heat_falls;
    StopAfterLength = stop_after_length;
    // The start must come from the same clock that UpdateActive reads, which is why UseWorldTime
    // is stored with it.
    StartTime = TimerSeconds(use_world_time ? WorldTimer : RealTimer);
}

// elapsed is taken before either stop test can zero StartTime, so the call that ends an effect
// still returns a proper curve value. Without StopAfterLength the effect holds the graph's last
// value once its length has passed.
float VisualLookEffect::UpdateActive(float heat) {
    const float now = TimerSeconds(UseWorldTime ? WorldTimer : RealTimer);
    const float elapsed = now - StartTime;
    if (StopIfHeatFalls && heat < AttribEffect->heattrigger())
        StartTime = 0.0f;
    if (StopAfterLength && PulseLength <= elapsed)
        StartTime = 0.0f;
    const bMatrix4 *graph = reinterpret_cast<const bMatrix4 *>(&AttribEffect->graph());
    float v;
    // These two ends also protect the division: the spline is reached only when elapsed lies
    // strictly between 0 and PulseLength. With a length of 2 and 0.5 elapsed, t is 0.25.
    if (elapsed <= 0.0f)
        v = graph->v0.y;
    else if (elapsed >= PulseLength)
        v = graph->v3.y;
    else
        v = GetValueFromSpline(elapsed / PulseLength, graph);
    return AttribEffect->magnitude() * v;
}

VisualLookEffectTarget::VisualLookEffectTarget(Attrib::Key collection)
    : AttribEffect(new Attrib::Gen::visuallookeffect(collection)) {}

VisualLookEffectTarget::~VisualLookEffectTarget() {
    delete AttribEffect;
}

float VisualLookEffectTarget::RadialBlurScale() const {
    float scale = 0.0f;
    // A collection without this attribute yields 0, which means no blur from the effect.
    if (!AttribEffect->Get(kRadialBlurScaleKey).Get<float>(0, scale))
        scale = 0.0f;
    return scale;
}

float VisualLookEffectTarget::Update() {
    // A zero StartWorldTime marks a blend at rest, so Current is returned as it stands.
    if (StartWorldTime == 0.0f)
        return Current;
    const float elapsed = WorldTimeSeconds - StartWorldTime;
    const float length = AttribEffect->length();
    // A blend of no length reaches its target at once.
    if (length < elapsed || length <= 0.0f) {
        Current = Target;
        StartWorldTime = 0.0f;
    } else if (elapsed >= 0.0f) {
        float t = elapsed / length;
        // A falling blend walks the same graph backwards. A quarter of the way from 1 down to 0, t
        // becomes 0.75.
        if (Target < Current)
            t = 1.0f - t;
        Current = GetValueFromSpline(t, reinterpret_cast<const bMatrix4 *>(&AttribEffect->graph()));
    }
    return Current;
}

void VisualLookEffectTarget::SetTarget(float v) {
    // Update passes the target in again on every call, so an unchanged value must not restart the
    // blend.
    if (v != Target) {
        Target = v;
        StartWorldTime = WorldTimeSeconds;
    }
}

IVisualTreatment::IVisualTreatment()
    : UvesVisualLook(new Attrib::Gen::visuallook(static_cast<const Attrib::Collection *>(nullptr))),
      CopCamVisualLook(new Attrib::Gen::visuallook(static_cast<const Attrib::Collection *>(nullptr))),
      UvesPulse(new VisualLookEffect(kUvesPulseKey)),
      UvesRadialBlur(new VisualLookEffect(kUvesRadialBlurKey)),
      UvesTransition(new VisualLookEffect(kUvesTransitionKey)),
      CameraFlash(new VisualLookEffect(kCameraFlashKey)),
      PursuitBreaker(new VisualLookEffectTarget(kPursuitBreakerKey)),
      NosRadialBlur(new VisualLookEffectTarget(kNosRadialBlurKey)) {}

IVisualTreatment::~IVisualTreatment() {
    delete UvesVisualLook;
    delete CopCamVisualLook;
    delete UvesPulse;
    delete UvesRadialBlur;
    delete UvesTransition;
    delete CameraFlash;
    delete PursuitBreaker;
    delete NosRadialBlur;
}

void IVisualTreatment::Reset() {
    // Negative values here mean "none": no desaturation override, no known heat level and no known
    // pursuit state. With the last two unknown, the first UpdateHeat after a reset cannot trigger
    // the effects.
    DesaturationTarget = -1.0f;
    PulseBrightness = 1.0f;
    RadialBlur = NosRadialBlurAmount = PursuitBreakerBlend = 0.0f;
    CurrentTarget = -1.0f;
    BlurAmount = 0.0f;
    UvesValue = 0.0f;
    vFadeColour = vFadeColourOverCliff = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    UvesPulse->Stop();
    UvesRadialBlur->Stop();
    UvesTransition->Stop();
    CameraFlash->Stop();
    for (VisualLookEffectTarget *t : {PursuitBreaker, NosRadialBlur}) {
        t->StartWorldTime = t->Current = t->Target = 0.0f;
    }
    IsBeingPursued = -1;
    State = HEAT_LOOK;
}

void IVisualTreatment::TriggerPulse(float length) {
    // Runs on real time and ends after its length; a length of 0 falls back to the effect's own.
    CameraFlash->Trigger(length, false, false, true);
}

// All three use their own lengths and hold their final value until the heat level drops below
// their trigger heat. The pulse runs on real time, the other two on world time.
void IVisualTreatment::TriggerUves() {
    UvesTransition->Trigger(0.0f, true, true, false);
    UvesRadialBlur->Trigger(0.0f, true, true, false);
    UvesPulse->Trigger(0.0f, false, true, false);
}

void IVisualTreatment::SetNosEngaged(bool on) {
    if (on) {
        // Engaging jumps straight to full strength with no blend, which makes the SetTarget below
        // a no-op. Only release blends, from 1 down to 0 along the graph.
        NosRadialBlur->StartWorldTime = 0.0f;
        NosRadialBlur->Current = NosRadialBlur->Target = 1.0f;
    }
    NosRadialBlur->SetTarget(on ? 1.0f : 0.0f);
}

void IVisualTreatment::SetPursuitBreakerTarget(float v) {
    PursuitBreaker->SetTarget(v);
}

void IVisualTreatment::UpdateHeat(View *, float heat, bool pursued) {
    // Heat is compared in whole levels: going from 2.4 to 2.9 triggers nothing, while 2.9 to 3.0
    // does.
    const float level = static_cast<float>(static_cast<int>(heat));
    // Forgetting the previous level and pursuit state keeps a change during a cinematic from
    // triggering the effects.
    if (CinematicPlaying()) {
        CurrentTarget = -1.0f;
        IsBeingPursued = -1;
        UvesPulse->Stop();
        UvesTransition->Stop();
    }
    // Fires on a rise in level or on the step from not pursued to pursued. Both tests need a known
    // earlier value, so they must come before the two assignments below.
    if ((CurrentTarget < level && CurrentTarget != -1.0f) || (IsBeingPursued == 0 && pursued))
        TriggerUves();
    IsBeingPursued = pursued ? 1 : 0;
    CurrentTarget = level;

    auto value = [this](VisualLookEffect *e) {
        return e->IsActive() ? e->UpdateActive(CurrentTarget) : 0.0f;
    };
    UvesValue = value(UvesTransition);
    const float pulse = value(UvesPulse);
    PulseBrightness = pulse + value(CameraFlash);
    const float r = value(UvesRadialBlur);

    PursuitBreakerBlend = PursuitBreaker->Update();
    const float n = NosRadialBlur->Update();

    float p = 0.0f;
    if (PursuitBreakerBlend > 0.0f)
        p = std::clamp(PursuitBreakerBlend * PursuitBreaker->RadialBlurScale(), 0.0f, 1.0f);
    NosRadialBlurAmount = 0.0f;
    if (n > 0.0f)
        NosRadialBlurAmount = std::clamp(n * NosRadialBlur->RadialBlurScale(), 0.0f, 2.0f);
    // The strongest blur wins; the sources are not added together. Nitrous may reach 2, the
    // breaker only 1.
    RadialBlur = std::max(r, std::max(NosRadialBlurAmount, p));
    if (DesaturationTarget >= 0.0f)
        Desaturation = DesaturationTarget;
}

// UpdateHeat does not run in these states, so its last results would otherwise linger.
void IVisualTreatment::UpdateVisualLook() {
    if (State == COPCAM_LOOK) {
        RadialBlur = PulseBrightness = 0.0f;
    } else if (State == FE_LOOK) {
        PulseBrightness = RadialBlur = PursuitBreakerBlend = 0.0f;
    }
}

void IVisualTreatment::Update(View *view) {
    const bool breaker = IGameState::mInstance && IGameState::mInstance->InGameBreaker();
    IPerpetrator *perpetrator = nullptr;
    IEngine *engine = nullptr;
    const int id = view ? view->GetID() : -1;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        // A null view gives id -1. The first local player whose render port matches is used, and
        // both interfaces may still be null afterwards.
        if (player->GetRenderPort() != id)
            continue;
        if (ISimable *simable = player->GetSimable()) {
            perpetrator = simable->QueryInterface<IPerpetrator>();
            engine = simable->QueryInterface<IEngine>();
        }
        break;
    }
    if (Camera *camera = view ? view->GetCamera() : nullptr)
        vFadeColour = *camera->GetFadeColor();

    // Cinematics clear the blend outright, since setting a target of 0 would fade it out over
    // time.
    if (CinematicPlaying())
        PursuitBreaker->StartWorldTime = PursuitBreaker->Current = PursuitBreaker->Target = 0.0f;
    else
        SetPursuitBreakerTarget(breaker ? 1.0f : 0.0f);

    if (State == HEAT_LOOK) {
        const float heat = perpetrator ? perpetrator->GetHeat() : 0.0f;
        const bool pursued = perpetrator && perpetrator->IsBeingPursued();
        UpdateHeat(view, heat, pursued);
        HeatMeter = heat;
    } else {
        UpdateVisualLook();
    }
    // This follows UpdateHeat, so a change in nitrous reaches the blur amount on the next update.
    if (engine)
        SetNosEngaged(engine->IsNOSEngaged());
    Desaturation = mUVESOverCliffEnabled ? 1.0f : 0.0f;

    if (mUVESOverCliffEnabled && TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_RACING) {
        const float now = TimerSeconds(RealTimer);
        // For the first 2.25 seconds the fade start keeps moving up to now, holding w at 0. After
        // that w climbs to 1 in half a second: 0.25 seconds in, it is 0.5.
        if (now - OverCliffFadeDelayStartTime < 2.25f)
            OverCliffFadeStartTime = now;
        vFadeColourOverCliff.w = std::clamp(2.0f * (now - OverCliffFadeStartTime), 0.0f, 1.0f);
        // Replaces the camera's fade colour copied earlier, so this must come after that copy.
        vFadeColour = vFadeColourOverCliff;
    } else {
        vFadeColourOverCliff = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
        mUVESOverCliffEnabled = false;
    }
    UpdateLightStreaks(view ? view->GetCamera() : nullptr);
}

void IVisualTreatment::UVESOverCliffOnOff(bool on) {
    if (on) {
        InitLightStreaks();
        // Switching on again restarts the delay. Real time is used because Update measures the
        // fade on that timer.
        OverCliffFadeDelayStartTime = TimerSeconds(RealTimer);
    } else {
        DeInitLightStreaks();
        vFadeColourOverCliff = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    mLightStreaksEnabled = mUVESOverCliffEnabled = on;
}

void IVisualTreatment::SetGradient(float radius_x, float radius_y, float intensity, float x, float y,
                                   float rs, float gs, float bs, float re, float ge, float be) {
    Gradient_radiusX = radius_x;
    Gradient_radiusY = radius_y;
    Gradient_intensity = intensity;
    Gradient_X = x;
    Gradient_Y = y;
    Gradient_RGBs = bVector3(rs, gs, bs);
    Gradient_RGBe = bVector3(re, ge, be);
}

// Every pointer is written without a check, so callers must supply all eleven.
void IVisualTreatment::GetGradient(float *radius_x, float *radius_y, float *intensity, float *x, float *y,
                                   float *rs, float *gs, float *bs, float *re, float *ge, float *be) const {
    *radius_x = Gradient_radiusX;
    *radius_y = Gradient_radiusY;
    *intensity = Gradient_intensity;
    *x = Gradient_X;
    *y = Gradient_Y;
    *rs = Gradient_RGBs.x;
    *gs = Gradient_RGBs.y;
    *bs = Gradient_RGBs.z;
    *re = Gradient_RGBe.x;
    *ge = Gradient_RGBe.y;
    *be = Gradient_RGBe.z;
}

/*
 * Carries the current values of a camera take over to the render camera, the front end, the
 * animated scene, the sun and flare, and the smoke tweakables. The handlers read the take in
 * UpdateFrameBegin or UpdateFrameEnd, and those that leave something behind in the game undo it in
 * OnRelease. The lens, fade, letterbox and focus handlers fetch the camera anew on each call
 * through the mover held by TheICEManager, so they do nothing while there is none. Event tags and
 * overlays act on changes, so they remember what they last saw.
 */
#include "Camera/ICE/runtime/Jyx/ICEUserChannels.hpp"

#include "Animation/AnimDriverManager.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/LensFlare.hpp"
#include "World/CarRenderConn.hpp"
#include "World/CrowdManager.hpp"
#include "World/SunAndSky.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

#include <algorithm>
#include <cmath>

namespace ICE {
namespace User {
#include "Camera/ICE/runtime/Jyx/ICEOverlayTable.inc"
} // namespace User
} // namespace ICE

FASTMEM_CLASS_OPERATORS(ICEUserChannelLens)
FASTMEM_CLASS_OPERATORS(ICEUserChannelFade)
FASTMEM_CLASS_OPERATORS(ICEUserChannelLetterBox)
// Its blocks carry the base class's tag.
void *ICEUserChannelEvents::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ICEChannelHandler");
}
void ICEUserChannelEvents::operator delete(void *p, std::size_t size) {
    // The base destructor is virtual, so size is that of the object's real class even when it is
    // deleted through the base. Free thus gets the same size and tag that Alloc got.
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "ICEChannelHandler");
}
FASTMEM_CLASS_OPERATORS(ICEUserChannelOverlays)
FASTMEM_CLASS_OPERATORS(ICEUserChannelFocus)
FASTMEM_CLASS_OPERATORS(ICEUserChannelRawFocus)
FASTMEM_CLASS_OPERATORS(ICEUserChannelFreezeBomb)
FASTMEM_CLASS_OPERATORS(ICEUserChannelLensFlare)
FASTMEM_CLASS_OPERATORS(ICEUserChannelColour)
FASTMEM_CLASS_OPERATORS(ICEUserChannelGradFilter)
FASTMEM_CLASS_OPERATORS(ICEUserChannelAnchorFreeze)
FASTMEM_CLASS_OPERATORS(ICEUserChannelSmoke)

namespace {

constexpr int kOverlayPriority = 103;
constexpr int kOverlayLoadingRequest = 10;
constexpr float kFramesPerSecond = 30.0f;

// The render camera of the registered shot mover, or null.
Camera *ShotCamera() {
    ICECameraMover *mover = TheICEManager.mCameraMover;
    // The unchecked cast relies on the shot mover's camera having been created as a
    // User_ICECamera, as User_ICECameraMover does.
    User_ICECamera *camera = mover ? static_cast<User_ICECamera *>(mover->mCamera) : nullptr;
    return camera ? camera->mCamera : nullptr;
}

// Writes all four values or none. With no camera, or while updating is stopped, the previous focus
// stays in place, and that goes for the zeros which switch the effect off too.
void SetDepthOfField(float focus, float depth, float falloff, float intensity) {
    Camera *camera = ShotCamera();
    if (!camera || Camera::StopUpdating)
        return;
    camera->SetFocalDistance(focus);
    camera->SetDepthOfField(depth);
    camera->SetDOFFalloff(falloff);
    camera->SetDOFMaxIntensity(intensity);
}

bool IsSet(const ICETake *take, int element) {
    return take->Values[element].UnsignedInt != 0;
}

// Folds an angle into 0 to 360 by way of a 16-bit turn, where the mask does the wrapping: 450
// becomes 81920, masked to 16384, which is 90, and -90 comes out as 270. The product has to fit an
// int, so the input must stay within 32768 degrees either way.
float Wrap360(float degrees) {
    const int a = (static_cast<int>(degrees * 65536.0f) / 360) & 0xFFFF;
    return static_cast<float>(a) * 360.0f / 65536.0f;
}

} // namespace

// ---- lens, fade, letterbox ----

void ICEUserChannelLens::UpdateFrameEnd(ICETake *take, float) {
    Camera *camera = ShotCamera();
    if (!camera)
        return;
    // The override flag swaps in the auxiliary lens length. Either one is held to 10 to 500 before
    // it becomes an angle.
    const float lens = IsSet(take, eICE_INTERVAL_LENS_OVERRIDE)
                           ? take->GetValueFloat(eICE_KEY_LENS_LENGTH_AUX)
                           : take->GetValueFloat(eICE_KEY_LENS_LENGTH);
    if (!Camera::StopUpdating)
        camera->SetFieldOfView(ICE::ConvertLensLengthToFovAngle(std::clamp(lens, 10.0f, 500.0f)));
    // The near plane follows the take even while StopUpdating holds the field of view.
    const float nearZ = std::clamp(take->GetValueFloat(eICE_KEY_NEAR_CLIP), 0.05f, 100.0f);
    if (nearZ >= 0.0f)
        camera->SetNearZ(nearZ);
}

// Also serves as the release, so a take that ends faded out does not leave the screen covered.
void ICEUserChannelFade::Init() {
    if (Camera *camera = ShotCamera())
        camera->SetFadeColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void ICEUserChannelFade::UpdateFrameEnd(ICETake *take, float) {
    Camera *camera = ShotCamera();
    if (!camera)
        return;
    static const float kColours[5][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The key is a percentage: 50 gives an alpha of 0.5, and 150 is cut to 1.
    const float alpha = std::clamp(take->GetValueFloat(eICE_KEY_FADE) * 0.01f, 0.0f, 1.0f);
    // Indexes black, white, red, green and blue. A number past the table leaves the previous
    // colour and alpha on the camera.
    const unsigned int colour = take->Values[eICE_INTERVAL_FADE_TO_COLOR].UnsignedInt;
    if (colour < 5)
        camera->SetFadeColor(kColours[colour][0], kColours[colour][1], kColours[colour][2], alpha);
}

void ICEUserChannelLetterBox::Init() {
    if (Camera *camera = ShotCamera())
        camera->SetLetterBox(0.0f);
}

void ICEUserChannelLetterBox::UpdateFrameEnd(ICETake *take, float) {
    // The key is a percentage of mLetterBoxHeight: with the default 0.125, a key of 40 gives 0.05.
    if (Camera *camera = ShotCamera())
        camera->SetLetterBox(mLetterBoxHeight *
                             std::clamp(take->GetValueFloat(eICE_KEY_LETTERBOX) * 0.01f, 0.0f, 1.0f));
}

// ---- event tags ----

void ICEUserChannelEvents::FireEventTag(unsigned int tag) {
    if (INIS::mInstance)
        INIS::mInstance->FireEventTag(tag);
    else if (CAnimDriverManager::mEnableCameraCut)
        CAnimDriverManager::FireEventTag(tag);
}

// Walks the intervals from and to, both included, and fires a tag only where it differs from the
// interval before. Tags 5, 5, 0, 5 fire 5 twice, because the zero resets mOldTag. Starting again
// at the interval handled last is harmless for the same reason.
void ICEUserChannelEvents::TriggerEvents(ICETake *take, uint16_t from, uint16_t to) {
    // A range that runs backwards, as after a jump to an earlier point of the take, fires nothing.
    if (!take || from == kNoInterval || to == kNoInterval || to < from)
        return;
    for (unsigned int i = from; i <= to; ++i) {
        const uint32_t tag = take->GetValue(eICE_INTERVAL_EVENT_TAG, static_cast<uint16_t>(i)).UnsignedInt;
        if (tag != 0 && tag != mOldTag)
            FireEventTag(tag);
        mOldTag = tag;
    }
}

void ICEUserChannelEvents::UpdateFrameBegin(ICETake *take, float) {
    // At the start of a take the memory is cleared, so a replay fires its first tag again.
    if (take->fParameter <= 0.0f) {
        mOldTag = 0;
        mOldTagInterval = kNoInterval;
    }
    const uint16_t c = take->Channels[eICE_CHANNEL_TAG].nCurrentInterval;
    if (c == ICEChannel::kNone)
        return;
    // The first update starts at the current interval, so joining a take midway does not fire the
    // tags before it.
    if (mOldTagInterval == kNoInterval)
        mOldTagInterval = c;
    // Passing the whole range catches intervals that a long frame stepped over: from 2 to 5, the
    // tags of 3 and 4 fire as well.
    TriggerEvents(take, mOldTagInterval, c);
    mOldTagInterval = c;
}

// Fires the tags that playback had not reached, up to the last interval, so a take cut short still
// delivers them. Setting mOldTagInterval to the interval count makes a second release an empty
// range.
void ICEUserChannelEvents::OnRelease() {
    ICETake *take = TheICEManager.GetCameraTake();
    const unsigned int n = take ? take->Channels[eICE_CHANNEL_TAG].nIntervals : mOldTagInterval;
    if (n != 0 && n != kNoInterval) {
        TriggerEvents(take, mOldTagInterval, static_cast<uint16_t>(n - 1));
        mOldTagInterval = static_cast<uint16_t>(n);
    }
    NISSmokeOverride = false;
}

// ---- overlays ----

int ICEUserChannelOverlays::GetOverlayIndex(uint8_t overlay) {
    for (int i = 0;
         i < static_cast<int>(sizeof(ICE::User::gIceOverlays) / sizeof(ICE::User::gIceOverlays[0])); ++i)
        if (ICE::User::gIceOverlays[i].overlay == overlay)
            return i;
    return 0;
}

const char *ICEUserChannelOverlays::GetLabel(unsigned int, unsigned int overlay) {
    return ICE::User::gIceOverlays[GetOverlayIndex(static_cast<uint8_t>(overlay))].package;
}

void ICEUserChannelOverlays::ShowOverlay(uint8_t overlay) {
    if (overlay == 0)
        return;
    // One overlay at a time: a second is refused while the first is up. The exception is an
    // overlay whose removal failed, which may be replaced, and storing the new number clears that
    // mark.
    if ((mOverlay & mOverlayMask) != 0 && (mOverlay & mOverlayError) == 0)
        return;
    ELoadingScreenOff::Create(kOverlayLoadingRequest);
    mOverlay = overlay;
    if (cFEng::mInstance)
        cFEng::mInstance->PushNoControlPackage(GetLabel(0, overlay), kOverlayPriority, 0);
}

void ICEUserChannelOverlays::HideOverlay() {
    if ((mOverlay & mOverlayMask) == 0)
        return;
    const char *package = GetLabel(0, mOverlay & mOverlayMask);
    // Pops only a package that is really on the stack. Otherwise the number is kept with the error
    // bit, 5 becoming 0x85, so a later call still finds overlay 5 and tries again.
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed(package)) {
        cFEng::mInstance->PopNoControlPackage(package);
        mOverlay = 0;
    } else {
        mOverlay |= mOverlayError;
    }
}

void ICEUserChannelOverlays::UpdateFrameEnd(ICETake *take, float) {
    // Forgetting the last number at the start of a take lets a replay show its first overlay
    // again.
    if (take->fParameter <= 0.0f)
        mOldOverlay = 0;
    const int overlay = static_cast<int>(take->Values[eICE_INTERVAL_OVERLAY].UnsignedInt);
    // Acts only when the number changes. The old overlay has to be hidden first, since ShowOverlay
    // refuses to put one over another.
    if (overlay > 0 && overlay != mOldOverlay) {
        HideOverlay();
        ShowOverlay(static_cast<uint8_t>(overlay));
    } else if (overlay == 0) {
        HideOverlay();
    }
    mOldOverlay = overlay;
}

// ---- depth of field ----

void ICEUserChannelFocus::Init() {
    SetDepthOfField(0.0f, 0.0f, 0.0f, 0.0f);
}

// Works out the near and far limits of sharpness from lens length, aperture and distance with the
// usual hyperfocal formulas, in millimetres. A 50 mm lens at f/2 focused at 5 m has H = 41717,
// near 4469 and far 5674, giving a focus of 5.07, a depth of 1.2 and a falloff of 1.25.
void ICEUserChannelFocus::UpdateFrameEnd(ICETake *take, float) {
    const float f = take->GetValueFloat(eICE_KEY_LENS_LENGTH);
    const int n = take->GetValueInt(eICE_KEY_APERTURE);
    // Apertures are table steps from 0 to 36; a value outside them turns the effect off.
    if (n < 0 || n >= 37) {
        SetDepthOfField(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Keeps the subject at least 1 mm beyond the focal length, so s - f below cannot reach zero.
    const float s = std::max(take->GetValueFloat(eICE_KEY_FOCAL_DISTANCE) * 1000.0f, f + 1.0f);
    const float N = ICE::ConvertApertureNumberToFStop(static_cast<float>(n));
    const float H = f * f / (N * 0.03f) + f;
    const float nearD = (H - f) * s / (H + s - 2.0f * f);
    // From the hyperfocal distance outwards everything is sharp and the formula would divide by
    // zero or turn negative, so the far limit becomes 100 km.
    float farD = H - s > 0.00000001f ? (H - f) * s / (H - s) : 100000000.0f;
    if (farD < nearD)
        farD = nearD + 1.0f;
    // Halves the sum and turns millimetres into metres in one factor. The depth is the full width
    // from near to far.
    const float focus = std::max(0.0f, (farD + nearD) * 0.0005f);
    const float depth = std::max(0.0f, (farD - nearD) * 0.001f);
    const float falloff = (f / (s - f)) * (f / N) + 1.0f;
    SetDepthOfField(focus, depth, falloff, 3.0f);
}

void ICEUserChannelRawFocus::Init() {
    SetDepthOfField(0.0f, 0.0f, 0.0f, 0.0f);
}

void ICEUserChannelRawFocus::UpdateFrameEnd(ICETake *take, float) {
    // With the override off nothing is written, so focus set by ICEUserChannelFocus stays. With it
    // on, both write the same camera values and the later one in the frame counts.
    if (!IsSet(take, eICE_INTERVAL_RAWFOCUS_OVERRIDE))
        return;
    const float nearD = take->GetValueFloat(eICE_KEY_NEAR_FOCUS),
                farD = take->GetValueFloat(eICE_KEY_FAR_FOCUS);
    float focus = std::max(0.0f, (nearD + farD) / 2.0f);
    float depth = std::max(0.0f, farD - nearD);
    float falloff = 2.0f * take->GetValueFloat(eICE_KEY_BLUR_FALLOFF);
    float intensity = 3.0f * take->GetValueFloat(eICE_KEY_BLUR_INTENSITY);
    // An intensity key below 1 also widens the sharp zone: a key of 0.5 gives 1.5, so a depth of 4
    // becomes 8. A zone with no depth is widened from the focus distance instead, and an intensity
    // near zero clears all four values.
    if (intensity < 3.0f) {
        if (intensity <= 0.001f)
            focus = depth = falloff = intensity = 0.0f;
        else
            depth = (depth <= 0.001f ? focus : depth) * 3.0f / intensity;
    }
    SetDepthOfField(focus, depth, falloff, intensity);
}

// ---- the animated scene's freeze-frame ----

void ICEUserChannelFreezeBomb::OnTakeSetup() {
    if (INIS::mInstance)
        mScene = INIS::mInstance->GetAnimScene();
}

void ICEUserChannelFreezeBomb::OnTakeChange() {
    // Applies the new take's freeze state at once instead of waiting for its next frame.
    if (ICETake *take = TheICEManager.GetCameraTake())
        UpdateFrameBegin(take, 0.0f);
}

void ICEUserChannelFreezeBomb::UpdateFrameBegin(ICETake *take, float) {
    // Only the running cinematic's scene: a take can outlive its cinematic.
    mScene = INIS::mInstance ? INIS::mInstance->GetAnimScene() : nullptr;
    if (!mScene)
        return;
    if (IsSet(take, eICE_INTERVAL_FREEZE_ACTIVE)) {
        int frame = static_cast<int>(take->Values[eICE_INTERVAL_FREEZE_FRAME].UnsignedInt);
        const uint16_t interval = take->Channels[eICE_CHANNEL_FREEZE].nCurrentInterval;
        // Frame 0 means to freeze where the interval begins. A start of 0.25 in a take of length 8
        // gives 0.25 * 8 * 30 = 60, which is then written back to the interval.
        if (frame == 0 && interval != ICEChannel::kNone && take->pTakeData) {
            float start = 0.0f, end = 0.0f;
            take->GetIntervalBracket(eICE_CHANNEL_FREEZE, interval, &start, &end);
            frame = static_cast<int>(start * take->pTakeData->Length * kFramesPerSecond);
            ICEValue v{};
            v.UnsignedInt = static_cast<uint32_t>(frame);
            take->SetValue(eICE_INTERVAL_FREEZE_FRAME, interval, v);
        }
        mScene->mFrozenFrame = frame;
        mScene->mFrozen = true;
        // The crowd is stopped together with the scene, or it would go on moving around frozen
        // actors.
        TheCrowdManager.Pause();
    } else {
        mScene->mFrozenFrame = 0;
        mScene->mFrozen = false;
        TheCrowdManager.Unpause();
    }
}

void ICEUserChannelFreezeBomb::OnRelease() {
    // A take released after its cinematic ended (the camera shut down under
    // a scene that was still playing) must not write into the freed scene.
    if (mScene && INIS::mInstance && INIS::mInstance->GetAnimScene() == mScene) {
        mScene->mFrozenFrame = 0;
        mScene->mFrozen = false;
    }
    mScene = nullptr;
    // Done even when the scene is already gone, so the crowd's pause cannot outlast the take.
    TheCrowdManager.Unpause();
}

// ---- lens flare, colour ----

void ICEUserChannelLensFlare::UpdateFrameEnd(ICETake *take, float) {
    if (!IsSet(take, eICE_INTERVAL_LENSFLARE_OVERRIDE)) {
        // Switching the override off within a take has the same effect as releasing it.
        OnRelease();
        return;
    }
    ScreenLensFlare.blendModifier = take->GetValueFloat(eICE_KEY_LENSFLARE_BLEND);
    ScreenLensFlare.sizeModifier = take->GetValueFloat(eICE_KEY_LENSFLARE_SCALE);
    // The first and third values are angles and are wrapped; the middle one goes through
    // unchanged.
    if (SunAndSky *sky = SunAndSky::Get())
        sky->OverrideSunPosition(Wrap360(take->GetValueFloat(eICE_KEY_LENSFLARE_LAT)),
                                 take->GetValueFloat(eICE_KEY_LENSFLARE_SUNV),
                                 Wrap360(take->GetValueFloat(eICE_KEY_LENSFLARE_FLAREV)));
}

void ICEUserChannelLensFlare::OnRelease() {
    ScreenLensFlare.blendModifier = 1.0f;
    ScreenLensFlare.sizeModifier = 1.0f;
    if (SunAndSky *sky = SunAndSky::Get())
        sky->ReleaseSunPositionOverride();
}

void ICEUserChannelColour::UpdateFrameEnd(ICETake *take, float) {
    // While the override is off the members keep the last values asked for.
    if (!IsSet(take, eICE_INTERVAL_COLOUR_OVERRIDE))
        return;
    mTint[0] = take->GetValueFloat(eICE_KEY_COLOUR_TINT_CX);
    mTint[1] = take->GetValueFloat(eICE_KEY_COLOUR_TINT_CY);
    mTint[2] = take->GetValueFloat(eICE_KEY_COLOUR_TINT_CZ);
    mSaturation = take->GetValueFloat(eICE_KEY_COLOUR_SATURATION);
}

// ---- anchor freeze, smoke ----

ICEUserChannelAnchorFreeze::~ICEUserChannelAnchorFreeze() {
    CameraAI::ICEAnchorFreeze(false);
}

void ICEUserChannelAnchorFreeze::OnRelease() {
    CameraAI::ICEAnchorFreeze(false);
}

void ICEUserChannelAnchorFreeze::UpdateFrameBegin(ICETake *take, float) {
    CameraAI::ICEAnchorFreeze(IsSet(take, eICE_INTERVAL_ANCHOR_FREEZE_ACTIVE));
}

// Has to run while the tweakables hold the game's own values, because Restore writes back whatever
// is saved here.
void ICEUserChannelSmoke::Init() {
    mPrevSmoke = Tweak_DoFXSmoke;
    mPrevSlip = Tweak_DoFXSlip;
    mPrevSlide = Tweak_DoFXSlide;
    mPrevDrive = Tweak_DoFXDrive;
    mPrevMaxTime = Tweak_MaxTimeSlippingToEmitSmoke;
}

void ICEUserChannelSmoke::Restore() {
    Tweak_DoFXSmoke = mPrevSmoke;
    Tweak_DoFXSlip = mPrevSlip;
    Tweak_DoFXSlide = mPrevSlide;
    Tweak_DoFXDrive = mPrevDrive;
    Tweak_MaxTimeSlippingToEmitSmoke = mPrevMaxTime;
}

void ICEUserChannelSmoke::UpdateFrameBegin(ICETake *take, float) {
    // Restores on every inactive frame, so a change made to these tweakables elsewhere after Init
    // does not last while this handler updates.
    if (!IsSet(take, eICE_INTERVAL_SMOKE_ACTIVE)) {
        Restore();
        return;
    }
    // With emitters on, slip, slide and drive effects are all enabled and the heat flag decides
    // the smoke; with them off, all four are disabled.
    if (IsSet(take, eICE_INTERVAL_SMOKE_EMITTER)) {
        Tweak_DoFXSmoke = IsSet(take, eICE_INTERVAL_SMOKE_HEAT) ? 1 : 0;
        Tweak_DoFXSlip = Tweak_DoFXSlide = Tweak_DoFXDrive = 1;
    } else {
        Tweak_DoFXSmoke = Tweak_DoFXSlip = Tweak_DoFXSlide = Tweak_DoFXDrive = 0;
    }
    Tweak_MaxTimeSlippingToEmitSmoke = take->GetValueFloat(eICE_KEY_SMOKE_LIMIT);
    // Repeats on each frame the flag is set, so emitters started in between are removed too.
    if (IsSet(take, eICE_INTERVAL_SMOKE_KILL) && gEmitterSystem)
        gEmitterSystem->KillEverything();
}

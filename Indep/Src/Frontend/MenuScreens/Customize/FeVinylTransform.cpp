/*
 * Edits the placement of one vinyl with the direction buttons, where the meaning of a press
 * depends on the side of the car in view. The triggers choose the transform kind, and a press
 * looks up an operation and step in stateTable by camera state, kind and direction. Presses run in
 * fast vinyl mode; once they pause for mRepeatTime seconds, a front-end tick leaves that mode and
 * previews the part again. The garage supplies the camera angle and has its user controls changed
 * while the screen lives.
 */
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Nokra/bStringHash.hpp"

// The included table is written in terms of this macro, so it must be defined before the include
// and can go right after it.
#define IR(op, step)                                                                                         \
    InputResult {                                                                                            \
        op, step                                                                                             \
    }
// Indexed by mCamState, then transform kind, then direction; the rows of the table must keep this
// order.
const InputResult FeVinylTransform::stateTable[5][NUM_TRANSFORMS][INPUT_MAX] = {
#include "Frontend/MenuScreens/Customize/FeVinylTransformTable.inc"
};
#undef IR

namespace {

// The three objects of each transform kind's prompt.
constexpr unsigned kTransformObjects[NUM_TRANSFORMS][3] = {
    {0x700CCDB9u, 0x2A34D81Bu, 0x6AEEBC0Cu},
    {0xC3EB496Au, 0xD76A21ACu, 0xDDE0661Du},
    {0xE3F1D2B1u, 0x92911E13u, 0x936D3E04u},
    {0x874EF2BCu, 0x5974E8BEu, 0x673C662Fu},
};

} // namespace

FeVinylTransform::FeVinylTransform(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    mGarage = FeGarageMain::spInstance;
    // The thresholds must be read before Setup, which already sorts the camera angle by them.
    ReadSettings();
    Setup();
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(bStringHash("ISNOTWII"), GetPackageName(), nullptr);
}

FeVinylTransform::~FeVinylTransform() {
    // The garage may have been replaced since the constructor saved the pointer, so it is touched
    // only while it is still the current one.
    if (mGarage && mGarage == FeGarageMain::spInstance) {
        mGarage->mCameraKey = 0;
        mGarage->bUserZoom = true;
        mGarage->bUserRotate = false;
    }
    if (sInstance == this)
        sInstance = nullptr;
}

void FeVinylTransform::ReadSettings() {
    const Attrib::Gen::frontend settings(Attrib::StringToKey("customization"));
    // Without the collection the times and angles keep the values they had.
    if (!settings.GetConstCollection())
        return;
    settings.vinyl_hold_time(mRepeatTime);
    settings.vinyl_transform_right_angle(mRightThresholdAngle);
    settings.vinyl_transform_rear_angle(mRearThresholdAngle);
    settings.vinyl_transform_left_angle(mLeftThresholdAngle);
    settings.vinyl_transform_front_angle(mFrontThresholdAngle);
}

void FeVinylTransform::OnAttributeChange(const Attrib::Collection *, unsigned int key) {
    using F = Attrib::Gen::frontend;
    if (key == F::vinyl_hold_time_Key() || key == F::vinyl_transform_right_angle_Key() ||
        key == F::vinyl_transform_rear_angle_Key() || key == F::vinyl_transform_left_angle_Key() ||
        key == F::vinyl_transform_front_angle_Key())
        ReadSettings();
}

void FeVinylTransform::Setup() {
    FE::String::SetLanguageHash(GetPackageName(), 0xA08E01D7u, 0xEB1E6E98u);
    if (mGarage) {
        mGarage->bUserRotate = true;
        mGarage->bUserZoom = false;
    }
    UpdateCameraState();
}

void FeVinylTransform::SetupForLayer(VinylSelectablePart *part, bool decal) {
    mDecal = decal;
    const char *package = GetPackageName();
    if (part) {
        // SetMirror works on mVinylPart, so the part is stored first. A null part keeps the
        // earlier one and only the texts change.
        mVinylPart = part;
        SetMirror(part->GetMirror());
        if (part->GetDefaultMirror() || decal) {
            FE::Object::SetScript(package, 0x4530BBA4u, FEHash("SHOW"), true);
        } else {
            // A part that offers no mirroring has any stored mirror switched off, as its prompt is
            // hidden.
            SetMirror(false);
            FE::Object::SetScript(package, 0x4530BBA4u, FEHash("HIDE"), true);
        }
        if (part->IsNonDeformable()) {
            // The triggers then cycle through kinds 0 to 2 only.
            mMaxTransform = 3;
            if (cFEng::mInstance)
                cFEng::mInstance->QueuePackageMessage(0x472A1B35u, package, nullptr);
        }
    }
    FE::String::SetLanguageHash(package, bStringHash("TITLE_DATA"), decal ? 0xDD9F2124u : 0x4324DFFDu);
    FE::String::SetLanguageHash(package, 0x1F1DBE76u, decal ? 0x9C3BF103u : 0x41DDBD5Cu);
    HighlightTransform();
}

void FeVinylTransform::SetMirror(bool on) {
    if (!mVinylPart)
        return;
    mMirrorOn = on;
    FE::String::SetLanguageHash(GetPackageName(), 0x7A287ED2u, on ? 0xD69BA8FAu : 0xAA10C778u);
    mVinylPart->SetMirror(on);
    mVinylPart->Preview(false);
}

void FeVinylTransform::ToggleMirror() {
    // The same test that shows the mirror prompt in SetupForLayer; keep the two in step.
    if (mVinylPart && (mDecal || mVinylPart->GetDefaultMirror()))
        SetMirror(!mMirrorOn);
}

INPUT FeVinylTransform::InputOf(unsigned message) {
    switch (message) {
    case PAD_UP:
        return INPUT_UP;
    case PAD_DOWN:
        return INPUT_DOWN;
    case PAD_LEFT:
        return INPUT_LEFT;
    case PAD_RIGHT:
        return INPUT_RIGHT;
    default:
        // INPUT_MAX means no direction. It is one past the table's last column, so callers must
        // test for it before indexing.
        return INPUT_MAX;
    }
}

// The tests run upwards, so the thresholds must rise in the order rear, left, front, right. State
// 3 covers both ends of the range: with thresholds of, say, 45, 135, 225 and 315, angles 10 and
// 350 both give 3. Without a garage the angle counts as 0.
void FeVinylTransform::UpdateCameraState() {
    const float angle = mGarage ? mGarage->GetHorizontalCameraAngle() : 0.0f;
    if (angle < mRearThresholdAngle)
        mCamState = 3;
    else if (angle < mLeftThresholdAngle)
        mCamState = 0;
    else if (angle < mFrontThresholdAngle)
        mCamState = 4;
    else if (angle < mRightThresholdAngle)
        mCamState = 1;
    else
        mCamState = 3;
}

// Sets every kind, so the one left behind loses its highlight without being remembered.
void FeVinylTransform::HighlightTransform() {
    for (int kind = 0; kind < NUM_TRANSFORMS; ++kind)
        for (unsigned object : kTransformObjects[kind])
            FE::Object::SetScript(GetPackageName(), object,
                                  FEHash(kind == mTransformState ? "HIGHLIGHT" : "UNHIGHLIGHT"), true);
}

void FeVinylTransform::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    if (msg == PAD_LTRIGGER || msg == PAD_RTRIGGER) {
        FESound::PlayId(8);
        // At least 1, so the modulo cannot divide by zero. With 3 kinds, a left step from 0 gives
        // (0 - 1 + 3) % 3 = 2.
        const int count = mMaxTransform > 0 ? mMaxTransform : 1;
        const int step = msg == PAD_RTRIGGER ? 1 : -1;
        mTransformState = static_cast<TRANSFORMSTATE>((mTransformState + step + count) % count);
        HighlightTransform();
        return;
    }
    const INPUT input = InputOf(msg);
    if (input != INPUT_MAX) {
        if (!mVinylPart)
            return;
        FESound::Play("SOUND_MODIFY_VINYL");
        mRepeating = true;
        VinylSelectablePart::SetFastVinyl(true);
        // Each press restarts the wait, so a quick series ends in one closing preview.
        mHoldTimer = RealTimer;
        // The player can turn the camera between presses, so the side is worked out again before
        // the lookup.
        UpdateCameraState();
        const InputResult r = stateTable[mCamState][mTransformState][input];
        mVinylPart->SetTransformData(static_cast<VINYL_TRANSFORM_TYPE>(r.op), r.step);
        return;
    }
    if (msg == kFrontEndTick && mRepeating && mVinylPart &&
        (RealTimer - mHoldTimer).GetSeconds() > mRepeatTime) {
        // Cleared so that later ticks do not repeat the preview until another direction is
        // pressed.
        mRepeating = false;
        VinylSelectablePart::SetFastVinyl(false);
        mVinylPart->Preview(false);
    }
}

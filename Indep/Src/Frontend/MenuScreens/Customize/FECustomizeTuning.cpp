/*
 * Lets the player tune a part with groups of sliders and shows what each change does to the car's
 * ratings. Setup takes over the part, copies the ride, fetches its ratings as a baseline and
 * builds the first group. A left or right press first moves the slider, then StoreSliderValues
 * writes the sliders into the part, and RefreshHeader installs the part on a fresh copy of the
 * ride to compare it with the baseline. Without previewing, that copy is also applied to the local
 * player's running car. Sliders turn values into screen positions only once their track images are
 * known.
 */
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"

#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/fe_tuning_sliders.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/ISimable.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr unsigned kShow = 0x001CA7C0u;
constexpr unsigned kHide = 0x0016A259u;
constexpr unsigned kInactive = 0xFB12D252u;
// The change in slider value per press, and also the width of the zone around zero in which Act
// stops at zero.
constexpr float kStep = 0.1f;

// The number completes the object's name, so n 2 with "TUNING_SLOT_%d" means TUNING_SLOT_2. This
// overload hashes the script's name; the next takes a hash.
void ScriptNamed(const char *package, const char *format, int n, const char *script) {
    FE::Object::SetScript(package, FE::String::HashString(format, n), FEHashUpper(script), true);
}

void ScriptNamed(const char *package, const char *format, int n, unsigned script) {
    FE::Object::SetScript(package, FE::String::HashString(format, n), script, true);
}

// An object that is missing or has no data reads as x 0.
float PosX(FEObject *obj) {
    const FEObjData *d = obj ? obj->GetObjData() : nullptr;
    return d ? d->Pos.x : 0.0f;
}

} // namespace

// ---- slider ----

WMTuningSlider::WMTuningSlider(unsigned titleHash, float min, float max, float value, unsigned leftHash,
                               unsigned rightHash, const Attrib::RefSpec &ref, unsigned helpHash,
                               bool enabled)
    : FESliderWidget(titleHash, enabled, 0), mLeftBounds{min + 1.0f, 1.0f, 1.0f},
      mRightBounds{1.0f - max, 1.0f, 1.0f}, mCursorPosition{value, 0.0f, 0.0f}, mLeftData(leftHash),
      mRightData(rightHash), mRef(ref), mHelpHash(helpHash) {}

// Until this has run, mCursorPosition.x holds the slider's value; afterwards it holds a screen
// position. Without both bounds images it returns with mInitialized still false, so Draw and Act
// try again.
void WMTuningSlider::Initialize() {
    // The track is where the package puts the two bounds images.
    if (!m_pLeftBounds || !m_pRightBounds)
        return;
    const float value = mCursorPosition.x;
    // Height and depth come from the package's cursor, so drawing moves it only sideways.
    if (const FEObjData *d = m_pCursor ? m_pCursor->GetObjData() : nullptr) {
        mCursorPosition.y = d->Pos.y;
        mCursorPosition.z = d->Pos.z;
    }
    const float left = PosX(m_pLeftBounds);
    // Half the track's length when the bounds lie on either side of x 0: -100 and 100 give 100,
    // and the centre below becomes -100 + 100 = 0.
    mScale = (std::fabs(left) + std::fabs(PosX(m_pRightBounds))) / 2.0f;
    // Set before the length test, so a track of no length is not worked out again on each draw.
    mInitialized = true;
    if (mScale == 0.0f) {
        // A track of no length cannot place a value: the slider stays put.
        FECustomizeTuning *screen = FECustomizeTuning::sInstance;
        // The screen's flag limits the message to once per screen, however many sliders are
        // affected.
        if (!screen || !screen->mReportedZeroTrack) {
            std::fprintf(stderr, "%s: a tuning slider's track has no length; it stays at its centre\n",
                         m_pPackageName ? m_pPackageName : "tuning screen");
            if (screen)
                screen->mReportedZeroTrack = true;
        }
        mCenterPoint = left;
        mCursorPosition.x = left;
        mMinRange = mMaxRange = 0.0f;
        // The position can no longer express the value, so it is kept apart for GetCursorPos to
        // return unchanged.
        mZeroTrackValue = value;
        SetSliderValues(0.0f, 0.0f, kStep, 0.0f);
        return;
    }
    mCenterPoint = left + mScale;
    // With centre 0 and scale 100 a value of 0.5 lands at x 50.
    mCursorPosition.x = value * mScale + mCenterPoint;
    // The bounds store min + 1 and 1 - max, so the next two lines recover min and max and shift
    // them by the centre, measured in half tracks. That matches Act, which divides the plain x by
    // the scale. With centre 0 the range is simply min to max.
    const float r = mCenterPoint / mScale;
    mMinRange = mLeftBounds.x - 1.0f + r;
    mMaxRange = 1.0f - mRightBounds.x + r;
    SetSliderValues(mMinRange, mMaxRange, kStep, mCursorPosition.x);
}

void WMTuningSlider::Draw() {
    if (!mInitialized)
        Initialize();
    FESliderWidget::Draw();
    // The bounds image is scaled to the stretch of track out of reach: min -1 gives width 0, min
    // -0.25 gives 0.75. The right one does the same with max.
    if (m_pLeftBounds)
        m_pLeftBounds->SetSize(mLeftBounds, false);
    if (m_pRightBounds)
        m_pRightBounds->SetSize(mRightBounds, false);
    if (m_pLeftData)
        FE::String::SetLanguageHash(m_pLeftData, mLeftData);
    if (m_pRightData)
        FE::String::SetLanguageHash(m_pRightData, mRightData);
    // Before initialisation x is still a value and not a position, so the cursor must not be moved
    // to it.
    if (m_pCursor && mInitialized)
        m_pCursor->SetPosition(mCursorPosition, false);
}

void WMTuningSlider::Act(const char *, unsigned message) {
    if (!mInitialized)
        Initialize();
    // Without a usable track a press does nothing, which also avoids dividing by a zero scale.
    if (!mInitialized || mScale == 0.0f)
        return;
    // The position is read from the cursor object itself where there is one. It counts from x 0 in
    // half tracks, like mMinRange and mMaxRange.
    float u = (m_pCursor ? PosX(m_pCursor) : mCursorPosition.x) / mScale;
    SetValue(u);
    UpdateSlider(message);
    if (message == PAD_RIGHT && u < mMaxRange) {
        // A step that would jump over zero stops there: from -0.05 a press right gives 0, not
        // 0.05. Otherwise 0.1 is added and held to the range, so 0.95 with a maximum of 1 gives 1.
        // Moving left mirrors this.
        if (u > -kStep && u < 0.0f)
            u = 0.0f;
        else
            u += kStep;
        if (u > mMaxRange)
            u = mMaxRange;
    } else if (message == PAD_LEFT && u > mMinRange) {
        if (u > 0.0f && u < kStep)
            u = 0.0f;
        else
            u -= kStep;
        if (u < mMinRange)
            u = mMinRange;
    }
    // Repeated steps of 0.1 gather rounding error; a remainder this small is made an exact zero.
    if (std::fabs(u) < 0.001f)
        u = 0.0f;
    mCursorPosition.x = u * mScale;
    if (IsRideHeight())
        if (FECustomizeTuning *screen = FECustomizeTuning::sInstance)
            if (TuningSelectablePart *part = screen->GetTuningPart()) {
                // The part keeps ride height from 0 to 1, so the slider's -1 to 1 is mapped: 0.5
                // becomes 0.75. SetupSliders does the reverse when it builds the slider.
                part->SetRideHeight((u + 1.0f) / 2.0f);
                if (screen->ShouldPreviewPart())
                    part->Preview(true);
            }
    Draw();
}

// Undoes the mapping of Initialize: x 50 with centre 0 and scale 100 gives 0.5. A slider without a
// usable track returns the value it was given, so storing it changes nothing.
float WMTuningSlider::GetCursorPos() const {
    if (!mInitialized)
        return mCursorPosition.x; // still the value it was given
    if (mScale == 0.0f)
        return mZeroTrackValue;
    return (mCursorPosition.x - mCenterPoint) / mScale;
}

// ---- screen ----

FECustomizeTuning::FECustomizeTuning(ScreenConstructorData *data)
    : ArrayWidgetMenu(data, 4), mStatsWidget(PackageFilename, 3, 0.0f, 0.25f) {
    // Sliders reach the screen, its part and its reporting flag through this pointer.
    sInstance = this;
    // Pushed for the life of the screen; the destructor pops it again, so the two must stay
    // paired.
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
}

FECustomizeTuning::~FECustomizeTuning() {
    // The screen owns the part handed to Setup.
    delete mTuningPart;
    mTuningPart = nullptr;
    delete mSliderStats;
    mSliderStats = nullptr;
    if (sInstance == this)
        sInstance = nullptr;
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    ClearData();
}

// Takes ownership of the part. The ride is copied, and a null one leaves the earlier copy in
// place.
void FECustomizeTuning::Setup(TuningSelectablePart *part, RideInfo *ride, unsigned vehicleKey,
                              DALVehicleCommands::CarInfo car, bool preview) {
    mShouldPreviewPart = preview;
    if (ride)
        mRideInfo = *ride;
    mPVehicleKey = vehicleKey;
    mMode = car.mode;
    // Passing the same part again must not delete it, as it is used right below.
    if (mTuningPart != part)
        delete mTuningPart;
    mTuningPart = part;
    if (mShouldPreviewPart && mTuningPart)
        mTuningPart->Preview(true);
    delete mSliderStats;
    // This baseline points at mRideInfo, which stays untuned. It has to be run before
    // SetupSliders, whose RefreshHeader compares against it.
    mSliderStats = new DALVehicleCommands::GetSliderStats(&mRideInfo, mPVehicleKey, mMode);
    gTheDALManager.HandleCommand(mSliderStats, -1);
    FE::String::SetLanguageHash(PackageFilename, kGroupTitle, kGroupTitles[0]);
    SetupSliders(TuningSelectablePart::SLIDER_SUSPENSION);
    mStatsWidget.Setup(car);
}

// Slots are named from 1, so group 2 highlights TUNING_SLOT_3. A group out of range leaves the
// title and sliders as they were.
void FECustomizeTuning::SetTuningGroup(int group) {
    for (int n = 1; n <= TuningSelectablePart::NUM_SLIDER_TYPES; ++n)
        ScriptNamed(PackageFilename, "TUNING_SLOT_%d", n, "UNHIGHLIGHT");
    ScriptNamed(PackageFilename, "TUNING_SLOT_%d", group + 1, "HIGHLIGHT");
    if (group < 0 || group >= TuningSelectablePart::NUM_SLIDER_TYPES)
        return;
    FE::String::SetLanguageHash(PackageFilename, kGroupTitle, kGroupTitles[group]);
    SetupSliders(static_cast<TuningSelectablePart::SliderType>(group));
}

// Rebuilds the list from the part. Values set in the group being left are not lost, since each
// left or right press has already stored them.
void FECustomizeTuning::SetupSliders(TuningSelectablePart::SliderType type) {
    ClearData();
    mCurrentGroup = type;
    // Brakes use the layout message SET_3, the other groups SET_4.
    const bool brakes = type == TuningSelectablePart::SLIDER_BRAKES;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FE::String::HashString("SET_%d", brakes ? 3 : 4),
                                              PackageFilename, nullptr);
    // Matches the list's start at the first slider, set at the end of this method.
    ScriptNamed(PackageFilename, "WIDGET_HIGHLIGHT_%d", 1, "HIGHLIGHT");
    for (int n = 2; n <= 4; ++n)
        ScriptNamed(PackageFilename, "WIDGET_HIGHLIGHT_%d", n, "UNHIGHLIGHT");
    if (mTuningPart) {
        const int gears = mTuningPart->GetNumGears(mRideInfo);
        const Attrib::Gen::fe_tuning_sliders group(TuningSelectablePart::GetAttribTuningSliders(type));
        const int count = static_cast<int>(group.Num_fe_slider());
        for (int i = 0; i < count; ++i) {
            // A gear slider beyond the ride's gears is left out: with 5 gears, indices 0 to 4
            // stay. The one at kAlwaysShownGearSlider stays whatever the count.
            if (type == TuningSelectablePart::SLIDER_DRIVETRAIN && i >= gears && i != kAlwaysShownGearSlider)
                continue;
            float value = 0.0f, min = 0.0f, max = 0.0f;
            mTuningPart->GetTuningSlider(value, min, max, type, i);
            const FETuningSlider &record = group.fe_slider(static_cast<unsigned>(i));
            // Ride height is not taken from GetTuningSlider but from the part's own 0 to 1 figure,
            // spread to -1 to 1: 0.75 becomes 0.5. Min and max stay as fetched.
            if (record.TitleHash == WMTuningSlider::kRideHeightTitle)
                value = 2.0f * mTuningPart->GetRideHeight() - 1.0f;
            AddSliderOption(new WMTuningSlider(record.TitleHash, min, max, value, record.LeftHash,
                                               record.RightHash, record.Ref, record.HelpHash, true));
        }
    }
    SetInitialPosition(0, -1);
    // Comes after the list is filled, because locks and arrows are read from its sliders.
    RefreshHeader();
}

// Returns null for an index without a datum, so callers may ask for four rows when the group has
// fewer. The cast relies on SetupSliders adding nothing but WMTuningSlider widgets.
WMTuningSlider *FECustomizeTuning::SliderAt(int index) {
    WidgetDatum *d = static_cast<WidgetDatum *>(GetDatumAt(index));
    return d ? static_cast<WMTuningSlider *>(d->GetWidget()) : nullptr;
}

WMTuningSlider *FECustomizeTuning::HighlightedSlider() {
    WidgetDatum *d = Current();
    return d ? static_cast<WMTuningSlider *>(d->GetWidget()) : nullptr;
}

// Writes back the whole group, not just the slider that moved. Sliders not drawn yet give back the
// value they were built with, so they leave the part as it was.
void FECustomizeTuning::StoreSliderValues() {
    if (mTuningPart)
        for (int i = 0; i < GetNumData(); ++i)
            if (WMTuningSlider *s = SliderAt(i))
                mTuningPart->SetTuning(s->GetRef(), s->GetCursorPos());
    RefreshHeader();
}

void FECustomizeTuning::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // The base goes first so that the slider has moved before StoreSliderValues reads it.
    ArrayWidgetMenu::NotificationMessage(msg, obj, param1, param2);
    switch (msg) {
    case PAD_LEFT:
    case PAD_RIGHT:
        StoreSliderValues();
        break;
    case PAD_LTRIGGER:
        FESound::PlayId(13);
        break;
    case PAD_RTRIGGER:
        FESound::PlayId(14);
        break;
    default:
        break;
    }
    if (WidgetDatum *d = Current()) {
        // Back on the first slider, row 4 is unhighlighted, but only after the cursor has left
        // that slider once. The flag is not cleared here when the group changes.
        if (GetIndex(d) == 0) {
            if (mHasMovedCursor)
                ScriptNamed(PackageFilename, "WIDGET_HIGHLIGHT_%d", 4, "UNHIGHLIGHT");
        } else {
            mHasMovedCursor = true;
        }
    }
}

// Hands the tuned figures to the car being driven. It does nothing without a local player, without
// that player's car or if the vehicle key finds no attributes.
void FECustomizeTuning::ApplyToRunningCar(const RideInfo &ride) {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *car = player ? player->GetSimable() : nullptr;
    if (!car)
        return;
    Attrib::Gen::pvehicle instance(mPVehicleKey);
    if (!instance.GetConstCollection())
        return;
    // The instance is modified under this key before the ride writes into it. Engine and chassis
    // receive it only after the write, so both get the tuned values; a car lacking either
    // interface skips that one.
    instance.Modify(
        Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForTuning"), 0);
    ride.WriteTo(instance, true);
    if (IEngine *engine = car->QueryInterface<IEngine>())
        engine->SetAttributes(instance);
    if (IChassis *chassis = car->QueryInterface<IChassis>())
        chassis->SetAttributes(instance);
}

void FECustomizeTuning::RefreshHeader() {
    ArrayWidgetMenu::RefreshHeader();
    if (mTuningPart && mSliderStats) {
        // Installing on a copy keeps mRideInfo untuned, so each refresh starts from the same car
        // and changes do not pile up.
        auto copy = std::make_unique<RideInfo>(mRideInfo);
        mTuningPart->Install(copy.get());
        DALVehicleCommands::GetSliderStats stats(copy.get(), mPVehicleKey, mMode);
        gTheDALManager.HandleCommand(&stats, -1);
        for (unsigned i = 0; i < 3; ++i) {
            // One level counts 0.25. Falling from level 2 with 0.0625 to level 1 with 0.1875 gives
            // -0.25 + 0.125 = -0.125, shown as "-50".
            mLastChange[i] = static_cast<float>(stats.Levels[i] - mSliderStats->Levels[i]) * 0.25f +
                             stats.Values[i] - mSliderStats->Values[i];
            mStatsWidget.SetValue(i, stats.Hashes[i], static_cast<unsigned>(stats.Levels[i]), stats.Values[i],
                                  mLastChange[i]);
        }
        DALVehicleCommands::GetTierForCustomizableCar tier(copy.get(), mPVehicleKey, mMode);
        gTheDALManager.HandleCommand(&tier, -1);
        mStatsWidget.SetTier(tier.mTier);
        // While previewing, the part shows on the previewed car instead. The copy ends with this
        // block, so it has to be applied here.
        if (!mShouldPreviewPart)
            ApplyToRunningCar(*copy);
    }
    const int start = GetStartDatum();
    // Rows map to data from the scroll position: with start 2, row 1 shows datum 2. A row without
    // a slider keeps its lock as it was.
    for (int n = 1; n <= 4; ++n)
        if (WMTuningSlider *s = SliderAt(start + n - 1))
            ScriptNamed(PackageFilename, "LOCK_GROUP_%d", n, s->IsLocked() ? kShow : kHide);
    WidgetDatum *d = Current();
    if (WMTuningSlider *s = d ? static_cast<WMTuningSlider *>(d->GetWidget()) : nullptr) {
        FE::Object::SetScript(PackageFilename, kHighlightedLock, s->IsLocked() ? kShow : kHide, true);
        // Placed after the loop so that it overrides whatever lock state row 4 was given there.
        if (mCurrentGroup == TuningSelectablePart::SLIDER_BRAKES)
            ScriptNamed(PackageFilename, "LOCK_GROUP_%d", 4, kHide);
        // While the first slider is highlighted, the arrows of row 4 are set inactive.
        if (GetIndex(d) == 0) {
            FE::Object::SetScript(PackageFilename, FEHashUpper("RIGHT_ARROW_4"), kInactive, true);
            FE::Object::SetScript(PackageFilename, FEHashUpper("LEFT_ARROW_4"), kInactive, true);
        }
    }
}

/*
 * Keeps the slider positions and ride height of one car and blueprint, and carries them from the
 * car record to a customization record or a ride. ForEachSlider walks the four attribute groups,
 * so loading and both installs cover the same sliders. The ranges are separate from the values:
 * until SetRanges has been given a ride, GetTuningSlider reports 0 to 0.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/fe_tuning_sliders.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/RideInfo.hpp"

static_assert(Attrib::Gen::fe_tuning_sliders::ClassKey() == 0xCC5C3A32u);

namespace {

// Indexed by SliderType, so the order here must follow that enum.
const char *const kSliderGroups[TuningSelectablePart::NUM_SLIDER_TYPES] = {"suspension", "engine",
                                                                           "drivetrain", "brakes"};

const FETuningSlider *SliderAt(const Attrib::Gen::fe_tuning_sliders &group, int index) {
    if (index < 0 || index >= static_cast<int>(group.Num_fe_slider()))
        return nullptr;
    return &group.fe_slider(static_cast<unsigned>(index));
}

} // namespace

// The car record is kept as a plain pointer that copies share, so it must outlive them all;
// ResetTuningValues and GetNumGears read it later.
TuningSelectablePart::TuningSelectablePart(FECarRecord *car, BLUEPRINT_NUMBER blueprint)
    : mCarRecord(car), mBlueprintNumber(blueprint) {
    ResetTuningValues();
}

TuningSelectablePart::TuningSelectablePart(const TuningSelectablePart *other)
    : mTuningRanges(other->mTuningRanges), mTuningValues(other->mTuningValues),
      mRideHeight(other->mRideHeight), mCarRecord(other->mCarRecord),
      mBlueprintNumber(other->mBlueprintNumber) {
    SetOverrideNameHash(other->GetOverrideNameHash());
}

uint32_t TuningSelectablePart::GetUniquePartID() {
    // All tuning choices share this one id, whatever their car or blueprint, and
    // CartComparisonValue returns it too.
    static const uint32_t kID = bStringHash("TuningSelectablePart");
    return kID;
}

Attrib::Instance TuningSelectablePart::GetAttribTuningSliders(SliderType type) {
    if (type < 0 || type >= NUM_SLIDER_TYPES)
        return Attrib::Gen::fe_tuning_sliders(static_cast<const Attrib::Collection *>(nullptr));
    return Attrib::Gen::fe_tuning_sliders(Attrib::StringToKey(kSliderGroups[type]));
}

int TuningSelectablePart::GetNumTuningSliders(SliderType type) {
    const Attrib::Gen::fe_tuning_sliders group(GetAttribTuningSliders(type));
    return static_cast<int>(group.Num_fe_slider());
}

template <class F> void TuningSelectablePart::ForEachSlider(F f) {
    for (int t = 0; t < NUM_SLIDER_TYPES; ++t) {
        const Attrib::Gen::fe_tuning_sliders group(GetAttribTuningSliders(static_cast<SliderType>(t)));
        const int n = static_cast<int>(group.Num_fe_slider());
        for (int i = 0; i < n; ++i)
            f(group.fe_slider(static_cast<unsigned>(i)).Ref);
    }
}

Attrib::RefSpec TuningSelectablePart::GetTuningSlider(float &value, float &min, float &max, SliderType type,
                                                      int index) {
    const Attrib::Gen::fe_tuning_sliders group(GetAttribTuningSliders(type));
    const FETuningSlider *slider = SliderAt(group, index);
    // An index out of range leaves an empty reference, which goes through the same lookups; a key
    // the maps lack reads as 0.
    const Attrib::RefSpec ref = slider ? slider->Ref : Attrib::RefSpec();
    value = GetTuningValue(ref);
    const auto range = mTuningRanges.find(ref);
    min = range != mTuningRanges.end() ? range->second.lowerBound : 0.0f;
    max = range != mTuningRanges.end() ? range->second.upperBound : 0.0f;
    return ref;
}

float TuningSelectablePart::GetTuningValue(const Attrib::RefSpec &ref) const {
    const auto it = mTuningValues.find(ref);
    return it != mTuningValues.end() ? it->second : 0.0f;
}

void TuningSelectablePart::SetRanges(RideInfo *ride) {
    // Clearing comes before the null test, so a null ride leaves no ranges behind.
    mTuningRanges.clear();
    if (!ride)
        return;
    ride->GetTuningSliders(mTuningRanges);
    // This replaces a height set earlier through SetRideHeight, so call SetRanges first when both
    // are needed.
    mRideHeight = ride->GetRideHeight();
}

int TuningSelectablePart::GetNumGears(const RideInfo &ride) const {
    // Without a car record the key is 0, and the check below then covers a vehicle that cannot be
    // found.
    Attrib::Gen::pvehicle vehicle(mCarRecord ? mCarRecord->VehicleKey : 0u);
    if (!vehicle.GetConstCollection())
        return 6;
    vehicle.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"),
                   0);
    // The ride is written into the vehicle before the gears are read, so the count reflects the
    // fitted parts and not just the base car.
    ride.WriteTo(vehicle, true);
    const Attrib::Gen::vehicle physics(vehicle.vehicle(0));
    // Two entries of the ratio list are not forward gears: a list of 8 gives 6.
    return static_cast<int>(physics.Get(Attrib::Gen::vehicle::GEAR_RATIO_Key()).GetLength()) - 2;
}

void TuningSelectablePart::EmptyTuningValues() {
    mTuningValues.clear();
    // The same middle height as the member's initial value.
    mRideHeight = 0.5f;
}

void TuningSelectablePart::ResetTuningValues() {
    // Old values go first, so without a car record the object ends up empty at the default height.
    EmptyTuningValues();
    if (!mCarRecord)
        return;
    mRideHeight = mCarRecord->GetRideHeight(mBlueprintNumber);
    ForEachSlider([this](const Attrib::RefSpec &ref) {
        const float v = mCarRecord->GetTuning(mBlueprintNumber, ref);
        // Leaving zeros out loses nothing, since GetTuningValue reads an absent slider as 0.
        if (v != 0.0f)
            mTuningValues[ref] = v;
    });
}

bool TuningSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return true;
    // Writes all sliders, not just those in the map. A slider without an entry is stored as 0,
    // which overwrites an older value in the record.
    ForEachSlider(
        [&](const Attrib::RefSpec &ref) { record->SetTuning(blueprint, ref, GetTuningValue(ref)); });
    record->SetRideHeight(blueprint, mRideHeight);
    return true;
}

bool TuningSelectablePart::Install(RideInfo *ride) {
    if (!ride)
        return true;
    // Absent sliders are set to 0 here as well, so positions the ride had before do not linger.
    ForEachSlider([&](const Attrib::RefSpec &ref) { ride->SetTuning(ref, GetTuningValue(ref)); });
    ride->SetRideHeight(mRideHeight);
    return true;
}

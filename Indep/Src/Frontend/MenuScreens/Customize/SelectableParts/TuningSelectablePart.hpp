#pragma once
// The tuning sliders of one car and blueprint as one choice: free, always
// owned and installed; its value is the map of slider positions that differ
// from the untuned car, with the ride height beside them.

#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Physics/PhysicsTuning.hpp"

#include <map>

class TuningSelectablePart : public ISelectablePart {
public:
    enum SliderType {
        SLIDER_SUSPENSION = 0,
        SLIDER_ENGINE = 1,
        SLIDER_DRIVETRAIN = 2,
        SLIDER_BRAKES = 3,
        NUM_SLIDER_TYPES = 4,
    };

    TuningSelectablePart(FECarRecord *car, BLUEPRINT_NUMBER blueprint);
    explicit TuningSelectablePart(const TuningSelectablePart *other);

    uint32_t CartComparisonValue() override { return GetUniquePartID(); }
    ISelectablePart *CopyPart() override { return new TuningSelectablePart(this); }
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    uint32_t GetHALIDHash() override { return 0; }
    uint32_t GetCategoryHash() override { return 0; }
    int GetPrice() override { return 0; }
    bool GetIsStock() override { return true; }
    bool GetIsInInventory(FECustomizationRecord *) override { return true; }
    bool GetIsInstalled(FECustomizationRecord *, BLUEPRINT_NUMBER) override { return true; }
    uint32_t GetUniquePartID() override;

    static Attrib::Instance GetAttribTuningSliders(SliderType type);
    static int GetNumTuningSliders(SliderType type);
    // The slider's reference; its value and range (0 to 0 without one).
    Attrib::RefSpec GetTuningSlider(float &value, float &min, float &max, SliderType type, int index);
    float GetTuningValue(const Attrib::RefSpec &ref) const;
    void SetTuning(const Attrib::RefSpec &ref, float value) { mTuningValues[ref] = value; }
    void SetRanges(RideInfo *ride);
    void SetRideHeight(float h) { mRideHeight = h; }
    float GetRideHeight() const { return mRideHeight; }
    // Forward gears of the car as configured; 6 without its vehicle data.
    int GetNumGears(const RideInfo &ride) const;
    void EmptyTuningValues();
    // The values stored for the blueprint; zeros stay out of the map.
    void ResetTuningValues();
    size_t GetNumTuningValues() const { return mTuningValues.size(); }

private:
    template <class F> static void ForEachSlider(F f);

    Refactor::Physics::Upgrades::TuningMap mTuningRanges;
    Refactor::Physics::Upgrades::TuningPositionMap mTuningValues;
    float mRideHeight = 0.5f;
    FECarRecord *mCarRecord;
    BLUEPRINT_NUMBER mBlueprintNumber;
};

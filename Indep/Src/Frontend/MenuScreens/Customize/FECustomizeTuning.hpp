#pragma once
// The tuning screen: a car's tuning sliders in four groups (suspension,
// engine, drivetrain, brakes), four rows at a time, with the car's three
// ratings and how far they moved since the screen was set up. Each slider
// is a cursor on a track whose unreachable ends are covered by two bounds
// images. In the garage the edited values are previewed on the garage car;
// from the pause menu they go onto the running car at once.

#include "AttribSys/AttribSys.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "FEng/FEMath.hpp"
#include "Frontend/MenuScreens/Common/feUIWidgetMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "World/RideInfo.hpp"

#include <cstdint>

struct FETuningSlider;

class WMTuningSlider : public FESliderWidget {
public:
    static constexpr unsigned int kRideHeightTitle = 0x3E848102u;

    WMTuningSlider(unsigned titleHash, float min, float max, float value, unsigned leftHash,
                   unsigned rightHash, const Attrib::RefSpec &ref, unsigned helpHash, bool enabled);

    void Draw() override;
    void Act(const char *package, unsigned message) override;
    // The slider's value, -1 to 1 across the whole track.
    float GetCursorPos() const;
    // Neither end of the track can be reached: the car allows no change.
    bool IsLocked() const { return mLeftBounds.x == 1.0f && mRightBounds.x == 1.0f; }
    bool IsRideHeight() const { return m_nTitleHash == kRideHeightTitle; }
    const Attrib::RefSpec &GetRef() const { return mRef; }
    unsigned GetHelpHash() const { return mHelpHash; }
    float GetScale() const { return mScale; }

    FEVector3 mLeftBounds;
    FEVector3 mRightBounds;
    FEVector3 mCursorPosition;
    unsigned mLeftData;
    unsigned mRightData;
    Attrib::RefSpec mRef;
    unsigned mHelpHash;
    float mScale = 1.0f;
    float mMinRange = 0.0f;
    float mMaxRange = 0.0f;
    float mCenterPoint = 0.0f;
    bool mInitialized = false;
    // The value kept by a slider whose track has no length.
    float mZeroTrackValue = 0.0f;

private:
    void Initialize();
};

class FECustomizeTuning : public ArrayWidgetMenu {
public:
    static constexpr unsigned int kSoundTemplate = 0x8F2884BEu; // "options_slider"
    static constexpr unsigned int kGroupTitle = 0x2FAD414Eu;
    static constexpr unsigned int kHighlightedLock = 0x54883D10u;
    static constexpr unsigned int kGroupTitles[TuningSelectablePart::NUM_SLIDER_TYPES] = {
        0x4C24B975u, 0x2D8C4D34u, 0x259C59D6u, 0x683D5BF6u};
    // The drivetrain slider that shows whatever the car's gear count.
    static constexpr int kAlwaysShownGearSlider = 6;

    static inline FECustomizeTuning *sInstance = nullptr;

    explicit FECustomizeTuning(ScreenConstructorData *data);
    ~FECustomizeTuning() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void RefreshHeader() override;

    // The screen takes the part; the ride is copied.
    void Setup(TuningSelectablePart *part, RideInfo *ride, unsigned vehicleKey,
               DALVehicleCommands::CarInfo car, bool preview);
    void SetTuningGroup(int group);
    void SetupSliders(TuningSelectablePart::SliderType type);
    void StoreSliderValues();

    TuningSelectablePart *GetTuningPart() const { return mTuningPart; }
    bool ShouldPreviewPart() const { return mShouldPreviewPart; }
    TuningSelectablePart::SliderType GetCurrentGroup() const { return mCurrentGroup; }
    const DALVehicleCommands::GetSliderStats *GetBaseline() const { return mSliderStats; }
    // The slider of a row of the list (null past its end).
    WMTuningSlider *SliderAt(int index);
    WMTuningSlider *HighlightedSlider();
    // The ratings of the ride as the screen's part leaves it, and their
    // change from the baseline, as the last refresh computed them.
    float mLastChange[3] = {};
    // A track of no length was reported for this screen.
    bool mReportedZeroTrack = false;

private:
    void ApplyToRunningCar(const RideInfo &ride);

    TuningSelectablePart *mTuningPart = nullptr;
    RideInfo mRideInfo;
    DALVehicleCommands::GetSliderStats *mSliderStats = nullptr;
    unsigned mPVehicleKey = 0;
    DALVehicleCommands::RaceMode mMode = DALVehicleCommands::MODE_GRIP;
    FECustomizeCarStatsWidget mStatsWidget;
    bool mHasMovedCursor = false;
    TuningSelectablePart::SliderType mCurrentGroup = TuningSelectablePart::SLIDER_SUSPENSION;
    bool mShouldPreviewPart = true;
};

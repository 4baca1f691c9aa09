#pragma once
// The sculpt screen: one slider per sculpt zone of the chosen region of the
// part on top of the preview stack. Every slider step writes the zone's
// amount into the part and reshapes the garage car at once (fast sculpt);
// in the wind tunnel two rating bars show downforce and drag.

#include "AttribSys/AttribSys.hpp"
#include "Frontend/MenuScreens/Common/feUIWidgetMenu.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Misc/Timer.hpp"

#include <cstdint>

class AutosculptSelectablePart;
class FeGarageMain;
class FECustomizeStatsWidget;

// The regions the triggers step through (bumpers and skirt, or the wheels).
struct FERegionList {
    int numRegions = 0;
    FeCust::SELECTABLE_REGION regions[FeCust::MAX_SELECTABLE_REGIONS] = {};
    uint32_t HALID[FeCust::MAX_SELECTABLE_REGIONS] = {};
};

class AS_Slider : public FESliderWidget, public IAttributeable {
public:
    AS_Slider(unsigned titleHash, int zone, FeCust::SELECTABLE_REGION region, float value);

    void Act(const char *package, unsigned message) override;
    void Show() override;
    void OnAttributeChange(const Attrib::Collection *collection, unsigned int key) override;

    // The fill image shows v of the bar.
    void SetSlider(float v);
    // The steps, from the front end's "customization" settings (hundredths).
    void LoadIncrementValues();

    float m_fSliderVal = 0.0f;
    int mZone = 0;
    FeCust::SELECTABLE_REGION mRegion = FeCust::REGION_FRONT_BUMPER;
    float mFastIncrement = 0.0f;
    float mSlowIncrement = 0.0f;
    Timer sliderTimer;

    // Steps closer together than this move by the fast step.
    static inline float sRepeatTime = 0.12f;
};

class FE_Autosculpt : public ArrayWidgetMenu {
public:
    static inline FE_Autosculpt *sInstance = nullptr;

    explicit FE_Autosculpt(ScreenConstructorData *data);
    ~FE_Autosculpt() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override {
        return ArrayWidgetMenu::NotifySoundMessage(msg, trigger);
    }
    void RefreshHeader() override { ArrayWidgetMenu::RefreshHeader(); }

    // A part to sculpt (the top of the preview stack); a wind-tunnel region
    // name, or 0 for the part-by-part use. The sliders come with the next
    // message once the garage car has loaded.
    void Setup(AutosculptSelectablePart *part, uint32_t windTunnelRegionHash);
    void UpdateWindTunnelStats(float downforce, float drag, float engine, float brakes, float lateralGrip,
                               float topSpeedKPH, float topSpeedMPH, float peakHP, float braking60to0);
    void SetWindTunnelMode(bool severalParts);
    void HideBumperButtons();

    bool IsWindTunnelEnabled() const { return mWindTunnelEnabled; }
    uint32_t GetCurrentSliderCam() const { return mCurrentSliderCam; }
    void SetCurrentSliderCam(uint32_t key) { mCurrentSliderCam = key; }
    FeCust::SELECTABLE_REGION GetCurrentRegion() const;
    AutosculptSelectablePart *GetPart() const { return mPart; }
    const FERegionList &GetRegionList() const { return mRegionList; }
    int GetCurrentRegionIndex() const { return mCurrentRegionIndex; }
    bool IsPopulated() const { return mPopulated; }
    bool IsWindTunnelSelectable() const { return mWindTunnelSelectable; }
    FECustomizeStatsWidget *GetStatsWidget() const { return mStatsWidget; }

    // Objects the screen drives, by hash.
    static constexpr unsigned kZoneHeader = 0x13D7DA50u;
    static constexpr unsigned kNoZonesText = 0x72BFBBC5u;
    static constexpr unsigned kZoneSet = 0x34102662u;
    static constexpr unsigned kZoneMarkers[3] = {0xF85A401Du, 0xF85A401Eu, 0xF85A401Fu};
    static constexpr unsigned kRegionGroup = 0xC1DE8600u;
    static constexpr unsigned kRegionArrows = 0x9A9A801Eu;
    static constexpr unsigned kRegionName = 0x21754A54u;
    static constexpr unsigned kWindTunnelButton = 0xC4F177A1u;
    static constexpr unsigned kLateralGrip = 0x5F1268DBu;
    static constexpr unsigned kTopSpeed = 0x5F1268DCu;
    static constexpr unsigned kBumperButtons[4] = {0x321D4171u, 0x321D4172u, 0x000005BCu, 0x00000682u};
    static constexpr unsigned kZoneSwitchPrompts[2] = {0x7ACB4C10u, 0x794EEE23u};
    static constexpr unsigned kEnterComplete = 0x5B481ED5u;

private:
    void PopulateSliders();

    FeGarageMain *mGarage = nullptr;
    AutosculptSelectablePart *mPart = nullptr;
    FECustomizeStatsWidget *mStatsWidget = nullptr;
    bool mPopulated = false;
    FERegionList mRegionList;
    int mCurrentRegionIndex = 0;
    bool mWindTunnelEnabled = false;
    bool mWindTunnelSelectable = true;
    uint32_t mWindTunnelRegionHash = 0;
    uint32_t mCurrentSliderCam = 0;
    bool mInitialized = false;
};

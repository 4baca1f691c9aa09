/*
 * Ties a row of sliders to the part being sculpted. Setup only records the part and its regions
 * and clears mPopulated; the next message that reaches NotificationMessage with the garage car
 * ready makes PopulateSliders build one slider per valid zone. Each slider finds the screen
 * through the static sInstance, writes its amount into the part and has gCarCustomizeManager
 * refresh the preview. The triggers move the region index and run Setup again, so a region change
 * takes the same deferred path.
 */
#include "Frontend/MenuScreens/Customize/FE_Autosculpt.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/AutoSculpt.hpp"

namespace {

// The three formats are looked up by PrintFormat and take one float each; the two headings go to
// the stats widget as they are.
constexpr unsigned kTopSpeedMetricFormat = 0x30A6B176u;
constexpr unsigned kTopSpeedImperialFormat = 0x199F9378u;
constexpr unsigned kLateralGripFormat = 0x365745A8u;
constexpr unsigned kDownforceHeading = 0x865CAF8Du;
constexpr unsigned kDragHeading = 0x917A73C4u;
constexpr unsigned kRegionListScript = 0x001B20C3u; // "POS2"

void Script(const char *package, unsigned object, const char *script) {
    FE::Object::SetScript(package, object, FEHash(script), true);
}

void Visible(const char *package, unsigned object, bool visible) {
    if (visible)
        FE::Object::SetVisible(package, object);
    else
        FE::Object::SetInvisible(package, object);
}

// Prints a localised format's text; nothing when the language lacks it.
template <class... Args>
void PrintFormat(const char *package, unsigned object, unsigned format, Args... args) {
    const char *text = Localize::GetLocalizedString(format);
    FE::String::Printf(package, object, text ? text : "", args...);
}

} // namespace

// ---- Slider

AS_Slider::AS_Slider(unsigned titleHash, int zone, FeCust::SELECTABLE_REGION region, float value)
    : FESliderWidget(titleHash, true, 0), m_fSliderVal(value), mZone(zone), mRegion(region) {
    // Must come first: mSlowIncrement is still 0 until this call, and the next line passes it on
    // as the slider's step.
    LoadIncrementValues();
    SetSliderValues(0.0f, 1.0f, mSlowIncrement, value);
}

void AS_Slider::LoadIncrementValues() {
    const Attrib::Gen::frontend settings(Attrib::StringToKey("customization"));
    // A setting of 5 becomes 0.05, a twentieth of the 0 to 1 bar.
    mFastIncrement = static_cast<float>(settings.fast_increment()) * 0.01f;
    mSlowIncrement = static_cast<float>(settings.slow_increment()) * 0.01f;
    // Range and value are handed back unchanged, so a settings change while the slider is in use
    // replaces the step without moving the bar.
    Slider.InitValues(Slider.GetMin(), Slider.GetMax(), mSlowIncrement, Slider.GetValue());
}

void AS_Slider::OnAttributeChange(const Attrib::Collection *, unsigned int key) {
    if (key == Attrib::Gen::frontend::fast_increment_Key() ||
        key == Attrib::Gen::frontend::slow_increment_Key())
        LoadIncrementValues();
}

void AS_Slider::Show() {
    FESliderWidget::Show();
    SetSlider(Slider.GetValue());
}

void AS_Slider::SetSlider(float v) {
    // The slider's own fill bar is preferred and the widget's is the fallback; with neither there
    // is nothing to draw on.
    FEImage *fill = Slider.GetFillBar() ? Slider.GetFillBar() : m_pSliderFillbar;
    if (!fill)
        return;
    // Both reads write u, which is then dropped; only top and bottom are kept, so the image's
    // vertical mapping stays as it was. The horizontal window is one unit wide and slides as v
    // grows: v = 0 shows 1 to 2, v = 0.25 shows 0.75 to 1.75 and v = 1 shows 0 to 1.
    float u = 0.0f, top = 0.0f, bottom = 0.0f;
    FE::Object::GetTopLeftUV(fill, u, top);
    FE::Object::GetBottomRightUV(fill, u, bottom);
    FE::Object::SetTopLeftUV(fill, 1.0f - v, top);
    FE::Object::SetBottomRightUV(fill, 2.0f - v, bottom);
}

// Up, down and the enter message point the highlight and camera at this zone; left and right
// change its amount. Without a screen or part the bar still moves, but no car data is touched.
void AS_Slider::Act(const char *, unsigned message) {
    FE_Autosculpt *screen = FE_Autosculpt::sInstance;
    AutosculptSelectablePart *part = screen ? screen->GetPart() : nullptr;
    const SculptZoneID zone = static_cast<SculptZoneID>(mZone);
    if (message == PAD_UP || message == PAD_DOWN || message == FE_Autosculpt::kEnterComplete) {
        if (part) {
            part->HighlightZone(zone, mRegion);
            screen->SetCurrentSliderCam(part->GetCameraKey(mRegion, mZone));
            gCarCustomizeManager.SetFastSculpting(true);
            gCarCustomizeManager.ResetPreview(false);
        }
    } else if (message == PAD_LEFT || message == PAD_RIGHT) {
        // The timer restarts on each step, so what counts is the gap since the previous one, and
        // the first press is slow because the timer is not set yet. Steps at 0.00, 0.10 and 0.30
        // seconds move slow, fast, slow with the 0.12 limit.
        const bool repeat = sliderTimer.IsSet() && (RealTimer - sliderTimer).GetSeconds() <= sRepeatTime;
        sliderTimer = RealTimer;
        // The chosen step has to be in the slider before UpdateSlider handles the press.
        Slider.InitValues(Slider.GetMin(), Slider.GetMax(), repeat ? mFastIncrement : mSlowIncrement,
                          Slider.GetValue());
        UpdateSlider(message);
        m_fSliderVal = Slider.GetValue();
        SetSlider(m_fSliderVal);
        if (part) {
            // Fast mode goes on and the amount is stored before the preview is reset, so the
            // refresh works from the new value.
            gCarCustomizeManager.SetFastSculpting(true);
            part->SetSculptZoneAmount(zone, m_fSliderVal, mRegion);
            gCarCustomizeManager.ResetPreview(false);
        }
    }
    Draw();
    // Set once more after Draw so that the fill matches the value whichever message came in.
    SetSlider(Slider.GetValue());
}

// ---- Screen

FE_Autosculpt::FE_Autosculpt(ScreenConstructorData *data) : ArrayWidgetMenu(data, 3) {
    // Set before any slider exists, since AS_Slider::Act reaches the screen and its part only
    // through this pointer.
    sInstance = this;
    mGarage = FeGarageMain::spInstance;
    mStatsWidget = new FECustomizeStatsWidget(PackageFilename, 2, 0.0f, 1.0f);
    FE::String::SetLanguageHash(PackageFilename, 0x2616DDAAu, 0x131E9BA6u);
    FE::String::SetLanguageHash(PackageFilename, 0x2616DDABu, 0x8F415DB3u);
    Script(PackageFilename, kWindTunnelButton, "APPEAR");
    Script(PackageFilename, 0x26D5CA82u, "HIDE");
    AutoSculpt::SetWindTunnelOnOff(false);
    gCarCustomizeManager.ResetPreview(true);
    // The destructor pops this template again; the two calls must stay paired.
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(Attrib::StringToKey("options_slider"));
}

FE_Autosculpt::~FE_Autosculpt() {
    // Cleared only while it still points here, so a screen created before this one is destroyed
    // keeps its registration.
    if (sInstance == this)
        sInstance = nullptr;
    AutoSculpt::SetWindTunnelOnOff(false);
    // Fast sculpting is a setting of the shared manager, so it is switched off here rather than
    // left on after the screen closes.
    gCarCustomizeManager.SetFastSculpting(false);
    delete mStatsWidget;
    mStatsWidget = nullptr;
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
}

FeCust::SELECTABLE_REGION FE_Autosculpt::GetCurrentRegion() const {
    if (mRegionList.numRegions <= 0)
        return FeCust::REGION_FRONT_BUMPER;
    // Setup calls this before PopulateSliders has corrected the index, so a stale one is read as 0
    // here: index 2 left over from the body's three regions gives the first entry of a two-entry
    // wheel list.
    const int i =
        mCurrentRegionIndex >= 0 && mCurrentRegionIndex < mRegionList.numRegions ? mCurrentRegionIndex : 0;
    return mRegionList.regions[i];
}

// The region index and mInitialized are left alone, which lets a trigger press call this without
// losing the region just chosen. Clearing mPopulated is what makes the next message rebuild the
// sliders.
void FE_Autosculpt::Setup(AutosculptSelectablePart *part, uint32_t windTunnelRegionHash) {
    mPopulated = false;
    mWindTunnelRegionHash = windTunnelRegionHash;
    mPart = part;
    mRegionList.numRegions = 0;
    // Region and name share one index, so both are written before the count goes up.
    auto add = [this](FeCust::SELECTABLE_REGION region, uint32_t name) {
        mRegionList.regions[mRegionList.numRegions] = region;
        mRegionList.HALID[mRegionList.numRegions] = name;
        ++mRegionList.numRegions;
    };
    // In wind-tunnel use the list stays empty: the triggers then have nothing to step through, and
    // the region falls back to the front bumper.
    if (part && windTunnelRegionHash == 0) {
        switch (part->GetSlotId()) {
        // Front and rear slots give the same list, so both ends can be sculpted whichever slot the
        // part came from.
        case CARSLOTID_TIRE_FRONT:
        case CARSLOTID_TIRE_REAR:
            add(FeCust::REGION_FRONT_TIRE, 0xB10B499Cu);
            add(FeCust::REGION_REAR_TIRE, 0x0A6F9EBDu);
            break;
        case CARSLOTID_WHEEL_FRONT:
        case CARSLOTID_WHEEL_REAR:
            add(FeCust::REGION_FRONT_WHEEL, 0xD2AA033Du);
            add(FeCust::REGION_REAR_WHEEL, 0x5898FC7Eu);
            break;
        case CARSLOTID_BODY:
            // A widebody kit gets no regions, and PopulateSliders then hides the region arrows.
            if (!part->IsWidebodyKit()) {
                add(FeCust::REGION_FRONT_BUMPER, 0xF7DDE573u);
                add(FeCust::REGION_REAR_BUMPER, 0x3BAC06D4u);
                add(FeCust::REGION_SKIRT, 0x9AA275CDu);
            }
            break;
        default:
            break;
        }
    }
    // Needs the list built above, because GetCurrentRegion reads it.
    if (part)
        part->HighlightZone(AutoSculptRegion::SculptZone0, GetCurrentRegion());
    // This reset is done with fast mode off; the sliders turn it on again when they act.
    gCarCustomizeManager.SetFastSculpting(false);
    gCarCustomizeManager.ResetPreview(false);
}

void FE_Autosculpt::PopulateSliders() {
    ClearData();
    FeCust::SELECTABLE_REGION region = FeCust::REGION_FRONT_BUMPER;
    if (mRegionList.numRegions > 0) {
        // Only the first population follows the part's default region. Later ones keep the index
        // the triggers set.
        if (!mInitialized && mPart) {
            const FeCust::SELECTABLE_REGION wanted = mPart->GetDefaultSelectableRegion();
            for (int i = 0; i < mRegionList.numRegions; ++i)
                if (mRegionList.regions[i] == wanted)
                    mCurrentRegionIndex = i;
        }
        if (mCurrentRegionIndex < 0 || mCurrentRegionIndex >= mRegionList.numRegions)
            mCurrentRegionIndex = 0;
        region = mRegionList.regions[mCurrentRegionIndex];
        FE::Object::SetScript(PackageFilename, kRegionGroup, kRegionListScript, true);
        Script(PackageFilename, kRegionArrows, "SHOW");
        FE::String::SetLanguageHash(PackageFilename, kRegionName, mRegionList.HALID[mCurrentRegionIndex]);
    } else if (mWindTunnelRegionHash) {
        Script(PackageFilename, kRegionArrows, "SHOW");
        FE::String::SetLanguageHash(PackageFilename, kRegionName, mWindTunnelRegionHash);
    } else {
        Script(PackageFilename, kRegionGroup, "POS1");
        Script(PackageFilename, kRegionArrows, "HIDE");
    }

    // Zero zones, also the result for a missing part, brings up the "no zones" text in place of
    // the header.
    const int n = mPart ? mPart->GetValidZones(region) : 0;
    Visible(PackageFilename, kZoneHeader, n != 0);
    Script(PackageFilename, kNoZonesText, n == 0 ? "SHOW" : "HIDE");
    // With no zones the three-zone layout is used and all markers show. With n = 2 the script is
    // SET_2 and only the third marker is hidden.
    FE::Object::SetScript(PackageFilename, kZoneSet, FE::String::HashString("SET_%d", n == 0 ? 3 : n), true);
    for (int z = 0; z < 3; ++z)
        Script(PackageFilename, kZoneMarkers[z], n == 0 || z < n ? "SHOW" : "HIDE");

    for (int z = 0; z < n; ++z) {
        const float amount = mPart->GetSculptZoneAmount(static_cast<SculptZoneID>(z), region);
        // Zones count from 0 but their titles from 1, so zone 0 uses CUST_AUTOSCULPT_ZONE1.
        auto *slider =
            new AS_Slider(FE::String::HashString("CUST_AUTOSCULPT_ZONE%d", z + 1), z, region, amount);
        AddSliderOption(slider);
    }
    SetInitialPosition(0, 0);
    RefreshHeader();

    mWindTunnelSelectable = mPart && mPart->IsWindTunnelable(region);
    Visible(PackageFilename, kWindTunnelButton, mWindTunnelSelectable);

    // Stands in for a first key press: the slider at position 0 highlights its zone and sets its
    // camera. With no sliders there may be no current widget.
    if (WidgetDatum *current = Current())
        current->Act(PackageFilename, kEnterComplete);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(bStringHash("SHOW_SLIDERS"), PackageFilename, nullptr);
    // Set last, as the default-region choice above still needs it false on the first run.
    mInitialized = true;
}

void FE_Autosculpt::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Having no garage screen counts as ready.
    const bool carReady = !mGarage || mGarage->mCarState != GARAGE_CAR_WAITING_FOR_LOAD;
    // The message that triggers the build is used up here and does not reach the base menu or the
    // new sliders.
    if (carReady && !mPopulated && mPart) {
        // On the first build, a part that is not installed has its region reset and previewed
        // before the sliders read their amounts.
        if (!gCarCustomizeManager.IsPartInstalled(mPart) && !mInitialized) {
            gCarCustomizeManager.ResetAutosculptRegion(mPart->mRegionId, PLAYER_1);
            gCarCustomizeManager.FastSculptPreviewCurrentPart();
        }
        PopulateSliders();
        mPopulated = true;
        return;
    }
    ArrayWidgetMenu::NotificationMessage(msg, obj, param1, param2);
    if (!mPopulated)
        return;
    if (msg == PAD_LTRIGGER || msg == PAD_RTRIGGER) {
        FESound::PlayId(msg == PAD_LTRIGGER ? 13 : 14);
        const int count = mRegionList.numRegions;
        if (count > 0) {
            // Going left adds count - 1 instead of subtracting 1, so the remainder never sees a
            // negative number: with three regions, left from 0 gives 2 and right from 2 gives 0.
            mCurrentRegionIndex = (mCurrentRegionIndex + (msg == PAD_LTRIGGER ? count - 1 : 1)) % count;
            Setup(mPart, mWindTunnelRegionHash);
        }
    }
}

// Only four of the values are used. The metric speed is worked out from the mph figure, so 100 mph
// prints as 160.931.
void FE_Autosculpt::UpdateWindTunnelStats(float downforce, float drag, float, float, float lateralGrip, float,
                                          float topSpeedMPH, float, float) {
    if (mStatsWidget) {
        mStatsWidget->SetValue(0, kDownforceHeading, 0, downforce);
        mStatsWidget->SetValue(1, kDragHeading, 0, drag);
    }
    PrintFormat(PackageFilename, kLateralGrip, kLateralGripFormat, lateralGrip);
    if (DALInt(DAL_OPTIONS_SPEEDO_UNITS) == 1)
        PrintFormat(PackageFilename, kTopSpeed, kTopSpeedMetricFormat, topSpeedMPH * 1.60931f);
    else
        PrintFormat(PackageFilename, kTopSpeed, kTopSpeedImperialFormat, topSpeedMPH);
}

void FE_Autosculpt::SetWindTunnelMode(bool severalParts) {
    SetTitle(0x550000E4u);
    FE::String::SetLanguageHash(PackageFilename, 0xDC18C4D4u, 0x8CD6BD6Du);
    FE::Object::SetInvisible(PackageFilename, 0x4530BBA3u);
    // Only hides: with several parts the zone-switch prompts are left as they were.
    if (!severalParts)
        for (unsigned prompt : kZoneSwitchPrompts)
            FE::Object::SetInvisible(PackageFilename, prompt);
}

// Affects the display only; NotificationMessage goes on answering the triggers as long as there
// are regions.
void FE_Autosculpt::HideBumperButtons() {
    for (unsigned button : kBumperButtons)
        FE::Object::SetInvisible(PackageFilename, button);
}

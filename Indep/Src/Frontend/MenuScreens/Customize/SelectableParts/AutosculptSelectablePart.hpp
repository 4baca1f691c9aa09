#pragma once
// The sculptable parts of the customisation screens: a standard part that
// also carries the zone amounts of up to three regions (front, rear, skirt
// or the two wheels), so a choice keeps its shape while it is previewed,
// carried in the cart and installed; and the body slot's kits (stock,
// autosculpt and wide-body).

#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarSlotID.hpp"

class AutosculptSelectablePart : public StandardSelectablePart {
public:
    static constexpr uint32_t kStockKit = 0xBBFCFF4Eu;
    static constexpr uint32_t kAutosculptKit = 0x0B877D77u;
    static constexpr uint32_t kWidebodyKit = 0xD1CFF877u;

    AutosculptSelectablePart(const DBCarPart &part, CAR_SLOT_ID slot);
    explicit AutosculptSelectablePart(AutosculptSelectablePart *other);

    ISelectablePart *CopyPart() override { return new AutosculptSelectablePart(this); }
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    float GetSculptZoneAmount(SculptZoneID zone, FeCust::SELECTABLE_REGION region) override;
    bool HasOwnSliderValues() override { return true; }
    bool ResetAutosculptValues() override;
    bool IsReallyAutosculptable() override;

    int GetNumRegionsForThisPart();
    // Regions outside 0 to 2 are ignored (and read 0).
    void SetSculptZoneAmount(SculptZoneID zone, float amount, FeCust::SELECTABLE_REGION region);
    int GetValidZones(FeCust::SELECTABLE_REGION region);
    void HighlightZone(SculptZoneID zone, FeCust::SELECTABLE_REGION region);
    bool IsWidebodyKit();
    uint32_t GetKitType();
    uint32_t GetKitNum();
    bool IsWindTunnelable(FeCust::SELECTABLE_REGION region);
    // A sculpt view's camera of the region (0 without one).
    uint32_t GetCameraKey(FeCust::SELECTABLE_REGION region, int index);
    AutoSculptRegionID MapSelectableRegionToRegion(int region);
    CAR_SLOT_ID MapSelectableRegionToSlot(int region);
    FeCust::SELECTABLE_REGION GetDefaultSelectableRegion();

    // The body-sculpt region a slot's part reshapes; 41 (none) for others.
    static int ConvertSlotToRegion(CAR_SLOT_ID slot);
    static FeCust::SELECTABLE_REGION MapSlotToSelectableRegion(CAR_SLOT_ID slot);
    // The slot's sculptable choices (the body slot: its kits), each with its
    // carbon variant when asked; wheels take their other axle's part.
    static void GetPartsList(CAR_SLOT_ID slot, bTList<ISelectablePart> &list, int unused, int carType,
                             bool carbonVariants, int secondSlot);
    static void HandleBodyKits(bTList<ISelectablePart> &list, unsigned int unused, int carType);
    // The shape of the same choice in the cart, else the installed one's.
    static void GetAutosculptValues(AutosculptSelectablePart *part, bool skip);
    static void GetWheelAutosculptValues(AutosculptSelectablePart *part, bool unused, RideInfo *ride);

    bool mAlreadyInitialized[FeCust::MAX_SELECTABLE_REGIONS] = {false, false, false};
    AutoSculptRegionID mRegionId = RegionNum;
    AutoSculptRegion mAutoSculptRegionSliders[FeCust::MAX_SELECTABLE_REGIONS];
};

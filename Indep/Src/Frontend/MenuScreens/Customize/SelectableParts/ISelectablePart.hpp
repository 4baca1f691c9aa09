#pragma once
// A choice that the customisation screens offer for one thing of the car.
// Screens, the customisation manager and the cart see every kind of choice
// through this interface. Parts sit in one intrusive list at a time; whoever
// owns the list deletes them.

#include "Database/VehicleDB.hpp"
#include "Nokra/bList.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarSlotID.hpp"

#include <cstdint>

struct DBCarPart;
class RideInfo;

namespace FeCust {
// The sculpt regions of one part: front, rear and skirt (or the two wheels).
enum SELECTABLE_REGION : int {
    REGION_FRONT_BUMPER = 0,
    REGION_FRONT_WHEEL = 0,
    REGION_FRONT_TIRE = 0,
    REGION_REAR_BUMPER = 1,
    REGION_REAR_WHEEL = 1,
    REGION_REAR_TIRE = 1,
    REGION_SKIRT = 2,
    MAX_SELECTABLE_REGIONS = 3,
};
} // namespace FeCust

class ISelectablePart : public bTNode<ISelectablePart> {
public:
    static constexpr uint32_t kNoOverrideName = 0x881F8EFAu;
    static constexpr uint32_t kDefaultActionLanguageHash = 0xCF2CF131u;
    // What a part without a name shows.
    static constexpr uint32_t kNamelessPart = 0x6F1C7FA4u;

    ISelectablePart() = default;
    ISelectablePart(const ISelectablePart &) = delete;
    ISelectablePart &operator=(const ISelectablePart &) = delete;
    virtual ~ISelectablePart() = default;

    // The key by which the cart finds the item of the same kind.
    virtual uint32_t CartComparisonValue() = 0;
    // A new heap copy of the same class.
    virtual ISelectablePart *CopyPart() = 0;
    virtual bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) = 0;
    virtual bool Install(RideInfo *ride) = 0;
    // Shows the choice on the garage car.
    virtual void Preview(bool reset) = 0;
    virtual float GetSculptZoneAmount(SculptZoneID, FeCust::SELECTABLE_REGION) { return -1.0f; }
    virtual uint32_t GetHALIDHash() = 0;
    virtual uint32_t GetActionLanguageHash() { return kDefaultActionLanguageHash; }
    virtual uint32_t GetCategoryHash() = 0;
    virtual int GetPrice() = 0;
    virtual int GetTier() { return 0; }
    virtual uint32_t GetBrandNameHash() { return 0; }
    virtual uint32_t GetLogoHash() { return 0; }
    virtual bool GetIsUnlocked() { return true; }
    // Whether a car of the mode may take the choice.
    virtual bool IsValidForMode(BluePrintType) { return false; }
    virtual bool GetIsStock() = 0;
    virtual bool GetIsInInventory(FECustomizationRecord *record) = 0;
    virtual bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) = 0;
    virtual DBCarPart *GetPart() { return nullptr; }
    virtual CAR_SLOT_ID GetSlotId() { return CARSLOTID_NUM; }
    // Same slot, name, kit and tier; never equal without database parts.
    virtual bool IsEqualTo(ISelectablePart *other);
    virtual uint32_t GetUniquePartID() = 0;
    virtual bool IsCarbon() { return false; }
    virtual bool HasOwnSliderValues() { return false; }
    virtual bool GetColourPartData(FeCust::ColourPartData *) { return false; }
    virtual bool ResetAutosculptValues() { return false; }
    virtual uint32_t GetDetailHash() { return 0; }
    virtual const void *GetPartDetails() { return nullptr; }
    virtual bool IsReallyAutosculptable() { return false; }
    virtual void DumpWebToolInfo() {}
    virtual bool IsPartInPackage(DBCarPart &) { return false; }
    virtual bool IsSlotInPackage(CAR_SLOT_ID) { return false; }

    // Whether a part may be offered: a part tied to an easter egg only while
    // its egg is unlocked; never a missing part.
    static bool CheckOnlineParts(DBCarPart *part);
    // The car's model name (its vehicle collection's MODEL; empty without
    // one) and the car collection of that name, or null.
    static const char *ModelNameOf(const FECarRecord *car);
    static const Attrib::Collection *CarCollectionOf(const FECarRecord *car);

    void SetOverrideNameHash(uint32_t hash) { mOverrideNameHash = hash; }
    uint32_t GetOverrideNameHash() const { return mOverrideNameHash; }

protected:
    // A copy of the part becomes the top of the first player's preview stack.
    static void PreviewCopy(ISelectablePart *copy, bool reset);

private:
    uint32_t mOverrideNameHash = kNoOverrideName;
};

#pragma once
// A performance package offered by the customisation screens: one entry of
// the package class, with its own front-end data, installing the parts it
// lists for the customised car. BuildCarPart also serves the data layer,
// which builds cars with it while no customisation is active.

#include "Frontend/MenuScreens/Customize/SelectableParts/FEPartData.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Nokra/bList.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"

#include <cstdint>

namespace Attrib {
class Collection;
namespace Gen {
class car_part;
}
} // namespace Attrib
struct FECarRecord;

enum ePackageType : int {
    ePT_QUICK_POWER = 0,
    ePT_QUICK_HANDLING = 1,
    ePT_QUICK_VISUAL = 2,
    ePT_CUSTOM_ENGINE_CORE = 3,
    ePT_CUSTOM_ENGINE_MANAGEMENT = 4,
    ePT_CUSTOM_ENGINE_EXHAUST = 5,
    ePT_CUSTOM_ENGINE_FORCED_INDUCTION = 6,
    ePT_CUSTOM_ENGINE_NITROUS = 7,
    ePT_CUSTOM_DRIVETRAIN = 8,
    ePT_CUSTOM_SUSPENSION = 9,
    ePT_CUSTOM_BRAKES = 10,
    ePT_MAX = 11,
};

// One part of a package, resolved for a car.
struct PackageCarPart : public bTNode<PackageCarPart> {
    DBCarPart Part{};
    CAR_SLOT_ID SlotID = CARSLOTID_NUM;
};

class PackageSelectablePart : public ISelectablePart {
public:
    explicit PackageSelectablePart(uint32_t packageKey);
    explicit PackageSelectablePart(PackageSelectablePart *other);
    ~PackageSelectablePart() override;

    // One cart item per package type.
    uint32_t CartComparisonValue() override { return static_cast<uint32_t>(mType) * 103u; }
    ISelectablePart *CopyPart() override { return new PackageSelectablePart(this); }
    // Every resolved part installed and put into the inventory; false when
    // the record refused one.
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    uint32_t GetHALIDHash() override;
    uint32_t GetCategoryHash() override { return 0; }
    // Nothing once owned; packages have no tier lock.
    int GetPrice() override;
    int GetTier() override;
    uint32_t GetLogoHash() override;
    uint32_t GetDetailHash() override;
    const void *GetPartDetails() override;
    bool IsValidForMode(BluePrintType mode) override;
    bool GetIsStock() override { return GetTier() == 0; }
    // A package without parts for the car counts as owned and installed.
    bool GetIsInInventory(FECustomizationRecord *record) override;
    bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool IsEqualTo(ISelectablePart *other) override;
    // A package has no single part; it goes by its collection.
    uint32_t GetUniquePartID() override { return mPackageKey; }
    bool IsPartInPackage(DBCarPart &part) override;
    bool IsSlotInPackage(CAR_SLOT_ID slot) override;

    // The package's own front-end data (its packageData entry), or null.
    virtual const FEPartData *GetFEPartData() const;

    ePackageType GetPackageType() const { return mType; }
    uint32_t GetPackageKey() const { return mPackageKey; }
    int GetNumCachedParts();
    const PackageCarPart *GetCachedPart(int i);

    // Appends the packages of a type that fit the customised car, by
    // ascending tier (equal tiers in database order); the list's owner
    // deletes them.
    static void GetPartsList(bTList<ISelectablePart> &list, ePackageType type);
    // The car's part for a listed part collection at a kit number: the slot
    // that lists it and the database's part. The car is the given one, else
    // the customised car; false when no slot of it lists the part or the
    // database has no such part.
    static bool BuildCarPart(const Attrib::Gen::car_part &part, uint8_t kit, DBCarPart &out, int &slot,
                             const FECarRecord *car);

private:
    void BuildPartsCache();

    uint32_t mPackageKey;
    ePackageType mType = ePT_MAX;
    bool mPartsCached = false;
    bTList<PackageCarPart> mPartsCache;
};

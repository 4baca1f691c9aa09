#pragma once
// A choice that the customisation screens offer for one thing of the car.
// Screens, the customisation manager and the cart see every kind of choice
// through this interface. Parts sit in one intrusive list at a time; whoever
// owns the list deletes them.

#include "Database/VehicleDB.hpp"
#include "Nokra/bList.hpp"
#include "World/CarSlotID.hpp"

#include <cstdint>

struct DBCarPart;

class ISelectablePart : public bTNode<ISelectablePart> {
public:
    static constexpr uint32_t kNoOverrideName = 0x881F8EFAu;
    static constexpr uint32_t kDefaultActionLanguageHash = 0xCF2CF131u;

    ISelectablePart() = default;
    ISelectablePart(const ISelectablePart &) = delete;
    ISelectablePart &operator=(const ISelectablePart &) = delete;
    virtual ~ISelectablePart() = default;

    // The key by which the cart finds the item of the same kind.
    virtual uint32_t CartComparisonValue() = 0;
    // Shows the choice on the garage car.
    virtual void Preview(bool reset) = 0;
    virtual uint32_t GetHALIDHash() = 0;
    virtual int GetPrice() { return 0; }
    virtual uint32_t GetActionLanguageHash() { return kDefaultActionLanguageHash; }
    virtual int GetTier() { return 0; }
    virtual bool GetIsUnlocked() { return true; }
    virtual bool GetIsStock() = 0;
    virtual bool GetIsInInventory(FECustomizationRecord *record) = 0;
    virtual bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) = 0;
    virtual DBCarPart *GetPart() { return nullptr; }
    // Whether a car of the mode may take the choice.
    virtual bool IsValidForMode(BluePrintType) { return true; }
    virtual CAR_SLOT_ID GetSlotId() { return CARSLOTID_NUM; }
    // Same slot, name, kit and tier; never equal without database parts.
    virtual bool IsEqualTo(ISelectablePart *other);
    virtual bool IsPartInPackage(DBCarPart &) { return false; }

    // Whether a part may be offered: a part tied to an easter egg only while
    // its egg is unlocked; never a missing part.
    static bool CheckOnlineParts(DBCarPart *part);

    void SetOverrideNameHash(uint32_t hash) { mOverrideNameHash = hash; }
    uint32_t GetOverrideNameHash() const { return mOverrideNameHash; }

private:
    uint32_t mOverrideNameHash = kNoOverrideName;
};

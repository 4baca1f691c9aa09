#pragma once
// A named set of choices that previews, installs and is bought as one: each
// member in the order added; a member of a kind already held replaces it.

#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"

#include <vector>

class GroupSelectablePart : public ISelectablePart {
public:
    explicit GroupSelectablePart(uint32_t nameHash) : mNameHash(nameHash) {}
    explicit GroupSelectablePart(GroupSelectablePart *other);
    ~GroupSelectablePart() override { ClearParts(); }

    uint32_t CartComparisonValue() override { return mNameHash; }
    uint32_t GetUniquePartID() override { return mNameHash; }
    ISelectablePart *CopyPart() override { return new GroupSelectablePart(this); }
    // Members in order; the first failure stops the rest.
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    void Preview(bool reset) override { PreviewCopy(CopyPart(), reset); }
    uint32_t GetHALIDHash() override { return 0; }
    uint32_t GetCategoryHash() override { return 0; }
    int GetPrice() override { return 0; }
    bool GetIsStock() override { return true; }
    bool GetIsInInventory(FECustomizationRecord *) override { return true; }
    bool GetIsInstalled(FECustomizationRecord *, BLUEPRINT_NUMBER) override { return true; }

    // Keeps a copy; true when it replaced an older member of its kind.
    bool AddPart(ISelectablePart *part);
    ISelectablePart *GetPart(CAR_SLOT_ID slot);
    using ISelectablePart::GetPart;
    // The last member, handed to the caller; null when empty.
    ISelectablePart *PopPart();
    void ClearParts();
    int GetNumParts() const { return static_cast<int>(mSubParts.size()); }
    ISelectablePart *GetSubPart(int i) const {
        return i >= 0 && i < GetNumParts() ? mSubParts[static_cast<size_t>(i)] : nullptr;
    }

private:
    std::vector<ISelectablePart *> mSubParts;
    uint32_t mNameHash;
};

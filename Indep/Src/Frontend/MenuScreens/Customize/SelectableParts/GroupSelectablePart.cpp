/*
 * Bundles several parts so that they install as one, holding its own copies with at most one for
 * each CartComparisonValue added through AddPart.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"

GroupSelectablePart::GroupSelectablePart(GroupSelectablePart *other) : mNameHash(other->mNameHash) {
    SetOverrideNameHash(other->GetOverrideNameHash());
    for (ISelectablePart *p : other->mSubParts)
        mSubParts.push_back(p->CopyPart());
}

// Stops at the first sub-part that fails; those before it stay installed.
bool GroupSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    for (ISelectablePart *p : mSubParts)
        if (!p->Install(record, blueprint))
            return false;
    return true;
}

bool GroupSelectablePart::Install(RideInfo *ride) {
    for (ISelectablePart *p : mSubParts)
        if (!p->Install(ride))
            return false;
    return true;
}

// Stores a copy, so the caller keeps its own part. True means an earlier part of the same kind was
// replaced, not merely that the part was added.
bool GroupSelectablePart::AddPart(ISelectablePart *part) {
    if (!part)
        return false;
    bool replaced = false;
    const uint32_t kind = part->CartComparisonValue();
    for (auto it = mSubParts.begin(); it != mSubParts.end(); ++it) {
        if ((*it)->CartComparisonValue() == kind) {
            delete *it;
            mSubParts.erase(it);
            replaced = true;
            break;
        }
    }
    // A replacement goes to the end, making it the next one PopPart returns.
    mSubParts.push_back(part->CopyPart());
    return replaced;
}

ISelectablePart *GroupSelectablePart::GetPart(CAR_SLOT_ID slot) {
    for (ISelectablePart *p : mSubParts)
        if (p->GetSlotId() == slot)
            return p;
    return nullptr;
}

// Removes without deleting, so the caller must delete the result.
ISelectablePart *GroupSelectablePart::PopPart() {
    if (mSubParts.empty())
        return nullptr;
    ISelectablePart *last = mSubParts.back();
    mSubParts.pop_back();
    return last;
}

void GroupSelectablePart::ClearParts() {
    while (!mSubParts.empty()) {
        delete mSubParts.back();
        mSubParts.pop_back();
    }
}

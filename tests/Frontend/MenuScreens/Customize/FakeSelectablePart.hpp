/*
 * Answers a part's questions from public fields that the test sets, and counts installs, previews
 * and deletions in a FakePartState outside the part. The state is held by reference, so the counts
 * can still be read after a cart or the manager has deleted the part. It must outlive the part and
 * its copies, because even the destructor writes to it.
 */
#pragma once
// A selectable part whose answers the test sets, and which records what the
// manager and the options ask of it.

#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "World/CarPart.hpp"

#include <cstdint>
#include <vector>

// One state can serve several parts, and a copy uses the state of its original, so the figures are
// sums over those parts.
struct FakePartState {
    int Deleted = 0;
    int Previews = 0;
    bool LastReset = false;
    FECustomizationRecord *LastRecord = nullptr;
    // Only GetIsInstalled writes this; an install into a record leaves it unchanged.
    BLUEPRINT_NUMBER LastBlueprint = BLUEPRINT_MAX;
    int RecordInstalls = 0;
    int RideInstalls = 0;
    // The kinds of the parts installed into a ride or a record, in order.
    std::vector<uint32_t> InstallOrder;
};

class FakeSelectablePart : public ISelectablePart {
public:
    explicit FakeSelectablePart(FakePartState &state, uint32_t kind = 1) : mState(state), Kind(kind) {}
    ~FakeSelectablePart() override { ++mState.Deleted; }

    uint32_t CartComparisonValue() override { return Kind; }
    // Deleting a copy raises Deleted too. Action, Tier, Unlocked, Inventory, Installed, Package
    // and PackageKit are not carried over, so a test that needs them on a copy sets them there.
    ISelectablePart *CopyPart() override {
        auto *copy = new FakeSelectablePart(mState, Kind);
        copy->Name = Name;
        copy->Price = Price;
        copy->Stock = Stock;
        copy->HasPart = HasPart;
        copy->Part = Part;
        copy->Slot = Slot;
        copy->Sculpt = Sculpt;
        copy->InstallResult = InstallResult;
        return copy;
    }
    // The count and the kind are recorded before the result is returned, so a part told to fail
    // still appears in InstallOrder.
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER) override {
        ++mState.RecordInstalls;
        mState.InstallOrder.push_back(Kind);
        mState.LastRecord = record;
        return InstallResult;
    }
    bool Install(RideInfo *) override {
        ++mState.RideInstalls;
        mState.InstallOrder.push_back(Kind);
        return InstallResult;
    }
    uint32_t GetCategoryHash() override { return 0; }
    int GetPrice() override { return Price; }
    uint32_t GetUniquePartID() override { return Name; }
    void Preview(bool reset) override {
        ++mState.Previews;
        mState.LastReset = reset;
    }
    uint32_t GetHALIDHash() override { return Name; }
    uint32_t GetActionLanguageHash() override {
        // An Action of 0 means the test chose none, and the base class answers.
        return Action ? Action : ISelectablePart::GetActionLanguageHash();
    }
    int GetTier() override { return Tier; }
    bool GetIsUnlocked() override { return Unlocked; }
    bool GetIsStock() override { return Stock; }
    bool GetIsInInventory(FECustomizationRecord *record) override {
        mState.LastRecord = record;
        return Inventory;
    }
    bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override {
        mState.LastRecord = record;
        mState.LastBlueprint = blueprint;
        return Installed;
    }
    // Points into this object, so the answer is valid only while the part lives.
    DBCarPart *GetPart() override { return HasPart ? &Part : nullptr; }
    CAR_SLOT_ID GetSlotId() override { return Slot; }
    bool IsPartInPackage(DBCarPart &part) override { return Package && part.kitNum == PackageKit; }
    bool IsReallyAutosculptable() override { return Sculpt; }

    FakePartState &mState;
    uint32_t Kind;
    uint32_t Name = 0x1234u;
    uint32_t Action = 0;
    int Tier = 1;
    int Price = 0;
    bool InstallResult = true;
    bool Unlocked = true;
    bool Stock = false;
    bool Inventory = false;
    bool Installed = false;
    bool HasPart = false;
    DBCarPart Part{};
    CAR_SLOT_ID Slot = static_cast<CAR_SLOT_ID>(8);
    bool Package = false;
    uint16_t PackageKit = 0;
    bool Sculpt = false;
};

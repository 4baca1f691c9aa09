#pragma once
// One vinyl or decal layer choice: the part, the layer it is for, where it
// sits on the skin (position, rotation, shear, scale), whether it is
// mirrored and the colours of up to four of its areas. It previews and
// installs like any part but is never bought: layer edits are queued as
// vinyl commands.

#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Nokra/bList.hpp"
#include "VinylSystem/VinylTransform.hpp"
#include "World/CarPart.hpp"

enum VINYL_TRANSFORM_TYPE : int {
    VINYL_TRANSLATEX = 0,
    VINYL_TRANSLATEY = 1,
    VINYL_ROTATE = 2,
    VINYL_SHEARX = 3,
    VINYL_SHEARY = 4,
    VINYL_SCALEX = 5,
    VINYL_SCALEY = 6,
    NUM_VINYL_TRANSFORM = 7,
};

class VinylSelectablePart : public ISelectablePart {
public:
    static constexpr int MaxNumberOfVinylColourAreas = 4;

    // A new choice of the part for a layer, placed on the skin's first
    // region unless it covers the whole body.
    VinylSelectablePart(int layer, const DBCarPart *part);
    // The layer as installed on the ride (empty when the ride has none).
    VinylSelectablePart(int layer, RideInfo *ride, bool decal);
    VinylSelectablePart(const VinylSelectablePart &other);
    explicit VinylSelectablePart(VinylSelectablePart *other) : VinylSelectablePart(*other) {}
    VinylSelectablePart &operator=(const VinylSelectablePart &) = delete;
    // The customised car's stored record leaves fast-vinyl drawing.
    ~VinylSelectablePart() override;

    uint32_t CartComparisonValue() override { return 108; }
    ISelectablePart *CopyPart() override { return new VinylSelectablePart(*this); }
    // A layer outside the ride's layers is refused.
    bool Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    bool Install(RideInfo *ride) override;
    // This very object on top stays; otherwise a copy replaces the top.
    void Preview(bool reset) override;
    void PreviewCurrentPart(bool reset) { Preview(reset); }
    uint32_t GetHALIDHash() override { return GetLabelNameHash(); }
    uint32_t GetCategoryHash() override { return GetLabelNameHash(); }
    int GetPrice() override { return 0; }
    bool GetIsUnlocked() override { return false; }
    bool GetIsStock() override { return false; }
    bool GetIsInInventory(FECustomizationRecord *) override { return false; }
    // A layer of the part's kind with the same part name.
    bool GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) override;
    DBCarPart *GetPart() override { return &mCurrentPart; }
    CAR_SLOT_ID GetSlotId() override { return CARSLOTID_VECTORVINYL; }
    uint32_t GetUniquePartID() override { return mCurrentPart.GetPartNameHash(); }

    virtual uint32_t GetLabelNameHash() const;
    uint32_t GetGroupNameHash() const;
    int GetGroupNumber() const { return mCurrentPart.GetGroupNumber(); }
    DBCarPart *GetCurrentPart() { return &mCurrentPart; }
    int GetCurrentEditingLayer() const { return mCurrentEditingLayer; }

    uint32_t GetColourHash(int area) const;
    int GetNumberOfColourAreas() const;
    bool IsTransformable() const;
    // No shear and proportional scale only.
    bool IsNonDeformable() const;
    bool IsVinylColourable() const;
    bool IsVinylEditable() const { return IsVinylColourable() || IsTransformable(); }
    bool IsFullBody() const;
    bool GetDefaultMirror() const;
    bool IsDecal() const { return mIsDecal; }

    void SetColorData(int area, const FeCust::ColourPartData &data);
    void GetColorData(int area, FeCust::ColourPartData &out) const;
    void SetMirror(bool mirror) { mIsMirrored = mirror; }
    bool GetMirror() const { return mIsMirrored; }
    // The part's packed default colour of an area as hue, saturation and
    // value; the outputs are left alone when the area has none.
    void GetDefaultColour(int area, float &h, float &s, float &v) const;
    // Steps one kind of transform, then previews without delay.
    void SetTransformData(VINYL_TRANSFORM_TYPE type, int steps);
    const VinylSystem::VinylTransformPacked &GetTransform() const { return mTransform; }
    void SetTransform(const VinylSystem::VinylTransformPacked &t) { mTransform = t; }
    static void SetFastVinyl(bool fast);

    // Fits the vinyl into a skin region of the customised car's default
    // layout; false for a region the layout does not have.
    bool SetVinylQuad(int region);
    int GetTotalNumRegions() const;
    uint32_t GetRegionNameHash(int region) const;

    // Appends a choice for each vinyl (or decal) of the customised car the
    // filters keep, in database order; the list's owner deletes them.
    static void GetPartsList(int layer, bTList<VinylSelectablePart> &list, uint32_t manufacturerHash,
                             uint32_t carNameHash, bool decals, int group);

    bool mIsEditingLayer = false;
    bool mIsEmptyFromDeletion = false;
    // A pending edit's copy leaves the record's fast-vinyl flag alone when
    // the edits are dropped.
    bool mLeavesFastVinyl = false;

private:
    bool InstallVinyl(RideInfo *ride);
    bool InstallDecal(RideInfo *ride);
    uint32_t Attribute(const char *name) const;
    bool LayerInRange() const;

    int mCurrentEditingLayer;
    DBCarPart mCurrentPart{};
    VinylSystem::VinylTransformPacked mTransform;
    FeCust::ColourPartData mColorData[MaxNumberOfVinylColourAreas];
    bool mIsMirrored = false;
    bool mIsDecal = false;
};

#pragma once
// The paint screen: the colour chooser with an area toggle (body, hood,
// spoiler, bumpers, skirts, rims, window tint). Each colour is previewed on
// the garage car through the customisation manager's preview stack; a copy
// of the last applied preview is kept to take an unapplied colour back.

#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"

class ISelectablePart;
class RideInfo;

enum ePaintType {
    BODY_PAINT_GLOSS = 0,
    BODY_PAINT_METALLIC = 1,
    BODY_PAINT_MATTE = 2,
    BODY_PAINT_IRIDESCENT = 3,
    BODY_PAINT_PEARLESCENT = 4,
    BODY_PAINT_CHROME = 5,
    BODY_PAINT_CANDY = 6,
    TINT_PAINT_LIGHT = 7,
    TINT_PAINT_DARK = 8,
    TINT_PAINT_PEARL = 9,
    NUM_PAINT_TYPES = 10,
};

enum ePaintFilter {
    BODY_FILTER_BODY = 0,
    BODY_FILTER_HOOD = 1,
    BODY_FILTER_SPOILER = 2,
    BODY_FILTER_FRONT_BUMPER = 3,
    BODY_FILTER_REAR_BUMPER = 4,
    BODY_FILTER_SIDE_SKIRTS = 5,
    BODY_FILTER_ALL = 6,
    WHEEL_FILTER_FRONT = 7,
    WHEEL_FILTER_REAR = 8,
    WHEEL_FILTER_ALL = 9,
    WINDOW_TINT_FILTER = 10,
    NUM_PAINT_FILTERS = 11,
};

struct PaintSlotRow {
    uint32_t areaHash;
    CAR_SLOT_ID paintSlot;
    CAR_SLOT_ID partSlot;
};

class FECustomizePaint : public FeColourChooser {
public:
    static inline FECustomizePaint *sInstance = nullptr;
    static const PaintSlotRow mSlotIds[NUM_PAINT_FILTERS];
    static const uint32_t kPaintHashes[NUM_PAINT_TYPES];
    static const uint32_t kFilterHashes[NUM_PAINT_FILTERS];

    static constexpr unsigned kFilterData = 0xD03E7116u;
    static constexpr unsigned kApplyButton = 0x6DBAAF8Cu;
    static constexpr unsigned kAllRims = 0x3F1B5300u;
    static constexpr unsigned kPaintGroup = 0xB398F39Au;      // "PAINT_SELECTABLE_GROUP"
    static constexpr unsigned kWheelPaintGroup = 0x52E2D6AEu; // "WHEEL_PAINT_SELECTABLE_GROUP"

    FECustomizePaint(ScreenConstructorData *data, int paintSlot, int partSlot);
    ~FECustomizePaint() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    FeCust::ColourPartData GetSelectedColour() override;
    void UpdatePreviewColour() override { UpdatePreviewColour(true, false); }
    virtual void UpdatePreviewColour(bool delayed, bool remove);
    virtual uint32_t GetFilterHash() const { return mFilter.GetCurrentHash(); }
    virtual uint32_t GetGroupHash() const { return mGroup.GetCurrentHash(); }
    virtual void Setup(uint32_t filterHash, uint32_t groupHash, FeCust::ColourPartData *data);
    using FeColourChooser::Setup;
    virtual void RefreshSlot();

    void BackupColour();
    void RevertColour();
    void HideApplyPaintButton(bool hide);
    RideInfo *GetCurrentRideInfo();
    bool IsInstalled(CAR_SLOT_ID slot);
    void SetupCamera();
    // The hue part at the bar's position with the chosen steps and kind.
    PaintSelectablePart *GetSelectedPart();

    FEButtonMultiToggle mFilter;
    uint32_t mPaintHashes[NUM_PAINT_TYPES] = {};
    uint32_t mFilterHashes[NUM_PAINT_FILTERS] = {};
    uint32_t mCameraKey = 0;
    ISelectablePart *mpBackupPart = nullptr;
    bool mPaintApplied = true;
    bool mAllWheelGroupCreated = false;

private:
    void SetupLanguageHashes();
    int FilterOf(uint32_t hash) const;
};

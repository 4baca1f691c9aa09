#pragma once
// The part list of the customise flow: the choices of one car slot or one
// package kind, four rows at a time, each with its name, stage and status
// or price. The highlighted choice is previewed on the garage car and its
// effect on the ratings shown against the car as the cart would leave it.

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "World/AutoSculpt.hpp"

class FEString;
class FeGarageMain;
class ISelectablePart;
class RideInfo;

// One choice; the datum owns its part.
class CustomizePartArrayDatum : public ArrayDatum {
public:
    CustomizePartArrayDatum(ISelectablePart *part, bool isAutosculpt);
    ~CustomizePartArrayDatum() override;
    // Previews the choice (a sculpt choice also readies its region).
    void SetSelected();
    ISelectablePart *GetPart() const { return mPart; }

    bool mIsAutosculpt;
    ISelectablePart *mPart;
};

// One visible row.
class CustomizePartArraySlot : public ArraySlot {
public:
    CustomizePartArraySlot(FEObject *row, FEString *name, FEString *stage, FEString *status)
        : ArraySlot(row), mPartNameString(name), mStageString(stage), mStatusString(status) {}
    void Update(ArrayDatum *datum, bool highlighted, FEObject *cursor) override;

    FEString *mPartNameString;
    FEString *mStageString;
    FEString *mStatusString;
};

class FECustomizePartList : public ArrayScrollerMenu {
public:
    static constexpr int kRows = 4;
    static constexpr int kNoRegion = 41;
    static constexpr unsigned kInstalledText = 0x4BB5B97Du;
    static constexpr unsigned kOwnedText = 0xF58D6D7Au;
    static constexpr unsigned kInCartText = 0x7DDC0C32u;

    explicit FECustomizePartList(ScreenConstructorData *data);
    ~FECustomizePartList() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // The list of one slot (sculpt lists: carbon variants and the second
    // wheel slot) or of one package kind.
    void Setup(CAR_SLOT_ID slot, const DALVehicleCommands::CarInfo &car, bool isAutosculpt, bool carbon,
               CAR_SLOT_ID secondSlot);
    void Setup(ePackageType type, const DALVehicleCommands::CarInfo &car);
    void SetSelectedPart(ISelectablePart *part);
    // The bars of the previewed car, changes against the baseline.
    void UpdateSlotSliders();

    // The part's status text as a row shows it: installed, owned or in the
    // cart (0 when the row shows its price instead).
    static unsigned StatusTextOf(ISelectablePart *part);
    // Whether the cart leaves an installed part in place.
    static bool CartKeepsInstalled(ISelectablePart *part);

    static FECustomizePartList *sInstance;

    FeGarageMain *mGarage;
    bool mIsAutosculpt = false;
    int mResetRegion = kNoRegion;
    DALVehicleCommands::RaceMode mMode = DALVehicleCommands::MODE_MAX;
    FECustomizeCarStatsWidget mStatsWidget;
    DALVehicleCommands::GetSliderStats *mSliderStatsBefore = nullptr;
    RideInfo *mRideInfoBefore;
    // The previewed car and its bars' command, made once per Setup so that
    // a highlight costs one fetch of the car's physics.
    RideInfo *mRideInfoPreview;
    DALVehicleCommands::GetSliderStats *mSliderStatsPreview = nullptr;
    // Choices the last Setup listed (after the lock and mode checks).
    int mNumChoices = 0;

private:
    void SetupScreenElements(const DALVehicleCommands::CarInfo &car);
    int SetupPartList(bTList<ISelectablePart> &list, bool isAutosculpt);
    void BlankRowsFrom(int first);
};

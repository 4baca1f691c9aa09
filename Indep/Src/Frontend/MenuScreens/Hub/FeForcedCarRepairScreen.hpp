/*
 * Declares the screen together with the plain data it shows. The flow writes that data through a
 * mutable reference and calls RefreshDisplay to make it visible; the move methods then change only
 * the highlighted row.
 */
#pragma once
// The repair screen of the hub: up to five damaged cars with their damage,
// cost and how they can be paid for; the player picks the car to repair.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

#include <cstdint>

class FeForcedCarRepairScreen : public MenuScreen {
public:
    static constexpr int kMaxCars = 5;
    static constexpr int kNumDamageBars = 3;
    // The values double as the number of filled damage bars, so DAMAGE_TOTALED has to equal
    // kNumDamageBars.
    enum DamageLevel { DAMAGE_REPAIRED = 0, DAMAGE_LEVEL1 = 1, DAMAGE_LEVEL2 = 2, DAMAGE_TOTALED = 3 };

    struct CarRepairInfo {
        uint32_t carNameHash = 0;
        DamageLevel damageLevel = DAMAGE_REPAIRED;
        uint32_t feCarHandle = 0;
        int cashNeeded = 0;
        bool canUseMarker = false;
        bool canUseCash = false;
    };
    struct ScreenData {
        // May hold any number; NumCars clamps it to 0 to kMaxCars before it is used as a row count
        // or a limit.
        int numCarsForRepair = 0;
        CarRepairInfo carsForRepair[kMaxCars];
        int cash = 0;
        int totalCost = 0;
        // Counted from 1, so the matching car is carsForRepair[mIndexHighlighted - 1].
        int mIndexHighlighted = 1;
        int numRepairMarkers = 0;
        int numTotalRepairMarkers = 0;
        // 0 means no info text, and the info group is hidden.
        uint32_t infoLanguageHash = 0;
        uint32_t titleLanguageHash = 0;
    };

    // Objects found by their key.
    static constexpr unsigned kRepairMarkerCount = 0xDE6AD890u;
    static constexpr unsigned kTotalRepairMarkerCount = 0xC42A3B34u;
    static constexpr unsigned kTotalMarkersGroup = 0xB56CC5D9u;
    static constexpr unsigned kMarkerCallout = 0xA76BA526u;
    static constexpr unsigned kCashCallout = 0x76558FC3u;
    static constexpr unsigned kBothCallout = 0x52C9F98Du;

    static FeForcedCarRepairScreen *mInstance;

    explicit FeForcedCarRepairScreen(ScreenConstructorData *data);
    ~FeForcedCarRepairScreen() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void RefreshDisplay();
    void HighlightOption();
    void UpdateButtonCallouts();
    void HideCashElements();
    void HideTotalRepairMarkers();
    void MoveHighlightUp();
    void MoveHighlightDown();
    // The highlighted car, counted from 0.
    int GetIndexHighlighted() const { return mScreenData.mIndexHighlighted - 1; }
    // Writing through this reference changes nothing on screen until RefreshDisplay runs.
    ScreenData &GetScreenData() { return mScreenData; }
    bool AreCashElementsHidden() const { return mCashElementsHidden; }

private:
    int NumCars() const;

    ScreenData mScreenData;
    // Set by HideCashElements and read by RefreshDisplay, which then skips the cash text.
    bool mCashElementsHidden = false;
};

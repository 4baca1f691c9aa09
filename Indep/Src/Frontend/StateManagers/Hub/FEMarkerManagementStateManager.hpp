/*
 * Declares the shop's states, prices and basket next to its copies of the career's cash and marker
 * counts. The basket is held apart from those copies, so refreshing them does not disturb a
 * purchase in progress.
 */
#pragma once
// The marker shop's flow: repair and total-repair markers go into a basket
// for career cash (at most 25 of a kind owned and in the basket), bought
// on confirmation and saved; free-car markers are only shown.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEMarkerManagement;

class FEMarkerManagementStateManager : public FEStateManager {
public:
    // The first three values are also the icon numbers and must stay adjacent and in this order,
    // since the pad handlers step by one and test the range. 0 is left for the time before the
    // screen exists.
    enum eState {
        STATE_REPAIR = 1,
        STATE_TOTALLED = 2,
        STATE_FREECAR = 3,
        STATE_LEAVE_CONFIRM = 4,
        STATE_PURCHASE_CONFIRM = 5,
        STATE_PURCHASE_REFUSED = 6,
        STATE_SAVING = 7,
    };
    static constexpr int kRepairPrice = 5000;
    static constexpr int kTotalledPrice = 10000;
    static constexpr int kMaxOfAKind = 25;
    static constexpr unsigned int kPurchaseText = 0xE0DA7A89u;
    static constexpr unsigned int kRefusedText = 0xA48915BAu;
    static constexpr unsigned int kLeaveText = 0x08E23BADu;
    static inline FEMarkerManagementStateManager *mInstance = nullptr;

    explicit FEMarkerManagementStateManager(FEStateManager *parent) : FEStateManager(parent) {
        mInstance = this;
    }
    ~FEMarkerManagementStateManager() override;

    void Start() override { Push("FEMarkerManagement.fng", 0); }
    void HandleScreenConstructed() override;
    void HandleStateChange() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandlePadUp() override;
    void HandlePadDown() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleShowDialog() override;
    void HandleButtonPressed(unsigned button) override;
    void HandleChildFlowDone(int) override;

    void RefreshHeaders();
    // Two repair markers and one totalled marker cost 2 * 5000 + 10000 = 20000.
    int PurchaseTotal() const {
        return mCartRepairMarkers * kRepairPrice + mCartTotalledMarkers * kTotalledPrice;
    }
    bool BasketEmpty() const { return mCartRepairMarkers == 0 && mCartTotalledMarkers == 0; }
    void Checkout();

    int mOldState = STATE_REPAIR;
    int mCartRepairMarkers = 0;
    int mCartTotalledMarkers = 0;
    int mUserRepairMarkers = 0;
    int mUserTotalledMarkers = 0;
    int mUserFreeCarMarkers = 0;
    // A copy as of the last RefreshHeaders; the career's own value is changed only in Checkout.
    int mUserCash = 0;
    bool mShouldSave = false;
    // Null until the screen is constructed, so uses test it first. It is not deleted here.
    FEMarkerManagement *mMainScreen = nullptr;

private:
    void RefreshKind(int kind);
    void RefreshArrows();
};

#pragma once
// The reward screen after a race day is won or dominated: up to five
// face-down markers in a row, of which the player turns one over and
// receives it with the race day's cash. The marker chosen on the won
// screen is remembered and lies face up on the dominate screen.

#include "Database/DataLogic/MarkerSystem.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

#include <cstdint>

class FEHubStateManager;

class FeMarkerSelectionScreen : public ArrayScrollerMenu {
public:
    enum eReasonToDisplay { REASON_WIN = 0, REASON_DOMINATE = 1 };
    static constexpr int kMaxMarkers = 5;
    static constexpr unsigned kShownGroup = 0x07533C97u;

    struct MarkerInfo {
        FEMarkerManager::ePossibleMarker markerType = FEMarkerManager::MARKER_NONE;
        uint32_t param1 = 0;
        uint32_t param2 = 0;
    };
    struct ScreenData {
        eReasonToDisplay reasonToDisplay = REASON_WIN;
        MarkerInfo allMarkers[kMaxMarkers];
        int cashRewardHub = 0;
    };

    static FeMarkerSelectionScreen *mInstance;

    explicit FeMarkerSelectionScreen(ScreenConstructorData *data);
    ~FeMarkerSelectionScreen() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void Init(const ScreenData &data);
    void UtilizeMarker(FEHubStateManager *hub);
    void ClearMarkers();
    // The place (0-4) of the current item; -1 without one.
    int GetSelectedIndex() const;

    // The place of the item the pad last left highlighted.
    int GetIndexHighlighted() const { return mIndexHighlighted; }
    const ScreenData &GetScreenData() const { return mScreenData; }
    const FEMarkerManager::WinScreenSelectedMarker &GetWinScreenSelectedMarker() const {
        return mWinScreenSelectedMarker;
    }
    bool IsSelectionMade() const { return mSelectionMade; }
    int GetStreamedIconHandle() const { return mStreamedIconHandle; }
    int GetStreamedIconHandleSelectedItem() const { return mStreamedIconHandleSelectedItem; }

private:
    FEMarkerManager::BasketType GetBasket() const {
        return mScreenData.reasonToDisplay == REASON_DOMINATE ? FEMarkerManager::BASKET_DOMINATE
                                                              : FEMarkerManager::BASKET_WIN;
    }

    int mIndexHighlighted = 0;
    ScreenData mScreenData;
    bool mSelectionMade = false;
    FEMarkerManager::WinScreenSelectedMarker mWinScreenSelectedMarker = {};
    int mStreamedIconHandle = 0;
    int mStreamedIconHandleSelectedItem = 0;
};

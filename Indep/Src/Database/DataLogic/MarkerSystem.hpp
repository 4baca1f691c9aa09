#pragma once
// Markers: the career's reward tokens. A reward (a gameplay award
// collection) becomes its effect at once, a marker the player keeps, or an
// entry of a basket from which the player later picks one. Saved as
// "MarkerSystem" in the career file.

#include <cstdint>
#include <map>
#include <vector>

#include "Frontend/MemoryCard/MemcardSavable.hpp"
#include "Generated/AttribSys/gameplay.hpp"

// A reward kept as its own dynamic collection, cloned from the award, so it
// can be changed without touching the shared award.
class MarkerPerformancePartReward : public Attrib::Gen::gameplay {
public:
    explicit MarkerPerformancePartReward(const Attrib::Gen::gameplay &award);
};

class FEMarkerManager : public Qiv::Memcard::IMemcardSavable {
public:
    enum ePossibleMarker {
        MARKER_NONE = 0,
        MARKER_BODY = 1,
        MARKER_HOOD = 2,
        MARKER_SPOILER = 3,
        MARKER_RIMS = 4,
        MARKER_ROOF_SCOOP = 5,
        MARKER_CUSTOM_HUD = 6,
        MARKER_VINYL = 7,
        MARKER_DECAL = 8,
        MARKER_PAINT = 9,
        MARKER_CUSTOMIZE_FIRST = 1,
        MARKER_CUSTOMIZE_LAST = 9,
        MARKER_GET_OUT_OF_JAIL = 10,
        MARKER_PINK_SLIP = 11,
        MARKER_CASH = 12,
        MARKER_ADD_IMPOUND_BOX = 13,
        MARKER_REDUCE_HEAT = 14,
        MARKER_FREEREPAIR = 15,
        MARKER_FREETOTALREPAIR = 16,
        MARKER_FREECAR = 17,
        MARKER_PERFORMANCEPART = 18,
        MARKER_CUSTOMIZATIONDB_FIRST = 18,
        MARKER_CUSTOMIZATIONDB_LAST = 18,
        MARKER_CHALLENGECAR = 19,
        MARKER_FIRST = 1,
        MARKER_LAST = 19,
    };
    enum BasketType {
        BASKET_GENERAL = 0,
        BASKET_WIN = 1,
        BASKET_DOMINATE = 2,
        BASKET_CARS = 3,
        BASKET_NUM_TYPES = 4
    };

    struct SelectableMarker {
        ePossibleMarker markerType;
        uint32_t param1;
        uint32_t param2;
    };
    struct MarkerBasket {
        static constexpr int kMaxMarkers = 5;
        int mNumTempMarkers;
        SelectableMarker mTempMarkers[kMaxMarkers];
    };
    struct PackageMarkerInfo {
        int partLevel;
        int slotID;
        int partNameHash;
    };
    struct WinScreenSelectedMarker {
        SelectableMarker mMarkerSelected;
        int mIndex;
        uint32_t mTextureHash;
    };

    // Free repairs, free total repairs and free cars held of one kind.
    static constexpr int kMaxFreeMarkers = 25;

    // The marker manager of the player records; null before the front end starts.
    static FEMarkerManager *sInstance;
    // Makes the one manager (a second call keeps the first).
    static void Init();

    FEMarkerManager();
    ~FEMarkerManager() override;
    FEMarkerManager(const FEMarkerManager &) = delete;
    FEMarkerManager &operator=(const FEMarkerManager &) = delete;

    void Default();
    void SaveData(int) override;
    bool LoadData(int) override;
    void DefaultData(int) override { Default(); }

    // The marker of a reward name (any case); MARKER_NONE for another.
    virtual ePossibleMarker GetMarkerFromBigBangAward(const char *name) const;
    // The award's effect at once, or an entry of the basket.
    virtual void AwardMarker(BasketType basket, const Attrib::Gen::gameplay &award, bool immediately);
    virtual void AddPlayerMarker(ePossibleMarker marker, uint32_t param1, uint32_t param2, BasketType basket);

    bool HasMarker(ePossibleMarker marker) const { return GetNumMarkers(marker) > 0; }
    int GetNumMarkers(ePossibleMarker marker) const;
    // The last held marker takes the place of the one spent.
    void UtilizeMarker(ePossibleMarker marker);
    void ClearPlayerMarkers() { mPlayersMarkers.clear(); }
    const std::vector<ePossibleMarker> &GetPlayerMarkers() const { return mPlayersMarkers; }

    bool AddMarkerForLaterSelection(BasketType basket, ePossibleMarker marker, uint32_t param1,
                                    uint32_t param2);
    bool GetMarkerForLaterSelection(BasketType basket, int index, ePossibleMarker *marker, uint32_t *param1,
                                    uint32_t *param2) const;
    int GetNumMarkersForLaterSelection(BasketType basket) const;
    void ClearMarkersForLaterSelection(BasketType basket);

    // Only the win and dominate baskets keep packages, never under 0xFFFFFFFF.
    bool GetPackageMarkerInfo(BasketType basket, uint32_t key, PackageMarkerInfo &info) const;
    void SetPackageMarkerInfo(BasketType basket, uint32_t key, const PackageMarkerInfo &info);
    void ClearPackageMarkerInfo(BasketType basket);

    const WinScreenSelectedMarker &GetWinSelectedMarker() const { return mWinScreenSelectedMarker; }
    void SetWinSelectedMarker(const WinScreenSelectedMarker &marker) { mWinScreenSelectedMarker = marker; }
    void ClearWinSelectedMarker() { mWinScreenSelectedMarker = WinScreenSelectedMarker{}; }
    void SaveWinSelectedMarker();
    void LoadWinSelectedMarker();

private:
    static bool IsPackageBasket(BasketType basket) {
        return basket == BASKET_WIN || basket == BASKET_DOMINATE;
    }
    static bool IsBasket(BasketType basket) { return basket >= 0 && basket < BASKET_NUM_TYPES; }

    std::map<uint32_t, PackageMarkerInfo> packageMarkerInfo[BASKET_NUM_TYPES];
    MarkerBasket mMarkerBaskets[BASKET_NUM_TYPES] = {};
    std::vector<ePossibleMarker> mPlayersMarkers;
    WinScreenSelectedMarker mWinScreenSelectedMarker = {};
};

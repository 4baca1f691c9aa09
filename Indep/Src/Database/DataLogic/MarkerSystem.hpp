#pragma once
// Markers: rewards the career hands out (parts, cars, cash ...), kept in
// baskets until the player collects them.

#include "AttribSys/AttribInstance.hpp"
#include "Frontend/MemoryCard/MemcardSavable.hpp"

// A performance-part reward cloned from a gameplay collection.
class MarkerPerformancePartReward {
public:
    explicit MarkerPerformancePartReward(const Attrib::Instance &gameplay) : mInstance(gameplay) {}

    // Adds an attribute entry of count elements; false when the record cannot take it.
    bool Add(Attrib::Key key, unsigned int count) { return mInstance.Add(key, count); }
    Attrib::Attribute Get(Attrib::Key key) const { return mInstance.Get(key); }
    const Attrib::Instance &GetInstance() const { return mInstance; }

private:
    Attrib::Instance mInstance;
};

// Its career-file record ("MarkerSystem") holds no value yet: the markers
// come with the career.
class FEMarkerManager : public Qiv::Memcard::IMemcardSavable {
public:
    enum BasketType {
        BASKET_NONE = 0,
        BASKET_GENERAL = 0,
        BASKET_CARS = 3,
    };
    enum ePlayerMarker {
        MARKER_NONE = 0,
        MARKER_FREEREPAIR = 15,
        MARKER_FREETOTALREPAIR = 16,
        MARKER_PERFORMANCEPART = 18,
        MARKER_CHALLENGECAR = 19,
        MARKER_NUM_KINDS = 32,
    };

    // The marker manager of the player records; null before they are loaded.
    static FEMarkerManager *mObj;

    // Makes the one manager (a second call keeps the first).
    static void Init();

    FEMarkerManager();
    ~FEMarkerManager() override;
    void SaveData(int) override {}
    bool LoadData(int) override { return true; }
    void DefaultData(int) override {}

    // The marker kind of a reward name.
    virtual ePlayerMarker GetMarkerFromBigBangAward(const char *name) const {
        (void)name;
        return MARKER_NONE;
    }
    // Gives the player one marker of the kind; the baskets come with the career.
    virtual void AddPlayerMarker(ePlayerMarker marker, unsigned int, unsigned int, BasketType) {
        if (marker > MARKER_NONE && marker < MARKER_NUM_KINDS)
            ++mHeld[marker];
    }
    int GetNumMarkers(ePlayerMarker marker) const {
        return marker > MARKER_NONE && marker < MARKER_NUM_KINDS ? mHeld[marker] : 0;
    }
    // Turns a reward into a marker of the basket; with now false files it for later.
    virtual void AwardMarker(int basket, const MarkerPerformancePartReward &reward, bool now) {
        (void)basket, (void)reward, (void)now;
    }

private:
    int mHeld[MARKER_NUM_KINDS] = {};
};

#pragma once
// The layer list: an add row, then the car's vinyl (or decal) layers from
// the highest down. The triggers move the layer under the cursor up or
// down and the flow deletes it; each change is queued as a vinyl command.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

class VinylArrayDatum : public ArrayDatum {
public:
    explicit VinylArrayDatum(int layer) : ArrayDatum(0, 0), mLayer(layer) {}
    int mLayer;
};

class VinylArraySlot : public ArraySlot {
public:
    VinylArraySlot(FEObject *object, const char *package, unsigned layerString, unsigned nameString)
        : ArraySlot(object), mLayerString(layerString), mNameString(nameString), mPackageName(package) {}
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    unsigned mLayerString;
    unsigned mNameString;
    const char *mPackageName;
};

class FeLayerManagement : public ArrayScrollerMenu {
public:
    static inline FeLayerManagement *sInstance = nullptr;
    static constexpr int kRows = 6;

    explicit FeLayerManagement(ScreenConstructorData *data);
    ~FeLayerManagement() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    virtual int GetTotalNumberLayers() = 0;
    virtual uint32_t GetLayerNameHash(int layer) = 0;
    virtual void HandleRemoveLayer(int layer) = 0;
    virtual void HandleDemoteLayer(int layer) = 0;
    virtual void HandlePromoteLayer(int layer) = 0;

    void Setup(bool decals, int listIndex);
    int GetCurrentLayer() const;
    bool GetHasNoLayers();
    void DeleteCurrentLayer();
    int GetCursorRow() const { return GetPaletteIndexOf(GetCurrentDatum()); }

    int mNewIndex = -1;
    int mNumLayers = -2;
    bool mDecals = false;

private:
    void MoveCursorAfterRebuild(int row);
    int GetPaletteIndexOf(const ArrayDatum *datum) const { return GetIndex(datum); }
};

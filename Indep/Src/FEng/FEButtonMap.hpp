#pragma once
// The buttons of a package and the choice of the button to move to when
// the player pushes a direction.

#include "FEng/FEButtonMapTables.hpp"
#include "FEng/FEObject.hpp"

#include <cstdint>

class FEGameInterface;

class FEButtonMap {
public:
    FEObject **pList = nullptr;
    uint32_t Count = 0;

    FEButtonMap() = default;
    FEButtonMap(const FEButtonMap &) = delete;
    FEButtonMap &operator=(const FEButtonMap &) = delete;
    ~FEButtonMap();

    // n empty entries (none for 0).
    void SetCount(uint32_t n);
    FEObject *GetButton(uint32_t i) const { return i < Count ? pList[i] : nullptr; }
    void SetButton(uint32_t i, FEObject *button) {
        if (i < Count)
            pList[i] = button;
    }
    // The best button within 60 degrees of the direction, or null.
    FEObject *GetButtonFrom(FEObject *from, int direction, FEGameInterface *host,
                            FEButtonWrapMode wrap) const;
    static void ComputeButtonLocation(FEObject *obj, FEGameInterface *host, FEVector2 &out);
};

// Counts the objects flagged as buttons.
class FEButtonCounter : public FEObjectCallback {
public:
    uint32_t Count = 0;
    bool Callback(FEObject *obj) override {
        if (obj->Flags & FF_IsButton)
            Count += 1;
        return true;
    }
};

// Stores each button in the map at the next index.
class FEButtonEnumerator : public FEObjectCallback {
public:
    FEButtonMap *pMap;
    uint32_t Count = 0;
    explicit FEButtonEnumerator(FEButtonMap *map) : pMap(map) {}
    bool Callback(FEObject *obj) override {
        if (obj->Flags & FF_IsButton)
            pMap->SetButton(Count++, obj);
        return true;
    }
};

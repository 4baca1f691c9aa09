#pragma once
// The display-settings screen of the computer build: up to three rows, each
// bound to one display value of the data layer, stepped by the options flow.
// No console menu leads to it.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

class FEString;

class PCOptionSlot : public ArraySlot {
public:
    PCOptionSlot(const char *packageName, FEObject *rowGroup, int index);
    // Shows the datum's current value and its description.
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    const char *mPackageName;
    FEString *mToggleString;
    FEString *mToggleTitle;
};

class PCOptionDatum : public ArrayDatum {
public:
    PCOptionDatum(int dalId, unsigned descHash) : ArrayDatum(0, descHash), mnDalID(dalId) {}
    int32_t mnDalID;
};

class FePCOptions : public ArrayScrollerMenu {
public:
    static constexpr unsigned int kTitle = 0x79C0F990u;
    static constexpr int kRows = 3;

    explicit FePCOptions(ScreenConstructorData *data);
    ~FePCOptions() override;
    void Setup();
    void SetTitle(unsigned textHash);
    void AddOption(int dalId, int descHash);
    // The value identifier of the current row, -1 without one.
    int GetCurrentDALID() const;
    // Redraws the rows after a value changed.
    void RefreshList();

    static FePCOptions *mInstance;
};

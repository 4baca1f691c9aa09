#pragma once
// The editors of an options column: the slider that steps a value within
// its range and the five-line drop-down of a list option's choices.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

class FEObject;
class FETreeOptionItemList;

class FEAnimMenuSlider {
public:
    explicit FEAnimMenuSlider(const char *package);
    void Show(int id, int data, int row, float value, float min, float max, float step);
    void Hide();
    float Accept();
    void Cancel() { Hide(); }
    void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2);
    void IncVal(float amount);
    void Update();
    bool IsShown() const { return mShown; }

    float mMin = 0.0f;
    float mMax = 0.0f;
    float mIncAmount = 0.0f;
    float mCurValue = 0.0f;
    int mId = 0;
    int mData = 0;
    const char *mpPackageName;
    FEObject *mpBacking;
    FEObject *mpHandle;

private:
    bool mShown = false;
};

class FEAnimMenuDropdown : public ArrayScroller {
public:
    static constexpr int kRows = 5;
    explicit FEAnimMenuDropdown(const char *package);
    void Show(int row, int value, FETreeOptionItemList *options);
    void Hide();
    int Accept();
    void Cancel() { Hide(); }
    void SetSlotVisible(int slot, bool visible);
    void HideAllSlots();

private:
    const char *mPackage;
};

#pragma once
// The statistics table of "FeEventRecords.fng": one row per statistic (a
// label and a value) under a title and a subtitle, with two optional
// toggles and a track preview. The screen holds no statistics of its own:
// its flows fill it through the live instance.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

class FEString;

class CareerStatDatum : public ArrayDatum {
public:
    static constexpr int kLabelSize = 50;
    CareerStatDatum() : ArrayDatum(0, 0) {}
    virtual const char *GetLabel() { return mLabel1; }
    virtual const char *GetSubLabel() { return mLabel2; }
    // Both keep at most 49 characters and always end the text.
    virtual void SetLabel(const char *text);
    virtual void SetSubLabel(const char *text);

    uint32_t mPlayerNumber = 0;
    char mLabel1[kLabelSize] = {};
    char mLabel2[kLabelSize] = {};
};

class CareerStatSlot : public ArraySlot {
public:
    CareerStatSlot(FEObject *row, FEObject *label, FEObject *subLabel)
        : ArraySlot(row), label(label), subLabel(subLabel) {}
    void Update(ArrayDatum *datum, bool isSelected, FEObject *cursor) override;

    FEObject *label;
    FEObject *subLabel;
};

class FEStatsScreen : public ArrayScrollerMenu {
public:
    static constexpr int kRows = 11;
    static constexpr unsigned int kTitle = 0x0D4C7A9Au;
    static constexpr unsigned int kSubTitle = 0xB5EDC704u;
    static constexpr unsigned int kToggle1Title = 0x6FBADA12u;
    static constexpr unsigned int kToggle1Data = 0x5363FB6Au;
    static constexpr unsigned int kToggle2Title = 0xBF19E393u;
    static constexpr unsigned int kToggle2Data = 0x55B9240Bu;
    static constexpr unsigned int kToggle1Group = 0x3FE3893Du;
    static constexpr unsigned int kToggle2Group = 0x3FE3893Eu;
    static constexpr unsigned int kTrackPreview = 0x0F365871u;
    static constexpr unsigned int kScrollBar = 0xFB81DD23u;
    static constexpr unsigned int kTable = 0xCE839865u;
    static constexpr unsigned int kScrollArrows = 0x697A1648u;
    static constexpr unsigned int kToggleRightArrow = 0xB54D454Fu;
    static constexpr unsigned int kToggleLeftArrow = 0xB54D4550u;
    static constexpr unsigned int kDisableScroll = 0x4E1C4322u;
    static constexpr unsigned int kMouseLeftPress = 0xF459B307u;

    static inline FEStatsScreen *sInstance = nullptr;

    explicit FEStatsScreen(ScreenConstructorData *data);
    ~FEStatsScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void Setup();
    void SetScreenTitle(const char *text) { SetText(kTitle, text); }
    void SetSubTitle(const char *text) { SetText(kSubTitle, text); }
    void SetToggle1Title(const char *text) { SetText(kToggle1Title, text); }
    void SetToggle1Data(const char *text) { SetText(kToggle1Data, text); }
    void SetToggle2Title(const char *text) { SetText(kToggle2Title, text); }
    void SetToggle2Data(const char *text) { SetText(kToggle2Data, text); }
    // Toggle 1 for 1, toggle 2 for any other number (the name's spelling is
    // what callers use).
    void SetToggleVisiblity(unsigned toggle, bool show);
    void ShowTrackPreviewIcon(unsigned textureHash);
    void HideTrackPreviewIcon();
    void DisableEventScroll();
    void SetNumSlotsVisible(int n);

private:
    void SetText(unsigned hash, const char *text);
};

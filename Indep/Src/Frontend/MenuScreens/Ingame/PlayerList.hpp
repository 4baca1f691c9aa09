#pragma once
// The series standings ("FePostRacePlayerList.fng"): one row per racer with
// the place, the name, three round results and the total, the round's name,
// the column titles and up to two highlighted racers (one per local player).
// Its flows fill it through the live instance.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

#include <cstdint>

// A standings row: six texts, each at most 49 characters.
class SeriesDatum : public ArrayDatum {
public:
    static constexpr int kColumns = 6;
    static constexpr int kTextSize = 50;
    SeriesDatum() : ArrayDatum(0, 0) {}
    // An index outside 0-5 changes nothing.
    void SetLabel(int index, const char *text);
    // An index outside 0-5 gives the empty text.
    const char *GetLabel(int index) const;

    uint32_t mPlayerNumber = 0;
    char macLabel[kColumns][kTextSize] = {};
};

class SeriesSlot : public ArraySlot {
public:
    SeriesSlot(FEObject *row, FEObject *const (&columns)[SeriesDatum::kColumns], int rowNumber);
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    FEObject *mpColumns[SeriesDatum::kColumns];
    FEObject *mpWholeRow;
    int mnRowNumber;
};

class PlayerList : public ArrayScrollerMenu {
public:
    enum ePlayerListButton { ePlayerListButton_Continue = 0 };
    static constexpr const char *kPackageName = "FePostRacePlayerList.fng";
    static constexpr int kRows = 12;
    static constexpr int kTitles = 5;
    static constexpr unsigned kContinueButton = 0x83C77238u;
    static constexpr unsigned kScreenTitle = 0x2BD9F6BDu;
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerTitle = 0x7E779385u;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static constexpr unsigned kHighlight1 = 0x27C5F4ABu;
    static constexpr unsigned kHighlight2 = 0x53D0D76Cu;
    static constexpr unsigned kHighlightScript = 0x249DB7B7u;
    static inline PlayerList *mpInstance = nullptr;

    explicit PlayerList(ScreenConstructorData *data);
    ~PlayerList() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers trigger) override { return trigger; }

    void Setup();
    void SetScreenTitle(const char *text);
    // Column titles 0-4; others are ignored.
    void SetTableTitle(int i, const char *text);
    void SetButtonVisiblity(int button, bool show);
    // The first local player's racer, row n from 1.
    void HighlightSelection(int n);
    // The second local player's racer.
    void HighlightSelection2(int n);
    void ShowTimer(bool show);
    void SetTimerTitle(unsigned textHash);
    void SetTimerDisplay(const char *text);
    void SetNumSlotsVisible(int n);

    // Five column titles, then the continue button.
    FEObject *mapTitleFengObjects[kTitles + 1] = {};

private:
    void Highlight(const char *posScript, unsigned marker, int n);
};

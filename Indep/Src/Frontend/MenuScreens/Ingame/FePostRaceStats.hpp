#pragma once
// The post-race statistics page ("FePostRaceStats.fng"): a racer's
// statistics as rows of a label, a sub-label and a value, with the racer's
// name, trigger and button hints, the online timer and the wrecked car's
// artwork. Its flows fill it through the live instance.

#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

// A row of the post-race lists: a label, a sub-label and a statistic.
class BaseDatum : public ArrayDatum {
public:
    static constexpr int kTextSize = 50;
    BaseDatum() : ArrayDatum(0, 0) {}
    // Each keeps at most 49 characters and always ends the text.
    void SetLabel(const char *text);
    void SetSubLabel(const char *text);
    void SetStat(const char *text);
    const char *GetLabel() const { return macLabel; }
    const char *GetSubLabel() const { return macSubLabel; }
    const char *GetStat() const { return macStat; }

    uint32_t mPlayerNumber = 0;
    char macLabel[kTextSize] = {};
    char macSubLabel[kTextSize] = {};
    char macStat[kTextSize] = {};
};

class StatDatum : public BaseDatum {};

class StatSlot : public ArraySlot {
public:
    StatSlot(FEObject *row, FEObject *label, FEObject *subLabel, FEObject *value)
        : ArraySlot(row), label(label), subLabel(subLabel), value(value) {}
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;

    FEObject *label;
    FEObject *subLabel;
    FEObject *value;
};

class FePostRaceStats : public ArrayScrollerMenu {
public:
    static constexpr const char *kPackageName = "FePostRaceStats.fng";
    static constexpr int kRows = 8;
    static constexpr unsigned kMainGroup = 0xFB3B0BD0u;
    static constexpr unsigned kHelpGroup = 0xC179B17Eu;
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerTitle = 0x7E779385u;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static constexpr unsigned kPlayerName = 0x889D72F6u;
    static constexpr unsigned kLTrigger = 0x7D2E6A5Bu;
    static constexpr unsigned kRTrigger = 0x8E3CB48Eu;
    static constexpr unsigned kAButton[2] = {0x7EEBB9B3u, 0x7C73CA77u};
    static constexpr unsigned kBButton[2] = {0xD9872AE0u, 0xAE1271D4u};
    static constexpr unsigned kArrows[2] = {0x7ACB4C10u, 0x794EEE23u};
    static constexpr unsigned kTotaledArt[3] = {0x00148C79u, 0x57699B2Bu, 0x3968B8F5u};
    static constexpr unsigned kItems[2] = {0xC6AFDD7Eu, 0x88C7F0CEu};
    static inline FePostRaceStats *sInstance = nullptr;

    explicit FePostRaceStats(ScreenConstructorData *data);
    ~FePostRaceStats() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers sound) override { return sound; }
    void ShowScreen(bool show) override;
    void SetPlayerName(const char *text);
    void ShowLTrigger(bool show);
    void ShowRTrigger(bool show);
    void ShowAButton(bool show);
    void ShowBButton(bool show);
    void ShowArrows(bool show);
    void ShowTotaledArt(bool show);
    void ShowTimer(bool show);
    void SetTimerTitle(unsigned textHash);
    void SetTimerDisplay(const char *text);
    void SetNumSlotsVisible(int n);

    int mnSelection = 2;
};

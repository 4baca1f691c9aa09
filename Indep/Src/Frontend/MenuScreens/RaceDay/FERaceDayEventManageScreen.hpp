#pragma once
// The race-day editor's event screen ("FE_RaceDayDefineEvents_New.fng"):
// up to eight event rows, the new-event row and the save line, and the
// option panel of the row being edited (its mode, type, race and laps or
// heats). Its catalogue of the races a slot may hold (per mode page, the
// race types and their races) is filled by the race-day commands.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"

#include <cstdint>
#include <vector>

// The races of one race type.
struct FERaceDayEventManageEventTypes {
    std::vector<FERaceDayEventData> mEvents;
    uint32_t mNumEvents = 0;
    uint32_t mEventTypeName = 0;
};

struct FERaceDayEventManageModeData {
    std::vector<FERaceDayEventManageEventTypes> mTypesData;
    uint32_t mNumTypes = 0;
};

// One page per mode: 0 grip, 1 speed challenge, 2 drag, 3 drift.
struct FERaceDayEventManageModeScreenOptions {
    static constexpr int kNumModes = 4;
    FERaceDayEventManageModeData mModeData[kNumModes];
};

// One event row's choices: mode (0-3), type, race within the type, and
// laps or heats minus one.
struct FERaceDayEventEventBuffer {
    uint8_t mCurrMode = 0;
    uint8_t mCurrType = 0;
    uint8_t mCurEvent = 0;
    uint8_t mCurrLaps = 0;
};

class FERaceDayEventManageScreen : public MenuScreen {
public:
    static constexpr unsigned int kPreviewImage = 0x588C893Au;
    static constexpr unsigned int kRowsAnimation = 0x825AEE59u;
    static constexpr unsigned int kNewEventText = 0x16F64E40u;
    static constexpr unsigned int kSaveLine = 0x428DD9EDu;
    static constexpr unsigned int kSaveLineMark = 0x2575EF63u;
    static constexpr unsigned int kSaveLinePlace = 0x55DB62B9u;
    static constexpr unsigned int kSaveLineShown = 0x5E061F3Au;
    static constexpr unsigned int kDeleteHint = 0xBF49ECECu;
    static constexpr unsigned int kNoTypes = 0x61ADF3FCu;
    static constexpr unsigned int kCountFormat = 0x483F6065u;
    static constexpr int kMaxEvents = FERaceDayManageScreenOptions::kMaxEvents;
    static inline FERaceDayEventManageScreen *spInstance = nullptr;

    explicit FERaceDayEventManageScreen(ScreenConstructorData *data);
    ~FERaceDayEventManageScreen() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    void Init(FERaceDayManageScreenOptions *slot, FERaceDayEventManageModeScreenOptions *modes);
    void UpdateArrows(int row, int current, int count);
    void HighlightValueRow(int row);
    void HighlightRow(int row, bool on);
    void FreezeEventHighlight(int row);
    void HighlightSaveLine(bool on);
    void HighlightMode(int mode);
    void DisplayModeOptions();
    void HideModeOptions();
    void UpdateData(const FERaceDayEventEventBuffer *buffer);
    void SetRowName(int row, unsigned int nameHash);
    void AddEvent();
    void RemoveEvent();
    void ShowDeleteHint(bool show);
    void SetSelectionToRaceDay();
    bool IsSaveLineHighlighted() const { return mSaveLineHighlighted; }

    FERaceDayManageScreenOptions *mRaceDaySettings = nullptr;
    FERaceDayEventManageModeScreenOptions *mMode = nullptr;
    const FERaceDayEventEventBuffer *mEvent = nullptr;
    int mStreamedIconHandle = 0;

private:
    void Script(unsigned int object, const char *script);
    void ScriptN(const char *format, int n, const char *script);
    bool mSaveLineHighlighted = false;
    bool mPanelOpen = false;
};

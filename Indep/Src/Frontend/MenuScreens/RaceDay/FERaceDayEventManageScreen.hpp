#pragma once
// The race-day editor's event screen: a least screen until its flow is
// built, and its catalogue of the races a slot may hold (per mode page,
// the race types and their races), filled by the race-day commands.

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

class FERaceDayEventManageScreen : public MenuScreen {
public:
    explicit FERaceDayEventManageScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};

#pragma once
// Generated from the statistics and tutorial tables; do not edit by hand.

#include <cstdint>

namespace FEStatsTables {

struct RegionText {
    int32_t mRegion;
    uint32_t mText;
};
inline constexpr RegionText kRegionTexts[] = {
    {6000, 0x420DC9B5u},
    {6010, 0x420DCA19u},
    {6022, 0x420DCA1Au},
    {6030, 0x420DCA18u},
    {6050, 0x420DC9D8u},
    {6071, 0x420DC9D4u},
    {6080, 0x420DC9F6u},
    {6090, 0x420DC9F2u},
    {6100, 0x420DC9D0u},
    {6111, 0x420DC98Eu},
    {6131, 0x420DCA17u},
    {6140, 0x420DC992u},
    {6150, 0x420DC9B2u},
    {6170, 0x420DC9AEu},
};

// The mode text of each race type from 0 to 36 (0: none).
inline constexpr uint32_t kModeTexts[37] = {
    0x17910C12u, // 0
    0x17910C12u, // 1
    0x17910C12u, // 2
    0x17910C30u, // 3
    0x17910C30u, // 4
    0x17910C30u, // 5
    0x17910BF0u, // 6
    0x17910BF0u, // 7
    0x17910C0Au, // 8
    0x17910C10u, // 9
    0x17910C10u, // 10
    0x17910C10u, // 11
    0x17910C2Fu, // 12
    0x17910C2Fu, // 13
    0x17910C2Fu, // 14
    0u, // 15
    0x17910BEAu, // 16
    0x17910BEAu, // 17
    0x17910BEAu, // 18
    0x17910C33u, // 19
    0x17910C33u, // 20
    0x17910C33u, // 21
    0u, // 22
    0x17910BEDu, // 23
    0x17910BEDu, // 24
    0x17910BEDu, // 25
    0x17910BEDu, // 26
    0x17910BEDu, // 27
    0x17910BEDu, // 28
    0x17910BEDu, // 29
    0x17910BEDu, // 30
    0x17910BEDu, // 31
    0u, // 32
    0x17910BF0u, // 33
    0x17910BF0u, // 34
    0x17910BF0u, // 35
    0x17910BF0u, // 36
};

enum eFigure { kTime, kSpeed, kCount, kWhole };
struct StatRow {
    uint32_t mLabel;
    // The label when the speedometer-units option is 1 (0: the same).
    uint32_t mMetricLabel;
    // The field's offset in the record of the race's kind, and its type.
    uint32_t mOffset;
    bool mIsFloat;
    eFigure mFigure;
};
struct VariantRows {
    int mCount;
    StatRow mRows[3];
};

// Rows by variant 0-10 (0 and drift race: none). Field offsets come from
// the records' own layout through TW_STAT_FIELD.
#define TW_VARIANT_ROWS(TW_STAT_FIELD) \
    {0, {}}, /* 0 */ \
    {2, {{0x6EF7F402u, 0u, TW_STAT_FIELD(mSpeedClassData, mAverageSpeed), FEStatsTables::kSpeed}, {0x4B3C37FFu, 0u, TW_STAT_FIELD(mSpeedClassData, mBestTime), FEStatsTables::kTime}}}, /* 1 */ \
    {2, {{0x049D3C57u, 0u, TW_STAT_FIELD(mSpeedTopSpeedData, mBestCheckpointsWon), FEStatsTables::kCount}, {0xBD1B3434u, 0u, TW_STAT_FIELD(mSpeedTopSpeedData, mBestTotalSpeed), FEStatsTables::kSpeed}}}, /* 2 */ \
    {2, {{0xBF28518Fu, 0u, TW_STAT_FIELD(mGripCircuitData, mBestLapTime), FEStatsTables::kTime}, {0x4B3C37FFu, 0u, TW_STAT_FIELD(mGripCircuitData, mBestTime), FEStatsTables::kTime}}}, /* 3 */ \
    {3, {{0x45B42410u, 0u, TW_STAT_FIELD(mGripSectorShootoutData, mBestSectorPoints), FEStatsTables::kCount}, {0xFDDDDBAAu, 0u, TW_STAT_FIELD(mGripSectorShootoutData, mBestSectorsClaimed), FEStatsTables::kCount}, {0x0B59FA34u, 0u, TW_STAT_FIELD(mGripSectorShootoutData, mBestSectorScore), FEStatsTables::kCount}}}, /* 4 */ \
    {1, {{0xBF28518Fu, 0u, TW_STAT_FIELD(mGripTimeAttackData, mBestLapTime), FEStatsTables::kTime}}}, /* 5 */ \
    {3, {{0xCBDF22A7u, 0u, TW_STAT_FIELD(mDragDragData, mBestReactionTime), FEStatsTables::kTime}, {0x4B3C37FFu, 0u, TW_STAT_FIELD(mDragDragData, mBestTime), FEStatsTables::kTime}, {0x5E50E68Bu, 0xCAE8154Bu, TW_STAT_FIELD(mDragDragData, mBestZeroSixtyTime), FEStatsTables::kTime}}}, /* 6 */ \
    {2, {{0x8AF7C5F6u, 0u, TW_STAT_FIELD(mDragWheelieData, mLongestSingleWheelie), FEStatsTables::kWhole}, {0xB249AA0Bu, 0u, TW_STAT_FIELD(mDragWheelieData, mHighestWheelieAngle), FEStatsTables::kWhole}}}, /* 7 */ \
    {3, {{0x86988658u, 0u, TW_STAT_FIELD(mDriftSoloData, mBestDriftPoint), FEStatsTables::kCount}, {0x90025010u, 0u, TW_STAT_FIELD(mDriftSoloData, mBestChainedDrifts), FEStatsTables::kCount}, {0xC2F8FAE3u, 0u, TW_STAT_FIELD(mDriftSoloData, mBestMultiplier), FEStatsTables::kCount}}}, /* 8 */ \
    {0, {}}, /* 9 */ \
    {3, {{0xF75CEB17u, 0u, TW_STAT_FIELD(mDriftTandemData, mBestLeaderScore), FEStatsTables::kCount}, {0xD4BE8C54u, 0u, TW_STAT_FIELD(mDriftTandemData, mBestFollowerScore), FEStatsTables::kCount}, {0xEA383F96u, 0u, TW_STAT_FIELD(mDriftTandemData, mNumTimesFinishedbeforeLeader), FEStatsTables::kCount}}}, /* 10 */ \

struct PersonalRow {
    int mStat;
    uint32_t mLabel;
    bool mIsTime;
};
inline constexpr PersonalRow kPersonalRows[] = {
    {0, 0x2BD76D76u, true}, // TIME_IN_CAREER
    {2, 0xD07408C9u, false}, // CAREER_TOTALLED_COUNT
    {3, 0x62567249u, false}, // NUMBER_OF_CAREER_WINS
    {4, 0xF5284896u, false}, // CAREER_GRIP_RACES
    {5, 0x8B51AD49u, false}, // CAREER_GRIP_WINS
    {8, 0xD22DCB62u, false}, // CAREER_DRAG_RACES
    {9, 0xB10C0695u, false}, // CAREER_DRAG_WINS
    {6, 0xA04DDC7Du, false}, // CAREER_DRIFT_RACES
    {7, 0xCE90E050u, false}, // CAREER_DRIFT_WINS
    {10, 0xDACFF415u, false}, // CAREER_SPEED_RACES
    {11, 0xFEE264E8u, false}, // CAREER_SPEED_WINS
};

inline constexpr const char *kTutorialNames[] = {
    "TUTORIAL_GRIP_THROTTLE",
    "TUTORIAL_GRIP_BRAKING",
    "TUTORIAL_GRIP_CORNERING",
    "TUTORIAL_GRIP_PUTTOGETHER",
    "TUTORIAL_DRAG_STAGING",
    "TUTORIAL_DRAG_LAUNCHING",
    "TUTORIAL_DRAG_SHIFTING",
    "TUTORIAL_DRAG_WHEELIES",
    "TUTORIAL_DRIFT_EBRAKE",
    "TUTORIAL_DRIFT_CLUTCHPOP",
    "TUTORIAL_DRIFT_POWEROVER",
    "TUTORIAL_DRIFT_LINKING",
    "TUTORIAL_SPEED_CONTROL",
};

} // namespace FEStatsTables

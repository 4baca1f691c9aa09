#pragma once
// The post-race commands' rows and texts: the statistics page of each race
// family, the damage, bonus and finish-reason texts, the text keys and the
// racer and opponent values the commands read.

namespace PostRaceTables {

// The value texts a statistics page shows.
enum StatValue {
    STAT_RACE_TIME,
    STAT_BEST_LAP,
    STAT_TOP_SPEED,
    STAT_AVERAGE_SPEED,
    STAT_TOTAL_TIME,
    STAT_SECTOR_TOTAL_POINTS,
    STAT_SECTOR_BEST_POINTS,
    STAT_SECTORS_CLAIMED,
    STAT_CHECKPOINTS_WON,
    STAT_REACTION_TIME,
    STAT_SIXTY_FEET,
    STAT_ZERO_TO_HUNDRED,
    STAT_ZERO_TO_SIXTY,
    STAT_TOTAL_CHECKPOINT_SPEED,
    STAT_TOP_CHECKPOINT_SPEED,
    STAT_POINT_TOTAL,
    STAT_NUM_DRIFTS,
    NUM_STAT_VALUES,
};

#include "Database/DAL/DALPostRaceTables.inc"

} // namespace PostRaceTables

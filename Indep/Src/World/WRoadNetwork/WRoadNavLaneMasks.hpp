#pragma once
// Generated from the lane-type table: bit n of a row is set when the navigator
// of that lane type may drive on (choose) road lanes of type code n.

#include <cstdint>

namespace WRoadNavLanes {
constexpr uint32_t drivable_lanes[8] = {
    0xFFFFDF7Fu, // kLaneRacing
    0x00000002u, // kLaneTraffic
    0xFFFFDF7Fu, // kLaneDrag
    0xFFFFDF7Bu, // kLaneCop
    0xFFFFDF7Fu, // kLaneCopReckless
    0x00000402u, // kLaneReset
    0xFFFFDF7Fu, // kLaneStartingGrid
    0xFFFFFFFFu, // kLaneAny
};
constexpr uint32_t selectable_lanes[8] = {
    0x00000402u, // kLaneRacing
    0x00000002u, // kLaneTraffic
    0xFFFFDF5Bu, // kLaneDrag
    0x00000472u, // kLaneCop
    0xFFFFDF7Fu, // kLaneCopReckless
    0x00000402u, // kLaneReset
    0x00000402u, // kLaneStartingGrid
    0xFFFFFFFFu, // kLaneAny
};
} // namespace WRoadNavLanes

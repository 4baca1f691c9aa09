/*
 * Keeps two constant tables, one of vehicle lights and one of windows, and hands them out as bare
 * pointers without a length. Each light row ties an ID to its name, the hash of that name and a
 * marker number. LookupID goes the other way, from a name hash back to the ID.
 */
#include "World/VehicleFX.hpp"

#include "eventsys/EventHash.hpp"

namespace VehicleFX {

namespace {

constexpr Maps Entry(ID id, const char *name, uint32_t marker) {
    return {id, EventSys::Hash32(name).Value, name, marker};
}

// New rows must go above the LIGHT_NONE row, because LookupID stops there and would not find
// anything placed after it.
constexpr Maps vehicle_fx_maps[] = {
    Entry(LIGHT_LHEAD, "LIGHT_LHEAD", 2816928339u),
    Entry(LIGHT_RHEAD, "LIGHT_RHEAD", 2771582022u),
    Entry(LIGHT_CHEAD, "LIGHT_CHEAD", 676383561u),
    Entry(LIGHT_LBRAKE, "LIGHT_LBRAKE", 3645371206u),
    Entry(LIGHT_RBRAKE, "LIGHT_RBRAKE", 45425561u),
    Entry(LIGHT_CBRAKE, "LIGHT_CBRAKE", 907533564u),
    Entry(LIGHT_LREVERSE, "LIGHT_LREVERSE", 1538701829u),
    Entry(LIGHT_RREVERSE, "LIGHT_RREVERSE", 3539780152u),
    Entry(LIGHT_LRSIGNAL, "LIGHT_LRSIGNAL", 0),
    Entry(LIGHT_RRSIGNAL, "LIGHT_RRSIGNAL", 0),
    Entry(LIGHT_LFSIGNAL, "LIGHT_LFSIGNAL", 0),
    Entry(LIGHT_RFSIGNAL, "LIGHT_RFSIGNAL", 0),
    Entry(LIGHT_COPRED, "LIGHT_COPRED", 507596980u),
    Entry(LIGHT_COPBLUE, "LIGHT_COPBLUE", 3865231713u),
    Entry(LIGHT_COPWHITE, "LIGHT_COPWHITE", 3023343034u),
    Entry(LIGHT_COPS, "LIGHT_COPS", 0),
    Entry(LIGHT_LSIGNAL, "LIGHT_LSIGNAL", 0),
    Entry(LIGHT_RSIGNAL, "LIGHT_RSIGNAL", 0),
    Entry(LIGHT_HEADLIGHTS, "LIGHT_HEADLIGHTS", 0),
    Entry(LIGHT_REVERSE, "LIGHT_REVERSE", 0),
    Entry(LIGHT_BRAKELIGHTS, "LIGHT_BRAKELIGHTS", 0),
    {LIGHT_NONE, 0, "", 0},
};

constexpr WindowMaps vehicle_windowfx_maps[] = {
    {WINDOW_FRONT},      {WINDOW_LEFT_FRONT}, {WINDOW_LEFT_REAR}, {WINDOW_RIGHT_FRONT},
    {WINDOW_RIGHT_REAR}, {WINDOW_REAR},       {WINDOW_NONE},
};

} // namespace

// The pointer carries no count, so a walk has to end at the LIGHT_NONE row.
const Maps *GetMaps() {
    return vehicle_fx_maps;
}

const WindowMaps *GetWindowMaps() {
    return vehicle_windowfx_maps;
}

// Scans in table order, so the first matching hash wins; an unknown key gives LIGHT_NONE.
ID LookupID(UCrc32 key) {
    for (const Maps *m = vehicle_fx_maps; m->id != LIGHT_NONE; ++m)
        if (m->mHash32 == key.GetValue())
            return m->id;
    return LIGHT_NONE;
}

} // namespace VehicleFX

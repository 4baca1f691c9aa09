#pragma once
// Least form of the data layer's event interface: the values the statistics
// and race-day flows read.

#include "Database/DAL/DALManager.hpp"

enum {
    INT_EVENT_VARIANT = 3014,
    INT_TRACKINFO_ICON = 3051,
    INT_LOCUNITS_KPH = 4000,
};

// Event values by event hash (first index): the race's variant and the
// texture of its layout preview ("<event id>_PREVIEW", the id as the race
// summary keeps it).
class DALEvent : public DALInterface {
public:
    DALEvent() : DALInterface(DAL_INTERFACE_EVENT) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
};

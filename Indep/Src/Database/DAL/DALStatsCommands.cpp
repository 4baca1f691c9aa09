/*
 * Turns a raw statistic into display text, choosing the conversion by unit and the locale's metric
 * setting.
 */
#include "Database/DAL/DALStatsCommands.hpp"

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cstdio>

void DL_PR_GetStatsList::FormatStatString(char *buffer, float value, eDALUnits unit) {
    const bool metric = DALLangHash::IsMetric();
    switch (unit) {
    case UNIT_TIME: {
        Timer t;
        t.SetTime(value);
        t.PrintToString(buffer, kBufferSize, 0);
        break;
    }
    // Values arrive in metres per second and are scaled before the conversion to a whole number:
    // 50 becomes 180 km/h.
    case UNIT_SPEED:
        FE::String::LocSNPrintf(buffer, kBufferSize, "{0:d} {1:s}",
                                bFloatToInt(value * (metric ? 3.6f : 2.2369363f)), metric ? "km/h" : "mph");
        break;
    // Metres pass through unchanged in metric locales; otherwise 100 m scales to about 328 ft.
    case UNIT_DISTANCE:
        FE::String::LocSNPrintf(buffer, kBufferSize, "{0:d} {1:s}",
                                bFloatToInt(value * (metric ? 1.0f : 3.2808399f)), metric ? "m" : "ft");
        break;
    default:
        std::snprintf(buffer, kBufferSize, "---");
        break;
    }
}

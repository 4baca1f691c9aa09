/*
 * Keeps two values, the lighting in force and the one wanted next, so that a change can be
 * requested during a race and take effect later. TickOverTimeOfday counts changes of the
 * world-time minute and sets the request; ApplyTimeOfDayTickOver puts it in force. Both do nothing
 * while TimeOfDaySwapEnable is zero.
 */
#include "World/TimeOfDay.hpp"

#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"

eTimeOfDay gTheTimeOfDay = eTOD_MIDDAY;
eTimeOfDay desiredTOD = eTOD_MIDDAY;
int TimeOfDaySwapEnable = 1;

namespace {
unsigned int lastminutes = 0;
unsigned int ticktimeminutes = 0;

bool SunsetAvailable() {
    return bFileExists(kSunsetMarkerFile) != 0;
}
} // namespace

const char *GetTimeOfDaySuffix(eTimeOfDay tod) {
    switch (tod) {
    case eTOD_SUNSET:
        return "_Sunset";
    case eTOD_MIDDAY:
        return "";
    default:
        return "THIS_IS_NOT_A_TIME_OF_DAY_SUFFIX";
    }
}

bool NeedsSeperateTODStreamingFile(const char *platform) {
    return platform && (bStrICmp(platform, "PSX2") == 0 || bStrICmp(platform, "XBOX") == 0);
}

eTimeOfDay GetCurrentTimeOfDay() {
    return gTheTimeOfDay;
}

void SetCurrentTimeOfDay(float time) {
    if (time < 0.0f)
        return;
    gTheTimeOfDay = time >= 0.8f && SunsetAvailable() ? eTOD_SUNSET : eTOD_MIDDAY;
}

void TickOverTimeOfday() {
    if (!TimeOfDaySwapEnable)
        return;
    const float seconds = WorldTimeSeconds * (1.0f / 60.0f);
    const unsigned int minutes = seconds > 0.0f ? static_cast<unsigned int>(seconds) : 0u;
    if (minutes == lastminutes)
        return;
    lastminutes = minutes;
    // After a reset, four changes of minute only raise the counter. The fifth clears it even when
    // no request can be made, so the next try comes five changes later.
    if (++ticktimeminutes < 5)
        return;
    ticktimeminutes = 0;
    // Equal values mean that no request is pending, so one not yet applied is not flipped back.
    if (SunsetAvailable() && TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING &&
        desiredTOD == gTheTimeOfDay) {
        desiredTOD = static_cast<eTimeOfDay>((desiredTOD + 1) % 2);
        bPrintf("TimeOfDay: %s requested for the next region load\n",
                desiredTOD == eTOD_SUNSET ? "sunset" : "midday");
    }
}

void ApplyTimeOfDayTickOver() {
    if (TimeOfDaySwapEnable && gTheTimeOfDay != desiredTOD)
        gTheTimeOfDay = desiredTOD;
}

void ResetTimeOfDay() {
    gTheTimeOfDay = desiredTOD = eTOD_MIDDAY;
    lastminutes = ticktimeminutes = 0;
}

/* The wind modules: the car's own wind (rising with speed, with the
 * slipstream's and the damage's on top) and the weather's (a low rush with
 * a faint high whistle, both at its volume as it stands); the garage's wind
 * tunnel plays the bank's patch of its level. */
#include "carvoice.h"

static const OnePatch sWind = PATCH(2), sWeather = PATCH(21), sWhistle = PATCH(31), sGust = PATCH(22);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_WINDStruct values;
    CreateState create;
    Voice voices[2]; /* speed wind, damage whistle */
    DestroyState destroy;
} WindNodes;

WindNodes FX_WIND_template = {HEAD(30), {0}, {1}, {VOICE(sWind), VOICE(sWhistle)}, {0, 0, 0, 0}};

void FX_WIND_update(WindNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_WINDStruct *v = &n->values;
    const int on = !n->destroy.triggered;
    const int32_t speed = Over(v->speed, 1000, 15000);
    const int32_t volume = SCALE(v->dry_Wind, speed) + SCALE(v->dry_Slip, v->slipstream);
    Sound(&n->voices[0], on && speed > 0, volume, (v->pitch_Wind * (4096 + v->speed / 8)) >> 12);
    Sound(&n->voices[1], on && v->damage > 0 && speed > 0, SCALE(SCALE(v->dry_Dmg, v->damage), speed),
          v->pitch_Dmg);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_WIND_info DARU_INFO = {
    1,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(WindNodes, destroy),
    {offsetof(WindNodes, voices[0]), offsetof(WindNodes, voices[1])}};

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_WIND_WeatherStruct values;
    CreateState create;
    Voice voices[2]; /* the rush, the whistle */
    DestroyState destroy;
} WeatherNodes;

WeatherNodes FX_WIND_Weather_template = {HEAD(2), {0}, {1}, {VOICE(sWeather), VOICE(sGust)}, {0, 0, 0, 0}};

void FX_WIND_Weather_update(WeatherNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_WIND_WeatherStruct *v = &n->values;
    const int on = !n->destroy.triggered && v->volume > 0;
    for (int i = 0; i < 2; ++i)
        Sound(&n->voices[i], on, v->volume, 4096 + v->pitch_offset);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_WIND_Weather_info DARU_INFO = {
    2,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(WeatherNodes, destroy),
    {offsetof(WeatherNodes, voices[0]), offsetof(WeatherNodes, voices[1])}};

/* Ids 0-7 are the in-game bank's patches 0-7. */
#define E(p)                                                                                                 \
    { 0, 50, {0, 0}, p, 0 }
static const struct {
    int32_t numentries;
    SampleEntry entries[8];
} sSamples = {8, {E(0), E(1), E(2), E(3), E(4), E(5), E(6), E(7)}};

#include "samplemodule.h"

SAMPLE_MODULE(FX_Wind_Tunnel, 3)

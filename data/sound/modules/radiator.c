/* The radiator bank's module (system EngineDamage): FX_RAD's steam while
 * `rad`. Patch 0 of the bank's own samples. */
#include "carvoice.h"

static const OnePatch sSteam = PATCH(0);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_RADStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} RadNodes;

RadNodes FX_RAD_template = {HEAD(8), {0}, {1}, VOICE(sSteam), {0, 0, 0, 0}};

void FX_RAD_update(RadNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_RADStruct *v = &n->values;
    /* The condition is passed on every update, not latched, so the steam follows `rad` both ways,
       and a triggered destroy overrides a `rad` that is still set. Pitch stays at 4096, unchanged. */
    Sound(&n->voice, !n->destroy.triggered && v->rad, v->dry_DMG, 4096);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

/* offsetof ties the offsets to RadNodes, so they follow if its fields move. */
const DaruModuleInfo FX_RAD_info DARU_INFO = {
    1, 32, 0, 0, 1, 1, 1, 0, offsetof(RadNodes, destroy), {offsetof(RadNodes, voice)}};

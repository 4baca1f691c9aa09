/* The blower bank's module (system Blower): FX_BLOWER's whine, rising in
 * pitch and level with the spool, and its blow-off, struck when `bOV`
 * rises from 0 (louder for the higher classes). Patches of the bank's own
 * samples: 0 the whine, 1 the blow-off. */
#include "carvoice.h"

static const OnePatch sWhine = PATCH(0), sBlowoff = PATCH(1);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_BLOWERStruct values;
    CreateState create;
    int32_t lastBov;
    int32_t blowing;
    Voice voices[2];
    DestroyState destroy;
} BlowerNodes;

BlowerNodes FX_BLOWER_template = {HEAD(24), {0}, {1}, 0, 0, {VOICE(sWhine), VOICE(sBlowoff)}, {0, 0, 0, 0}};

void FX_BLOWER_update(BlowerNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_BLOWERStruct *v = &n->values;
    const int on = !n->destroy.triggered;
    const int32_t spool = Clamp(v->spool, 0, 32767);
    Sound(&n->voices[0], on && spool > 0, SCALE(SCALE(v->dry_Blow, v->vol_Blow), spool),
          (v->pitch_Blow * (2048 + spool / 8)) >> 12);
    if (v->bOV > 0 && n->lastBov == 0) {
        n->blowing = 1;
        n->voices[1].player.playcontrol = 0;
        SNDAEMSI_updateplayer(&n->voices[1].player);
    }
    n->lastBov = v->bOV;
    n->blowing = Sound(&n->voices[1], on && n->blowing, SCALE(v->dry_BOV, 16384 + Clamp(v->bOV, 0, 3) * 5461),
                       v->pitch_BOV);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_BLOWER_info DARU_INFO = {
    1,
    32,
    0,
    0,
    2,
    1,
    1,
    0,
    offsetof(BlowerNodes, destroy),
    {offsetof(BlowerNodes, voices[0]), offsetof(BlowerNodes, voices[1])}};

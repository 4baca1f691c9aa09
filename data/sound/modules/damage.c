/* The engine-damage bank's module (system EngineDamage): FX_DAMAGE's knock,
 * louder with the damage and at full once the engine is blown, pitched by
 * the rpm. Patch 0 of the bank's own samples. */
#include "carvoice.h"

static const OnePatch sKnock = PATCH(0);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_DAMAGEStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} DamageNodes;

DamageNodes FX_DAMAGE_template = {HEAD(11), {0}, {1}, VOICE(sKnock), {0, 0, 0, 0}};

void FX_DAMAGE_update(DamageNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_DAMAGEStruct *v = &n->values;
    const int32_t amount = v->blown ? 32767 : Over(v->damage, 8192, 32767);
    Sound(&n->voice, !n->destroy.triggered && amount > 0, SCALE(v->dry_DMG, amount),
          1024 + Clamp(v->rPM, 0, 10000) * 4096 / 8000);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_DAMAGE_info DARU_INFO = {
    1, 32, 0, 0, 1, 1, 1, 0, offsetof(DamageNodes, destroy), {offsetof(DamageNodes, voice)}};

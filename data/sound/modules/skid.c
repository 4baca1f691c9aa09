/* The skid module: one tyre's squeal, a tone band that sounds while the
 * tyre slides past its grip (lateral or longitudinal slip beyond 8192),
 * louder and higher the further it slides and the more load it carries. */
#include "carvoice.h"

static const OnePatch sSqueal = PATCH(15);

typedef struct {
    ClassDestructorState destructor;
    ClassDataState data;
    FX_SKIDStruct values;
    CreateState create;
    Voice voice;
    DestroyState destroy;
} SkidNodes;

SkidNodes FX_SKID_template = {HEAD(24), {0}, {1}, VOICE(sSqueal), {0, 0, 0, 0}};

void FX_SKID_update(SkidNodes *n) {
    Released(&n->destructor, &n->destroy);
    SNDAEMSI_updatecreate(&n->create);
    const FX_SKIDStruct *v = &n->values;
    const int32_t lat = Over(v->lat_Slip, 8192, 32767);
    const int32_t spin = Over(v->long_Slip, 8192, 14336);
    const int32_t lock = Over(-v->long_Slip, 8192, 32767);
    int32_t level = lat, dry = v->dry_Side;
    if (spin > level) {
        level = spin;
        dry = v->dry_Fwd;
    }
    if (lock > level) {
        level = lock;
        dry = v->dry_Back;
    }
    const int32_t weight = Clamp(24576 + v->load / 4, 0, 32767);
    const int32_t volume = SCALE(SCALE(dry, level), weight);
    const int32_t pitch = (v->pitch_Skid * (4096 + level / 16)) >> 12;
    Sound(&n->voice, level > 0 && !n->destroy.triggered, volume, pitch);
    if (n->destroy.triggered)
        n->destroy.triggered = 1;
    SNDAEMSI_updatedestroy(&n->destroy);
}

const DaruModuleInfo FX_SKID_info DARU_INFO = {
    1, 32, 0, 0, 1, 1, 1, 0, offsetof(SkidNodes, destroy), {offsetof(SkidNodes, voice)}};

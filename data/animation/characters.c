/* The characters' bank of GLOBAL\INGAMEA.BUN: clips of the skeleton "ROOT"
 * at 30 frames per second, names in ascending order. */
#include "AnimBank.h"
#include "idle.chan.h"
#include "nod.chan.h"

struct {
    int count;
    struct Attribute attributes[1];
} clip_attributes WORD_ALIGNED = {1, {{ID_FPS, 1, 30}}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[2];
} idle WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 2, 30, {&idle_rot, &idle_hip}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[1];
} nod WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 1, 30, {&nod_head}};

char name_idle[] WORD_ALIGNED = "idle";
char name_nod[] WORD_ALIGNED = "nod";
void *anims[] WORD_ALIGNED = {&idle, &nod};
char *names[] WORD_ALIGNED = {name_idle, name_nod};

struct AnimBank characters TYPED("AnimationBank", "characters") WORD_ALIGNED = {0, 2, 0, 0, anims, names, 0};

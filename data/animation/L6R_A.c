/* The bank of the track L6R_A: the marshal by the start line waves. */
#include "AnimBank.h"
#include "marshal.chan.h"

struct {
    int count;
    struct Attribute attributes[1];
} marshal_attributes WORD_ALIGNED = {1, {{ID_FPS, 1, 30}}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[2];
} marshal_wave WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &marshal_attributes, 2, 33, {&marshal_spine, &marshal_hip}};

char name_marshal_wave[] WORD_ALIGNED = "marshal_wave";
void *anims[] WORD_ALIGNED = {&marshal_wave};
char *names[] WORD_ALIGNED = {name_marshal_wave};

struct AnimBank L6R_A TYPED("AnimationBank", "L6R_A") WORD_ALIGNED = {0, 1, 0, 0, anims, names, 0};

/* The characters' bank of GLOBAL\INGAMEA.BUN: clips of the skeleton "ROOT"
 * at 30 frames per second, names in ascending order. The idle breathes,
 * sways its arms and shifts its weight with a footstep event at each foot;
 * the nod bows the head; the test pose is two raw frames; the wave raises
 * the right arm and waves its forearm. */
#include "AnimBank.h"
#include "idle.chan.h"
#include "nod.chan.h"
#include "pose.chan.h"
#include "wave.chan.h"

struct {
    int count;
    struct Attribute attributes[1];
} clip_attributes WORD_ALIGNED = {1, {{ID_FPS, 1, 30}}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[4];
} idle WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 4, 30,
                       {&idle_rot, &idle_hip, &idle_arms, &idle_steps}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[1];
} nod WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 1, 30, {&nod_head}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[1];
} pose WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 1, 2, {&pose_test}};

struct {
    unsigned short type, check;
    void *attributes;
    unsigned short count, frames;
    void *channels[2];
} wave WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &clip_attributes, 2, 60, {&wave_arm, &wave_forearm}};

char name_idle[] WORD_ALIGNED = "idle";
char name_nod[] WORD_ALIGNED = "nod";
char name_pose[] WORD_ALIGNED = "pose";
char name_wave[] WORD_ALIGNED = "wave";
void *anims[] WORD_ALIGNED = {&idle, &nod, &pose, &wave};
char *names[] WORD_ALIGNED = {name_idle, name_nod, name_pose, name_wave};

struct AnimBank characters TYPED("AnimationBank", "characters") WORD_ALIGNED = {0, 4, 0, 0, anims, names, 0};

/* The race day's scene's car channels (NIS\HUBSAMPLE.BUN), one per car of
 * the scene: each car's body path ("_t") and heading ("_q") on the skeleton
 * "ROOT", named as the scene's car controllers look them up, in ascending
 * order. */
#include "AnimBank.h"
#include "hubcars.chan.h"

/* Builds a bank of eight one-channel clips, a heading and a path for each of four cars, all
   pointing at this one 30 frames per second attribute block. The macro wraps a channel as a clip,
   and two parallel arrays then tie clips to names for the bank. */
struct {
    int count;
    struct Attribute attributes[1];
} car_attributes WORD_ALIGNED = {1, {{ID_FPS, 1, 30}}};

/* 0x7A3C equals the check of the skeleton in root.skel.c. The 1 counts the channels array, and 46
   frames at 30 per second span 1.5 seconds from first to last. */
#define CAR_CLIP(name, channel)                                                                    \
    struct {                                                                                       \
        unsigned short type, check;                                                                \
        void *attributes;                                                                          \
        unsigned short count, frames;                                                              \
        void *channels[1];                                                                         \
    } name WORD_ALIGNED = {ANIM_COMPOUND, 0x7A3C, &car_attributes, 1, 46, {&channel}};

CAR_CLIP(car1_q, car1_turn)
CAR_CLIP(car1_t, car1_path)
CAR_CLIP(car2_q, car2_turn)
CAR_CLIP(car2_t, car2_path)
CAR_CLIP(car3_q, car3_turn)
CAR_CLIP(car3_t, car3_path)
CAR_CLIP(car4_q, car4_turn)
CAR_CLIP(car4_t, car4_path)

char name_car1_q[] WORD_ALIGNED = "HubSampleZPM_Car1_q";
char name_car1_t[] WORD_ALIGNED = "HubSampleZPM_Car1_t";
char name_car2_q[] WORD_ALIGNED = "HubSampleZPM_Car2_q";
char name_car2_t[] WORD_ALIGNED = "HubSampleZPM_Car2_t";
char name_car3_q[] WORD_ALIGNED = "HubSampleZPM_Car3_q";
char name_car3_t[] WORD_ALIGNED = "HubSampleZPM_Car3_t";
char name_car4_q[] WORD_ALIGNED = "HubSampleZPM_Car4_q";
char name_car4_t[] WORD_ALIGNED = "HubSampleZPM_Car4_t";
/* Slot i here belongs to slot i of names, so both must be reordered together. */
void *anims[] WORD_ALIGNED = {&car1_q, &car1_t, &car2_q, &car2_t, &car3_q, &car3_t, &car4_q, &car4_t};
char *names[] WORD_ALIGNED = {name_car1_q, name_car1_t, name_car2_q, name_car2_t,
                              name_car3_q, name_car3_t, name_car4_q, name_car4_t};

/* The 8 is the length of both arrays; a fifth car would make it 10. */
struct AnimBank HubSampleCars TYPED("AnimationBank", "HubSampleCars") WORD_ALIGNED = {0, 8, 0, 0, anims, names, 0};

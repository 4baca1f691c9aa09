/* The starter girl's skeleton "FGirl3Askl", the sample skeleton "ROOT"
 * under her name (her waving clips are made for it): a hip, a spine and a head in a chain up the
 * Y axis, and two arms of an upper arm and a forearm each from the top of
 * the spine along X, at rest unrotated. The arms mirror each other; the
 * chain is its own mirror. Animations made for it carry its check-sum. */
#include "AnimBank.h"

float fgirl_scales[7] WORD_ALIGNED = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

struct {
    unsigned short check, dofs, core, flags;
    int count;
    float *scales;
    struct Bone bones[7];
} fgirl TYPED("Skeleton", "FGirl3Askl") WORD_ALIGNED = {
    0x7A3C, 84, 0x7A3C, 0, 7, fgirl_scales,
    {
        /* 0 hip: 0.9 m above the ground */
        {{1, 1, 1}, -1, {0, 0, 0, 1}, {0, 0.9f, 0}, 0,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.9f, 0, 1}},
        /* 1 spine: 0.3 m above the hip */
        {{1, 1, 1}, 0, {0, 0, 0, 1}, {0, 0.3f, 0}, 1,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.2f, 0, 1}},
        /* 2 head: 0.5 m above the spine */
        {{1, 1, 1}, 1, {0, 0, 0, 1}, {0, 0.5f, 0}, 2,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.7f, 0, 1}},
        /* 3 left upper arm: 0.25 m up the spine, 0.2 m to its left */
        {{1, 1, 1}, 1, {0, 0, 0, 1}, {0.2f, 0.25f, 0}, 5,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.2f, -1.45f, 0, 1}},
        /* 4 left forearm: 0.3 m along the upper arm */
        {{1, 1, 1}, 3, {0, 0, 0, 1}, {0.3f, 0, 0}, 6,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -1.45f, 0, 1}},
        /* 5 right upper arm */
        {{1, 1, 1}, 1, {0, 0, 0, 1}, {-0.2f, 0.25f, 0}, 3,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.2f, -1.45f, 0, 1}},
        /* 6 right forearm */
        {{1, 1, 1}, 5, {0, 0, 0, 1}, {-0.3f, 0, 0}, 4,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, -1.45f, 0, 1}},
    },
};

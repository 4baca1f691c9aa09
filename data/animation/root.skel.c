/* The sample skeleton "ROOT": a hip, a spine and a head in a chain up the
 * Y axis, at rest unrotated. Animations made for it carry its check-sum. */
#include "AnimBank.h"

float root_scales[3] WORD_ALIGNED = {1.0f, 1.0f, 1.0f};

struct {
    unsigned short check, dofs, core, flags;
    int count;
    float *scales;
    struct Bone bones[3];
} root TYPED("Skeleton", "ROOT") WORD_ALIGNED = {
    0x7A3C, 36, 0x7A3C, 0, 3, root_scales,
    {
        /* hip: 0.9 m above the ground */
        {{1, 1, 1}, -1, {0, 0, 0, 1}, {0, 0.9f, 0}, 0,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.9f, 0, 1}},
        /* spine: 0.3 m above the hip */
        {{1, 1, 1}, 0, {0, 0, 0, 1}, {0, 0.3f, 0}, 1,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.2f, 0, 1}},
        /* head: 0.5 m above the spine */
        {{1, 1, 1}, 1, {0, 0, 0, 1}, {0, 0.5f, 0}, 2,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.7f, 0, 1}},
    },
};

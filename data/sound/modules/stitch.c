/* The stitched collision and woosh modules: each instance plays sample iD
 * of the world bank at vol and pitch (4096 unchanged), as the game sets. */
#include "daru.h"

/* Ids 0-21 are the world bank's patches 0-21. */
#define E(p) {0, 50, {0, 0}, p, 0}
static const struct {
    int32_t numentries;
    SampleEntry entries[22];
} sSamples = {22, {E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10),
                   E(11), E(12), E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21)}};

/* The member data of both classes, named where the player reads it. */
typedef struct {
    int32_t type, Id, Volume, Pitch, Azimuth, Offset, DryFX, WetFX, LoPass, HiPass;
} StitchValues;
#define SAMPLE_VALUES StitchValues

#include "samplemodule.h"

SAMPLE_MODULE(DARU_StichCollision, 1)
SAMPLE_MODULE(DARU_StichWoosh, 2)

/* The scrape module: plays the world bank's scrape of the surface (0-3) at
 * the dry level and pitch the game sets, for as long as the game holds it. */
#include "daru.h"

/* Surfaces 0-3 are the world bank's patches 8-11. */
#define E(p) {0, 50, {0, 0}, p, 0}
static const struct {
    int32_t numentries;
    SampleEntry entries[4];
} sSamples = {4, {E(8), E(9), E(10), E(11)}};

/* FX_SCRAPE's member data, named where the player reads it. */
typedef struct {
    int32_t vol_Scrape, Volume, wet_Scrape, azi_Scrape, Pitch, loPass_Scrape, hiPass_Scrape, speed, intensity, Id;
} ScrapeValues;
#define SAMPLE_VALUES ScrapeValues

#include "samplemodule.h"

SAMPLE_MODULE(FX_SCRAPE, 1)

/*
 * Hashes the crowd scene name and the ten model names, each plain and with a suffix, into globals
 * that stay zero until InitCrowdTables has run.
 */
#include "World/Crowds.hpp"

#include <string>

#include "Nokra/bStringHash.hpp"
#include "World/CrowdModels.inc"

uint32_t gCrowdSceneHash = 0;
uint32_t gCrowdLodHashes[10][2][4] = {};

void InitCrowdTables() {
    gCrowdSceneHash = bStringHash(kCrowdSceneName);
    for (int m = 0; m < 10; ++m)
        for (int v = 0; v < 2; ++v) {
            const std::string name = std::string(kCrowdModelNames[m]) + (v ? kCrowdModelSuffix : "");
            const uint32_t h = bStringHash(name.c_str());
            gCrowdLodHashes[m][v][0] = gCrowdLodHashes[m][v][1] = gCrowdLodHashes[m][v][2] = h;
            gCrowdLodHashes[m][v][3] = 0;
        }
}

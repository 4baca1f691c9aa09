#include "World/FogQuery.hpp"

FogInfo FogQuery::mFogInfo;

bool FogQuery::CalculateFogInfo(FogInfo &, View *, int) {
    return false;
}

void getHorizonColour(eView *, int, int, unsigned int *) {}

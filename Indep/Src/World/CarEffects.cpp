#include "World/CarEffects.hpp"

void InitCarEffects() {}
void CloseCarEffects() {}

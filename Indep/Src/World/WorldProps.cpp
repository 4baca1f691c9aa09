#include "World/WorldProps.hpp"

namespace {
int gRestoreCount = 0;
}

void World_RestoreProps() {
    ++gRestoreCount;
}

int World_GetRestoreCount() {
    return gRestoreCount;
}

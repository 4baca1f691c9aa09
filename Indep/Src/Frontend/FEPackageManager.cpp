#include "Frontend/FEPackageManager.hpp"

namespace {
int gTicks = 0;
} // namespace

void FEPackageManager::Tick() {
    ++gTicks;
}

int FEPackageManager::GetTickCount() {
    return gTicks;
}

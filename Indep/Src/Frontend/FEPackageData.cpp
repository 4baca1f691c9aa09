#include "Frontend/FEPackageData.hpp"

#include <cstring>

namespace {
char gLoadingScreenPackage[64] = "Loading.fng";
} // namespace

const char *GetLoadingScreenPackageName() {
    return gLoadingScreenPackage;
}

void SetLoadingScreenPackageName(const char *name) {
    if (!name)
        name = "";
    std::strncpy(gLoadingScreenPackage, name, sizeof(gLoadingScreenPackage) - 1);
    gLoadingScreenPackage[sizeof(gLoadingScreenPackage) - 1] = 0;
}

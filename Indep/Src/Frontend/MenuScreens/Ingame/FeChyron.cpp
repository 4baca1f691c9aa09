#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"

#include "Frontend/FEPackageManager.hpp"

void FeChyron::DismissIcon(eChyronType type) {
    FEPackageManager *packages = FEPackageManager::mInstance;
    if (auto *chyron = dynamic_cast<FeChyron *>(packages ? packages->FindScreen("FeChyron.fng") : nullptr))
        chyron->RemoveCyclingIcon(type);
}

#include "Database/DataLogic/MarkerSystem.hpp"

FEMarkerManager *FEMarkerManager::mObj = nullptr;

FEMarkerManager::FEMarkerManager() {
    mObj = this;
}

FEMarkerManager::~FEMarkerManager() {
    if (mObj == this)
        mObj = nullptr;
}

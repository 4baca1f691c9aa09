#include "Database/DataLogic/MarkerSystem.hpp"

FEMarkerManager *FEMarkerManager::mObj = nullptr;

void FEMarkerManager::Init() {
    if (!mObj)
        new FEMarkerManager();
}

FEMarkerManager::FEMarkerManager() : IMemcardSavable("MarkerSystem", 1) {
    mObj = this;
}

FEMarkerManager::~FEMarkerManager() {
    if (mObj == this)
        mObj = nullptr;
}

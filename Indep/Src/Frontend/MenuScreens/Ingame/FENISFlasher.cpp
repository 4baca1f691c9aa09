#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"

FENISFlasher *FENISFlasher::sInstance = nullptr;
int FENISFlasher::mCurrentState = 0;
bool FENISFlasher::mPackageIsLoading = false;

FENISFlasher::FENISFlasher(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    mPackageIsLoading = false;
}

FENISFlasher::~FENISFlasher() {
    if (sInstance == this)
        sInstance = nullptr;
}

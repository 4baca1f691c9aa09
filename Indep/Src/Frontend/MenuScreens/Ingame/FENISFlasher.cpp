#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"

FENISFlasher *FENISFlasher::sInstance = nullptr;
int FENISFlasher::mCurrentState = 0;
int FENISFlasher::mPackageIsLoading = 0;

FENISFlasher::FENISFlasher(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    mPackageIsLoading = 0;
}

FENISFlasher::~FENISFlasher() {
    if (sInstance == this)
        sInstance = nullptr;
}

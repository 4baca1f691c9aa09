#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"

bool LoadingScreenBase::mDoneLoading = false;
bool LoadingScreenBase::mAllowLoadingScreenToExit = false;
int bSawLoadingScreen = 0;

#pragma once
// The FePhotoModeMenuScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePhotoModeMenuScreen : public MenuScreen {
public:
    explicit FePhotoModeMenuScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};

// The photo mode's state while it runs, else null; photo mode is not built
// yet, so nothing makes one.
class FEPhotoModeStateManager {
public:
    static inline FEPhotoModeStateManager *sInstance = nullptr;
};

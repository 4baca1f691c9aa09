#pragma once
// The staging flasher screen, built from "HUD_NISFlashers.fng".

class FENISFlasher {
public:
    static FENISFlasher *sInstance; // null until its package is built
    static int mCurrentState;       // flasher kind
    static int mPackageIsLoading;

    FENISFlasher();
    virtual ~FENISFlasher();
    // Prepares the screen for the current kind.
    virtual void Init() {}
};

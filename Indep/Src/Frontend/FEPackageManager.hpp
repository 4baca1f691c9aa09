#pragma once
// The front end's register of interface packages.

class FEPackageManager {
public:
    // Broadcasts the per-frame tick to the loaded packages' screens.
    static void Tick();
    static int GetTickCount();
};

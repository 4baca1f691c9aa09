/*
 * Owns the music object and its controller, from EnterWorld until ExitWorld or destruction. Both
 * are set up and connected before either is initialised, and updates do nothing outside that span.
 */
#include "QivXSound/States/Managers/CSTATEMGR_Music.hpp"

#include "QivXSound/CARSFX/SFXObj_Music.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Music.hpp"

CSTATEMGR_Music::~CSTATEMGR_Music() {
    ExitWorld();
}

void CSTATEMGR_Music::EnterWorld(int) {
    // Entering twice frees the first pair instead of leaking it.
    ExitWorld();
    mController = new SFXCTL_Music();
    mMusic = new SFXObj_Music();
    mController->SetupSFX(nullptr);
    mMusic->SetupSFX(nullptr);
    mMusic->AttachController(mController);
    mController->InitSFX();
    mMusic->InitSFX();
    bIsInitialized = true;
}

void CSTATEMGR_Music::UpdateParams(float dt) {
    if (!bIsInitialized)
        return;
    mMusic->UpdateParams(dt);
    mController->UpdateParams(dt);
}

void CSTATEMGR_Music::ProcessUpdate() {
    if (bIsInitialized)
        mMusic->ProcessUpdate();
}

// The controller goes first: it destroys the track with the object's record
// and shuts the library down.
void CSTATEMGR_Music::ExitWorld() {
    // Can run repeatedly: the pointers are nulled, and deleting null does nothing.
    bIsInitialized = false;
    delete mController;
    mController = nullptr;
    delete mMusic;
    mMusic = nullptr;
}

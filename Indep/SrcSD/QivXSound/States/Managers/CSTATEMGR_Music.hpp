#pragma once
// The music slot's state manager (eMM_MUSIC): its one state holds the music
// object and the music controller while a world's sound is loaded. Until the
// sound-state framework is there, the manager makes the two itself.

class SFXObj_Music;
class SFXCTL_Music;

class CSTATEMGR_Music {
public:
    CSTATEMGR_Music() = default;
    ~CSTATEMGR_Music();
    CSTATEMGR_Music(const CSTATEMGR_Music &) = delete;
    CSTATEMGR_Music &operator=(const CSTATEMGR_Music &) = delete;

    // The state's objects made and set up: the controller starts the music
    // library, the object loads the project (when streamed audio is on).
    void EnterWorld(int mode);
    void UpdateParams(float dt);
    void ProcessUpdate();
    void ExitWorld();

    SFXObj_Music *GetMusic() const { return mMusic; }
    SFXCTL_Music *GetController() const { return mController; }

    bool bIsInitialized = false;

private:
    SFXObj_Music *mMusic = nullptr;
    SFXCTL_Music *mController = nullptr;
};

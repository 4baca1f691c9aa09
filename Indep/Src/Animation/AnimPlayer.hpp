#pragma once
// The cinematic player of global (scene-wide) animations.

class CAnimScene;

class CAnimPlayer {
public:
    enum eMemType {
        TRACK = 0,
    };
    // No scene is loaded in this build: a load request is kept, an instance
    // has no scene.
    void Load(unsigned int scene_hash, int index, eMemType memory, bool flag) {
        (void)index, (void)memory, (void)flag;
        mLastLoad = scene_hash;
    }
    bool IsLoading() const { return false; }
    int CreateAnimInstance(unsigned int scene_hash, int index) {
        (void)scene_hash, (void)index;
        return 0;
    }
    CAnimScene *FindAnimScene(int handle) const {
        (void)handle;
        return nullptr;
    }
    void Stop(int handle, bool immediately) { (void)handle, (void)immediately; }
    void Unload(unsigned int scene_hash) {
        if (mLastLoad == scene_hash)
            mLastLoad = 0;
    }
    unsigned int mLastLoad = 0;
    // Stops the current global scene and resets the global animation state.
    void ResetGlobalAnims() {
        ++mResets;
        mGlobalScene = nullptr;
    }
    // Advances the playing scene's clock; no scene plays in this build.
    void UpdateTime(float dT) { mTime += dT; }
    // The scene the player runs for the whole world (a starter girl's), or null.
    CAnimScene *GetGlobalScene() const { return mGlobalScene; }
    void SetGlobalScene(CAnimScene *scene) { mGlobalScene = scene; }
    // Lets the global scene's starter girl drop her flag.
    void BreakFlagGirlLoop();
    int mResets = 0;
    float mTime = 0.0f;
    CAnimScene *mGlobalScene = nullptr;
};

inline CAnimPlayer TheAnimPlayer;

#pragma once
// Driver cinematics shown in a picture-in-picture or as a camera cut.

class ICEScene;

class CAnimDriverManager {
public:
    static bool mEnableCameraCut;
    // The in-game driver scene; none runs yet.
    static ICEScene *GetInGameScene() { return nullptr; }
    static void EndCameraCut() { mEnableCameraCut = false; }
    // Starts the driver scene; the last request is kept for the player.
    static void TriggerAnim(const char *scene, int cameraTrack, unsigned int audio);
    // A cinematic's event tag for the driver scene; the last one is kept.
    static void FireEventTag(unsigned int tag) { mLastEventTag = tag; }
    // Drops the driver animations (a region or the front end goes).
    static void Remove() { mEnableCameraCut = false; }
    static inline unsigned int mLastEventTag = 0;
    static char mLastScene[32];
    static int mLastCameraTrack;
    static unsigned int mLastAudio;
};

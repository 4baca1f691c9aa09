#pragma once
// The choice of the scene a cinematic plays.

class CAnimChooser {
public:
    virtual ~CAnimChooser() {}
    // The cinematic type of a scene-type name (case-insensitive); 0 when none.
    static int eTypeStringToEnum(const char *name);
    // Picks the scene for a cinematic of that type: the scene name (a buffer
    // of kSceneNameSize) and the camera track are rewritten in place; the
    // track is -1 when no scene applies. No scene data is carried yet, so
    // only the countdown linked to the last intro is chosen.
    void ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack);
    // Whether the first racer the data layer reports is placed first; true
    // when it reports none.
    static bool PlayerWon();

    static constexpr int kSceneNameSize = 64;
    static constexpr const char *mAutomaticFlag = "(Automatic)";
    // Set to switch every cinematic off.
    static inline int kDisableNIS = 0;
    int mLinkedCountdownCamera = -1;
    char mLinkedCountdown[kSceneNameSize] = {};
};

inline CAnimChooser TheAnimChooser;

// The local player's car against its rival, for the drag-staging camera.
// The choosers are not built: neither holds.
bool AnimChooser_IsPlayerOnRightSide();
bool AnimChooser_IsPlayerFrontWheelDrive();

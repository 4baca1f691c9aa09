#pragma once
// The choice of the scene a cinematic plays: platform variants and
// practice scenes substituted, a qualifying scene drawn from the race,
// arrest, finish and hub cinematic classes, the countdown that follows the
// chosen intro remembered, and the result checked against the scene
// directory.

namespace Attrib {
class Collection;
}

class CAnimChooser {
public:
    virtual ~CAnimChooser() {}
    // The cinematic type of a scene-type name (case-insensitive); 0 when none.
    static int eTypeStringToEnum(const char *name);
    // The scene name (a buffer of kSceneNameSize holding a name or
    // "(Automatic)") and the camera track are rewritten in place; the track
    // is -1 when the resulting scene is not in the directory.
    void ChooseAnim(const char *typeName, char *sceneName, int &cameraTrack);
    // Whether the first racer the data layer reports is placed first; true
    // when it reports none.
    static bool PlayerWon();
    // No boss is current: the cinematic cars read 0 as none.
    static int GetCurrentBossID() { return 0; }

    // The draw: the collection of the class whose count of passing ones
    // first exceeds a random target below `draws`, wrapping; null when none passes.
    typedef bool (CAnimChooser::*Test)(const Attrib::Collection *collection);
    const Attrib::Collection *ChooseRandomScene(unsigned int classKey, int draws, Test test);
    const Attrib::Collection *ChooseRandomScene(unsigned int classKey, int draws, Test test, float random);
    // Appends "SD" when the plain name is not listed; "(Automatic)" when
    // neither is (or "INTRODEFAULT" in the career safe mode).
    void DeterminePlatformScene(char *name);
    void DetermineLinkedCountdown(const char *name);
    bool NeedsAbbreviatedIntro() const;
    int ChooseCameraTrack(unsigned int sceneHash);
    int ChooseSafeCameraTrack(unsigned int sceneHash);

    bool TestSceneName(const char *name);
    bool TestIntro(const Attrib::Collection *collection);
    bool TestFinish(const Attrib::Collection *collection);
    bool TestArrest(const Attrib::Collection *collection);
    bool TestHub(const Attrib::Collection *collection);
    bool TestChallenge(const Attrib::Collection *collection);
    bool TestPinkslip(const Attrib::Collection *collection);
    static bool TestRaceType(int value);
    static bool TestCarNumber(int category);
    static bool TestOrganisation(int value);
    static bool TestTrackStyle(int style);
    static int GetPursuitHeatLevel();
    // The track kind of the current hub (custom hubs: of their gameplay
    // reference); 0 without a hub.
    static int GetHubTrackKind();
    static int GetCustomHubOrganisation();
    static const char *GetCustomHubCrowdScene();

    static constexpr int kSceneNameSize = 64;
    static constexpr const char *mAutomaticFlag = "(Automatic)";
    // Set to switch every cinematic off.
    static inline int kDisableNIS = 0;
    int mLinkedCountdownCamera = -1;
    char mLinkedCountdown[kSceneNameSize] = {};
    char mDebugOverrideNIS[kSceneNameSize] = {};
};

inline CAnimChooser TheAnimChooser;

// Development switches, off by default.
extern int AnimCfg_DisableAnimations;
extern int Tweak_CareerSafeMode;
extern float ForcePursuitHeatLevel;

// The racer group of the first local player's racer; 0 when there is none.
unsigned int AnimChooser_GetPlayersGroup();
// The local player's car against its rival, for the drag-staging camera.
bool AnimChooser_IsPlayerOnRightSide();
bool AnimChooser_IsPlayerFrontWheelDrive();

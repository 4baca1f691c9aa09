#pragma once
// One driving lesson: its introduction, a movie, a screen that invites the
// player to try it and, for a finished discipline, a closing screen with
// pages. The screens are the tutorial screens; this flow picks their texts
// and moves between them.

#include "Frontend/StateManagers/FEStateManager.hpp"

enum eTutorials : int32_t {
    TUTORIAL_NONE = -1,
    TUTORIAL_GRIP_THROTTLE = 0,
    TUTORIAL_GRIP_BRAKING = 1,
    TUTORIAL_GRIP_CORNERING = 2,
    TUTORIAL_GRIP_FINAL = 3,
    TUTORIAL_DRAG_STAGING = 4,
    TUTORIAL_DRAG_LAUNCHING = 5,
    TUTORIAL_DRAG_SHIFTING = 6,
    TUTORIAL_DRAG_WHEELIES = 7,
    TUTORIAL_DRIFT_EBRAKE = 8,
    TUTORIAL_DRIFT_CLUTCH = 9,
    TUTORIAL_DRIFT_POWER = 10,
    TUTORIAL_DRIFT_FINAL = 11,
    TUTORIAL_SPEED_CONTROL = 12,
    TUTORIAL_GRIP_FINISHED = 13,
    TUTORIAL_DRAG_FINISHED = 14,
    TUTORIAL_DRIFT_FINISHED = 15,
    TUTORIAL_SPEED_FINISHED = 16,
};

class FETutorialStateManager : public FEStateManager {
public:
    enum eTutorialState { STATE_INTRO = 0, STATE_TRY = 1, STATE_POST = 2, STATE_MOVIE_PLAYING = 3 };
    static constexpr int kNameSize = 64;

    static inline FETutorialStateManager *sInstance = nullptr;

    // The starter sets the lesson before Start.
    FETutorialStateManager(FEStateManager *parent, int entryPoint, eTutorials tutorial)
        : FEStateManager(parent, entryPoint), mCurrentTutorial(tutorial) {
        sInstance = this;
    }
    ~FETutorialStateManager() override;

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandleMovieComplete() override;
    void HandlePadLeft(unsigned) override;
    void HandlePadRight(unsigned) override;
    void HandlePadBack() override {}

    // The lesson's text name into a buffer of kNameSize (empty for others).
    static void GetStringName(eTutorials tutorial, char *buffer);
    static void GetIntroHashes(unsigned &header, unsigned &pre, unsigned &preBody, eTutorials tutorial);
    static void GetTryHashes(unsigned &first, unsigned &second, eTutorials tutorial);
    static bool IsClosingLesson(eTutorials t) {
        return t >= TUTORIAL_GRIP_FINISHED && t <= TUTORIAL_SPEED_FINISHED;
    }

    eTutorials mCurrentTutorial;
};

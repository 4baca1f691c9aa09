#pragma once
// The cinematic camera (ICE shots) and its mover.

class ICECameraMover {
public:
    // Once per simulation frame, after the manager's update; nothing
    // without a take.
    void UpdateFrameBegin(float dt);

    bool mPaused = false;
};

class ICEManager {
public:
    // Null when no cinematic camera exists.
    ICECameraMover *mCameraMover = nullptr;

    // Advances the playing take by the previous frame's simulated time;
    // nothing while paused or when no take plays.
    void Update(float dt);

    // Asks for a generic cinematic camera; an empty name clears the request.
    void SetGenericCameraToPlay(const char *name, int track, int flags);

    // A generic cinematic camera plays (the pending request stands for it
    // until takes play).
    bool IsGenericCameraPlaying() const { return mGenericGroupName[0] != 0; }

    // The pending request, taken by the next update (empty name: none).
    char mGenericGroupName[64] = {};
    int mGenericTrackIndex = -1;
    int mGenericContextID = 0;
};

extern ICEManager TheICEManager;

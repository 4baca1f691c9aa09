#pragma once
// A speech flow: a small state machine the speech system steps (the music
// flow is one); derived flows supply the update and the transition test.

namespace Speech {

class SpeechFlow {
public:
    virtual ~SpeechFlow() {}
    virtual void Update() = 0;
    virtual bool TestTransition() = 0;
    virtual void ChangeStateTo(int state) {
        mLastState = mState;
        mState = state;
    }
    virtual int GetState() { return mState; }
    virtual void Reset() {
        ChangeStateTo(-1);
        mBusy = 0;
    }
    virtual bool IsBusy() { return mBusy != 0; }
    virtual void OnCopAdded() {}
    virtual void OnCopRemoved() {}

    int mState = 0;
    int mLastState = 0;
    int mBusy = 0;
};

} // namespace Speech

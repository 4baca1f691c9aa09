#pragma once
// A speech flow: a small state machine the speech system steps (the music
// flow is one); derived flows supply the update and the transition test.

class QivXCop;

namespace Speech {

class SpeechFlow {
public:
    virtual ~SpeechFlow() {}
    virtual void Update() = 0;
    virtual bool IsTransitionable() = 0;
    // The previous state; the last state moves only on a change.
    virtual int ChangeStateTo(int state) {
        const int previous = mState;
        if (state != mState)
            mLastState = mState;
        mState = state;
        return previous;
    }
    virtual int GetState() { return mState; }
    virtual void Reset() {
        ChangeStateTo(-1);
        mBusy = 0;
    }
    virtual bool IsBusy() { return mBusy > 0; }
    virtual void OnCopAdded(QivXCop *) {}
    virtual void OnCopRemoved(QivXCop *) {}

    int mState = 0;
    int mLastState = -1;
    int mBusy = 0;
};

} // namespace Speech

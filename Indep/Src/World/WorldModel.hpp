#pragma once
// A model placed in the world by the cinematic and prop code.

class WorldModel {
public:
    virtual ~WorldModel() {}
    // Shows or hides the model.
    virtual void SetEnabledFlag(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }

private:
    bool mEnabled = true;
};

#pragma once
// The world trigger manager: one object, there while the collision assets
// are loaded, whose per-tick pass fires the triggers that bodies touch.

class WTriggerManager {
public:
    void Update(float dT);

    static constinit inline WTriggerManager *fgTriggerManager = nullptr;
};

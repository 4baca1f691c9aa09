#pragma once
// One playing instance of a cinematic scene.

#include "Animation/AnimEntity.hpp"

class IVehicle;

enum eAnimProperty {
    eAnimProp_ControlRaceCountdown = 0,
    eAnimProp_ControlRaceCars = 1,
    eAnimProp_UnBindRaceCars = 2,
};

class CAnimScene {
public:
    virtual ~CAnimScene() {}
    // The entity whose model has that name, or null.
    virtual IAnimEntity *GetAnimEntityWithModelName(const char *name) const = 0;
    // When the scene allows it, hands the car back to its AI driver.
    virtual void EnableAICarControl(IVehicle *vehicle) = 0;
    virtual void SetPropertyEnabled(eAnimProperty property, bool enabled) { (void)property, (void)enabled; }
    virtual void Play() {}
    virtual void UpdateTime(float dt) { (void)dt; }
    virtual int GetNumInstancedEntities() const { return 0; }
    virtual IAnimEntity *GetInstancedEntity(int index) const {
        (void)index;
        return nullptr;
    }
    virtual void BreakFlagGirlLoop() {}

    int mFrozenFrame = 0;
    bool mFrozen = false;
    bool mControllingCamera = true;
};

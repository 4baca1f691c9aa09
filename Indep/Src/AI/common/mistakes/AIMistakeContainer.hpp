#pragma once
// The scripted mistakes of a computer racer, made by name from its driver
// style; the mistakes themselves come later.

#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class AIVehicle;

struct AIMistakeContainerParams {
    AIVehicle *mAI;
};

class AIMistakeContainer : public UCOM::Factory<AIMistakeContainerParams *, AIMistakeContainer, UCrc32> {
public:
    virtual ~AIMistakeContainer() {}
    virtual void Update(float dT) = 0;
    // Ends the running mistake, recovering over `time` seconds.
    virtual void StopMistake(float time) = 0;
};

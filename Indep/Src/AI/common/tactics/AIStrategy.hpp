#pragma once
// A computer racer's strategy, made by name from its driver style; it runs
// once per racing update. The strategies themselves come with the tactics.

#include <cstddef>

#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class AIVehicle;
class ISimable;

struct AIStrategyParams {
    ISimable *mOwner;
    AIVehicle *mAI;
};

class AIStrategy : public UCOM::Factory<AIStrategyParams *, AIStrategy, UCrc32> {
public:
    virtual ~AIStrategy() {}
    virtual void DoStrategy(float dT) = 0;
};

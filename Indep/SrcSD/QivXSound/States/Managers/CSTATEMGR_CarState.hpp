#pragma once
// The base of the managers whose states follow cars. Connecting AI cars by
// distance and choosing their engine banks come with the car states; until
// then it updates as every manager does.

#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"

class CSTATEMGR_CarState : public CSTATEMGR_Base {
public:
    void UpdateParams(float dt) override { CSTATEMGR_Base::UpdateParams(dt); }

    int m_CarContext = 0;
    float m_fConnectDistanceSqrd = 0.0f;
};

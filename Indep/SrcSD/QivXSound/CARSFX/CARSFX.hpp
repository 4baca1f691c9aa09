#pragma once
// The base of every car sound object.

#include "QivXSound/SndBase.hpp"

class CARSFX : public SFX_Base {
public:
    eDaruUpgradeLevel m_UGL = DARU_LEVEL0;
};

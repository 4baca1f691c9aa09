#pragma once
// The engine controller of a car sound state: the car's shaped engine inputs
// that the engine objects and the induction controller read. The shaping
// itself comes with the engine sounds; until then it carries its inputs only.

#include "QivXSound/SndBase.hpp"

class SFXCTL_Engine : public SFXCTL {
public:
    const TypeInfo *GetTypeInfo() const override { return &SndTypes::SFXCTL_Engine; }
    const char *GetTypeName() const override { return "SFXCTL_Engine"; }

    float mLoad = 0.0f;
    float mRPMRatio[2] = {}; // [1] the current ratio
    float mThrottle = 0.0f;
};

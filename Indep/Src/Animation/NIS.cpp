#include "Animation/NIS.hpp"

INIS *INIS::mInstance = nullptr;

int gTWEAKER_NISLightEnabled = 0;
float gTWEAKER_NISLightIntensity = 0.0f;
float gTWEAKER_NISLightPosX = 0.0f;
float gTWEAKER_NISLightPosY = 0.0f;
float gTWEAKER_NISLightPosZ = 0.0f;
float gFloodLightSize = 0.0f;
unsigned int gFloodLightColour = 0;

INIS::INIS(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {
    mInstance = this;
}

INIS::~INIS() {
    if (mInstance == this)
        mInstance = nullptr;
}

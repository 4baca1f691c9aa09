#pragma once
// The engine speed a car is heard at (answered by its sound behaviour).

#include "UCOM/UCOM.hpp"

class ICarAudio : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ICarAudio)

    explicit ICarAudio(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ICarAudio() override {}

    // Revolutions per minute.
    virtual float GetRPM() const = 0;
};

#pragma once
// Input interfaces of a driven car.

#include "UCOM/UCOM.hpp"

class IInputPlayer : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IInputPlayer)

    explicit IInputPlayer(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void BlockInput(bool block) = 0;
};

class IInput : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IInput)

    explicit IInput(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void SetControlGas(float gas) = 0;
};

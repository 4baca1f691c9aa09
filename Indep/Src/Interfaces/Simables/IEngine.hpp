#pragma once
// The engine interface and the drivetrain vocabulary that the vehicle code
// and its events share.

#include "UCOM/UCOM.hpp"

enum GearID {
    G_REVERSE = 0,
    G_NEUTRAL = 1,
    G_FIRST = 2,
    G_SECOND = 3,
    G_THIRD = 4,
    G_FOURTH = 5,
    G_FIFTH = 6,
    G_SIXTH = 7,
    G_SEVENTH = 8,
    G_EIGHTH = 9,
};

class IEngine : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IEngine)

    explicit IEngine(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void MatchSpeed(float speed) = 0;
    virtual bool HasNOS() const = 0;
    virtual float GetNOSCapacity() const = 0;
};

#pragma once
// An entry of the AI drivers' avoidance: the object whose position the AI
// keeps clear of, and how far it reaches sideways.

#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"
#include "UTL/UTLCountable.hpp"

class AIAvoidable : public UTL::Countable<AIAvoidable> {
public:
    explicit AIAvoidable(UCOM::IUnknown *owner) : mUnk(owner) {}
    virtual ~AIAvoidable() {}
    AIAvoidable(const AIAvoidable &) = delete;
    AIAvoidable &operator=(const AIAvoidable &) = delete;

    // The avoided object's position and horizontal extent; false when it
    // is not to be avoided now.
    virtual bool OnUpdateAvoidable(UMath::Vector3 &position, float &sweep) = 0;

    void SetRefrence(UCOM::IUnknown *object) { mUnk = object; }
    UCOM::IUnknown *GetRefrence() const { return mUnk; }

    UCOM::IUnknown *mUnk;
};

#pragma once
// World audio events: sounds that the world's effects start at a place and
// keep up to date. An event is made by the factory entry of its attribute
// class; with no entry for the class there is no event.

#include "AttribSys/AttribSys.hpp"
#include "Nokra/bVector.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace Sound {

struct AudioEventParams {
    AudioEventParams(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                     float magnitude, const Attrib::RefSpec &attributes, WUID object, WUID otherObject)
        : mPosition(position), mNormal(normal), mVelocity(velocity), mMagnitude(magnitude),
          mAttributes(attributes), mObject(object), mOtherObject(otherObject) {}
    ~AudioEventParams() {}

    bVector3 mPosition;
    bVector3 mNormal;
    bVector3 mVelocity;
    float mMagnitude;
    Attrib::RefSpec mAttributes;
    WUID mObject;
    WUID mOtherObject;
};

class AudioEvent {
public:
    explicit AudioEvent(const AudioEventParams &params) : mParams(params) {}
    virtual ~AudioEvent() {}
    AudioEvent(const AudioEvent &) = delete;
    AudioEvent &operator=(const AudioEvent &) = delete;

    // The holder lets go; the event plays out and frees itself.
    virtual void Release() = 0;
    virtual void Pause(bool paused) = 0;
    virtual void Update(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                        float magnitude) {
        mParams.mPosition = position;
        mParams.mNormal = normal;
        mParams.mVelocity = velocity;
        mParams.mMagnitude = magnitude;
    }

    AudioEventParams mParams;
};

// Keyed by the class key of the event's attributes.
typedef UCOM::Factory<const AudioEventParams &, AudioEvent, unsigned int> AudioEventFactory;

// The least distance from a point (renderer frame) to the camera of player
// view 1 or 2, counting views that have a camera; 100000 when neither has.
float DistanceToView(const bVector3 *position);

} // namespace Sound

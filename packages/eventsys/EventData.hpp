#pragma once
// What authored data and the run-time context hand to an event.

#include <cstddef>
#include <cstdint>

#include "Sim/common/SimHandles.hpp"
#include "eventsys/EventHash.hpp"
#include "UMath/UMath.hpp"

class WTrigger;

// Handle of an event-sequencer engine instance (0 = none).
using HENGINE = uint32_t;

namespace EventSys {

// The event id, then the event's authored fields packed without padding.
struct StaticData {
    Hash32 fEventID;
};

// The game's part of the run-time context.
struct eventsys_user_dynamicdata {
    UMath::Vector4 fPosition;
    UMath::Vector4 fVector;
    UMath::Vector4 fVelocity;
    UMath::Vector4 fAngularVelocity;
    WTrigger *fTrigger;
    int fTriggerStimulus;
    HSIMABLE fhSimable;
    HACTIVITY fhActivity;
    uint32_t fWorldID;
    HMODEL fhModel;
};

struct DynamicData : eventsys_user_dynamicdata {
    HENGINE fEventSeqEngine;
    Hash32 fEventSeqSystem;
    Hash32 fEventSeqState;

    // Records made with new live in the small-block allocator, which needs
    // the size back.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);
};

namespace Data {

struct EventData {
    uint32_t fEventID;
    uint32_t fEventSize;  // size of the static data
    uint32_t fDataOffset; // from this entry to its static data
    uint32_t fPad;
};
static_assert(sizeof(EventData) == 16);

struct EventList {
    uint32_t fNumEvents;
    uint32_t fNameHash;
    uint32_t fPad[2];
    // fNumEvents EventData entries follow.
};
static_assert(sizeof(EventList) == 16);

// Starts the resolvers of sequencer data images.
void Init();

} // namespace Data
} // namespace EventSys

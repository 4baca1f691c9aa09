#pragma once
// World events: trigger spheres placed in the track's sections, a queue of
// the events raised from them and the handlers that take them by stream
// mask, delivered once per main-loop pass. Separate from the game's own
// event queues.

#include "Math/vAABB.hpp"
#include "Nokra/bList32.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

struct bChunk;

// The high half names the stream.
enum EVENT_ID : uint32_t {
    TRIGGER_EVENT_CAR_ON_FERN = 65539,
    TRIGGER_EVENT_VIEW_DRIVING_LINE = 65541,
    TRIGGER_EVENT_ACTIVATE_TRAIN = 65542,
    TRIGGER_EVENT_SOUND = 65543,
    TRIGGER_EVENT_GUIDE_ARROW = 65544,
    TRIGGER_EVENT_ACTIVATE_PLANE = 65545,
    TRIGGER_EVENT_INITIATE_PURSUIT = 131072,
    TRIGGER_EVENT_CALL_FOR_BACKUP = 131073,
    TRIGGER_EVENT_CALL_FOR_ROADBLOCK = 131074,
    TRIGGER_EVENT_STRATEGY_INITIATE = 131075,
    TRIGGER_EVENT_COLLISION = 131076,
    TRIGGER_EVENT_ANNOUNCE_ARREST = 131077,
    TRIGGER_EVENT_STRATEGY_OUTCOME = 131078,
    TRIGGER_EVENT_ROADBLOCK_UPDATE = 131079,
    TRIGGER_EVENT_CANCEL_PURSUIT = 131080,
    TRIGGER_EVENT_START_SIREN = 262144,
    TRIGGER_EVENT_STOP_SIREN = 262145,
};

enum {
    BCHUNK_EVENT_TRIGGER_PACK = 0x80036000,
    BCHUNK_EVENT_TRIGGER_PACK_HEADER = 0x36001,
    BCHUNK_EVENT_TRIGGER_PACK_TREE = 0x36002,
    BCHUNK_EVENT_TRIGGER_PACK_TRIGGERS = 0x36003,
};

constexpr int kEventTriggerPackVersion = 2;
constexpr int kMaxTriggeredEvents = 40;

struct EventTrigger {
    uint32_t NameHash;
    uint32_t EventID;
    uint32_t Parameter;
    int32_t TrackDirectionMask;
    float PositionX, PositionY, PositionZ;
    float Radius;
};
static_assert(sizeof(EventTrigger) == 32);

struct EventTriggerPack : public bTNode32<EventTriggerPack> {
    int32_t Version;
    int32_t ScenerySectionNumber;
    int32_t NumEventTriggers;
    int32_t EndianSwapped;
    bPtr32<vAABBTree> EventTree;
    bPtr32<EventTrigger> EventTriggerArray;
};
static_assert(sizeof(EventTriggerPack) == 32);

struct emEvent : public bTNode32<emEvent> {
    int32_t ReferenceCount;
    uint32_t ID;
    bPtr32<EventTrigger> pEventTrigger;
    bPtr32<void> CarPtr;
    int32_t Parameter0, Parameter1, Parameter2;
};
static_assert(sizeof(emEvent) == 36);

typedef void (*emEventHandlerFunction)(emEvent *event);

struct emEventHandler : public bTNode32<emEventHandler> {
    emEventHandlerFunction HandlerFunction;
    uint32_t StreamMask;
    int32_t ReferenceCount;
    float TotalTime;
};

struct emEventManagerStats {
    int NumEvents;
    int NumEventHandlers;
    float PreviousProcessTime;
    int EventQueueHighWaterMark;
    int EventHandlersHighWaterMark;
};
extern emEventManagerStats EventManagerStats;

extern bTList32<emEvent> MasterEventQueue;
extern bTList32<emEvent> *CurrentEventQueue;
extern emEvent *CurrentlyHandlingEvent;
extern bTList32<emEventHandler> EventHandlerList;
extern bTList32<EventTriggerPack> EventTriggerPackList;
extern bTList32<EventTriggerPack> EmptyEventTriggerPackList;

void emEventManagerInit();
bool emAddHandler(emEventHandlerFunction function, uint32_t stream_mask);
void emRemoveHandler(emEventHandlerFunction function);
// Null when no slot is free.
emEvent *emAddEvent(uint32_t event_id);
void emProcessAllEvents();
// The events raised at the position by the section's triggers, ending with
// null (a buffer the next call overwrites); null when none.
emEvent **emTriggerEventsInSection(const bVector3 *position, int section);

int LoaderEventManager(bChunk *chunk);
int UnloaderEventManager(bChunk *chunk);

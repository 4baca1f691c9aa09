#pragma once
// Definitions of the event classes, found by the hash of the class name.

#include <cstdint>

#include "eventsys/EventHash.hpp"

namespace EventSys {

class Event;
struct StaticData;
struct DynamicData;

enum EventDefProperties : uint32_t {
    kEventDef_Constructible = 1u << 0,
    kEventDef_Scriptable = 1u << 1,
    kEventDef_IsTagged = 1u << 2,
};

enum FieldDefProperties : uint16_t {
    kFieldDef_IsEmbedded = 1u << 0,
    kFieldDef_IsTagReference = 1u << 1,
};

struct FieldDef {
    uint32_t Type;
    uint32_t Name;
    uint16_t Properties;
    uint16_t Size;

    constexpr bool IsEmbedded() const { return (Properties & kFieldDef_IsEmbedded) != 0; }
    constexpr bool IsTagReference() const { return (Properties & kFieldDef_IsTagReference) != 0; }
};
static_assert(sizeof(FieldDef) == 12);

struct EventDef {
    uint32_t ID;
    const char *Name;
    uint32_t Properties;
    Event *(*Construct)(const StaticData *s, const DynamicData *d);
    uint32_t StaticFieldsCount;
    const FieldDef *StaticFields;
    uint32_t StaticDataSize;
};

// Type codes of authored fields.
namespace FieldType {
constexpr uint32_t Float = 0x9A98B235;
constexpr uint32_t Int32 = 0xCB6E83A7;
constexpr uint32_t UInt32 = 0x570A3A9D;
constexpr uint32_t Hash32 = 0x91D0A144;
constexpr uint32_t Text = 0xADFEFC2C;
constexpr uint32_t UInt8 = 0x837E34EE;
constexpr uint32_t UInt16 = 0x65346453;
constexpr uint32_t Key = 0x6CE5937C;
constexpr uint32_t Vector3 = 0x272CD66D;
constexpr uint32_t Quaternion = 0x72A8D008;
constexpr uint32_t HMODEL = 0x851258B2;
} // namespace FieldType

namespace Registry {

constexpr unsigned kNumEvents = 226;

extern const uint32_t gEventKeyOrderTable[kNumEvents];
extern const EventDef *const gEventDefs[kNumEvents];
// Beside gEventDefs: the unrounded size of each class's record, without
// embedded copies.
extern const uint32_t gEventRecordSizes[kNumEvents];

const EventDef *LookupEvent(Hash32 id);
// 0 when no event has that id.
uint32_t LookupRecordSize(Hash32 id);

} // namespace Registry
} // namespace EventSys

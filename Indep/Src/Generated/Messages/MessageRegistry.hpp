#pragma once
// Definitions of the message classes, found by message kind. The tables are
// generated from Messages.tbl and are constant: nothing registers at run time.

#include <cstddef>
#include <cstdint>

#include "eventsys/EventHash.hpp"

namespace EventSys {
struct FieldDef;
}

namespace Zodeze {

struct StaticData;
class Message;

struct MessageDef {
    enum MessageProperties : uint32_t {
        IS_PERSISTENT = 1,
        IS_EXPORTED = 2,
    };

    uint32_t Kind;
    const char *Name;
    uint32_t Properties;
    // The class's Deliver; null for a message that is not exported.
    bool (*Construct)(const StaticData *data, bool queued);
    uint32_t PublicFieldCount;
    const EventSys::FieldDef *PublicFields;
    uint32_t StaticDataSize;

    bool IsPersistent() const { return (Properties & IS_PERSISTENT) != 0; }
    bool IsExported() const { return (Properties & IS_EXPORTED) != 0; }
};

namespace Registry {

constexpr unsigned kNumMessages = 159;

// The kind keys as a breadth-first search tree; gMessageDefs[i] describes key i.
extern const uint32_t gMessageKeyOrderTable[kNumMessages];
extern const MessageDef *const gMessageDefs[kNumMessages];

// Null when no message class has that kind.
const MessageDef *LookupMessage(EventSys::Hash32 kind);

// The message's fields as "name=value ..." for the event log; empty for a
// kind no class has, or a record shorter than its class.
void DescribeMessage(const Message *message, char *out, size_t size);

} // namespace Registry
} // namespace Zodeze

#pragma once
// Definitions of the message classes, found by message kind.

#include <cstdint>

#include "eventsys/EventHash.hpp"

namespace EventSys {
struct FieldDef;
}

namespace Zodeze {

class Message;

struct MessageDef {
    uint32_t Kind;
    const char *Name;
    uint32_t Properties;
    Message *(*Construct)(void *where);
    uint32_t PublicFieldCount;
    const EventSys::FieldDef *PublicFields;
    uint32_t StaticDataSize;
};

namespace Registry {
// Null when no message class has that kind.
const MessageDef *LookupMessage(EventSys::Hash32 kind);
} // namespace Registry

} // namespace Zodeze

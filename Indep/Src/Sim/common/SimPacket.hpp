#pragma once
// One-shot packets handed to the presentation services.

#include "UCOM/UCrc32.hpp"

namespace Sim {

class Packet {
public:
    virtual ~Packet() {}
};

// The handler of a connection class; true when it took the packet.
using ServiceHandler = bool (*)(Packet *packet);

// Hands a packet to the handler registered for the service; false without one.
bool SendService(UCrc32 service, Packet *packet);
// Registers (or with null removes) the handler of a service.
void SetServiceHandler(UCrc32 service, ServiceHandler handler);

} // namespace Sim

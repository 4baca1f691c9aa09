/*
 * Creates the connection or one-shot handler registered under the key the packet itself names; a
 * null packet creates nothing, and a null service is answered -1 or ignored.
 */
#include "Sim/common/SimPacket.hpp"

namespace Sim {

int SendService(UCrc32, Packet *packet) {
    if (!packet)
        return 0;
    return static_cast<int>(
        reinterpret_cast<intptr_t>(OneShotFactory::CreateInstance(packet->ConnectionClass(), packet)));
}

HSIMSERVICE OpenService(UCrc32 server, IServiceable *client, Packet *openPacket) {
    if (!openPacket)
        return nullptr;
    // This record dies on return, so a connection must copy what it needs while constructing.
    ConnectionData data{client, openPacket, server};
    return ConnectionFactory::CreateInstance(openPacket->ConnectionClass(), data);
}

int CheckService(HSIMSERVICE service) {
    return service ? service->DoStatusCheck() : -1;
}

void CloseService(HSIMSERVICE service) {
    if (service)
        service->Close();
}

} // namespace Sim

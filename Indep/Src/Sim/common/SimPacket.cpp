#include "Sim/common/SimPacket.hpp"

namespace Sim {

namespace {
struct Entry {
    UCrc32 mService;
    ServiceHandler mHandler;
};
constexpr int kMaxServices = 16;
Entry gServices[kMaxServices];
} // namespace

bool SendService(UCrc32 service, Packet *packet) {
    if (!packet)
        return false;
    for (const Entry &e : gServices)
        if (e.mHandler && e.mService == service)
            return e.mHandler(packet);
    return false;
}

void SetServiceHandler(UCrc32 service, ServiceHandler handler) {
    for (Entry &e : gServices)
        if (e.mHandler && e.mService == service) {
            e.mHandler = handler;
            return;
        }
    if (!handler)
        return;
    for (Entry &e : gServices)
        if (!e.mHandler) {
            e = {service, handler};
            return;
        }
}

} // namespace Sim

namespace Sim {

HSIMSERVICE OpenService(UCrc32 server, IServiceable *client, Packet *openPacket) {
    if (!openPacket)
        return nullptr;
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

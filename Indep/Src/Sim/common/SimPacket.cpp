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

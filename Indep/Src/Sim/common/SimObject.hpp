#pragma once
// The base of every simulated thing: an object that publishes its
// interfaces, may own scheduler tasks and presentation services, and keeps
// count of both. Derived classes remove their own tasks and close their own
// services when they go.

#include <cstddef>
#include <cstdint>

#include "Sim/common/Sim.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "UTL/UTLCountable.hpp"

namespace Sim {

class Object : public UCOM::Object, public IServiceable, public ITaskable, public UTL::Countable<Object> {
public:
    explicit Object(unsigned int count);
    ~Object() override;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    // From the small-block allocator; null when it has no room.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    bool OnService(HSIMSERVICE service, Packet *packet) override;
    bool OnTask(HSIMTASK task, float dT) override;

    // A task with this object as handler; counted when the scheduler took it.
    HSIMTASK AddTask(Schedule schedule, float rate, float offset, TaskMode mode);
    void ModifyTask(HSIMTASK task, float rate);
    void RemoveTask(HSIMTASK task);
    HSIMSERVICE OpenService(UCrc32 server, Packet *openPacket);
    void CloseService(HSIMSERVICE service);
    int CheckService(HSIMSERVICE service) const;

    uint32_t GetTaskCount() const { return mTaskCount; }
    uint32_t GetServiceCount() const { return mServiceCount; }

private:
    uint32_t mTaskCount;
    uint32_t mServiceCount;
};

} // namespace Sim

/*
 * Forwards an object's task and service requests to the Sim functions, passing the object itself
 * as handler or client, and counts the handles granted. A count rises when a valid handle comes
 * back and falls when one is handed in, so each handle must go back once, through the object that
 * obtained it.
 */
#include "Sim/common/SimObject.hpp"

#include "Nokra/FastMem.hpp"

namespace Sim {

Object::Object(unsigned int count) : UCOM::Object(count), mTaskCount(0), mServiceCount(0) {}

Object::~Object() {}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor; callers must test the result.
void *Object::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), nullptr);
}

void Object::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), nullptr);
}

bool Object::OnService(HSIMSERVICE, Packet *) {
    return false;
}

bool Object::OnTask(HSIMTASK, float) {
    return false;
}

HSIMTASK Object::AddTask(Schedule schedule, float rate, float offset, TaskMode mode) {
    HSIMTASK task = Sim::AddTask(schedule, rate, this, offset, mode);
    if (task != HSIMTASK{})
        ++mTaskCount;
    return task;
}

void Object::ModifyTask(HSIMTASK task, float rate) {
    Sim::ModifyTask(task, rate);
}

void Object::RemoveTask(HSIMTASK task) {
    if (task == HSIMTASK{})
        return;
    --mTaskCount;
    Sim::RemoveTask(task, this);
}

HSIMSERVICE Object::OpenService(UCrc32 server, Packet *openPacket) {
    HSIMSERVICE service = Sim::OpenService(server, this, openPacket);
    if (service)
        ++mServiceCount;
    return service;
}

void Object::CloseService(HSIMSERVICE service) {
    if (!service)
        return;
    --mServiceCount;
    Sim::CloseService(service);
}

int Object::CheckService(HSIMSERVICE service) const {
    return Sim::CheckService(service);
}

} // namespace Sim

#pragma once
// Zodeze: publish-and-subscribe messaging. A message names its kind in a
// 16-byte header and is sent to a port (a name hash); every handler
// registered for that kind on that port is called at once, in registration
// order. Enqueued messages are copied into an event and sent when the event
// queue is flushed.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "eventsys/EventHash.hpp"
#include "eventsys/EventSys.hpp"

namespace Zodeze {

// Registration handle; 0 never names a handler.
using _h_HHANDLER__ = uint32_t;
using HHANDLER = _h_HHANDLER__;

class Message {
public:
    EventSys::Hash32 mKind;
    EventSys::Hash32 mPort;
    uint32_t mSize;
    uint32_t mID;

    Message(EventSys::Hash32 kind, uint32_t size, uint32_t id = 0)
        : mKind(kind), mPort(), mSize(size), mID(id) {}

    void Send(EventSys::Hash32 port);
    void Enqueue(EventSys::Hash32 port, int queue);
};
static_assert(sizeof(Message) == 16);

class Handler {
public:
    using CallFnType = void (*)(const Message *message, const Handler *handler);

    alignas(8) unsigned char Buffer[32];
    CallFnType CallFn;
    EventSys::Hash32 mKind;
    HHANDLER mKey;
    uint32_t mID;
    bool mNoFilter;

    static uint32_t mKeyNext;

    // Registers a copy of this handler for its kind on the port; returns the
    // handle (0, and nothing registered, when the handler has none).
    HHANDLER _AddToPort(EventSys::Hash32 port) const;

    // Removes every registration made under the handle.
    static void Destroy(HHANDLER handle);
    static void SetIDFilter(HHANDLER handle, bool filter);
    static unsigned Count();
    static void Print() {}

    template <class T> T Load() const {
        T value;
        std::memcpy(&value, Buffer, sizeof(T));
        return value;
    }

protected:
    Handler(EventSys::Hash32 kind, CallFnType call, uint32_t id)
        : Buffer(), CallFn(call), mKind(kind), mID(id) {
        mNoFilter = false;
        mKey = mKeyNext++;
        if (mKeyNext == 0)
            mKeyNext = 1;
    }

    template <class T> void Store(const T &value) {
        static_assert(sizeof(T) <= sizeof(Buffer) && std::is_trivially_copyable_v<T>);
        std::memcpy(Buffer, &value, sizeof(T));
    }
};

template <class M> class StaticHandler : public Handler {
public:
    using Function = void (*)(const M &);

    explicit StaticHandler(Function fn, uint32_t id = 0) : Handler(M::kKind, &Call, id) { Store(fn); }

private:
    static void Call(const Message *message, const Handler *handler) {
        handler->Load<Function>()(*static_cast<const M *>(message));
    }
};

template <class M, class T> class MemberHandler : public Handler {
public:
    using Function = void (T::*)(const M &);

    MemberHandler(T *owner, Function fn, uint32_t id = 0) : Handler(M::kKind, &Call, id) {
        Store(Callable{owner, fn});
    }

private:
    struct Callable {
        T *mOwner;
        Function mFn;
    };

    static void Call(const Message *message, const Handler *handler) {
        Callable c = handler->Load<Callable>();
        (c.mOwner->*c.mFn)(*static_cast<const M *>(message));
    }
};

class PortMessage;

struct PortKey {
    uint64_t key;
    PortMessage *pm;
};

// The event that carries an enqueued message; the copy lies behind it.
class EPostman : public EventSys::Event {
public:
    Message *mMessage;

    EPostman(const Message *message, int queue);
    ~EPostman() override;
    const void *Print() const override;
    const char *GetEventName() const override;

    static EPostman *Create(const Message *message, int queue);
};

void Init();

} // namespace Zodeze

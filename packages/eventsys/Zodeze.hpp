#pragma once
// Zodeze: publish-and-subscribe messaging. A message names its kind in a
// 16-byte header and is sent to a port (a name hash); every handler
// registered for that kind on that port is called at once, in registration
// order. Enqueued messages are copied into an event and sent when the event
// queue is flushed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "eventsys/EventAllocator.hpp"
#include "eventsys/EventHash.hpp"
#include "eventsys/EventSys.hpp"

namespace Zodeze {

// Registration handle; 0 never names a handler.
enum class _h_HHANDLER__ : uint32_t {};
using HHANDLER = _h_HHANDLER__;

struct MessageDef;

// A message record: the header, then the class's fields. Classes derived from
// it have no virtual functions, own no memory and are copied byte for byte
// into the event queue when posted.
class Message {
public:
    EventSys::Hash32 mKind;
    EventSys::Hash32 mPort;
    uint32_t mSize;
    uint32_t mID;

    // Hands the message to the port's handlers before returning.
    void Send(EventSys::Hash32 port);

    uint32_t GetSize() const { return mSize; }
    EventSys::Hash32 GetKind() const { return mKind; }
    uint32_t GetID() const { return mID; }
    void SetID(uint32_t id) { mID = id; }
    EventSys::Hash32 GetPort() const { return mPort; }

    // Longest text a posted copy keeps of its own; longer ones are cut.
    static constexpr size_t kMaxOwnedText = 255;

    // Queued on event queue 0 like a post, the copy carrying its own copy of
    // each text whose pointer lies at one of the record offsets, freed with
    // it: for texts whose storage may go before the queue is flushed.
    void PostOwningTexts(EventSys::Hash32 port, const uint32_t *textOffsets, unsigned count);

protected:
    Message(EventSys::Hash32 kind, uint32_t size, uint32_t id = 0)
        : mKind(kind), mPort(), mSize(size), mID(id) {}

    // Copies the record into a queued-message event on the queue; the handlers
    // run when that queue is flushed.
    void Enqueue(EventSys::Hash32 port, int queue);
    // Enqueue(port, 0) when queued, else Send(port).
    void Dispatch(EventSys::Hash32 port, bool queued);
};
static_assert(sizeof(Message) == 16);

// The authored form of an exported message: kind and port, then the fields.
struct StaticData {
    EventSys::Hash32 fMessageKind;
    EventSys::Hash32 fMessagePort;

    StaticData() = default;
    StaticData(EventSys::Hash32 kind, EventSys::Hash32 port) : fMessageKind(kind), fMessagePort(port) {}

    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size);

    // A record of the definition's class; refused with a message otherwise.
    static bool IsOf(const StaticData *data, const MessageDef &def);
    // A record of `size` bytes holds the definition's whole static data.
    static bool HasSize(const StaticData *data, uint32_t size, const MessageDef &def);
};
static_assert(sizeof(StaticData) == 8);

class Handler {
public:
    using CallFnType = void (*)(const Message *message, Handler *handler);

    template <class M> class StaticHandler;
    template <class M, class T, class U = T> class MemberHandler;

    // Storage for the typed wrapper; words it does not fill stay 0.
    alignas(8) uint32_t Buffer[8];
    CallFnType CallFn;
    EventSys::Hash32 mKind;
    HHANDLER mKey;
    uint32_t mID;
    bool mNoFilter;

    static uint32_t mKeyNext;

    // Every field 0: not registrable until filled.
    Handler() : Buffer(), CallFn(), mKind(), mKey(), mID(0), mNoFilter(false) {}

    // Fills the record for a wrapper: its bytes in Buffer, the next handle,
    // the kind and the identifier to accept, filter on.
    template <class W>
    static Handler Fill(const W &wrapper, CallFnType call, EventSys::Hash32 kind, uint32_t id) {
        static_assert(sizeof(W) <= sizeof(Buffer) && std::is_trivially_copyable_v<W>);
        Handler h;
        std::memcpy(h.Buffer, &wrapper, sizeof(W));
        h.CallFn = call;
        h.mKind = kind;
        h.mKey = NextKey();
        h.mID = id;
        return h;
    }

    template <class W> W Load() const {
        W wrapper;
        std::memcpy(&wrapper, Buffer, sizeof(W));
        return wrapper;
    }

    // Registers a copy of this handler for its kind on the port; returns the
    // handle (null, and nothing registered, when the handler has none).
    HHANDLER _AddToPort(EventSys::Hash32 port) const;

    // Registers a free function for any kind: the untyped way.
    static HHANDLER Create(EventSys::Hash32 port, void (*fn)(const Message &), EventSys::Hash32 kind,
                           uint32_t id);

    // Removes every registration made under the handle.
    static void Destroy(HHANDLER handle);
    // false: the handler accepts every message identifier.
    static void SetIDFilter(HHANDLER handle, bool filter);
    static unsigned Count();
    static void Print() {}

private:
    static HHANDLER NextKey() {
        HHANDLER key = static_cast<HHANDLER>(mKeyNext++);
        if (mKeyNext == 0)
            mKeyNext = 1;
        return key;
    }
};

// A free function taking the message class.
template <class M> class Handler::StaticHandler {
public:
    using Function = void (*)(const M &);

    Function Handler;

    StaticHandler() = default;
    explicit StaticHandler(Function fn) : Handler(fn) {}

    static void Call(const Message *message, Zodeze::Handler *handler) {
        handler->Load<StaticHandler>().Handler(*static_cast<const M *>(message));
    }

    Zodeze::Handler Record(uint32_t id = 0) const {
        return Zodeze::Handler::Fill(*this, &Call, M::_GetKind(), id);
    }
    HHANDLER _AddToPort(EventSys::Hash32 port, uint32_t id = 0) const { return Record(id)._AddToPort(port); }
};

// A member function of U (T itself or a base of it) called on a T.
template <class M, class T, class U> class Handler::MemberHandler {
public:
    using Function = void (U::*)(const M &);

    Function Handler;
    T *That;

    MemberHandler() = default;
    MemberHandler(T *that, Function fn) : Handler(fn), That(that) {}

    static void Call(const Message *message, Zodeze::Handler *handler) {
        MemberHandler h = handler->Load<MemberHandler>();
        (h.That->*h.Handler)(*static_cast<const M *>(message));
    }

    Zodeze::Handler Record(uint32_t id = 0) const {
        return Zodeze::Handler::Fill(*this, &Call, M::_GetKind(), id);
    }
    HHANDLER _AddToPort(EventSys::Hash32 port, uint32_t id = 0) const { return Record(id)._AddToPort(port); }
};

namespace Detail {
struct Probe {
    virtual ~Probe() {}
    virtual void On(const Message &) {}
};
} // namespace Detail
static_assert(sizeof(void(Detail::Probe::*)(const Message &)) + sizeof(void *) <= sizeof(Handler::Buffer),
              "a member function pointer and its object must fit a handler's buffer");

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
    // The carried message's fields.
    void Describe(char *out, size_t size) const override;

    static EPostman *Create(const Message *message, int queue);
    // The same, with the texts at the offsets copied behind the record.
    static EPostman *Create(const Message *message, int queue, const uint32_t *textOffsets, unsigned count);
};

void Init();

} // namespace Zodeze

// The handles of an owner of many registrations.
using ZodezeHandlerVector = std::vector<Zodeze::HHANDLER, EventSys::Internal::StlAllocator<Zodeze::HHANDLER>>;

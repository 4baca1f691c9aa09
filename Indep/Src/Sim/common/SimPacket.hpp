#pragma once
// Packets and service connections between simulated objects and the
// presentation side. An object opens a service with an open packet; the
// connection class the packet names, registered by the presentation side,
// then pulls packets from the object. Packets can also be sent once.

#include <cstdint>

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"
#include "UTL/UTLCountable.hpp"

namespace Sim {

class Packet {
public:
    // The connection class (or one-shot handler) that takes this kind of
    // packet; a packet that names none opens nothing.
    virtual UCrc32 ConnectionClass() { return UCrc32(); }
    virtual bool Compress(Packet *) const { return false; }
    virtual bool Decompress(Packet *) const { return false; }
    // The packet kind's key.
    virtual UCrc32 Type() { return UCrc32(); }
    // Bytes of the packet as the console laid it out.
    virtual unsigned int Size() { return 0; }
    virtual ~Packet() {}
};

// Type and connection class of a packet class from its names (T::kTypeName,
// T::kConnectionName), hashed once; its size is the host's.
template <class T> class NamedPacket : public Packet {
public:
    static UCrc32 SType() {
        static const UCrc32 key(stringhash32(T::kTypeName));
        return key;
    }
    static UCrc32 SConnectionClass() {
        static const UCrc32 key(stringhash32(T::kConnectionName));
        return key;
    }
    UCrc32 ConnectionClass() override { return SConnectionClass(); }
    UCrc32 Type() override { return SType(); }
    unsigned int Size() override { return sizeof(T); }
};

// An object that fills packets for the services it opened.
class IServiceable {
public:
    // True when the packet was filled.
    virtual bool OnService(HSIMSERVICE service, Packet *packet) = 0;

protected:
    ~IServiceable() {}
};

struct ConnectionData {
    IServiceable *client;
    Packet *pkt; // may be a temporary gone once OpenService returns
    UCrc32 server;
};

class Connection : public UTL::Countable<Connection> {
public:
    explicit Connection(const ConnectionData &data) : mClient(data.client), mClosed(false) {}
    virtual ~Connection() {}
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Asks the client for this frame's packet.
    bool Service(Packet *packet) { return mClient ? mClient->OnService(this, packet) : false; }
    int DoStatusCheck() { return mClosed ? -1 : OnStatusCheck(); }
    void Close() {
        if (mClosed)
            return;
        mClosed = true;
        OnClose();
    }

protected:
    // A connection class may delete itself here.
    virtual void OnClose() = 0;
    virtual int OnStatusCheck() = 0;
    // A packet the simulation sends the connection's owner; none by default.
    virtual void OnReceive(Packet *) {}

    IServiceable *mClient;
    bool mClosed;
};

typedef UCOM::Factory<const ConnectionData &, Connection, UCrc32> ConnectionFactory;

// Connection states a connection's status check answers.
enum ConnStatus {
    CONNSTATUS_CONNECTING = 0,
    CONNSTATUS_READY = 1,
};

// Null when no connection class is registered for the packet.
HSIMSERVICE OpenService(UCrc32 server, IServiceable *client, Packet *openPacket);
// -1 for none or a closed service, else the connection's own status.
int CheckService(HSIMSERVICE service);
void CloseService(HSIMSERVICE service);

// One-shot handlers are prototypes of this factory under their names: the
// "instance" a handler makes is its result (OneShotResult), and it consumes
// the packet during the call.
typedef UCOM::Factory<Packet *, int, UCrc32> OneShotFactory;
inline int *OneShotResult(int result) {
    return reinterpret_cast<int *>(static_cast<intptr_t>(result));
}

// Hands a packet to the one-shot handler registered under its connection
// class and answers the handler's result; 0 when none is registered. The
// server is not used.
int SendService(UCrc32 server, Packet *packet);

} // namespace Sim

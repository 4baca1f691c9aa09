#pragma once
// A body connection: each frame it asks its simulated body for its matrix
// and velocity, writes them into the body's presentation copy and derives
// the acceleration from two successive services.

#include <cstddef>

#include "Nokra/bList.hpp"
#include "Sim/common/SimPacket.hpp"
#include "World/WorldConn.hpp"

class WorldBodyConn : public Sim::Connection, public bTNode<WorldBodyConn> {
public:
    WorldBodyConn(const Sim::ConnectionData &data, const WorldConn::Pkt_Body_Open &open);
    ~WorldBodyConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory entry of "WorldBodyConn"; null for another packet.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    // Updates every body connection, in list order.
    static void FetchData(float dT);

    void Update(float dT);
    // The services go down under a live connection: it lets go of its body
    // and is serviced no more.
    void ForgetServer();
    WUID GetID() const { return mID; }
    // Null when there was no server to lock the body with.
    WorldConn::Server::Body *GetDest() const { return mDest; }

    static bTList<WorldBodyConn> mList;

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return 1; }

private:
    WUID mID;
    WorldConn::Server::Body *mDest;
};

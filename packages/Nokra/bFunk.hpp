#pragma once

// Packet link to the tools on the development host ("VANTREL"). With no
// host tool connected every call returns at once.
//
// Reply addresses are never taken from a peer: a synchronous call sends a
// token in ReturnBufferAddress/ReturnCodeAddress, and a reply is matched to
// the waiting call by that token and bounded by the call's own capacity.

#include "Nokra/bList.hpp"

#include <cstddef>
#include <cstdint>

constexpr int BFUNK_HEADER_SIZE = 28;
constexpr int BFUNK_MAX_PACKET_SIZE = 2044;
constexpr int BFUNK_MAX_DATA_SIZE = BFUNK_MAX_PACKET_SIZE - BFUNK_HEADER_SIZE; // 2016
constexpr int BFUNK_MAX_FUNCTIONS = 128;
constexpr uint32_t BFUNK_SONY_TOOL_SOURCE = 0xA280A3C6;

enum {
    BFUNK_TYPE_ASYNC = 0,
    BFUNK_TYPE_SYNC = 1,
    BFUNK_TYPE_REPLY = 2,
};

enum {
    BFUNK_NO_HANDLER = -4,
    BFUNK_NO_HOST = -5,
    BFUNK_TOO_BIG = -6,
    BFUNK_PENDING = -10,
};

struct bFunkPacketHeader {
    uint16_t TotalSize;
    uint8_t Type;
    uint8_t FunctionNum;
    uint32_t DestServer;
    uint32_t SourceServer;
    uint16_t PacketID;
    uint16_t Checksum;
    uint32_t ReturnBufferAddress;
    uint32_t ReturnCodeAddress;
    int16_t ReturnCode;
    int16_t MaxReturnSize;

    static uint16_t CalculateChecksum(const void *data, int size);
};

static_assert(sizeof(bFunkPacketHeader) == 28);
static_assert(offsetof(bFunkPacketHeader, DestServer) == 4);
static_assert(offsetof(bFunkPacketHeader, PacketID) == 12);
static_assert(offsetof(bFunkPacketHeader, ReturnBufferAddress) == 16);
static_assert(offsetof(bFunkPacketHeader, ReturnCode) == 24);

struct bFunkPacket {
    bFunkPacketHeader Header;
    uint8_t Data[BFUNK_MAX_DATA_SIZE];
};

static_assert(sizeof(bFunkPacket) == 2044);

// Describes a platform server to the host. The ring address is only
// information for the host: nothing here lets a peer write to it, packets
// reach the ring through bFunkServerPlatform::ReceivePacket.
struct bFunkVantrelAddServerPacket {
    uint32_t pReceivePackets;
    int32_t MaxReceivePackets;
    char Name[128];
};

static_assert(sizeof(bFunkVantrelAddServerPacket) == 136);

typedef void (*bFunkASyncHandler)(const void *data, int size);
typedef int (*bFunkSyncHandler)(const void *data, int size, void *returnBuffer);
typedef bool (*bSendPacketFunc)(bFunkPacketHeader *header, const void *data, int size);
typedef void (*bServiceMonitorFunc)();

extern float bVantrelVersion;
extern bSendPacketFunc SendPacketFunction;
extern bServiceMonitorFunc ServiceMonitorFunction;

class bFunkServer : public bTNode<bFunkServer> {
public:
    explicit bFunkServer(const char *name);
    virtual ~bFunkServer();
    bFunkServer(const bFunkServer &) = delete;
    bFunkServer &operator=(const bFunkServer &) = delete;

    unsigned int GetNameHash() const { return NameHash; }
    const char *GetName() const { return Name; }
    void AddASync(int n, bFunkASyncHandler handler);
    void AddSync(int n, bFunkSyncHandler handler);
    void Remove(int n);

    // Checks the packet before acting on it; false when it was refused.
    bool ProcessPacket(const bFunkPacket *packet);

    virtual bool CanDeliverPacket(unsigned int hash);
    virtual bool DeliverPacket(const bFunkPacket *packet);
    virtual int Service();

protected:
    bool DeliverLocally(const bFunkPacket *packet);

    unsigned int NameHash;
    char Name[64];
    uint8_t FunctionTypes[BFUNK_MAX_FUNCTIONS];
    union Handler {
        bFunkASyncHandler ASync;
        bFunkSyncHandler Sync;
    } FunctionTable[BFUNK_MAX_FUNCTIONS];
};

// A server whose packets arrive in a ring that the host link fills.
class bFunkServerPlatform : public bFunkServer {
public:
    bFunkServerPlatform(const char *name, int maxReceivePackets);
    ~bFunkServerPlatform() override;

    // The transport's way in: the packet is checked and copied into the next
    // free slot. False when it is malformed or the ring is full.
    bool ReceivePacket(const void *bytes, int size);

    bool DeliverPacket(const bFunkPacket *packet) override;
    int Service() override;

private:
    int MaxReceivePackets;
    int NextReceivePacketNum;
    int NextWritePacketNum;
    bool ProcessingPacket;
    bFunkPacket *pReceivePackets;
};

extern bTList<bFunkServer> bFunkServerList;

bFunkServer *bFunkFindServer(unsigned int hash);
void bFunkService();

bool bFunkCallASync(const char *server, int function, const void *data, int size);
int bFunkCallSync(const char *server, int function, const void *data, int size, void *returnBuffer,
                  int maxReturn);
bool bSendPacket(bFunkPacketHeader *header, const void *data, int size);
bool bSendPacketDTLT10000(bFunkPacketHeader *header, const void *data, int size);
void bSetupMonitorFunctionHooks(bSendPacketFunc send, bServiceMonitorFunc service);
void bMonitorService();
void bRefreshTweaker();

// Checks that a packet of size bytes is whole: header, sizes, type and
// function number. Returns null when it is, else what is wrong.
const char *bFunkCheckPacket(const void *bytes, int size);

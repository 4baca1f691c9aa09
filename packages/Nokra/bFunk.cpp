/*
 * Routes function calls, as packets, between named servers in this program and the host. Outgoing
 * calls build a header and leave through bSendPacket; incoming bytes enter a platform server's
 * ring through ReceivePacket and are run by its Service, which hands each packet to ProcessPacket.
 * That method runs a handler, answers a synchronous call with a reply packet, or completes a
 * waiting call recorded in gPendingCalls. Servers find each other by name hash in bFunkServerList,
 * and bVantrelVersion must be above zero before calls go out or platform servers deliver.
 */
#include "Nokra/bFunk.hpp"

#include "Nokra/bMutex.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "ovurcore/system/Print.hpp"

#include <cstdio>
#include <cstring>

float bVantrelVersion = 0.0f;
bSendPacketFunc SendPacketFunction = nullptr;
bServiceMonitorFunc ServiceMonitorFunction = nullptr;
bTList<bFunkServer> bFunkServerList;

namespace {

// Synchronous calls waiting for their reply. The token sent in place of the
// reply addresses picks the record; the record says where the data may go.
struct PendingCall {
    // Set by NewPendingCall and cleared by bFunkCallSync once the result has been read.
    bool inUse;
    uint32_t token;
    void *buffer;
    int maxReturn;
    // Holds BFUNK_PENDING until ProcessPacket stores the reply's code; bFunkCallSync loops on that
    // value.
    int returnCode;
};

constexpr int kMaxPendingCalls = 8;
PendingCall gPendingCalls[kMaxPendingCalls];
uint32_t gNextTokenSerial = 1;

// Claims a free record, or returns null when all are taken. The token's low byte is the record's
// index plus one and the upper 24 bits are a serial number, so a reused record gets a different
// token: serial 1 in record 0 gives 0x101, serial 2 in the same record 0x201.
PendingCall *NewPendingCall(void *buffer, int maxReturn) {
    for (int i = 0; i < kMaxPendingCalls; ++i) {
        PendingCall &call = gPendingCalls[i];
        if (!call.inUse) {
            call.inUse = true;
            call.token = ((gNextTokenSerial++ & 0xFFFFFF) << 8) | uint32_t(i + 1);
            call.buffer = buffer;
            call.maxReturn = maxReturn;
            call.returnCode = BFUNK_PENDING;
            return &call;
        }
    }
    return nullptr;
}

// A low byte of 0 wraps to a huge unsigned index and is rejected by the same range test as one
// that is too large. The whole token must then match, so a late reply to a finished call finds
// nothing.
PendingCall *FindPendingCall(uint32_t token) {
    uint32_t index = (token & 0xFF) - 1;
    if (token == 0 || index >= uint32_t(kMaxPendingCalls))
        return nullptr;
    PendingCall &call = gPendingCalls[index];
    return call.inUse && call.token == token ? &call : nullptr;
}

void RefusePacket(const char *server, const char *problem) {
    bReleasePrintf("bFunk: packet for %s refused: %s\n", server, problem);
}

} // namespace

// Adds up the data bytes and keeps the low 16 bits: 300 bytes of 0xFF sum to 76500, which is
// stored as 10964.
uint16_t bFunkPacketHeader::CalculateChecksum(const void *data, int size) {
    if (size < 1 || !data)
        return 0;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint32_t sum = 0;
    for (int i = 0; i < size; ++i)
        sum += bytes[i];
    return uint16_t(sum);
}

const char *bFunkCheckPacket(const void *bytes, int size) {
    if (!bytes || size < BFUNK_HEADER_SIZE)
        return "shorter than a packet header";
    bFunkPacketHeader header;
    // Copied out because the bytes may lie at any address, while the header's fields need
    // alignment.
    memcpy(&header, bytes, sizeof(header));
    if (header.TotalSize < BFUNK_HEADER_SIZE || header.TotalSize > BFUNK_MAX_PACKET_SIZE)
        return "total size out of range";
    if (header.TotalSize > size)
        return "truncated";
    if (header.Type > BFUNK_TYPE_REPLY)
        return "unknown packet type";
    if (header.FunctionNum >= BFUNK_MAX_FUNCTIONS)
        return "function number out of range";
    // MaxReturnSize is signed and matters just for synchronous calls, where ProcessPacket uses it
    // as the upper limit for the handler's result.
    if (header.Type == BFUNK_TYPE_SYNC &&
        (header.MaxReturnSize < 0 || header.MaxReturnSize > BFUNK_MAX_DATA_SIZE))
        return "return size out of range";
    // A positive return code is also the number of data bytes, so a reply with code 10 needs a
    // TotalSize of at least 38. Negative codes pass because they carry no data.
    if (header.Type == BFUNK_TYPE_REPLY && header.ReturnCode > header.TotalSize - BFUNK_HEADER_SIZE)
        return "reply shorter than its return code";
    return nullptr;
}

// The hash is taken from the full name, while Name keeps at most 63 characters of it. Joining
// bFunkServerList makes the server reachable through bFunkFindServer.
bFunkServer::bFunkServer(const char *name)
    : NameHash(bStringHash(name ? name : "")), Name{}, FunctionTypes{} {
    if (name)
        snprintf(Name, sizeof(Name), "%s", name);
    for (Handler &h : FunctionTable)
        h.ASync = nullptr;
    bFunkServerList.AddTail(this);
}

bFunkServer::~bFunkServer() {
    bFunkServerList.Remove(this);
}

void bFunkServer::AddASync(int n, bFunkASyncHandler handler) {
    if (n < 0 || n >= BFUNK_MAX_FUNCTIONS)
        return;
    // The type selects which union member ProcessPacket calls, so it has to change together with
    // the pointer.
    FunctionTypes[n] = 0;
    FunctionTable[n].ASync = handler;
}

void bFunkServer::AddSync(int n, bFunkSyncHandler handler) {
    if (n < 0 || n >= BFUNK_MAX_FUNCTIONS)
        return;
    FunctionTypes[n] = 1;
    FunctionTable[n].Sync = handler;
}

void bFunkServer::Remove(int n) {
    if (n < 0 || n >= BFUNK_MAX_FUNCTIONS)
        return;
    FunctionTypes[n] = 0;
    FunctionTable[n].ASync = nullptr;
}

// Runs a call or completes a waiting one. The size passed to the check is that of a full
// bFunkPacket, so the argument must point to storage that large even when TotalSize is smaller.
// Returns true for a call without a handler too, since false is kept for refused packets.
bool bFunkServer::ProcessPacket(const bFunkPacket *packet) {
    const char *problem = bFunkCheckPacket(packet, BFUNK_MAX_PACKET_SIZE);
    if (problem) {
        RefusePacket(Name, problem);
        return false;
    }
    const bFunkPacketHeader &call = packet->Header;
    // Within the tables, because bFunkCheckPacket has already bounded the function number.
    int n = call.FunctionNum;
    int size = call.TotalSize - BFUNK_HEADER_SIZE;
    bool isSync = FunctionTypes[n] == 1;
    bool hasHandler = FunctionTable[n].ASync != nullptr;

    if (call.Type == BFUNK_TYPE_ASYNC) {
        if (hasHandler && isSync) {
            // A reply buffer is owed to the handler even when nobody reads it.
            uint8_t scratch[BFUNK_MAX_DATA_SIZE];
            FunctionTable[n].Sync(packet->Data, size, scratch);
        } else if (hasHandler) {
            FunctionTable[n].ASync(packet->Data, size);
        }
        return true;
    }

    if (call.Type == BFUNK_TYPE_SYNC) {
        bFunkPacket reply;
        int result = BFUNK_NO_HANDLER;
        if (hasHandler && isSync) {
            // The handler writes directly into the reply and is not told the capacity, so it must
            // keep to BFUNK_MAX_DATA_SIZE bytes. Its result is the number of bytes written, or a
            // negative code.
            result = FunctionTable[n].Sync(packet->Data, size, reply.Data);
            // A handler may not claim more than the caller can take.
            if (result > call.MaxReturnSize)
                result = BFUNK_TOO_BIG;
            // ReturnCode has 16 bits: without the clamp, -40000 would arrive as 25536 and look
            // like a data size.
            if (result < -32768)
                result = -32768;
        } else if (hasHandler) {
            // An asynchronous handler has no result, so the caller is told 0, meaning success
            // without data.
            FunctionTable[n].ASync(packet->Data, size);
            result = 0;
        }
        reply.Header = bFunkPacketHeader{};
        reply.Header.Type = BFUNK_TYPE_REPLY;
        reply.Header.FunctionNum = call.FunctionNum;
        reply.Header.DestServer = call.SourceServer;
        reply.Header.SourceServer = call.DestServer;
        // The caller's token goes back unchanged; FindPendingCall on the other side needs it to
        // find the record.
        reply.Header.ReturnBufferAddress = call.ReturnBufferAddress;
        reply.Header.ReturnCodeAddress = call.ReturnCodeAddress;
        reply.Header.MaxReturnSize = call.MaxReturnSize;
        reply.Header.ReturnCode = int16_t(result);
        // Only a positive result adds data: 10 gives a TotalSize of 38, an error code gives the
        // bare 28.
        reply.Header.TotalSize = uint16_t(BFUNK_HEADER_SIZE + (result > 0 ? result : 0));
        // Virtual, so a plain server can answer only servers in this program, while a platform
        // server can also send to the host.
        DeliverPacket(&reply);
        return true;
    }

    // A reply: only a call that is waiting, and only into its own buffer.
    PendingCall *pending = FindPendingCall(call.ReturnCodeAddress);
    // bFunkCallSync puts the same token in both address fields, so a reply in which they differ
    // does not belong to one of its calls.
    if (!pending || call.ReturnBufferAddress != call.ReturnCodeAddress) {
        RefusePacket(Name, "reply to no waiting call");
        return false;
    }
    int code = call.ReturnCode;
    if (code > 0) {
        if (code > pending->maxReturn || !pending->buffer) {
            RefusePacket(Name, "reply larger than the return buffer");
            code = BFUNK_TOO_BIG;
        } else {
            memcpy(pending->buffer, packet->Data, size_t(code));
        }
    }
    // A peer's code equal to BFUNK_PENDING would leave the caller waiting, so it is turned into
    // BFUNK_NO_HOST.
    pending->returnCode = code == BFUNK_PENDING ? BFUNK_NO_HOST : code;
    return true;
}

bool bFunkServer::CanDeliverPacket(unsigned int hash) {
    return hash == NameHash || bFunkFindServer(hash) != nullptr;
}

// Runs the destination's ProcessPacket before returning. True means that the server was found, not
// that it accepted the packet.
bool bFunkServer::DeliverLocally(const bFunkPacket *packet) {
    unsigned int dest = packet->Header.DestServer;
    if (dest == NameHash) {
        ProcessPacket(packet);
        return true;
    }
    bFunkServer *server = bFunkFindServer(dest);
    if (!server)
        return false;
    server->ProcessPacket(packet);
    return true;
}

bool bFunkServer::DeliverPacket(const bFunkPacket *packet) {
    return DeliverLocally(packet);
}

int bFunkServer::Service() {
    return 0;
}

// The ring has at least one slot, since its size is used as a divisor. A TotalSize of zero marks a
// slot as free, so it has to be set here before ReceivePacket or Service looks at the ring.
bFunkServerPlatform::bFunkServerPlatform(const char *name, int maxReceivePackets)
    : bFunkServer(name), MaxReceivePackets(maxReceivePackets < 1 ? 1 : maxReceivePackets),
      NextReceivePacketNum(0), NextWritePacketNum(0), ProcessingPacket(false),
      pReceivePackets(new bFunkPacket[size_t(MaxReceivePackets)]) {
    for (int i = 0; i < MaxReceivePackets; ++i)
        pReceivePackets[i].Header.TotalSize = 0;
}

bFunkServerPlatform::~bFunkServerPlatform() {
    // Sends the name with its terminating zero; without a host this does nothing.
    bFunkCallASync("VANTREL", 21, Name, int(strlen(Name)) + 1);
    delete[] pReceivePackets;
}

// The write index is a plain member changed only here, so calls for one server must not overlap.
bool bFunkServerPlatform::ReceivePacket(const void *bytes, int size) {
    const char *problem = bFunkCheckPacket(bytes, size);
    if (problem) {
        RefusePacket(Name, problem);
        return false;
    }
    uint16_t total;
    memcpy(&total, bytes, sizeof(total));
    bFunkPacket &slot = pReceivePackets[NextWritePacketNum % MaxReceivePackets];
    // Pairs with the release store in Service: once zero is seen here, the handler has finished
    // with the slot's data.
    if (__atomic_load_n(&slot.Header.TotalSize, __ATOMIC_ACQUIRE) != 0)
        return false; // ring full
    // The size goes in last: a non-zero size marks the slot as filled.
    memcpy(reinterpret_cast<uint8_t *>(&slot) + 2, static_cast<const uint8_t *>(bytes) + 2,
           size_t(total) - 2);
    // Publishes the slot, so that Service sees the copied bytes whenever it sees the size.
    __atomic_store_n(&slot.Header.TotalSize, total, __ATOMIC_RELEASE);
    NextWritePacketNum = (NextWritePacketNum + 1) % MaxReceivePackets;
    return true;
}

bool bFunkServerPlatform::DeliverPacket(const bFunkPacket *packet) {
    if (!(bVantrelVersion > 0.0f))
        return false;
    if (DeliverLocally(packet))
        return true;
    // bSendPacketDTLT10000 fills in the source, checksum and packet number, so it gets a copy and
    // the caller's packet stays unchanged.
    bFunkPacketHeader header = packet->Header;
    int size = header.TotalSize - BFUNK_HEADER_SIZE;
    if (size < 0 || size > BFUNK_MAX_DATA_SIZE)
        return true;
    bSendPacket(&header, packet->Data, size);
    return true;
}

// Handles packets until it meets a free slot and returns how many it ran. A handler that gets back
// here, for instance by way of bMonitorService, receives 0 instead of starting a nested pass.
int bFunkServerPlatform::Service() {
    if (ProcessingPacket)
        return 0;
    int processed = 0;
    int slotNum = NextReceivePacketNum % MaxReceivePackets;
    for (;;) {
        bFunkPacket &slot = pReceivePackets[slotNum];
        if (__atomic_load_n(&slot.Header.TotalSize, __ATOMIC_ACQUIRE) == 0)
            break;
        ProcessingPacket = true;
        NextReceivePacketNum = (NextReceivePacketNum + 1) % MaxReceivePackets;
        ProcessPacket(&slot);
        // Freed only after the handler returns, because the handler reads its data directly from
        // the slot.
        __atomic_store_n(&slot.Header.TotalSize, uint16_t(0), __ATOMIC_RELEASE);
        ProcessingPacket = false;
        processed++;
        slotNum = NextReceivePacketNum;
    }
    return processed;
}

bFunkServer *bFunkFindServer(unsigned int hash) {
    for (bFunkServer *server : bFunkServerList) {
        if (server->GetNameHash() == hash)
            return server;
    }
    return nullptr;
}

void bFunkService() {
    for (bFunkServer *server : bFunkServerList)
        server->Service();
}

// With no host the call is dropped but still reports true if the size fits, so callers need not
// treat a missing host as an error.
bool bFunkCallASync(const char *server, int function, const void *data, int size) {
    if (!(bVantrelVersion > 0.0f) || size > BFUNK_MAX_DATA_SIZE)
        return size <= BFUNK_MAX_DATA_SIZE;
    if (!server || size < 0 || (size > 0 && !data) || function < 0 || function >= BFUNK_MAX_FUNCTIONS)
        return false;
    bFunkPacketHeader header{};
    header.TotalSize = uint16_t(size + BFUNK_HEADER_SIZE);
    header.Type = BFUNK_TYPE_ASYNC;
    header.FunctionNum = uint8_t(function);
    header.DestServer = bStringHash(server);
    bMonitorService();
    return bSendPacket(&header, data, size);
}

// Sends a call and services the link until its reply is in. Returns the reply's code, which when
// positive is the number of bytes placed in returnBuffer, or a negative BFUNK code.
int bFunkCallSync(const char *server, int function, const void *data, int size, void *returnBuffer,
                  int maxReturn) {
    if (!(bVantrelVersion > 0.0f))
        return BFUNK_NO_HOST;
    if (size > BFUNK_MAX_DATA_SIZE || maxReturn > BFUNK_MAX_DATA_SIZE || size < 0 || maxReturn < 0 ||
        (size > 0 && !data) || (maxReturn > 0 && !returnBuffer))
        return BFUNK_TOO_BIG;
    if (!server || function < 0 || function >= BFUNK_MAX_FUNCTIONS)
        return BFUNK_NO_HANDLER;
    // At most eight calls can wait at once; a further one gets BFUNK_TOO_BIG.
    PendingCall *pending = NewPendingCall(returnBuffer, maxReturn);
    if (!pending)
        return BFUNK_TOO_BIG;
    bFunkPacketHeader header{};
    header.TotalSize = uint16_t(size + BFUNK_HEADER_SIZE);
    header.Type = BFUNK_TYPE_SYNC;
    header.FunctionNum = uint8_t(function);
    header.DestServer = bStringHash(server);
    header.ReturnBufferAddress = pending->token;
    header.ReturnCodeAddress = pending->token;
    header.MaxReturnSize = int16_t(maxReturn);
    int code = BFUNK_NO_HOST;
    if (bSendPacket(&header, data, size)) {
        // Nothing can answer without a way to hear the host.
        while (pending->returnCode == BFUNK_PENDING && ServiceMonitorFunction && bVantrelVersion > 0.0f)
            bMonitorService();
        // Still pending here means that the service hook is absent or the host went away during
        // the wait.
        code = pending->returnCode == BFUNK_PENDING ? BFUNK_NO_HOST : pending->returnCode;
    }
    // Released last, after the code has been read, because a free record may be claimed again.
    pending->inUse = false;
    return code;
}

// An installed hook takes precedence; the text link is used only without one.
bool bSendPacket(bFunkPacketHeader *header, const void *data, int size) {
    if (SendPacketFunction)
        return SendPacketFunction(header, data, size);
    if (bSonyToolConnected)
        return bSendPacketDTLT10000(header, data, size);
    return false;
}

bool bSendPacketDTLT10000(bFunkPacketHeader *header, const void *data, int size) {
    if (!header || size < 0 || size > BFUNK_MAX_DATA_SIZE || (size > 0 && !data))
        return false;
    static bMutex mutex;
    static bool created = [] {
        mutex.Create();
        return true;
    }();
    (void)created;
    static uint16_t packetCounter = 0;

    // The lock covers the counter and all the printing, so lines of two packets do not mix.
    mutex.Lock();
    header->SourceServer = BFUNK_SONY_TOOL_SOURCE;
    header->Checksum = bFunkPacketHeader::CalculateChecksum(data, size);
    header->PacketID = packetCounter++;
    uint8_t bytes[BFUNK_MAX_PACKET_SIZE];
    memcpy(bytes, header, BFUNK_HEADER_SIZE);
    if (size > 0)
        memcpy(bytes + BFUNK_HEADER_SIZE, data, size_t(size));
    int total = BFUNK_HEADER_SIZE + size;
    static const char hex[] = "0123456789ABCDEF";
    // Each line carries up to 93 bytes as hex after the packet offset of its first byte. A full
    // 2044-byte packet takes 22 lines, the second beginning BFUNK:005D and the last holding 91
    // bytes.
    for (int offset = 0; offset < total; offset += 93) {
        char line[6 + 4 + 2 * 93 + 2];
        int n = snprintf(line, sizeof(line), "BFUNK:%04X", unsigned(offset));
        for (int i = offset; i < total && i < offset + 93; ++i) {
            line[n++] = hex[bytes[i] >> 4];
            line[n++] = hex[bytes[i] & 15];
        }
        line[n++] = '\n';
        line[n] = 0;
        PRINT_debuggerfunc(PRINT_ALL, line);
    }
    mutex.Unlock();
    return true;
}

// Passing null removes a hook. Without a service hook, bFunkCallSync does not wait for a reply.
void bSetupMonitorFunctionHooks(bSendPacketFunc send, bServiceMonitorFunc service) {
    SendPacketFunction = send;
    ServiceMonitorFunction = service;
}

void bMonitorService() {
    if (ServiceMonitorFunction)
        ServiceMonitorFunction();
}

void bRefreshTweaker() {
    bFunkCallASync("VANTREL", 40, nullptr, 0);
}

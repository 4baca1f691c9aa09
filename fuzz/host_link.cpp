// The host-link packet receiver over arbitrary bytes: the input is a
// stream of packets, each a 16-bit length and that many bytes, handed to a
// platform server's ring as the transport would. Handlers, replies and
// routing to another server must read only what each packet holds, and a
// reply may reach only a call that waits for one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Nokra/bFunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

volatile uint32_t gSink;

void Read(const void *data, int size) {
    Check(size >= 0 && size <= BFUNK_MAX_DATA_SIZE);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t sum = 0;
    for (int i = 0; i < size; ++i)
        sum += p[i];
    gSink = sum;
}

void Async(const void *data, int size) {
    Read(data, size);
}

// Answers with as many bytes as the first data byte asks, up to the whole buffer.
int Sync(const void *data, int size, void *returnBuffer) {
    Read(data, size);
    int n = size > 0 ? static_cast<const uint8_t *>(data)[0] * 8 : 0;
    if (n > BFUNK_MAX_DATA_SIZE)
        n = BFUNK_MAX_DATA_SIZE;
    std::memset(returnBuffer, 0x5A, static_cast<size_t>(n));
    return size > 1 && static_cast<const uint8_t *>(data)[1] == 0xFF ? -70000 : n;
}

bool Send(bFunkPacketHeader *header, const void *data, int size) {
    Check(header && size >= 0 && size <= BFUNK_MAX_DATA_SIZE);
    Read(data, size);
    return true;
}

struct Servers {
    bFunkServerPlatform game{"GAME", 4};
    bFunkServer other{"OTHER"};
    Servers() {
        game.AddASync(1, Async);
        game.AddSync(2, Sync);
        game.AddSync(3, Sync);
        other.AddASync(1, Async);
        other.AddSync(2, Sync);
    }
};

Servers &TheServers() {
    static Servers *s = new Servers;
    return *s;
}

int Quiet(int, const char *) {
    return 1; // refusals are expected: no message flood
}

const uint8_t *gAt;
const uint8_t *gEnd;

// One packet of the input into the ring, then the ring is served; without
// input the link goes quiet, which ends a waiting call.
void FeedOne() {
    if (gEnd - gAt < 2) {
        bVantrelVersion = 0.0f;
        return;
    }
    int length = gAt[0] | (gAt[1] << 8);
    gAt += 2;
    int have = static_cast<int>(gEnd - gAt);
    if (length > have)
        length = have;
    // An exact copy, so that a read past the packet is caught.
    std::vector<uint8_t> packet(gAt, gAt + length);
    gAt += length;
    TheServers().game.ReceivePacket(packet.data(), length);
    bFunkService();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(Quiet);
    TheServers();
    gAt = data;
    gEnd = data + size;
    bVantrelVersion = 1.0f;
    bSetupMonitorFunctionHooks(Send, FeedOne);
    // A call waiting for its reply takes packets until the reply comes or
    // the input ends.
    uint8_t reply[64];
    if (size > 0 && data[0] & 1) {
        int code = bFunkCallSync("HOST", 5, "ask", 4, reply, sizeof(reply));
        Check(code <= static_cast<int>(sizeof(reply)));
    }
    while (gAt < gEnd && bVantrelVersion > 0.0f)
        FeedOne();
    bFunkService();
    bSetupMonitorFunctionHooks(nullptr, nullptr);
    bVantrelVersion = 0.0f;
    return 0;
}

namespace {

std::vector<uint8_t> Packet(uint8_t type, uint8_t function, const char *dest, std::vector<uint8_t> body,
                            int16_t maxReturn = 64, int16_t returnCode = 0, uint32_t token = 0) {
    bFunkPacketHeader h{};
    h.TotalSize = static_cast<uint16_t>(BFUNK_HEADER_SIZE + body.size());
    h.Type = type;
    h.FunctionNum = function;
    h.DestServer = bStringHash(dest);
    h.SourceServer = bStringHash("HOST");
    h.MaxReturnSize = maxReturn;
    h.ReturnCode = returnCode;
    h.ReturnBufferAddress = h.ReturnCodeAddress = token;
    std::vector<uint8_t> out(2 + sizeof(h));
    out[0] = static_cast<uint8_t>(h.TotalSize);
    out[1] = static_cast<uint8_t>(h.TotalSize >> 8);
    std::memcpy(out.data() + 2, &h, sizeof(h));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> s = {0};
    for (auto p :
         {Packet(BFUNK_TYPE_ASYNC, 1, "GAME", {1, 2, 3}), Packet(BFUNK_TYPE_SYNC, 2, "GAME", {4, 0}),
          Packet(BFUNK_TYPE_SYNC, 2, "OTHER", {200, 0}, 16), Packet(BFUNK_TYPE_ASYNC, 1, "OTHER", {})})
        s.insert(s.end(), p.begin(), p.end());
    add(s.data(), s.size());
    // A waiting call and its reply (to the first call's token).
    std::vector<uint8_t> r = {1};
    auto reply = Packet(BFUNK_TYPE_REPLY, 5, "GAME", std::vector<uint8_t>(8, 7), 0, 8, 0x101);
    r.insert(r.end(), reply.begin(), reply.end());
    add(r.data(), r.size());
}

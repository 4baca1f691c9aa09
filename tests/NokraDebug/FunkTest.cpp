/*
 * Exercises calls between named servers without a real host link. A call goes out through the hook
 * CaptureSend, which records the packet in gSent and, when gHost is set, runs it on a
 * LoopbackHost; the reply enters the receive ring of a bFunkServerPlatform and is delivered when
 * the service hook drains it. A nonzero bVantrelVersion makes the code behave as connected, and
 * zero means no host. Hooks and flags are shared by the process, so the fixture resets them around
 * a test, and servers are local to the test that uses them.
 */
#include "Nokra/bFunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bStringHash.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds copies of header and payload, since the buffers passed to the hook belong to the caller
// and need not outlast the call.
struct SentPacket {
    bFunkPacketHeader header;
    std::vector<uint8_t> data;
};

std::vector<SentPacket> gSent;
int gServiceCalls = 0;
bool gSendResult = true;
bFunkServer *gHost = nullptr; // answers calls that reach the host

bool CaptureSend(bFunkPacketHeader *header, const void *data, int size) {
    SentPacket p{*header, {}};
    if (size > 0)
        p.data.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    gSent.push_back(p);
    // The host answers inside the send, so the reply is waiting in the ring before the caller
    // starts to service it. gSent is filled first, so the call is on record whatever the handler
    // does.
    if (gHost) {
        bFunkPacket packet;
        packet.Header = *header;
        if (size > 0)
            memcpy(packet.Data, data, size_t(size));
        gHost->ProcessPacket(&packet);
    }
    return gSendResult;
}

void CountService() {
    gServiceCalls++;
    // Draining the ring here is what lets a waiting synchronous call see its reply.
    bFunkService();
}

// The far end of the loopback: replies go back through the platform
// server's receive ring, as the host link would put them there.
class LoopbackHost : public bFunkServer {
public:
    LoopbackHost(bFunkServerPlatform *ring) : bFunkServer("VANTREL"), mRing(ring) {}
    ~LoopbackHost() override {
        // Clears the global so that a send after this host has gone, such as the ring's farewell
        // packet, is recorded and not passed to a dead object.
        if (gHost == this)
            gHost = nullptr;
    }
    bool DeliverPacket(const bFunkPacket *packet) override {
        // Stored before any forging, so the tests can inspect the header the server itself built.
        replies.push_back(packet->Header);
        if (forgeReturnCode)
            const_cast<bFunkPacket *>(packet)->Header.ReturnCode = int16_t(forgeReturnCode);
        if (forgeAddress)
            const_cast<bFunkPacket *>(packet)->Header.ReturnCodeAddress = forgeAddress;
        // The total grows with the forged code, 28 + 100 = 128, so the packet agrees with itself
        // and the claim is judged against the caller's limit.
        if (forgeReturnCode > 0)
            const_cast<bFunkPacket *>(packet)->Header.TotalSize = uint16_t(28 + forgeReturnCode);
        return mRing->ReceivePacket(packet, packet->Header.TotalSize);
    }
    std::vector<bFunkPacketHeader> replies;
    int forgeReturnCode = 0;
    uint32_t forgeAddress = 0;

private:
    bFunkServerPlatform *mRing;
};

// A handler writes its answer to returnBuffer and returns the number of bytes, which becomes the
// result of the call.
int VersionHandler(const void *, int, void *returnBuffer) {
    float version = 2.5f;
    memcpy(returnBuffer, &version, 4);
    return 4;
}

int EchoHandler(const void *data, int size, void *returnBuffer) {
    memcpy(returnBuffer, data, size_t(size));
    return size;
}

int GreedyHandler(const void *, int, void *returnBuffer) {
    memset(returnBuffer, 0x77, 100);
    return 100;
}

std::vector<int> gAsyncSizes;
void AsyncHandler(const void *, int size) {
    gAsyncSizes.push_back(size);
}

class Funk : public ::testing::Test {
protected:
    void SetUp() override {
        gSent.clear();
        gAsyncSizes.clear();
        gServiceCalls = 0;
        gSendResult = true;
        gHost = nullptr;
        bVantrelVersion = 0.0f;
        bSonyToolConnected = 0;
        // With a host, allocations would be traced to it: only the calls
        // under test are sent.
        savedTracing = bMemoryTracing;
        bMemoryTracing = 0;
        bSetupMonitorFunctionHooks(CaptureSend, CountService);
    }
    void TearDown() override {
        gHost = nullptr;
        bSetupMonitorFunctionHooks(nullptr, nullptr);
        bVantrelVersion = 0.0f;
        bSonyToolConnected = 0;
        bMemoryTracing = savedTracing;
    }
    int savedTracing = 0;
};

TEST_F(Funk, ChecksumKnownAnswers) {
    std::vector<uint8_t> ff(300, 0xFF);
    // A byte sum kept to 16 bits: 300 * 255 = 76500, less 65536 leaves 10964. Zero and negative
    // sizes sum nothing.
    EXPECT_EQ(bFunkPacketHeader::CalculateChecksum(ff.data(), 300), 10964);
    EXPECT_EQ(bFunkPacketHeader::CalculateChecksum(ff.data(), 0), 0);
    EXPECT_EQ(bFunkPacketHeader::CalculateChecksum(ff.data(), -3), 0);
}

TEST_F(Funk, WithoutAHostNothingIsSent) {
    std::vector<uint8_t> data(2017, 1);
    EXPECT_TRUE(bFunkCallASync("VANTREL", 6, data.data(), 2016));
    // The size limit holds even with no host: 2016 bytes report success although nothing is sent,
    // 2017 fail.
    EXPECT_FALSE(bFunkCallASync("VANTREL", 6, data.data(), 2017));
    char reply[8];
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, reply, 4), BFUNK_NO_HOST);
    bRefreshTweaker();
    EXPECT_TRUE(gSent.empty());
    EXPECT_EQ(gServiceCalls, 0);
}

TEST_F(Funk, SizesAreCheckedWhenConnected) {
    bVantrelVersion = 1.0f;
    // One byte over the 2016-byte payload limit, which holds for arguments and for replies.
    // Function 128 is already out of range, and a null pointer with a nonzero size is refused.
    // These checks come before sending, so gSent stays empty.
    std::vector<uint8_t> data(2017, 1);
    char reply[4];
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, data.data(), 2017), BFUNK_TOO_BIG);
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, data.data(), 2017, reply, 4), BFUNK_TOO_BIG);
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, data.data(), -1, reply, 4), BFUNK_TOO_BIG);
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, nullptr, 4), BFUNK_TOO_BIG);
    EXPECT_EQ(bFunkCallSync("VANTREL", 128, nullptr, 0, reply, 4), BFUNK_NO_HANDLER);
    EXPECT_FALSE(bFunkCallASync("VANTREL", 6, data.data(), 2017));
    EXPECT_FALSE(bFunkCallASync("VANTREL", 200, data.data(), 4));
    EXPECT_FALSE(bFunkCallASync("VANTREL", 6, nullptr, 4));
    EXPECT_TRUE(gSent.empty());
}

TEST_F(Funk, AsyncCallHeader) {
    bVantrelVersion = 1.0f;
    const char text[] = "hello";
    EXPECT_TRUE(bFunkCallASync("VANTREL", 6, text, 6));
    ASSERT_EQ(gSent.size(), 1u);
    const bFunkPacketHeader &h = gSent[0].header;
    // 28 header bytes plus 6 of payload, the terminator included.
    EXPECT_EQ(h.TotalSize, 34);
    EXPECT_EQ(h.Type, BFUNK_TYPE_ASYNC);
    EXPECT_EQ(h.FunctionNum, 6);
    EXPECT_EQ(h.DestServer, bStringHash("VANTREL"));
    EXPECT_EQ(h.SourceServer, 0u);
    EXPECT_EQ(h.ReturnBufferAddress, 0u);
    EXPECT_EQ(h.ReturnCodeAddress, 0u);
    EXPECT_EQ(h.MaxReturnSize, 0);
    EXPECT_EQ(std::string(gSent[0].data.begin(), gSent[0].data.end() - 1), "hello");
    EXPECT_EQ(gServiceCalls, 1);

    gSent.clear();
    bRefreshTweaker();
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].header.FunctionNum, 40);
    EXPECT_EQ(gSent[0].header.TotalSize, 28);
}

TEST_F(Funk, SyncCallRoundTripThroughTheLoopback) {
    bVantrelVersion = 1.0f;
    bFunkServerPlatform ring("MONITOR", 4);
    // Declared after the ring, so it is destroyed first and its pointer to the ring stays valid
    // for its whole life.
    LoopbackHost host(&ring);
    host.AddSync(82, VersionHandler);
    host.AddSync(3, EchoHandler);
    gHost = &host;

    float version = 0.0f;
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, &version, 4), 4);
    EXPECT_EQ(version, 2.5f);
    ASSERT_EQ(gSent.size(), 1u);
    // A reference into gSent. The next call appends to the vector and may move its elements, so it
    // must not be used past that point.
    const bFunkPacketHeader &call = gSent[0].header;
    EXPECT_EQ(call.Type, BFUNK_TYPE_SYNC);
    EXPECT_EQ(call.MaxReturnSize, 4);
    // A token, not an address of this program, travels in the call.
    EXPECT_NE(call.ReturnCodeAddress, 0u);
    EXPECT_EQ(call.ReturnBufferAddress, call.ReturnCodeAddress);
    EXPECT_NE(uint64_t(call.ReturnBufferAddress), uint64_t(reinterpret_cast<uintptr_t>(&version)));

    char echo[16] = {};
    EXPECT_EQ(bFunkCallSync("VANTREL", 3, "abc", 4, echo, sizeof(echo)), 4);
    EXPECT_STREQ(echo, "abc");
    // A function without a handler is answered with -4.
    EXPECT_EQ(bFunkCallSync("VANTREL", 9, nullptr, 0, echo, 4), BFUNK_NO_HANDLER);
    ASSERT_EQ(host.replies.size(), 3u);
    EXPECT_EQ(host.replies[2].ReturnCode, BFUNK_NO_HANDLER);
    EXPECT_EQ(host.replies[2].TotalSize, 28);
    EXPECT_EQ(host.replies[2].Type, BFUNK_TYPE_REPLY);
    EXPECT_EQ(host.replies[2].FunctionNum, 9);
    EXPECT_EQ(host.replies[2].SourceServer, bStringHash("VANTREL"));
}

TEST_F(Funk, HandlerClaimingMoreThanTheCapacityIsRefused) {
    bVantrelVersion = 1.0f;
    bFunkServerPlatform ring("MONITOR", 4);
    LoopbackHost host(&ring);
    host.AddSync(5, GreedyHandler);
    gHost = &host;
    char reply[8];
    memset(reply, 0, sizeof(reply));
    // The server drops the handler's 100 bytes and answers with a bare 28-byte header, so the
    // caller's buffer keeps its zeros.
    EXPECT_EQ(bFunkCallSync("VANTREL", 5, nullptr, 0, reply, 4), BFUNK_TOO_BIG);
    ASSERT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(host.replies[0].TotalSize, 28);
    EXPECT_EQ(reply[0], 0);
}

TEST_F(Funk, ForgedRepliesNeverReachMemory) {
    bVantrelVersion = 1.0f;
    bFunkServerPlatform ring("MONITOR", 4);
    LoopbackHost host(&ring);
    host.AddSync(3, EchoHandler);
    gHost = &host;

    // A reply claiming more bytes than the caller allowed.
    host.forgeReturnCode = 100;
    char reply[8] = {};
    char guard[8] = {};
    EXPECT_EQ(bFunkCallSync("VANTREL", 3, "xy", 2, reply, 2), BFUNK_TOO_BIG);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(guard[0], 0);

    // A reply naming an address of its own is matched to no call; the call
    // then hears nothing and gives up once there is no host.
    host.forgeReturnCode = 0;
    host.forgeAddress = uint32_t(reinterpret_cast<uintptr_t>(guard));
    bFunkPacket packet{};
    // A total of 30 bytes and a return code of 2 agree with each other, so the sizes give no
    // reason to refuse. What must stop this reply is that its address belongs to no waiting call.
    packet.Header.TotalSize = 30;
    packet.Header.Type = BFUNK_TYPE_REPLY;
    packet.Header.ReturnCode = 2;
    packet.Header.ReturnBufferAddress = host.forgeAddress;
    packet.Header.ReturnCodeAddress = host.forgeAddress;
    packet.Data[0] = 'Z';
    EXPECT_FALSE(ring.ProcessPacket(&packet));
    EXPECT_EQ(guard[0], 0);
}

TEST_F(Funk, MalformedPacketsAreRefused) {
    bFunkServerPlatform ring("MONITOR", 2);
    bFunkPacket good{};
    // The smallest well-formed packet. A case below copies it and breaks one rule, so a refusal
    // can be traced to that rule. The size argument is the number of bytes received; the header's
    // total must be at least 28 and must not exceed that number, and the largest packet is 28 +
    // 2016 = 2044 bytes. bFunkCheckPacket returns null for a good packet and a non-null text
    // otherwise.
    good.Header.TotalSize = 28;
    good.Header.Type = BFUNK_TYPE_ASYNC;
    EXPECT_EQ(bFunkCheckPacket(&good, 28), nullptr);

    struct Case {
        const char *what;
        void (*change)(bFunkPacket &);
        int size;
    } cases[] = {
        {"short", [](bFunkPacket &) {}, 27},
        {"total below header", [](bFunkPacket &p) { p.Header.TotalSize = 27; }, 2044},
        {"total above packet", [](bFunkPacket &p) { p.Header.TotalSize = 2045; }, 2044},
        {"truncated", [](bFunkPacket &p) { p.Header.TotalSize = 100; }, 99},
        {"type", [](bFunkPacket &p) { p.Header.Type = 3; }, 28},
        {"function", [](bFunkPacket &p) { p.Header.FunctionNum = 128; }, 28},
        {"return size high",
         [](bFunkPacket &p) {
             p.Header.Type = 1;
             p.Header.MaxReturnSize = 2017;
         },
         28},
        {"return size negative",
         [](bFunkPacket &p) {
             p.Header.Type = 1;
             p.Header.MaxReturnSize = -1;
         },
         28},
        {"reply data missing",
         [](bFunkPacket &p) {
             p.Header.Type = 2;
             p.Header.ReturnCode = 1;
         },
         28},
    };
    for (const Case &c : cases) {
        bFunkPacket p = good;
        c.change(p);
        EXPECT_NE(bFunkCheckPacket(&p, c.size), nullptr) << c.what;
        EXPECT_FALSE(ring.ReceivePacket(&p, c.size)) << c.what;
    }
    EXPECT_NE(bFunkCheckPacket(nullptr, 100), nullptr);
    // Zero packets to drain shows that none of the refused ones was queued.
    EXPECT_EQ(ring.Service(), 0);

    // The same checks hold for packets handed over directly.
    bFunkPacket bad = good;
    bad.Header.FunctionNum = 255;
    EXPECT_FALSE(ring.ProcessPacket(&bad));
    bad = good;
    bad.Header.TotalSize = 4000;
    EXPECT_FALSE(ring.ProcessPacket(&bad));
}

TEST_F(Funk, RingDrainsInOrderAndRefusesWhenFull) {
    bVantrelVersion = 1.0f;
    bFunkServerPlatform ring("MONITOR", 2);
    ring.AddASync(6, AsyncHandler);
    bFunkPacket p{};
    p.Header.Type = BFUNK_TYPE_ASYNC;
    p.Header.FunctionNum = 6;
    p.Header.DestServer = ring.GetNameHash();
    p.Header.TotalSize = 30;
    EXPECT_TRUE(ring.ReceivePacket(&p, 30));
    // The packet is changed after it was queued, and the handler still reports 2 bytes and then 3,
    // the totals less 28, so the ring must hold copies.
    p.Header.TotalSize = 31;
    EXPECT_TRUE(ring.ReceivePacket(&p, 31));
    p.Header.TotalSize = 32;
    EXPECT_FALSE(ring.ReceivePacket(&p, 32)); // full
    EXPECT_EQ(ring.Service(), 2);
    EXPECT_EQ(gAsyncSizes, (std::vector<int>{2, 3}));
    EXPECT_TRUE(ring.ReceivePacket(&p, 32));
    // Drains the ring without being given it, as the service hook does for a waiting call.
    bFunkService();
    EXPECT_EQ(gAsyncSizes, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ring.Service(), 0);
}

bFunkServerPlatform *gReentered = nullptr;
// Starts at -1, so a 0 afterwards proves that the handler ran.
int gInnerServiced = -1;
void ReenteringHandler(const void *, int) {
    gInnerServiced = gReentered->Service();
}

TEST_F(Funk, ServiceIsNotReentered) {
    bFunkServerPlatform ring("MONITOR", 4);
    ring.AddASync(1, ReenteringHandler);
    gReentered = &ring;
    bFunkPacket p{};
    p.Header.FunctionNum = 1;
    p.Header.TotalSize = 28;
    ASSERT_TRUE(ring.ReceivePacket(&p, 28));
    ASSERT_TRUE(ring.ReceivePacket(&p, 28));
    // While the first handler runs, the second packet is still queued. The nested Service must
    // leave it alone, so the outer call counts both.
    EXPECT_EQ(ring.Service(), 2);
    EXPECT_EQ(gInnerServiced, 0);
}

TEST_F(Funk, ServerListAndDelivery) {
    bFunkServer a("SERVER_A");
    EXPECT_EQ(bFunkFindServer(bStringHash("SERVER_A")), &a);
    EXPECT_EQ(bFunkFindServer(bStringHash("NOBODY")), nullptr);
    {
        // Lives in a block of its own: construction makes the name deliverable and destruction
        // takes it back, which the checks after the block rely on.
        bFunkServer b("SERVER_B");
        EXPECT_TRUE(a.CanDeliverPacket(bStringHash("SERVER_B")));
        b.AddASync(2, AsyncHandler);
        bFunkPacket p{};
        p.Header.TotalSize = 29;
        p.Header.FunctionNum = 2;
        p.Header.DestServer = b.GetNameHash();
        EXPECT_TRUE(a.DeliverPacket(&p));
        EXPECT_EQ(gAsyncSizes, (std::vector<int>{1}));
    }
    EXPECT_FALSE(a.CanDeliverPacket(bStringHash("SERVER_B")));
    EXPECT_TRUE(a.CanDeliverPacket(a.GetNameHash()));
    bFunkPacket p{};
    p.Header.TotalSize = 28;
    p.Header.DestServer = bStringHash("SERVER_B");
    EXPECT_FALSE(a.DeliverPacket(&p));
}

TEST_F(Funk, PlatformServerForwardsToTheHostAndSaysGoodbye) {
    {
        bFunkServerPlatform ring("MONITOR", 2);
        bFunkPacket p{};
        p.Header.TotalSize = 30;
        p.Header.DestServer = bStringHash("ELSEWHERE");
        EXPECT_FALSE(ring.DeliverPacket(&p)); // no host tool
        bVantrelVersion = 1.0f;
        EXPECT_TRUE(ring.DeliverPacket(&p));
        ASSERT_EQ(gSent.size(), 1u);
        EXPECT_EQ(gSent[0].header.DestServer, bStringHash("ELSEWHERE"));
        EXPECT_EQ(gSent[0].data.size(), 2u);
        // Empties the record before the ring goes out of scope, so what remains is the packet its
        // destructor sends: function 21 with the name, 7 letters and a terminator.
        gSent.clear();
    }
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].header.FunctionNum, 21);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(gSent[0].data.data())), "MONITOR");
    EXPECT_EQ(gSent[0].data.size(), 8u);
}

TEST_F(Funk, SendWithoutATransportFails) {
    bSetupMonitorFunctionHooks(nullptr, nullptr);
    bVantrelVersion = 1.0f;
    EXPECT_FALSE(bFunkCallASync("VANTREL", 6, "x", 1));
    char reply[4];
    // Nothing can carry the call: it returns instead of waiting for ever.
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, reply, 4), BFUNK_NO_HOST);
    // With a send hook but no service hook the reply could not be picked up, so the call gives up
    // in the same way.
    bSetupMonitorFunctionHooks(CaptureSend, nullptr);
    EXPECT_EQ(bFunkCallSync("VANTREL", 82, nullptr, 0, reply, 4), BFUNK_NO_HOST);
}

TEST_F(Funk, DevelopmentToolPrintsHexLines) {
    bSetupMonitorFunctionHooks(nullptr, nullptr);
    bVantrelVersion = 1.0f;
    // With no hooks set, this flag makes packets go to standard output as hex text, and the send
    // counts as a success.
    bSonyToolConnected = 1;
    std::vector<uint8_t> data(200);
    for (int i = 0; i < 200; ++i)
        data[size_t(i)] = uint8_t(i);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(bFunkCallASync("VANTREL", 6, data.data(), 200));
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
    // The packet is 28 + 200 = 228 bytes, printed 93 to a line, so the lines start at 0, 93 (0x5D)
    // and 186 (0xBA). A full line has 10 characters of prefix and 186 hex digits.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 10), "BFUNK:0000");
    EXPECT_EQ(lines[1].substr(0, 10), "BFUNK:005D");
    EXPECT_EQ(lines[2].substr(0, 10), "BFUNK:00BA");
    EXPECT_EQ(lines[0].size(), 196u);
    EXPECT_EQ(lines[2].size(), 10u + 2 * (228 - 186));
    // Header: size 228 = E4 00, source server C6 A3 80 A2, checksum 0x4DBC of 0..199.
    EXPECT_EQ(lines[0].substr(10, 4), "E400");
    // Two digits per byte put byte n at column 10 + 2n, so 16 stands for byte 8, 28 for byte 14
    // and 56 for byte 28.
    EXPECT_EQ(lines[0].substr(10 + 16, 8), "C6A380A2");
    EXPECT_EQ(lines[0].substr(10 + 28, 4), "BC4D");
    // Payload starts at byte 28.
    EXPECT_EQ(lines[0].substr(10 + 56, 6), "000102");

    testing::internal::CaptureStdout();
    bFunkCallASync("VANTREL", 6, data.data(), 1);
    std::string second = testing::internal::GetCapturedStdout();
    // Byte 12 of the header goes up by one from one packet to the next.
    uint16_t firstId = uint16_t(std::stoul(lines[0].substr(10 + 24, 2), nullptr, 16));
    uint16_t secondId = uint16_t(std::stoul(second.substr(10 + 24, 2), nullptr, 16));
    EXPECT_EQ(uint16_t(secondId - firstId), 1);
}

} // namespace

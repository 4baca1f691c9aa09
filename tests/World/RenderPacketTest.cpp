// The car render packet: the car slots it hides by part name, the window
// list the draw behaviour walks, and the connection that serves packets.

#include <memory>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Nokra/bStringHash.hpp"
#include "World/CarLoader.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderConn.hpp"
#include "World/CarSlotID.hpp"
#include "World/RenderConn.hpp"
#include "World/VehicleFX.hpp"

namespace {

// Counts over the whole bit set, so a test also notices a bit set for a slot other than the one it
// expects.
int HiddenSlots(const RenderConn::Pkt_Car_Service &p) {
    int n = 0;
    for (int s = 0; s < RenderConn::PartStateBits::kBits; ++s)
        n += p.mPartState.Test(s) ? 1 : 0;
    return n;
}

// Only model slots 1 to 112 can be hidden; names of no slot hide nothing.
TEST(RenderPacket, HidePartTakesOnlyModelSlotsOneTo112) {
    // The name lookups below read this table, so it has to be filled first.
    InitializeCarSlotIDNamesTable();
    // The names that hide nothing cover both ends of the range and a miss: the front badging is
    // slot 0, the window tint lies above 112, and the last name has no slot. The two checks after
    // the loop pin the first two.
    struct Case {
        const char *name;
        bool hides;
    } cases[] = {{"HOOD", true},
                 {"BADGING_BUMPER_SET_REAR", true},
                 {"BADGING_BUMPER_SET_FRONT", false},
                 {"WINDOW_TINT_SWATCH", false},
                 {"NO_SUCH_PART", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RenderConn::Pkt_Car_Service p;
        p.HidePart(UCrc32(stringhash32(c.name)));
        const int slot = GetCarSlotIDFromName(c.name);
        // Lookup by hash and lookup by name must agree, also on the answer they give for an
        // unknown name.
        EXPECT_EQ(GetCarSlotIDFromHashName(UCrc32(stringhash32(c.name))), slot);
        EXPECT_EQ(HiddenSlots(p), c.hides ? 1 : 0);
        if (c.hides) {
            EXPECT_TRUE(p.mPartState.Test(slot));
        }
    }
    EXPECT_EQ(GetCarSlotIDFromName("BADGING_BUMPER_SET_FRONT"), 0);
    EXPECT_GT(GetCarSlotIDFromName("WINDOW_TINT_SWATCH"), 112);
}

TEST(RenderPacket, AnUntouchedPacketIsInNeutralWithAFullSizeIcon) {
    RenderConn::Pkt_Car_Service p;
    EXPECT_EQ(p.mGear, G_NEUTRAL);
    EXPECT_EQ(p.mShift, SHIFT_STATUS_NORMAL);
    EXPECT_EQ(p.mIconScale, 1.0f);
    EXPECT_FALSE(p.HasOverheadString());
    EXPECT_EQ(p.Size(), sizeof(RenderConn::Pkt_Car_Service));
    EXPECT_EQ(p.ConnectionClass(), UCrc32(stringhash32("CarRenderConn")));
    EXPECT_EQ(p.Type(), UCrc32(stringhash32("Pkt_Car_Service")));
    RenderConn::Pkt_Car_Open open;
    EXPECT_EQ(open.Type(), UCrc32(stringhash32("Pkt_Car_Open")));
    EXPECT_EQ(open.ConnectionClass(), p.ConnectionClass());
}

TEST(RenderPacket, TheOverheadNameIsCutToItsRoomAndTerminated) {
    RenderConn::Pkt_Car_Service p;
    // The longest name that fits, one character short of the buffer to leave room for the
    // terminator. The loop tries a short name, an exact fit and one that is five characters too
    // long.
    const std::string full(RenderConn::Pkt_Car_Service::kOverheadStringSize - 1, 'n');
    for (const std::string &name : {std::string("Kai"), full, full + "extra"}) {
        p.SetOverheadString(name.c_str());
        EXPECT_EQ(std::string(p.mOverheadString), name.substr(0, full.size()));
    }
    // A null name clears the string left by the loop.
    p.SetOverheadString(nullptr);
    EXPECT_FALSE(p.HasOverheadString());
}

TEST(RenderPacket, TheWindowListNamesSixWindowsAndEnds) {
    uint32_t all = 0;
    int n = 0;
    // The list has no stored length; WINDOW_NONE ends it, so that entry must stay last. The six
    // ids together have to cover bits 0 to 5, which is 0x3F.
    for (const VehicleFX::WindowMaps *w = VehicleFX::GetWindowMaps(); w->id != VehicleFX::WINDOW_NONE;
         ++w, ++n)
        all |= w->id;
    EXPECT_EQ(n, 6);
    EXPECT_EQ(all, 0x3Fu);
}

// A car connection takes only a car open packet of a known car type.
TEST(RenderPacket, ACarConnectionNeedsACarOpenPacketOfAKnownType) {
    // Only this one type is loaded, so the hash of any other name fails the type check.
    LoadedCarInfo types(
        std::vector<CarTypeInfo>{CarInfoWriter::MakeCarType("known", CAR_USAGE_TYPE_RACING, "")});
    RenderConn::Pkt_Car_Open open;
    open.mModelHash = bStringHash("unknown");
    EXPECT_EQ(Sim::OpenService(UCrc32(RenderConn::kRenderServer), nullptr, &open), nullptr);
    RenderConn::Pkt_VehicleFragment_Open fragment;
    // Calls Construct directly with a fragment packet, so the refusal comes from the packet's type
    // and not from the server's choice of connection.
    Sim::ConnectionData wrong{nullptr, &fragment, UCrc32()};
    EXPECT_EQ(CarRenderConn::Construct(wrong), nullptr);
    open.mModelHash = bStringHash("known");
    // The world ID is the key under which Find returns the connection further down.
    open.mWorldID = 77;
    open.mUsage = CarRenderUsage_AICop;
    HSIMSERVICE service = Sim::OpenService(UCrc32(RenderConn::kRenderServer), nullptr, &open);
    ASSERT_NE(service, nullptr);
    // Nothing of the car is on the disc: it is drawable at once.
    EXPECT_EQ(Sim::CheckService(service), Sim::CONNSTATUS_READY);
    // The cast is unchecked. It holds because the service opened above with a car packet is the
    // one registered under 77.
    CarRenderConn *conn = static_cast<CarRenderConn *>(VehicleRenderConn::Find(77));
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->GetUsage(), CarRenderUsage_AICop);
    // No client serves it: the car stays hidden.
    CarRender_Service(1.0f / 60.0f);
    EXPECT_EQ(conn->GetFetchCount(), 1u);
    EXPECT_EQ(conn->GetServedCount(), 0u);
    EXPECT_FALSE(conn->CanRender());
    // Closing removes the connection from the lookup, so conn must not be used after this.
    Sim::CloseService(service);
    EXPECT_EQ(VehicleRenderConn::Find(77), nullptr);
}

} // namespace

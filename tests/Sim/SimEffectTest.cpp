// Service connections, packets and effects: a looping effect keeps one
// service on the world's effect connection and is restarted only when what
// it plays changes; one-shot packets go to the handler of their class.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimPacket.hpp"
#include "Support/GameFakes.hpp"
#include "Support/OneShotCatch.hpp"
#include "World/WorldConn.hpp"

namespace {

using Fakes::V;
using WorldConn::Pkt_Effect_Open;
using WorldConn::Pkt_Effect_Service;

// Stand-ins for collections: only their addresses are compared.
const Attrib::Collection *Fake(int i) {
    // The slots are static, so Fake(i) gives the same address on each call and Fake(1) == Fake(1)
    // holds across a test. The index must stay within 0 to 7, and the result must not be
    // dereferenced: behind it is one char, not a collection.
    static const char slots[8] = {};
    return reinterpret_cast<const Attrib::Collection *>(&slots[i]);
}

// The world's effect connection: keeps what it was opened with, counts its
// closes, and deletes itself when closed (unless kept for a later look).
class EffectConn : public Sim::Connection {
public:
    // The open packet is copied because the tests look at it long after the opening call has
    // returned. The type is checked before the cast; a packet of another kind leaves mOpen with
    // its null defaults.
    explicit EffectConn(const Sim::ConnectionData &d) : Sim::Connection(d), mServer(d.server) {
        if (d.pkt->Type() == Pkt_Effect_Open::SType())
            mOpen = *static_cast<const Pkt_Effect_Open *>(d.pkt);
        // Entries are not taken out when a connection closes, so the list counts every opening of
        // the test, but older pointers in it may be dead.
        sOpened.push_back(this);
    }
    ~EffectConn() override { ++sDeleted; }
    // Asks the client for its current data, the way the world would: Service passes the packet to
    // the effect's OnService, and the result tells whether it was filled.
    bool Pull(Pkt_Effect_Service &p) { return Service(&p); }

    static Sim::Connection *Make(const Sim::ConnectionData &d) { return new EffectConn(d); }
    static inline std::vector<EffectConn *> sOpened;
    static inline int sClosed = 0, sDeleted = 0;
    // When true, a closed connection stays valid and the test must delete it itself.
    static inline bool sKeepWhenClosed = false;

    UCrc32 mServer;
    Pkt_Effect_Open mOpen{nullptr, 0, nullptr, nullptr, 0};

protected:
    void OnClose() override {
        // Counted before the delete, since the object is gone afterwards. Closes and deletions
        // have separate counters so that a test can tell one from the other.
        ++sClosed;
        if (!sKeepWhenClosed)
            delete this;
    }
    // An arbitrary value that differs from the -1 given for no service.
    int OnStatusCheck() override { return 5; }
};

class Effects : public ::testing::Test {
protected:
    void SetUp() override {
        EffectConn::sOpened.clear();
        EffectConn::sClosed = EffectConn::sDeleted = 0;
        EffectConn::sKeepWhenClosed = false;
        // The effect's open packet names this class, so the factory finds Make by the same hash.
        // The registration lasts as long as mClass does.
        mClass = std::make_unique<Sim::ConnectionFactory::Prototype>(UCrc32(stringhash32("WorldEffectConn")),
                                                                     &EffectConn::Make);
    }
    // After a close without a reopening this still returns the last connection, which may already
    // be deleted; compare sizes then instead of reading through it.
    EffectConn *Latest() const { return EffectConn::sOpened.empty() ? nullptr : EffectConn::sOpened.back(); }
    std::unique_ptr<Sim::ConnectionFactory::Prototype> mClass;
};

// Openings and closes are counted through the whole test: one first opening, three changes and one
// restart make 5 openings; three changes, one stop and the destructor make 5 closes.
TEST_F(Effects, OneServiceWhileTheSameEffectPlays) {
    const UMath::Vector3 up(0, 1, 0);
    {
        Sim::Effect effect(7, Fake(0));
        effect.Set(Fake(1), UMath::Vector3(1, 2, 3), up, Fake(2), true, 9);
        ASSERT_EQ(EffectConn::sOpened.size(), 1u);
        const EffectConn &open = *Latest();
        EXPECT_EQ(open.mServer.GetValue(), 0x998C21C0u);
        EXPECT_EQ(open.mOpen.mEffectGroup, Fake(1));
        EXPECT_EQ(open.mOpen.mOwner, 7u);
        EXPECT_EQ(open.mOpen.mOwnerAttributes, Fake(0));
        EXPECT_EQ(open.mOpen.mContext, Fake(2));
        EXPECT_EQ(open.mOpen.mActee, 9u);
        // The handle the effect keeps is the connection itself, which lets tests compare the two
        // directly.
        EXPECT_EQ(effect.mService, Latest());

        // Moved: the same service carries the new place.
        effect.Set(Fake(1), UMath::Vector3(4, 5, 6), UMath::Vector3(0, 2, 0), Fake(2), true, 9);
        EXPECT_EQ(EffectConn::sOpened.size(), 1u);
        // The packet starts empty, so the values below come from the effect at the moment of the
        // pull, after the second Set.
        Pkt_Effect_Service p;
        ASSERT_TRUE(Latest()->Pull(p));
        EXPECT_EQ(V(p.mPosition), "(4,5,6)");
        EXPECT_EQ(V(p.mMagnitude), "(0,2,0)");
        EXPECT_TRUE(p.mTracking);

        // What it plays changes: closed and opened again.
        struct Change {
            const char *name;
            const Attrib::Collection *group, *context;
            unsigned int actee;
        };
        // Each row alters one identifying value against the call before it: context 2 to 3, group
        // 1 to 4, actee 9 to 10. Tracking and place also change in the first row, but stay the
        // same in the later ones.
        const Change changes[] = {{"context", Fake(1), Fake(3), 9},
                                  {"group", Fake(4), Fake(3), 9},
                                  {"actee", Fake(4), Fake(3), 10}};
        for (const Change &c : changes) {
            const size_t opened = EffectConn::sOpened.size();
            const int closed = EffectConn::sClosed;
            effect.Set(c.group, up, up, c.context, false, c.actee);
            EXPECT_EQ(EffectConn::sClosed, closed + 1) << c.name;
            EXPECT_EQ(EffectConn::sOpened.size(), opened + 1) << c.name;
            // Latest() is read anew because the former connection deleted itself in Set; the
            // reference named open is dead from the first change on.
            EXPECT_EQ(Latest()->mOpen.mContext, c.context) << c.name;
        }
        // A null group stops it.
        effect.Set(nullptr, up, up, nullptr, false, 0);
        EXPECT_EQ(effect.mService, nullptr);
        EXPECT_EQ(effect.mEffect, nullptr);
        EXPECT_EQ(EffectConn::sClosed, 4);
        effect.Set(Fake(1), up, up, nullptr, false, 0);
        EXPECT_EQ(EffectConn::sOpened.size(), 5u);
        EXPECT_EQ(Sim::Effect::Count(), 1u);
    }
    // Its destructor stops it.
    EXPECT_EQ(EffectConn::sClosed, 5);
    EXPECT_EQ(EffectConn::sDeleted, 5);
    EXPECT_EQ(Sim::Effect::Count(), 0u);
    EXPECT_EQ(Sim::Connection::Count(), 0u);
}

// Both effects have null attributes and ask for tracking, so only the owner number, 0 or 3, can
// make their packets differ.
TEST_F(Effects, WhatTheServicePacketCarries) {
    const UMath::Vector3 v(1, 1, 1);
    Sim::Effect ownerless(0, nullptr), owned(3, nullptr);
    ownerless.Set(Fake(1), v, v, nullptr, true, 0);
    owned.Set(Fake(1), v, v, nullptr, true, 0);
    ASSERT_EQ(EffectConn::sOpened.size(), 2u);
    EffectConn *a = EffectConn::sOpened[0], *b = EffectConn::sOpened[1];
    Pkt_Effect_Service p;
    // Set to true beforehand, so that a false afterwards proves the pull wrote the field.
    p.mTracking = true;
    ASSERT_TRUE(a->Pull(p));
    EXPECT_FALSE(p.mTracking); // nothing to follow without an owner
    ASSERT_TRUE(b->Pull(p));
    EXPECT_TRUE(p.mTracking);

    // Paused: nothing, then the same service answers again.
    owned.Pause(true);
    EXPECT_TRUE(owned.IsPaused());
    EXPECT_FALSE(b->Pull(p));
    owned.Pause(false);
    EXPECT_TRUE(b->Pull(p));
    // Pausing silences the effect without closing its service, so resuming needs no new
    // connection.
    EXPECT_EQ(owned.mService, b);
    // Another service's handle, or another kind of packet, gets nothing.
    EXPECT_FALSE(owned.OnService(a, &p));
    WorldConn::Pkt_Body_Service body;
    EXPECT_FALSE(owned.OnService(b, &body));
}

TEST_F(Effects, WithoutAConnectionClassNothingOpens) {
    struct Other : Sim::Packet {
        UCrc32 ConnectionClass() override { return UCrc32(stringhash32("NoSuchConn")); }
    } other;
    // The world's effect class is always registered: here it makes nothing.
    mClass.reset();
    // Found by its name but without a maker, which is a different path from a name that nobody
    // registered, as with Other below.
    Sim::ConnectionFactory::Prototype refusing(UCrc32(stringhash32("WorldEffectConn")), nullptr);
    // Has a working maker under another name; sOpened staying empty shows that the lookup does not
    // fall back on it.
    Sim::ConnectionFactory::Prototype elsewhere(UCrc32(stringhash32("SomethingElse")), &EffectConn::Make);
    Sim::Effect effect(1, nullptr);
    effect.Set(Fake(1), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 0), nullptr, false, 0);
    EXPECT_EQ(effect.mService, nullptr);
    EXPECT_EQ(Sim::OpenService(UCrc32(0x998C21C0u), &effect, &other), nullptr);
    EXPECT_EQ(Sim::OpenService(UCrc32(0x998C21C0u), &effect, nullptr), nullptr);
    EXPECT_TRUE(EffectConn::sOpened.empty());
}

// The connection is kept after closing so that its handle can still be checked and closed a second
// time.
TEST_F(Effects, ServiceStatusAndClosing) {
    EffectConn::sKeepWhenClosed = true;
    Sim::Effect effect(1, nullptr);
    effect.Set(Fake(1), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 0), nullptr, false, 0);
    HSIMSERVICE s = effect.mService;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Sim::CheckService(nullptr), -1);
    EXPECT_EQ(Sim::CheckService(s), 5);
    Sim::CloseService(s);
    Sim::CloseService(s);
    Sim::CloseService(nullptr);
    EXPECT_EQ(EffectConn::sClosed, 1);
    // A closed service reports -1 without asking OnStatusCheck, which would still say 5.
    EXPECT_EQ(Sim::CheckService(s), -1);
    // Otherwise the effect's destructor would close a connection that the next line deletes.
    effect.mService = nullptr; // forgotten at once, as a client does
    delete s;
}

TEST_F(Effects, OneShotEffectsGoToTheirHandler) {
    const UMath::Vector3 at(1, 2, 3), mag(0, 0, 4);
    {
        // The catch takes packets of this kind only while it is in scope.
        OneShotCatch<WorldConn::Pkt_Effect_Send> world;
        Sim::Effect::Fire(nullptr, at, mag, 5, Fake(0), Fake(2), 6);
        EXPECT_TRUE(world.mGot.empty());
        Sim::Effect::Fire(Fake(1), at, mag, 5, Fake(0), Fake(2), 6);
        ASSERT_EQ(world.mGot.size(), 1u);
        const WorldConn::Pkt_Effect_Send &p = world.mGot[0];
        EXPECT_EQ(V(p.mPosition), "(1,2,3)");
        EXPECT_EQ(p.mOwner, 5u);
        EXPECT_EQ(V(p.mMagnitude), "(0,0,4)");
        EXPECT_EQ(p.mEffectGroup, Fake(1));
        EXPECT_EQ(p.mOwnerAttributes, Fake(0));
        EXPECT_EQ(p.mContext, Fake(2));
        EXPECT_EQ(p.mActee, 6u);
        world.mResult = 3;
        // A copy is sent because the catch may append to mGot, which p still refers into.
        WorldConn::Pkt_Effect_Send again = p;
        // The empty server name makes no difference: the packet's own class picks the handler,
        // whose result is handed back.
        EXPECT_EQ(Sim::SendService(UCrc32(), &again), 3);
    }
    // Nobody takes it: dropped, 0.
    WorldConn::Pkt_Body_Send body(UMath::Matrix4::kIdentity, 1);
    EXPECT_EQ(Sim::SendService(UCrc32(0x998C21C0u), &body), 0);
    EXPECT_EQ(Sim::SendService(UCrc32(0x998C21C0u), nullptr), 0);
}

// Open and service packets of one kind share a connection class, while each one-shot packet names
// a handler class of its own.
TEST(WorldPackets, KindsConnectionClassesAndSizes) {
    struct Case {
        Sim::Packet *packet;
        const char *type, *connection;
        unsigned int size;
    };
    WorldConn::Pkt_Body_Open bodyOpen(UMath::Matrix4::kIdentity, 0);
    WorldConn::Pkt_Body_Service bodyService;
    WorldConn::Pkt_Body_Send bodySend(UMath::Matrix4::kIdentity, 0);
    WorldConn::Pkt_Effect_Open effectOpen(nullptr, 0, nullptr, nullptr, 0);
    WorldConn::Pkt_Effect_Service effectService;
    WorldConn::Pkt_Effect_Send effectSend(UMath::Vector3(0, 0, 0), 0, UMath::Vector3(0, 0, 0), nullptr,
                                          nullptr, nullptr, 0);
    const Case cases[] = {
        {&bodyOpen, "Pkt_Body_Open", "WorldBodyConn", sizeof bodyOpen},
        {&bodyService, "Pkt_Body_Service", "WorldBodyConn", sizeof bodyService},
        {&bodySend, "Pkt_Body_Send", "World_UpdateBody", sizeof bodySend},
        {&effectOpen, "Pkt_Effect_Open", "WorldEffectConn", sizeof effectOpen},
        {&effectService, "Pkt_Effect_Service", "WorldEffectConn", sizeof effectService},
        {&effectSend, "Pkt_Effect_Send", "World_OneShotEffect", sizeof effectSend},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.packet->Type().GetValue(), stringhash32(c.type)) << c.type;
        EXPECT_EQ(c.packet->ConnectionClass().GetValue(), stringhash32(c.connection)) << c.type;
        // Sizes are this machine's (the packets hold native pointers and a vtable).
        EXPECT_EQ(c.packet->Size(), c.size) << c.type;
        EXPECT_FALSE(c.packet->Compress(nullptr)) << c.type;
        EXPECT_FALSE(c.packet->Decompress(nullptr)) << c.type;
    }
    EXPECT_EQ(stringhash32("WORLD"), WorldConn::kWorldServer);
}

} // namespace

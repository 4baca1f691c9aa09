/*
 * Exercises message delivery from registration to removal: a handler is stored under a key made of
 * port and message kind, Send runs the handlers of that pair at once, and Post queues a copy that
 * arrives with EventSys::Flush. Several tests change the registrations while a message is being
 * delivered, or send again from inside a handler. Others look at the event that carries a queued
 * message and at the text it gives for the message's fields. Handlers report through gCalls, and
 * the fixture clears the queues and checks that a test took back its registrations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Generated/Messages/MCommandRacerStart.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Generated/Messages/MICECarAttach.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Generated/Messages/MNotifyFinished.hpp"
#include "Generated/Messages/MNotifySurfaceFX.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Generated/Messages/MPlayJukeboxSong.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Generated/Messages/MSpawnCop.hpp"
#include "Generated/Messages/MessageRegistry.hpp"
#include "eventsys/ZodezeSystem.hpp"

namespace {

using namespace Zodeze;
using EventSys::Hash32;

std::vector<std::string> gCalls;

// mHandle keeps the handle of the latest Listen. The registration points at this object, so a
// Listener must be removed from its port before it goes out of scope.
struct Listener {
    std::string mName;
    HHANDLER mHandle{};
    std::vector<int> mReasons;

    explicit Listener(std::string name) : mName(std::move(name)) {}
    void OnEscaped(const MNotifyEscaped &m) {
        gCalls.push_back(mName);
        mReasons.push_back(m.fReason);
    }
    void OnRestart(const MRestartRace &) { gCalls.push_back(mName); }
    // Calling this again adds a further registration instead of replacing the earlier one, whose
    // handle is then no longer held here.
    HHANDLER Listen(Hash32 port, uint32_t id = 0) {
        mHandle =
            Handler::MemberHandler<MNotifyEscaped, Listener>(this, &Listener::OnEscaped)._AddToPort(port, id);
        return mHandle;
    }
};

class ZodezeTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gCalls.clear();
        mStartCount = Handler::Count();
    }
    void TearDown() override {
        // Events left in a queue by a test that did not flush them must not be delivered during a
        // later one.
        EventSys::ClearQueues(-1);
        EXPECT_EQ(Handler::Count(), mStartCount) << "a test left handlers registered";
    }
    unsigned mStartCount = 0;
};

// Kinds are compared with fixed numbers, so a change in how a kind is computed shows here. The
// sizes follow from a 16-byte header: MRestartRace has no fields, MSetTrafficSpeed adds three of
// four bytes (28) and MCommandRacerStart adds two (24).
TEST_F(ZodezeTest, MessageHeaders) {
    EXPECT_EQ(MCommandRacerStart::_GetKind().Value, 0x81ECD462u);
    EXPECT_EQ(MDriverNISComplete::_GetKind().Value, 0x3CB7BC78u);
    EXPECT_EQ(MICECarAttach::_GetKind().Value, 0xEE94AA42u);
    EXPECT_EQ(MNotifySurfaceFX::_GetKind().Value, 0x8E92375Au);
    EXPECT_EQ(MSetTrafficSpeed::_GetKind().Value, 0x7A27C94Bu);
    EXPECT_EQ(MRestartRace::_GetKind().Value, 0x6CE66AA0u);
    EXPECT_EQ(MNotifyTimer::_GetKind().Value, 0x029084E4u);
    MRestartRace restart;
    EXPECT_EQ(restart.mSize, 16u);
    EXPECT_EQ(restart.mID, 0u);
    MSetTrafficSpeed speed(0.0f, 0.0f, 1);
    EXPECT_EQ(speed.mSize, 28u);
    EXPECT_EQ(speed.mID, 0u);
    speed.SetID(99);
    EXPECT_EQ(speed.GetID(), 99u);
    EXPECT_EQ(MCommandRacerStart(static_cast<HSIMABLE>(3), 0.0f).mSize, 24u);
}

// Bit n of the port goes to bit 2n of the key and bit n of the kind to bit 2n + 1. Port 1
// therefore gives 1 and kind 1 gives 2, a port of all ones fills the even bits (0x5555...), and
// the kind's bit 31 lands on bit 63.
TEST_F(ZodezeTest, KeyInterleavesPortAndKind) {
    EXPECT_EQ(System::CreateKey(Hash32(1u), Hash32(0u)), 1u);
    EXPECT_EQ(System::CreateKey(Hash32(0u), Hash32(1u)), 2u);
    EXPECT_EQ(System::CreateKey(Hash32(0xFFFFFFFFu), Hash32(0u)), 0x5555555555555555ull);
    EXPECT_EQ(System::CreateKey(Hash32(0u), Hash32(0x80000000u)), 0x8000000000000000ull);
    EXPECT_EQ(System::mObj->FindPortMessage(0), nullptr);
    // The labels show under which names the system and its table asked the allocator for memory.
    EXPECT_TRUE(EventTest::Allocator().mLabels.count("Zodeze::System"));
    EXPECT_TRUE(EventTest::Allocator().mLabels.count("Zodeze::System::TablePolicy"));
}

TEST_F(ZodezeTest, HandlersRunInRegistrationOrderOnTheirPortOnly) {
    Listener a("a"), b("b"), other("other");
    a.Listen("Gameplay");
    b.Listen("Gameplay");
    other.Listen("Adapter");
    EXPECT_EQ(Handler::Count(), mStartCount + 3);
    EXPECT_TRUE(EventTest::Allocator().mLabels.count("Zodeze::PortMessage"));
    MNotifyEscaped m(2);
    m.Send("Gameplay");
    // Send writes the port into the message itself, so the sender's object carries it afterwards.
    EXPECT_EQ(m.mPort, Hash32("Gameplay"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a.mReasons, std::vector<int>{2});
    // Another kind on the same port reaches nobody.
    MRestartRace().Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 2u);
    Handler::Destroy(a.mHandle);
    Handler::Destroy(b.mHandle);
    Handler::Destroy(other.mHandle);
    EXPECT_EQ(Handler::Count(), mStartCount);
}

// The handler asks for ID 5: the first message passes and the one with ID 0 does not. With the
// filter off both arrive, which makes three calls, and turning it on again stops ID 0 once more.
TEST_F(ZodezeTest, IdFilter) {
    Listener five("five");
    five.Listen("Gameplay", 5);
    MNotifyEscaped m(1);
    m.mID = 5;
    m.Send("Gameplay");
    m.mID = 0;
    m.Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 1u);
    Handler::SetIDFilter(five.mHandle, false);
    m.Send("Gameplay");
    m.mID = 5;
    m.Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 3u);
    Handler::SetIDFilter(five.mHandle, true);
    m.mID = 0;
    m.Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 3u);
    // Neither the zero handle nor one that no registration here holds may upset SetIDFilter; the
    // calls only have to return.
    Handler::SetIDFilter(HHANDLER{}, false);
    Handler::SetIDFilter(static_cast<HHANDLER>(0xFFFFFFF0u), false);
    Handler::Destroy(five.mHandle);
}

TEST_F(ZodezeTest, EnqueuedMessageArrivesWhenTheQueueIsFlushed) {
    Listener l("l");
    l.Listen("Gameplay");
    {
        MNotifyEscaped m(2);
        // Post copies the message into the queue. The handler sees reason 2, although fReason is
        // changed right after and m is gone before the flush.
        m.Post("Gameplay");
        m.fReason = 9; // later changes do not reach the copy
    }
    EXPECT_TRUE(gCalls.empty());
    // The queue holds just this one event, so mDeletionPoint is the postman. It takes the name of
    // the message it carries.
    auto *postman = reinterpret_cast<EventSys::Event *>(EventTest::Q(0).mDeletionPoint);
    EXPECT_STREQ(postman->GetEventName(), "MNotifyEscaped");
    // The event is the rounded EPostman followed by 32 bytes for the copy of the message.
    EXPECT_EQ(postman->fEventSize, EventSys::RoundEventSize(sizeof(EPostman)) + 32);
    EXPECT_EQ(EventSys::Flush(0), 1);
    EXPECT_EQ(l.mReasons, std::vector<int>{2});
    Handler::Destroy(l.mHandle);
}

// A message whose kind the registry does not know. It adds no fields, and its Post goes straight
// to Enqueue with the port.
struct Unknown : Message {
    Unknown() : Message(Hash32("MNoSuchMessage"), sizeof(Unknown)) {}
    void Post(Hash32 port) { Enqueue(port, 0); }
};

TEST_F(ZodezeTest, PostmanOfUnknownKindHasTheRuntimeName) {
    Unknown u;
    u.Post("Gameplay");
    auto *postman = reinterpret_cast<EventSys::Event *>(EventTest::Q(0).mDeletionPoint);
    EXPECT_STREQ(postman->GetEventName(), "Zodeze::EPostman");
    EXPECT_EQ(Registry::LookupMessage(Hash32("MNoSuchMessage")), nullptr);
    ASSERT_NE(Registry::LookupMessage(MRestartRace::_GetKind()), nullptr);
    EXPECT_STREQ(Registry::LookupMessage(MRestartRace::_GetKind())->Name, "MRestartRace");
    // Flush counts the event even though no handler is registered for its kind.
    EXPECT_EQ(EventSys::Flush(0), 1);
}

// What the event log prints of a queued message: each field's value by
// its kind; nothing for a message without fields, a kind no class has, or
// a record shorter than its class (whose fields it does not hold).
std::string QueuedFields(const Message &m) {
    // The queue must be empty on entry, as the event is read from mDeletionPoint. Clearing it at
    // the end keeps that true for the next call; the text is already in the local buffer by then,
    // and postman may not be used after it.
    EPostman::Create(&m, 0);
    auto *postman = reinterpret_cast<EventSys::Event *>(EventTest::Q(0).mDeletionPoint);
    char text[1024];
    postman->Describe(text, sizeof(text));
    EventSys::ClearQueues(0);
    return text;
}

TEST_F(ZodezeTest, AQueuedMessageDescribesItsFields) {
    const MNotifyTimer timer("sample");
    const MNotifyTimer unnamed(nullptr);
    const MSetTrafficSpeed traffic(12.5f, 30.0f, 4u);
    const MSpawnCop cop(UMath::Vector3(1.0f, 2.0f, 3.0f), UMath::Vector3(0.0f, 0.0f, 1.0f), "cop", true,
                        false);
    const MNotifyFinished finished(GCollectionKey(0xABCD1234u));
    // 0x123456789 is 4886718345 in decimal, the form in which the 64-bit key is printed, whereas
    // the collection key of MNotifyFinished comes out in hex.
    const MPlayJukeboxSong song(0x123456789ull);
    AttachDamageInfoList parts;
    // mCount decides how much of the list is printed: two entries give (4,9).
    parts.mIndex[0] = 4;
    parts.mIndex[1] = 9;
    parts.mCount = 2;
    const MNotifyCarDamage damage(static_cast<HSIMABLE>(7), parts, 0x30u, 2.5f,
                                  UMath::Vector3(1.0f, -2.0f, 0.5f));
    const MRestartRace restart;
    const Unknown unknown;
    MNotifyEscaped shortened(3);
    // Claims to be no longer than the bare header, so fReason must not be read, although the kind
    // is a known one that has this field.
    shortened.mSize = sizeof(Message);
    const struct {
        const Message *mMessage;
        const char *mFields;
    } cases[] = {
        {&timer, "fName=\"sample\""},
        {&unnamed, "fName=null"},
        {&traffic, "fSpeedDefault=12.5 fSpeedHighway=30 fFixSpeed=4"},
        {&cop, "fInitialPos=(1,2,3) fInitialVec=(0,0,1) fVehicleName=\"cop\" fInPursuit=1 fRoadBlock=0"},
        {&finished, "fSender=0xABCD1234"},
        {&song, "fAttribKey=4886718345"},
        {&damage, "fRacer=7 fInfo=(4,9) fDamageDirectionFlag=48 fTotalImpulse=2.5 fPosition=(1,-2,0.5)"},
        {&restart, ""},
        {&unknown, ""},
        {&shortened, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QueuedFields(*c.mMessage), c.mFields) << c.mFields;
}

TEST_F(ZodezeTest, PrintNamesEachHandlersMessage) {
    Listener l("l");
    l.Listen("Gameplay", 4);
    uint64_t key = System::CreateKey("Gameplay", MNotifyEscaped::_GetKind());
    // The capture has to exist before Print is called, since the text is read from it afterwards.
    PrintCapture out;
    System::mObj->FindPortMessage(key)->Print();
    EXPECT_NE(out.Get().find("for MNotifyEscaped (0x"), std::string::npos) << out.Get();
    EXPECT_NE(out.Get().find("id 4"), std::string::npos) << out.Get();
    Handler::Destroy(l.mHandle);
}

TEST_F(ZodezeTest, HandlerWithoutHandleIsNotRegistered) {
    Listener l("l");
    Handler h = Handler::MemberHandler<MNotifyEscaped, Listener>(&l, &Listener::OnEscaped).Record();
    // The handle is wiped after Record has assigned it. _AddToPort then refuses the record,
    // returns the zero handle and leaves nothing to destroy.
    h.mKey = HHANDLER{};
    EXPECT_EQ(h._AddToPort("Gameplay"), HHANDLER{});
    EXPECT_EQ(Handler::Count(), mStartCount);
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_TRUE(gCalls.empty());
}

// A port and kind pair exists as long as it has a handler: the first registration adds it,
// removing the last one drops it, and a later registration makes it anew.
TEST_F(ZodezeTest, LastRemovalDropsThePair) {
    unsigned pairs = System::mObj->PortCount();
    Listener l("l");
    l.Listen("Gameplay");
    uint64_t key = System::CreateKey("Gameplay", MNotifyEscaped::_GetKind());
    PortMessage *first = System::mObj->FindPortMessage(key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(System::mObj->PortCount(), pairs + 1);
    Handler::Destroy(l.mHandle);
    EXPECT_EQ(System::mObj->FindPortMessage(key), nullptr);
    EXPECT_EQ(System::mObj->PortCount(), pairs);
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_TRUE(gCalls.empty());
    // The handle is stale by now, since its registration went with the first Destroy.
    Handler::Destroy(l.mHandle); // a second removal does nothing
    Handler::Destroy(HHANDLER{});
    l.Listen("Gameplay");
    EXPECT_NE(System::mObj->FindPortMessage(key), nullptr);
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 1u);
    Handler::Destroy(l.mHandle);
}

TEST_F(ZodezeTest, OneHandlerOnTwoPortsIsRemovedFromBoth) {
    Listener l("l");
    // The handle belongs to the record and not to the registration. Adding the record to two ports
    // therefore gives the same handle twice while Count rises by two, and one Destroy takes it off
    // both ports.
    Handler h = Handler::MemberHandler<MNotifyEscaped, Listener>(&l, &Listener::OnEscaped).Record();
    HHANDLER k1 = h._AddToPort("Gameplay");
    HHANDLER k2 = h._AddToPort("Adapter");
    EXPECT_EQ(k1, k2);
    EXPECT_EQ(Handler::Count(), mStartCount + 2);
    MNotifyEscaped(1).Send("Gameplay");
    MNotifyEscaped(1).Send("Adapter");
    EXPECT_EQ(gCalls.size(), 2u);
    Handler::Destroy(k1);
    EXPECT_EQ(Handler::Count(), mStartCount);
    MNotifyEscaped(1).Send("Gameplay");
    MNotifyEscaped(1).Send("Adapter");
    EXPECT_EQ(gCalls.size(), 2u);
}

// Handlers that change the registrations of their own pair while it is delivered.
struct Mutator {
    std::string mName;
    HHANDLER mSelf{};
    std::vector<HHANDLER> *mVictims = nullptr;
    bool mAddOne = false;
    Listener *mAdded = nullptr;

    void On(const MNotifyEscaped &) {
        gCalls.push_back(mName);
        if (mVictims) {
            for (HHANDLER h : *mVictims)
                Handler::Destroy(h);
            // Cleared so that the next message does not go through the same handles again.
            mVictims = nullptr;
        }
        if (mAddOne) {
            mAddOne = false;
            // Enough registrations to make the pair's vector grow.
            for (int i = 0; i < 16; ++i)
                mAdded->Listen("Gameplay");
        }
    }
    HHANDLER Listen() {
        mSelf = Handler::MemberHandler<MNotifyEscaped, Mutator>(this, &Mutator::On)._AddToPort("Gameplay");
        return mSelf;
    }
};

// m is registered first, so later is still waiting for its turn when m removes it.
TEST_F(ZodezeTest, HandlerRemovingOthersDuringDelivery) {
    Mutator m{"m"};
    Listener later("later");
    m.Listen();
    later.Listen("Gameplay");
    std::vector<HHANDLER> victims{later.mHandle};
    m.mVictims = &victims;
    MNotifyEscaped(1).Send("Gameplay");
    // The removed handler is not called, not even in the delivery that removed it.
    EXPECT_EQ(gCalls, std::vector<std::string>{"m"});
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"m", "m"}));
    Handler::Destroy(m.mSelf);
}

TEST_F(ZodezeTest, HandlerRemovingEveryoneDuringDelivery) {
    Mutator m{"m"};
    Listener other("other");
    other.Listen("Gameplay");
    // Registered after other, so other has already run when m removes them both, its own
    // registration included, from inside its call.
    m.Listen();
    std::vector<HHANDLER> victims{m.mSelf, other.mHandle};
    m.mVictims = &victims;
    uint64_t key = System::CreateKey("Gameplay", MNotifyEscaped::_GetKind());
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_EQ(gCalls, (std::vector<std::string>{"other", "m"}));
    // The emptied pair goes once the delivery is over.
    EXPECT_EQ(System::mObj->FindPortMessage(key), nullptr);
    MNotifyEscaped(1).Send("Gameplay");
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(ZodezeTest, HandlerAddingDuringDelivery) {
    Mutator m{"m"};
    Listener added("added");
    m.mAdded = &added;
    m.mAddOne = true;
    m.Listen();
    std::vector<HHANDLER> handles;
    MNotifyEscaped(1).Send("Gameplay");
    // Registrations made during a delivery wait for the next message.
    EXPECT_EQ(gCalls, std::vector<std::string>{"m"});
    MNotifyEscaped(1).Send("Gameplay");
    // One call from the first message, then m and the sixteen new registrations for the second: 18
    // in all.
    EXPECT_EQ(gCalls.size(), 2u + 16u);
    Handler::Destroy(m.mSelf);
    // Sixteen registrations share one Listener, which remembers the handle of the last. The other
    // fifteen have to be looked up in the system's map by key.
    Handler::Destroy(added.mHandle); // the last one
    EXPECT_EQ(Handler::Count(), mStartCount + 15);
    // The other fifteen registrations were given their own handles.
    auto &map = System::mObj->GetPortKeyMap();
    // Handles are gathered first and destroyed afterwards, because Destroy changes the map that
    // the loop walks.
    std::vector<HHANDLER> left;
    for (auto &rec : map)
        if (rec.second.key == System::CreateKey("Gameplay", MNotifyEscaped::_GetKind()))
            left.push_back(rec.first);
    for (HHANDLER h : left)
        Handler::Destroy(h);
}

void StaticEscape(const MNotifyEscaped &m) {
    gCalls.push_back("static" + std::to_string(m.fReason));
}

// The ports i * 7919 + 1 are distinct and not zero, which makes 1500 pairs. Sending to every 97th,
// from i = 0 to 1455, gives 16 calls, and the second of them is for i = 97.
TEST_F(ZodezeTest, StaticHandlerAndManyPairs) {
    std::vector<HHANDLER> handles;
    // Many ports: the table grows and still finds every pair.
    for (int i = 0; i < 1500; ++i)
        handles.push_back(Handler::StaticHandler<MNotifyEscaped>(&StaticEscape)
                              ._AddToPort(Hash32(static_cast<uint32_t>(i * 7919 + 1))));
    EXPECT_GE(System::mObj->NodeCount(), 1500u);
    for (int i = 0; i < 1500; i += 97) {
        MNotifyEscaped m(i);
        m.Send(Hash32(static_cast<uint32_t>(i * 7919 + 1)));
    }
    ASSERT_EQ(gCalls.size(), 16u);
    EXPECT_EQ(gCalls[1], "static97");
    for (HHANDLER h : handles)
        Handler::Destroy(h);
}

} // namespace

#include "Generated/Messages/MGamePlayMoment.hpp"

namespace {

// Stores copies, so the fields can be checked after the queued event is gone.
struct MomentListener {
    std::vector<MGamePlayMoment> mGot;
    void On(const MGamePlayMoment &m) { mGot.push_back(m); }
};

TEST_F(ZodezeTest, SeventyTwoByteMomentTravelsThroughTheQueue) {
    MomentListener l;
    HHANDLER h = Handler::MemberHandler<MGamePlayMoment, MomentListener>(&l, &MomentListener::On)
                     ._AddToPort("MomentStrm");
    MGamePlayMoment m(UMath::Vector4(1, 2, 3, 4), UMath::Vector4(5, 6, 7, 8), UMath::Vector4(9, 10, 11, 12),
                      77, 0xC0FFEEu);
    // 16 bytes of header, three vectors of 16 and two fields of four: 16 + 48 + 8 = 72.
    EXPECT_EQ(m.mSize, 72u);
    m.Post("MomentStrm");
    EXPECT_EQ(EventSys::Flush(0), 1);
    ASSERT_EQ(l.mGot.size(), 1u);
    EXPECT_EQ(l.mGot[0].fVelocity.z, 11.0f);
    EXPECT_EQ(l.mGot[0].fWorldID, 77u);
    EXPECT_EQ(l.mGot[0].fAttribKey, 0xC0FFEEu);
    Handler::Destroy(h);
}

} // namespace

namespace {

// Both handles must be set before the first send: mPartner is destroyed from inside On.
struct Echo {
    int mDepth = 0;
    HHANDLER mSelf{};
    HHANDLER mPartner{};
    void On(const MNotifyEscaped &m) {
        // Logged before the nested send, so the outer call stands first in the list.
        gCalls.push_back("echo" + std::to_string(m.fReason));
        // A nested send to the same pair, which also removes the partner.
        if (m.fReason > 0) {
            // Reasons 2 and 1 both come through here; the second Destroy finds the partner already
            // gone. Reason 0 ends the recursion.
            Handler::Destroy(mPartner);
            MNotifyEscaped(m.fReason - 1).Send("Gameplay");
        }
    }
};

TEST_F(ZodezeTest, NestedSendToTheSamePair) {
    Echo e;
    Listener partner("partner");
    e.mSelf = Handler::MemberHandler<MNotifyEscaped, Echo>(&e, &Echo::On)._AddToPort("Gameplay");
    e.mPartner = partner.Listen("Gameplay");
    MNotifyEscaped(2).Send("Gameplay");
    // The partner was registered when the first send began, yet it is not called in the outer
    // delivery or in the nested ones.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"echo2", "echo1", "echo0"}));
    Handler::Destroy(e.mSelf);
}

} // namespace

/*
 * Checks how Deliver turns a plain static-data record into a message: sent at once or queued for
 * Flush, or refused when the record's kind or size is wrong. Handlers on a named port collect what
 * arrives, so both the return value and the actual delivery are checked. The event system has to
 * be started before anything is posted, and the queues are cleared afterwards. The last test
 * follows an object key through a message back to the live object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MNotifyTimer.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Sequencer/PrintCapture.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"

namespace {

using EventSys::Hash32;

class MessageDeliverTest : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }

    // The kind and port form the 8-byte header that Deliver reads, and the three 4-byte fields
    // bring the record to 20 bytes. Tests start from this valid record and spoil one thing at a
    // time.
    static MNotifyLapFinished::StaticData Record(int lap) {
        MNotifyLapFinished::StaticData s{};
        s.fMessageKind = MNotifyLapFinished::_GetKind();
        s.fMessagePort = Hash32("Gameplay");
        s.fRacer = static_cast<HSIMABLE>(12);
        s.fLap = lap;
        s.fLapTime = 75.25f;
        return s;
    }
};

TEST_F(MessageDeliverTest, SentAtOnceToTheRecordsPort) {
    Catch<MNotifyLapFinished> gameplay("Gameplay");
    MNotifyLapFinished::StaticData s = Record(3);
    EXPECT_TRUE(MNotifyLapFinished::Deliver(&s, false));
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    const MNotifyLapFinished &m = gameplay.mGot[0];
    EXPECT_EQ(m.mPort, Hash32("Gameplay"));
    // The message has a 16-byte header where the record has 8, so the same three fields give 16 +
    // 12 = 28.
    EXPECT_EQ(m.mSize, 28u);
    EXPECT_EQ(m.GetRacer(), static_cast<HSIMABLE>(12));
    EXPECT_EQ(m.GetLap(), 3);
    EXPECT_EQ(m.GetLapTime(), 75.25f);
    // Another port hears nothing.
    s.fMessagePort = Hash32("Frontend");
    // True means the record was accepted, not that a handler heard it: the count below stays at 1.
    EXPECT_TRUE(MNotifyLapFinished::Deliver(&s, false));
    EXPECT_EQ(gameplay.mGot.size(), 1u);
    // Put back so that the call through the definition below reaches the catcher again.
    s.fMessagePort = Hash32("Gameplay");
    EXPECT_EQ(EventSys::Flush(0), 0); // nothing was queued
    // The definition's entry is the same function.
    const Zodeze::MessageDef &def = MNotifyLapFinished::MessageDefinition;
    EXPECT_TRUE(def.Construct(&s, false));
    EXPECT_EQ(gameplay.mGot.size(), 2u);
}

TEST_F(MessageDeliverTest, QueuedDeliveryCarriesTheValuesAsPosted) {
    Catch<MNotifyLapFinished> gameplay("Gameplay");
    MNotifyLapFinished::StaticData s = Record(3);
    EXPECT_TRUE(MNotifyLapFinished::Deliver(&s, true));
    EXPECT_TRUE(gameplay.mGot.empty());
    s.fLap = 99; // changed after posting
    s.fMessagePort = Hash32("Frontend");
    // Had the port or lap been read only at the flush, the message would have gone to the other
    // port or carried 99.
    EXPECT_EQ(EventSys::Flush(0), 1);
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].GetLap(), 3);
}

TEST_F(MessageDeliverTest, RecordsOfAnotherClassOrTooShortAreRefused) {
    Catch<MNotifyLapFinished> gameplay("Gameplay");
    MNotifyLapFinished::StaticData good = Record(1), other = Record(1), none = Record(1);
    other.fMessageKind = MRestartRace::_GetKind();
    none.fMessageKind = Hash32(0u);
    // A row's delivered flag is both the expected return value and whether the catcher gets a
    // message. The sizes straddle the 20 bytes needed: 19 fails, 20 passes, and 64 passes because
    // the size is a lower bound, not an exact match.
    struct Case {
        const char *what;
        const Zodeze::StaticData *data;
        int size; // -1: the unbounded form
        bool queued, delivered;
    } cases[] = {
        {"another class's record", &other, -1, false, false},
        {"another class's record, queued", &other, -1, true, false},
        {"kind 0", &none, -1, false, false},
        {"no record", nullptr, -1, true, false},
        {"one byte short", &good, 19, false, false},
        {"only the header", &good, 8, true, false},
        {"bounded, another class", &other, 20, false, false},
        {"bounded, whole record", &good, 20, false, true},
        {"bounded, larger buffer", &good, 64, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gameplay.mGot.clear();
        // The sign is tested before the cast, since -1 as uint32_t would become 4294967295 and
        // pass as a huge buffer.
        bool ok = c.size < 0 ? MNotifyLapFinished::Deliver(c.data, c.queued)
                             : MNotifyLapFinished::Deliver(c.data, static_cast<uint32_t>(c.size), c.queued);
        EXPECT_EQ(ok, c.delivered);
        // The flush has to precede the count below, because a queued message reaches the catcher
        // only here.
        EXPECT_EQ(EventSys::Flush(0), c.delivered && c.queued ? 1 : 0);
        EXPECT_EQ(gameplay.mGot.size(), c.delivered ? 1u : 0u);
    }
}

TEST_F(MessageDeliverTest, RefusalNamesTheKinds) {
    MNotifyLapFinished::StaticData s = Record(1);
    {
        PrintCapture out;
        s.fMessageKind = MRestartRace::_GetKind();
        EXPECT_FALSE(MNotifyLapFinished::Deliver(&s, false));
        EXPECT_NE(out.Get().find("MNotifyLapFinished"), std::string::npos) << out.Get();
        EXPECT_NE(out.Get().find("MRestartRace"), std::string::npos) << out.Get();
    }
    {
        PrintCapture out;
        // The right kind again, so that only the size can cause this refusal.
        s.fMessageKind = MNotifyLapFinished::_GetKind();
        EXPECT_FALSE(MNotifyLapFinished::Deliver(&s, 12, false));
        EXPECT_NE(out.Get().find("MNotifyLapFinished refuses a static-data record of 12 bytes (it needs 20)"),
                  std::string::npos)
            << out.Get();
    }
}

TEST_F(MessageDeliverTest, FieldlessRecordIsItsHeader) {
    Catch<MRestartRace> gameplay("Gameplay");
    MRestartRace::StaticData s{};
    s.fMessageKind = MRestartRace::_GetKind();
    s.fMessagePort = Hash32("Gameplay");
    // With no fields the minimum is the 8-byte header alone, so 7 is refused and 8 accepted.
    EXPECT_FALSE(MRestartRace::Deliver(&s, 7, false));
    EXPECT_TRUE(MRestartRace::Deliver(&s, 8, false));
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].mSize, 16u);
}

TEST_F(MessageDeliverTest, QueuedTextIsThePointerNotACopy) {
    // Static storage lets the handler write these without capturing anything.
    static const char *seen = nullptr;
    static std::string text;
    Zodeze::HHANDLER h = Zodeze::Handler::StaticHandler<MNotifyTimer>([](const MNotifyTimer &m) {
                             seen = m.GetName();
                             text = m.GetName();
                         })._AddToPort("Gameplay");
    // This buffer must outlive the flush, because the queued message holds only its address.
    char name[16] = "first";
    MNotifyTimer(name).Post("Gameplay");
    std::strcpy(name, "later");
    EXPECT_EQ(EventSys::Flush(0), 1);
    EXPECT_EQ(seen, name);
    EXPECT_EQ(text, "later");
    // Added by hand, so it is also removed by hand; left on the port, it could hear later
    // messages.
    Zodeze::Handler::Destroy(h);
}

} // namespace

namespace {

// A trigger's message names it by key; the receiver gets the object back
// through the gameplay manager.
TEST(MessageFields, InstanceKeyLeadsBackToTheRuntimeObject) {
    EventTest::Start();
    const uint32_t key = Attrib::StringToKey("gate");
    // The conversion to a pointer performs the lookup, and it gives null rather than failing when
    // there is no manager.
    GRuntimeInstance *none = GCollectionKey(key);
    EXPECT_EQ(none, nullptr); // no manager
    GameplayTest::GameplayData gameplay(
        "collection gameplay gate parent trigger\nTemplate 0\nTemplateBinding 6\n");
    gameplay.Manager().BeginGameplay();
    GTrigger *trigger = gameplay.Get<GTrigger>("gate");
    ASSERT_NE(trigger, nullptr);
    // Built from the object but storing its key, so the receiver's conversion looks the object up
    // afresh.
    MTriggerEnter m(GCollectionKey(trigger), static_cast<HSIMABLE>(5));
    EXPECT_EQ(m.GetSender().GetCollectionKey(), key);
    GRuntimeInstance *back = m.GetSender();
    EXPECT_EQ(back, trigger);
    EXPECT_EQ(static_cast<GRuntimeInstance *>(GCollectionKey(key + 1)), nullptr);
    EXPECT_EQ(static_cast<GRuntimeInstance *>(GCollectionKey(nullptr)), nullptr);
    // The cast selects the constructor that takes an object; a null object becomes key 0.
    EXPECT_EQ(GCollectionKey(static_cast<const GRuntimeInstance *>(nullptr)).GetCollectionKey(), 0u);
    gameplay.Manager().EndGameplay();
    EXPECT_EQ(static_cast<GRuntimeInstance *>(GCollectionKey(key)), nullptr) << "gone with gameplay";
    EventSys::ClearQueues(-1);
}

} // namespace

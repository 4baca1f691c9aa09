// The event log's line of fields: every field of every kind shows its value,
// and a line that does not fit is cut short within the buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "generated/Events/EChangeState.hpp"
#include "generated/Events/ECollision.hpp"
#include "generated/Events/EDebugPrint.hpp"
#include "generated/Events/EExitEngagableTrigger.hpp"
#include "generated/Events/EFireEventTag.hpp"
#include "generated/Events/ESimTick.hpp"
#include "generated/Events/EVehicleReset.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventFieldText.hpp"

namespace {

using namespace EventSys;

// Starts the event system before each test and afterwards empties the queues without running any
// record's action, so records made only to be described are not carried out.
class EventDescribe : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { ClearQueues(-1); }
};

// Puts the event's line into a local buffer and returns a copy. A line longer than 1023 characters
// would arrive cut, so an exact comparison needs shorter lines.
std::string Describe(const Event &e) {
    char text[1024];
    e.Describe(text, sizeof(text));
    return text;
}

// Every word of a line is "name=value".
void ExpectEveryFieldHasAValue(const std::string &line) {
    // Words are split at white space, so a text value that holds a space would yield a word
    // without '=' and fail here. Texts passed through this check must therefore be single words,
    // such as "hello".
    std::istringstream words(line);
    std::string w;
    int n = 0;
    while (words >> w) {
        ++n;
        EXPECT_NE(w.find('='), std::string::npos) << w << " in " << line;
    }
    // Without the count an empty line would pass, as the loop would check nothing.
    EXPECT_GT(n, 0) << line;
}

// The floats are exact in binary, such as 0.25 and 0.125, so their text is short and has no
// rounding tail. Keys are padded to eight hex digits (0x12 becomes 0x00000012), and a null text
// reads null without quotes, which sets it apart from a real text.
TEST_F(EventDescribe, VectorsHandlesKeysTextsAndFramesShowTheirValues) {
    const struct {
        std::string line, want;
    } cases[] = {
        {Describe(*EVehicleReset::Create(static_cast<HSIMABLE>(3), UMath::Vector3(1.5f, -2.0f, 0.25f),
                                         UMath::Vector3(4.0f, 5.0f, 6.0f))),
         "fhSimable=3 fFrom=(1.5,-2,0.25) fTo=(4,5,6)"},
        {Describe(*EChangeState::Create(0xDEADBEEFu, 0x12u)), "fActivityKey=0xDEADBEEF fStateKey=0x00000012"},
        {Describe(*EDebugPrint::Create("hello")), "fDebugMsg=\"hello\""},
        {Describe(*EDebugPrint::Create(nullptr)), "fDebugMsg=null"},
        {Describe(*EExitEngagableTrigger::Create(nullptr)), "fRaceActivity=null"},
        {Describe(*ESimTick::Create(Sim::Internal::Frame{2, 3, 0.5f, 0.25f, 0.125f})),
         "fFrame.Stage=2 fFrame.NumStages=3 fFrame.ElapsedSim=0.5 fFrame.ElapsedReal=0.25 "
         "fFrame.LastFrame=0.125"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.line, c.want);
        ExpectEveryFieldHasAValue(c.line);
    }
}

// An address differs between a capture and its replay: a pointer shows
// whether it is set.
TEST_F(EventDescribe, APointerShowsWhetherItIsSet) {
    int somewhere = 0;
    EXPECT_EQ(Describe(*EExitEngagableTrigger::Create(&somewhere)), "fRaceActivity=set");
}

TEST_F(EventDescribe, RecordFieldsShowTheirMembers) {
    Sim::Collision::Info info{};
    info.type = Sim::Collision::WORLD;
    info.objA = static_cast<HSIMABLE>(7);
    info.position = UMath::Vector3(1, 2, 3);
    info.normal = UMath::Vector3(0, 1, 0);
    info.force = 250.0f;
    const std::string collision = Describe(*ECollision::Create(info));
    ExpectEveryFieldHasAValue(collision);
    EXPECT_NE(collision.find("fInfo.objA=7"), std::string::npos) << collision;
    EXPECT_NE(collision.find("fInfo.position=(1,2,3)"), std::string::npos) << collision;
    EXPECT_NE(collision.find("fInfo.force=250"), std::string::npos) << collision;

    DynamicData d{};
    d.fhSimable = static_cast<HSIMABLE>(5);
    d.fPosition = UMath::Vector4(1, 2, 3, 1);
    d.fWorldID = 0x1000005u;
    // Engine 0 is no engine: nothing is fired.
    const std::string tag =
        Describe(*EFireEventTag::Create(Hash32(0xABCDu), 1, 0, HENGINE{}, Hash32(0x42u), d));
    ExpectEveryFieldHasAValue(tag);
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix and leaves the rest of the line open.
    EXPECT_EQ(
        tag.rfind("fTag=0x0000ABCD fDelayed=1 fAllSystems=0 fEventSeqEngine=0 fEventSeqSystem=0x00000042", 0),
        0u)
        << tag;
    EXPECT_NE(tag.find("fDynamicData.fhSimable=5"), std::string::npos) << tag;
    EXPECT_NE(tag.find("fDynamicData.fWorldID=0x01000005"), std::string::npos) << tag;
    EXPECT_NE(tag.find("fDynamicData.fPosition=(1,2,3,1)"), std::string::npos) << tag;
}

TEST(EventFieldText, ALineTooLongIsCutWithinTheBuffer) {
    char out[24];
    std::memset(out, 'x', sizeof(out));
    // The writer is told of 16 of the 24 bytes; the rest stay 'x' and reveal a write past the end.
    FieldText text(out, 16);
    text.Int("first", 12345);
    text.Text("second", "a long text that does not fit");
    text.UInt("third", 7);
    EXPECT_EQ(std::strlen(out), 15u);
    // "first=12345" and the space take 12 characters, which leaves three for "sec" and the last
    // byte for the terminator. The third field finds no room and adds nothing.
    EXPECT_EQ(std::string(out), std::string("first=12345 sec"));
    EXPECT_EQ(out[16], 'x') << "nothing written past the buffer";
    FieldText none(out, 0);
    none.Int("n", 1);
    EXPECT_EQ(out[0], 'f') << "a buffer of no bytes is left alone";
}

} // namespace

// Event, state and phase channels: events fire once as playback passes
// them (and again when it wraps), sound events unpack their parameters bit
// by bit, state keys decode their fields into the state buffer, and the
// phase is sampled at its rate, cyclic channels wrapped; and one compound
// holding a channel of each kind answers every question in one evaluation.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/FnEventChannel.hpp"
#include "QivGL4Anim/FnStateChannel.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// The skeleton of the fixture and every channel written in these tests carry this same checksum.
constexpr uint16_t kCheck = 0x7373;

class EventStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mSkeleton = std::make_unique<LoadedSkeleton>(kCheck, 3);
    }
    std::unique_ptr<LoadedSkeleton> mSkeleton;
};

// Writes each event as id@time, cutting the time to three characters, so "1.000000" becomes "1.0";
// trigger times must stay below ten for that to hold. Parameters are added only when the event's
// mUserData is this recorder, which shows that the pointer given to EvalEvent was passed through.
struct Recorder : EventHandler {
    std::vector<std::string> got;
    void HandleEvent(float time, const Event &e, void *userData) override {
        std::string line = std::to_string(e.eventId) + "@" + std::to_string(e.triggerTime).substr(0, 3);
        if (userData) {
            const RuriEventParameters *p = static_cast<const RuriEventParameters *>(userData);
            if (p->mUserData == this)
                for (int i = 0; i < p->mNumParams; ++i)
                    line += " " + std::to_string(p->mParams[i]);
        }
        got.push_back(line);
        (void)time;
    }
};

// The table is indexed by event id. Entries start out null, and a null entry means that the event
// is passed without a call.
struct Handlers {
    EventHandler *table[kNumEventHandlers] = {};
};

AnimChannel::Channel Events() {
    AnimChannel::Channel c;
    c.name = "e";
    c.type = AnimChannel::RawEvent;
    c.checkSum = kCheck;
    // Each event's id equals its time, so the expected lists read directly as the times that were
    // crossed.
    c.events = {{1, 1.0f, 0, 0}, {2, 2.0f, 0, 0}, {3, 3.0f, 0, 0}};
    return c;
}

TEST_F(EventStateTest, EventsFireAsPlaybackPassesThemAndWrappingFiresTheRestAndTheStart) {
    TestBank bank([](ElfObject::Writer &w) {
        return std::vector<std::pair<std::string, uint32_t>>{{"e", AnimChannel::Write(w, Events())}};
    });
    Recorder r;
    Handlers h;
    h.table[1] = h.table[2] = h.table[3] = &r;
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("e")));
    ASSERT_NE(fn, nullptr);
    struct Step {
        float p, t;
        std::vector<std::string> fired;
    };
    // One evaluator runs all steps in order. A forward step takes in its end: 1.5 to 3.0 fires 2
    // and 3. A smaller end time means a wrap: 3.0 to 2.5 has nothing left before the end and then
    // fires 1 and 2 from the start. A step of no length fires only an event lying exactly on it,
    // so 2.0 to 2.0 gives 2 and 0.5 to 0.5 nothing.
    const Step steps[] = {{0.0f, 1.5f, {"1@1.0"}},
                          {1.5f, 3.0f, {"2@2.0", "3@3.0"}},
                          {3.0f, 2.5f, {"1@1.0", "2@2.0"}},
                          {2.5f, 0.5f, {"3@3.0"}},
                          {0.5f, 0.5f, {}},
                          {0.5f, 2.0f, {"1@1.0", "2@2.0"}},
                          {2.0f, 2.0f, {"2@2.0"}},
                          {2.5f, 1.0f, {"3@3.0", "1@1.0"}}};
    for (const Step &s : steps) {
        r.got.clear();
        EXPECT_TRUE(fn->EvalEvent(s.p, s.t, h.table, nullptr));
        EXPECT_EQ(r.got, s.fired) << s.p << " to " << s.t;
    }
    // A null handler fires nothing, and playback still moves past it.
    h.table[2] = nullptr;
    // A new evaluator starts from the beginning, not from where the steps above stopped. The
    // second call must give 3 alone: event 2, passed without a handler, is not kept for later.
    Fn other(MemoryPoolManager::NewFnAnim(bank.Anim("e")));
    r.got.clear();
    other->EvalEvent(0.0f, 2.5f, h.table, nullptr);
    EXPECT_EQ(r.got, (std::vector<std::string>{"1@1.0"}));
    r.got.clear();
    other->EvalEvent(2.5f, 3.5f, h.table, nullptr);
    EXPECT_EQ(r.got, (std::vector<std::string>{"3@3.0"}));
    // The values Eval is given are no handler table, even when their bytes
    // would be one: Eval fires nothing.
    Fn fresh(MemoryPoolManager::NewFnAnim(bank.Anim("e")));
    r.got.clear();
    fresh->Eval(0.0f, 3.0f, reinterpret_cast<float *>(h.table));
    EXPECT_TRUE(r.got.empty());
}

TEST_F(EventStateTest, SoundEventParametersUnpackBitByBitFromTheirStartValues) {
    TestBank bank([](ElfObject::Writer &w) {
        // The parameters start from 10 and 0 and are 3 and 7 bits wide, packed from the lowest bit
        // up. 0x5D is 0101 1101: its low three bits are 5, so 10 + 5 = 15. The other five bits are
        // 11, and the low two bits of 0x01 go above them: 11 + 32 = 43. The recorded id 5 comes
        // from the description, not from the event's own 0.
        const uint32_t at = AnimChannel::WriteRuriEvents(w, kCheck, {{5, 0x1234, {10, 0}, {3, 7}}},
                                                         {{0, 1.0f, {0x5D, 0x01}}});
        return std::vector<std::pair<std::string, uint32_t>>{{"s", at}};
    });
    Recorder r;
    Handlers h;
    h.table[5] = &r;
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("s")));
    ASSERT_NE(fn, nullptr);
    // Eval fires nothing, whatever its values' bytes hold.
    fn->Eval(0.0f, 2.0f, reinterpret_cast<float *>(h.table));
    EXPECT_TRUE(r.got.empty());
    EXPECT_TRUE(fn->EvalEvent(0.0f, 2.0f, h.table, &r));
    EXPECT_EQ(r.got, (std::vector<std::string>{"5@1.0 15 43"}));
}

TEST_F(EventStateTest, StateKeysDecodeTheirFieldsAndTheFirstKeyThatPassesATestIsFound) {
    // A bit, two bits into byte 4, two 2-bit fields, then a 16-bit word.
    const std::vector<uint16_t> fields = {0x0000 | 0, 0x2000 | 4, 0x2000 | 5, 0x2000 | 6,
                                          0x8000 | 0x0800 | 8};
    TestBank bank([&](ElfObject::Writer &w) {
        const uint32_t at = AnimChannel::WriteRawState(
            w, kCheck, 30, fields, 8,
            {{0.0f, {0xC9, 0x34, 0x12}}, {10.0f, {0x40, 0x78, 0x56}}, {20.0f, {0xFF, 0xCD, 0xAB}}});
        return std::vector<std::pair<std::string, uint32_t>>{{"s", at}};
    });
    Fn fn(MemoryPoolManager::NewFnAnim(bank.Anim("s")));
    ASSERT_NE(fn, nullptr);
    struct Case {
        float t;
        uint8_t bit, two, three, four;
        uint16_t word;
    };
    // 0xC9 = 1100 1001: the bit 1, then bits 6-5 = 10, 4-3 = 01, 2-1 = 00;
    // the word is read at the first data byte after the 7 bits... of byte 0.
    for (Case c : {Case{5, 1, 2, 1, 0, 0x34C9}, Case{15, 0, 2, 0, 0, 0x7840}, Case{25, 1, 3, 3, 3, 0xCDFF},
                   Case{5, 1, 2, 1, 0, 0x34C9}}) {
        // The bit fields are taken from the top of the byte down. Key 0x40 is 0 10 00 00, giving
        // 0, 2, 0 and 0, and the word takes bytes 0x40 and 0x78, low byte first: 0x7840. The
        // buffer is cleared for each case so no field can pass on a former value, and the last
        // case goes back in time to check that an earlier key is found again.
        State s{};
        ASSERT_TRUE(fn->EvalState(c.t, &s));
        EXPECT_EQ(s.mBuffer[0], c.bit) << c.t;
        EXPECT_EQ(s.mBuffer[4], c.two) << c.t;
        EXPECT_EQ(s.mBuffer[5], c.three) << c.t;
        EXPECT_EQ(s.mBuffer[6], c.four) << c.t;
        EXPECT_EQ(s.mBuffer[8] | s.mBuffer[9] << 8, c.word) << c.t;
    }
    // The three keys decode byte 4 as 2, 2 and 3, so only the key at 20.0 passes. Searching from
    // 20.0 itself finds nothing, as the search looks only beyond the time it is given.
    struct Two : StateTest {
        bool Pass(const State *s) const override { return s->mBuffer[4] == 3; }
    } two;
    float time = -1;
    EXPECT_TRUE(fn->FindTime(two, 0.0f, time));
    EXPECT_EQ(time, 20.0f);
    EXPECT_FALSE(fn->FindTime(two, 20.0f, time));
    float length = 0;
    EXPECT_TRUE(fn->GetLength(length));
    EXPECT_EQ(length, 30.0f);
}

TEST_F(EventStateTest, ThePhaseIsSampledAtItsRateAndACyclicChannelWraps) {
    TestBank bank([](ElfObject::Writer &w) {
        std::vector<uint8_t> samples;
        for (int i = 0; i < 32; ++i)
            samples.push_back(static_cast<uint8_t>(8 * i));
        return std::vector<std::pair<std::string, uint32_t>>{
            {"ends", AnimChannel::WritePhase(w, kCheck, 3, 0, 0, {4, 6}, {0, 255, 128, 0})},
            {"cyclic", AnimChannel::WritePhase(w, kCheck, 31, 2, 2, {4, 6}, samples)},
            {"rate2", AnimChannel::WritePhase(w, kCheck, 9, 0, 0x10, {4, 6}, {0, 10, 20, 30, 40, 50})}};
    });
    Fn ends(MemoryPoolManager::NewFnAnim(bank.Anim("ends")));
    ASSERT_NE(ends, nullptr);
    float a = 0;
    // A sample byte spans the full circle: angle = byte * 360/255 - 180. So 0 gives -180, 255
    // gives 180, and 128 gives about 0.7059.
    for (auto c : {std::pair<float, float>{0.0f, -180.0f}, {1.0f, 180.0f}, {2.0f, 0.7058868f}}) {
        ends->Eval(0, c.first, &a);
        EXPECT_NEAR(a, c.second, 1e-4f) << c.first;
    }
    Fn cyclic(MemoryPoolManager::NewFnAnim(bank.Anim("cyclic")));
    float at10 = 0, at40 = 0, at25 = 0, atMinus5 = 0;
    cyclic->Eval(0, 10.0f, &at10);
    cyclic->Eval(0, 40.0f, &at40);
    cyclic->Eval(0, 25.0f, &at25);
    // Both pairs lie 30 frames apart, 10 with 40 and 25 with -5, and wrapping must give exactly
    // the same angle. This call also has to be the last one, because the frame and side checked
    // below are what it leaves in the evaluator.
    cyclic->Eval(0, -5.0f, &atMinus5);
    EXPECT_EQ(at40, at10);
    EXPECT_EQ(atMinus5, at25);
    FnPhaseChan *phase = static_cast<FnPhaseChan *>(cyclic.get());
    EXPECT_EQ(phase->mCurrentFrame, 2);
    EXPECT_TRUE(phase->mRight);
    EXPECT_EQ(cyclic->GetPhaseChan(), reinterpret_cast<PhaseChan *>(bank.Anim("cyclic")));
    Fn rate2(MemoryPoolManager::NewFnAnim(bank.Anim("rate2")));
    // The 0x10 given to the writer comes out as a sample every 2 frames. Frame 3 is then halfway
    // between samples 1 and 2, whose bytes are 10 and 20: about -165.88 and -151.76, averaging
    // -158.82.
    EXPECT_EQ(static_cast<FnPhaseChan *>(rate2.get())->mSampleRate, 2);
    float at3 = 0;
    rate2->Eval(0, 3.0f, &at3);
    const float s1 = 10 * 1.4117647f - 180.0f, s2 = 20 * 1.4117647f - 180.0f;
    EXPECT_FLOAT_EQ(at3, 0.5f * s1 + 0.5f * s2);
}

TEST_F(EventStateTest, RecordsThatOverrunTheirWorkAreasGiveNoEvaluator) {
    // The bank is loaded and its evaluators are asked for inside the capture, so the text holds
    // every complaint. In "far" a two-byte field at byte 79 needs byte 80, one beyond the last. In
    // "ruri" 257 one-bit parameters fit easily into the 40 data bytes, so only their count is at
    // fault. In "wide" the third field runs out of the one-byte key.
    std::string text = CaughtPrints([&] {
        TestBank bank([](ElfObject::Writer &w) {
            AnimChannel::RuriMeta many{1, 0, std::vector<int32_t>(257, 0), std::vector<uint8_t>(257, 1)};
            return std::vector<std::pair<std::string, uint32_t>>{
                {"far", AnimChannel::WriteRawState(w, kCheck, 10, {0x0800 | 79}, 8, {{0.0f, {1}}})},
                {"ruri",
                 AnimChannel::WriteRuriEvents(w, kCheck, {many}, {{0, 1.0f, std::vector<uint8_t>(40, 0)}})},
                {"wide",
                 AnimChannel::WriteRawState(w, kCheck, 10, {0x2000, 0x4000, 0x4000}, 8, {{0.0f, {1}}})}};
        });
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim("far")), nullptr);
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim("ruri")), nullptr);
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(bank.Anim("wide")), nullptr);
    });
    EXPECT_NE(text.find("field 0 writes byte 80 of the 80-byte state"), std::string::npos) << text;
    EXPECT_NE(text.find("an event has more than 256 parameters"), std::string::npos) << text;
    EXPECT_NE(text.find("field 2 reads past its key's byte"), std::string::npos) << text;
}

TEST_F(EventStateTest, ACompoundOfEveryKindAnswersEveryQuestionInOneEvaluation) {
    TestBank bank([](ElfObject::Writer &w) {
        AnimChannel::Channel rot;
        rot.name = "rot";
        rot.type = AnimChannel::DeltaQuat;
        rot.checkSum = kCheck;
        rot.bits = 8;
        // The delta channel addresses floats of the pose directly while its copy below addresses
        // bones. With 12 floats a bone and the rotation at the fifth, float 16 is bone 1's
        // rotation and bone 2's is at 28, which is why both are checked for the same value.
        rot.places = {16};
        for (int f = 0; f < 10; ++f)
            rot.values.push_back({std::sin(0.05f * f), 0, 0, std::cos(0.05f * f)});
        AnimChannel::Channel pos = rot;
        pos.type = AnimChannel::StatelessQ;
        pos.places.clear();
        pos.bones = {2};
        const uint32_t a = AnimChannel::Write(w, rot);
        const uint32_t b = AnimChannel::Write(w, pos);
        const uint32_t e = AnimChannel::Write(w, Events());
        const uint32_t s =
            AnimChannel::WriteRawState(w, kCheck, 10, {0x6000 | 40}, 8, {{0.0f, {9}}, {4.0f, {11}}});
        const uint32_t p = AnimChannel::WritePhase(w, kCheck, 10, 0, 0, {4, 6},
                                                   {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200});
        return std::vector<std::pair<std::string, uint32_t>>{
            {"all", WriteCompound(w, kCheck, {a, b, e, s, p}, 10)}};
    });
    Fn fn(AnimBank::NewFnAnim(bank.Anim("all")));
    ASSERT_NE(fn, nullptr);
    // Three bones of 12 floats each.
    std::vector<float> pose(36, 0.0f);
    // Frame f holds a quaternion whose x is sin(0.05 f), so frame 5 gives sin(0.25). The tolerance
    // of 0.01 leaves room for values stored in 8 bits.
    ASSERT_TRUE(fn->EvalSQT(5.0f, pose.data(), nullptr));
    EXPECT_NEAR(pose[16], std::sin(0.25f), 0.01f);
    EXPECT_NEAR(pose[28], std::sin(0.25f), 0.01f);
    Recorder r;
    Handlers h;
    h.table[1] = h.table[2] = h.table[3] = &r;
    ASSERT_TRUE(fn->EvalEvent(0.0f, 2.5f, h.table, nullptr));
    EXPECT_EQ(r.got, (std::vector<std::string>{"1@1.0", "2@2.0"}));
    State state{};
    ASSERT_TRUE(fn->EvalState(5.0f, &state));
    EXPECT_EQ(state.mBuffer[40], 11);
    ASSERT_NE(fn->GetPhaseChan(), nullptr);
    PhaseValue phase{0};
    EXPECT_FALSE(fn->EvalPhase(5.0f, phase)); // a phase channel answers raw values, not EvalPhase
    // Raw evaluation: the phase channel writes its angle, the event channel nothing.
    std::vector<float> raw(36, 0.0f);
    fn->Eval(0.0f, 5.0f, raw.data());
    // Sample 5 is byte 100, about -38.82 degrees. The angle lands in float 0, which neither pose
    // channel uses.
    EXPECT_NEAR(raw[0], 100 * 1.4117647f - 180.0f, 1e-4f);
}

} // namespace

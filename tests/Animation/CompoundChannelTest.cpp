// The compound animation: its channels' evaluators made on the first
// question and asked from the last channel to the first, seconds turned to
// frames by the clip's rate, and channels that give no evaluator passed over.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

constexpr uint16_t kCheck = 0x0C0C;

// The same value goes to all the places of a frame, so a float read back tells both its channel
// and its frame: base 5.0 at frame 60 gives 5.6.
AnimChannel::Channel Lerp(std::vector<uint16_t> places, float base, int frames = 90) {
    AnimChannel::Channel c;
    c.name = "lerp";
    c.type = AnimChannel::DeltaLerp;
    c.checkSum = kCheck;
    c.bits = 16;
    c.places = places;
    for (int f = 0; f < frames; ++f)
        c.values.push_back(std::vector<float>(places.size(), base + 0.01f * static_cast<float>(f)));
    return c;
}

// The skeleton has three bones of 12 floats, hence the 36-float poses below. Its check-sum is the
// one Lerp() and the compounds carry. mImage is declared last and so is destroyed first, before
// the skeleton.
class CompoundChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Start();
        mSkeleton = std::make_unique<LoadedChunk>(BCHUNK_QIVGL_SKELETONS, ChainSkeleton(kCheck, 3, "three"),
                                                  LoaderQivGLSkeletons, UnloaderQivGLSkeletons);
    }
    // Takes an offset as the writer returned it and points into the linked image, so Link() must
    // have run and mImage must still be alive.
    AnimMemoryMap *At(uint32_t offset) {
        return reinterpret_cast<AnimMemoryMap *>(mImage->image.Data() + ElfObject::Writer::kDataOffset +
                                                 offset);
    }
    // Call it once all records are written: the image is built from what the writer holds at that
    // moment. It returns void because ASSERT_TRUE needs a void function.
    void Link(ElfObject::Writer &w) {
        mImage = std::make_unique<Linked>(w.Build());
        ASSERT_TRUE(mImage->loader->IsResolved()) << mImage->loader->GetError();
    }
    std::unique_ptr<LoadedChunk> mSkeleton;
    std::unique_ptr<Linked> mImage;
};

TEST_F(CompoundChannelTest, LowerChannelsWinAndSecondsBecomeFramesAtTheClipsRate) {
    ElfObject::Writer w;
    const uint32_t low = AnimChannel::Write(w, Lerp({8, 9}, 1.0f));
    // Place 9 is shared with the low channel, so the two must compete for it, while 8 and 10
    // belong to one channel each.
    const uint32_t high = AnimChannel::Write(w, Lerp({9, 10}, 5.0f));
    const uint32_t fps = WriteFpsAttributes(w, 30);
    const uint32_t clip = WriteCompound(w, kCheck, {low, high}, 90, fps);
    // Written without rate attributes, for the case at the end of the test.
    const uint32_t bare = WriteCompound(w, kCheck, {low}, 90);
    Link(w);
    Fn compound(MemoryPoolManager::NewFnAnim(At(clip)));
    Fn lowOnly(MemoryPoolManager::NewFnAnim(At(low)));
    ASSERT_NE(compound, nullptr);
    ASSERT_NE(lowOnly, nullptr);
    std::vector<float> pose(36, 0.0f), direct(36, 0.0f);
    // At frame 60 the low channel holds 1.6 and the high one 5.6. Channel 1 is asked first and
    // writes 9 and 10, then channel 0 writes 8 and 9, which leaves 1.6, 1.6, 5.6.
    ASSERT_TRUE(compound->EvalSQT(60.0f, pose.data(), nullptr));
    // The low channel played alone gives the exact decoded floats, so places 8 and 9 can be
    // compared without a tolerance.
    lowOnly->EvalSQT(60.0f, direct.data(), nullptr);
    EXPECT_EQ(pose[8], direct[8]);
    EXPECT_EQ(pose[9], direct[9]); // channel 0 overwrites channel 1
    EXPECT_NEAR(pose[10], 5.6f, 1e-3f);
    float length = 0;
    EXPECT_TRUE(compound->GetLength(length));
    EXPECT_EQ(length, 90.0f);

    compound->UseFPS(true);
    std::vector<float> seconds(36, 0.0f);
    // 2 seconds at 30 frames a second is frame 60, the frame already in pose. The length follows
    // the same rate: 90 / 30 = 3 seconds.
    ASSERT_TRUE(compound->EvalSQT(2.0f, seconds.data(), nullptr));
    EXPECT_EQ(seconds, pose);
    EXPECT_TRUE(compound->GetLength(length));
    EXPECT_EQ(length, 3.0f);
    // Switching off and on again must leave the rate at 30.
    compound->UseFPS(false);
    compound->UseFPS(true);
    EXPECT_EQ(static_cast<FnCompoundChannel *>(compound.get())->mFPS, 30);

    // Without a rate, seconds cannot become frames: no length, every time 0.
    Fn noRate(MemoryPoolManager::NewFnAnim(At(bare)));
    noRate->UseFPS(true);
    EXPECT_FALSE(noRate->GetLength(length));
    std::vector<float> atZero(36, 0.0f), zero(36, 0.0f);
    noRate->EvalSQT(2.0f, atZero.data(), nullptr);
    // The bare compound holds only the low channel, so frame 0 of that channel is the whole
    // expected pose: 1.0 at places 8 and 9 and 0 elsewhere.
    lowOnly->EvalSQT(0.0f, zero.data(), nullptr);
    EXPECT_EQ(atZero, zero);
}

TEST_F(CompoundChannelTest, RebindingReleasesTheOldChannelsEvaluatorsAndMakesTheNewOnesOnTheFirstQuestion) {
    ElfObject::Writer w;
    std::vector<uint32_t> channels;
    // The places come out as 8, 20, 32, 8, 20: channels 3 and 4 reuse those of 0 and 1, which
    // keeps all five inside 36 floats.
    for (int i = 0; i < 5; ++i)
        channels.push_back(
            AnimChannel::Write(w, Lerp({static_cast<uint16_t>(12 * i % 36 + 8)}, float(i), 10)));
    const uint32_t three = WriteCompound(w, kCheck, {channels[0], channels[1], channels[2]}, 10);
    const uint32_t five = WriteCompound(w, kCheck, channels, 10);
    Link(w);
    Fn fn(MemoryPoolManager::NewFnAnim(At(three)));
    ASSERT_NE(fn, nullptr);
    FnCompoundChannel *c = static_cast<FnCompoundChannel *>(fn.get());
    EXPECT_EQ(c->mChannels, nullptr);
    PhaseValue phase{0};
    // The question itself gets no answer, yet asking it is enough to make the evaluators.
    EXPECT_FALSE(fn->EvalPhase(1.0f, phase));
    EXPECT_NE(c->mChannels, nullptr);
    unsigned int usage = 0;
    // The first two rounds let the pool reach its working size. Usage is noted at the end of round
    // 1, and rounds 2 and 3 must end on the same figure.
    for (int round = 0; round < 4; ++round) {
        c->SetAnimMemoryMap(At(five));
        EXPECT_EQ(c->mChannels, nullptr);
        std::vector<float> pose(36, -1.0f);
        ASSERT_TRUE(fn->EvalSQT(2.0f, pose.data(), nullptr));
        // The index is 8 + 48 % 36 = 20, the place that channels 1 and 4 share.
        EXPECT_NE(pose[8 + 12 * 4 % 36], -1.0f);
        c->SetAnimMemoryMap(At(three));
        fn->EvalSQT(2.0f, pose.data(), nullptr);
        // Released evaluators are reused: the pool does not grow.
        if (round == 1)
            usage = MemoryPoolManager::GetMemoryPoolUsage();
        if (round > 1) {
            EXPECT_EQ(MemoryPoolManager::GetMemoryPoolUsage(), usage);
        }
    }
}

TEST_F(CompoundChannelTest, AChannelThatGivesNoEvaluatorIsPassedOverAndSelfHoldingCompoundsAreRefused) {
    ElfObject::Writer w;
    const uint32_t good = AnimChannel::Write(w, Lerp({8}, 2.0f, 10));
    const uint32_t bad = AnimChannel::Write(w, Lerp({40}, 3.0f, 10)); // past a three-bone pose
    const uint32_t clip = WriteCompound(w, kCheck, {good, bad}, 10);
    const uint32_t loop = WriteCompound(w, kCheck, {good, good}, 10);
    // The good channel was listed twice only to get a second slot, which is now overwritten with
    // the compound's own offset.
    w.Set32(loop + 16, loop); // its second channel is itself
    WriteBank(w, "loops", {{"clip", clip}, {"loop", loop}});
    std::string text;
    text = CaughtPrints([&] { Link(w); });
    EXPECT_EQ(text, ""); // preparing the bank terminates and reports nothing
    Fn fn(MemoryPoolManager::NewFnAnim(At(clip)));
    ASSERT_NE(fn, nullptr);
    std::vector<float> pose(36, 0.0f);
    bool answered = false;
    // The bad channel is found out here and not when the compound is made, because this first
    // question makes the channel evaluators. The good channel still answers with 2.0 + 5 * 0.01 =
    // 2.05.
    text = CaughtPrints([&] { answered = fn->EvalSQT(5.0f, pose.data(), nullptr); });
    EXPECT_TRUE(answered);
    EXPECT_NEAR(pose[8], 2.05f, 1e-4f);
    EXPECT_NE(text.find("entry 0 writes float 40 of a 36-float pose"), std::string::npos) << text;
    text = CaughtPrints([&] { EXPECT_TRUE(fn->EvalSQT(6.0f, pose.data(), nullptr)); });
    EXPECT_EQ(text, ""); // reported once
    FnAnim *looped = nullptr;
    // A compound that holds itself is refused as a whole when it is made, unlike one with a single
    // bad channel.
    text = CaughtPrints([&] { looped = MemoryPoolManager::NewFnAnim(At(loop)); });
    EXPECT_EQ(looped, nullptr);
    EXPECT_NE(text.find("nest deeper than 8"), std::string::npos) << text;
}

} // namespace

// The bank object and evaluator frame, and the evaluator pool: names found
// by binary search, the evaluators a bank gives for its animations, blocks
// by type and by size class, and the refusals of requests the pool cannot
// meet.
#include "tests/Animation/AnimTestSupport.hpp"

#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QivGL4Internal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace AnimTest;
using namespace QivGL4Anim;

namespace {

// GoogleTest builds a new fixture for each test, so Start() runs again before each body. The pool
// is static and outlives the fixture, so a test has to hand back the blocks it takes.
class AnimFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

// A bank of raw linear headers under the names (sorted), and one compound
// of no channels named "~compound" last.
std::vector<uint8_t> NamedBank(std::vector<std::string> names) {
    // Lookup is a binary search, so the table must be in order. "~compound" can be appended
    // afterwards because '~' sorts after every ASCII letter.
    std::sort(names.begin(), names.end());
    ElfObject::Writer w;
    std::vector<std::pair<std::string, uint32_t>> anims;
    for (const std::string &n : names) {
        w.Align(4);
        // The bank entry keeps the value Put16 returns for the type word, so the alignment has to
        // come before it. The zero word after it fills the header to four bytes.
        anims.push_back({n, w.Put16(AnimTypeId::ANIM_RAWLINEAR)});
        w.Put16(0);
    }
    anims.push_back({"~compound", WriteCompound(w, 0, {}, 10)});
    WriteBank(w, "names", anims);
    return w.Build();
}

TEST_F(AnimFrameTest, NamesAreFoundByBinarySearchInTablesOfOneTwoAndNine) {
    // With "~compound" appended the banks really hold 2, 3 and 10 entries, which gives the search
    // both even and odd ranges to halve.
    const std::vector<std::vector<std::string>> tables = {
        {"b"}, {"b", "d"}, {"b", "d", "f", "h", "j", "l", "n", "p", "r"}};
    for (const auto &names : tables) {
        Linked image(NamedBank(names));
        ASSERT_TRUE(image.loader->IsResolved()) << image.loader->GetError();
        const AnimBank *bank = static_cast<const AnimBank *>(image.Find("AnimationBank"));
        ASSERT_NE(bank, nullptr);
        ASSERT_EQ(bank->GetNumAnims(), static_cast<int>(names.size()) + 1);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(bank->GetAnimIndex(names[i].c_str()), static_cast<int>(i)) << names[i];
            EXPECT_STREQ(bank->GetAnimName(static_cast<int>(i)), names[i].c_str());
            // Between two names, and before the first.
            EXPECT_EQ(bank->GetAnimIndex((names[i] + "a").c_str()), -1);
        }
        EXPECT_EQ(bank->GetAnimIndex("a"), -1);
        EXPECT_EQ(bank->GetAnimIndex("~compound"), static_cast<int>(names.size()));
    }
}

TEST_F(AnimFrameTest, ABankGivesCompoundEvaluatorsAfreshAndNoneForOtherTypesOrIndices) {
    // The bank has two entries: "raw" at index 0 and the compound at index 1. Index 2 is therefore
    // the first one past the end.
    Linked image(NamedBank({"raw"}));
    const AnimBank *bank = static_cast<const AnimBank *>(image.Find("AnimationBank"));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->NewFnAnim(bank->GetAnimIndex("raw")), nullptr);
    EXPECT_EQ(bank->NewFnAnim(-1), nullptr);
    EXPECT_EQ(bank->NewFnAnim(2), nullptr);
    FnAnim *a = bank->NewFnAnim(1);
    FnAnim *b = bank->NewFnAnim(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both evaluators are alive here, so the pool may not give the same block twice even though
    // they play the same animation.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetType(), AnimTypeId::ANIM_COMPOUND);
    float length = 0;
    EXPECT_TRUE(a->GetLength(length));
    // The 10 is the last argument NamedBank passes to WriteCompound.
    EXPECT_EQ(length, 10.0f);
    // A compound of no channels answers nothing and writes nothing.
    float sqt[12] = {};
    EXPECT_FALSE(a->EvalSQT(1.0f, sqt, nullptr));
    EXPECT_EQ(sqt[4], 0.0f);
    // Evaluators live in pool blocks, so they go back through the pool and not through delete.
    MemoryPoolManager::DeleteFnAnim(a);
    MemoryPoolManager::DeleteFnAnim(b);
}

TEST_F(AnimFrameTest, BlocksAreReusedByTypeAndBySizeClass) {
    FnAnim *first = MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_COMPOUND);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), AnimTypeId::ANIM_COMPOUND);
    MemoryPoolManager::DeleteFnAnim(first);
    FnAnim *again = MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_COMPOUND);
    // The same address is expected because the freed block waits for the next request of its type.
    EXPECT_EQ(again, first);
    MemoryPoolManager::DeleteFnAnim(again);

    struct Case {
        unsigned int size, reuse;
        // The class is size / 16 rounded down: 15 gives 0, 200 gives 12 and 4095 gives 255. Each
        // reuse size lies in the class of its size, as 207 does with 200.
        unsigned int sizeClass;
    };
    for (const Case &c :
         {Case{0, 15, 0}, Case{15, 1, 0}, Case{16, 31, 1}, Case{200, 207, 12}, Case{4095, 4090, 255}}) {
        void *block = MemoryPoolManager::NewBlock(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        unsigned int word;
        // The class is kept in the four bytes before the block, where DeleteBlock can find it from
        // the pointer alone.
        std::memcpy(&word, static_cast<uint8_t *>(block) - 4, 4);
        EXPECT_EQ(word, c.sizeClass) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        MemoryPoolManager::DeleteBlock(block);
        void *reused = MemoryPoolManager::NewBlock(c.reuse);
        EXPECT_EQ(reused, block) << c.size << " then " << c.reuse;
        // Sixteen more bytes means the next class, so the request cannot be met from the same
        // list. For 4095 it becomes 4111, above the largest size, so other is null and DeleteBlock
        // below must accept null.
        void *other = MemoryPoolManager::NewBlock(c.size + 16);
        EXPECT_NE(other, block);
        // reused and block are one address, so this single call returns both. Deleting block as
        // well would free it twice.
        MemoryPoolManager::DeleteBlock(reused);
        MemoryPoolManager::DeleteBlock(other);
    }
}

TEST_F(AnimFrameTest, RequestsThePoolCannotMeetGiveNullWithOneMessage) {
    // 4096 is the first size past the limit. It would need class 256, one more than the 255 that
    // 4095 gets.
    std::string text = CaughtPrints([] { EXPECT_EQ(MemoryPoolManager::NewBlock(4096), nullptr); });
    EXPECT_EQ(
        text,
        "QivGL4Anim: a work block is larger than the pool's largest (4,095 bytes): 4096; no evaluator\n");
    text = CaughtPrints([] {
        // The casts are needed to pass numbers as types. The two requests print one line each, in
        // the order they are made.
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(static_cast<AnimTypeId::Type>(26)), nullptr);
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(static_cast<AnimTypeId::Type>(-1)), nullptr);
    });
    EXPECT_EQ(text, "QivGL4Anim: no evaluator of animation type 26; no evaluator\n"
                    "QivGL4Anim: no evaluator of animation type -1; no evaluator\n");
    // Types the bank keeps, and kinds with no evaluator, give none silently.
    text = CaughtPrints([] {
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_STATELESSQ), nullptr);
        EXPECT_EQ(MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_POSEANIM), nullptr);
    });
    EXPECT_EQ(text, "");

    // Filled to the end: the request past it is refused once, then the
    // pool starts afresh (nothing of it is held between tests).
    std::vector<void *> held;
    text = CaughtPrints([&] {
        // The first null ends the loop, so the refusal is printed once however many blocks fitted.
        while (void *b = MemoryPoolManager::NewBlock(2000))
            held.push_back(b);
    });
    EXPECT_FALSE(held.empty());
    // The 2032 agrees with the size classes: 2000 / 16 is class 125, whose blocks span 126 * 16 =
    // 2016 bytes, and 16 more in front hold the class word and keep the alignment.
    EXPECT_EQ(text, "QivGL4Anim: the evaluator pool is full; bytes asked for: 2032; no evaluator\n");
    EXPECT_LE(MemoryPoolManager::GetMemoryPoolUsage(), MemoryPoolManager::gMemoryPoolSize);
    for (void *b : held)
        MemoryPoolManager::DeleteBlock(b);
    // Resetting comes after the blocks are handed back, since a pointer held across it would refer
    // to memory the pool gives out again.
    MemoryPoolManager::ResetPool();
    EXPECT_EQ(MemoryPoolManager::GetMemoryPoolUsage(), 0u);
}

TEST_F(AnimFrameTest, AScratchBufferIsFreedWhenItsLastUserLetsGo) {
    ScratchBuffer &buffer = ScratchBuffer::GetScratchBuffer(2);
    buffer.mBuffer = QivGL4Internal::QivGL4Malloc(64, "test scratch");
    buffer.mSize = 64;
    // The count is set by hand as if two users shared the buffer. The first FreeBuffer takes it
    // from 2 to 1 and keeps the memory; the second reaches 0, frees it and clears the pointer.
    buffer.mRefCount = 2;
    buffer.FreeBuffer();
    EXPECT_NE(buffer.mBuffer, nullptr);
    buffer.FreeBuffer();
    EXPECT_EQ(buffer.mBuffer, nullptr);
    EXPECT_EQ(buffer.mRefCount, 0);
}

TEST_F(AnimFrameTest, APlainEvaluatorAnswersNothingAndAttributesAreFoundById) {
    // The base class refuses every kind of evaluation, so the null outputs passed below are not
    // written through.
    FnAnim plain;
    float values[12] = {};
    PhaseValue phase{0};
    State state{};
    EXPECT_EQ(plain.GetTargetCheckSum(), 0);
    EXPECT_FALSE(plain.GetLength(values[0]));
    EXPECT_FALSE(plain.EvalSQT(0, values, nullptr));
    EXPECT_FALSE(plain.EvalPhase(0, phase));
    EXPECT_FALSE(plain.EvalVel2D(0, values));
    EXPECT_FALSE(plain.EvalEvent(0, 1, nullptr, nullptr));
    EXPECT_FALSE(plain.EvalWeights(0, values));
    EXPECT_FALSE(plain.EvalState(0, &state));
    EXPECT_FALSE(plain.EvalPose(0, nullptr, values));
    EXPECT_EQ(plain.GetPhaseChan(), nullptr);
    EXPECT_EQ(plain.GetAttributes(), nullptr);

    alignas(4) uint8_t empty[4] = {};
    EXPECT_EQ(reinterpret_cast<const AttributeBlock *>(empty)->FindAttribute(ID_FPS), nullptr);
    // The 28 bytes are a four-byte count of 3 and three entries of 8 bytes: a 16-bit id at the
    // entry's start and its data four bytes further on. The last entry takes bytes 20 to 27.
    alignas(4) uint8_t block[28] = {3, 0, 0, 0};
    const uint16_t ids[3] = {ID_FPS, 7, 200};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(block + 4 + 8 * i, &ids[i], 2);
        const uint32_t data = i == 0 ? 0x1E : 1000u + static_cast<uint32_t>(i);
        std::memcpy(block + 8 + 8 * i, &data, 4);
    }
    const AttributeBlock *attributes = reinterpret_cast<const AttributeBlock *>(block);
    void *data = nullptr;
    ASSERT_TRUE(attributes->GetAttribute(ID_FPS, data));
    // GetAttribute hands the data word back as the pointer value itself, so it is compared as a
    // number and not dereferenced. 0x1E is 30.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) & 0xFF, 30u);
    ASSERT_NE(attributes->FindAttribute(200), nullptr);
    // Id 200 is the last entry, i = 2, so its data is 1000 + 2. Finding it shows that the search
    // reaches the end of the block.
    EXPECT_EQ(attributes->FindAttribute(200)->mData, 1002u);
    // 8 lies between the stored ids 7 and 200, so a search that returned the nearest entry would
    // fail here.
    EXPECT_EQ(attributes->FindAttribute(8), nullptr);
}

} // namespace

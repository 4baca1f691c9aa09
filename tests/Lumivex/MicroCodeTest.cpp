// The two microcode packets and their upload into the vector units.
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"

#include "Host/display/Display.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kNopPair = 0x000002FF8000033Cull;

uint32_t Word(const uint64_t *packet, size_t i) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t *>(packet) + 4 * i, 4);
    return w;
}

uint64_t Instruction(const uint64_t *packet, size_t word) {
    return Word(packet, word) | uint64_t(Word(packet, word + 1)) << 32;
}

TEST(MicroCode, Vu0PacketIsOneMpgOf97InstructionsAfterItsOpeningCodes) {
    ASSERT_TRUE(eBuildMicroCode());
    const uint64_t *p = eVu0MicroCodePacket;
    // END tag, 50 quadwords after it; STCYCL 1,1 and STMOD 0 ride in the tag.
    EXPECT_EQ(Word(p, 0), 0x70000032u);
    EXPECT_EQ(Word(p, 1), 0u);
    EXPECT_EQ(Word(p, 2), 0x01000101u);
    EXPECT_EQ(Word(p, 3), 0x05000000u);
    EXPECT_EQ(Word(p, 4), 0x20000000u); // STMASK
    EXPECT_EQ(Word(p, 5), 0u);          // its mask
    EXPECT_EQ(Word(p, 6), 0u);          // NOP
    EXPECT_EQ(Word(p, 7), 0x4A610000u); // MPG 97 to 0
    for (uint32_t i = 0; i < 97; ++i) {
        const uint64_t want = i == 0   ? Host::Vu::Strip::Signature(vu0InitMicroCode)
                              : i == 2 ? Host::Vu::Strip::Signature(vu0VectorizedCull)
                                       : kNopPair;
        ASSERT_EQ(Instruction(p, 8 + 2 * i), want) << "instruction " << i;
    }
    // 8 + 194 words are used of the 204 in the packet; the rest are VIF NOPs.
    for (size_t w = 8 + 194; w < 51 * 4; ++w)
        EXPECT_EQ(Word(p, w), 0u) << "word " << w;
}

class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Display::SetHeadless(true);
        eDmaInit();
        eInitRenderStageQueues();
        eSetDisplaySystem(GetVideoMode());
        Host::Vu::RegisterStripPrograms();
    }
    static Host::Vu::VuUnit &Vu(int unit) { return Host::Vu::VuOf(unit); }
};

// As the upload sends it (a frame's chain links it on to its next packet).
TEST_F(Upload, Vu1PacketFillsMicroMemoryTo0x3C80InBlocksOf256) {
    DownloadVUCode();
    const uint64_t *p = eVu1MicroCodePacket;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Word(p, 0), 0x700003D9u); // END, 985 quadwords
    EXPECT_EQ(Word(p, 2), 0x01000101u);
    EXPECT_EQ(Word(p, 3), 0x05000000u);
    EXPECT_EQ(Word(p, 4), 0x20000000u);
    EXPECT_EQ(Word(p, 5), 0u);
    EXPECT_EQ(Word(p, 6), 0u);
    // Each MPG stands on an odd word with a NOP before it; blocks of 256
    // (num 0) and a last one of 144 from instruction 0x700.
    const struct {
        size_t At;
        uint32_t Code;
    } mpgs[] = {
        {7, 0x4A000000u},    {521, 0x4A000100u},  {1035, 0x4A000200u}, {1549, 0x4A000300u},
        {2063, 0x4A000400u}, {2577, 0x4A000500u}, {3091, 0x4A000600u}, {3605, 0x4A900700u},
    };
    for (const auto &m : mpgs) {
        EXPECT_EQ(Word(p, m.At), m.Code) << "word " << m.At;
        if (m.At > 7) {
            EXPECT_EQ(Word(p, m.At - 1), 0u) << "word " << m.At - 1;
        }
    }
    // The entries: their signatures at their first instruction.
    const uint32_t entries[] = {0x000, 0x010, 0x020, 0x030, 0x048, 0x060, 0x078,
                                0x090, 0x0A0, 0x0B0, 0x0C0, 0x0D0, 0x0E0, 0x0F0};
    for (uint32_t e : entries)
        EXPECT_EQ(Instruction(p, 8 + 2 * (e / 8)), Host::Vu::Strip::Signature(e)) << std::hex << e;
    EXPECT_EQ(Instruction(p, 8 + 2 * (0x008 / 8)), kNopPair);
    EXPECT_EQ(Instruction(p, 8 + 2 * (0x040 / 8)), kNopPair);
    // The last instruction, 0x3C78, then VIF NOPs to the end of the 986 quadwords.
    EXPECT_EQ(Instruction(p, 3606 + 2 * 143), kNopPair);
    for (size_t w = 3606 + 288; w < 986 * 4; ++w)
        EXPECT_EQ(Word(p, w), 0u) << "word " << w;
}

TEST_F(Upload, ReachesBothMicroMemoriesWithTheSignaturesTheProgramsAnswerTo) {
    // Whatever the units held before.
    for (int unit : {0, 1}) {
        std::memset(Vu(unit).Micro, 0xA5, Vu(unit).MicroWords * 8);
        std::memset(Vu(unit).Data, 0x11, Vu(unit).DataQw * 16);
    }
    Host::Vu::MicroMemoryChanged(1);
    EXPECT_FALSE(Host::Vu::RunVuProgram(1, vuDoNothing / 8));
    DownloadVUCode();

    const Host::Vu::VuUnit &vu1 = Vu(1);
    for (uint32_t i = 0; i < vu1.MicroWords; ++i) {
        const uint64_t want = i < 0x3C80 / 8 ? eVu1MicroCodeInstruction(i) : 0;
        ASSERT_EQ(vu1.Micro[i], want) << "VU1 instruction " << i;
    }
    for (uint32_t e : {0x000u, 0x010u, 0x020u, 0x030u, 0x048u, 0x060u, 0x078u, 0x090u, 0x0A0u, 0x0B0u})
        EXPECT_EQ(vu1.Micro[e / 8], Host::Vu::Strip::Signature(e)) << std::hex << e;
    for (uint32_t i = 0; i < vu1.DataQw * 4; ++i) {
        uint32_t w;
        std::memcpy(&w, vu1.Data + 4 * i, 4);
        ASSERT_EQ(w, 0xdeadbeefu) << "VU1 data word " << i;
    }
    const Host::Vu::VuUnit &vu0 = Vu(0);
    EXPECT_EQ(vu0.Micro[0], Host::Vu::Strip::Signature(vu0InitMicroCode));
    EXPECT_EQ(vu0.Micro[2], Host::Vu::Strip::Signature(vu0VectorizedCull));
    EXPECT_EQ(vu0.Micro[96], kNopPair);
    // Past the program VU0 keeps what it had: the upload clears only VU1.
    EXPECT_EQ(vu0.Micro[97], 0xA5A5A5A5A5A5A5A5ull);

    // The programs behind the entries now answer.
    EXPECT_TRUE(Host::Vu::RunVuProgram(1, vuDoNothing / 8));
    EXPECT_TRUE(Host::Vu::RunVuProgram(1, vuInitMicroCode / 8));
    // Interrupts are on again.
    EXPECT_EQ(KernelDisableInterrupts(), 1);
    KernelEnableInterrupts();
}

TEST_F(Upload, SendsThePacketAloneEvenAfterAFrameLinkedIt) {
    ASSERT_TRUE(eBuildMicroCode());
    // A frame's chain turned the packet's tag into a NEXT to its next packet.
    eDmaChain chain;
    chain.Init();
    chain.Add(eVu1MicroCodePacket);
    chain.Terminate(TERMINATE_DEFAULT);
    EXPECT_EQ(Word(eVu1MicroCodePacket, 0), 0x200003D9u);
    std::memset(Vu(1).Micro, 0, Vu(1).MicroWords * 8);
    DownloadVUCode();
    EXPECT_EQ(Word(eVu1MicroCodePacket, 0), 0x700003D9u);
    EXPECT_EQ(Word(eVu1MicroCodePacket, 1), 0u);
    EXPECT_EQ(Vu(1).Micro[vuSetTextureEnv / 8], Host::Vu::Strip::Signature(vuSetTextureEnv));
}

} // namespace

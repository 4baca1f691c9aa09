// The world and car unit's registrations as static initialisation left them.
#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimPacket.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/Crowds.hpp"
#include "eventsys/EventHash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

extern InstructionRange gConstructors_zWorld;
float WorldUnitFloatScaleUp();
float WorldUnitFloatScaleDown();

namespace {

// Bits are compared so that the values must match exactly. 0x00800000 is 2^-126, the smallest
// normal float, and 0x7E800000 is 2^126, so the two multiply to 1.
TEST(WorldUnit, TheFloatScalesHaveTheirBitPatterns) {
    EXPECT_EQ(std::bit_cast<uint32_t>(WorldUnitFloatScaleUp()), 0x00800000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(WorldUnitFloatScaleDown()), 0x7E800000u);
}

TEST(WorldUnit, ItsCodeRangeIsListed) {
    EXPECT_NE(gConstructors_zWorld.mStart, 0u);
    EXPECT_NE(gConstructors_zWorld.mEnd, 0u);
    bool listed = false;
    // Walks the live list and compares addresses, so a copy with the same bounds would not count.
    for (const InstructionRange *r = gGlobalConstructors; r; r = r->mNext)
        listed = listed || r == &gConstructors_zWorld;
    EXPECT_TRUE(listed);
}

TEST(WorldUnit, TheCarConnectionsAreRegisteredOnceEach) {
    for (const char *name : {"VehicleFragmentConn", "CarRenderConn"}) {
        // Counts over the whole list instead of stopping at a match, so a double registration
        // shows as 2.
        int n = 0;
        for (auto *p = Sim::ConnectionFactory::mHead; p; p = p->mTail)
            n += p->mSignature == UCrc32(stringhash32(name));
        EXPECT_EQ(n, 1) << name;
    }
}

TEST(WorldUnit, TheVinylLoadersHaveTheirIdentifiers) {
    for (unsigned int id : {0x0003CE12u, 0x0003CE13u, 0x8003CE00u}) {
        // Searches each bucket, so the result does not depend on how identifiers are spread over
        // the table. A loader also matches without the top bit: 0x8003CE00 accepts 0x0003CE00,
        // while the other two identifiers are unchanged by the mask.
        bool found = false;
        for (bChunkLoader *bucket : bChunkLoader::sLoaderTable)
            for (bChunkLoader *l = bucket; l; l = l->Next)
                found = found || l->ID == id || l->ID == (id & 0x7FFFFFFFu);
        EXPECT_TRUE(found) << std::hex << id;
    }
}

TEST(WorldUnit, TheCrowdModelsAreNamedWithTheirVariants) {
    EXPECT_EQ(gCrowdSceneHash, bStringHash("TracksideCharHD"));
    EXPECT_EQ(gCrowdLodHashes[0][0][0], bStringHash("TS01"));
    EXPECT_EQ(gCrowdLodHashes[0][1][2], bStringHash("TS01_B"));
    // The row is not the number in the name: row 9 holds TS17 and row 7 TS15. The middle index 1
    // selects the "_B" name.
    EXPECT_EQ(gCrowdLodHashes[9][1][1], bStringHash("TS17_B"));
    EXPECT_EQ(gCrowdLodHashes[7][0][0], bStringHash("TS15"));
    // A slot without a model holds 0.
    EXPECT_EQ(gCrowdLodHashes[4][0][3], 0u);
}

} // namespace

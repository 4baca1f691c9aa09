// Parts tied to an easter egg are offered only while the egg is unlocked.
#include <gtest/gtest.h>

#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/ISelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPartDatabase.hpp"

namespace {

TEST(SelectableParts, AnEggsPartIsOfferedOnlyWhileItsEggIsUnlocked) {
    using CarInfoWriter::PartPack;
    PartPack pack;
    const uint8_t type = pack.AddTypeName(bStringHash("vantor"));
    const uint32_t key = bStringHash("VINYLLANGUAGEHASH");
    pack.AddPart(type, pack.AddAttributeList({{key, 0x3A2AA062u}})); // egg 2's
    pack.AddPart(type, pack.AddAttributeList({{key, 0x12345678u}}));
    pack.AddPart(type, pack.AddAttributeList({{bStringHash("X"), 1}}));
    ChunkWriter w;
    CarInfoWriter::AddCarTypeChunk(w,
                                   {CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing")});
    CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
    pack.Write(w);
    LoadedCarInfo info(w.Bytes());
    DBCarPart *parts = CarPartPartsTable;
    ASSERT_NE(parts, nullptr);

    gEasterEggs.ResetTable();
    EXPECT_FALSE(ISelectablePart::CheckOnlineParts(&parts[0])) << "egg 2 is locked";
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[1])) << "not an egg's value";
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[2])) << "no such attribute";
    EXPECT_FALSE(ISelectablePart::CheckOnlineParts(nullptr));
    gEasterEggs.SetUnlockedField(2, true);
    EXPECT_TRUE(ISelectablePart::CheckOnlineParts(&parts[0]));
    gEasterEggs.ResetTable();
}

} // namespace

// The saved customisation record: what Default() writes and leaves, byte by
// byte, and the blueprint a damaged record reads as.
#include "World/VehicleCustomizations.hpp"

#include "Database/VehicleDB.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/CarInfoWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One field of the record and the bytes Default() gives it (-1: left).
struct Field {
    const char *name;
    size_t offset, size;
    int fill; // each byte, or -2 for a pattern of 4 bytes below
    uint32_t word;
};

// Takes the name, offset and size from the member itself, so a row follows the record's layout
// when a member moves or changes size. Only the fill and the word are written by hand.
#define FIELD(f, fill, word)                                                                                 \
    { #f, offsetof(VehicleCustomizations, f), sizeof(VehicleCustomizations::f), fill, word }

TEST(VehicleCustomizationsRecord, DefaultWritesItsFieldsAndLeavesTheRest) {
    float half = 0.5f;
    uint32_t halfBits;
    // The expected bytes are those of the float, copied rather than converted: 0.5f is 0x3F000000,
    // so RideHeight must hold 00 00 00 3F in memory order.
    std::memcpy(&halfBits, &half, 4);
    const Field fields[] = {
        FIELD(InstalledParts, 0xFF, 0),
        FIELD(customPaintsValid, 0, 0),
        FIELD(customPaints, -1, 0),
        FIELD(partBaseMaterials, 0, 0),
        FIELD(bluePrintType, -2, BLUEPRINT_GRIP),
        FIELD(kitType, -2, KIT_TYPE_STOCK),
        FIELD(kitNum, -2, 0),
        FIELD(RideHeight, -2, halfBits),
        FIELD(VinylLayers, 0xFF, 0),
        FIELD(VinylMirrorBits, -1, 0),
        FIELD(NumVinylLayers, -2, 0),
        FIELD(DecalLayers, 0xFF, 0),
        FIELD(DecalMirrorBits, -1, 0),
        FIELD(NumDecalLayers, -2, 0),
        FIELD(LiveryID, -2, 0xFFFFFFFFu),
        FIELD(MorphValues, 0, 0),
        FIELD(PhysicsTuning, 0, 0),
        FIELD(Type, -1, 0),
    };
    VehicleCustomizations record;
    // Every byte starts as 0xAB, which differs from the 0 and 0xFF fills, so a byte that Default()
    // skips can be told from one it wrote. The rows marked -1 expect this same value back.
    std::memset(static_cast<void *>(&record), 0xAB, sizeof(record));
    ASSERT_TRUE(record.Default());
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    size_t covered = 0;
    for (const Field &f : fields) {
        // The sizes are summed so the check after the loop can show that the table is complete. A
        // member added to the record without a row here leaves the sum short, and its bytes would
        // otherwise go unchecked.
        covered += f.size;
        for (size_t i = 0; i < f.size; ++i) {
            // Chooses the expected byte from the row's marker. For a word row, byte i is cut out
            // of the word by shifting: RideHeight byte 3 is 0x3F000000 >> 24 = 0x3F. The i % 4
            // would repeat the word if a field were longer than 4 bytes.
            int want = f.fill;
            if (want == -1)
                want = 0xAB;
            else if (want == -2)
                want = static_cast<int>((f.word >> (8 * (i % 4))) & 0xFF); // little-endian
            ASSERT_EQ(bytes[f.offset + i], want) << f.name << " byte " << i;
        }
    }
    // Only the two padding gaps are not fields.
    EXPECT_EQ(covered, sizeof(record) - 3);
}

TEST(VehicleCustomizationsRecord, ABlueprintOutsideTheFourKindsReadsAsTheFirst) {
    VehicleCustomizations record;
    record.Empty();
    // 0 and 3 are the ends of the valid range, 4 is the first value past it, and the negative and
    // largest values show that the check holds on both sides.
    const struct {
        int32_t stored;
        int want;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
    for (const auto &c : cases) {
        // The number goes in as raw bytes, as a damaged save would bring it, without passing
        // through the enum type. This relies on bluePrintType being 4 bytes wide.
        std::memcpy(&record.bluePrintType, &c.stored, 4);
        EXPECT_EQ(record.GetBluePrintIndex(), c.want) << c.stored;
    }
}

// The layer edits, sculpt and colour refusals, one row each.
TEST(VehicleCustomizationsRecord, LayerEditsAndRefusals) {
    VehicleCustomizations r;
    r.Empty();
    // Starts a row with n fresh layers. Layer i gets part 100 + i as a tag, so later checks can
    // tell which layer ended up where. The count and mirror bits are cleared first because all
    // rows share one record.
    auto layers = [&](int n) {
        r.NumVinylLayers = 0;
        r.VinylMirrorBits = 0;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(r.InsertVinylLayer(i, nullptr));
            r.VinylLayers[i].vinylPart = static_cast<int16_t>(100 + i);
        }
    };
    layers(20);
    // The whole record is compared, not just the count, so a refused insert may not have shifted
    // or cleared a layer on its way to failing.
    VehicleCustomizations before = r;
    EXPECT_FALSE(r.InsertVinylLayer(5, nullptr)) << "a 21st layer";
    EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);

    layers(3);
    // 19 is a valid layer index but lies past the three layers in use. The insert must not leave a
    // gap, so the new layer lands at index 3 and the count becomes 4. Indexes 20 and -1 are
    // refused outright.
    EXPECT_TRUE(r.InsertVinylLayer(19, nullptr));
    EXPECT_EQ(r.NumVinylLayers, 4);
    EXPECT_EQ(r.VinylLayers[3].vinylPart, 0) << "placed at the end, cleared";
    EXPECT_FALSE(r.InsertVinylLayer(20, nullptr));
    EXPECT_FALSE(r.InsertVinylLayer(-1, nullptr));

    layers(3);
    // Only layer 1 is mirrored. Deleting layer 0 shifts parts 101 and 102 down by one, and the
    // mirror bits must shift with them: the set bit goes from 1 to 0. Two layers remain, so index
    // 2 can no longer be deleted.
    r.SetVinylMirror(1, true);
    r.SetVinylMirror(2, false);
    EXPECT_TRUE(r.DeleteVinylLayer(0));
    EXPECT_EQ(r.NumVinylLayers, 2);
    EXPECT_EQ(r.VinylLayers[0].vinylPart, 101);
    EXPECT_EQ(r.VinylLayers[1].vinylPart, 102);
    EXPECT_TRUE(r.GetVinylMirror(0)) << "the mirror bit moves with its layer";
    EXPECT_FALSE(r.GetVinylMirror(1));
    EXPECT_FALSE(r.DeleteVinylLayer(2));

    layers(3);
    // True moves a layer to the next higher index and false to the next lower one, so the two ends
    // of the list have no neighbour to change places with.
    EXPECT_FALSE(r.MoveVinylLayer(true, 2)) << "the top layer up";
    EXPECT_FALSE(r.MoveVinylLayer(false, 0)) << "layer 0 down";
    r.SetVinylMirror(0, true);
    EXPECT_TRUE(r.MoveVinylLayer(true, 0));
    EXPECT_EQ(r.VinylLayers[1].vinylPart, 100);
    EXPECT_TRUE(r.GetVinylMirror(1));
    EXPECT_FALSE(r.GetVinylMirror(0));

    // The 7 is a marker. An amount outside 0 to 1 must leave the stored value alone and not be
    // clamped to an end of the range.
    for (float bad : {1.5f, -0.1f}) {
        r.MorphValues[3][4] = 7;
        r.SetSculptZoneAmount(3, 4, bad);
        EXPECT_EQ(r.MorphValues[3][4], 7) << bad;
    }
    // Amounts are stored as whole hundredths and cut, not rounded: 0.999 becomes 99 rather than
    // 100, and so reads back as 0.99.
    r.SetSculptZoneAmount(3, 4, 0.999f);
    EXPECT_EQ(r.MorphValues[3][4], 99);
    EXPECT_FLOAT_EQ(r.GetSculptZoneAmount(3, 4), 0.99f);
    // A zone or morph index out of range reads as -1, which no valid amount can be. Tuning slot 32
    // is handled differently: the write is dropped and the read gives 0.
    EXPECT_EQ(r.GetSculptZoneAmount(41, 0), -1.0f);
    EXPECT_EQ(r.GetSculptZoneAmount(0, 11), -1.0f);
    r.SetTuningValue(32, 1.0f);
    EXPECT_EQ(r.GetTuningValue(32), 0.0f);

    // An empty part is enough here, because each call has to be refused for its index alone: vinyl
    // colour 4, or layer 20, one past the last of the 20.
    DBCarPart hue{};
    EXPECT_FALSE(r.SetDecalColor(0, 1, &hue, 1, 1)) << "a decal has colour 0 only";
    EXPECT_FALSE(r.SetVinylColor(0, 4, &hue, 1, 1));
    EXPECT_FALSE(r.SetVinylPart(20, &hue));
    EXPECT_EQ(r.GetInstalledPart(static_cast<CAR_SLOT_ID>(165)), 0);

    // The largest position packs to the bits of "none".
    uint16_t packed = 0;
    // 255, 15 and 15 need 8, 4 and 4 bits and so fill all 16 bits of the packed value. The return
    // value is what tells this success from a failure. 256 would need a ninth bit and is refused.
    ASSERT_TRUE(FECarPartRecord::CompressIndexValues(255, 15, 15, &packed));
    EXPECT_EQ(packed, 0xFFFF);
    EXPECT_FALSE(FECarPartRecord::CompressIndexValues(256, 0, 0, &packed));
}

// The sample cars' part database, for conversions.
class CustomizedRides : public ::testing::Test {
protected:
    // Reads each car's text, compiles the two together into chunks and loads those. A fatal
    // failure here keeps the test body from running, so the body can rely on the database being
    // loaded.
    void SetUp() override {
        std::vector<std::pair<std::string, std::string>> cars;
        for (const char *name : {"kestrel", "vantor"}) {
            cars.emplace_back(name, ReadSourceFile(std::string("data/cars/") + name + ".txt"));
            ASSERT_FALSE(cars.back().second.empty()) << name;
        }
        std::vector<uint8_t> chunks;
        std::string error;
        ASSERT_TRUE(CarInfoWriter::CompileCars(cars, chunks, error)) << error;
        mCars = std::make_unique<LoadedCarInfo>(chunks);
    }
    void TearDown() override { mCars.reset(); }

    std::unique_ptr<LoadedCarInfo> mCars;
};

// Damaged saved counts, kinds and liveries, one per row: the conversion
// keeps to its bounds, says so, and the stored bytes stay.
TEST_F(CustomizedRides, DamagedSavedFieldsReadAsTheirDefaults) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas in the table cannot capture anything. Each one
        // changes a single field of an otherwise valid record.
        void (*damage)(VehicleCustomizations &);
        int vinyls, decals;
    };
    const Case cases[] = {
        {"vinyl count 1000", [](VehicleCustomizations &r) { r.NumVinylLayers = 1000; }, 20, 0},
        {"vinyl count -5", [](VehicleCustomizations &r) { r.NumVinylLayers = -5; }, 0, 0},
        {"decal count 99", [](VehicleCustomizations &r) { r.NumDecalLayers = 99; }, 0, 20},
        {"kit type 77", [](VehicleCustomizations &r) { r.kitType = static_cast<KIT_TYPE>(77); }, 0, 0},
        {"blueprint 9", [](VehicleCustomizations &r) { r.bluePrintType = static_cast<BluePrintType>(9); }, 0,
         0},
        {"livery 5000", [](VehicleCustomizations &r) { r.LiveryID = 5000; }, 0, 0},
        {"car type garbage", [](VehicleCustomizations &r) { r.Type = 0x7BADBEEF; }, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VehicleCustomizations record;
        record.Empty();
        // The type is valid before the damage is applied, so only the damaged field can cause a
        // difference. The last row overwrites it again with garbage.
        record.Type = static_cast<int32_t>(bStringHash("kestrel"));
        c.damage(record);
        // Taken after the damage. The comparison at the end therefore shows that the conversion
        // limits what it reads but does not repair the record.
        const VehicleCustomizations saved = record;
        RideInfo ride(static_cast<int>(bStringHash("kestrel")), 0, 0, 0, nullptr);
        // The messages about the damage are expected, so printing is turned off for these calls
        // and put back to its former value afterwards. The checks in between are non-fatal, so the
        // line that restores it is reached.
        const int printing = EnableReleasePrintf;
        EnableReleasePrintf = 0;
        record.WriteTo(&ride);
        EXPECT_EQ(record.GetNumVinyls(), c.vinyls);
        EXPECT_EQ(record.GetNumDecals(), c.decals);
        DBCarPart part{};
        // Only bites in rows that expect no vinyls: there, layer 0 must not yield a valid part.
        // For the row with 20 vinyls the condition is met whatever the call returns.
        EXPECT_FALSE(record.GetVinylPart(0, part) && part.isValid && c.vinyls == 0);
        EnableReleasePrintf = printing;
        EXPECT_EQ(ride.GetNumVinylLayers(), c.vinyls);
        EXPECT_EQ(ride.GetNumDecalLayers(), c.decals);
        EXPECT_LE(static_cast<int>(ride.GetBluePrintType()), BLUEPRINT_LAST);
        // No row may end up with a livery part, including the one whose saved livery index is
        // 5000.
        EXPECT_EQ(ride.GetPart(CARSLOTID_LIVERY), nullptr);
        EXPECT_EQ(std::memcmp(&record, &saved, sizeof(record)), 0) << "the bytes stay";
    }
}

} // namespace

// The saved customisation record: what Default() writes and leaves, byte by
// byte, and the blueprint a damaged record reads as.
#include "World/VehicleCustomizations.hpp"

#include "Database/VehicleDB.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One field of the record and the bytes Default() gives it (-1: left).
struct Field {
    const char *name;
    size_t offset, size;
    int fill; // each byte, or -2 for a pattern of 4 bytes below
    uint32_t word;
};

#define FIELD(f, fill, word)                                                                                 \
    { #f, offsetof(VehicleCustomizations, f), sizeof(VehicleCustomizations::f), fill, word }

TEST(VehicleCustomizationsRecord, DefaultWritesItsFieldsAndLeavesTheRest) {
    float half = 0.5f;
    uint32_t halfBits;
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
    std::memset(static_cast<void *>(&record), 0xAB, sizeof(record));
    ASSERT_TRUE(record.Default());
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    size_t covered = 0;
    for (const Field &f : fields) {
        covered += f.size;
        for (size_t i = 0; i < f.size; ++i) {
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
    const struct {
        int32_t stored;
        int want;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
    for (const auto &c : cases) {
        std::memcpy(&record.bluePrintType, &c.stored, 4);
        EXPECT_EQ(record.GetBluePrintIndex(), c.want) << c.stored;
    }
}

} // namespace

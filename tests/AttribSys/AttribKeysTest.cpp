/*
 * Pins down values and rules that data and generated code depend on: the hash keys of known names,
 * the table of type handlers, the table of static class blocks, and the behaviour of a few record
 * types. Names are hashed at run time and compared with literal keys, so a change to the hash
 * shows up at once. The tests need no loaded vault. The only state they share is the program-wide
 * counter behind GUKeyInternal, which the last test allows for.
 */
#include "AttribSys/AttribGenerated.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribVault.hpp"
#include "Generated/AttribSys/AttribGen.hpp"
#include "Generated/AttribSys/PhysicsUpgrade.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace Attrib;

TEST(AttribKeys, KnownNameKeys) {
    struct {
        const char *name;
        uint32_t key;
    } cases[] = {
        {"default", 0xEEC2271A},
        {"dynamicsurface", 0xD0ADD32F},
        {"sunandsky", 0x51C0E631},
        {"frontend", 0x85885722},
        {"fecameras", 0x38417B1B},
        {"FFB_SKID", 0x0C149044},
        {"FFB_SLIP", 0x8FD11D27},
        {"FFB_DRIFT_SKID", 0x35A8EADA},
        {"Attrib::DatabaseLoadData", 0xCBBC628F},
        {"Attrib::ClassLoadData", 0x5E970CBC},
        {"Attrib::CollectionLoadData", 0x8E112EB7},
    };
    // The run-time, constant and type ID functions must agree on every name, since keys made by
    // one are compared with keys made by another.
    for (auto &c : cases) {
        EXPECT_EQ(StringToKey(c.name), c.key) << c.name;
        EXPECT_EQ(StringToKeyConst(c.name), c.key) << c.name;
        EXPECT_EQ(StringToTypeID(c.name), c.key) << c.name;
    }
    EXPECT_EQ(StringToKey(nullptr), 0u);
    EXPECT_EQ(StringToKey(""), 0u);
    EXPECT_EQ(Gen::dynamicsurface::ClassKey(), 0xD0ADD32Fu);
    EXPECT_EQ(Gen::sunandsky::ClassKey(), 0x51C0E631u);
}

TEST(AttribKeys, LowerCaseKeyHasNoLengthLimit) {
    EXPECT_EQ(StringToLowerCaseKey("DeFault"), StringToKey("default"));
    // 600 characters would show any cut at a shorter length, because the key of a shortened name
    // would differ.
    std::string longName(600, 'A');
    std::string lower(600, 'a');
    EXPECT_EQ(StringToLowerCaseKey(longName.c_str()), StringToKey(lower.c_str()));
    // '@' comes just before 'A' and '[' just after 'Z' in ASCII, so a range test off by one would
    // change them and the key.
    EXPECT_EQ(StringToLowerCaseKey("A_Z[@"), StringToKey("a_z[@"));
}

TEST(AttribKeys, Hash64DependsOnEveryByte) {
    const uint8_t a[30] = {1, 2, 3};
    uint8_t b[30] = {1, 2, 3};
    // The arrays differ only in their last byte. 30 is 3 times 8 plus 6, so that byte lies beyond
    // the last whole 8-byte group.
    b[29] = 1;
    EXPECT_NE(hash64(a, 30, 0), hash64(b, 30, 0));
    EXPECT_NE(hash64(a, 30, 0), hash64(a, 30, 1));
    EXPECT_EQ(hash64(a, 30, 7), hash64(a, 30, 7));
}

TEST(AttribTypeHandlers, NineteenHandledTypesInTreeOrder) {
    struct {
        const char *name;
        uint32_t id;
    } types[] = {
        {"Attrib::RefSpec", 0x2B936EB7},
        {"UpgradeDescription", 0xBD74A9C1},
        {"PhysicsTuningDescription", 0x7A310DE7},
        {"PhysicsTuningSliderUnlock", 0x287029A1},
        {"PhysicsTuningPreset", 0xE2B2CA41},
        {"TargetTimeOverrides", 0x0C379F75},
        {"CPartsPackageEntry", 0x87C75A65},
        {"CCarKitSlotEntry", 0xD552C548},
        {"CollisionStream", 0x57D382C9},
        {"FETuningSlider", 0x1DFE9335},
        {"EffectLinkageRecord", 0x341F03A0},
        {"AICollisionReactionRecord", 0xAA229CD7},
        {"FEVinylRegionData", 0x35BD6AE8},
        {"FEPartCamera", 0x6746B364},
        {"PresetRidePart", 0x78AADAD6},
        {"TireEffectRecord", 0x681D219C},
        {"TireTimeEffectRecord", 0x537FB992},
        {"PresetRidePaint", 0x16DCF3AF},
        {"Curve", 0xB2D362A1},
    };
    ASSERT_EQ(kTypeHandlerCount, 19u);
    EXPECT_EQ(kTypeHandlerIds[0], 0x78AADAD6u);
    for (auto &t : types) {
        EXPECT_EQ(StringToTypeID(t.name), t.id) << t.name;
        EXPECT_NE(TypeDesc::Lookup(t.id), nullptr) << t.name;
    }
    // A type without a handler, such as float, gives null, and so does ID 0.
    EXPECT_EQ(TypeDesc::Lookup(StringToTypeID("float")), nullptr);
    EXPECT_EQ(TypeDesc::Lookup(0), nullptr);
    // Breadth-first search tree: smaller keys left, larger right.
    for (uint32_t i = 0; i < kTypeHandlerCount; ++i) {
        // The children of entry i are at 2i + 1 and 2i + 2. With 19 entries, 8 is the last parent,
        // of 17 and 18, and the bounds keep later entries from reading past the table.
        if (2 * i + 1 < kTypeHandlerCount) {
            EXPECT_LT(kTypeHandlerIds[2 * i + 1], kTypeHandlerIds[i]);
        }
        if (2 * i + 2 < kTypeHandlerCount) {
            EXPECT_GT(kTypeHandlerIds[2 * i + 2], kTypeHandlerIds[i]);
        }
    }
}

TEST(AttribTypeHandlers, StaticBlockTable) {
    uint32_t n = 0;
    const ClassStaticDesc *t = ClassStaticDesc::GetTable(n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(t[0].mKey, 0x51C0E631u);
    EXPECT_EQ(t[0].mSize, 12u);
    EXPECT_EQ(t[0].mStruct, &Gen::sunandsky::gStatics);
    // The lookup returns the table's own entry, not a copy, and null for a class that has no
    // static block.
    EXPECT_EQ(ClassStaticDesc::GetStatic(0x51C0E631u), &t[0]);
    EXPECT_EQ(ClassStaticDesc::GetStatic(0xD0ADD32Fu), nullptr);
}

TEST(AttribUserTypes, FFBWaveRecordSample) {
    // The record runs from 10, 1, 0 at time 2 to 20, 3, 4 at time 4. Time 3 is halfway, which
    // gives 15, 2 and 2. The start time belongs to the range, the end time does not.
    FFBWaveRecord r{10, 1, 0, 2.0f, 20, 3, 4, 4.0f};
    float f = -1, a = -1, o = -1;
    ASSERT_TRUE(r.Sample(2.0f, &f, &a, &o));
    EXPECT_FLOAT_EQ(f, 10);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(o, 0);
    ASSERT_TRUE(r.Sample(3.0f, &f, &a, &o));
    EXPECT_FLOAT_EQ(f, 15);
    EXPECT_FLOAT_EQ(a, 2);
    EXPECT_FLOAT_EQ(o, 2);
    EXPECT_FALSE(r.Sample(4.0f, &f, &a, &o));
    EXPECT_FALSE(r.Sample(1.9f, &f, &a, &o));
    // Equal start and end times leave an empty range, so even that very time is refused and no
    // division by a zero length arises.
    FFBWaveRecord flat{1, 1, 1, 2.0f, 2, 2, 2, 2.0f};
    EXPECT_FALSE(flat.Sample(2.0f, &f, &a, &o));
}

TEST(AttribUserTypes, PhysicsUpgradeOrderIgnoresPower) {
    // a and b differ only in the last field and so count as equivalent. c is greater by its third
    // field, although its fourth is smaller.
    PhysicsUpgrade a{1, 2, 0, 3, 0.5f}, b{1, 2, 0, 3, 0.9f}, c{1, 2, 1, 0, 0.0f};
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    // Read as signed, 0x80000000 would be negative and sort before 1; the order must treat the
    // field as unsigned.
    PhysicsUpgrade big{0x80000000u, 0, 0, 0, 0}, small{1, 0, 0, 0, 0};
    EXPECT_TRUE(small < big);
}

TEST(AttribGUKey, CountsUpAndBoundsLongPrefixes) {
    // The counter is program-wide; keys continue from wherever it stands.
    Key first = Instance::GUKeyInternal(0, "car");
    Key second = Instance::GUKeyInternal(0, "car");
    EXPECT_NE(first, second);
    bool found = false;
    char text[32];
    // Rebuilds the text behind the key, such as car_00000001, for counter values 1 to 63. The
    // counter must still be below 64 when first is made, however many keys other tests have drawn.
    for (unsigned i = 1; i < 64 && !found; ++i) {
        std::snprintf(text, sizeof(text), "car_%08x", i);
        found = StringToKey(text) == first;
    }
    EXPECT_TRUE(found);
    std::string longPrefix(400, 'x');
    EXPECT_NE(Instance::GUKeyInternal(0, longPrefix.c_str()), 0u);
}

// Custom paints: the light material a group and a swatch blend into.
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/CarPaint.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

namespace {

uint32_t H(const char *s) {
    return bStringHash(s);
}

// Four loaded materials whose terms are all one value, a group naming them
// and swatches mixing the two hues by a blend.
class CarPaints : public ::testing::Test {
protected:
    // Builds the scene from the inside out: the light materials first, then a part pack whose
    // attributes name them by hash, then the loaded car data that the searches at the end read.
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            mMaterials[i] = std::make_unique<eLightMaterial>(H(kNames[i]));
            Fill(*mMaterials[i], kValues[i]);
        }
        using CarInfoWriter::Attribute;
        CarInfoWriter::PartPack pack;
        const uint8_t type = pack.AddTypeName(H("painted"));
        // Each part gets its slot's part id, at level 0 and group 0, added after its own
        // attributes. The searches below find parts by slot, so a part without this id would not
        // turn up.
        auto part = [&](int slot, std::vector<Attribute> more) {
            more.push_back(
                {H("PARTID_UPGRADE_GROUP"), CarInfoWriter::PartIdUpgradeGroup(
                                                GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot)), 0, 0)});
            pack.AddPart(type, pack.AddAttributeList(more));
        };
        // The names resolve in two steps. A swatch's MATNAMEA holds the key HUEA, the group's HUEA
        // attribute holds the hash of PAINT_A, and that is a loaded material. HUEX follows the
        // same path but ends at a name no material here has.
        part(CARSLOTID_BODY_PAINT_GROUP, {{H("MAT0"), H("PAINT_M0")},
                                          {H("MAT1"), H("PAINT_M1")},
                                          {H("HUEA"), H("PAINT_A")},
                                          {H("HUEB"), H("PAINT_B")},
                                          {H("HUEX"), H("NOT_LOADED")}});
        // Attribute values are 32-bit integers, so the blend is stored as the bit pattern of the
        // float. Converting by value would turn 0.25 into 0.
        for (float blend : {0.25f, 1.5f})
            part(CARSLOTID_BODY_PAINT_SWATCH, {{H("MATNAMEA"), H("HUEA")},
                                               {H("MATNAMEB"), H("HUEB")},
                                               {H("BLEND"), std::bit_cast<uint32_t>(blend)}});
        part(CARSLOTID_BODY_PAINT_SWATCH, {{H("MATNAMEA"), H("HUEA")}, {H("MATNAMEB"), H("HUEX")}});
        ChunkWriter w;
        CarInfoWriter::AddCarTypeChunk(w, {CarInfoWriter::MakeCarType("painted", CAR_USAGE_TYPE_RACING, "")});
        CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
        pack.Write(w);
        mCars = std::make_unique<LoadedCarInfo>(w.Bytes());
        const int t = static_cast<int>(H("painted"));
        // The parts are copied into the fixture, which gives the tests stable addresses to compare
        // with what a paint reports. Level -1 accepts any upgrade level.
        mGroup = *CarPartDB.GetFirstCarPart(nullptr, t, CARSLOTID_BODY_PAINT_GROUP, 0, -1);
        DBCarPart *s = CarPartDB.GetFirstCarPart(nullptr, t, CARSLOTID_BODY_PAINT_SWATCH, 0, -1);
        for (DBCarPart &swatch : mSwatches) {
            // All three swatches must be found, in the order they were added, since the tests pick
            // them by index. The assertion also stops the set-up before a null part is read.
            ASSERT_NE(s, nullptr);
            swatch = *s;
            s = CarPartDB.GetNextCarPart(nullptr, s, t, CARSLOTID_BODY_PAINT_SWATCH, 0, -1);
        }
    }
    void TearDown() override { mCars.reset(); }

    // Writes the whole of feData as a flat run of floats. BuildData comes last because it has to
    // work from the new values.
    static void Fill(eLightMaterial &m, float v) {
        float *f = reinterpret_cast<float *>(&m.feData);
        for (size_t i = 0; i < sizeof(m.feData) / sizeof(float); ++i)
            f[i] = v;
        m.BuildData();
    }
    static float Term(const eLightMaterial *m) { return m->feData.DiffusePower; }
    // Compares exactly, without a tolerance. That works because the sums in these tests, such as 1
    // + 4 * 0.25 = 2, have no rounding error in a float.
    static bool Uniform(const eLightMaterial *m, float v) {
        const float *f = reinterpret_cast<const float *>(&m->feData);
        for (size_t i = 0; i < sizeof(m->feData) / sizeof(float); ++i)
            if (f[i] != v)
                return false;
        return true;
    }

    static constexpr const char *kNames[4] = {"PAINT_M0", "PAINT_M1", "PAINT_A", "PAINT_B"};
    // In the order of kNames: MAT0 is 10, MAT1 is 20, hue A is 1 and hue B is 5.
    static constexpr float kValues[4] = {10.0f, 20.0f, 1.0f, 5.0f};
    std::unique_ptr<eLightMaterial> mMaterials[4];
    std::unique_ptr<LoadedCarInfo> mCars;
    DBCarPart mGroup{};
    DBCarPart mSwatches[3]{}; // blend 0.25, blend 1.5, a hue not loaded
};

TEST_F(CarPaints, TheMaterialBlendsHuesThenSaturationThenVariance) {
    // Swatch 0 gives a hue of 1 + (5 - 1) * 0.25 = 2, and swatch 1 gives 1 + 4 * 1.5 = 7, beyond
    // hue B. Half of each amount takes 2 to 6, then to 13. Amounts of 2 and -1 act as 1 and 0,
    // which ends at 20; unclamped they would give 46.
    struct Case {
        const char *what;
        int swatch;
        float saturation, variance;
        float expect;
    };
    // hue = A + (B - A) blend; then MAT0 + (hue - MAT0) s; then MAT1 + (x - MAT1) v.
    const Case cases[] = {
        {"full amounts keep the hue blend", 0, 1.0f, 1.0f, 2.0f},
        {"saturation 0 gives MAT0 before the variance", 0, 0.0f, 1.0f, 10.0f},
        {"variance 0 always gives MAT1", 0, 0.5f, 0.0f, 20.0f},
        {"out-of-range amounts clamp: MAT1", 0, 2.0f, -1.0f, 20.0f},
        {"the blend is not clamped", 1, 1.0f, 1.0f, 7.0f},
        {"half of each", 0, 0.5f, 0.5f, 20.0f + ((10.0f + (2.0f - 10.0f) * 0.5f) - 20.0f) * 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CarPaintPart paint;
        ASSERT_TRUE(paint.SetUpCarPartColor(&mGroup, &mSwatches[c.swatch], c.saturation, c.variance));
        EXPECT_TRUE(paint.valid);
        ASSERT_NE(paint.GetLightMaterial(), nullptr);
        EXPECT_TRUE(Uniform(paint.GetLightMaterial(), c.expect)) << Term(paint.GetLightMaterial());
        DBCarPart *g = nullptr, *h = nullptr;
        float s = 0, v = 0;
        // Each output pointer may be null and is then skipped, so a caller can ask for one value
        // alone, as the second call does.
        paint.GetCarPartColor(&g, &h, &s, nullptr);
        EXPECT_EQ(g, &mGroup);
        EXPECT_EQ(h, &mSwatches[c.swatch]);
        // The record keeps the amounts as they were passed. In the out-of-range case it returns 2
        // and -1, although the blend used 1 and 0.
        EXPECT_EQ(s, c.saturation);
        paint.GetCarPartColor(nullptr, nullptr, nullptr, &v);
        EXPECT_EQ(v, c.variance);
    }
}

TEST_F(CarPaints, FailedSetUpsAndOwnership) {
    // Counted after the fixture made its four materials, so a later difference comes from the
    // paints in this test.
    const size_t listed = eLightMaterial::GetList().size();
    CarPaintPart paint;
    ASSERT_TRUE(paint.SetUpCarPartColor(&mGroup, &mSwatches[0], 1.0f, 1.0f));
    // A second set-up replaces the first material instead of adding another, which keeps the list
    // at one more than before.
    EXPECT_TRUE(paint.SetUpCarPartColor(&mGroup, &mSwatches[1], 1.0f, 1.0f));
    EXPECT_EQ(eLightMaterial::GetList().size(), listed + 1) << "one live material";
    eLightMaterial *built = paint.GetLightMaterial();

    // A missing part: not valid, record and material untouched.
    EXPECT_FALSE(paint.SetUpCarPartColor(nullptr, &mSwatches[0], 0.5f, 0.5f));
    // After this failure the old material is still there, so a non-null material does not mean
    // that the last set-up worked; valid does.
    EXPECT_FALSE(paint.valid);
    EXPECT_EQ(paint.GetLightMaterial(), built);
    EXPECT_EQ(paint.paintRecord.baseHue, &mSwatches[1]);
    EXPECT_EQ(paint.paintRecord.saturation, 1.0f);

    // A copy has the record, not the material.
    CarPaintPart copy(paint);
    EXPECT_EQ(copy.GetLightMaterial(), nullptr);
    EXPECT_EQ(copy.paintRecord.baseHue, &mSwatches[1]);
    // Assignment follows the same rule as copy construction: the material stays with the paint
    // that built it, so two paints never hold the same one.
    copy = paint;
    EXPECT_EQ(copy.GetLightMaterial(), nullptr);

    // A material that is not loaded: the record is stored, no material.
    EXPECT_FALSE(paint.SetUpCarPartColor(&mGroup, &mSwatches[2], 0.3f, 0.4f));
    EXPECT_FALSE(paint.valid);
    EXPECT_EQ(paint.GetLightMaterial(), nullptr);
    EXPECT_EQ(paint.paintRecord.baseHue, &mSwatches[2]);
    EXPECT_EQ(paint.paintRecord.saturation, 0.3f);
    // The material from the earlier set-up has left the list, so built must not be used from here
    // on. The copy is still alive and adds nothing to the count.
    EXPECT_EQ(eLightMaterial::GetList().size(), listed);
    // Clearing a paint that has no material is allowed and leaves it without one.
    paint.Clear();
    EXPECT_EQ(paint.GetLightMaterial(), nullptr);
}

} // namespace

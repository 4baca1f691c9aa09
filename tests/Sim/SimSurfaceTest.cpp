// Driving surfaces: the null and unknown fallbacks and the surface hierarchy.

#include <gtest/gtest.h>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/SurfaceSupport.hpp"

namespace {

using Attrib::StringToKey;

// Road sets the intensity and asphalt the frequency; wet_asphalt sets nothing, so both of its
// values must come from its parents. No surface is called gravel, which the tests use as the
// unknown name.
const char *kSurfaces = R"(
vault surfaces
type unsigned_char 1 u8
type unsigned_short 2 u16
class simsurface
field WheelEffectIntensity unsigned_char
field WheelEffectFrequency unsigned_short
collection simsurface default
collection simsurface null
collection simsurface unknown
collection simsurface road
WheelEffectIntensity 9
collection simsurface asphalt parent road
WheelEffectFrequency 40
collection simsurface wet_asphalt parent asphalt
collection simsurface grass
)";

class Surfaces : public ::testing::Test {
protected:
    // The vault has to be loaded first, since InitSystem picks the null and unknown surfaces from
    // its collections.
    void SetUp() override {
        mVault = Load(kSurfaces, mGC);
        ASSERT_TRUE(mVault.mOk);
        SimSurface::InitSystem();
    }
    void TearDown() override {
        // The static surfaces point into the vault's collections, so they are let go before it is
        // unloaded.
        ForgetSurfaces();
        Unload(mVault);
    }
    static const Attrib::Collection *Named(const char *name) {
        return Attrib::FindCollection(SimSurface::ClassKey(), StringToKey(name));
    }
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(Surfaces, KeysOfTheClassAndTheNullSurface) {
    EXPECT_EQ(SimSurface::ClassKey(), StringToKey("simsurface"));
    EXPECT_EQ(SimSurface::kNullKey, StringToKey("null"));
    // Without this, the comparisons below would also hold if both sides were null pointers.
    ASSERT_NE(Named("null"), nullptr);
    EXPECT_EQ(SimSurface::mNullSpec, Named("null"));
    EXPECT_EQ(SimSurface::kNull.GetConstCollection(), Named("null"));
    EXPECT_EQ(SimSurface::mUnknown, Named("unknown"));
}

TEST_F(Surfaces, UnknownNamesFallBack) {
    EXPECT_EQ(SimSurface::Lookup(UCrc32(StringToKey("asphalt"))), Named("asphalt"));
    // Lookup by name falls back to the unknown surface, while the constructors below fall back to
    // the null surface.
    EXPECT_EQ(SimSurface::Lookup(UCrc32(StringToKey("gravel"))), Named("unknown"));
    EXPECT_EQ(SimSurface::Lookup(UCrc32(0u)), Named("unknown"));

    const unsigned int asphalt = StringToKey("asphalt"), gravel = StringToKey("gravel");
    EXPECT_EQ(SimSurface(asphalt).GetConstCollection(), Named("asphalt"));
    EXPECT_EQ(SimSurface(gravel).GetConstCollection(), Named("null"));
    EXPECT_EQ(SimSurface(static_cast<const Attrib::Collection *>(nullptr)).GetConstCollection(),
              Named("null"));
    EXPECT_EQ(SimSurface(Attrib::RefSpec(SimSurface::ClassKey(), gravel)).GetConstCollection(),
              Named("null"));
    EXPECT_EQ(SimSurface(Attrib::RefSpec(SimSurface::ClassKey(), asphalt)).GetConstCollection(),
              Named("asphalt"));
    // Values inherit from the parent surface.
    SimSurface wet(Named("wet_asphalt"));
    // The 9 comes from road, two levels up, and the 40 from asphalt, one level up.
    EXPECT_EQ(wet.WheelEffectIntensity(), 9);
    EXPECT_EQ(wet.WheelEffectFrequency(), 40);
    // Gravel resolves to the null surface, which sets no frequency and so reads zero.
    EXPECT_EQ(SimSurface(gravel).WheelEffectFrequency(), 0);
}

TEST_F(Surfaces, TypeFollowsTheParents) {
    const SimSurface wet(Named("wet_asphalt")), asphalt(Named("asphalt")), road(Named("road")),
        grass(Named("grass"));
    struct Case {
        const char *name;
        // References, so the surfaces declared above must outlive the table.
        const SimSurface &surface, &type;
        bool is;
    };
    const Case cases[] = {
        {"itself", asphalt, asphalt, true}, {"child of its parent", asphalt, road, true},
        {"grandchild", wet, road, true},    {"parent of its child", road, asphalt, false},
        {"unrelated", grass, road, false},  {"the null surface", asphalt, SimSurface::kNull, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.surface.IsTypeOf(c.type), c.is) << c.name;

    EXPECT_EQ(wet.GetParentSurface().GetConstCollection(), Named("asphalt"));
    EXPECT_EQ(wet.GetParentSurface().GetParentSurface().GetConstCollection(), Named("road"));
    // A surface without a parent answers with the null surface, whose parent is itself, so a walk
    // up the tree ends there and not at a null pointer.
    EXPECT_EQ(road.GetParentSurface().GetConstCollection(), Named("null"));
    EXPECT_EQ(SimSurface::kNull.GetParentSurface().GetConstCollection(), Named("null"));
}

TEST_F(Surfaces, WithoutCollectionsNothingIsATypeOfAnything) {
    // With the null surface forgotten, a surface made from a null pointer has no fallback and
    // stays without a collection. The vault is still loaded, so road can be found. TearDown calls
    // this a second time.
    ForgetSurfaces();
    const SimSurface none(static_cast<const Attrib::Collection *>(nullptr)), road(Named("road"));
    ASSERT_EQ(none.GetConstCollection(), nullptr);
    // A surface with a collection is a type of itself; one without is not.
    EXPECT_FALSE(none.IsTypeOf(none));
    EXPECT_FALSE(none.IsTypeOf(road));
    EXPECT_FALSE(road.IsTypeOf(none));
    // A surface without collection reads zeros.
    EXPECT_EQ(none.WheelEffectIntensity(), 0);
    EXPECT_EQ(none.GetParentSurface().GetConstCollection(), nullptr);
}

} // namespace

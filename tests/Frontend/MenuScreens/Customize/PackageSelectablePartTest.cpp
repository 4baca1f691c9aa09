// Performance packages over a stable coupe whose engine slot lists two
// stages and whose exhaust slot lists a part of attributes only and one the
// part packs lack: listing by tier, the cart's kind, names, what a package
// without the car's parts answers, installs into the record and the ride,
// and resolving a listed part with no customisation active.

#include "tests/Frontend/MenuScreens/Customize/CustomizedCar.hpp"

#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/RideInfo.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A package's front-end data: name, price and tier, legal in every mode.
std::string PackageData(const std::string &name, uint32_t label, int price, int tier) {
    // The values must match the FEPartData type line in PackageDatabase one for one: 22 numbers
    // and then the text. The label is the first number, the price the third and the tier the
    // fourth.
    return "collection part_fedata " + name + "\n0x70755671 " + std::to_string(label) + " 0 " +
           std::to_string(price) + " " + std::to_string(tier) +
           " 0 0 0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 OFFER\n";
}

// The cars and parts are joined directly to their field names, so both strings must begin with a
// space. Each part is a reference followed by its kit number, as in " car_part stage1 1". Empty
// data leaves out the fe_data line, which gives a package without name, price or tier.
std::string Package(const std::string &name, int type, const std::string &cars, const std::string &parts,
                    const std::string &data = "") {
    return "collection package " + name + "\n" + (data.empty() ? "" : "fe_data part_fedata " + data + "\n") +
           "type " + std::to_string(type) + "\n0xE3DF4BFD" + cars + "\n0xB30E8B4B" + parts + "\n";
}

// Each package stands for one case. power_a fits both cars and power_elsewhere only the other one;
// power_b has a lower tier than a and c, which share theirs. The part of handling_foreign is in
// none of the coupe's slots, and the first part of exhaust_unpacked is in a slot but cannot be
// resolved. nameless has no front-end data. Several tests depend on these tiers, prices and part
// orders.
std::string PackageDatabase() {
    return R"(type CCarSlotEntry 12 refs text
type CPartsPackageEntry 16 ref u8
type FEPartData 68 u32 u32 i32 u8 u8 u8 u8 u32 u32 u32 u32 u32 u32 u8 u8 u8 u8 u32 u32 u32 u32 u32 text
class car_part
field name char*
field part_type int
field kit_min int
field kit_max int
field art Attrib::RefSpec
class part_art
field lod_min int
class part_fedata
field 0x70755671 FEPartData array
class car_parts
field ENGINE_PACKAGE CCarSlotEntry
field EXHAUST CCarSlotEntry
class package layout 16
field fe_data Attrib::RefSpec layout 0
field type int layout 12
field 0xE3DF4BFD Attrib::RefSpec array
field 0xB30E8B4B CPartsPackageEntry array
collection part_art plain
lod_min 0
collection car_part stage1
name STAGE1
kit_min 0
kit_max 1
collection car_part stage2
name STAGE2
kit_min 0
kit_max 0
collection car_part exhaust
name EXHAUST
kit_min 0
kit_max 0
collection car_part unpacked
name UNPACKED
kit_min 0
kit_max 0
art part_art plain
collection car_part foreign
name FOREIGN
collection car_parts coupe
ENGINE_PACKAGE 2 car_part stage1 car_part stage2 ENGINE_PACKAGE
EXHAUST 2 car_part exhaust car_part unpacked EXHAUST
collection car other
name other
)" + PackageData("power_a_data", 0xA0, 1000, 2) +
           PackageData("power_b_data", 0xB0, 500, 1) + PackageData("power_c_data", 0xC0, 900, 2) +
           PackageData("stock_data", 0xD0, 300, 0) +
           Package("power_a", 0, " car other car coupe", " car_part stage1 1 car_part exhaust 0",
                   "power_a_data") +
           Package("power_b", 0, " car coupe", " car_part stage2 0", "power_b_data") +
           Package("power_c", 0, " car coupe", " car_part stage2 0", "power_c_data") +
           Package("power_elsewhere", 0, " car other", " car_part stage2 0", "power_b_data") +
           Package("handling_foreign", 1, " car coupe", " car_part foreign 0", "stock_data") +
           Package("exhaust_unpacked", 5, " car coupe", " car_part unpacked 0 car_part exhaust 0",
                   "power_b_data") +
           Package("nameless", 2, " car coupe", " car_part stage2 0");
}

uint32_t Key(const char *name) {
    return Attrib::StringToKey(name);
}

using CustomizedCar::PartCollection;

class Packages : public CustomizedCar::Fixture {
protected:
    Packages() : Fixture(PackageDatabase()) {}
    // Returns keys and not parts, because the parts are deleted before the function ends.
    static std::vector<uint32_t> Listed(ePackageType type) {
        bTList<ISelectablePart> list;
        PackageSelectablePart::GetPartsList(list, type);
        std::vector<uint32_t> keys;
        for (ISelectablePart *p : list)
            keys.push_back(static_cast<PackageSelectablePart *>(p)->GetPackageKey());
        // The parts in the list belong to the caller, so they are deleted here once their keys are
        // copied.
        list.DeleteAllElements();
        return keys;
    }
};

TEST_F(Packages, AreListedByTierInDatabaseOrderForTheCustomisedCarOnly) {
    const std::vector<uint32_t> power = Listed(ePT_QUICK_POWER);
    // Stops the test on a wrong count, since the lines below index the list and step past its
    // first entry.
    ASSERT_EQ(power.size(), 3u) << "the package of the other car alone is left out";
    EXPECT_EQ(power[0], Key("power_b")) << "tier 1 first";
    // a and c share tier 2: they keep the order the database walks them in.
    const Attrib::Class *packages = Attrib::Database::Get().GetClass(Attrib::StringToKey("package"));
    ASSERT_NE(packages, nullptr);
    std::vector<uint32_t> tierTwo;
    // The order of the walk is the database's own and need not be that of the text, so the
    // expected order of a and c is read from it and not written down.
    for (Attrib::Key k = packages->GetFirstCollection(); k; k = packages->GetNextCollection(k))
        if (k == Key("power_a") || k == Key("power_c"))
            tierTwo.push_back(k);
    // Skips power_b, the one package of tier 1, and compares the rest.
    EXPECT_EQ(std::vector<uint32_t>(power.begin() + 1, power.end()), tierTwo);
    EXPECT_EQ(Listed(ePT_QUICK_HANDLING), std::vector<uint32_t>{Key("handling_foreign")});
    EXPECT_TRUE(Listed(ePT_CUSTOM_BRAKES).empty());
    // Both have to go, because the list can take its car from the active customisation or from
    // TuningCar.
    gCarCustomizeManager.DeActivate();
    gCarCustomizeManager.TuningCar = nullptr;
    EXPECT_TRUE(Listed(ePT_QUICK_POWER).empty()) << "no car, no list";
}

TEST_F(Packages, OfOneTypeAreOneCartKindAndNamedByOverrideOrTheirData) {
    // These two are allocated with new because the cart takes them over; the others in this test
    // never enter the cart and can stay on the stack.
    auto *a = new PackageSelectablePart(Key("power_a"));
    auto *b = new PackageSelectablePart(Key("power_b"));
    PackageSelectablePart handling(Key("handling_foreign"));
    EXPECT_EQ(a->GetPackageType(), ePT_QUICK_POWER);
    EXPECT_EQ(a->CartComparisonValue(), b->CartComparisonValue());
    EXPECT_EQ(handling.CartComparisonValue(), 103u);
    // The kind follows the package type, while equality follows the package itself. That is why b
    // can replace a in the cart without being the same item.
    EXPECT_FALSE(a->IsEqualTo(b));
    PackageSelectablePart again(Key("power_a"));
    EXPECT_TRUE(a->IsEqualTo(&again));
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    cart.AddPartToCart(a, true);
    cart.AddPartToCart(b, true);
    ASSERT_EQ(cart.GetNumItems(), 1);
    // b took the place of a, so a must not be used from here on.
    EXPECT_EQ(cart.GetItem(0)->GetBuyingPart(), b);

    // The name is looked up in three steps: an override wins, then the label in the package's data
    // counts, and without either the nameless value is the answer. power_a shows 0xA0 from its
    // data until 0x1234 is set over it.
    const struct {
        const char *package;
        uint32_t override;
        uint32_t shown;
    } cases[] = {
        {"power_a", ISelectablePart::kNoOverrideName, 0xA0},
        {"power_a", 0x1234, 0x1234},
        {"nameless", ISelectablePart::kNoOverrideName, ISelectablePart::kNamelessPart},
        {"no_such_package", ISelectablePart::kNoOverrideName, ISelectablePart::kNamelessPart},
    };
    for (const auto &c : cases) {
        PackageSelectablePart p(Key(c.package));
        p.SetOverrideNameHash(c.override);
        EXPECT_EQ(p.GetHALIDHash(), c.shown) << c.package;
        // CopyPart returns a new object that the caller must delete. An override is not in the
        // database, so a copy made from the key alone would lose it.
        std::unique_ptr<ISelectablePart> copy(p.CopyPart());
        EXPECT_EQ(copy->GetHALIDHash(), c.shown) << "the copy keeps the name";
    }
    // A key with no package behind it gives ePT_MAX as the type, and the key 0 gives no front-end
    // data; neither may be taken for a real package.
    EXPECT_EQ(PackageSelectablePart(Key("no_such_package")).GetPackageType(), ePT_MAX);
    EXPECT_EQ(PackageSelectablePart(0u).GetFEPartData(), nullptr);
}

TEST_F(Packages, WithoutTheCarsPartsCountAsOwnedAndInstalledAndInstallNothing) {
    PackageSelectablePart foreign(Key("handling_foreign"));
    // The one listed part fits no slot of the coupe, so nothing is cached. Asking whether every
    // part is installed or owned is then true for lack of a part that says no.
    EXPECT_EQ(foreign.GetNumCachedParts(), 0);
    EXPECT_TRUE(foreign.GetIsInstalled(mRecord, BLUEPRINT1));
    EXPECT_TRUE(foreign.GetIsInInventory(mRecord));
    // The record is checked before the parts, so even a package with nothing cached answers false
    // without one.
    EXPECT_FALSE(foreign.GetIsInstalled(nullptr, BLUEPRINT1));
    EXPECT_FALSE(foreign.GetIsInInventory(nullptr));
    DBCarPart before{};
    // The slot is read before and after the install, and both the answer and the part must agree.
    // This shows that a successful install wrote nothing, whatever the slot held at the start.
    const bool had = mRecord->GetInstalledPart(CARSLOTID_ENGINE_PACKAGE, BLUEPRINT1, before);
    EXPECT_TRUE(foreign.Install(mRecord, BLUEPRINT1));
    DBCarPart after{};
    EXPECT_EQ(mRecord->GetInstalledPart(CARSLOTID_ENGINE_PACKAGE, BLUEPRINT1, after), had);
    EXPECT_TRUE(after == before);
    RideInfo ride;
    EXPECT_TRUE(foreign.Install(&ride));
    EXPECT_EQ(ride.GetPart(CARSLOTID_ENGINE_PACKAGE), nullptr);
    // The data gives a price of 300, but tier 0 overrides it.
    EXPECT_EQ(foreign.GetPrice(), 0) << "tier 0 is stock";
}

TEST_F(Packages, InstallWritesEachPartOwnsItAndThenCostsNothing) {
    PackageSelectablePart a(Key("power_a"));
    // The cached parts are used through their pointers below, so a wrong count has to end the test
    // here.
    ASSERT_EQ(a.GetNumCachedParts(), 2);
    EXPECT_EQ(a.GetCachedPart(0)->SlotID, CARSLOTID_ENGINE_PACKAGE);
    EXPECT_EQ(a.GetCachedPart(0)->Part.partAttributes.get(), PartCollection("stage1"));
    EXPECT_EQ(a.GetCachedPart(0)->Part.kitNum, 1) << "the entry's kit";
    EXPECT_EQ(a.GetCachedPart(1)->SlotID, CARSLOTID_EXHAUST);
    EXPECT_TRUE(a.IsSlotInPackage(CARSLOTID_EXHAUST));
    EXPECT_FALSE(a.IsSlotInPackage(CARSLOTID_HOOD));
    DBCarPart stage = a.GetCachedPart(0)->Part;
    EXPECT_TRUE(a.IsPartInPackage(stage));
    DBCarPart otherKit = stage;
    // The same attributes with kit 0 in place of 1 do not match: the kit is part of what makes a
    // part this one.
    otherKit.kitNum = 0;
    EXPECT_FALSE(a.IsPartInPackage(otherKit));
    DBCarPart invalid{};
    EXPECT_FALSE(a.IsPartInPackage(invalid));

    // The full price has to be read before the install, because installing also makes the parts
    // owned and the price then drops to 0.
    EXPECT_EQ(a.GetPrice(), 1000);
    EXPECT_FALSE(a.GetIsInstalled(mRecord, BLUEPRINT1));
    EXPECT_TRUE(a.Install(mRecord, BLUEPRINT1));
    EXPECT_TRUE(a.GetIsInstalled(mRecord, BLUEPRINT1));
    EXPECT_FALSE(a.GetIsInstalled(mRecord, BLUEPRINT2)) << "only the blueprint installed into";
    EXPECT_TRUE(a.GetIsInInventory(mRecord));
    EXPECT_EQ(a.GetPrice(), 0) << "owned";
    DBCarPart installed{};
    ASSERT_TRUE(mRecord->GetInstalledPart(CARSLOTID_ENGINE_PACKAGE, BLUEPRINT1, installed));
    EXPECT_TRUE(installed == stage);

    // A copy carries the cache it was made with.
    PackageSelectablePart copy(&a);
    EXPECT_EQ(copy.GetNumCachedParts(), 2);
    EXPECT_TRUE(copy.IsPartInPackage(stage));
    RideInfo ride;
    EXPECT_TRUE(copy.Install(&ride));
    ASSERT_NE(ride.GetPart(CARSLOTID_ENGINE_PACKAGE), nullptr);
    EXPECT_TRUE(*ride.GetPart(CARSLOTID_ENGINE_PACKAGE) == stage);
}

// A listed part the car's part packs do not have is left out with one
// message; the rest of the package installs.
TEST_F(Packages, AListedPartTheDatabaseLacksIsSkippedWithOneMessage) {
    // The part that cannot be resolved is listed first, so the one found after it shows that the
    // search goes on past a failure.
    PackageSelectablePart p(Key("exhaust_unpacked"));
    // The print switch is global. It is turned on so that there is a message to capture, and put
    // back before the first ASSERT, which could end the test early.
    const int printing = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    testing::internal::CaptureStdout();
    const int n = p.GetNumCachedParts();
    // The second call is there for the message: the parts are already cached, so it must not print
    // again.
    p.GetNumCachedParts();
    const std::string out = testing::internal::GetCapturedStdout();
    EnableReleasePrintf = printing;
    ASSERT_EQ(n, 1);
    EXPECT_EQ(p.GetCachedPart(0)->Part.partAttributes.get(), PartCollection("exhaust"));
    EXPECT_NE(out.find("1 listed part(s)"), std::string::npos) << out;
    // The first and the last match being in one place means a single message. Both would also be
    // equal with no match at all, which the check before this one rules out.
    EXPECT_EQ(out.find("listed part"), out.rfind("listed part")) << "once: " << out;
    EXPECT_TRUE(p.Install(mRecord, BLUEPRINT1));
}

// The data layer builds cars with no customisation active: the car is
// passed; without it and without a customised car nothing resolves.
TEST_F(Packages, BuildCarPartAnswersWhatTheDatabaseFound) {
    // With both sources of a car removed, only the car passed as an argument can be used, so the
    // last row really has none.
    gCarCustomizeManager.DeActivate();
    gCarCustomizeManager.TuningCar = nullptr;
    const struct {
        const char *part;
        bool withCar;
        bool found;
        // The slot is reported even when the part is not found: unpacked fails but still names the
        // exhaust slot that lists it. -1 means that no slot lists the part or that there was no
        // car to search.
        int slot;
    } cases[] = {
        {"stage2", true, true, CARSLOTID_ENGINE_PACKAGE},
        {"exhaust", true, true, CARSLOTID_EXHAUST},
        {"unpacked", true, false, CARSLOTID_EXHAUST}, // listed, but not in the packs
        {"foreign", true, false, -1},                 // not listed for the car
        {"stage2", false, false, -1},                 // no car at all
    };
    for (const auto &c : cases) {
        DBCarPart out{};
        // Set anew for each row, so a slot found for one part cannot pass as the answer for the
        // next.
        int slot = -1;
        const Attrib::Gen::car_part part(PartCollection(c.part));
        EXPECT_EQ(PackageSelectablePart::BuildCarPart(part, 0, out, slot, c.withCar ? mCar : nullptr),
                  c.found)
            << c.part;
        EXPECT_EQ(slot, c.slot) << c.part;
        EXPECT_EQ(out.isValid != 0, c.found) << c.part;
        // The attributes are compared only for parts that were found, since a failed search leaves
        // no valid part to look at.
        if (c.found) {
            EXPECT_EQ(out.partAttributes.get(), PartCollection(c.part));
        }
    }
}

} // namespace

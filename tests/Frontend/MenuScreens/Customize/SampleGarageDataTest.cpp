// The sample disc's garage data: its packages fit the sample cars and
// resolve to parts of their packs, their names are texts of both
// languages, and the front end prices vinyl layers.

#include "tests/Frontend/SampleDatabase.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "Database/FECareer.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The label hashes a language's front-end text file defines.
std::set<uint32_t> Labels(const char *file) {
    std::set<uint32_t> labels;
    std::istringstream in(ReadSourceFile(std::string("data/languages/") + file));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        labels.insert(name.rfind("0x", 0) == 0 ? static_cast<uint32_t>(std::stoul(name, nullptr, 16))
                                               : FEHashUpper(name.c_str()));
    }
    return labels;
}

class SampleGarageData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDb.Load());
        std::string error;
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
        gCarCustomizeManager.DeActivate();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
    }
    void TearDown() override {
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        // The manager's vehicle collection goes before the test's database.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }
    FECarRecord *Buy(const char *car) {
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32(car));
        EXPECT_NE(stock, nullptr) << car;
        if (!stock)
            return nullptr;
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        return stable.GetCarRecordByHandle(buy.newCar);
    }

    SampleDatabase mDb;
    std::vector<CarInfoWriter::CarDescription> mCars;
    std::unique_ptr<LoadedCarInfo> mInfo;
};

TEST_F(SampleGarageData, EachCarsPackagesResolveToItsPartsAndAreNamedInBothLanguages) {
    const std::set<uint32_t> english = Labels("ENGLISH_FRONTEND.txt"),
                             russian = Labels("RUSSIAN_FRONTEND.txt");
    const struct {
        const char *car;
        ePackageType type;
        int packages;
        CAR_SLOT_ID slot;
    } cases[] = {
        {"kestrel", ePT_QUICK_POWER, 1, CARSLOTID_ENGINE_PACKAGE},
        {"kestrel", ePT_CUSTOM_ENGINE_EXHAUST, 1, CARSLOTID_EXHAUST},
        {"vantor", ePT_CUSTOM_ENGINE_EXHAUST, 1, CARSLOTID_EXHAUST},
        {"vantor", ePT_QUICK_POWER, 0, CARSLOTID_NUM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.car);
        FECarRecord *car = Buy(c.car);
        ASSERT_NE(car, nullptr);
        gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
        bTList<ISelectablePart> list;
        PackageSelectablePart::GetPartsList(list, c.type);
        EXPECT_EQ(list.CountElements(), c.packages) << c.type;
        for (ISelectablePart *p : list) {
            auto *package = static_cast<PackageSelectablePart *>(p);
            ASSERT_EQ(package->GetNumCachedParts(), 1) << "its own car's part, found in the pack";
            EXPECT_EQ(package->GetCachedPart(0)->SlotID, c.slot);
            EXPECT_TRUE(package->GetCachedPart(0)->Part.isValid);
            EXPECT_GT(package->GetPrice(), 0);
            EXPECT_TRUE(english.count(package->GetHALIDHash())) << std::hex << package->GetHALIDHash();
            EXPECT_TRUE(russian.count(package->GetHALIDHash())) << std::hex << package->GetHALIDHash();
        }
        list.DeleteAllElements();
        gCarCustomizeManager.DeActivate();
    }
    const Attrib::Gen::frontend fe(Attrib::StringToLowerCaseKey("customization"));
    ASSERT_NE(fe.GetConstCollection(), nullptr);
    EXPECT_GT(fe.vinylLayerPrice(), 0);
}

// The garage run buys the quick power package with what a new career's
// cash leaves after the car lot's cheaper car.
TEST_F(SampleGarageData, TheCheapCarsPerformanceListsOfferAPartTheCashLeftAfterItPays) {
    const int cash = gStartingCash;
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    bTList<ISelectablePart> power;
    PackageSelectablePart::GetPartsList(power, ePT_QUICK_POWER);
    ASSERT_EQ(power.CountElements(), 1);
    const Attrib::Gen::frontend lot(Attrib::StringToLowerCaseKey("kestrel"));
    ASSERT_NE(lot.GetConstCollection(), nullptr);
    EXPECT_LE(power.GetHead()->GetPrice(), cash - lot.Cost());
    power.DeleteAllElements();
    gCarCustomizeManager.DeActivate();
}

} // namespace

namespace {

// The paint screens list a sample car's body swatches as hues and look up
// a finish group per paint kind; the vinyl screen lists the car's vinyls.
TEST_F(SampleGarageData, EachCarsPaintScreenListsHuesOfDistinctColoursWithAGlossFinish) {
    static const uint32_t kRed = bStringHash("RED"), kGreen = bStringHash("GREEN"),
                          kBlue = bStringHash("BLUE");
    for (const char *name : {"kestrel", "vantor"}) {
        SCOPED_TRACE(name);
        FECarRecord *car = Buy(name);
        ASSERT_NE(car, nullptr);
        gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
        bTList<PaintSelectablePart> swatches;
        PaintSelectablePart::GetPartsList(CARSLOTID_BODY_PAINT_SWATCH, swatches);
        EXPECT_GE(swatches.CountElements(), 6);
        std::set<float> hues;
        std::set<uint32_t> colours;
        for (PaintSelectablePart *p : swatches) {
            const DBCarPart *part = p->GetPart();
            ASSERT_TRUE(part && part->isValid);
            EXPECT_NE(part->AttributeTableOffset, 0xFFFF) << "a swatch is a part of the pack";
            const uint32_t rgb =
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kRed, -1) & 0xFF) << 16 |
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kGreen, -1) & 0xFF) << 8 |
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kBlue, -1) & 0xFF);
            colours.insert(rgb);
            hues.insert(p->GetHue());
        }
        EXPECT_EQ(colours.size(), static_cast<size_t>(swatches.CountElements()))
            << "each swatch its own colour";
        EXPECT_GE(hues.size(), 5u) << "the hue bar spans several hues";
        swatches.DeleteAllElements();
        // Each area's screen lists colours and finds a finish for each kind
        // it offers (the rims' wheel paint check and both axles, the tint).
        const struct {
            CAR_SLOT_ID swatches, groups;
            std::vector<int> kinds;
        } areas[] = {
            {CARSLOTID_BODY_PAINT_SWATCH,
             CARSLOTID_BODY_PAINT_GROUP,
             {BODY_PAINT_GLOSS, BODY_PAINT_METALLIC, BODY_PAINT_MATTE, BODY_PAINT_IRIDESCENT,
              BODY_PAINT_PEARLESCENT, BODY_PAINT_CHROME, BODY_PAINT_CANDY}},
            {CARSLOTID_WHEEL_PAINT_SWATCH, CARSLOTID_NUM, {}},
            {CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH,
             CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_GROUP,
             {BODY_PAINT_METALLIC, BODY_PAINT_CHROME, BODY_PAINT_MATTE}},
            {CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH,
             CARSLOTID_WHEEL_SPOKE_REAR_PAINT_GROUP,
             {BODY_PAINT_METALLIC, BODY_PAINT_CHROME, BODY_PAINT_MATTE}},
            {CARSLOTID_WINDOW_TINT_SWATCH,
             CARSLOTID_WINDOW_TINT_GROUP,
             {TINT_PAINT_LIGHT, TINT_PAINT_DARK, TINT_PAINT_PEARL}},
        };
        for (const auto &area : areas) {
            bTList<PaintSelectablePart> colours;
            PaintSelectablePart::GetPartsList(area.swatches, colours);
            EXPECT_GE(colours.CountElements(), 3) << area.swatches;
            for (PaintSelectablePart *p : colours)
                EXPECT_NE(p->GetPart()->AttributeTableOffset, 0xFFFF) << area.swatches;
            colours.DeleteAllElements();
            for (int kind : area.kinds) {
                DBCarPart group{};
                EXPECT_TRUE(PaintSelectablePart::GetGroupPart(group, FECustomizePaint::kPaintHashes[kind],
                                                              area.groups))
                    << area.groups << " kind " << kind;
            }
        }
        gCarCustomizeManager.DeActivate();
    }
}

TEST_F(SampleGarageData, TheSkinnableCarsVinylChoiceListsItsVinylsAndDecalsApart) {
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    const char *maker = car->GetManufacturerName();
    const char *name = car->GetDebugName();
    const std::set<uint32_t> english = Labels("ENGLISH_FRONTEND.txt"),
                             russian = Labels("RUSSIAN_FRONTEND.txt");
    for (const bool decals : {false, true}) {
        SCOPED_TRACE(decals ? "decals" : "vinyls");
        bTList<VinylSelectablePart> list;
        VinylSelectablePart::GetPartsList(0, list, maker ? FEHashUpper(maker) : 0,
                                          name ? FEHashUpper(name) : 0, decals, -1);
        EXPECT_GE(list.CountElements(), decals ? 1 : 3);
        int colourable = 0;
        for (VinylSelectablePart *v : list) {
            EXPECT_GE(v->GetGroupNumber(), 0);
            EXPECT_LT(v->GetGroupNumber(), 40);
            EXPECT_EQ(v->IsDecal(), decals);
            std::vector<uint32_t> labels = {v->GetLabelNameHash(), v->GetGroupNameHash()};
            if (v->IsVinylColourable()) {
                ++colourable;
                labels.push_back(v->GetColourHash(0));
                EXPECT_NE(v->GetPart()->GetAppliedAttributeIParam(bStringHash("COLOR0ID"), 0), 0)
                    << "the colour of the art the chosen colour replaces";
            }
            for (const uint32_t label : labels) {
                EXPECT_TRUE(english.count(label)) << std::hex << label;
                EXPECT_TRUE(russian.count(label)) << std::hex << label;
            }
        }
        EXPECT_GE(colourable, 1);
        list.DeleteAllElements();
    }
    gCarCustomizeManager.DeActivate();
}

} // namespace

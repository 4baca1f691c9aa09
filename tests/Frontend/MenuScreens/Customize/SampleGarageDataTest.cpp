// The sample disc's garage data: its packages fit the sample cars and
// resolve to parts of their packs, their names are texts of both
// languages, and the front end prices vinyl layers.

#include "tests/Frontend/SampleDatabase.hpp"
#include "tests/Support/ArenaChunk.hpp"
#include "tests/Support/FengRig.hpp"

#include "Database/DAL/DALVehicleCommands.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PackageSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"
#include "Database/FECareer.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Database/DAL/DALManager.hpp"
#include "World/RideInfo.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Frontend/FECarLoader.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Nokra/bPrintf.hpp"
#include "FEng/FEPackage.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/StreamingPackWriter.hpp"
#include "Host/cdvd/HostFileIo.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bSharedString.hpp"
#include "Support/SystemTestSupport.hpp"
#include "ovurcore/filesys/filesys.hpp"

#include <cstring>
#include "Support/CarInfoSupport.hpp"
#include "Support/DALSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The label hashes a language's front-end text file defines.
std::set<uint32_t> Labels(const char *file) {
    // Each line has the form NAME = text. The result is a set of hashes, so a part's label hash
    // can be looked up directly without knowing its name.
    std::set<uint32_t> labels;
    std::istringstream in(ReadSourceFile(std::string("data/languages/") + file));
    for (std::string line; std::getline(in, line);) {
        // The first separator, spaces included, ends the name, so a text that contains another one
        // does no harm. Blank lines, lines starting with # and lines without a separator define
        // nothing.
        const size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        // rfind with position 0 tests for a prefix. A name such as 0x1F is the hash itself, 31,
        // while other names are hashed the way the front end hashes labels.
        labels.insert(name.rfind("0x", 0) == 0 ? static_cast<uint32_t>(std::stoul(name, nullptr, 16))
                                               : FEHashUpper(name.c_str()));
    }
    return labels;
}

// Loads the sample database and cars for each test and leaves the shared manager, carts and stable
// empty afterwards. A test usually buys a car with Buy, activates the manager on it, asks for part
// lists and deactivates the manager again.
class SampleGarageData : public ::testing::Test {
protected:
    // The database comes first, then the car data, then the stable's defaults, so that Buy finds a
    // stock record for the sample cars. The manager is switched off in case an earlier test left
    // it on.
    void SetUp() override {
        ASSERT_TRUE(mDb.Load());
        std::string error;
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
        gCarCustomizeManager.DeActivate();
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        stable.Default();
    }
    // Runs before the members are destroyed, so the globals let go of cars, parts and attribute
    // data while the database still exists.
    void TearDown() override {
        gCarCustomizeManager.DeActivate();
        gCarCustomizeManager.TuningCar = nullptr;
        // The manager's vehicle collection goes before the test's database.
        gCarCustomizeManager.ThePVehicle =
            Attrib::Gen::pvehicle(static_cast<const Attrib::Collection *>(nullptr));
        ShoppingCart::ClearAllCarts();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }
    // Turns a stock record into a customisable car through the data layer's command and returns
    // the new record, which the stable owns. It returns null when the car has no stock record, so
    // callers check before use.
    FECarRecord *Buy(const char *car) {
        FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
        const FECarRecord *stock = stable.GetStockCarRecord(Attrib::StringHash32(car));
        EXPECT_NE(stock, nullptr) << car;
        if (!stock)
            return nullptr;
        // The command object carries the answer too: newCar is read after HandleCommand has run.
        DALVehicleCommands::CreateCustomizableCar buy(stock->Handle, DALVehicleCommands::MODE_GRIP);
        gTheDALManager.HandleCommand(&buy, -1);
        return stable.GetCarRecordByHandle(buy.newCar);
    }

    // Members are destroyed in reverse order, so the database declared first goes last, after the
    // car info loaded on top of it.
    SampleDatabase mDb;
    std::vector<CarInfoWriter::CarDescription> mCars;
    std::unique_ptr<LoadedCarInfo> mInfo;
};

// The name hashes of the front end's menu pictures (FRONTB1's textures).
std::set<uint32_t> MenuPictures() {
    // Collects the hashes from lines of the form texture NAME, optionally followed by hash and a
    // hexadecimal value.
    std::set<uint32_t> hashes;
    std::istringstream in(ReadSourceFile("data/render/FRONTB1.textures"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string op, name, word, value;
        // Lines with another first word, or with fewer than two words, are skipped.
        if (!(words >> op >> name) || op != "texture")
            continue;
        // The name's hash is the default. An explicit value replaces it only when the word right
        // after the name is hash and a value follows.
        uint32_t hash = bStringHash(name.c_str());
        if (words >> word && word == "hash" && words >> value)
            hash = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
        hashes.insert(hash);
    }
    return hashes;
}

// The members stand in the order of the values in the included rows, which fill them by position.
// Reordering them would break the table, although only texture is read here.
struct LookAheadRow {
    int state;
    int option;
    const char *texture;
    unsigned text;
    bool children;
};
const LookAheadRow kLookAhead[] = {
#include "Frontend/StateManagers/Customize/FECustomizeLookAhead.inc"
};

// Each customisation menu row's look-ahead picture is on the disc, and so
// is the logo each sample package and part list shows.
TEST_F(SampleGarageData, TheMenusLookAheadPicturesAndThePartsLogosAreTexturesOfTheMenus) {
    const std::set<uint32_t> pictures = MenuPictures();
    // An empty set would make every lookup below fail, so the test stops here with one clear
    // failure.
    ASSERT_FALSE(pictures.empty());
    for (const LookAheadRow &row : kLookAhead)
        EXPECT_TRUE(pictures.count(bStringHash(row.texture))) << row.texture;
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    // Both package kinds must list something; without that check an empty list would pass the logo
    // loop unseen.
    for (ePackageType type : {ePT_QUICK_POWER, ePT_CUSTOM_ENGINE_EXHAUST}) {
        bTList<ISelectablePart> list;
        PackageSelectablePart::GetPartsList(list, type);
        EXPECT_FALSE(list.IsEmpty()) << type;
        for (ISelectablePart *p : list)
            EXPECT_TRUE(pictures.count(p->GetLogoHash())) << type << std::hex << " 0x" << p->GetLogoHash();
        // The list holds raw elements made for this call, so they are deleted explicitly before
        // the next kind is listed.
        list.DeleteAllElements();
    }
    // The same check for single parts, one list for the hood and one for the front bumper.
    for (CAR_SLOT_ID slot : {CARSLOTID_HOOD, CARSLOTID_BUMPER_FRONT}) {
        bTList<ISelectablePart> list;
        StandardSelectablePart::GetPartsList(slot, list, 0, 0);
        EXPECT_FALSE(list.IsEmpty()) << slot;
        for (ISelectablePart *p : list)
            EXPECT_TRUE(pictures.count(p->GetLogoHash())) << slot << std::hex << " 0x" << p->GetLogoHash();
        list.DeleteAllElements();
    }
    gCarCustomizeManager.DeActivate();
}

TEST_F(SampleGarageData, EachCarsPackagesResolveToItsPartsAndAreNamedInBothLanguages) {
    const std::set<uint32_t> english = Labels("ENGLISH_FRONTEND.txt"),
                             russian = Labels("RUSSIAN_FRONTEND.txt");
    // Each row gives a car, a package kind, how many packages must fit it and the slot they fill.
    // The last row expects none, so the part loop does not run and its CARSLOTID_NUM is not
    // compared.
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
        // The listing depends on the active car, so the manager is switched on and off within each
        // case; otherwise the vantor would be judged against the kestrel's parts.
        gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
        bTList<ISelectablePart> list;
        PackageSelectablePart::GetPartsList(list, c.type);
        EXPECT_EQ(list.CountElements(), c.packages) << c.type;
        for (ISelectablePart *p : list) {
            auto *package = static_cast<PackageSelectablePart *>(p);
            // Fatal, since the checks below read cached part 0. Finding exactly one also shows
            // that parts meant for other cars were left out.
            ASSERT_EQ(package->GetNumCachedParts(), 1) << "its own car's part, found in the pack";
            EXPECT_EQ(package->GetCachedPart(0)->SlotID, c.slot);
            EXPECT_TRUE(package->GetCachedPart(0)->Part.isValid);
            EXPECT_GT(package->GetPrice(), 0);
            // The label must exist in both languages, because a hash missing from one file would
            // leave that language without a name for the package.
            EXPECT_TRUE(english.count(package->GetHALIDHash())) << std::hex << package->GetHALIDHash();
            EXPECT_TRUE(russian.count(package->GetHALIDHash())) << std::hex << package->GetHALIDHash();
        }
        list.DeleteAllElements();
        gCarCustomizeManager.DeActivate();
    }
    // The prices for customising sit in a front-end collection of their own, apart from the parts.
    // The collection is checked first, so a missing one is not mistaken for a zero price.
    const Attrib::Gen::frontend fe(Attrib::StringToLowerCaseKey("customization"));
    ASSERT_NE(fe.GetConstCollection(), nullptr);
    EXPECT_GT(fe.vinylLayerPrice(), 0);
}

// The hatch's engine list holds its package: the part names streamed art,
// which a list keeps only while the part's model is in a loaded pack, and
// its model at each level is a solid of the car's own pack.
TEST_F(SampleGarageData, TheHatchsEngineListHoldsItsPackageWithItsModelInTheCarsPack) {
    const auto kestrel = std::find_if(mCars.begin(), mCars.end(), [](const CarInfoWriter::CarDescription &c) {
        return c.Name == "kestrel";
    });
    ASSERT_NE(kestrel, mCars.end());
    // The expected solids come straight from the geometry generator, so this test needs no pack
    // file on disc.
    std::set<uint32_t> solids;
    for (const SolidSource &s : CarGen::BuildCarGeometry(*kestrel).Solids)
        solids.insert(bStringHash(s.Name.c_str()));
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    bTList<ISelectablePart> list;
    StandardSelectablePart::GetPartsList(CARSLOTID_ENGINE_PACKAGE, list, 0, 0);
    // Fatal, since the head of the list is used next.
    ASSERT_EQ(list.CountElements(), 1);
    DBCarPart *part = list.GetHead()->GetPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetPartNameHash(), bStringHash("kestrel_KIT00_STAGE1"));
    // A model missing at one level would show only at some distances or settings, so each level's
    // name hash is looked up.
    for (int level = 0; level < CarGen::kNumLevels; ++level)
        EXPECT_TRUE(solids.count(part->GetModelNameHash(0, level, 0))) << "level " << level;
    list.DeleteAllElements();
    gCarCustomizeManager.DeActivate();
}

// With a car's geometry pack loaded a part naming streamed art is listed
// only when its model is in a loaded pack: the hatch's engine package is
// offered with the hatch's pack in, and not with only the other car's.
TEST_F(SampleGarageData, TheEngineListWithAPackLoadedOffersThePackageOnlyWhenItsModelIsInIt) {
    // Loading a real pack needs the system, the string pool, the solids and the file system, set
    // up in that order. The pool and the solids are created only if they do not exist yet, since
    // they may remain from an earlier test.
    TestSupport::StartSystem();
    // The file and pack names are shared strings.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(40960);
    if (!eStreamingPackSlotPool)
        eInitSolids();
    TestSupport::TempDir dir("tw_engine_list");
    Host::HostFiles::SetRoot(dir.path.c_str());
    // The options are set before FILE_init so that it starts with them, and the queued-file and
    // resource loaders come after the file system they read through.
    FILESYSOPTS o = TestSupport::DefaultFileSysOptions();
    o.DiscType = 0;
    o.MaxOpenFiles = 32;
    FILE_setopts(&o);
    ASSERT_EQ(FILE_init(nullptr, 0), 1);
    InitQueuedFiles();
    InitResourceLoader();
    QueuedFileMinPriority = 0;
    // Puts the file system back whichever way the test ends, including a failed ASSERT that
    // returns early. It is declared after the temporary directory and so is destroyed before it,
    // while the pack files still exist.
    struct Restore {
        ~Restore() {
            // A loop and not a single test, so a pack that is still found after one unload is
            // unloaded again.
            for (const char *file : {"KESTREL.BIN", "VANTOR.BIN"})
                while (StreamingSolidPackLoader.GetLoadedStreamingPack(file))
                    eUnloadStreamingSolidPack(file);
            // Outstanding file work is served and cached files are flushed before the file system
            // is shut down; the default options are set last.
            bServiceFileSystem();
            bFileFlushCachedFiles();
            FILE_restore();
            FILESYSOPTS d = TestSupport::DefaultFileSysOptions();
            FILE_setopts(&d);
        }
    } restore;
    // Writes a car's generated geometry as a streaming pack into the temporary directory, which is
    // the root the loader reads from.
    auto pack = [&](const char *name, const char *file) {
        const auto car = std::find_if(mCars.begin(), mCars.end(),
                                      [&](const CarInfoWriter::CarDescription &c) { return c.Name == name; });
        EXPECT_NE(car, mCars.end()) << name;
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(WriteStreamingSolidPack(CarGen::BuildCarGeometry(*car), {}, bytes, nullptr, &error)) << error;
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before the pack is loaded.
        std::ofstream(dir.path + "/" + file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    // Reduces the list to name hashes and frees its elements, so each case can compare plain
    // values.
    auto listed = [] {
        bTList<ISelectablePart> list;
        StandardSelectablePart::GetPartsList(CARSLOTID_ENGINE_PACKAGE, list, 0, 0);
        std::vector<uint32_t> names;
        for (ISelectablePart *p : list)
            names.push_back(p->GetPart()->GetPartNameHash());
        list.DeleteAllElements();
        return names;
    };
    // Loads are counted from this number, because other packs may already be in memory.
    const int before = StreamingSolidPackLoader.NumLoadedStreamingPacks;
    // The kestrel stays the active car in both cases and only the loaded pack changes. Its own
    // pack offers the one engine package; the vantor's pack gives an empty list.
    const struct {
        const char *car, *file;
        std::vector<uint32_t> names;
    } cases[] = {
        {"kestrel", "KESTREL.BIN", {bStringHash("kestrel_KIT00_STAGE1")}},
        {"vantor", "VANTOR.BIN", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.car);
        pack(c.car, c.file);
        ASSERT_TRUE(eLoadStreamingSolidPack(c.file, nullptr, nullptr, 0));
        // Loading finishes in the background, so the test waits here; listing earlier could miss
        // the model.
        eWaitForStreamingSolidPackLoading(c.file);
        ASSERT_EQ(StreamingSolidPackLoader.NumLoadedStreamingPacks, before + 1);
        EXPECT_EQ(listed(), c.names);
        // The pack must go before the next case, or the kestrel's model would still be loaded
        // while the vantor's pack is tested. The count afterwards proves that it went.
        eUnloadStreamingSolidPack(c.file);
        ASSERT_EQ(StreamingSolidPackLoader.NumLoadedStreamingPacks, before);
    }
    gCarCustomizeManager.DeActivate();
}

// The garage run buys the quick power package with what a new career's
// cash leaves after the car lot's cheaper car.
TEST_F(SampleGarageData, TheCheapCarsPerformanceListsOfferAPartTheCashLeftAfterItPays) {
    // The cash a new career starts with, taken from the game's own value so that the check follows
    // a change to it.
    const int cash = gStartingCash;
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    bTList<ISelectablePart> power;
    PackageSelectablePart::GetPartsList(power, ePT_QUICK_POWER);
    ASSERT_EQ(power.CountElements(), 1);
    // The car's price in the lot is stored in the front-end collection named after the car. What
    // is left after paying it must cover the package.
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
    // Keys of the three colour attributes, hashed once since they are read for each swatch.
    static const uint32_t kRed = bStringHash("RED"), kGreen = bStringHash("GREEN"),
                          kBlue = bStringHash("BLUE");
    for (const char *name : {"kestrel", "vantor"}) {
        SCOPED_TRACE(name);
        FECarRecord *car = Buy(name);
        ASSERT_NE(car, nullptr);
        gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
        bTList<PaintSelectablePart> swatches;
        PaintSelectablePart::GetPartsList(CARSLOTID_BODY_PAINT_SWATCH, swatches);
        // Six swatches at least, while the hue check below asks for five hues, so some shades may
        // share a hue.
        EXPECT_GE(swatches.CountElements(), 6);
        std::set<float> hues;
        std::set<uint32_t> colours;
        for (PaintSelectablePart *p : swatches) {
            const DBCarPart *part = p->GetPart();
            // Fatal, because the attribute reads below need a valid part.
            ASSERT_TRUE(part && part->isValid);
            EXPECT_NE(part->AttributeTableOffset, 0xFFFF) << "a swatch is a part of the pack";
            // Packs the channels as red, green, blue from the high byte down: 200, 16 and 8 give
            // 0xC81008. The mask keeps each channel in its byte, so a returned -1 becomes 255 and
            // does not spill into the others.
            const uint32_t rgb =
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kRed, -1) & 0xFF) << 16 |
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kGreen, -1) & 0xFF) << 8 |
                static_cast<uint32_t>(part->GetAppliedAttributeIParam(kBlue, -1) & 0xFF);
            colours.insert(rgb);
            hues.insert(p->GetHue());
        }
        // A set drops repeats, so its size equals the list's only when no two swatches share a
        // colour.
        EXPECT_EQ(colours.size(), static_cast<size_t>(swatches.CountElements()))
            << "each swatch its own colour";
        EXPECT_GE(hues.size(), 5u) << "the hue bar spans several hues";
        swatches.DeleteAllElements();
        // Each area's screen lists colours and finds a finish for each kind
        // it offers (the rims' wheel paint check and both axles, the tint).
        const struct {
            // The kinds index the table of paint hashes and are looked up in the group slot. The
            // whole-wheel swatch has no kinds, so its CARSLOTID_NUM is not used.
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
            // This list hides the set of colours above; it belongs to one area and is freed before
            // the next.
            bTList<PaintSelectablePart> colours;
            PaintSelectablePart::GetPartsList(area.swatches, colours);
            EXPECT_GE(colours.CountElements(), 3) << area.swatches;
            for (PaintSelectablePart *p : colours)
                EXPECT_NE(p->GetPart()->AttributeTableOffset, 0xFFFF) << area.swatches;
            colours.DeleteAllElements();
            for (int kind : area.kinds) {
                // A new empty part for each kind, so one lookup cannot profit from the result of
                // the one before.
                DBCarPart group{};
                EXPECT_TRUE(PaintSelectablePart::GetGroupPart(group, FECustomizePaint::kPaintHashes[kind],
                                                              area.groups))
                    << area.groups << " kind " << kind;
            }
        }
        gCarCustomizeManager.DeActivate();
    }
}

// Asks for the same car's list twice, once for vinyls and once for decals, and checks that no part
// turns up on the wrong side and that each label shown has a text in both languages.
TEST_F(SampleGarageData, TheSkinnableCarsVinylChoiceListsItsVinylsAndDecalsApart) {
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    // Either name may be null, in which case 0 is passed below in place of a hash.
    const char *maker = car->GetManufacturerName();
    const char *name = car->GetDebugName();
    const std::set<uint32_t> english = Labels("ENGLISH_FRONTEND.txt"),
                             russian = Labels("RUSSIAN_FRONTEND.txt");
    for (const bool decals : {false, true}) {
        SCOPED_TRACE(decals ? "decals" : "vinyls");
        bTList<VinylSelectablePart> list;
        VinylSelectablePart::GetPartsList(0, list, maker ? FEHashUpper(maker) : 0,
                                          name ? FEHashUpper(name) : 0, decals, -1);
        // The vinyl pass needs three entries and the decal pass one. Without a minimum an empty
        // list would pass the loop unchecked.
        EXPECT_GE(list.CountElements(), decals ? 1 : 3);
        int colourable = 0;
        for (VinylSelectablePart *v : list) {
            // Group numbers run from 0 to 39.
            EXPECT_GE(v->GetGroupNumber(), 0);
            EXPECT_LT(v->GetGroupNumber(), 40);
            EXPECT_EQ(v->IsDecal(), decals);
            // Label and group name are checked for each entry. The colour's name joins them only
            // for a colourable one, so a plain vinyl is not failed for lacking it.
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
        // Proves that the colourable branch ran in both passes, since its checks would otherwise
        // be skipped in silence.
        EXPECT_GE(colourable, 1);
        list.DeleteAllElements();
    }
    gCarCustomizeManager.DeActivate();
}

} // namespace

// Switched to 1 for the checkout test below, which puts the saved value back at its end.
extern int g_bTestCareerCustomization;

namespace {

// A blueprint's performance in its mode as the data layer rates a ride
// built from the stored record.
float RatedPerformance(FECarRecord *car, BLUEPRINT_NUMBER bp) {
    // Goes from the stored record to a ride, from the ride to a vehicle instance and from there to
    // a rating, so a change in the record shows up in the number returned.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    RideInfo ride;
    stable.BuildRideForPlayer(car->Handle, 0, &ride, bp);
    // An instance local to this call receives the ride's parts; Modify is called before WriteTo
    // fills it.
    Attrib::Gen::pvehicle vehicle(car->VehicleKey);
    vehicle.Modify(Attrib::Instance::GUKeyInternal(Attrib::Gen::pvehicle::ClassKey(), "DynamicPhysicsForFE"),
                   0);
    ride.WriteTo(vehicle, true);
    // The mode comes from the record, since a blueprint is rated for the mode it was made for. The
    // command is filled in when it is handled, so Performance is read only afterwards.
    DALVehicleCommands::GetVehiclePerformance rating(
        &ride, vehicle, static_cast<DALVehicleCommands::RaceMode>(car->GetCustomizationRec()->GetMode()));
    gTheDALManager.HandleCommand(&rating, -1);
    return rating.Performance;
}

// Checkout of a sample car's record in a career: the record holds the
// bought package's parts, the stored cash is lower by the cart's total, the
// detuning grows by the factor of the rating's gain and the tier is the one
// the data layer rates the blueprint at.
TEST_F(SampleGarageData, ACheckoutInstallsChargesAndRatesTheSampleCarsRecord) {
    DALTest::EnsureMemcard();
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    ASSERT_NE(career, nullptr);
    // Cash and switch are global and are put back at the end. The round sum set below makes the
    // expected remainder easy to state.
    const int savedCash = career->CurrentCash;
    const int savedSwitch = g_bTestCareerCustomization;
    g_bTestCareerCustomization = 1;
    career->CurrentCash = 90000;
    // The performance model's tables from this database, put back after.
    const auto ranges = ThePerformanceRangeMap;
    const auto tiers = global_GroupDefinitionPerMode;
    // Fills the global tables the ratings read, so it must run before the first RatedPerformance
    // call. The copies above keep what was there.
    Physics::Info::Init();
    FECarRecord *car = Buy("kestrel");
    ASSERT_NE(car, nullptr);
    FECustomizationRecord *record = car->GetCustomizationRec();
    ASSERT_NE(record, nullptr);
    // Both starting values are read before the checkout changes the record; the checks at the end
    // compare differences and not absolute values.
    const float detuningBefore = record->mPerformanceDetuning[BLUEPRINT1];
    const float ratedBefore = RatedPerformance(car, BLUEPRINT1);
    gCarCustomizeManager.Activate(car->Handle, BLUEPRINT1);
    ASSERT_TRUE(CarCustomizeManager::IsCustomizeManagerActive());

    bTList<ISelectablePart> power, exhaust;
    PackageSelectablePart::GetPartsList(power, ePT_QUICK_POWER);
    PackageSelectablePart::GetPartsList(exhaust, ePT_CUSTOM_ENGINE_EXHAUST);
    ASSERT_EQ(power.CountElements(), 1);
    ASSERT_EQ(exhaust.CountElements(), 1);
    auto *bought = static_cast<PackageSelectablePart *>(power.GetHead());
    ASSERT_GE(bought->GetNumCachedParts(), 1);
    // A copy and not a reference, because the package that owns the part is deleted with its list
    // a few lines below while the slot and part are still needed after the checkout.
    const PackageCarPart fitted = *bought->GetCachedPart(0);
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    // The cart gets copies of the packages, so the lists can be deleted without taking away what
    // it holds.
    cart.AddPartToCart(bought->CopyPart(), true);
    cart.AddPartToCart(exhaust.GetHead()->CopyPart(), true);
    power.DeleteAllElements();
    exhaust.DeleteAllElements();
    // Read before Checkout, which empties the cart. The total must equal the part prices alone, so
    // nothing else is added or taken off here.
    const int total = cart.GetCartTotal(CCT_TOTAL);
    EXPECT_GT(total, 0);
    EXPECT_EQ(cart.GetCartTotal(CCT_PART_PRICES), total);

    cart.Checkout();
    EXPECT_EQ(cart.GetNumItems(), 0);
    EXPECT_EQ(career->CurrentCash, 90000 - total) << "the stored cash, not the shown one";
    DBCarPart installed{};
    ASSERT_TRUE(record->GetInstalledPart(fitted.SlotID, BLUEPRINT1, installed));
    // Compared by name hash, which identifies the part whatever else the record stores about it.
    EXPECT_EQ(installed.GetPartNameHash(), fitted.Part.GetPartNameHash());
    const float ratedAfter = RatedPerformance(car, BLUEPRINT1);
    EXPECT_GT(ratedAfter, ratedBefore) << "the power package rates higher";
    const Attrib::Gen::frontend fe(Attrib::StringToKey("customization"));
    ASSERT_NE(fe.GetConstCollection(), nullptr);
    // Detuning grows by the gain times the factor. With a gain of 0.5 and a factor of 0.2, for
    // example, it would rise by 0.1; the tolerance covers float rounding.
    EXPECT_NEAR(record->mPerformanceDetuning[BLUEPRINT1] - detuningBefore,
                (ratedAfter - ratedBefore) * fe.performance_detuning_factor(), 1e-5f);
    DALVehicleCommands::GetTierForCustomizableCar tier(car->Handle, record->GetMode());
    gTheDALManager.HandleCommand(&tier, -1);
    // The record counts tiers from 0 and the command from 1, so a stored 2 matches an answer of 3.
    EXPECT_EQ(record->mBlueprintTier[BLUEPRINT1] + 1, tier.mTier) << "counted from 0 and from 1";

    gCarCustomizeManager.DeActivate();
    career->CurrentCash = savedCash;
    g_bTestCareerCustomization = savedSwitch;
    ThePerformanceRangeMap = ranges;
    global_GroupDefinitionPerMode = tiers;
}

} // namespace

namespace {

// The garage's messages among what was printed.
std::vector<std::string> GarageLines() {
    // Keeps only lines that begin with the garage's prefix, so messages printed by other code do
    // not upset the counts and indices in the tests.
    std::vector<std::string> lines;
    std::istringstream in(PrintCatch::Text());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("FeGarageMain:", 0) == 0)
            lines.push_back(line);
    return lines;
}

// The sample database with the garage's random presets and screen cameras
// of the test's own.
class SampleGarageScreen : public ::testing::Test {
protected:
    // Appends the test's own collections to the sample text before it is parsed. Printing is
    // caught only from the end of the loading, so messages from the database and cars are not
    // among the lines.
    void Load(const std::string &extra) {
        ASSERT_TRUE(mDb.Load([&](std::string &text) { text += extra; }));
        std::string error;
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
        DALTest::EnsureProfile().GetCarStable().Default();
        mPrints = std::make_unique<PrintCatch>();
    }
    // Stops catching output first, then removes the cars, while the database is still there.
    void TearDown() override {
        mPrints.reset();
        DALTest::EnsureProfile().GetCarStable().DeleteAllCars();
    }
    std::unique_ptr<PrintCatch> mPrints;
    SampleDatabase mDb;
    std::vector<CarInfoWriter::CarDescription> mCars;
    std::unique_ptr<LoadedCarInfo> mInfo;
};

// Two ways for a car type to be unusable: garage_ghost names a vehicle that exists in the database
// but has no car behind it, and garage_nothing names a vehicle that is not there at all. Both
// inherit from the shared parent preset.
const char *kBadPresets = R"(
collection pvehicle ghost
MODEL ghost
collection presetride 0x064FDAB6
collection presetride garage_ghost parent 0x064FDAB6
CarType pvehicle ghost
collection presetride garage_nothing parent 0x064FDAB6
CarType pvehicle no_such_vehicle
)";

// A random garage car is never one whose car type the disc lacks: such
// presets are left out with a message, and with none left nothing shows.
TEST_F(SampleGarageScreen, PresetsOfUnknownCarTypesAreLeftOutWithAMessage) {
    // One usable preset beside the two bad ones, so the random choice has exactly one right
    // answer.
    Load(std::string(kBadPresets) + "collection presetride garage_kestrel parent 0x064FDAB6\n"
                                    "CarType pvehicle kestrel\n");
    FeGarageMain garage(nullptr);
    const uint32_t good = Attrib::StringToKey("garage_kestrel");
    // The choice is random, so it is made several times. The cancel before each draw ends the
    // previous load, so that every round starts afresh.
    for (int i = 0; i < 6; ++i) {
        garage.CancelCarLoad();
        garage.ShowRandomCar();
        EXPECT_EQ(garage.mCarHandle, good) << i;
    }
    const std::vector<std::string> lines = GarageLines();
    // Fatal, since the first two lines are read next. The messages follow the order of the
    // presets, and the second has no vehicle name to print.
    ASSERT_GE(lines.size(), 2u) << PrintCatch::Text();
    EXPECT_NE(lines[0].find("(ghost): left out"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("(no vehicle): left out"), std::string::npos) << lines[1];
    garage.CancelCarLoad();
    // The loader is a single shared object that outlives this garage, so it is cleaned up for the
    // next test.
    GarageCarLoader::GetInstance()->CleanUp();
}

TEST_F(SampleGarageScreen, WithOnlyUnknownPresetsNoCarShows) {
    Load(kBadPresets);
    FeGarageMain garage(nullptr);
    garage.ShowRandomCar();
    // With nothing to choose from, the handle must be the no-car value and the state must not
    // claim a load.
    EXPECT_EQ(garage.mCarHandle, FeGarageMain::kNoCar);
    EXPECT_EQ(garage.mCarState, GARAGE_CAR_NONE);
    // Exactly one message for each bad preset.
    EXPECT_EQ(GarageLines().size(), 2u) << PrintCatch::Text();
    // Asked for by handle, an unknown preset loads nothing either.
    garage.SetRideInfo(Attrib::StringToKey("garage_ghost"), BLUEPRINT1);
    // The state and the loading ride are both checked, so a load that was begun but not reported
    // would be noticed.
    EXPECT_EQ(garage.mCarState, GARAGE_CAR_NONE);
    EXPECT_EQ(garage.GetLoadingRideInfo(), nullptr);
}

// A screen without a framing of its own takes the framing of the package at
// the base of the stack, or of the one above it when the base is the shot
// gradient; the base itself asks no further.
TEST_F(SampleGarageScreen, AScreenWithoutCamerasTakesTheBasePackagesAboveTheGradient) {
    // Only Base and Lone get a framing; the names Top and Other used below have none.
    Load(R"(
collection fecameras main_0_base
cam_fov 40
collection fecameras main_0_lone
cam_fov 50
)");
    // The gradient is recognised by its hash, so this ties the file name used in the stacks to the
    // constant the garage compares with.
    ASSERT_EQ(FEHashUpper("FEICEGradient.fng"), FeGarageMain::kGradientPackage);
    FengRig::Bridge rig;
    FeGarageMain garage(nullptr);
    // Makes a package that the test still owns and adds it to the engine's list. Its priority is
    // its place in the stack, 0 being the base.
    auto add = [&](const char *name, int priority) {
        auto *p = new FEPackage();
        p->SetName(name);
        p->Priority = priority;
        rig.mEngine.PackList.AddPackage(p);
        return p;
    };
    // A framing's key is main_0_ and the package's name without its extension, in lower case, so
    // Base.fng leads to main_0_base.
    const uint32_t base = Attrib::StringToLowerCaseKey("main_0_Base");
    // In the first row Top has no framing and the base is the gradient, so Base above it answers.
    // In the third the base is Other, which has none, and the search ends with 0 although Base
    // lies above it. In the fourth the package above the gradient is Top itself, so again 0. Lone
    // answers with its own framing.
    const struct {
        std::vector<const char *> stack; // from the base up; the last asks
        uint32_t framing;
    } cases[] = {
        {{"FEICEGradient.fng", "Base.fng", "Top.fng"}, base},
        {{"Base.fng", "Top.fng"}, base},
        {{"Other.fng", "Base.fng", "Top.fng"}, 0},
        {{"FEICEGradient.fng", "Top.fng"}, 0},
        {{"Lone.fng"}, Attrib::StringToLowerCaseKey("main_0_Lone")},
        {{"Top.fng"}, 0},
    };
    for (const auto &c : cases) {
        std::vector<FEPackage *> made;
        for (size_t i = 0; i < c.stack.size(); ++i)
            made.push_back(add(c.stack[i], static_cast<int>(i)));
        // The last package made is the top of the stack and the one that asks.
        EXPECT_EQ(garage.FindScreenInfo(made.back()), c.framing)
            << c.stack.front() << " .. " << c.stack.back();
        // Each package leaves the engine's list before it is deleted, so the list keeps no pointer
        // to freed memory and the next row starts with its own stack only.
        for (FEPackage *p : made) {
            rig.mEngine.PackList.RemovePackage(p);
            delete p;
        }
    }
}

} // namespace

// The generated sample cars: every part model a ride names is a solid of
// its car's pack, the ride's texture list is in the car's and the shared
// texture packs, markers sit where the car renderer looks for them, the
// body follows the description, and the car-headers memory file holds the
// shared packs' first reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Misc/bFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "Lumivex/Texture.hpp"
#include "VinylSystem/BitMap.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/CarSkinManager.hpp"
#include "World/CarSlotID.hpp"
#include "World/CarTextureUsage.hpp"
#include "World/RideInfo.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/MemoryFileWriter.hpp"

namespace {

using CarInfoWriter::CarDescription;

// Builds the sample cars' geometry, textures and file images in memory and checks that they agree
// with the part database and with the names the renderer looks up. The fixture loads the
// descriptions into mCars and the car info behind CarPartDB; tests then pass a description to
// CarGen and compare names by their bStringHash values, mostly as sets. The load must succeed
// before any RideInfo or part lookup. The tests outside the fixture need no sample cars: they run
// the description reader on short literal texts or check the shared texture pack.
class GeneratedCars : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadSampleCars(mCars, mInfo, error)) << error;
    }

    // A set drops duplicates, so two solids with one name count as one here. Lookups by count
    // therefore give 0 or 1.
    static std::set<uint32_t> SolidHashes(const SolidListSource &list) {
        std::set<uint32_t> hashes;
        for (const SolidSource &s : list.Solids)
            hashes.insert(bStringHash(s.Name.c_str()));
        return hashes;
    }
    // The result points into the list passed in, so the caller must keep that list alive while
    // using it. It is null when no solid has exactly this name.
    static const SolidSource *Solid(const SolidListSource &list, const std::string &name) {
        for (const SolidSource &s : list.Solids)
            if (s.Name == name)
                return &s;
        return nullptr;
    }
    static bool HasMarker(const SolidSource &s, uint32_t hash) {
        return std::any_of(s.Markers.begin(), s.Markers.end(),
                           [&](const PositionMarkerSource &m) { return m.NameHash == hash; });
    }

    std::vector<CarDescription> mCars;
    // Held for the whole test, since rides and part lookups work on the car info it loaded.
    std::unique_ptr<LoadedCarInfo> mInfo;
};

TEST_F(GeneratedCars, EveryPartModelOfARideIsASolidOfItsPackAndEverySolidIsOne) {
    for (const CarDescription &car : mCars) {
        const SolidListSource pack = CarGen::BuildCarGeometry(car);
        EXPECT_EQ(pack.Filename,
                  "CARS\\" + std::string(car.Name == "kestrel" ? "KESTREL" : "VANTOR") + "\\GEOMETRY.BIN");
        EXPECT_STREQ(car.Type.GeometryFilename, pack.Filename.c_str());
        const std::set<uint32_t> solids = SolidHashes(pack);
        // Gathers every model hash that some part names. The loops below check that parts lead to
        // solids; the last loop uses this set to check the other way, that no solid is left
        // without a part.
        std::set<uint32_t> named;
        RideInfo ride(static_cast<int>(car.Type.CarTypeNameHash), 0, 0, 0, nullptr);
        // Each listed slot gets its stock part "<car>_KIT00_<SLOT>" (the two
        // seats share a part id, so the name tells them apart).
        const int type = static_cast<int>(car.Type.CarTypeNameHash);
        for (int slot : car.Slots) {
            const uint32_t name = bStringHash(
                (std::string(car.Type.BaseModelName) + "_KIT00_" + GetCarSlotNameFromID(slot)).c_str());
            // The search by slot alone may give several parts, so the loop steps on until the full
            // name matches. It ends with null when none does, which the assertion reports with the
            // slot's name.
            DBCarPart *part = CarPartDB.GetFirstCarPart(nullptr, type, slot, 0, -1);
            while (part && part->GetPartNameHash() != name)
                part = CarPartDB.GetNextCarPart(nullptr, part, type, slot, 0, -1);
            ASSERT_NE(part, nullptr) << GetCarSlotNameFromID(slot);
            ride.SetPart(slot, part, false);
        }
        int parts = 0;
        for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
            const DBCarPart *part = ride.GetPart(slot);
            // Slots past CARSLOTID_MODEL_LAST are skipped because no model is expected of them.
            if (!part || slot > CARSLOTID_MODEL_LAST)
                continue;
            ++parts;
            for (int level = 0; level < CarGen::kNumLevels; ++level) {
                // The last argument is the morph index, and 0 is the plain model. That one must
                // exist at every level.
                const uint32_t h = part->GetModelNameHash(0, level, 0);
                EXPECT_TRUE(solids.count(h))
                    << car.Name << " slot " << GetCarSlotNameFromID(slot) << " level " << level;
                named.insert(h);
                // A sculptable part's morph targets are named by its morph indexes.
                for (int morph = 1; morph <= 11; ++morph)
                    if (const uint32_t m = part->GetModelNameHash(0, level, morph); solids.count(m))
                        named.insert(m);
            }
            // No level past D.
            EXPECT_EQ(solids.count(part->GetModelNameHash(0, CarGen::kNumLevels, 0)), 0u);
        }
        // Equal counts show that each listed slot ended up with a part and that the ride holds no
        // model part beyond the description.
        EXPECT_EQ(parts, static_cast<int>(car.Slots.size())) << car.Name;
        // A package with a model names its solids at each level, so that
        // the garage's lists offer it.
        for (const CarDescription::Package &p : car.Packages) {
            const uint32_t name = bStringHash((car.Name + "_KIT00_" + p.Name).c_str());
            DBCarPart *part = CarPartDB.GetFirstCarPart(nullptr, type, p.Slot, 0, -1);
            while (part && part->GetPartNameHash() != name)
                part = CarPartDB.GetNextCarPart(nullptr, part, type, p.Slot, 0, -1);
            ASSERT_NE(part, nullptr) << p.Name;
            for (int level = 0; level < CarGen::kNumLevels; ++level) {
                const uint32_t h = part->GetModelNameHash(0, level, 0);
                // The set's count is 0 or 1, so it can be compared with the flag directly. A
                // package without a model must have no solid at any level, not merely lack one at
                // some.
                EXPECT_EQ(solids.count(h), p.Model ? 1u : 0u)
                    << car.Name << " " << p.Name << " level " << level;
                // Recording a hash that has no solid does no harm, since the final check only asks
                // whether each solid's hash is in the set.
                named.insert(h);
            }
        }
        // A sculpted part's wind-tunnel trails: a part of each type in its
        // wind-tunnel slot, found by its name as the ride looks it up, its
        // models in the pack and wearing only textures the loader brings in
        // for the front end (the others draw as nothing).
        UsedCarTextureInfo used;
        GetUsedCarTextureInfo(&used, &ride, 1);
        // The range is the filled part of the array, from its start up to NumTexturesToLoadPerm
        // entries. The list was asked for with the front end flag set, because the trails are
        // drawn there.
        const std::set<uint32_t> loaded(used.TexturesToLoadPerm, used.TexturesToLoadPerm + used.NumTexturesToLoadPerm);
        std::map<uint32_t, const SolidSource *> byHash;
        // The map keeps pointers into pack.Solids, which stay valid because pack is const and
        // outlives the map.
        for (const SolidSource &s : pack.Solids)
            byHash[bStringHash(s.Name.c_str())] = &s;
        int trails = 0;
        for (int slot : car.WindTrails)
            for (int t = 1; t <= 10; ++t) {
                // For the slot BUMPER_FRONT and t = 3 the name ends in
                // "_KIT00_BUMPER_FRONT_WINDTUNNEL_TYPE3".
                const std::string name = std::string(car.Type.BaseModelName) + "_KIT00_" +
                                         GetCarSlotNameFromID(slot) + "_WINDTUNNEL_TYPE" + std::to_string(t);
                // Names count trail types from 1 but the slot lookup counts from 0, so type 1 asks
                // for index 0 and type 10 for index 9.
                const int wind = GetRenderWindTunnelSlotID(t - 1);
                DBCarPart *part = CarPartDB.GetCarPart("windPartType", type, wind, bStringHash(name.c_str()),
                                                       nullptr, -1);
                ASSERT_NE(part, nullptr) << name;
                ++trails;
                // The tunnel draws the finest level only.
                EXPECT_EQ(part->GetModelNameHash(0, 1, 0), 0u) << name;
                for (int level = 0; level < 1; ++level)
                    for (int morph = 0; morph <= 11; ++morph) {
                        const uint32_t h = part->GetModelNameHash(0, level, morph);
                        // A missing morph is accepted, but morph 0 must have a solid. The continue
                        // also keeps the texture loop from looking up a solid that is not in the
                        // map.
                        if (!byHash.count(h)) {
                            EXPECT_NE(morph, 0) << name << " level " << level << ": no model";
                            continue;
                        }
                        named.insert(h);
                        for (uint32_t texture : byHash[h]->Textures)
                            EXPECT_TRUE(loaded.count(texture))
                                << byHash[h]->Name << " wears a texture the loader leaves out";
                    }
            }
        // Ten types for each listed slot: two slots would give 20.
        EXPECT_EQ(trails, 10 * static_cast<int>(car.WindTrails.size()));
        // The reverse check, which must come after slots, packages and trails have all added their
        // names.
        for (const SolidSource &s : pack.Solids)
            EXPECT_TRUE(named.count(bStringHash(s.Name.c_str()))) << s.Name << ": no part names it";
        EXPECT_TRUE(CheckSolidList(pack).empty()) << CheckSolidList(pack);
    }
}

// Each shared part a car takes is a universal part of its own group: found
// by the part group's search type, its models solids of its shared pack at
// each level (and every solid of the pack one of them), its textures in the
// pack beside it; a wheel names its rim texture.
TEST_F(GeneratedCars, SharedPartsNameTheSolidsAndTexturesOfTheSharedPacks) {
    const std::vector<CarGen::SharedPack> geometry = CarGen::BuildSharedGeometry();
    const std::vector<TexturePackSource> textures = CarGen::BuildSharedPartTextures();
    // Geometry, textures and SharedParts are matched by index in the loop, so they must have the
    // same length and order.
    ASSERT_EQ(geometry.size(), textures.size());
    int taken = 0;
    for (size_t i = 0; i < geometry.size(); ++i) {
        const CarInfoWriter::SharedPart &shared = CarInfoWriter::SharedParts()[i];
        SCOPED_TRACE(GetCarSlotNameFromID(shared.Slot));
        EXPECT_EQ(geometry[i].Filename, std::string(shared.Pack) + "\\GEOMETRY.BIN");
        EXPECT_EQ(textures[i].Filename, std::string(shared.Pack) + "\\TEXTURES.BIN");
        EXPECT_TRUE(CheckSolidList(geometry[i].Solids).empty()) << CheckSolidList(geometry[i].Solids);
        const std::set<uint32_t> solids = SolidHashes(geometry[i].Solids);
        std::set<uint32_t> images;
        for (const TextureSource &t : textures[i].Textures)
            images.insert(t.NameHash);
        // Solids refer to textures by name hash, and each one must be found in the pack of the
        // same index, not in another shared pack.
        for (const SolidSource &s : geometry[i].Solids.Solids)
            for (uint32_t t : s.Textures)
                EXPECT_TRUE(images.count(t)) << s.Name << " uses a texture its pack lacks";
        // The car_part list search's form for a universal part.
        const int searchType = static_cast<int>(bStringHash(CarInfoWriter::SharedPartType(shared).c_str()));
        const uint32_t name = bStringHash(CarInfoWriter::SharedPartName(shared).c_str());
        DBCarPart *part = CarPartDB.GetFirstCarPart(nullptr, searchType, shared.Slot, name, -1);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetPartID(), GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(shared.Slot)));
        EXPECT_EQ(part->GetCarTypeNameHash(), static_cast<uint32_t>(searchType));
        // Searching on from the only match must give null. A part added once per car would turn up
        // here a second time.
        EXPECT_EQ(CarPartDB.GetNextCarPart(nullptr, part, searchType, shared.Slot, name, -1), nullptr)
            << "one part however many cars take it";
        std::set<uint32_t> named;
        for (int level = 0; level < CarGen::kNumLevels; ++level) {
            const uint32_t h = part->GetModelNameHash(0, level, 0);
            EXPECT_TRUE(solids.count(h)) << "level " << level;
            named.insert(h);
        }
        EXPECT_EQ(part->GetModelNameHash(0, CarGen::kNumLevels, 0), 0u);
        // Equality checks both directions at once: no level without a solid, and no solid that is
        // not one of the part's levels.
        EXPECT_EQ(named, solids);
        if (shared.Slot == CARSLOTID_WHEEL_FRONT) {
            // The part's attribute value goes in as the second argument of the hash, so the rim
            // texture is found from a stored hash and the suffix without the base name as text.
            EXPECT_TRUE(images.count(bStringHash("_WHEEL", part->GetAppliedAttributeUParam(0x10C98090u, 0))));
        }
        for (const CarDescription &car : mCars)
            taken += std::count(car.SharedSlots.begin(), car.SharedSlots.end(), shared.Slot) > 0;
    }
    EXPECT_EQ(taken, static_cast<int>(mCars.size() * geometry.size())) << "each sample car takes each";
}

TEST_F(GeneratedCars, TheRidesTextureListIsInTheCarsAndTheSharedPacks) {
    std::set<uint32_t> shared;
    for (const TextureSource &t : CarGen::BuildSharedTextures().Textures)
        shared.insert(t.NameHash);
    for (const CarDescription &car : mCars) {
        std::set<uint32_t> own;
        for (const TextureSource &t : CarGen::BuildCarTextures(car).Textures)
            own.insert(t.NameHash);
        RideInfo ride(static_cast<int>(car.Type.CarTypeNameHash), 0, 0, 0, nullptr);
        // Runs with the front end flag off and on, and both lists must be covered by the same two
        // packs.
        for (int frontEnd = 0; frontEnd < 2; ++frontEnd) {
            UsedCarTextureInfo info;
            GetUsedCarTextureInfo(&info, &ride, frontEnd);
            // A lower bound, so that an empty or very short list cannot pass the loop below by
            // having nothing to check.
            ASSERT_GT(info.NumTexturesToLoadPerm, 30);
            for (int i = 0; i < info.NumTexturesToLoadPerm; ++i)
                EXPECT_TRUE(own.count(info.TexturesToLoadPerm[i]) || shared.count(info.TexturesToLoadPerm[i]))
                    << car.Name << " entry " << i << " (front end " << frontEnd << ")";
            // The names the geometry uses and the plate are the car's own too.
            for (uint32_t h : {info.MappedSkinHash, info.MappedLightHash[0], info.MappedLightHash[2],
                               info.MappedLightHash[5], info.MappedLightHash[7], info.MappedLicensePlateHash})
                EXPECT_TRUE(own.count(h)) << car.Name;
        }
        // The skin is white: the body's colour is its paint material's,
        // which every skinned panel names and no other strip does.
        const TexturePackSource pack = CarGen::BuildCarTextures(car);
        const uint32_t skinHash = bStringHash((std::string(car.Type.BaseModelName) + "_SKIN1").c_str());
        const auto skin1 = std::find_if(pack.Textures.begin(), pack.Textures.end(),
                                        [&](const TextureSource &t) { return t.NameHash == skinHash; });
        // Must hold before the image is read, since the iterator would otherwise be the end of the
        // vector.
        ASSERT_NE(skin1, pack.Textures.end());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(skin1->Image[(17 * 4) + k], 255) << car.Name;
        int panels = 0;
        for (const SolidSource &solid : CarGen::BuildCarGeometry(car).Solids)
            for (const StripSource &strip : solid.Strips) {
                // TextureNumber is an index into the solid's own texture list, and that list holds
                // name hashes.
                const bool skinned = solid.Textures[static_cast<size_t>(strip.TextureNumber)] == skinHash;
                if (!skinned) {
                    // An index of -1 stands for no light material, so the paint colour cannot
                    // reach glass, lights or other unskinned strips.
                    EXPECT_EQ(strip.LightMaterialIndex, -1) << solid.Name;
                    continue;
                }
                ++panels;
                ASSERT_GE(strip.LightMaterialIndex, 0) << solid.Name;
                // The index is checked at both ends before it is used on LightMaterials.
                ASSERT_LT(static_cast<size_t>(strip.LightMaterialIndex), solid.LightMaterials.size());
                EXPECT_EQ(solid.LightMaterials[static_cast<size_t>(strip.LightMaterialIndex)], 0xD6D6080Au)
                    << solid.Name;
            }
        // Makes sure skinned strips were really found; with none, the material checks above would
        // never have run.
        EXPECT_GT(panels, 20) << car.Name;
    }
}


TEST_F(GeneratedCars, MarkersSitWhereTheCarRendererLooksForThem) {
    // The values are the names' known hashes.
    struct Case {
        // The slot whose solid carries the marker. One solid may need several, as BASE does.
        const char *Slot;
        uint32_t Marker;
    } cases[] = {
        {"BASE", 0x357E917F},
        {"BASE", 0xD1409DEE},
        {"BASE", 0xF0A9F3CF},
        {"BASE", bStringHash("SEAT_LEFT")},
        {"BASE", bStringHash("SPOILER")},
        {"BUMPER_FRONT", 0xAA35C17F},
        {"BUMPER_REAR", 0x12575181},
        {"BUMPER_REAR", 0xF21BE91E},
        {"BUMPER_REAR", 0xA2799C2B},
        {"BUMPER_REAR", bStringHash("LICENSE_PLATE_REAR")},
        {"BRAKELIGHT_LEFT", 0x5BB6BA05},
        {"BRAKELIGHT_RIGHT", 0xD2FCC238},
        {"HEADLIGHT_LEFT", bStringHash("HEADLIGHT_LEFT")},
        {"BRAKELIGHT_RIGHT", bStringHash("BRAKELIGHT_RIGHT")},
    };
    // Only the first sample car is checked here.
    const CarDescription &car = mCars[0];
    const SolidListSource pack = CarGen::BuildCarGeometry(car);
    for (const Case &c : cases) {
        const int slot = GetCarSlotIDFromName(c.Slot);
        // Markers are required at every level of detail, so places taken from them do not vanish
        // when a coarser model is used.
        for (int level = 0; level < CarGen::kNumLevels; ++level) {
            const SolidSource *s = Solid(pack, CarGen::ModelName(car, slot, level));
            ASSERT_NE(s, nullptr) << c.Slot;
            EXPECT_TRUE(HasMarker(*s, c.Marker))
                << c.Slot << " level " << level << std::hex << " " << c.Marker;
        }
    }
    // The wheels carry the brake markers.
    for (const CarGen::SharedPack &p : CarGen::BuildSharedGeometry())
        if (p.Filename == "CARS\\GROUP01\\GEOMETRY.BIN") {
            // One model, the front wheel's finest level, has to carry the markers for both the
            // front and the rear brake.
            const SolidSource *wheel = Solid(
                p.Solids,
                CarInfoWriter::SharedModelName(*CarInfoWriter::FindSharedPart(CARSLOTID_WHEEL_FRONT), 0));
            ASSERT_NE(wheel, nullptr);
            EXPECT_TRUE(HasMarker(*wheel, bStringHash("BRAKE_FRONT")));
            EXPECT_TRUE(HasMarker(*wheel, bStringHash("BRAKE_REAR")));
        }
}

TEST_F(GeneratedCars, TheBodyFollowsTheDescription) {
    for (const CarDescription &car : mCars) {
        // A second description, 1.0 longer and 0.4 wider, shows that the geometry is worked out
        // from the numbers. A fixed shape could match the sample car but not both.
        const CarDescription longer = [&] {
            CarDescription l = car;
            l.Length += 1.0f;
            l.Width += 0.4f;
            return l;
        }();
        for (const CarDescription *c : {&car, &longer}) {
            const SolidListSource pack = CarGen::BuildCarGeometry(*c);
            // The bounds start inside out, so the first vertex sets both ends on each axis.
            float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            // Body and bumpers are measured together, because length and width are those of the
            // whole car and not of one solid.
            for (int slot : {CARSLOTID_BODY, CARSLOTID_BUMPER_FRONT, CARSLOTID_BUMPER_REAR})
                for (const StripSource &strip : Solid(pack, CarGen::ModelName(*c, slot, 0))->Strips)
                    for (const StripVertex &v : strip.Vertices) {
                        const float p[3] = {v.x, v.y, v.z};
                        for (int i = 0; i < 3; ++i)
                            lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
                    }
            EXPECT_NEAR(hi[0] - lo[0], c->Length, 0.01f) << c->Name;
            EXPECT_NEAR(hi[1] - lo[1], c->Width, 0.01f) << c->Name;
            // Height is only an upper limit, unlike length and width, since these three solids
            // need not reach the top of the car.
            EXPECT_LE(hi[2], c->Height + 0.001f) << c->Name;
            // The lowest point stays above z = 0, so the body does not touch the ground plane.
            EXPECT_GT(lo[2], 0.0f) << c->Name;
        }
        // The far levels are no larger than the near one.
        const SolidListSource pack = CarGen::BuildCarGeometry(car);
        // The comparison is strict: level 3 must have fewer strips than level 0, and an equal
        // number fails.
        EXPECT_LT(Solid(pack, CarGen::ModelName(car, CARSLOTID_BODY, 3))->Strips.size(),
                  Solid(pack, CarGen::ModelName(car, CARSLOTID_BODY, 0))->Strips.size());
    }
}

// A look of the description: layers in order with their placements; more
// than 20 of a kind is refused.
TEST(CarDescriptions, ALookKeepsItsLayersInOrder) {
    // The vinyls are declared before the preset because a layer may only name one the car already
    // lists.
    CarDescription car;
    std::string error;
    ASSERT_TRUE(
        CarInfoWriter::ReadCar("testcar",
                               "vinyl ORB\nvinyl STRIPE\npreset LOOK\npresetvinyl STRIPE -5 6 7 8 9\n"
                               "presetvinyl ORB 1 2 3 4 5\npresetdecal ORB 0 0 0 10 10\npresetlivery L1\n",
                               car, error))
        << error;
    ASSERT_EQ(car.Presets.size(), 1u);
    const auto &look = car.Presets[0];
    EXPECT_EQ(look.Name, "LOOK");
    ASSERT_EQ(look.Vinyls.size(), 2u);
    // ORB is declared first as a vinyl, but STRIPE comes first in the look: the order of the
    // presetvinyl lines counts, not that of the declarations.
    EXPECT_EQ(look.Vinyls[0].Vinyl, "STRIPE");
    // The line "STRIPE -5 6 7 8 9" fills the transform in order, so the first number is
    // translationX and the last is scaleY. In "ORB 1 2 3 4 5" the third number, 3, is the
    // rotation.
    EXPECT_EQ(look.Vinyls[0].Transform.translationX, -5);
    EXPECT_EQ(look.Vinyls[0].Transform.scaleY, 9);
    EXPECT_EQ(look.Vinyls[1].Transform.rotation, 3);
    ASSERT_EQ(look.Decals.size(), 1u);
    EXPECT_EQ(look.Livery, "L1");
    std::string many = "vinyl ORB\npreset LOOK\n";
    for (int i = 0; i < 21; ++i)
        many += "presetdecal ORB 0 0 0 1 1\n";
    EXPECT_FALSE(CarInfoWriter::ReadCar("testcar", many, car, error));
    EXPECT_NE(error.find("line 23: at most 20 layers"), std::string::npos) << error;
}

// The shared car pack carries what skins are built in, at the sizes the
// compositor needs: the skins (8-bit, the front end's 32-bit, the
// low-resolution ones half size), canvas and caches of the skin's size, bit
// fields of a 2x supersampled skin and a blend buffer holding the
// quantiser's workspace twice; a wheel's rim mask is its wheel's size.
TEST(CarGen, TheSharedPackHoldsTheSkinsAndWorkingTextures) {
    const TexturePackSource pack = CarGen::BuildSharedTextures();
    auto find = [&](uint32_t hash) -> const TextureSource * {
        for (const TextureSource &t : pack.Textures)
            if (t.NameHash == hash)
                return &t;
        return nullptr;
    };
    const int size = CarGen::kSkinSize;
    // Each row is a family of names numbered from 1, so the first runs from DUMMY_SKIN1 to
    // DUMMY_SKIN8. Side and compression must be the same throughout a family.
    const struct {
        const char *Base;
        int Count, Side, Compression;
    } skins[] = {{"DUMMY_SKIN", 8, size, TEXCOMP_8BIT},
                 {"DUMMY_SKIN_FE", 2, size, TEXCOMP_32BIT},
                 {"DUMMY_SKIN_LITE", 30, size / 2, TEXCOMP_8BIT}};
    for (const auto &k : skins)
        for (int i = 1; i <= k.Count; ++i) {
            const std::string name = k.Base + std::to_string(i);
            const TextureSource *t = find(bStringHash(name.c_str()));
            ASSERT_NE(t, nullptr) << name;
            EXPECT_EQ(t->Width, k.Side) << name;
            EXPECT_EQ(t->Compression, k.Compression) << name;
            // An 8-bit texture has 256 palette entries of 4 bytes, 1024 in all; a 32-bit one
            // stores its colours directly and has no palette.
            EXPECT_EQ(t->Palette.size(), k.Compression == TEXCOMP_8BIT ? 1024u : 0u) << name;
        }
    for (uint32_t h : {kSkinCanvasTexture, kSkinLowerLayersTexture, kSkinLowerLayersCompressedTexture}) {
        const TextureSource *t = find(h);
        ASSERT_NE(t, nullptr) << std::hex << h;
        EXPECT_EQ(t->Width, size);
        EXPECT_EQ(t->Height, size);
    }
    // One bit per pixel at twice the skin's size in each direction. A skin of side 256 would need
    // 512 * 512 / 8 = 32768 bytes.
    const size_t bits = static_cast<size_t>(2 * size) * static_cast<size_t>(2 * size) / 8;
    for (uint32_t h : {kSkinFillBufferTexture, kSkinLineBufferTexture, kSkinStrokeBufferTexture}) {
        const TextureSource *t = find(h);
        ASSERT_NE(t, nullptr) << std::hex << h;
        // A minimum rather than an exact size, since the texture serves as raw working memory and
        // may be larger.
        EXPECT_GE(t->Image.size(), bits);
    }
    const TextureSource *blend = find(kSkinBlendBufferTexture);
    ASSERT_NE(blend, nullptr);
    EXPECT_GE(blend->Image.size(), 2u * static_cast<size_t>(VinylSystem::kCompressWorkspaceSize));
    for (const TexturePackSource &wheels : CarGen::BuildSharedPartTextures()) {
        // Both start at null for each pack, so a mask from one pack cannot be paired with a rim
        // from another.
        const TextureSource *rim = nullptr, *mask = nullptr;
        for (const TextureSource &t : wheels.Textures) {
            // Keeps the pointer already found when the name does not match, so later textures do
            // not wipe it.
            rim = t.Name == "SPOKE5_WHEEL" ? &t : rim;
            mask = t.Name == "SPOKE5_WHEEL_INNER_MASK" ? &t : mask;
        }
        // Packs without this rim, such as those of other shared parts, have nothing to compare.
        if (!rim)
            continue;
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->Width, rim->Width);
        EXPECT_EQ(mask->Compression, rim->Compression);
        int tinted = 0;
        // Reads one byte out of every four, starting at the second, and counts the pixels where it
        // is set.
        for (size_t i = 1; i < mask->Image.size(); i += 4)
            tinted += mask->Image[i] != 0;
        EXPECT_GT(tinted, 0);
        // Together with the check above this means the mask covers part of the wheel: neither
        // blank nor full.
        EXPECT_LT(tinted, mask->Width * mask->Height);
    }
}

TEST(CarDescriptions, BadLinesAreRefusedNamingTheCarAndLine) {
    // Messages are fragments to be found in the error. Those without a line number belong to
    // checks across several values: "wheelbase 5" is accepted as a line and fails only against the
    // car's length.
    const struct {
        const char *Text;
        const char *Message;
    } cases[] = {
        {"size 4 1.8\n", "line 1: \"size\" takes 3 number(s) in range"},
        {"usage racing\nsize 4 0 1.3\n", "line 2: a size of three lengths above 0"},
        {"wheelbase 12\n", "line 1: \"wheelbase\" takes 1 number(s) in range"},
        {"wheel 0.3 -1\n", "line 1: \"wheel\" takes 2 number(s) in range"},
        {"colour 10 20 300\n", "line 1: \"colour\" takes 3 number(s) in range"},
        {"trim x 1 2\n", "line 1: \"trim\" takes 3 number(s) in range"},
        {"wheelbase 5\n", "the wheelbase lies inside the length"},
        {"track 2.5\n", "the track inside the width"},
        {"part NOSUCHSLOT\n", "line 1: \"NOSUCHSLOT\" is not a slot with models"},
        {"paintpart BODY\n", "line 1: \"BODY\" is not a slot without models"},
        {"vinyl ORB\nvinyl ORB\n", "line 2: vinyl \"ORB\" is listed twice"},
        {"presetvinyl ORB 0 0 0 255 255\n", "line 1: \"presetvinyl\" before any \"preset\""},
        {"vinyl ORB\npreset LOOK\npresetdecal STRIPE 0 0 0 1 1\n",
         "line 3: \"STRIPE\" is not one of the car's vinyls"},
        {"vinyl ORB\npreset LOOK\npresetvinyl ORB 0 0 0 255\n",
         "line 3: \"presetvinyl\" takes a vinyl and five"},
        {"vinyl ORB\npreset LOOK\npresetvinyl ORB 0 40000 0 255 255\n", "line 3: translations are 16-bit"},
        {"vinyl ORB\npreset LOOK\npresetvinyl ORB 0 0 256 255 255\n", "rotation and scales 0 to 255"},
        {"presetlivery SOME\n", "line 1: \"presetlivery\" before any \"preset\""},
        {"package HOOD 1 STAGE1\n", "line 1: \"HOOD\" is not a slot without models"},
        {"package ENGINE_PACKAGE 0 STAGE1\n", "line 1: \"package\" takes a slot, a level of 1 to 7"},
        {"package ENGINE_PACKAGE 8 STAGE1\n", "line 1: \"package\" takes a slot, a level of 1 to 7"},
        {"package ENGINE_PACKAGE 1\n", "line 1: \"package\" takes a slot, a level of 1 to 7"},
        {"package ENGINE_PACKAGE 1 STAGE1\npackagemodel STAGE2\n",
         "line 2: \"packagemodel\" names \"STAGE2\", not a package listed before it"},
        {"part BUMPER_FRONT\nwindtrails BUMPER_FRONT\n",
         "line 2: \"windtrails\" names \"BUMPER_FRONT\", not a part sculpted before it"},
    };
    for (const auto &c : cases) {
        // A fresh car and error for each case, so nothing read or reported earlier can affect the
        // next one.
        CarDescription car;
        std::string error;
        EXPECT_FALSE(CarInfoWriter::ReadCar("testcar", c.Text, car, error)) << c.Text;
        EXPECT_NE(error.find("testcar"), std::string::npos) << error;
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.Text << ": " << error;
    }
    CarDescription car;
    std::string error;
    ASSERT_TRUE(CarInfoWriter::ReadCar(
        "testcar",
        "size 3 1.6 1.2\nwheelbase 2\ntrack 1.4\ncolour 1 2 3\n"
        "colour 4 5 6\npackage ENGINE_PACKAGE 2 STAGE2\npackage ENGINE_PACKAGE 3 STAGE3\n"
        "packagemodel STAGE3\n",
        car, error))
        << error;
    EXPECT_EQ(car.Length, 3.0f);
    ASSERT_EQ(car.Colours.size(), 2u);
    // Colour lines add up instead of replacing each other: the second one, 4 5 6, is entry 1, and
    // its third component is 6.
    EXPECT_EQ(car.Colours[1][2], 6);
    // The name is given in lower case, but the path uses it in upper case.
    EXPECT_STREQ(car.Type.GeometryFilename, "CARS\\TESTCAR\\GEOMETRY.BIN");
    ASSERT_EQ(car.Packages.size(), 2u);
    EXPECT_EQ(car.Packages[0].Slot, CARSLOTID_ENGINE_PACKAGE);
    EXPECT_EQ(car.Packages[0].Level, 2);
    EXPECT_EQ(car.Packages[0].Name, "STAGE2");
    // The packagemodel line marks only the package it names, so STAGE2 stays without a model while
    // STAGE3 gets one.
    EXPECT_FALSE(car.Packages[0].Model);
    EXPECT_TRUE(car.Packages[1].Model);
}

TEST_F(GeneratedCars, TheHeadersFileHoldsTheFirstReadOfEachSharedPack) {
    // Keys are paths with forward slashes, whereas the packs' own Filename uses backslashes.
    std::map<std::string, std::vector<uint8_t>> files;
    std::string error;
    ASSERT_TRUE(CarGen::MakeCarFiles(mCars, files, error)) << error;
    for (const char *name :
         {"CARS/KESTREL/GEOMETRY.BIN", "CARS/KESTREL/TEXTURES.BIN", "CARS/VANTOR/GEOMETRY.BIN",
          "CARS/VANTOR/TEXTURES.BIN", "CARS/TEXTURES.BIN", "CARS/GROUP01/GEOMETRY.BIN",
          "CARS/GROUP01/TEXTURES.BIN", "CARS/BRAKE/GEOMETRY.BIN", "CARS/BRAKE/TEXTURES.BIN",
          "CARS/BRAKEROTOR/GEOMETRY.BIN", "CARS/BRAKEROTOR/TEXTURES.BIN", "CARS/PLATES/GEOMETRY.BIN",
          "CARS/PLATES/TEXTURES.BIN"})
        EXPECT_TRUE(files.count(name)) << name;
    // The plates are bundles: a solid list and a texture pack chunk.
    for (const auto &[name, id] : {std::pair<const char *, uint32_t>{"CARS/PLATES/GEOMETRY.BIN", 0x80134000u},
                                   {"CARS/PLATES/TEXTURES.BIN", 0xB3300000u}}) {
        // Indexing the map adds an empty entry when the name is absent, and the size check that
        // follows then stops the test.
        const std::vector<uint8_t> &bundle = files[name];
        ASSERT_GE(bundle.size(), 8u) << name;
        uint32_t first = 0, size = 0;
        // The fields are copied out with memcpy, since a byte buffer gives no promise of alignment
        // for a uint32_t.
        std::memcpy(&first, bundle.data(), 4);
        std::memcpy(&size, bundle.data() + 4, 4);
        EXPECT_EQ(first, id) << name;
        // The stored size leaves out the 8 bytes of id and size: a bundle of 108 bytes stores 100.
        EXPECT_EQ(size, bundle.size() - 8) << name;
    }
    ASSERT_TRUE(files.count("GLOBAL/CARHEADERSMEMORYFILE.BIN"));
    std::vector<uint8_t> image = files["GLOBAL/CARHEADERSMEMORYFILE.BIN"];
    const auto *header = reinterpret_cast<MemoryFileHeader *>(image.data());
    std::vector<CarGen::SharedPack> shared = CarGen::BuildSharedGeometry();
    ASSERT_EQ(shared.size(), CarInfoWriter::SharedParts().size());
    // Plates are taken out because the headers file must not list them. Searching backwards from
    // position 0 can only match at the start, so this tests for a folder prefix.
    shared.erase(std::remove_if(shared.begin(), shared.end(),
                                [](const CarGen::SharedPack &p) {
                                    return p.Filename.rfind(CarGen::kPlatesFolder, 0) == 0;
                                }),
                 shared.end());
    ASSERT_EQ(header->NumFileEntries, static_cast<int>(shared.size())) << "every streaming pack, no plates";
    for (const CarGen::SharedPack &p : shared) {
        std::string disc = p.Filename;
        // Only the map lookup needs forward slashes. The hash below is taken from the name with
        // backslashes, the form stored in the entry.
        std::replace(disc.begin(), disc.end(), '\\', '/');
        const std::vector<uint8_t> &pack = files[disc];
        const uint32_t hash = bFileGetFilenameHash(p.Filename.c_str());
        bool found = false;
        for (int i = 0; i < header->NumFileEntries; ++i) {
            MemoryFileEntry e;
            // The entry is copied to a local from its computed offset instead of being read in
            // place.
            std::memcpy(&e, image.data() + MemoryFileWriter::EntryOffset(static_cast<size_t>(i)), sizeof(e));
            if (e.Hash != hash)
                continue;
            found = true;
            EXPECT_EQ(e.FileSize, static_cast<int>(pack.size()));
            // A pack shorter than kSharedHeaderBytes is held whole; a longer one only up to that
            // many bytes, while FileSize still gives its full length.
            EXPECT_EQ(e.MemorySize, static_cast<int>(std::min(pack.size(), CarGen::kSharedHeaderBytes)));
            // The range must lie inside the image before memcmp reads it, so this is an assertion
            // that ends the test.
            ASSERT_LE(static_cast<size_t>(e.Offset + e.MemorySize), image.size());
            EXPECT_EQ(std::memcmp(image.data() + e.Offset, pack.data(), static_cast<size_t>(e.MemorySize)),
                      0);
        }
        // Without this, a pack whose hash matches no entry would skip every check in the loop and
        // pass.
        EXPECT_TRUE(found) << p.Filename;
    }
}

} // namespace

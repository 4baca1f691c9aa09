#pragma once
// Writes the car-information chunks: the car-type table, the slot-type
// tables and car part packs (the part records with their attribute lists,
// strings, model tables and type names).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "World/CarInfo.hpp"
#include "VinylSystem/VinylTransform.hpp"
#include "World/CarPart.hpp"
#include "World/RidePresets.hpp"

class ChunkWriter;

namespace CarInfoWriter {

// A car type record from its name; the name hash is bStringHash of the
// name, and the record's Type is that hash as well.
CarTypeInfo MakeCarType(const std::string &name, CarUsageType usage, const std::string &memoryProfile);
// Records start at the payload's first 16-byte boundary.
void AddCarTypeChunk(ChunkWriter &w, const std::vector<CarTypeInfo> &types);
// rows: 165 rows of 32 hashes (0xFFFFFFFF = the asking car's own type).
void AddSlotTypeChunk(ChunkWriter &w, const std::vector<uint32_t> &rows,
                      const std::vector<SlotTypeOverrideTable> &overrides);
// Every slot served by the car's own type only.
std::vector<uint32_t> OwnTypeSlotRows();

struct Attribute {
    uint32_t Key;
    uint32_t Value;
};

class PartPack {
public:
    // Position (4-byte units) of a string in the string table; equal
    // strings share one.
    uint32_t AddString(const std::string &s);
    // Index of a type name hash.
    uint8_t AddTypeName(uint32_t hash);
    // Position (16-bit units) of a new attribute list.
    uint16_t AddAttributeList(const std::vector<Attribute> &attributes);
    // Number of a model table of name hashes (-1 none) by level and morph.
    uint32_t AddModelTable(const uint32_t (&names)[5][12], bool templated = false);
    // A part of a type (added first) with an attribute list (0xFFFF none).
    void AddPart(uint8_t typeIndex, uint16_t attributeList, uint16_t materialFlags = 0);

    // The pack chunk; parts are written sorted by type index (stable).
    void Write(ChunkWriter &w, uint32_t version = 1) const;

    size_t NumParts() const { return mParts.size(); }
    // Keeps the tables, drops the parts: a later pack of the same disc
    // starts from an earlier one's tables, since every part's attributes
    // are read from the pack loaded last.
    void ClearParts() { mParts.clear(); }

private:
    std::vector<char> mStrings;
    std::vector<int16_t> mLists;
    std::vector<CarPartAttribute> mAttributes;
    std::vector<CarPartModelTable> mModels;
    std::vector<uint32_t> mTypes;
    std::vector<DBCarPart> mParts;
};

// A part every car of the disc may take: a universal part of its own part
// group, with models in a shared pack. Its part is named
// "<PartId>_KIT00_<Name>", its type is Name for wheels and PartId
// otherwise (as the part database searches them), and its models are
// "<type>_<Model>_<level>", textured "<type>_<Model>" (wheels also
// "<type>_TIRE").
struct SharedPart {
    int Slot;
    const char *PartId;
    const char *Name;
    const char *Model;
    const char *Pack; // "CARS\\<folder>": GEOMETRY.BIN and TEXTURES.BIN there
};
const std::vector<SharedPart> &SharedParts();
// The shared part of a slot, or null.
const SharedPart *FindSharedPart(int slot);
std::string SharedPartType(const SharedPart &part);
// "<PartId>_KIT00_<Name>": the name the part is found by.
std::string SharedPartName(const SharedPart &part);
std::string SharedModelName(const SharedPart &part, int level);
// "<type>_<Model>": the texture of the model (the wheel's rim).
std::string SharedTextureName(const SharedPart &part);
// "<SLOT>_WINDTUNNEL_TYPE<t>": after "<car>_KIT00_", a part's wind-tunnel
// trail of type t (1 to 10), as the part's name and its models' stem.
std::string WindTrailName(int slot, int type);

// A car of the disc as its description gives it: the car type record (its
// geometry pack "CARS\\<NAME>\\GEOMETRY.BIN"), base paint, slots with parts,
// and the shape and colours of its generated models (metres, 0-255).
struct CarDescription {
    std::string Name;
    CarTypeInfo Type{};
    std::string BasePaint;
    std::vector<int> Slots;       // slots with models
    std::vector<int> PaintSlots;  // slots of parts without models ("paintpart SLOT")
    std::vector<int> SharedSlots; // slots taking the disc's shared part ("shared SLOT")
    // Performance packages ("package SLOT LEVEL NAME"): parts without models
    // of an upgrade level 1 to 7, named "<car>_KIT00_<NAME>".
    struct Package {
        int Slot;
        int Level;
        std::string Name;
        // "packagemodel NAME": a model "<car>_KIT00_<NAME>_<level>" in the
        // car's pack, so that the garage, which lists a part with streamed
        // art only when its model is in a loaded pack, offers it.
        bool Model = false;
    };
    std::vector<Package> Packages;
    // Sculptable parts ("sculpt SLOT N", SLOT among the car's parts, N of 1
    // to 10): the part's MORPHTARGET_NUM, and its models' morph targets.
    std::map<int, int> Sculpted;
    // Wind-tunnel trails of a sculptable part ("windtrails SLOT"): ten parts
    // "<car>_KIT00_<SLOT>_WINDTUNNEL_TYPE<t>" in the wind-tunnel slots, each
    // with a model of streaks over the car that the part's sculpting bends.
    std::vector<int> WindTrails;
    float Length = 4.4f, Width = 1.8f, Height = 1.3f;
    float Wheelbase = 2.6f, Track = 1.5f;
    float WheelRadius = 0.32f, WheelWidth = 0.22f;
    std::vector<std::array<uint8_t, 3>> Colours; // body colours, one skin each
    std::array<uint8_t, 3> Trim{40, 40, 44};
    std::array<uint8_t, 3> Glass{30, 40, 60};
    bool LightBar = false; // "lightbar 1": police lamps on the roof
    // Vector vinyls the car offers ("vinyl NAME"): a part each, named by
    // bStringHash(NAME), as the vinyl in "CARS\\VINYLS\\VINYLS.BIN".
    std::vector<std::string> Vinyls;
    // Those of the vinyls that are decals ("decal NAME" lists one as both).
    std::vector<std::string> Decals;
    // A vinyl's colour area ("vinyl NAME R G B"): the colour of its art the
    // chosen colour replaces; a vinyl without one takes no colours.
    std::map<std::string, std::array<uint8_t, 3>> VinylColours;
    // Body paint colours the paint screens offer ("swatch NAME R G B"):
    // parts without models in the body swatch slot, named
    // "<car>_KIT00_<NAME>", with their colour as RED, GREEN and BLUE.
    struct Swatch {
        std::string Name;
        std::array<uint8_t, 3> Colour;
    };
    std::vector<Swatch> Swatches;
    // Paint finishes ("paintgroup NAME LABEL [SLOT]", LABEL a language hash
    // such as 0x2421696C): parts without models in a paint group slot (the
    // body's when none is given), named "<car>_KIT00_<NAME>", found by their
    // LANGUAGEHASH.
    struct PaintGroup {
        std::string Name;
        uint32_t Label;
        int Slot;
    };
    std::vector<PaintGroup> PaintGroups;
    // A customised look of the car ("preset NAME", then "presetvinyl" and
    // "presetdecal" lines "VINYL TX TY ROTATION SCALEX SCALEY", lowest
    // first, and "presetlivery NAME": a livery of the car's skin in the
    // skin-region table, whose placements the look follows).
    struct PresetLayer {
        std::string Vinyl;
        VinylSystem::VinylTransformPacked Transform;
    };
    struct Preset {
        std::string Name;
        std::vector<PresetLayer> Vinyls, Decals;
        std::string Livery;
    };
    std::vector<Preset> Presets;
};

// Reads one description (lines below, and "size LENGTH WIDTH HEIGHT",
// "wheelbase M", "track M", "wheel RADIUS WIDTH", "colour R G B" (repeated:
// one skin each), "trim R G B", "glass R G B", "paintpart SLOT" for a part
// without models, "shared SLOT" for the shared part of a slot, "package SLOT
// LEVEL NAME" for a performance package of a level ("packagemodel NAME" gives
// it a model), "swatch NAME R G B" and
// "paintgroup NAME 0xLABEL" for body paints, "vinyl NAME" and "decal NAME"). False with a
// message naming the car and line.
bool ReadCar(const std::string &name, const std::string &text, CarDescription &car, std::string &error);

// The car-information chunks of a disc's cars from their descriptions
// (name, text): the car types, the slot-type table (each car serves its own
// slots) and one part pack with each car's base paint and its parts, named
// "<car>_KIT00_<slot>" with models "<car>_KIT00_<slot>_<level>" for levels A
// to D. Lines: "manufacturer NAME", "usage racing|cop|traffic",
// "memory PROFILE", "skinnable 0|1", "lightbar 0|1", "basepaint NAME", "part SLOT"; '#'
// starts a comment. The front-end preset chunks follow. False with a
// message naming the car and line.
bool CompileCars(const std::vector<std::pair<std::string, std::string>> &cars, std::vector<uint8_t> &out,
                 std::string &error);
// The same as records: the car types and the part pack (and the cars as
// described, when asked for).
bool CompileCars(const std::vector<std::pair<std::string, std::string>> &cars,
                 std::vector<CarTypeInfo> &types, class PartPack &pack, std::string &error,
                 std::vector<CarDescription> *described = nullptr);

// The front-end presets of the disc's cars. Each body colour after a car's
// first is a preset skin "<CAR>_SKIN<n>" (n from 2): its body paint is the
// car's paint group 1 and swatch n, parts whose name hashes are those small
// numbers (a preset holds 16-bit part names). Each car has one preset car,
// "<CAR>_STOCK": its stock part in each slot by part name hash (0 for none);
// each described preset is one more preset car, the stock parts with the
// preset's vinyl layers (the record holds no decals or livery).
std::vector<PresetSkin> MakePresetSkins(const std::vector<CarDescription> &cars);
std::vector<PresetCar> MakePresetCars(const std::vector<CarDescription> &cars);
void AddPresetChunks(ChunkWriter &w, const std::vector<CarDescription> &cars);
// The saturation and variance of every preset skin's body paint.
constexpr float kPresetSaturation = 0.9f, kPresetVariance = 0.5f;

// The attribute value "PARTID_UPGRADE_GROUP" of a part id, level and group.
uint32_t PartIdUpgradeGroup(int partId, int level, int group);

} // namespace CarInfoWriter

/*
 * Turns the text descriptions of cars into one stream of chunks: car type records, the slot type
 * table, the part pack, then preset skins and preset cars. ReadCar parses and checks one
 * description. CompileCars reads them all first and then feeds a PartPack, which keeps strings,
 * type names, attributes and parts in separate tables that refer to each other by position, so
 * what a part points at is added before the part itself. Presets name their parts only by hash, so
 * the names hashed here for presets and for parts have to be built the same way.
 */
#include "tools/lib/CarInfoWriter.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "FEng/FEHash.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarRender.hpp"
#include "World/CarSlotID.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace CarInfoWriter {

// Starts from a zeroed record, so the copies of at most size minus one characters stay terminated
// and any field not set here is 0.
CarTypeInfo MakeCarType(const std::string &name, CarUsageType usage, const std::string &memoryProfile) {
    CarTypeInfo t;
    std::memset(&t, 0, sizeof(t));
    std::strncpy(t.CarTypeName, name.c_str(), sizeof(t.CarTypeName) - 1);
    std::strncpy(t.BaseModelName, name.c_str(), sizeof(t.BaseModelName) - 1);
    // The hash is taken from the stored field rather than from the argument, so it agrees with the
    // record even when a long name was cut. Type holds the same 32 bits as a signed number.
    t.CarTypeNameHash = bStringHash(t.CarTypeName);
    t.Type = static_cast<int32_t>(t.CarTypeNameHash);
    t.UsageType = usage;
    t.CarMemTypeHash = bStringHash(memoryProfile.c_str());
    t.HeadlightFOV = 1.0f;
    t.DefaultSkinNumber = 1;
    for (int8_t &m : t.MaxInstances)
        m = 1;
    return t;
}

// The records are written as they lie in memory, so the layout of CarTypeInfo is the file format.
// The alignment comes after the chunk is opened and before the first record.
void AddCarTypeChunk(ChunkWriter &w, const std::vector<CarTypeInfo> &types) {
    w.BeginChunk(kCarTypeInfoChunk);
    w.AlignData(16);
    for (const CarTypeInfo &t : types)
        w.Write(&t, sizeof(t));
    w.EndChunk();
}

// Builds one row of kNumSlotTypeNames words for each of the 165 slots. The first word of a row is
// all ones and the rest are 0, so row 2 has its marker at index 2 * kNumSlotTypeNames.
std::vector<uint32_t> OwnTypeSlotRows() {
    std::vector<uint32_t> rows(165 * kNumSlotTypeNames, 0);
    for (int s = 0; s < 165; ++s)
        rows[s * kNumSlotTypeNames] = 0xFFFFFFFFu;
    return rows;
}

// The override tables follow the rows with no count or separator, so the rows must take up a fixed
// size. The copy is therefore brought to exactly 165 full rows: a shorter table is filled up with
// zeros and a longer one is cut.
void AddSlotTypeChunk(ChunkWriter &w, const std::vector<uint32_t> &rows,
                      const std::vector<SlotTypeOverrideTable> &overrides) {
    w.BeginChunk(kSlotTypeTableChunk);
    std::vector<uint32_t> all = rows;
    all.resize(165 * kNumSlotTypeNames, 0);
    w.Write(all.data(), all.size() * 4);
    for (const SlotTypeOverrideTable &o : overrides)
        w.Write(&o, sizeof(o));
    w.EndChunk();
}

// Answers the string's position in 4-byte words, not bytes. Each string is ended by a zero and
// padded to a multiple of 4, so in an empty table "KIT00" takes 8 bytes at position 0 and "ABCD"
// follows at position 2. A string already present is reused, and the search by words may also
// match the tail of a longer one, which reads the same.
uint32_t PartPack::AddString(const std::string &s) {
    for (size_t at = 0; at < mStrings.size(); at += 4)
        if (std::strcmp(mStrings.data() + at, s.c_str()) == 0)
            return static_cast<uint32_t>(at / 4);
    const uint32_t position = static_cast<uint32_t>(mStrings.size() / 4);
    mStrings.insert(mStrings.end(), s.begin(), s.end());
    mStrings.push_back(0);
    while (mStrings.size() % 4)
        mStrings.push_back(0);
    return position;
}

// Gives equal hashes one index, in the order they were first added. Write sorts the parts by this
// index, so the order of these calls decides the order of the types in the file. The index is a
// byte, which leaves room for 256 different type names in a pack.
uint8_t PartPack::AddTypeName(uint32_t hash) {
    for (size_t i = 0; i < mTypes.size(); ++i)
        if (mTypes[i] == hash)
            return static_cast<uint8_t>(i);
    mTypes.push_back(hash);
    return static_cast<uint8_t>(mTypes.size() - 1);
}

// A list is its length followed by the indexes of its attributes, and the answer is where it
// starts, counted in 16-bit entries. The first list of two attributes is stored as 2, 0, 1 and
// answers 0, and the next list starts at 3. Attributes are not shared between lists, so each call
// adds new ones. Positions and indexes are 16-bit, which bounds the size of a pack.
uint16_t PartPack::AddAttributeList(const std::vector<Attribute> &attributes) {
    const uint16_t at = static_cast<uint16_t>(mLists.size());
    mLists.push_back(static_cast<int16_t>(attributes.size()));
    for (const Attribute &a : attributes) {
        CarPartAttribute r;
        r.NameHash = a.Key;
        r.Params.uParam = a.Value;
        mLists.push_back(static_cast<int16_t>(mAttributes.size()));
        mAttributes.push_back(r);
    }
    return at;
}

// The names come as a reference to the whole array, so sizeof gives all 5 * 12 * 4 = 240 bytes and
// not the size of a pointer. The copy starts at the first row and runs on through the others.
uint32_t PartPack::AddModelTable(const uint32_t (&names)[5][12], bool templated) {
    CarPartModelTable t;
    std::memset(&t, 0, sizeof(t));
    t.TemplatedNameHashes = templated ? 1 : 0;
    std::memcpy(t.ModelNames[0], names, sizeof(names));
    mModels.push_back(t);
    return static_cast<uint32_t>(mModels.size() - 1);
}

// The type index and the list position must come from AddTypeName and AddAttributeList of this
// same pack, as they mean nothing in another. Fields not given here are 0.
void PartPack::AddPart(uint8_t typeIndex, uint16_t attributeList, uint16_t materialFlags) {
    DBCarPart p;
    std::memset(&p, 0, sizeof(p));
    p.CarTypeNameHashIndex = typeIndex;
    p.AttributeTableOffset = attributeList;
    p.materialFlags = materialFlags;
    mParts.push_back(p);
}

// Works on copies of the parts and lists, so the pack is unchanged and can be written again. The
// sort brings the parts of each type together, and being stable it keeps the order of adding
// within a type, such as GROUP1 before its swatches.
void PartPack::Write(ChunkWriter &w, uint32_t version) const {
    std::vector<DBCarPart> parts = mParts;
    std::stable_sort(parts.begin(), parts.end(), [](const DBCarPart &a, const DBCarPart &b) {
        return a.CarTypeNameHashIndex < b.CarTypeNameHashIndex;
    });
    std::vector<int16_t> lists = mLists;
    if (lists.size() % 2)
        lists.push_back(0); // a zero-length list keeps the next sub-chunk aligned
    CarPartPack header;
    std::memset(&header, 0, sizeof(header));
    header.Version = version;
    header.StringTableSize = static_cast<uint32_t>(mStrings.size());
    // This field holds the size of the lists in bytes, not their number, and counts the padding
    // entry: three entries become four and give 8. The header must therefore be filled after the
    // padding.
    header.NumAttributeTables = static_cast<uint32_t>(lists.size() * 2);
    header.NumAttributes = static_cast<uint32_t>(mAttributes.size());
    header.NumTypeNames = static_cast<uint32_t>(mTypes.size());
    header.NumModelTables = static_cast<uint32_t>(mModels.size());
    header.NumParts = static_cast<uint32_t>(parts.size());
    w.BeginChunk(kCarPartPackChunk);
    w.AddChunk(0x34603, &header, sizeof(header));
    w.AddChunk(0x34604, mStrings.data(), mStrings.size());
    w.AddChunk(0x3460A, lists.data(), lists.size() * 2);
    w.AddChunk(0x3460B, mAttributes.data(), mAttributes.size() * sizeof(CarPartAttribute));
    w.AddChunk(0x3460C, mModels.data(), mModels.size() * sizeof(CarPartModelTable));
    w.AddChunk(0x3460D, mTypes.data(), mTypes.size() * 4);
    w.AddChunk(0x34605, parts.data(), parts.size() * sizeof(DBCarPart));
    w.EndChunk();
}

// The table is built on the first call and lives until the program ends, so the pointers
// FindSharedPart hands out stay valid. The name functions below combine its strings. The wheel has
// the type "SPOKE5", the part name "WHEEL_KIT00_SPOKE5", the texture "SPOKE5_WHEEL" and the model
// "SPOKE5_WHEEL_A" at level 0.
const std::vector<SharedPart> &SharedParts() {
    static const std::vector<SharedPart> parts = {
        {CARSLOTID_WHEEL_FRONT, "WHEEL", "SPOKE5", "WHEEL", "CARS\\GROUP01"},
        {CARSLOTID_BRAKE_CALIPER_FRONT, "BRAKE", "CALIPER", "CALIPER", "CARS\\BRAKE"},
        {CARSLOTID_BRAKE_ROTOR_FRONT, "BRAKEROTOR", "ROTOR", "ROTOR", "CARS\\BRAKEROTOR"},
        {CARSLOTID_LICENSE_PLATE, "PLATES", "PLATE", "PLATE", "CARS\\PLATES"},
    };
    return parts;
}

// Answers null for a slot outside the table. ReadCar uses that to refuse a "shared" line, and so
// MakePresetCars can rely on a result for the slots it finds in a description.
const SharedPart *FindSharedPart(int slot) {
    for (const SharedPart &p : SharedParts())
        if (p.Slot == slot)
            return &p;
    return nullptr;
}

// A wheel is typed by its own name, so each rim design would be a type of its own, while the other
// shared parts take their part id: the caliper's type is "BRAKE".
std::string SharedPartType(const SharedPart &part) {
    const std::string id = part.PartId;
    return id == "WHEEL" || id == "WHEEL_REAR" ? part.Name : id;
}

std::string SharedPartName(const SharedPart &part) {
    return std::string(part.PartId) + "_KIT00_" + part.Name;
}

// Levels count from 0, so 0 to 3 give the letters A to D, in the order of the "ABCD" string
// CompileCars stores.
std::string SharedModelName(const SharedPart &part, int level) {
    return SharedTextureName(part) + "_" + static_cast<char>('A' + level);
}

std::string SharedTextureName(const SharedPart &part) {
    return SharedPartType(part) + "_" + part.Model;
}

// Types count from 1, as CompileCars passes 1 to 10. A slot without a name gives an empty first
// part rather than building a string from null.
std::string WindTrailName(int slot, int type) {
    const char *name = GetCarSlotNameFromID(slot);
    return std::string(name ? name : "") + "_WINDTUNNEL_TYPE" + std::to_string(type);
}

// Packs three numbers into one: the group in bits 0 to 4, the level in bits 5 to 7 and the part id
// from bit 8 up. Part 5 at level 3 in group 2 gives 1280 + 96 + 2 = 1378. Values too large for
// their bits are masked and wrap, so a level of 8 would read as 0.
uint32_t PartIdUpgradeGroup(int partId, int level, int group) {
    return (static_cast<uint32_t>(partId & 0xFFFF) << 8) | (static_cast<uint32_t>(level & 7) << 5) |
           static_cast<uint32_t>(group & 31);
}

// Reads one "key value ..." entry per line into a fresh description. Sizes, colours and usage may
// come in any order, as they are checked or combined after the last line, but sculpt, windtrails,
// packagemodel and the preset lines must follow what they refer to. On false, error tells the
// reason and car may be half filled, so the caller must not use it.
bool ReadCar(const std::string &name, const std::string &text, CarDescription &car, std::string &error) {
    car = CarDescription{};
    car.Name = name;
    if (name.empty() || name.size() > 15) {
        error = "car \"" + name + "\": a name of 1 to 15 characters";
        return false;
    }
    std::string usage = "racing", memory = "Racing", maker;
    int skinnable = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        // A # cuts the line wherever it stands, so no value can hold one. Lines left empty are
        // skipped but still counted, which keeps the line numbers in error messages right.
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key))
            continue;
        // Sets the message and answers false, so a check can refuse the line and leave ReadCar in
        // a single return statement.
        auto fail = [&](const std::string &what) {
            error = "car \"" + name + "\" line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (!(words >> value))
            return fail("\"" + key + "\" without a value");
        if (key == "manufacturer") {
            maker = value;
        } else if (key == "usage") {
            if (value != "racing" && value != "cop" && value != "traffic")
                return fail("usage is racing, cop or traffic");
            // Only the three accepted words get this far, and the choice at the end relies on it:
            // whatever is neither cop nor traffic becomes racing there.
            usage = value;
        } else if (key == "memory") {
            memory = value;
        } else if (key == "skinnable") {
            skinnable = value == "1";
        } else if (key == "lightbar") {
            if (value != "0" && value != "1")
                return fail("lightbar is 0 or 1");
            car.LightBar = value == "1";
        } else if (key == "size" || key == "wheelbase" || key == "track" || key == "wheel" ||
                   key == "colour" || key == "trim" || key == "glass") {
            // Shape and colours of the generated models.
            std::istringstream numbers(line);
            // The line is read again from its start, because the first number has already been
            // taken from the other stream as text. This read drops the key.
            numbers >> key;
            float v[3] = {0, 0, 0};
            const int wanted = key == "wheelbase" || key == "track" ? 1 : key == "wheel" ? 2 : 3;
            // The test is written as "not at least 0" so that a value that is not a number fails
            // too. Sizes and the wheelbase may go up to 10, the rest up to 255. The track needs no
            // tighter limit here, since the last check holds it to the width.
            for (int i = 0; i < wanted; ++i)
                if (!(numbers >> v[i]) || !(v[i] >= 0) ||
                    v[i] > (key == "size" || key == "wheelbase" ? 10 : 255))
                    return fail("\"" + key + "\" takes " + std::to_string(wanted) + " number(s) in range");
            if (key == "size") {
                // The range check above lets 0 through, which suits a colour but not a length, so
                // size and wheel refuse it separately.
                if (v[0] <= 0 || v[1] <= 0 || v[2] <= 0)
                    return fail("a size of three lengths above 0");
                car.Length = v[0], car.Width = v[1], car.Height = v[2];
            } else if (key == "wheelbase") {
                car.Wheelbase = v[0];
            } else if (key == "track") {
                car.Track = v[0];
            } else if (key == "wheel") {
                if (v[0] <= 0 || v[1] <= 0)
                    return fail("a wheel radius and width above 0");
                car.WheelRadius = v[0], car.WheelWidth = v[1];
            } else {
                // Each "colour" line adds another body colour, and their order matters: the first
                // is the stock one. A repeated trim or glass line replaces the earlier. The
                // pointer into the list is good only until the list grows, so it is used at once.
                // Fractions are dropped, 127.9 becoming 127.
                uint8_t *c = key == "colour" ? car.Colours.emplace_back().data()
                             : key == "trim" ? car.Trim.data()
                                             : car.Glass.data();
                for (int i = 0; i < 3; ++i)
                    c[i] = static_cast<uint8_t>(v[i]);
            }
        } else if (key == "basepaint") {
            car.BasePaint = value;
        } else if (key == "part") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            if (slot < CARSLOTID_MODEL_FIRST || slot > CARSLOTID_MODEL_LAST)
                return fail("\"" + value + "\" is not a slot with models");
            car.Slots.push_back(slot);
        } else if (key == "shared") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            if (!FindSharedPart(slot))
                return fail("\"" + value + "\" has no shared part");
            car.SharedSlots.push_back(slot);
        } else if (key == "vinyl" || key == "decal") {
            // Vinyls and decals share this list, so a name can be used once between them. A decal
            // goes into both lists, which lets preset layers look up either kind in Vinyls alone.
            if (value.size() > 31 ||
                std::find(car.Vinyls.begin(), car.Vinyls.end(), value) != car.Vinyls.end())
                return fail("vinyl \"" + value + "\" is listed twice or is longer than 31 characters");
            car.Vinyls.push_back(value);
            if (key == "decal")
                car.Decals.push_back(value);
            int rgb[3];
            // The colour area is optional: without a number after the name the vinyl has none.
            // Once the first number is there, the other two are required.
            if (words >> rgb[0]) {
                if (!(words >> rgb[1] >> rgb[2]) || rgb[0] < 0 || rgb[0] > 255 || rgb[1] < 0 ||
                    rgb[1] > 255 || rgb[2] < 0 || rgb[2] > 255)
                    return fail("a vinyl's colour area is a colour of 0-255 each");
                car.VinylColours[value] = {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                           static_cast<uint8_t>(rgb[2])};
            }
        } else if (key == "swatch") {
            int rgb[3];
            // The numbers start unset, and the order of the tests matters: the reads come before
            // the comparisons, so a failed read ends the condition before an unset value is looked
            // at.
            if (value.empty() || value.size() > 31 || !(words >> rgb[0] >> rgb[1] >> rgb[2]) || rgb[0] < 0 ||
                rgb[0] > 255 || rgb[1] < 0 || rgb[1] > 255 || rgb[2] < 0 || rgb[2] > 255)
                return fail("\"swatch\" takes a name of at most 31 characters and a colour of 0-255 each");
            car.Swatches.push_back(
                {value,
                 {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[2])}});
        } else if (key == "paintgroup") {
            std::string label;
            unsigned long hash = 0;
            // The hash is read inside the condition, after the label is known to start with 0x. A
            // label without usable digits reads as 0 and is refused, as is a value beyond 32 bits
            // where unsigned long is wider than that.
            if (value.empty() || value.size() > 31 || !(words >> label) || label.rfind("0x", 0) != 0 ||
                (hash = std::strtoul(label.c_str(), nullptr, 16)) == 0 || hash > 0xFFFFFFFFul)
                return fail("\"paintgroup\" takes a name of at most 31 characters and a language hash 0x...");
            std::string slotName;
            int slot = CARSLOTID_BODY_PAINT_GROUP;
            // The slot is an optional third word, and without it the group is one of body paint. A
            // named slot must lie after the model slots and have "_GROUP" in its name.
            if (words >> slotName) {
                slot = GetCarSlotIDFromName(slotName.c_str());
                if (slot <= CARSLOTID_MODEL_LAST || slot >= CARSLOTID_NUM ||
                    slotName.find("_GROUP") == std::string::npos)
                    return fail("\"" + slotName + "\" is not a paint group slot");
            }
            car.PaintGroups.push_back({value, static_cast<uint32_t>(hash), slot});
        } else if (key == "preset") {
            if (value.size() > 31)
                return fail("a preset name of at most 31 characters");
            car.Presets.emplace_back().Name = value;
        } else if (key == "presetvinyl" || key == "presetdecal") {
            if (car.Presets.empty())
                return fail("\"" + key + "\" before any \"preset\"");
            if (std::find(car.Vinyls.begin(), car.Vinyls.end(), value) == car.Vinyls.end())
                return fail("\"" + value + "\" is not one of the car's vinyls");
            // Layers and liveries go to the preset opened last, which is why those lines are
            // refused before the first "preset".
            CarDescription::Preset &preset = car.Presets.back();
            std::vector<CarDescription::PresetLayer> &layers =
                key == "presetvinyl" ? preset.Vinyls : preset.Decals;
            if (layers.size() >= 20)
                return fail("at most 20 layers of each kind");
            int v[5];
            for (int &n : v)
                if (!(words >> n))
                    return fail("\"" + key + "\" takes a vinyl and five numbers");
            // The limits are those of the 16-bit and 8-bit fields the numbers go into, so the
            // casts below lose nothing.
            if (v[0] < -32768 || v[0] > 32767 || v[1] < -32768 || v[1] > 32767 || v[2] < 0 || v[2] > 255 ||
                v[3] < 0 || v[3] > 255 || v[4] < 0 || v[4] > 255)
                return fail("translations are 16-bit, rotation and scales 0 to 255");
            CarDescription::PresetLayer &layer = layers.emplace_back();
            layer.Vinyl = value;
            layer.Transform.translationX = static_cast<int16_t>(v[0]);
            layer.Transform.translationY = static_cast<int16_t>(v[1]);
            layer.Transform.rotation = static_cast<uint8_t>(v[2]);
            layer.Transform.scaleX = static_cast<uint8_t>(v[3]);
            layer.Transform.scaleY = static_cast<uint8_t>(v[4]);
        } else if (key == "presetlivery") {
            if (car.Presets.empty())
                return fail("\"presetlivery\" before any \"preset\"");
            car.Presets.back().Livery = value;
        } else if (key == "package") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            int level = 0;
            std::string name;
            if (slot <= CARSLOTID_MODEL_LAST || slot >= CARSLOTID_NUM)
                return fail("\"" + value + "\" is not a slot without models");
            // Levels 1 to 7 are what the three level bits of PartIdUpgradeGroup can hold besides
            // 0, the level CompileCars gives the car's plain parts.
            if (!(words >> level >> name) || level < 1 || level > 7 || name.size() > 31)
                return fail(
                    "\"package\" takes a slot, a level of 1 to 7 and a name of at most 31 characters");
            // A package starts without a model. A later "packagemodel" line with the same name
            // turns it on, for the first package of that name.
            car.Packages.push_back({slot, level, name, false});
        } else if (key == "packagemodel") {
            auto p = std::find_if(car.Packages.begin(), car.Packages.end(),
                                  [&](const CarDescription::Package &k) { return k.Name == value; });
            if (p == car.Packages.end())
                return fail("\"packagemodel\" names \"" + value + "\", not a package listed before it");
            p->Model = true;
        } else if (key == "sculpt") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            int zones = 0;
            if (std::find(car.Slots.begin(), car.Slots.end(), slot) == car.Slots.end())
                return fail("\"sculpt\" names \"" + value + "\", not a part listed before it");
            if (!(words >> zones) || zones < 1 || zones > 10)
                return fail("\"sculpt\" takes a slot and 1 to 10 morph targets");
            // A second line for the same part replaces the number. The entry also allows
            // "windtrails" for the part, and having any entry makes CompileCars add the stock body
            // kit.
            car.Sculpted[slot] = zones;
        } else if (key == "windtrails") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            if (car.Sculpted.find(slot) == car.Sculpted.end())
                return fail("\"windtrails\" names \"" + value + "\", not a part sculpted before it");
            car.WindTrails.push_back(slot);
        } else if (key == "paintpart") {
            const int slot = GetCarSlotIDFromName(value.c_str());
            if (slot <= CARSLOTID_MODEL_LAST || slot >= CARSLOTID_NUM)
                return fail("\"" + value + "\" is not a slot without models");
            car.PaintSlots.push_back(slot);
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    // These checks compare values from different lines, so they wait until all are read, and a
    // line left out is judged by its default. The wheelbase must be shorter than the length, so
    // 4.5 in a length of 4.5 fails, while a track equal to the width passes.
    if (car.Wheelbase <= 0 || car.Wheelbase >= car.Length || car.Track <= 0 || car.Track > car.Width ||
        car.WheelRadius * 2 >= car.Height * 1.5f) {
        error = "car \"" + name +
                "\": the wheelbase lies inside the length, the track inside the width and the "
                "wheels below the roof";
        return false;
    }
    // Guarantees at least one colour. CompileCars reads the first one for its paint slots without
    // checking.
    if (car.Colours.empty())
        car.Colours.push_back({160, 160, 160});
    car.Type = MakeCarType(name,
                           usage == "cop"       ? CAR_USAGE_TYPE_COP
                           : usage == "traffic" ? CAR_USAGE_TYPE_TRAFFIC
                                                : CAR_USAGE_TYPE_RACING,
                           memory);
    std::strncpy(car.Type.ManufacturerName, maker.c_str(), sizeof(car.Type.ManufacturerName) - 1);
    car.Type.Skinnable = static_cast<int8_t>(skinnable);
    // 0 stands for no base paint. Otherwise this is the same hash CompileCars gives the paint part
    // and MakePresetCars puts in the body paint slot, so the three must change together.
    car.Type.DefaultBasePaint = car.BasePaint.empty() ? 0 : bStringHash(car.BasePaint.c_str());
    std::string upper = name;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::snprintf(car.Type.GeometryFilename, sizeof(car.Type.GeometryFilename), "CARS\\%s\\GEOMETRY.BIN",
                  upper.c_str());
    return true;
}

namespace {

// The vinyl attribute naming the makers whose cars may take a vinyl.
constexpr uint32_t kManufacturerKey = 0xEBB03E66u;

// A paint group names its family's light materials (the global bundle's
// PAINT_*: white at zero saturation, black at zero variance and the six
// hues round the wheel, 60 degrees apart), a swatch the two hues either
// side of its colour's and how far between them it lies.
void AddPaintMaterials(int slot, std::vector<Attribute> &attributes, const uint8_t *rgb = nullptr) {
    // The slot's name decides what is added: a group gets eight materials, a swatch two hues and a
    // blend, and other slots nothing. A slot without a name becomes an empty string and matches
    // neither.
    const std::string name = GetCarSlotNameFromID(slot) ? GetCarSlotNameFromID(slot) : "";
    if (name.find("PAINT_GROUP") != std::string::npos) {
        for (const char *key : {"MAT0", "MAT1", "HUE0", "HUE1", "HUE2", "HUE3", "HUE4", "HUE5"})
            attributes.push_back({bStringHash(key), bStringHash((std::string("PAINT_") + key).c_str())});
    } else if (name.find("PAINT_SWATCH") != std::string::npos) {
        // Hue in sixths of the wheel: between two of the six the colour
        // goes straight from one to the other.
        float sixths = 0.0f;
        // The strongest channel picks the third of the wheel and the other two the place in it.
        // Orange 255, 128, 0 gives (128 - 0) / 255, about 0.5, halfway from HUE0 to HUE1. Pink
        // 255, 0, 128 gives about -0.5, which becomes 5.5, between HUE5 and HUE0. Greys have no
        // spread to divide by, so they stay at 0, as does a missing colour.
        if (rgb) {
            const float r = rgb[0], g = rgb[1], b = rgb[2];
            const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
            if (d > 0.0f) {
                if (hi == r)
                    sixths = (g - b) / d;
                else if (hi == g)
                    sixths = 2.0f + (b - r) / d;
                else
                    sixths = 4.0f + (r - g) / d;
                if (sixths < 0.0f)
                    sixths += 6.0f;
            }
        }
        // The whole part names the first hue and the fraction is the blend. The second hue wraps
        // round, so HUE5 is paired with HUE0.
        const int a = static_cast<int>(sixths) % 6;
        float blend = sixths - static_cast<float>(static_cast<int>(sixths));
        uint32_t bits = 0;
        // Attribute values are 32-bit integers, so the float is stored by its bits and not
        // converted: a blend of 0.5 becomes 0x3F000000, where a cast would give 0.
        std::memcpy(&bits, &blend, sizeof(bits));
        attributes.push_back({bStringHash("MATNAMEA"), bStringHash(("HUE" + std::to_string(a)).c_str())});
        attributes.push_back(
            {bStringHash("MATNAMEB"), bStringHash(("HUE" + std::to_string((a + 1) % 6)).c_str())});
        attributes.push_back({bStringHash("BLEND"), bits});
    }
}

} // namespace

// All descriptions are read before anything is added, so a faulty one leaves pack, types and out
// as they were. Parts go in car by car and the shared ones last. The pack is added to, not
// cleared, and out may be null when the descriptions are not wanted.
bool CompileCars(const std::vector<std::pair<std::string, std::string>> &cars,
                 std::vector<CarTypeInfo> &types, PartPack &pack, std::string &error,
                 std::vector<CarDescription> *out) {
    std::vector<CarDescription> described;
    for (const auto &[name, text] : cars) {
        CarDescription car;
        if (!ReadCar(name, text, car, error))
            return false;
        described.push_back(car);
    }
    // These two strings are used by nearly all the parts below. In an empty pack they get
    // positions 0 and 2. A name made of two strings packs both positions into one value, the kit
    // in the low half and the own name in the high half, so positions used this way must stay
    // below 65536.
    const uint32_t kit = pack.AddString("KIT00"), lods = pack.AddString("ABCD");
    for (const CarDescription &car : described) {
        const uint8_t type = pack.AddTypeName(car.Type.CarTypeNameHash);
        // The paint is added at level 1, where the car's plain parts have level 0, and is found by
        // the hash of its bare name without car or kit.
        if (!car.BasePaint.empty())
            pack.AddPart(
                type, pack.AddAttributeList(
                          {{bStringHash("PARTID_UPGRADE_GROUP"), PartIdUpgradeGroup(CARPARTID_PAINT, 1, 0)},
                           {bStringHash("PART_NAME_BASE_HASH"), bStringHash(car.BasePaint.c_str())},
                           {bStringHash("NAME_OFFSET"), pack.AddString(car.BasePaint)},
                           {0xEBB03E66u, bStringHash("GLOSS")}}));
        // The presets' paint: group 1 and a swatch per body colour, by
        // their numbers.
        // The group and swatches carry the paint family's materials.
        auto numbered = [&](int slot, uint32_t number, const std::string &name,
                            const uint8_t *rgb = nullptr) {
            // The number itself goes where other parts have a name hash. MakePresetSkins refers to
            // group 1 and to the swatches by these same numbers.
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot)), 0, 0)},
                {bStringHash("PART_NAME_BASE_HASH"), number},
                {bStringHash("NAME_OFFSET"), pack.AddString(name)},
            };
            AddPaintMaterials(slot, attributes, rgb);
            pack.AddPart(type, pack.AddAttributeList(attributes));
        };
        // A car of one colour gets no numbered paint, and MakePresetSkins makes no skin for it
        // either. With two colours this adds GROUP1, SWATCH1 and SWATCH2, and the one preset skin
        // points at swatch 2.
        if (car.Colours.size() > 1) {
            numbered(CARSLOTID_BODY_PAINT_GROUP, 1, "GROUP1");
            for (size_t c = 0; c < car.Colours.size(); ++c)
                numbered(CARSLOTID_BODY_PAINT_SWATCH, static_cast<uint32_t>(c + 1),
                         "SWATCH" + std::to_string(c + 1), car.Colours[c].data());
        }
        // Parts without models (paint groups and swatches): named, no levels.
        for (int slot : car.PaintSlots) {
            // With the kit at position 0 and the slot's name at 4, the packed name offsets are
            // 0x00040000. MakePresetCars hashes the same name written out, car, KIT00 and slot.
            const uint32_t slotName = pack.AddString(GetCarSlotNameFromID(slot));
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot)), 0, 0)},
                {bStringHash("PART_NAME_SELECTOR"), 0},
                {bStringHash("PART_NAME_OFFSETS"), kit | (slotName << 16)},
                {bStringHash("NAME_OFFSET"), slotName},
                {0x796C0CB0u, 0},
            };
            AddPaintMaterials(slot, attributes, car.Colours[0].data());
            // The stock body swatch is the car's first colour, as the
            // paint screens list it among the others.
            if (slot == CARSLOTID_BODY_PAINT_SWATCH)
                for (int c = 0; c < 3; ++c)
                    attributes.push_back({bStringHash(c == 0   ? "RED"
                                                      : c == 1 ? "GREEN"
                                                               : "BLUE"),
                                          car.Colours[0][static_cast<size_t>(c)]});
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
        // Body paint colours and finishes: named like the car's parts.
        for (const CarDescription::Swatch &swatch : car.Swatches) {
            const uint32_t own = pack.AddString(swatch.Name);
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(CARSLOTID_BODY_PAINT_SWATCH), 0, 0)},
                {bStringHash("PART_NAME_SELECTOR"), 0},
                {bStringHash("PART_NAME_OFFSETS"), kit | (own << 16)},
                {bStringHash("NAME_OFFSET"), own},
                {bStringHash("RED"), swatch.Colour[0]},
                {bStringHash("GREEN"), swatch.Colour[1]},
                {bStringHash("BLUE"), swatch.Colour[2]},
            };
            // The colour is used twice: as plain RED, GREEN and BLUE above, and here as the two
            // hues and the blend worked out from it.
            AddPaintMaterials(CARSLOTID_BODY_PAINT_SWATCH, attributes, swatch.Colour.data());
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
        for (const CarDescription::PaintGroup &group : car.PaintGroups) {
            const uint32_t own = pack.AddString(group.Name);
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(group.Slot)), 0, 0)},
                {bStringHash("PART_NAME_SELECTOR"), 0},
                {bStringHash("PART_NAME_OFFSETS"), kit | (own << 16)},
                {bStringHash("NAME_OFFSET"), own},
                {bStringHash("LANGUAGEHASH"), group.Label},
            };
            // No colour is passed, as a group's materials do not depend on one. A group slot whose
            // name lacks "PAINT_GROUP" gets none added.
            AddPaintMaterials(group.Slot, attributes);
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
        // Vector vinyls: found by their own name hash, offered to every
        // maker's car, named "VINYL_<NAME>" in the group "VINYL_GROUP";
        // one with a colour area has it as "VINYL_COLOUR"; decals are
        // marked as such.
        for (const std::string &vinyl : car.Vinyls) {
            // The base hash is of the vinyl's bare name, the same hash MakePresetCars stores in a
            // preset's layers.
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(CARSLOTID_VECTORVINYL), 0, 0)},
                {bStringHash("PART_NAME_BASE_HASH"), bStringHash(vinyl.c_str())},
                {bStringHash("NAME_OFFSET"), pack.AddString(vinyl)},
                {kManufacturerKey, bStringHash("GENERIC")},
                {bStringHash("VINYLLANGUAGEHASH"), FEHashUpper(("VINYL_" + vinyl).c_str())},
                {bStringHash("GROUPLANGUAGEHASH"), FEHashUpper("VINYL_GROUP")},
            };
            const auto colour = car.VinylColours.find(vinyl);
            if (colour != car.VinylColours.end()) {
                const std::array<uint8_t, 3> &c = colour->second;
                attributes.push_back({bStringHash("COLOR0LANGUAGEHASH"), FEHashUpper("VINYL_COLOUR")});
                // Red goes in the lowest byte and the top byte is always full: 255, 128, 0 becomes
                // 0xFF0080FF. The channels are widened to unsigned 32 bits before they are
                // shifted.
                attributes.push_back({bStringHash("COLOR0ID"), uint32_t{c[0]} | uint32_t{c[1]} << 8 |
                                                                   uint32_t{c[2]} << 16 | 0xFF000000u});
            }
            if (std::find(car.Decals.begin(), car.Decals.end(), vinyl) != car.Decals.end())
                attributes.push_back({bStringHash("ISDECAL"), 1});
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
        for (int slot : car.Slots) {
            const uint32_t slotName = pack.AddString(GetCarSlotNameFromID(slot));
            // One packed name serves as both the part's name and the base of its model names. A
            // highest level of 3 matches the four letters of "ABCD".
            const uint32_t names = kit | (slotName << 16);
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot)), 0, 0)},
                {bStringHash("PART_NAME_SELECTOR"), 0},
                {bStringHash("PART_NAME_OFFSETS"), names},
                {bStringHash("NAME_OFFSET"), slotName},
                {bStringHash("LOD_NAME_PREFIX_SELECTOR"), 0},
                {bStringHash("MAX_LOD"), 3},
                {bStringHash("LOD_CHARACTERS_OFFSET"), lods},
                {bStringHash("LOD_BASE_NAME"), names},
                {0x796C0CB0u, 0},
            };
            const auto sculpted = car.Sculpted.find(slot);
            if (sculpted != car.Sculpted.end())
                attributes.push_back(
                    {bStringHash("MORPHTARGET_NUM"), static_cast<uint32_t>(sculpted->second)});
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
        // The wind tunnel's trails of a part: found by their names, one in
        // each wind-tunnel slot, with models named as the car's parts are
        // (each its own: the sculpting poses each type's apart), at the one
        // level the tunnel draws.
        for (int slot : car.WindTrails)
            for (int t = 1; t <= 10; ++t) {
                // Trail types count from 1 and the wind-tunnel slots from 0, hence t - 1. One
                // "windtrails" line thus adds ten parts, each with its own name and only level 0.
                const CAR_SLOT_ID wind = GetRenderWindTunnelSlotID(t - 1);
                const uint32_t own = pack.AddString(WindTrailName(slot, t));
                pack.AddPart(type, pack.AddAttributeList({
                                       {bStringHash("PARTID_UPGRADE_GROUP"),
                                        PartIdUpgradeGroup(GetCarPartFromSlot(wind), 0, 0)},
                                       {bStringHash("PART_NAME_SELECTOR"), 0},
                                       {bStringHash("PART_NAME_OFFSETS"), kit | (own << 16)},
                                       {bStringHash("NAME_OFFSET"), own},
                                       {bStringHash("LOD_NAME_PREFIX_SELECTOR"), 0},
                                       {bStringHash("MAX_LOD"), 0},
                                       {bStringHash("LOD_CHARACTERS_OFFSET"), lods},
                                       {bStringHash("LOD_BASE_NAME"), kit | (own << 16)},
                                       {0x796C0CB0u, 0},
                                       // T0 as built and T1 the lifted streaks.
                                       {bStringHash("MORPHTARGET_NUM"), 1},
                                   }));
            }
        // A car with sculptable parts offers the stock body kit, whose part
        // handle is the body at kit 1: a part of attributes and no models.
        if (!car.Sculpted.empty()) {
            // The kit in the low half is KIT01 here, which keeps this part's name apart from that
            // of a KIT00 body the car may also list.
            const uint32_t body = pack.AddString(GetCarSlotNameFromID(CARSLOTID_BODY));
            pack.AddPart(type, pack.AddAttributeList({
                                   {bStringHash("PARTID_UPGRADE_GROUP"),
                                    PartIdUpgradeGroup(GetCarPartFromSlot(CARSLOTID_BODY), 0, 0)},
                                   {bStringHash("PART_NAME_SELECTOR"), 0},
                                   {bStringHash("PART_NAME_OFFSETS"), pack.AddString("KIT01") | (body << 16)},
                                   {bStringHash("NAME_OFFSET"), body},
                                   {0x796C0CB0u, 1},
                               }));
        }
        // Performance packages: found by their name, offered from their level up.
        for (const CarDescription::Package &p : car.Packages) {
            // A package stores the hash of its full name, such as "<car>_KIT00_<NAME>", instead of
            // string positions, and its selector is -1 where the other parts have 0. Its level
            // goes into the upgrade group.
            std::vector<Attribute> attributes = {
                {bStringHash("PARTID_UPGRADE_GROUP"),
                 PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(p.Slot)), p.Level, 0)},
                {bStringHash("PART_NAME_SELECTOR"), static_cast<uint32_t>(-1)},
                {bStringHash("PART_NAME_BASE_HASH"), bStringHash((car.Name + "_KIT00_" + p.Name).c_str())},
            };
            // A package with a model names it as the car's parts do.
            if (p.Model) {
                const uint32_t own = pack.AddString(p.Name);
                attributes.push_back({bStringHash("LOD_NAME_PREFIX_SELECTOR"), 0});
                attributes.push_back({bStringHash("MAX_LOD"), 3});
                attributes.push_back({bStringHash("LOD_CHARACTERS_OFFSET"), lods});
                attributes.push_back({bStringHash("LOD_BASE_NAME"), kit | (own << 16)});
            }
            pack.AddPart(type, pack.AddAttributeList(attributes));
        }
    }
    // The shared parts any car takes, once each.
    for (const SharedPart &shared : SharedParts()) {
        // A shared part is added once if at least one car lists its slot, however many do, and
        // left out if none does.
        if (std::none_of(described.begin(), described.end(), [&](const CarDescription &car) {
                return std::find(car.SharedSlots.begin(), car.SharedSlots.end(), shared.Slot) !=
                       car.SharedSlots.end();
            }))
            continue;
        const std::string type = SharedPartType(shared);
        const std::string name = SharedPartName(shared);
        // The name hash is of SharedPartName, which MakePresetCars hashes too. The model name is a
        // single string, so the high half of its packed value is all ones instead of a second
        // position.
        std::vector<Attribute> attributes = {
            {bStringHash("PARTID_UPGRADE_GROUP"),
             PartIdUpgradeGroup(GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(shared.Slot)), 0, 0)},
            {bStringHash("PART_NAME_BASE_HASH"), bStringHash(name.c_str())},
            {bStringHash("NAME_OFFSET"), pack.AddString(shared.Name)},
            {bStringHash("LOD_NAME_PREFIX_SELECTOR"), 0},
            {bStringHash("MAX_LOD"), 3},
            {bStringHash("LOD_CHARACTERS_OFFSET"), lods},
            {bStringHash("LOD_BASE_NAME"), pack.AddString(shared.Model) | 0xFFFF0000u},
            {0x796C0CB0u, 0},
        };
        // A wheel names its rim texture "<type>_WHEEL".
        if (shared.Slot == CARSLOTID_WHEEL_FRONT || shared.Slot == CARSLOTID_WHEEL_REAR)
            attributes.push_back({0x10C98090u, bStringHash(type.c_str())});
        // The part belongs to the shared type, such as "BRAKE", and not to a car. The two calls
        // may run in either order, since they fill different tables.
        pack.AddPart(pack.AddTypeName(bStringHash(type.c_str())), pack.AddAttributeList(attributes));
    }
    // Unlike the pack, the list of types is replaced. It keeps the order in which the cars were
    // given.
    types.clear();
    for (const CarDescription &car : described)
        types.push_back(car.Type);
    if (out)
        *out = described;
    return true;
}

namespace {
// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for letters outside ASCII.
std::string UpperName(const std::string &name) {
    std::string upper = name;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

// Starts at the second colour, as the first is the stock look, so a car of three colours gives
// "<CAR>_SKIN2" and "<CAR>_SKIN3". The hue is the swatch number CompileCars gave that colour.
std::vector<PresetSkin> MakePresetSkins(const std::vector<CarDescription> &cars) {
    std::vector<PresetSkin> skins;
    for (const CarDescription &car : cars)
        for (size_t c = 1; c < car.Colours.size(); ++c) {
            PresetSkin &skin = skins.emplace_back();
            std::memset(static_cast<void *>(&skin), 0, sizeof(skin));
            std::snprintf(skin.PresetName, sizeof(skin.PresetName), "%s_SKIN%zu", UpperName(car.Name).c_str(),
                          c + 1);
            skin.BodyPaint.group = 1;
            skin.BodyPaint.hue = static_cast<uint16_t>(c + 1);
            skin.BodyPaint.saturation = kPresetSaturation;
            skin.BodyPaint.variance = kPresetVariance;
        }
    return skins;
}

// Each car gives a stock preset first and then one for each "preset" in its description, all with
// the same parts.
std::vector<PresetCar> MakePresetCars(const std::vector<CarDescription> &cars) {
    std::vector<PresetCar> presets;
    for (const CarDescription &car : cars) {
        PresetCar &p = presets.emplace_back();
        std::memset(static_cast<void *>(&p), 0, sizeof(p));
        std::strncpy(p.CarTypeName, car.Type.CarTypeName, sizeof(p.CarTypeName) - 1);
        std::snprintf(p.PresetName, sizeof(p.PresetName), "%s_STOCK", UpperName(car.Name).c_str());
        const std::string own = std::string(car.Type.BaseModelName) + "_KIT00_";
        // The slot is the index into the hashes, which ReadCar's range checks keep inside the
        // known slots. Each hash must be of the name the part has in the pack, so a change to the
        // naming in CompileCars has to be repeated here. Slots not listed stay 0.
        for (int slot : car.Slots)
            p.PartNameHashes[slot] =
                static_cast<int32_t>(bStringHash((own + GetCarSlotNameFromID(slot)).c_str()));
        for (int slot : car.PaintSlots)
            p.PartNameHashes[slot] =
                static_cast<int32_t>(bStringHash((own + GetCarSlotNameFromID(slot)).c_str()));
        for (int slot : car.SharedSlots) {
            const SharedPart *shared = FindSharedPart(slot);
            p.PartNameHashes[slot] = static_cast<int32_t>(bStringHash(SharedPartName(*shared).c_str()));
        }
        if (!car.BasePaint.empty())
            p.PartNameHashes[CARSLOTID_BODY_PAINT] = static_cast<int32_t>(bStringHash(car.BasePaint.c_str()));
        // A copy is needed because adding to the list below may move its records and leave p
        // pointing at freed memory.
        const PresetCar stock = p;
        for (const CarDescription::Preset &preset : car.Presets) {
            // Begins with all the stock parts, so only the name and the vinyl layers have to be
            // set. The name is cleared first, or the end of a longer stock name would remain
            // behind a shorter one.
            PresetCar &q = presets.emplace_back(stock);
            std::memset(q.PresetName, 0, sizeof(q.PresetName));
            std::strncpy(q.PresetName, preset.Name.c_str(), sizeof(q.PresetName) - 1);
            // Stops at the shorter of the two, the layers given or the room in the record. Layers
            // beyond those given stay 0.
            for (size_t i = 0; i < preset.Vinyls.size() && i < std::size(q.VinylLayers); ++i) {
                q.VinylLayers[i].vinylPartNameHash = bStringHash(preset.Vinyls[i].Vinyl.c_str());
                q.VinylLayers[i].transform = preset.Vinyls[i].Transform;
            }
        }
    }
    return presets;
}

void AddPresetChunks(ChunkWriter &w, const std::vector<CarDescription> &cars) {
    const std::vector<PresetSkin> skins = MakePresetSkins(cars);
    const std::vector<PresetCar> presets = MakePresetCars(cars);
    // The records are read in place: their 64-bit keys need aligned payloads.
    w.AlignPayload(16);
    w.AddChunk(kPresetSkinChunk, skins.data(), skins.size() * sizeof(PresetSkin));
    // The skins before this can end at any length, so the cars' records need an alignment of their
    // own.
    w.AlignPayload(16);
    w.AddChunk(kPresetCarChunk, presets.data(), presets.size() * sizeof(PresetCar));
}

// Writes the whole stream for callers that want only the bytes. out is replaced only on success.
// No slot overrides are written, and the presets come last, made from the same descriptions as the
// parts, so their hashes agree.
bool CompileCars(const std::vector<std::pair<std::string, std::string>> &cars, std::vector<uint8_t> &out,
                 std::string &error) {
    std::vector<CarTypeInfo> types;
    PartPack pack;
    std::vector<CarDescription> described;
    if (!CompileCars(cars, types, pack, error, &described))
        return false;
    ChunkWriter w;
    AddCarTypeChunk(w, types);
    AddSlotTypeChunk(w, OwnTypeSlotRows(), {});
    pack.Write(w);
    AddPresetChunks(w, described);
    out = w.Bytes();
    return true;
}

} // namespace CarInfoWriter

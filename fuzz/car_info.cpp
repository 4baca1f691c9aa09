// Car-information and preset-skin chunks of arbitrary bytes through their
// loaders: whatever they take is then searched every way the game searches
// it (car types, slot types, the pack search and its walks, every part's
// attributes, names and model names), and unloaded. Nothing may read
// outside the chunk memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "World/RidePresets.hpp"
#include "FEng/FEHash.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

int Quiet(int, const char *) {
    return 1; // damaged input is expected: no message flood
}

// Aborts by itself instead of using assert, so the checks also hold in builds that define NDEBUG.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Being volatile, it forces each sum to be stored, so the compiler cannot drop the reads that went
// into it.
volatile uint32_t gSink;

// Reads all that a part can be asked for. The sum itself means nothing; it only ties the results
// to gSink.
void Touch(const DBCarPart &part) {
    uint32_t sum = part.GetPartNameHash() + static_cast<uint32_t>(part.GetPartID()) +
                   static_cast<uint32_t>(part.GetUpgradeLevel()) + part.GetCarTypeNameHash();
    // A part may have no name. For one that has, strlen runs to the terminator and so reads the
    // whole string.
    if (const char *name = part.GetName())
        sum += static_cast<uint32_t>(std::strlen(name));
    // Makes 21 calls per part: seven lod values from -1 to 5, each with three morph values. Only
    // lod 5 is asked with 1 as the first argument.
    for (int lod = -1; lod <= 5; ++lod)
        for (int morph = 0; morph <= 2; ++morph)
            sum += part.GetModelNameHash(lod == 5 ? 1 : 0, lod, morph);
    sum += part.IsNotPaintable() ? 1u : 0u;
    // Handing back the last attribute gives the next one, until null ends the walk.
    for (const CarPartAttribute *a = part.GetAttribute(0, nullptr); a; a = part.GetAttribute(0, a))
        sum += a->NameHash;
    gSink = sum;
}

// Works on the global tables the loaders have filled, so it has to run after loading and before
// the first unload.
void Exercise() {
    std::vector<int> types;
    for (int i = 0; i < NUM_CARTYPES; ++i) {
        types.push_back(static_cast<int>(CarTypeInfoArray[i].CarTypeNameHash));
        // The name and its terminator must fit in 16 bytes.
        Check(std::strlen(GetCarTypeName(CarTypeInfoArray[i].CarTypeNameHash)) < 16);
        // The three flags are the low bits of the index, so type 5 gets the first and third set,
        // and eight types cover every combination.
        gSink = CarInfo_GetResourceCost(CarTypeInfoArray[i].CarTypeNameHash, i & 1, i & 2, i & 4);
    }
    // One more type value besides the loaded ones, so the searches below run even when no car type
    // was loaded.
    types.push_back(1);
    // Goes through the packs' tables directly, which also reaches parts that no search by type and
    // slot returns.
    for (CarPartPack *pack : CarPartDB.CarPartPackList)
        for (uint32_t i = 0; i < pack->NumParts; ++i)
            Touch(pack->PartsTable.get()[i]);
    // Both -1 and CARSLOTID_NUM are included, so the lookups are also asked about the values at
    // the edges of the slot range.
    for (int type : types)
        for (int slot = -1; slot <= CARSLOTID_NUM; ++slot) {
            // Whatever the slot and type, the answer must be a row with at least 32 readable
            // entries.
            const uint32_t *t = GetTypesFromSlot(slot, type);
            gSink = t[0] + t[31];
            int n = 0;
            // At most 64 parts are followed per search, which bounds the time spent and ends a
            // walk that would come round in a circle.
            for (DBCarPart *p = CarPartDB.GetFirstCarPart("fuzz", type, slot, 0, -1); p && n < 64;
                 p = CarPartDB.GetNextCarPart("fuzz", p, type, slot, 0, -1), ++n) {
                Check(CarPartDB.FindPack(p) != nullptr);
                Check(CarPartDB.GetPartIndex(p) >= 0);
                Touch(*p);
            }
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(Quiet);
    const int n = static_cast<int>(size);
    // Empty input still gets a block of one byte, so there is always something to walk and free.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(128));
    if (size)
        std::memcpy(block, data, size);
    std::vector<bChunk *> chunks;
    bChunkWalker walk(block, n);
    while (bChunk *c = walk.Next()) {
        // The fixed loader table hands these loaders aligned headers only.
        if (!bChunkIsAligned(c, kChunkHeaderAlignment))
            continue;
        // Every aligned chunk is noted, even one that neither loader takes; it is later offered to
        // the unloaders in the same way.
        chunks.push_back(c);
        if (!LoaderCarInfo(c))
            LoaderFEPresetSkins(c);
    }
    // A name must end within 32 bytes and be found again by its hash. With equal names, finding
    // either skin is enough.
    for (PresetSkin *p : PresetSkinList)
        Check(std::strlen(p->PresetName) < 32 && FindFEPresetSkin(FEHashUpper(p->PresetName)) != nullptr);
    Exercise();
    // Unloading runs backwards through the load order, with the block still allocated.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        if (!UnloaderCarInfo(*it))
            UnloaderFEPresetSkins(*it);
    // The block is freed next and the globals outlive this call, so an entry left behind would
    // point into freed memory when the next input runs.
    Check(PresetSkinList.IsEmpty());
    Check(CarPartDB.NumPacks == 0 && MasterCarPartPack == nullptr && NUM_CARTYPES == 0);
    Check(DefaultSlotTypeNameTable == nullptr);
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    using CarInfoWriter::PartPack;
    ChunkWriter w;
    CarInfoWriter::AddCarTypeChunk(w, {CarInfoWriter::MakeCarType("vantor", CAR_USAGE_TYPE_RACING, "Racing"),
                                       CarInfoWriter::MakeCarType("kestrel", CAR_USAGE_TYPE_COP, "Cop")});
    std::vector<uint32_t> rows = CarInfoWriter::OwnTypeSlotRows();
    // A row holds kNumSlotTypeNames entries, so this sets the second entry of the front wheel slot
    // to WHEEL, the type name the wheel part below is filed under.
    rows[CARSLOTID_WHEEL_FRONT * kNumSlotTypeNames + 1] = bStringHash("WHEEL");
    // Makes the kestrel's hood slot name the vantor, under which the hood part below is filed. The
    // packs hold no part under the kestrel's own name.
    SlotTypeOverrideTable o{};
    o.CarTypeNameHash = bStringHash("kestrel");
    o.Slot = CARSLOTID_HOOD;
    o.TypeNames[0] = bStringHash("vantor");
    CarInfoWriter::AddSlotTypeChunk(w, rows, {o});
    PartPack p;
    const uint8_t v = p.AddTypeName(bStringHash("vantor"));
    const uint8_t wheel = p.AddTypeName(bStringHash("WHEEL"));
    uint32_t names[5][12];
    // Entries that are not set afterwards read 0xFFFFFFFF.
    std::memset(names, 0xFF, sizeof(names));
    names[0][0] = p.AddString("%s_A");
    // This table's first entry is the offset of a name pattern; the next table has the plain
    // number 1234 in the same place.
    const uint32_t templated = p.AddModelTable(names, true);
    names[0][0] = 1234;
    const uint32_t plain = p.AddModelTable(names);
    const uint32_t lods = p.AddString("ABCD"), base = p.AddString("KIT00"), hood = p.AddString("HOOD");
    // Paired names share one word, with the first offset in the low 16 bits: offsets 5 and 11
    // would give 0x000B0005. Both must therefore stay below 65536.
    p.AddPart(v, p.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                      CarInfoWriter::PartIdUpgradeGroup(CARPARTID_HOOD, 1, 0)},
                                     {bStringHash("PART_NAME_SELECTOR"), 0},
                                     {bStringHash("PART_NAME_OFFSETS"), base | (hood << 16)},
                                     {bStringHash("NAME_OFFSET"), hood},
                                     {bStringHash("LOD_NAME_PREFIX_SELECTOR"), 0},
                                     {bStringHash("MAX_LOD"), 3},
                                     {bStringHash("MORPHTARGET_NUM"), 2},
                                     {bStringHash("LOD_CHARACTERS_OFFSET"), lods},
                                     {bStringHash("LOD_BASE_NAME"), base | (hood << 16)}}));
    p.AddPart(v, p.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                      CarInfoWriter::PartIdUpgradeGroup(CARPARTID_BODY, 1, 0)},
                                     {bStringHash("MODEL_TABLE_OFFSET"), plain}}));
    p.AddPart(wheel, p.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                          CarInfoWriter::PartIdUpgradeGroup(CARPARTID_WHEEL, 2, 0)},
                                         {bStringHash("MODEL_TABLE_OFFSET"), templated}}));
    // Passes 0xFFFF where the parts above pass the result of AddAttributeList.
    p.AddPart(v, 0xFFFF);
    p.Write(w);
    // Works on a copy because p is written once more, unchanged, as a seed of its own below. Two
    // packs in one seed make the searches cross from one to the other.
    PartPack second = p;
    second.ClearParts();
    second.AddPart(v, 0);
    second.Write(w);
    add(w.Bytes().data(), w.Bytes().size());
    PresetSkin skins[2] = {};
    std::strcpy(skins[0].PresetName, "vantor_blue");
    std::strcpy(skins[1].PresetName, "kestrel_red");
    // Appended to the same writer, so the second seed is the whole first one followed by the
    // preset skins.
    w.AddChunk(kPresetSkinChunk, skins, sizeof(skins));
    add(w.Bytes().data(), w.Bytes().size());
    // A part pack alone, with no car types or slot rows loaded before it.
    ChunkWriter one;
    p.Write(one);
    add(one.Bytes().data(), one.Bytes().size());
    // A car as the disc compiles it: its own part, shared parts, the
    // presets' numbered paint parts and the preset chunks.
    std::vector<uint8_t> compiled;
    std::string error;
    if (CarInfoWriter::CompileCars({{"seedcar", "part BODY\nshared WHEEL_FRONT\nshared LICENSE_PLATE\n"
                                                "colour 1 2 3\ncolour 4 5 6\nbasepaint GLOSS\n"}},
                                   compiled, error))
        add(compiled.data(), compiled.size());
}

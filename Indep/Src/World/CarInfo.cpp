/*
 * Reads the car chunks in place: the type table, slot tables and part packs are reached through
 * global pointers into the chunks' own memory, and the lookups further down read through them.
 * LoaderCarInfo picks the loader by chunk ID, and a part pack has to pass CheckPack before
 * anything in it is written. An accepted pack joins CarPartDB and becomes the master, whose tables
 * the CarPart globals name. UnloaderCarInfo drops the pointers again, so a record or name got from
 * a lookup must not be kept past the unload.
 */
#include "World/CarInfo.hpp"

#include <cstring>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"

CarTypeInfo *CarTypeInfoArray = nullptr;
int NUM_CARTYPES = 0;
const uint32_t *DefaultSlotTypeNameTable = nullptr;
const SlotTypeOverrideTable *SlotTypeOverrides = nullptr;
int NumSlotTypeOverrides = 0;
const void *CarSlotAnimHookupTable = nullptr;
const void *CarSlotAnimHideOpenTable = nullptr;
const void *CarSlotAnimHideClosedTable = nullptr;

CarPartPack *MasterCarPartPack = nullptr;
const char *CarPartStringTable = nullptr;
uint32_t CarPartStringTableSize = 0;
CarPartModelTable *CarPartModelsTable = nullptr;
const uint32_t *CarPartTypeNameHashTable = nullptr;
uint32_t CarPartTypeNameHashTableSize = 0;
DBCarPart *CarPartPartsTable = nullptr;

const CarMemoryInfo CarMemoryInfoTable[5] = {
#define CAR_MEMORY_INFO_ROWS
#include "World/CarMemoryInfoTable.inc"
#undef CAR_MEMORY_INFO_ROWS
};
// Has one entry per record of CarTypeInfoArray, by position and not by type hash. Unlike the
// tables above it is allocated, by CarInfo_InitResourceCost.
uint32_t *CarInfoResourceCost = nullptr;

namespace {

constexpr uint32_t kTypeNameKey = 0xEBB03E66;
constexpr int kCarPartPaint = 100;

void Refuse(const bChunk *chunk, const char *what) {
    bReleasePrintf("LoaderCarInfo: chunk 0x%08X refused: %s\n", chunk->GetID(), what);
}

bool AlignedTo4(const void *p) {
    return (reinterpret_cast<uintptr_t>(p) & 3u) == 0;
}

// A refused table returns 1 just as an accepted one does, because the chunk was recognised; the
// table loaded before it stays in use.
int LoadCarTypes(bChunk *chunk) {
    char *data = chunk->GetAlignedData(16);
    const int size = chunk->GetAlignedSize(16);
    const int count = size / static_cast<int>(sizeof(CarTypeInfo));
    CarTypeInfo *records = reinterpret_cast<CarTypeInfo *>(data);
    // Names are handed out as strings.
    for (int i = 0; i < count; ++i)
        if (!std::memchr(records[i].CarTypeName, 0, sizeof(records[i].CarTypeName)) ||
            !std::memchr(records[i].BaseModelName, 0, sizeof(records[i].BaseModelName))) {
            Refuse(chunk, "car-type name not terminated");
            return 1;
        }
    CarTypeInfoArray = records;
    NUM_CARTYPES = count;
    if (PrintChunkLoading)
        bPrintf("LoaderCarInfo: %d car type(s)\n", count);
    if (NUM_CARTYPES == 0)
        CarTypeInfoArray = nullptr;
    return 1;
}

int LoadSlotTypes(bChunk *chunk) {
    const int size = chunk->GetSize();
    if (size < kDefaultSlotTypeTableBytes || !AlignedTo4(chunk->GetData())) {
        Refuse(chunk, "slot-type table shorter than its 165 rows");
        return 1;
    }
    DefaultSlotTypeNameTable = reinterpret_cast<const uint32_t *>(chunk->GetData());
    // Whatever follows the default table counts as overrides, in whole records only. With none,
    // SlotTypeOverrides still points past the default table, so readers must go by the count.
    NumSlotTypeOverrides =
        (size - kDefaultSlotTypeTableBytes) / static_cast<int>(sizeof(SlotTypeOverrideTable));
    SlotTypeOverrides =
        reinterpret_cast<const SlotTypeOverrideTable *>(chunk->GetData() + kDefaultSlotTypeTableBytes);
    if (PrintChunkLoading)
        bPrintf("LoaderCarInfo: slot-type table with %d override(s)\n", NumSlotTypeOverrides);
    return 1;
}

// The pack's sub-chunk payloads, each right after the previous one.
struct PackParts {
    // By index: 0 pack header, 1 strings, 2 attribute lists, 3 attributes, 4 model tables, 5
    // type-name hashes, 6 parts. CheckPack and LoadPartPack both rely on this order.
    bChunk *Sub[7];
};

bool FindSubChunks(bChunk *chunk, PackParts &parts) {
    bChunkWalker walk(chunk->GetData(), chunk->GetSize());
    for (bChunk *&sub : parts.Sub) {
        sub = walk.Next();
        // Records are read in place: a sub-chunk off a 4-byte boundary is refused.
        if (!sub || !AlignedTo4(sub))
            return false;
    }
    return true;
}

// Returns null for a good pack, or the reason for refusing it, and writes nothing to the pack. It
// has to run before LoadPartPack converts the templated names, because the checks on them expect
// string positions and not addresses.
const char *CheckPack(const CarPartPack &pack, const PackParts &p) {
    const uint32_t sizes[7] = {
        static_cast<uint32_t>(p.Sub[0]->GetSize()), static_cast<uint32_t>(p.Sub[1]->GetSize()),
        static_cast<uint32_t>(p.Sub[2]->GetSize()), static_cast<uint32_t>(p.Sub[3]->GetSize()),
        static_cast<uint32_t>(p.Sub[4]->GetSize()), static_cast<uint32_t>(p.Sub[5]->GetSize()),
        static_cast<uint32_t>(p.Sub[6]->GetSize())};
    if (sizes[0] < sizeof(CarPartPack))
        return "pack header shorter than 64 bytes";
    // Dividing the size instead of multiplying the count keeps a huge count from wrapping round to
    // a small number of bytes.
    if (pack.NumAttributes > sizes[3] / sizeof(CarPartAttribute))
        return "attribute count past its sub-chunk";
    if (pack.NumModelTables > sizes[4] / sizeof(CarPartModelTable))
        return "model-table count past its sub-chunk";
    if (pack.NumTypeNames > sizes[5] / 4 || pack.NumTypeNames > 255)
        return "type-name count past its sub-chunk";
    if (pack.NumParts > sizes[6] / sizeof(DBCarPart))
        return "part count past its sub-chunk";
    // With a zero as the last byte, a string starting anywhere in the table also ends inside it.
    // An empty table is allowed, but then any real string position is refused below.
    if (sizes[1] > 0 && p.Sub[1]->GetData()[sizes[1] - 1] != 0)
        return "string table not terminated";
    // Attribute lists: each one inside the table, each index a record.
    const uint8_t *lists = reinterpret_cast<const uint8_t *>(p.Sub[2]->GetData());
    const uint32_t listBytes = sizes[2];
    // Marks the 16-bit words at which a list starts. A list is a count followed by that many
    // indices, so the words 2 5 9 1 3 hold lists at words 0 and 3; a part with offset 3 passes and
    // one with offset 1, inside the first list, is refused.
    std::vector<bool> listStart(listBytes / 2 + 1, false);
    uint32_t numLists = 0;
    // Holds, for each attribute, the number (from 1) of the last list that named it, so nothing
    // needs clearing between lists. An attribute of list 1 may appear again in list 2, where its
    // entry is still 1, but not twice in list 2.
    std::vector<uint32_t> seenIn(pack.NumAttributes, 0);
    for (uint32_t at = 0; at + 2 <= listBytes;) {
        int16_t n;
        std::memcpy(&n, lists + at, 2);
        if (n < 0 || at + 2 + 2u * static_cast<uint32_t>(n) > listBytes)
            return "attribute list past its sub-chunk";
        listStart[at / 2] = true;
        for (int i = 0; i < n; ++i) {
            int16_t index;
            std::memcpy(&index, lists + at + 2 + 2 * i, 2);
            if (index < 0 || static_cast<uint32_t>(index) >= pack.NumAttributes)
                return "attribute index outside the attribute table";
            // A walk resumes after the first place of the attribute it was
            // given: one named twice would be found again and again.
            if (seenIn[static_cast<uint32_t>(index)] == numLists + 1)
                return "attribute named twice in one list";
            seenIn[static_cast<uint32_t>(index)] = numLists + 1;
        }
        at += 2 + 2u * static_cast<uint32_t>(n);
        ++numLists;
    }
    (void)numLists;
    const CarPartAttribute *attributes = reinterpret_cast<const CarPartAttribute *>(p.Sub[3]->GetData());
    static const uint32_t stringKeys[] = {bStringHash("NAME_OFFSET"), bStringHash("LOD_CHARACTERS_OFFSET")};
    static const uint32_t pairKeys[] = {bStringHash("PART_NAME_OFFSETS"), bStringHash("LOD_BASE_NAME")};
    static const uint32_t modelKey = bStringHash("MODEL_TABLE_OFFSET");
    // String positions count steps of 4 bytes, and a part step at the end still counts: a 10-byte
    // table has 3 positions, at bytes 0, 4 and 8.
    const uint32_t stringUnits = sizes[1] / 4 + (sizes[1] % 4 ? 1 : 0);
    for (uint32_t i = 0; i < pack.NumAttributes; ++i) {
        const CarPartAttribute &a = attributes[i];
        for (uint32_t key : stringKeys)
            if (a.NameHash == key && a.Params.uParam >= stringUnits)
                return "string position outside the string table";
        for (uint32_t key : pairKeys)
            if (a.NameHash == key) {
                // Two positions share one parameter, and 0xFFFF stands for none: 0xFFFF0004 names
                // the string at byte 16 and has no second one.
                const uint32_t lo = a.Params.uParam & 0xFFFF, hi = a.Params.uParam >> 16;
                if ((lo != 0xFFFF && lo >= stringUnits) || (hi != 0xFFFF && hi >= stringUnits))
                    return "string position outside the string table";
            }
        // A negative number passes the check and means no model table.
        if (a.NameHash == modelKey && a.Params.iParam >= 0 &&
            static_cast<uint32_t>(a.Params.iParam) >= pack.NumModelTables)
            return "model-table number outside the model tables";
    }
    const CarPartModelTable *models = reinterpret_cast<const CarPartModelTable *>(p.Sub[4]->GetData());
    for (uint32_t m = 0; m < pack.NumModelTables; ++m) {
        // Only templated tables hold string positions; the entries of the others are neither
        // checked here nor changed by loading.
        if (!models[m].TemplatedNameHashes)
            continue;
        for (uint32_t e : reinterpret_cast<const uint32_t(&)[60]>(models[m].ModelNames))
            if (e != 0xFFFFFFFFu && e >= stringUnits)
                return "string position outside the string table";
    }
    const DBCarPart *parts = reinterpret_cast<const DBCarPart *>(p.Sub[6]->GetData());
    for (uint32_t i = 0; i < pack.NumParts; ++i) {
        const DBCarPart &part = parts[i];
        if (part.CarTypeNameHashIndex >= pack.NumTypeNames)
            return "type-name index outside the type-name table";
        // Equal neighbours are allowed: type indices 0, 0, 2 pass, while 0, 2, 1 are refused.
        if (i > 0 && part.CarTypeNameHashIndex < parts[i - 1].CarTypeNameHashIndex)
            return "parts not sorted by type";
        if (part.AttributeTableOffset != 0xFFFF &&
            (part.AttributeTableOffset >= listStart.size() || !listStart[part.AttributeTableOffset]))
            return "attribute-list position outside the attribute lists";
    }
    return nullptr;
}

void SetMasterGlobals(CarPartPack *pack) {
    MasterCarPartPack = pack;
    CarPartStringTable = pack ? pack->StringTable.get() : nullptr;
    CarPartStringTableSize = pack ? pack->StringTableSize : 0;
    CarPartModelsTable = pack ? pack->ModelTable.get() : nullptr;
    CarPartTypeNameHashTable = pack ? pack->TypeNameTable.get() : nullptr;
    CarPartTypeNameHashTableSize = pack ? pack->NumTypeNames : 0;
    CarPartPartsTable = pack ? pack->PartsTable.get() : nullptr;
}

void CountPaintParts(const CarPartPack &pack) {
    static const char *const kKinds[NUM_PAINT_PART_KINDS] = {"GLOSS", "METAL", "PEARL",
                                                             "VINYL", "RIM",   "CALIPER"};
    DBCarPart *parts = pack.PartsTable.get();
    for (uint32_t i = 0; i < pack.NumParts; ++i) {
        const DBCarPart &part = parts[i];
        if (part.GetPartID() != kCarPartPaint)
            continue;
        const uint32_t kind = part.GetAppliedAttributeUParam(kTypeNameKey, 0);
        // Upgrade levels up to 1 count in column 0, level 2 in column 1, and 3 or more in column
        // 2, so the index cannot leave the range 0 to 2.
        int level = part.GetUpgradeLevel() - 1;
        level = level < 0 ? 0 : level > 2 ? 2 : level;
        for (int k = 0; k < NUM_PAINT_PART_KINDS; ++k)
            if (kind == bStringHash(kKinds[k]))
                CarPartDB.PaintParts[k][level].NumParts += 1;
    }
}

// StartIndex is the number of parts in the packs before this one: packs of 100 and 40 parts start
// at 0 and 100.
void RenumberPacks() {
    int start = 0;
    for (CarPartPack *p : CarPartDB.CarPartPackList) {
        p->StartIndex = start;
        start += static_cast<int>(p->NumParts);
    }
}

int LoadPartPack(bChunk *chunk) {
    PackParts p;
    if (!FindSubChunks(chunk, p)) {
        Refuse(chunk, "part pack without its seven sub-chunks");
        return 1;
    }
    CarPartPack *pack = reinterpret_cast<CarPartPack *>(p.Sub[0]->GetData());
    if (static_cast<uint32_t>(p.Sub[0]->GetSize()) < sizeof(CarPartPack)) {
        Refuse(chunk, "pack header shorter than 64 bytes");
        return 1;
    }
    if (const char *bad = CheckPack(*pack, p)) {
        Refuse(chunk, bad);
        return 1;
    }
    // From here on the header inside the chunk is written to and serves as the live pack, so the
    // chunk must stay where it is until UnloadPartPack has run.
    pack->StringTable.set(p.Sub[1]->GetData());
    pack->StringTableSize = static_cast<uint32_t>(p.Sub[1]->GetSize());
    pack->AttributeTableTable.set(reinterpret_cast<const int16_t *>(p.Sub[2]->GetData()));
    // Despite the name, this is the size of the attribute lists in bytes, not a number of lists.
    pack->NumAttributeTables = static_cast<uint32_t>(p.Sub[2]->GetSize());
    pack->AttributesTable.set(reinterpret_cast<const CarPartAttribute *>(p.Sub[3]->GetData()));
    pack->ModelTable.set(reinterpret_cast<CarPartModelTable *>(p.Sub[4]->GetData()));
    pack->TypeNameTable.set(reinterpret_cast<const uint32_t *>(p.Sub[5]->GetData()));
    pack->PartsTable.set(reinterpret_cast<DBCarPart *>(p.Sub[6]->GetData()));
    // The links were read in with the rest of the header, so they are cleared before the list sets
    // its own.
    pack->Next.Offset = pack->Prev.Offset = 0;
    SetMasterGlobals(pack);

    CarPartDB.CarPartPackList.AddTail(pack);
    CarPartDB.NumPacks += 1;
    CarPartDB.NumParts += static_cast<int>(pack->NumParts);
    CarPartDB.NumBytes += chunk->GetSize();
    RenumberPacks();

    // Templated model names become the strings' addresses.
    CarPartModelTable *models = pack->ModelTable.get();
    for (uint32_t m = 0; m < pack->NumModelTables; ++m) {
        if (!models[m].TemplatedNameHashes)
            continue;
        // Position 3 becomes the arena offset of the string table plus 12. The value 0xFFFFFFFF
        // marks an empty entry and is kept as it is, both here and on unload.
        for (uint32_t &e : reinterpret_cast<uint32_t(&)[60]>(models[m].ModelNames))
            if (e != 0xFFFFFFFFu)
                e = bArenaOffset(pack->StringTable.get() + 4 * e);
    }
    CountPaintParts(*pack);
    if (PrintChunkLoading)
        bPrintf("LoaderCarInfo: part pack of %u part(s), %u attribute(s), %u model table(s)\n",
                pack->NumParts, pack->NumAttributes, pack->NumModelTables);
    return 1;
}

int UnloadPartPack(bChunk *chunk) {
    bChunkWalker walk(chunk->GetData(), chunk->GetSize());
    bChunk *header = walk.Next();
    if (!header || !AlignedTo4(header))
        return 1;
    CarPartPack *pack = reinterpret_cast<CarPartPack *>(header->GetData());
    if (!CarPartDB.CarPartPackList.IsInList(pack))
        return 1; // refused when it loaded
    // Templated names go back to string positions, so that the chunk loads
    // again after it is moved.
    CarPartModelTable *models = pack->ModelTable.get();
    const uint32_t strings = bArenaOffset(pack->StringTable.get());
    for (uint32_t m = 0; m < pack->NumModelTables; ++m) {
        if (!models[m].TemplatedNameHashes)
            continue;
        // Reverses the step made at load: the table's offset plus 12 gives position 3 again. This
        // needs pack->StringTable to be the same as when the names were converted.
        for (uint32_t &e : reinterpret_cast<uint32_t(&)[60]>(models[m].ModelNames))
            if (e != 0xFFFFFFFFu)
                e = (e - strings) / 4;
    }
    // The master's tables fall back to the pack loaded before it.
    if (pack == MasterCarPartPack) {
        // The neighbour is looked up before Remove, while the pack is still linked. If there is
        // none before it, the last other pack in the list takes over, and if the list holds no
        // other, the globals are cleared.
        CarPartPack *previous = pack->GetPrev();
        if (!previous)
            for (CarPartPack *p : CarPartDB.CarPartPackList)
                if (p != pack)
                    previous = p;
        SetMasterGlobals(previous);
    }
    CarPartDB.CarPartPackList.Remove(pack);
    CarPartDB.NumPacks -= 1;
    CarPartDB.NumParts -= static_cast<int>(pack->NumParts);
    CarPartDB.NumBytes -= chunk->GetSize();
    return 1;
}

} // namespace

// Returns 1 for a chunk ID handled here, even when the contents were refused, and 0 for any other
// ID.
int LoaderCarInfo(bChunk *chunk) {
    switch (chunk->GetID()) {
    case kCarTypeInfoChunk:
        return LoadCarTypes(chunk);
    case kSlotTypeTableChunk:
        return LoadSlotTypes(chunk);
    case kSlotAnimHookupChunk:
        CarSlotAnimHookupTable = chunk->GetData();
        return 1;
    case kSlotAnimHideChunk:
        if (chunk->GetSize() < 256) {
            Refuse(chunk, "slot animation hide tables shorter than 256 bytes");
            return 1;
        }
        CarSlotAnimHideOpenTable = chunk->GetData();
        // The open table takes the first 128 bytes and the closed one the next 128, hence the
        // minimum of 256.
        CarSlotAnimHideClosedTable = chunk->GetData() + 128;
        return 1;
    case kCarPartPackChunk:
        return LoadPartPack(chunk);
    default:
        return 0;
    }
}

int UnloaderCarInfo(bChunk *chunk) {
    switch (chunk->GetID()) {
    case kCarTypeInfoChunk:
        CarTypeInfoArray = nullptr;
        NUM_CARTYPES = 0;
        return 1;
    case kCarPartPackChunk:
        return UnloadPartPack(chunk);
    default:
        // These stay declined on unload, but their tables must not outlive
        // the chunk memory they point into.
        if (DefaultSlotTypeNameTable == reinterpret_cast<const uint32_t *>(chunk->GetData())) {
            DefaultSlotTypeNameTable = nullptr;
            SlotTypeOverrides = nullptr;
            NumSlotTypeOverrides = 0;
        }
        if (CarSlotAnimHookupTable == chunk->GetData())
            CarSlotAnimHookupTable = nullptr;
        // Both hide tables lie in the same chunk, so matching the open one is enough to drop the
        // pair.
        if (CarSlotAnimHideOpenTable == chunk->GetData())
            CarSlotAnimHideOpenTable = CarSlotAnimHideClosedTable = nullptr;
        return 0;
    }
}

// If two records share a hash the first one wins. With no table loaded the count is 0, so the null
// array is not touched.
CarTypeInfo *GetCarTypeInfoFromHash(uint32_t hash) {
    for (int i = 0; i < NUM_CARTYPES; ++i)
        if (CarTypeInfoArray[i].CarTypeNameHash == hash)
            return &CarTypeInfoArray[i];
    return nullptr;
}

// A CarType is itself the hash of the type's name, not a position in CarTypeInfoArray.
CarTypeInfo *GetCarTypeInfo(CarType type) {
    return GetCarTypeInfoFromHash(type);
}

const char *GetCarTypeNameFromHash(uint32_t hash) {
    const CarTypeInfo *info = GetCarTypeInfoFromHash(hash);
    return info ? info->CarTypeName : nullptr;
}

const char *GetCarTypeName(CarType type) {
    return GetCarTypeNameFromHash(type);
}

bool ValidCarType(CarType type) {
    return GetCarTypeInfo(type) != nullptr;
}

void CarInfo_InitResourceCost() {
    // Made once for the types loaded; a later, longer table gets a new one
    // rather than being written past the old.
    static int sCostEntries = 0;
    if (CarInfoResourceCost && NUM_CARTYPES > sCostEntries) {
        bFree(CarInfoResourceCost);
        CarInfoResourceCost = nullptr;
    }
    if (!CarInfoResourceCost && NUM_CARTYPES > 0) {
        CarInfoResourceCost = static_cast<uint32_t *>(bMalloc(NUM_CARTYPES * 4, 0));
        sCostEntries = CarInfoResourceCost ? NUM_CARTYPES : 0;
    }
    if (!CarInfoResourceCost)
        return;
    // Costs belong to the positions of the types loaded at this moment, so they must be worked out
    // again after another type table is loaded. A buffer left from a longer table is reused as it
    // is.
    std::memset(CarInfoResourceCost, 0, static_cast<size_t>(NUM_CARTYPES) * 4);
    for (int i = 0; i < NUM_CARTYPES; ++i) {
        // LoadCarTypes does not check this field for a terminator, so the name is copied into a
        // buffer one zero byte longer than the field.
        char name[sizeof(CarTypeInfoArray[i].GeometryFilename) + 1] = {};
        std::memcpy(name, CarTypeInfoArray[i].GeometryFilename, sizeof(CarTypeInfoArray[i].GeometryFilename));
        if (name[0]) {
            const int bytes = bFileSize(name);
            CarInfoResourceCost[i] = bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
        }
    }
}

// The answer is a budget from CarMemoryInfoTable, not the file sizes in CarInfoResourceCost. A
// player's car uses the Player or SplitScreen row whatever its type; isLite counts only for other
// cars, and without it the type's own memory class is used. Sizes are in units of 1024 bytes, so
// 2048 gives 2097152. An unknown type or a class without a row costs 0.
uint32_t CarInfo_GetResourceCost(CarType type, bool isPlayer, bool isSplitScreen, bool isLite) {
    const CarTypeInfo *info = GetCarTypeInfo(type);
    if (!info)
        return 0;
    uint32_t wanted = info->CarMemTypeHash;
    if (isPlayer)
        wanted = bStringHash(isSplitScreen ? "SplitScreen" : "Player");
    else if (isLite)
        wanted = bStringHash("RacingLite");
    for (const CarMemoryInfo &row : CarMemoryInfoTable)
        if (bStringHash(row.CarMemType) == wanted)
            return static_cast<uint32_t>(row.Sizes[0]) * 1024u;
    return 0;
}

int CarInfo_GetResourcePool(bool) {
    return TheCarLoader.MemoryPoolSize;
}

// A missing collection and a missing attribute both count as not skinned; otherwise any value but
// 0 in the attribute's first byte means skinned.
bool ECar_IsSkinned(uint32_t ecarCollectionKey) {
    const Attrib::Collection *ecar = Attrib::FindCollection(Attrib::StringToKey("ecar"), ecarCollectionKey);
    if (!ecar)
        return false;
    const Attrib::Instance instance(ecar, 0);
    const void *skinned = instance.GetAttributePointer(0xD9102C65u, 0);
    return skinned && *static_cast<const uint8_t *>(skinned) != 0;
}

// The ecar collection is found by the key of the type's name in lower case, so capitals in
// CarTypeName make no difference.
bool CarInfo_IsSkinned(CarType type) {
    const CarTypeInfo *info = GetCarTypeInfo(type);
    if (!info)
        return false;
    char name[sizeof(info->CarTypeName) + 1] = {};
    std::memcpy(name, info->CarTypeName, sizeof(info->CarTypeName));
    return ECar_IsSkinned(Attrib::StringToLowerCaseKey(name));
}

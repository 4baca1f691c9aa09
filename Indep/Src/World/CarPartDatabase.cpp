/*
 * Looks up car parts in two sources and joins them in a DBCarPart handle: pack records, which
 * carry names, part ids and model data, and the attribute collections that list what a car offers
 * per slot. The usual path goes from car type to its car_parts collection, to a slot entry, to one
 * part's collection, whose text fields build a name hash that the pack search then matches. Pack
 * attributes and strings are read through the global master pack tables, so a part yields defaults
 * until those are loaded. Searches write into the pack records they return, so callers copy a
 * record before changing it.
 */
#include "World/CarPartDatabase.hpp"

#include <cstdio>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarSlotID.hpp"

CarPartDatabase CarPartDB;

namespace {

// The attribute key read for selector 1, both when a part name is built and when a model name is
// built.
constexpr uint32_t kTypeNameKey = 0xEBB03E66;

// The master pack's attribute list at a position (16-bit units), checked
// against the table: a part of another pack may name any position.
const int16_t *AttributeList(uint16_t offset, int16_t &count) {
    const CarPartPack *master = MasterCarPartPack;
    count = 0;
    // Position 0xFFFF marks a part without attributes; it gives the same null as a missing master
    // pack, so callers fall back to their defaults.
    if (offset == 0xFFFF || !master)
        return nullptr;
    const int16_t *table = master->AttributeTableTable.get();
    // Halving turns the stored size into 16-bit units, the same units as the offset.
    const uint32_t units = master->NumAttributeTables / 2;
    if (!table || offset + 1u > units)
        return nullptr;
    // A list is its length followed by that many attribute indexes. With offset 10 and a length of
    // 3, the indexes sit at 11 to 13, so the table needs at least 14 units. A negative length is
    // refused before the cast, which would make it a huge count.
    const int16_t n = table[offset];
    if (n < 0 || offset + 1u + static_cast<uint32_t>(n) > units)
        return nullptr;
    count = n;
    return table + offset + 1;
}

const CarPartAttribute *AttributeAt(int16_t index) {
    const CarPartPack *master = MasterCarPartPack;
    if (!master || index < 0 || static_cast<uint32_t>(index) >= master->NumAttributes)
        return nullptr;
    return master->AttributesTable.get() + index;
}

// A string of the master pack at a position in 4-byte units; null outside it.
const char *StringAt(uint32_t position) {
    // The product is taken in 64 bits because a position of 0x40000000 times 4 would wrap to 0 in
    // 32 bits and pass the check.
    if (!CarPartStringTable || static_cast<uint64_t>(position) * 4 >= CarPartStringTableSize)
        return nullptr;
    return CarPartStringTable + 4 * position;
}

} // namespace

// The part's list holds indexes into the master attribute table. To continue after prev, the list
// is searched for the entry with prev's address, so prev must be a pointer this method returned
// for the same list, not a copy of the attribute. Passing the last result back in walks all
// matches of a key.
const CarPartAttribute *DBCarPart::GetAttribute(uint32_t key, const CarPartAttribute *prev) const {
    int16_t n;
    const int16_t *list = AttributeList(AttributeTableOffset, n);
    if (!list)
        return nullptr;
    int start = 0;
    if (prev) {
        // -1 means prev was not found. The search then ends instead of starting over, which would
        // make a caller's loop run forever.
        start = -1;
        for (int i = 0; i < n; ++i)
            if (AttributeAt(list[i]) == prev) {
                start = i + 1;
                break;
            }
        if (start < 0)
            return nullptr;
    }
    for (int i = start; i < n; ++i) {
        // An index outside the attribute table gives null and is skipped, so one bad entry does
        // not hide those after it.
        const CarPartAttribute *a = AttributeAt(list[i]);
        if (a && (key == 0 || a->NameHash == key))
            return a;
    }
    return nullptr;
}

int DBCarPart::GetAppliedAttributeIParam(uint32_t key, int def) const {
    const CarPartAttribute *a = GetAttribute(key, nullptr);
    return a ? a->Params.iParam : def;
}

uint32_t DBCarPart::GetAppliedAttributeUParam(uint32_t key, uint32_t def) const {
    const CarPartAttribute *a = GetAttribute(key, nullptr);
    return a ? a->Params.uParam : def;
}

float DBCarPart::GetAppliedAttributeFParam(uint32_t key, float def) const {
    const CarPartAttribute *a = GetAttribute(key, nullptr);
    return a ? a->Params.fParam : def;
}

const char *DBCarPart::GetAppliedAttributeString(uint32_t key, const char *def) const {
    const CarPartAttribute *a = GetAttribute(key, nullptr);
    if (!a)
        return def;
    // The attribute's value is a position in the string table in 4-byte units, not a pointer or a
    // byte offset.
    const char *s = StringAt(a->Params.uParam);
    return s ? s : def;
}

const char *DBCarPart::GetName() const {
    static const uint32_t key = bStringHash("NAME_OFFSET");
    return GetAppliedAttributeString(key, nullptr);
}

uint32_t DBCarPart::GetCarTypeNameHash() const {
    // A bad index gives 0. GetCarPart skips type 0, so a record like this can match no search.
    if (!CarPartTypeNameHashTable || CarTypeNameHashIndex >= CarPartTypeNameHashTableSize)
        return 0;
    return CarPartTypeNameHashTable[CarTypeNameHashIndex];
}

// The flag is stored per kit, so the key depends on the handle's kitNum and is hashed on each
// call: kit 3 asks for KITNOTPAINT03. The kit must be set in the handle before this is called. The
// longest result, with a five-digit kit, fits the buffer.
bool DBCarPart::IsNotPaintable() const {
    char name[32];
    std::snprintf(name, sizeof(name), "KITNOTPAINT%02d", static_cast<int>(kitNum));
    return GetAppliedAttributeIParam(bStringHash(name), 0) > 0;
}

// One attribute packs three values: the group in bits 0 to 4, the upgrade level in bits 5 to 7 and
// the part id in bits 8 to 23. For 0x00012345 the id is 0x0123, the level 2 and the group 5.
// Without the attribute all three are 0.
int16_t DBCarPart::GetPartID() const {
    static const uint32_t key = bStringHash("PARTID_UPGRADE_GROUP");
    const uint32_t v = GetAppliedAttributeUParam(key, 0);
    return static_cast<int16_t>((v >> 8) & 0xFFFF);
}

int8_t DBCarPart::GetUpgradeLevel() const {
    static const uint32_t key = bStringHash("PARTID_UPGRADE_GROUP");
    return static_cast<int8_t>((GetAppliedAttributeUParam(key, 0) >> 5) & 7);
}

int8_t DBCarPart::GetGroupNumber() const {
    static const uint32_t key = bStringHash("PARTID_UPGRADE_GROUP");
    return static_cast<int8_t>(GetAppliedAttributeUParam(key, 0) & 31);
}

// Without a selector the stored base hash is the whole name. Otherwise the selector picks a
// starting hash, and up to two strings are hashed on top of it, each after an underscore. The
// result must equal the hash PartNameHash makes of the full text, as GetCarPart compares the two.
uint32_t DBCarPart::GetPartNameHash() const {
    static const uint32_t selKey = bStringHash("PART_NAME_SELECTOR");
    static const uint32_t baseKey = bStringHash("PART_NAME_BASE_HASH");
    static const uint32_t offsKey = bStringHash("PART_NAME_OFFSETS");
    const int sel = GetAppliedAttributeIParam(selKey, -1);
    const uint32_t base = GetAppliedAttributeUParam(baseKey, 0xFFFFFFFFu);
    if (sel == -1)
        return base;
    const uint32_t offs = GetAppliedAttributeUParam(offsKey, 0xFFFFFFFFu);
    uint32_t seed;
    switch (sel) {
    case 0:
        seed = GetCarTypeNameHash();
        break;
    case 1:
        seed = GetAppliedAttributeUParam(kTypeNameKey, 0);
        break;
    case 2:
        seed = base;
        break;
    default:
        seed = 0xFFFFFFFFu;
        break;
    }
    // The two string positions share one value. 0x00200010 gives position 0x10 first, at byte
    // 0x40, and then position 0x20, at byte 0x80. A high half of 0xFFFF means there is no second
    // string.
    const uint32_t lo = offs & 0xFFFF, hi = offs >> 16;
    // The earlier hash is passed as the seed of the next one, first for the underscore and then
    // for the string. Swapping the calls or dropping the underscore gives a different hash, and no
    // pack search would match it.
    if (const char *name0 = StringAt(lo))
        seed = bStringHash(name0, bStringHash("_", seed));
    if (hi != 0xFFFF)
        if (const char *name1 = StringAt(hi))
            seed = bStringHash(name1, bStringHash("_", seed));
    return seed;
}

uint32_t DBCarPart::GetModelNameHash(int model_num, int lod, int morph) const {
    return VepkinGetModelNameHash2(this, model_num, lod, morph);
}

uint32_t CarPartModelTable::GetModelNameHash(uint32_t, int model_num, int lod, int morph) const {
    // One model wide, five levels, twelve morphs: anything else has no name.
    if (model_num != 0 || lod < 0 || lod >= 5 || morph < 0 || morph >= 12 || TemplatedNameHashes)
        return 0;
    const uint32_t e = ModelNames[0][lod][morph];
    // All bits set marks an empty entry; it becomes 0, the value that means no name throughout the
    // model name functions.
    return e == 0xFFFFFFFFu ? 0 : e;
}

char GetCarPartLODChar(int lod) {
    return lod >= 0 && lod <= 4 ? static_cast<char>('A' + lod) : '?';
}

// A part with a model table gets its hash straight from there. Any other part has its name put
// together: a starting hash chosen by the selector, then a suffix of one or two strings, the morph
// and the character of the detail level. 0 means there is no such model, and failures on either
// path end there.
uint32_t VepkinGetModelNameHash2(const DBCarPart *part, int model_num, int lod, int morph) {
    static const uint32_t tableKey = bStringHash("MODEL_TABLE_OFFSET");
    static const uint32_t selKey = bStringHash("LOD_NAME_PREFIX_SELECTOR");
    static const uint32_t prefixKey = bStringHash("LOD_NAME_PREFIX_NAMEHASH");
    static const uint32_t maxKey = bStringHash("MAX_LOD");
    static const uint32_t morphKey = bStringHash("MORPHTARGET_NUM");
    static const uint32_t charsKey = bStringHash("LOD_CHARACTERS_OFFSET");
    static const uint32_t baseKey = bStringHash("LOD_BASE_NAME");
    if (!part || lod < 0)
        return 0;
    const int table = part->GetAppliedAttributeIParam(tableKey, -1);
    // Once a part names a table, that table decides alone; an empty entry or a bad table number
    // gives 0 and does not fall through to the built name.
    if (table >= 0) {
        const CarPartPack *master = MasterCarPartPack;
        if (!master || static_cast<uint32_t>(table) >= master->NumModelTables)
            return 0;
        return master->ModelTable.get()[table].GetModelNameHash(0, model_num, lod, morph);
    }
    uint32_t seed;
    switch (part->GetAppliedAttributeIParam(selKey, -1)) {
    case 0:
        seed = part->GetCarTypeNameHash();
        break;
    case 1:
        seed = part->GetAppliedAttributeUParam(kTypeNameKey, 0);
        break;
    case 2:
        seed = part->GetAppliedAttributeUParam(prefixKey, 0);
        break;
    default:
        seed = 0xFFFFFFFFu;
        break;
    }
    // The maximum is inclusive: with 2, levels 0 to 2 have names. A part without the attribute has
    // none.
    const int maxLod = part->GetAppliedAttributeIParam(maxKey, -1);
    if (maxLod < 0 || maxLod < lod)
        return 0;
    // A part without morph targets has names for morph 0 alone. The stored number is tested just
    // against zero and does not bound the morph.
    if (part->GetAppliedAttributeIParam(morphKey, 0) == 0 && morph > 0)
        return 0;
    const char *lodChars = part->GetAppliedAttributeString(charsKey, nullptr);
    // A level past the string has no character: no name.
    if (!lodChars || static_cast<int>(strnlen(lodChars, static_cast<size_t>(lod) + 1)) <= lod)
        return 0;
    const uint32_t names = part->GetAppliedAttributeUParam(baseKey, 0xFFFFFFFFu);
    const char *name0 = StringAt(names & 0xFFFF);
    const char *name1 = (names >> 16) != 0xFFFF ? StringAt(names >> 16) : nullptr;
    if (!name0)
        name0 = "";
    char suffix[256];
    // With the level string "ABC", level 1 gives B. For the string HOOD and morph 2 the suffix is
    // "_HOOD_T1_B": morph 0 is the plain model without a T part, so morph 1 is written as T0.
    const char c = lodChars[lod];
    if (morph > 0 && name1)
        std::snprintf(suffix, sizeof(suffix), "_%s_%s_T%d_%c", name0, name1, morph - 1, c);
    else if (morph > 0)
        std::snprintf(suffix, sizeof(suffix), "_%s_T%d_%c", name0, morph - 1, c);
    else if (name1)
        std::snprintf(suffix, sizeof(suffix), "_%s_%s_%c", name0, name1, c);
    else
        std::snprintf(suffix, sizeof(suffix), "_%s_%c", name0, c);
    return bStringHash(suffix, seed);
}

int ConvertVinylGroupNumberToVinylType(int n) {
    switch (n) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
    case 13:
        return 1;
    case 15:
        return 4;
    case 16:
    case 18:
        return 3;
    case 17:
        return 2;
    default:
        return 0;
    }
}

// 255 means not found, and the loop stops before index 255 so that no real entry can return it.
uint8_t MapCarTypeNameHashToIndex(uint32_t hash) {
    for (uint32_t i = 0; i < CarPartTypeNameHashTableSize && i < 255; ++i)
        if (CarPartTypeNameHashTable[i] == hash)
            return static_cast<uint8_t>(i);
    return 255;
}

// Gives the type names to search, in order, for a slot of a car. A matching override is returned
// straight from its table, without the replacement done for default rows. Unused entries are 0 and
// are skipped by GetCarPart.
const uint32_t *GetTypesFromSlot(int slot, int car_type) {
    // One shared buffer: callers use it before the next call.
    static uint32_t sTypes[kNumSlotTypeNames];
    const CarTypeInfo *info = GetCarTypeInfo(static_cast<CarType>(car_type));
    // When the car type has no info the value itself is taken as a type hash. PartNameHash depends
    // on this: for universal and paint parts it passes a hash in place of a car type.
    const uint32_t t = info ? bStringHash(info->CarTypeName) : static_cast<uint32_t>(car_type);
    for (int i = 0; i < NumSlotTypeOverrides; ++i)
        if (SlotTypeOverrides[i].CarTypeNameHash == t &&
            SlotTypeOverrides[i].Slot == static_cast<uint32_t>(slot))
            return SlotTypeOverrides[i].TypeNames;
    std::memset(sTypes, 0, sizeof(sTypes));
    if (!DefaultSlotTypeNameTable || slot < 0 || slot >= CARSLOTID_NUM)
        return sTypes;
    const uint32_t *row = DefaultSlotTypeNameTable + slot * kNumSlotTypeNames;
    // All bits set in a default row stands for the car's own type, so one row can serve all cars.
    for (int i = 0; i < kNumSlotTypeNames; ++i)
        sTypes[i] = row[i] == 0xFFFFFFFFu ? t : row[i];
    return sTypes;
}

CarPartDatabase::CarPartDatabase() : NumPacks(0), NumParts(0), NumBytes(0), PaintParts(), VinylParts() {
    CarPartPackList.InitList();
}

// Finds the owner by address, so part must point into a pack's own record array. A handle copied
// out of a pack is found in none.
CarPartPack *CarPartDatabase::FindPack(const DBCarPart *part) const {
    for (CarPartPack *p : CarPartPackList) {
        const DBCarPart *first = p->PartsTable.get();
        if (first && part >= first && part < first + p->NumParts)
            return p;
    }
    return nullptr;
}

// The index runs over all packs: with a StartIndex of 100, the seventh record of the pack gives
// 106.
int CarPartDatabase::GetPartIndex(const DBCarPart *part) const {
    const CarPartPack *p = FindPack(part);
    return p ? p->StartIndex + static_cast<int>(part - p->PartsTable.get()) : -1;
}

uint32_t CarPartDatabase::GetCarTypeNameHash(int car_type) const {
    if (car_type == 0)
        return 0;
    const CarTypeInfo *info = GetCarTypeInfo(static_cast<CarType>(car_type));
    // The hash comes from the base model name, while GetTypesFromSlot hashes the car type name;
    // the two are not interchangeable.
    return info ? bStringHash(info->BaseModelName) : 0;
}

CarType CarPartDatabase::GetCarType(uint32_t nameHash) const {
    const CarTypeInfo *info = GetCarTypeInfoFromHash(nameHash);
    return info ? static_cast<CarType>(info->Type) : 0;
}

// Returns the first record that fits the slot's part id, and the name hash and upgrade level when
// given; hash 0 and level -1 accept anything. Passing the last result as prev continues the
// search, so prev must be a pointer into a pack. The search goes type by type in the order of
// GetTypesFromSlot, and through the packs within each type.
DBCarPart *CarPartDatabase::GetCarPart(const char *, int car_type, int car_slot_id, uint32_t hash,
                                       DBCarPart *prev, int upg) {
    const uint32_t *shared = GetTypesFromSlot(car_slot_id, car_type);
    uint32_t types[kNumSlotTypeNames];
    // The type list may be the shared buffer of GetTypesFromSlot, so it is copied before anything
    // else can refill it.
    std::memcpy(types, shared, sizeof(types));
    const int pid = GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(car_slot_id));
    int s = 0;
    CarPartPack *prevPack = nullptr;
    if (prev) {
        // To resume, the search needs the place of prev's type in the list and the pack that holds
        // it. If either is unknown there is nowhere to continue, and the result is null.
        const uint32_t prevType = prev->GetCarTypeNameHash();
        s = -1;
        for (int i = 0; i < kNumSlotTypeNames; ++i)
            if (types[i] == prevType) {
                s = i;
                break;
            }
        prevPack = FindPack(prev);
        if (s < 0 || !prevPack)
            return nullptr;
    }
    for (int i = s; i < kNumSlotTypeNames; ++i) {
        if (types[i] == 0)
            continue;
        const uint8_t index = MapCarTypeNameHashToIndex(types[i]);
        for (CarPartPack *pack : CarPartPackList) {
            DBCarPart *first = pack->PartsTable.get();
            DBCarPart *end = first + pack->NumParts;
            DBCarPart *at;
            if (prev && i == s) {
                if (pack != prevPack)
                    continue;
                at = prev + 1;
            } else {
                // The first record of the type: packs are sorted by type index.
                DBCarPart *lo = first, *hi = end;
                // Finds the lowest position whose index is not below the wanted one. For indexes
                // 1, 1, 3, 3, 5 and a search for 3, the middle is 2, then 1, and the loop ends at
                // position 2, the first 3. A pack that is not sorted by type index would lose
                // parts here.
                while (lo < hi) {
                    DBCarPart *mid = lo + (hi - lo) / 2;
                    if (mid->CarTypeNameHashIndex < index)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                if (lo == end || lo->CarTypeNameHashIndex != index)
                    continue;
                at = lo;
            }
            for (; at < end; ++at) {
                if (at->GetCarTypeNameHash() != types[i] || at->GetPartID() != pid)
                    continue;
                if (hash != 0 && at->GetPartNameHash() != hash)
                    continue;
                if (upg != -1 && at->GetUpgradeLevel() != upg)
                    continue;
                uint32_t dummy;
                // These writes go into the pack's own record, so a later search that hits it
                // resets the kit and the collection again. Code that wants its own kit must copy
                // the record first and then set the fields on the copy.
                at->kitNum = 0;
                at->partAttributes.set(FindPartAttributes(dummy, car_type, car_slot_id, 0));
                at->isValid = 1;
                return at;
            }
        }
    }
    return nullptr;
}

namespace {

using Attrib::Collection;
using Attrib::Key;

const Key kCarClass = Attrib::StringToKey("car");
const Key kCarPartsClass = Attrib::StringToKey("car_parts");
const Key kCarPartClass = Attrib::StringToKey("car_part");
const Key kCarKitsClass = Attrib::StringToKey("car_kits");

// An attribute's value of a collection (element index), null when absent.
const void *Value(const Collection *c, const char *name, uint32_t index = 0) {
    if (!c)
        return nullptr;
    const Attrib::Instance instance(c, 0);
    return instance.GetAttributePointer(Attrib::StringToKey(name), index);
}

// Elements of an attribute: its array length, 1 for a single value, 0 when absent.
uint32_t Length(const Attrib::Collection *c, Attrib::Key key) {
    return c ? Attrib::Instance(c, 0).Get(key).GetLength() : 0u;
}

int32_t IntOf(const Collection *c, const char *name, int32_t def) {
    const void *v = Value(c, name);
    if (!v)
        return def;
    // The value is copied out as bytes, so its address needs no particular alignment.
    int32_t x;
    std::memcpy(&x, v, sizeof(x));
    return x;
}

const char *TextOf(const Collection *c, const char *name) {
    const void *v = Value(c, name);
    if (!v)
        return nullptr;
    // Text attributes hold a 32-bit pointer, not a native one, so the value must be read as a
    // bPtr32 and resolved.
    bPtr32<const char> text;
    std::memcpy(&text, v, sizeof(text));
    return text.get();
}

const Collection *RefOf(const Collection *c, const char *name, uint32_t index = 0) {
    const void *v = Value(c, name, index);
    return v ? static_cast<const Attrib::RefSpec *>(v)->GetCollection() : nullptr;
}

// The car's collection (its type name in lower case), null without a name.
const Collection *CarOf(int car_type) {
    const char *name = car_type ? GetCarTypeName(static_cast<CarType>(car_type)) : nullptr;
    return name && *name ? Attrib::FindCollection(kCarClass, Attrib::StringToLowerCaseKey(name)) : nullptr;
}

const Collection *CarPartsOf(int car_type) {
    // The class is checked because SlotEntryAt reads the attributes of this collection as slot
    // entries, which makes sense just for a car_parts collection.
    const Collection *parts = RefOf(CarOf(car_type), "parts");
    return parts && parts->GetClass() && Attrib::GetCollectionClassKey(parts) == kCarPartsClass ? parts
                                                                                                : nullptr;
}

// A car_parts attribute read as a slot entry.
const CCarSlotEntry *SlotEntryAt(const Collection *parts, Key key) {
    return key ? static_cast<const CCarSlotEntry *>(parts->GetData(key, 0)) : nullptr;
}

// The slot entry of a slot and its iteration position; null when not listed.
const CCarSlotEntry *SlotEntry(const Collection *parts, int slot, int *position = nullptr) {
    const char *slotName = GetCarSlotNameFromID(slot);
    if (!parts || !slotName)
        return nullptr;
    // Entries are normally stored under their slot's name: try that first.
    if (!position) {
        const CCarSlotEntry *e = SlotEntryAt(parts, Attrib::StringToKey(slotName));
        const char *n = e ? e->slotName.get() : nullptr;
        if (n && std::strcmp(n, slotName) == 0)
            return e;
    }
    int at = 0;
    // The position counts every attribute passed, including those without a usable entry.
    // GetPartByIndex and FindPartIndex count the same way, and the three must stay in step for
    // slot indexes to be exchangeable.
    for (Attrib::AttributeIterator it(parts); it.Valid(); it.Advance(), ++at) {
        const CCarSlotEntry *e = SlotEntryAt(parts, it.GetKey());
        const char *n = e ? e->slotName.get() : nullptr;
        if (n && std::strcmp(n, slotName) == 0) {
            if (position)
                *position = at;
            return e;
        }
    }
    return nullptr;
}

const Collection *EntryPart(const CCarSlotEntry *e, uint32_t j) {
    const Attrib::RefSpec *refs = e ? e->parts.Data() : nullptr;
    return refs && j < e->parts.Length() ? refs[j].GetCollection() : nullptr;
}

bool IsVinylList(const CCarSlotEntry *e) {
    // The first part decides for the whole list.
    return IntOf(EntryPart(e, 0), "part_type", -1) == PartType_Vinyl;
}

} // namespace

const Attrib::Collection *CarPartDatabase::FindPartAttributes(uint32_t &slotsKey, int car_type,
                                                              int car_slot_id, uint32_t previousPart) {
    slotsKey = 0;
    const CCarSlotEntry *e = SlotEntry(CarPartsOf(car_type), car_slot_id);
    if (!e)
        return nullptr;
    // With a previous key of 0 the first part that resolves is returned; otherwise the one after
    // the part with that key. For parts A, B and C, a previous B gives C, and a previous C or an
    // unknown key gives null. References that do not resolve are skipped.
    bool after = previousPart == 0;
    for (uint32_t j = 0; j < e->parts.Length(); ++j) {
        const Collection *c = EntryPart(e, j);
        if (!c)
            continue;
        if (after)
            return c;
        after = c->GetKey() == previousPart;
    }
    return nullptr;
}

namespace {

// The name a collection's part has in the packs and the car type it is
// searched under: "<car>_KIT<kit>_<name>", or for a universal or paint part
// "<part_id>_KIT<kit>_<name>" under its group.
uint32_t PartNameHash(const Collection *coll, int car_type, int kit, int &searchType) {
    const char *prefix = car_type ? GetCarTypeName(static_cast<CarType>(car_type)) : nullptr;
    searchType = car_type;
    const int32_t type = IntOf(coll, "part_type", -1);
    const char *partId = TextOf(coll, "part_id");
    const char *name = TextOf(coll, "name");
    if ((type == PartType_Universal || type == PartType_Paint) && partId && *partId) {
        prefix = partId;
        const bool wheel = std::strcmp(partId, "WHEEL") == 0 || std::strcmp(partId, "WHEEL_REAR") == 0;
        // Wheels are searched under the hash of their name, other parts of this kind under the
        // hash of their part id. The hash travels in the car type parameter and is used as it is
        // by GetTypesFromSlot.
        searchType = static_cast<int>(bStringHash(wheel ? (name ? name : "") : partId));
    }
    char text[256];
    // The kit has at least two digits: car FOO, kit 3 and name HOOD give "FOO_KIT03_HOOD". The
    // text must match the pack names letter for letter, since just its hash is compared.
    std::snprintf(text, sizeof(text), "%s_KIT%02d_%s", prefix ? prefix : "", kit, name ? name : "");
    return bStringHash(text);
}

// A collection without models (and not a paint) is a part of attributes only.
bool AttributesOnly(const Collection *coll) {
    return !RefOf(coll, "art") && IntOf(coll, "part_type", -1) != PartType_Paint;
}

} // namespace

// Finds coll's pack record (or takes it as attributes only) into out.
static bool FindCollectionPart(CarPartDatabase &db, DBCarPart &out, const char *name, int car_type, int slot,
                               const Attrib::Collection *coll, int kit) {
    int searchType = car_type;
    const uint32_t hash = PartNameHash(coll, car_type, kit, searchType);
    if (!AttributesOnly(coll)) {
        const DBCarPart *found = db.GetCarPart(name, searchType, slot, hash, nullptr, -1);
        if (!found)
            return false;
        // The whole record is copied first; the collection and kit set below then replace the
        // values the search left in it.
        out = *found;
    } else {
        // No pack record: the part has no pack attributes, not the pack's first list.
        out.AttributeTableOffset = 0xFFFF;
    }
    out.isValid = 1;
    out.partAttributes.set(coll);
    out.kitNum = static_cast<uint16_t>(kit);
    return true;
}

bool CarPartDatabase::GetCarPart(DBCarPart &out, const char *name, int car_type, int car_slot_id,
                                 int kit_number, uint32_t previousPartKey) {
    uint32_t dummy;
    const Attrib::Collection *coll = FindPartAttributes(dummy, car_type, car_slot_id, previousPartKey);
    if (!coll)
        return false;
    // Kit -1 asks for the lowest kit the part offers, or 0 when it names none.
    const int kit = kit_number == -1 ? IntOf(coll, "kit_min", 0) : kit_number;
    FindCollectionPart(*this, out, name, car_type, car_slot_id, coll, kit);
    return true;
}

bool CarPartDatabase::GetCarPart(DBCarPart &out, const char *name, int car_type, int car_slot_id,
                                 int kit_number, DBCarPart *prev_part) {
    std::memset(&out, 0, sizeof(out));
    const Attrib::Collection *prev = prev_part ? prev_part->partAttributes.get() : nullptr;
    // A previous part without a collection must stop here: passing on key 0 would mean starting at
    // the first part. The result has already been zeroed, so it reads as not valid.
    if (!prev)
        return false;
    return GetCarPart(out, name, car_type, car_slot_id, kit_number, prev->GetKey());
}

bool CarPartDatabase::GetCarPart(DBCarPart &out, const char *name, int car_type, uint32_t partKey,
                                 int kit_number, int car_slot_id) {
    const Attrib::Collection *coll = Attrib::FindCollection(kCarPartClass, partKey);
    if (!coll)
        return false;
    out.kitNum = static_cast<uint16_t>(kit_number);
    if (car_slot_id == -1)
        return false;
    FindCollectionPart(*this, out, name, car_type, car_slot_id, coll, kit_number);
    return true;
}

bool CarPartDatabase::GetCarPartByNameHash(DBCarPart &out, const char *name, int car_type, uint32_t partKey,
                                           int car_slot_id, int kit_number, uint32_t car_part_namehash) {
    const Attrib::Collection *coll = Attrib::FindCollection(kCarPartClass, partKey);
    if (!coll || car_slot_id == -1)
        return false;
    // The caller brings the pack name hash, so no name is built and the car type is searched as
    // given. Unlike FindCollectionPart, this needs a pack record even for a collection without
    // models.
    const DBCarPart *found = GetCarPart(name, car_type, car_slot_id, car_part_namehash, nullptr, -1);
    if (!found)
        return false;
    out = *found;
    out.kitNum = static_cast<uint16_t>(kit_number);
    out.partAttributes.set(coll);
    out.isValid = 1;
    return true;
}

// Turns the pair of slot and part numbers back into a handle; FindPartIndex is its inverse. Vinyl
// lists take their slot from the entry's name, while other lists search the pack under the slotID
// argument.
bool CarPartDatabase::GetPartByIndex(DBCarPart &out, int car_type, uint32_t slots_index,
                                     uint32_t parts_array_index, uint32_t kit_num, int slotID) {
    const Attrib::Collection *parts = CarPartsOf(car_type);
    if (!parts)
        return false;
    const CCarSlotEntry *e = nullptr;
    uint32_t at = 0;
    for (Attrib::AttributeIterator it(parts); it.Valid(); it.Advance(), ++at)
        if (at == slots_index) {
            e = SlotEntryAt(parts, it.GetKey());
            break;
        }
    if (!e)
        return false;
    if (IsVinylList(e)) {
        const int slot = GetCarSlotIDFromName(e->slotName.get() ? e->slotName.get() : "");
        DBCarPart *p = nullptr;
        if (slot == CARSLOTID_VECTORVINYL) {
            // Vector vinyls are numbered by the vinyl metadata, not by pack order. An index past a
            // short's range names no vinyl.
            const uint32_t hash =
                parts_array_index <= 0x7FFF
                    ? VinylSystem::gVinylManager.GetNameHashFromIndex(static_cast<short>(parts_array_index))
                    : 0;
            if (hash)
                p = GetCarPart("GetPartByIndex", car_type, slot, hash, nullptr, -1);
        } else {
            p = GetCarPart("GetPartByIndex", car_type, slot, 0, nullptr, -1);
            // Other vinyls are numbered by search order: index 0 is the first hit and index 2 is
            // two steps further. Running out of hits leaves null and fails below.
            for (uint32_t k = 0; p && k < parts_array_index; ++k)
                p = GetCarPart("GetPartByIndex", car_type, slot, 0, p, -1);
        }
        if (!p)
            return false;
        out = *p;
        // A vinyl list has one collection for all its vinyls, so each handle gets the first one.
        out.partAttributes.set(EntryPart(e, 0));
        out.isValid = 1;
        out.kitNum = static_cast<uint16_t>(kit_num);
        return true;
    }
    if (parts_array_index >= e->parts.Length())
        return false;
    const Attrib::Collection *coll = EntryPart(e, parts_array_index);
    if (!coll)
        return false;
    return FindCollectionPart(*this, out, "GetPartByIndex", car_type, slotID, coll,
                              static_cast<int>(kit_num));
}

bool CarPartDatabase::FindPartIndex(const DBCarPart &part, int car_type, uint32_t &slots_index,
                                    uint32_t &parts_array_index, uint32_t &kit_num) {
    const Attrib::Collection *parts = CarPartsOf(car_type);
    const Attrib::Collection *want = part.partAttributes.get();
    if (!parts || !want)
        return false;
    uint32_t s = 0;
    for (Attrib::AttributeIterator it(parts); it.Valid(); it.Advance(), ++s) {
        const CCarSlotEntry *e = SlotEntryAt(parts, it.GetKey());
        // A vinyl list names all its vinyls with one reference: the vinyl's
        // number is the one GetPartByIndex takes back, not that reference's
        // position (which would give every vinyl the list's first).
        if (e && EntryPart(e, 0) == want && IsVinylList(e)) {
            const int slot = GetCarSlotIDFromName(e->slotName.get() ? e->slotName.get() : "");
            const int n = FindPartIndexInSlot(car_type, slot, part.GetPartNameHash());
            if (n < 0)
                return false;
            slots_index = s;
            parts_array_index = static_cast<uint32_t>(n);
            kit_num = part.kitNum;
            return true;
        }
        // The first reference to the part's collection wins, in slot order and then in list order.
        // The pack record is not compared, so just the collection identifies the part.
        for (uint32_t j = 0; e && j < e->parts.Length(); ++j)
            if (EntryPart(e, j) == want) {
                slots_index = s;
                parts_array_index = j;
                kit_num = part.kitNum;
                return true;
            }
    }
    return false;
}

// The number has to follow the same order as the vinyl branch of GetPartByIndex: the metadata for
// vector vinyls, and search order from 0 for the rest.
int CarPartDatabase::FindPartIndexInSlot(int car_type, int slot, uint32_t part_namehash) {
    if (slot == CARSLOTID_VECTORVINYL)
        return VinylSystem::gVinylManager.GetIndexFromNameHash(part_namehash);
    int at = 0;
    for (DBCarPart *p = GetCarPart("FindPartIndexInSlot", car_type, slot, 0, nullptr, -1); p;
         p = GetCarPart("FindPartIndexInSlot", car_type, slot, 0, p, -1), ++at)
        if (p->GetPartNameHash() == part_namehash)
            return at;
    return -1;
}

int CarPartDatabase::GetNumCarParts(int car_type, int car_slot_id, uint32_t car_part_namehash,
                                    int upgrade_level) {
    const CCarSlotEntry *e = SlotEntry(CarPartsOf(car_type), car_slot_id);
    if (!e)
        return 0;
    // For ordinary lists the count is the length of the list, and the name hash and upgrade level
    // are not looked at. Vinyl lists have to be counted by search, because one reference stands
    // for many vinyls.
    if (!IsVinylList(e))
        return static_cast<int>(e->parts.Length());
    int n = 0;
    for (DBCarPart *p =
             GetCarPart("GetNumCarParts", car_type, car_slot_id, car_part_namehash, nullptr, upgrade_level);
         p; p = GetCarPart("GetNumCarParts", car_type, car_slot_id, car_part_namehash, p, upgrade_level))
        ++n;
    return n;
}

int CarPartDatabase::GetSlotIndex(int car_type, int slot) {
    if (car_type == 0)
        return -1;
    const char *name = GetCarTypeName(static_cast<CarType>(car_type));
    // A known car type without a name reports slot index 0; an unknown one reports -1.
    if (!name || !*name)
        return GetCarTypeInfo(static_cast<CarType>(car_type)) ? 0 : -1;
    int at = -1;
    return SlotEntry(CarPartsOf(car_type), slot, &at) ? at : -1;
}

int CarPartDatabase::GetNumCarBodyKits(int car_type, uint32_t kitType) {
    static const char *const kKits[] = {"base_kit", "stock_kit", "autosculpt_kit", "widebody_kit"};
    if (kitType >= 4)
        return 0;
    const Attrib::Collection *kits = RefOf(CarOf(car_type), "kits");
    return kits ? static_cast<int>(Length(kits, Attrib::StringToKey(kKits[kitType]))) : 0;
}

int CarPartDatabase::GetNumCarKits(int car_type, int slot, uint32_t index, uint32_t, int) {
    const CCarSlotEntry *e = SlotEntry(CarPartsOf(car_type), slot);
    if (!e)
        return 0;
    if (IsVinylList(e))
        return 1;
    const Attrib::Collection *coll = EntryPart(e, index);
    // Both ends count: kits 0 to 5 make 6. A part that names neither limit has one kit.
    return coll ? IntOf(coll, "kit_max", 0) - IntOf(coll, "kit_min", 0) + 1 : 0;
}

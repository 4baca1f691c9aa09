#pragma once
// The handle of one part of the loaded part database, copied into the part
// slots of a ride; the same 16 bytes are a part record in a part pack. Its
// attributes, strings and type names are those of the master pack.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

namespace Attrib {
class Collection;
}
struct CarPartAttribute;

struct DBCarPart {
    int8_t isValid;
    uint8_t CarTypeNameHashIndex;
    uint16_t AttributeTableOffset;                   // 16-bit units; 0xFFFF none
    bPtr32<const Attrib::Collection> partAttributes; // the part's car_part collection, or null
    uint16_t kitNum;                                 // the kit the handle was fetched for
    uint16_t materialFlags;
    uint8_t padding[4];

    bool operator==(const DBCarPart &o) const {
        return partAttributes.Offset == o.partAttributes.Offset && kitNum == o.kitNum &&
               materialFlags == o.materialFlags;
    }
    bool operator!=(const DBCarPart &o) const { return !(*this == o); }

    // The first attribute with the key after prev (any attribute for key 0);
    // null when the list has none, or prev is not in it.
    const CarPartAttribute *GetAttribute(uint32_t key, const CarPartAttribute *prev) const;
    const CarPartAttribute *GetFirstAppliedAttribute(uint32_t key) const {
        return GetAttribute(key, nullptr);
    }
    const CarPartAttribute *GetNextAppliedAttribute(uint32_t key, const CarPartAttribute *prev) const {
        return GetAttribute(key, prev);
    }
    int GetAppliedAttributeIParam(uint32_t key, int def) const;
    uint32_t GetAppliedAttributeUParam(uint32_t key, uint32_t def) const;
    float GetAppliedAttributeFParam(uint32_t key, float def) const;
    // A string of the master pack's string table; the default when the
    // attribute is missing or its position is outside the table.
    const char *GetAppliedAttributeString(uint32_t key, const char *def) const;

    const char *GetName() const;
    uint32_t GetCarTypeNameHash() const;
    bool IsNotPaintable() const;
    uint32_t GetPartNameHash() const;
    int16_t GetPartID() const;
    int8_t GetUpgradeLevel() const;
    int8_t GetGroupNumber() const;
    uint32_t GetModelNameHash(int model_num, int lod, int morph) const;
};
static_assert(sizeof(DBCarPart) == 16);

// A guarded copy of a part handle.
struct SafeCarPart {
    DBCarPart localPart{};
    const char *pDebugName = nullptr;

    explicit SafeCarPart(const char *name = nullptr) : pDebugName(name) {}
    ~SafeCarPart() { localPart.isValid = 0; }
    SafeCarPart &operator=(const DBCarPart *part) {
        if (part)
            localPart = *part;
        else
            localPart.isValid = 0;
        return *this;
    }
};

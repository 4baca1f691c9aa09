#pragma once
// The handle of one part of the loaded part database, copied into the part
// slots of a ride; the same 16 bytes are a part record in a part pack.

#include "Nokra/bPtr32.hpp"

#include <cstdint>

namespace Attrib {
class Collection;
}

struct DBCarPart {
    int8_t isValid;
    uint8_t CarTypeNameHashIndex;
    uint16_t AttributeTableOffset;
    bPtr32<Attrib::Collection> partAttributes; // the part's car_part collection, or null
    uint16_t kitNum;                           // the kit the handle was fetched for
    uint16_t materialFlags;
    uint8_t padding[4];

    bool operator==(const DBCarPart &o) const {
        return partAttributes.Offset == o.partAttributes.Offset && kitNum == o.kitNum &&
               materialFlags == o.materialFlags;
    }
    bool operator!=(const DBCarPart &o) const { return !(*this == o); }
};
static_assert(sizeof(DBCarPart) == 16);

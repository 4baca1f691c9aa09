/*
 * Finds the linked image around an address, tests that texts end inside it, and reports refused
 * records.
 */
#include "QivGL4Anim/AnimImage.hpp"

#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"

#include <cstdarg>

namespace QivGL4Anim {

ImageSpan ImageSpan::Of(const void *p) {
    const QivGL4::DynamicLoader *loader = QivGL4::DynamicLoader::FindImageOf(p);
    return loader ? ImageSpan(loader->GetImage(), loader->GetImageLength()) : ImageSpan();
}

bool ImageSpan::HoldsText(const char *text) const {
    // Null, and any start at or past the end, is refused before a byte is read.
    if (!Holds(text, 1))
        return false;
    for (const uint8_t *at = reinterpret_cast<const uint8_t *>(text); at < mEnd; ++at)
        if (*at == 0)
            return true;
    return false;
}

void ReportBadRecord(const AnimMemoryMap *map, const char *format, ...) {
    char what[160];
    va_list args;
    va_start(args, format);
    bVSNPrintf(what, sizeof(what), format, args);
    va_end(args);
    const ImageSpan image = ImageSpan::Of(map);
    // The type is read only when the header lies inside an image; otherwise -1 is printed, and the
    // offset is 0 if no image holds the record.
    const int type = image.Holds(map, sizeof(AnimMemoryMap), 2) ? map->mAnimTypeId : -1;
    bReleasePrintf("QivGL4Anim: animation record at byte 0x%X of its bank (type %d) refused: %s\n",
                   image.Valid() ? image.OffsetOf(map) : 0u, type, what);
}

} // namespace QivGL4Anim

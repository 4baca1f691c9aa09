#include "AttribSys/AttribHash.hpp"

#include <cstring>

namespace Attrib {

Key StringHash32(const char *name) {
    if (!name || !*name)
        return 0;
    return hash32(reinterpret_cast<const uint8_t *>(name), static_cast<uint32_t>(std::strlen(name)),
                  kKeyInitVal);
}

Key StringToKey(const char *name) {
    return StringHash32(name);
}
Key StringToAssetID(const char *name) {
    return StringHash32(name);
}
Type StringToTypeID(const char *name) {
    return StringHash32(name);
}

// Lower-cases while hashing, so a name of any length is keyed without a
// fixed buffer.
Key StringToLowerCaseKey(const char *name) {
    if (!name || !*name)
        return 0;
    return HashDetail::Lookup2<char, HashDetail::Lower>(name, static_cast<uint32_t>(std::strlen(name)),
                                                        kKeyInitVal);
}

} // namespace Attrib

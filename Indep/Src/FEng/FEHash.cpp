/*
 * Hashes names and compares them without regard to ASCII case.
 */
#include "FEng/FEHash.hpp"

#include "Nokra/bStringHash.hpp"

unsigned int FEHash(const char *name) {
    return bStringHash(name);
}

unsigned int FEHashUpper(const char *name) {
    // A null name gives the same value that seeds the hash below.
    if (!name)
        return 0xFFFFFFFFu;
    return bStringHashBytes(name, 0xFFFFFFFFu, [](unsigned char c) { return uint32_t{FEUpperCase(c)}; });
}

int FEStricmp(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char ca = FEUpperCase(static_cast<unsigned char>(*a));
        unsigned char cb = FEUpperCase(static_cast<unsigned char>(*b));
        // Testing a alone is enough: if b ends first, the bytes already differ. "ab" against "AC"
        // gives 'B' - 'C' = -1.
        if (ca != cb || !*a)
            return static_cast<signed char>(ca) - static_cast<signed char>(cb);
    }
}

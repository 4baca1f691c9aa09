#include "FEng/FEHash.hpp"

#include "Nokra/bStringHash.hpp"

unsigned int FEHash(const char *name) {
    return bStringHash(name ? name : "");
}

unsigned int FEHashUpper(const char *name) {
    return bStringHashUpper(name ? name : "");
}

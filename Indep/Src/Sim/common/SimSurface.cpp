#include "Sim/common/SimSurface.hpp"

const Attrib::Collection *SimSurface::Lookup(const UCrc32 &name) {
    return Attrib::FindCollectionWithDefault(kClassKey, name.GetValue());
}

// The minimap's offsets and flip scripts of arbitrary bytes: a line is taken
// only with four finite numbers and a scale above 0, and the projection of
// what it takes reads nothing outside the map.
#include "Frontend/Hud/Minimap.hpp"
#include "Nokra/KavoScript.hpp"
#include "Nokra/bPrintf.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int Quiet(int, const char *) {
    return 0;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    bSetUserPutStringFunction(Quiet);
    // The first byte splits the input into the offsets and the flip script.
    const size_t cut = size ? (data[0] * size) / 256 : 0;
    const std::string offsets(reinterpret_cast<const char *>(data) + (size ? 1 : 0),
                              cut > 0 ? cut - (size ? 1 : 0) : 0);
    const std::string flip(reinterpret_cast<const char *>(data) + cut, size - cut);
    KavoScript o, f;
    o.Init("MinimapOffsets.moo", offsets.data(), static_cast<int>(offsets.size()));
    f.Init("MinimapFlip.hoo", flip.data(), static_cast<int>(flip.size()));
    static Minimap *map = new Minimap("NO_PACKAGE.fng", 0);
    for (const char *name : {"MINIMAP_1", "A", "MINIMAP_234588884"}) {
        if (!map->LoadMapOffsets(name, o, &f))
            continue;
        Check(map->mMinimapWorldScale > 0.0f && std::isfinite(map->mMinimapWorldScale));
        Check(std::isfinite(map->mMinimapWorldRotation));
        bVector2 v(123.0f, -45.0f);
        map->WorldSpaceToMapSpace(v);
    }
    return 0;
}

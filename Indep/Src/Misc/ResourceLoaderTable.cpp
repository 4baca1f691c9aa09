// The fixed loaders owned by the resource loader, and the fixed table of
// other subsystems' loaders behind the chunk-loader registry.

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FEngFont.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Math/QuickSpline.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/CarInfo.hpp"
#include "World/RidePresets.hpp"
#include "World/Scenery.hpp"
#include "World/Sun/Sun.hpp"
#include "World/WeatherMan.hpp"
#include "World/common/WCollisionAssets.hpp"

#include <cstdint>
#include <cstring>

namespace {

// A chunk after an odd-sized one may sit at any address: fields are copied.
void Report(const char *what, bChunk *chunk) {
    if (!PrintChunkLoading)
        return;
    unsigned int id;
    int size;
    std::memcpy(&id, chunk, sizeof(id));
    std::memcpy(&size, reinterpret_cast<const char *>(chunk) + 4, sizeof(size));
    // Placeholder chunks carry a short tag as their payload.
    char tag[17] = {};
    int n = size < 16 ? size : 16;
    if (n > 0)
        std::memcpy(tag, reinterpret_cast<const char *>(chunk) + 8, static_cast<size_t>(n));
    for (char &c : tag)
        if (c && (c < 32 || c > 126))
            c = '.';
    bPrintf("ResourceLoader: %s %s \"%s\"\n", what, GetChunkName(id), tag);
}

int LoaderColourCube(bChunk *chunk) {
    Report("loaded", chunk);
    return 1;
}

int UnloaderColourCube(bChunk *chunk) {
    Report("unloaded", chunk);
    return 1;
}

int LoaderStub(bChunk *chunk) {
    Report("loaded", chunk);
    return 1;
}

int UnloaderStub(bChunk *chunk) {
    Report("unloaded", chunk);
    return 1;
}

// The fixed table: tried in order when the registry has no loader for a
// chunk. Entries of subsystems not built yet are missing; the resource
// loader's own colour-cube and stub loaders sit in the registry, since they
// also take chunks at odd addresses.
struct FixedLoader {
    const char *Name;
    bChunkLoaderFunction Loader;
    bChunkLoaderFunction Unloader;
};
const FixedLoader kFixedLoaders[] = {
    {"LoaderSun", LoaderSun, UnloaderSun},
    {"LoaderCarInfo", LoaderCarInfo, UnloaderCarInfo},
    {"Localize::LoaderLanguage", Localize::LoaderLanguage, Localize::UnloaderLanguage},
    {"Localize::LoaderLanguageHistogram", Localize::LoaderLanguageHistogram,
     Localize::UnloaderLanguageHistogram},
    {"LoaderQuickSpline", LoaderQuickSpline, UnloaderQuickSpline},
    {"LoaderFEPresetCars", LoaderFEPresetCars, UnloaderFEPresetCars},
    {"LoaderFEPresetSkins", LoaderFEPresetSkins, UnloaderFEPresetSkins},
    {"LoaderBounds", LoaderBounds, UnloaderBounds},
    {"LoaderWCollisionPack", LoaderWCollisionPack, UnloaderWCollisionPack},
    {"LoaderScenery", LoaderScenery, UnloaderScenery},
    {"LoaderFEngPackage", FEPackageManager::LoaderFEngPackage, FEPackageManager::UnloaderFEngPackage},
    {"LoaderFEngFont", LoaderFEngFont, UnloaderFEngFont},
    {"LoaderWeatherMan", LoaderWeatherMan, UnloaderWeatherMan},
    {"LoaderQivGLAnimations", LoaderQivGLAnimations, UnloaderQivGLAnimations},
    {"LoaderQivGLSkeletons", LoaderQivGLSkeletons, UnloaderQivGLSkeletons},
    {"LoaderAnimDirectoryData", LoaderAnimDirectoryData, UnloaderAnimDirectoryData},
};

int CallFixedLoaders(bChunk *chunk, bool load) {
    // These loaders read the header in place.
    if (!bChunkIsAligned(chunk, kChunkHeaderAlignment))
        return 0;
    for (const FixedLoader &entry : kFixedLoaders)
        if ((load ? entry.Loader : entry.Unloader)(chunk) != 0)
            return 1;
    return 0;
}

} // namespace

bool CallFixedChunkLoader(bChunk *chunk) {
    return CallFixedLoaders(chunk, true) != 0;
}

bool CallFixedChunkUnloader(bChunk *chunk) {
    return CallFixedLoaders(chunk, false) != 0;
}

int GetNumFixedChunkLoaders() {
    return static_cast<int>(sizeof(kFixedLoaders) / sizeof(kFixedLoaders[0]));
}

const char *GetFixedChunkLoaderName(int index) {
    return index >= 0 && index < GetNumFixedChunkLoaders() ? kFixedLoaders[index].Name : nullptr;
}

void InitResourceLoaderTable() {
    static bChunkLoader colourCube(0x17006, LoaderColourCube, UnloaderColourCube, kChunkAnyAlignment);
    static bChunkLoader stub1(0x34026, LoaderStub, UnloaderStub, kChunkAnyAlignment);
    static bChunkLoader stub2(0x34A07, LoaderStub, UnloaderStub, kChunkAnyAlignment);
    static bChunkLoader stub3(0x34B00, LoaderStub, UnloaderStub, kChunkAnyAlignment);
}

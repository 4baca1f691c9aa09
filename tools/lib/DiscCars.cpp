/*
 * Loads what is needed to draw the disc's cars, then sets up a ride, its damage and lamps, a
 * camera and the draw itself. LoadShared comes first: it brings the car type table that
 * FindCarType searches and the packs that cars have in common. LoadCar then adds one car's own
 * geometry and textures, and StockRide builds the ride to be drawn. LoadShared and LoadCar
 * remember success in static variables, so a repeated call returns at once, while a failed one can
 * be tried again.
 */
#include "tools/lib/DiscCars.hpp"

#include "Misc/AttribAsset.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/View.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleFX.hpp"
#include "World/SunAndSky.hpp"
#include "tools/lib/CarGen.hpp"
#include "tools/lib/CarInfoWriter.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace DiscCars {

namespace {

// A bundle of the disc loaded from a file of its own, as the loader takes
// bundles; packed ones unpacked first.
bool LoadDiscBundle(DiscMount &mount, const char *name, bool packed, std::string *error) {
    std::vector<uint8_t> bytes;
    // An empty file counts as missing.
    if (!mount.Read(name, bytes) || bytes.empty()) {
        *error = std::string("no ") + name;
        return false;
    }
    if (packed) {
        LZHeader header{};
        int sourceSize = 0, size = 0;
        std::vector<uint8_t> unpacked;
        // Data shorter than the header, or a header without a usable size, leaves `unpacked`
        // empty, and the check below turns that into the error.
        if (bytes.size() >= sizeof(header)) {
            std::memcpy(&header, bytes.data(), sizeof(header));
            unpacked.resize(LZClaimedSizes(header, sourceSize, size) && size > 0 ? static_cast<size_t>(size)
                                                                                 : 0);
        }
        // The unpacked length has to equal the size the header claims; a shorter result is refused
        // too.
        if (unpacked.empty() || LZDecompressBounded(bytes.data(), static_cast<int>(bytes.size()),
                                                    unpacked.data(), size) != size) {
            *error = std::string(name) + " does not unpack";
            return false;
        }
        bytes.swap(unpacked);
    }
    // The process id keeps tools running side by side from writing over each other's file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("disccars_" + std::to_string(getpid()) + ".bin")).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadBundle opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string skipped;
    const bool loaded = ModelPicture::LoadBundle(file, &skipped, error);
    // Removed whether or not the load worked, so a failure leaves no file behind.
    std::remove(file.c_str());
    return loaded;
}

bool LoadAttributes(DiscMount &mount, std::string *error) {
    std::vector<uint8_t> attributes;
    if (!mount.Read("GLOBAL\\ATTRIBUTES.BIN", attributes) || attributes.empty()) {
        *error = "no GLOBAL\\ATTRIBUTES.BIN";
        return false;
    }
    // The vault is loaded from a copy in the game's own heap, aligned to 16 bytes; the vector's
    // memory promises no such alignment.
    void *vaultPack = bMalloc(static_cast<int>(attributes.size() + 16), bMemoryAlignmentFlags(16));
    void *vaultData = nullptr;
    if (vaultPack)
        std::memcpy(vaultPack, attributes.data(), attributes.size());
    const bool loaded =
        vaultPack && InitializeSingleAttributeVault(vaultPack, static_cast<uint32_t>(attributes.size()), "db",
                                                    &vaultData, 0, true, "GLOBAL\\ATTRIBUTES.BIN");
    // Freed before the result is checked, so the failing path does not leak it.
    bFree(vaultPack);
    if (!loaded) {
        *error = "GLOBAL\\ATTRIBUTES.BIN holds no loadable \"db\" vault";
        return false;
    }
    return true;
}

// Lit models take the track's "DEFAULT" material; with no track loaded,
// one of the sample track's powers (diffuse 1, specular 8, environment
// 0.5), full alpha and a floor of 30% for faces turned from the lights.
void DefaultLightMaterial() {
    // Made once at most and kept until the process ends. A "DEFAULT" that the lookup already finds
    // is left as it is.
    static eLightMaterial *fallback = nullptr;
    if (fallback || elGetLightMaterial(bStringHash("DEFAULT"), 0))
        return;
    fallback = new eLightMaterial(bStringHash("DEFAULT"));
    eLightMaterialData &d = fallback->feData;
    d.DiffusePower = 1.0f;
    d.SpecularPower = 8.0f;
    d.EnvmapPower = 0.5f;
    d.DiffuseMaxScale = d.SpecularMaxScale = d.EnvmapMaxScale = 1.0f;
    d.DiffuseMaxR = d.DiffuseMaxG = d.DiffuseMaxB = 1.0f;
    d.DiffuseClamp = 1.0f;
    d.DiffuseMinA = d.DiffuseMaxA = 1.0f;
    d.DiffuseMinScale = 1.0f;
    d.DiffuseMinR = d.DiffuseMinG = d.DiffuseMinB = 0.3f;
    // Textures over paint (rims, vinyls) take the light as white paint.
    d.VinylLuminanceMinScale = 0.3f;
    d.VinylLuminanceMaxScale = 1.0f;
    fallback->BuildData();
}

} // namespace

bool LoadShared(DiscMount &mount, std::string *error) {
    // Set only after the last step, so a call after a failure runs all the steps again.
    static bool loaded = false;
    if (loaded)
        return true;
    ModelPicture::Start();
    // The light-flare textures come with the global bundle; the car
    // renderer's flares draw with them.
    if (!LoadDiscBundle(mount, "GLOBAL\\GLOBALB.LZC", true, error) ||
        !LoadDiscBundle(mount, "GLOBAL\\GLOBALA.BUN", false, error) || !LoadAttributes(mount, error))
        return false;
    // The sky and flare parameters come from the attribute vault, so these calls have to follow
    // LoadAttributes.
    SunAndSky::Get()->Update();
    eInitLightFlarePool();
    UpdateLightFlareParameters();
    std::vector<std::string> packs = {"CARS\\TEXTURES.BIN"}; // the glass, the shadow
    // The plates' pack is left out. The backslash is added because kPlatesFolder is compared as a
    // folder with its separator.
    for (const CarInfoWriter::SharedPart &shared : CarInfoWriter::SharedParts())
        if (std::string(shared.Pack) + "\\" != CarGen::kPlatesFolder) {
            packs.push_back(std::string(shared.Pack) + "\\GEOMETRY.BIN");
            packs.push_back(std::string(shared.Pack) + "\\TEXTURES.BIN");
        }
    for (const std::string &pack : packs) {
        // The name's ending tells a texture pack from a geometry pack. The length test comes first
        // because a name under 12 characters would make the start position wrap round and compare
        // throw.
        const bool textures = pack.size() >= 12 && pack.compare(pack.size() - 12, 12, "TEXTURES.BIN") == 0;
        if (!ModelPicture::LoadStreamingPack(pack, textures, error))
            return false;
    }
    // Runs after all the loads, so a "DEFAULT" material that came with one of them is found and
    // kept.
    DefaultLightMaterial();
    loaded = true;
    return true;
}

// The table is filled by LoadShared. Slots with a zero name hash are skipped as empty, and the
// first match wins.
const CarTypeInfo *FindCarType(const std::string &name) {
    for (int i = 0; i < NUM_CARTYPES; ++i)
        if (CarTypeInfoArray[i].CarTypeNameHash &&
            strcasecmp(CarTypeInfoArray[i].CarTypeName, name.c_str()) == 0)
            return &CarTypeInfoArray[i];
    return nullptr;
}

bool LoadCar(const CarTypeInfo &type, std::string *error) {
    static std::set<unsigned int> loaded;
    if (loaded.count(type.CarTypeNameHash))
        return true;
    // One byte longer than the field and zeroed, so a file name that fills the whole field still
    // ends in a null.
    char geometry[sizeof(type.GeometryFilename) + 1] = {};
    std::memcpy(geometry, type.GeometryFilename, sizeof(type.GeometryFilename));
    if (!ModelPicture::LoadStreamingPack(geometry, false, error) ||
        !ModelPicture::LoadStreamingPack(std::string("CARS\\") + type.CarTypeName + "\\TEXTURES.BIN", true,
                                         error))
        return false;
    // Noted only when both packs are in; if the textures fail, the next call loads the geometry
    // again as well.
    loaded.insert(type.CarTypeNameHash);
    return true;
}

std::unique_ptr<RideInfo> StockRide(const CarTypeInfo &type, int level) {
    auto ride = std::make_unique<RideInfo>(static_cast<int>(type.CarTypeNameHash), 0, 0, 0, nullptr);
    // Without any installed part there is nothing to draw, so the ride is dropped and the caller
    // gets null.
    if (CarGen::InstallGeneratedParts(*ride) == 0)
        return nullptr;
    // In its stock paint, over the white skin.
    ride->SetStockPaint();
    // Equal lower and upper limits pin the ride to one level: with `level` 2 both are 2. The parts
    // with limits of their own are left open up to CARPART_LOD_E below.
    ride->mMinLodLevel = ride->mMaxLodLevel = static_cast<CARPART_LOD>(level);
    ride->mMaxTireLodLevel = ride->mMaxBrakeLodLevel = ride->mMaxExhaustLodLevel = ride->mMaxLicenseLodLevel =
        ride->mMaxSpoilerLodLevel = ride->mMaxRoofScoopLodLevel = ride->mMaxSeatLodLevel = CARPART_LOD_E;
    return ride;
}

void SwitchLampsOn(CarRenderInfo &info) {
    // Replaces the whole set of lights, so others that were on go out.
    info.mOnLights = VehicleFX::LIGHT_HEADLIGHTS | VehicleFX::LIGHT_BRAKELIGHTS;
}

void CrackAllGlass(CarRenderInfo &info) {
    DamageZone::Info broken{0};
    for (DamageZone::ID z :
         {DamageZone::DZ_FRONT, DamageZone::DZ_REAR, DamageZone::DZ_LEFT, DamageZone::DZ_RIGHT})
        broken.Value |= 2u << (3 * z);
    info.SetDamageInfo(broken);
}

ModelPicture::Camera FrontLeftCamera(const CarRenderInfo &info) {
    ModelPicture::Camera camera;
    const bVector3 c((info.AABBMin.x + info.AABBMax.x) / 2.0f, (info.AABBMin.y + info.AABBMax.y) / 2.0f,
                     (info.AABBMin.z + info.AABBMax.z) / 2.0f);
    // The box's extent along x scales the eye's offset, so cars of different lengths fill the
    // picture alike. A box 4 long centred on the origin puts the eye at (5.6, 4, 2.8).
    const float dx = info.AABBMax.x - info.AABBMin.x;
    camera.Target = c;
    camera.Eye = bVector3(c.x + 1.4f * dx, c.y + 1.0f * dx, c.z + 0.7f * dx);
    camera.Up = bVector3(0.0f, 0.0f, 1.0f);
    camera.NearZ = 0.1f;
    return camera;
}

bool Render(CarRenderInfo &info, View *view, const bMatrix4 &place, bool glows) {
    // The wheels sit at their offsets in the car's own frame: the renderer
    // carries them to the place with the body.
    bMatrix4 tyres[4], brakes[4], rotors[4];
    for (int i = 0; i < 4; ++i) {
        const bVector4 &o = info.TireOffsets[i];
        // No rotation, only the wheel's offset in the last row; brakes and rotors share the tyre's
        // matrix.
        tyres[i] = bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(o.x, o.y, o.z, 1.0f)};
        brakes[i] = rotors[i] = tyres[i];
    }
    // The position is passed apart in `at`, so it is cleared from the matrix and only the rotation
    // stays.
    bMatrix4 orientation = place;
    orientation.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    const bVector3 at(place.v3.x, place.v3.y, place.v3.z);
    if (!info.Render(view, &at, &orientation, &orientation, tyres, brakes, rotors, 0, 0, 0, 0, 1.0f,
                     CARPART_LOD_A, CARPART_LOD_A))
        return false;
    // Reached only when the body was drawn, so a car out of view gets no glows either.
    if (glows)
        info.RenderFlaresOnCar(view, &at, &orientation, 0, 0, 0, 1);
    return true;
}

} // namespace DiscCars

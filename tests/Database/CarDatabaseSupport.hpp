/*
 * Builds an attribute database from text and installs it as the global one for as long as an
 * object lives. The schema from Classes() goes ahead of the collections a test joins together from
 * Car, Preset and its own lines. Loaded packs that text, loads the pack and sets gDatabaseVault,
 * and its destructor undoes this in order. Check Ok() before use, since a failure leaves no vault
 * and a message in mError. The global and the fixed name "db" are shared, so keep one object alive
 * at a time.
 */
#pragma once
// An attribute database of the test's own cars, presets and front-end
// collections, written with the vault writer and loaded as the game loads
// its database; gone with the object.

#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultPackWriter.hpp"

namespace CarDatabase {

// The types and classes the stable reads; collections follow.
inline std::string Classes() {
    return R"(vault db
version 1
type char* 4 text
type bool 1 u8
type int 4 i32
type float 4 f32
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
class pvehicle layout 8
field MODEL Attrib::StringKey layout 0
field frontend Attrib::RefSpec
field vehicle Attrib::RefSpec array
field PlayerUsable int
field CollectionName char*
class presetride
field CarType Attrib::RefSpec
field BluePrint int
field PresetCarFilter int
field CollectionName char*
field Tier int
class frontend
field CollectionName char*
field region int
field IsCustomizable int
field PresetCarFilter int
field PresetCar int
field PresetCarPVehicle Attrib::RefSpec
field Cost int
field default_preset_car Attrib::RefSpec
field performance_detuning_factor float
class car
field name char*
field parts Attrib::RefSpec
field isStandardDef bool
field isCollectorEdition bool
class car_list
field StockCars Attrib::RefSpec array
class audiosystem
field LicensedMusic Attrib::RefSpec array
field RWMapping Attrib::RefSpec array
class music
field DefPlay int
field PathEvent int
class infractions
field amount int
class ecar
field Camera_Hood Attrib::RefSpec
field Camera_Drift Attrib::RefSpec
class camera
field IsSelectable bool
)";
}

// A car: its model, frontend collection (region) and pvehicle.
inline std::string Car(const std::string &name, int region, int customizable = 1) {
    // One name serves three collections, and the pvehicle points at the frontend of the same name,
    // which is how a stock car finds its region.
    return "collection car " + name + "\nname " + name + "\nisStandardDef 1\n" + "collection frontend " +
           name + "\nCollectionName " + name + "\nregion " + std::to_string(region) + "\nIsCustomizable " +
           std::to_string(customizable) + "\ncollection pvehicle " + name + "\nMODEL " + name +
           "\nfrontend frontend " + name + "\nPlayerUsable 1\nCollectionName " + name + "\n";
}

// CarType refers to the car's pvehicle, so the text needs a Car of that name as well.
inline std::string Preset(const std::string &name, const std::string &car, int filter) {
    return "collection presetride " + name + "\nCarType pvehicle " + car + "\nPresetCarFilter " +
           std::to_string(filter) + "\nCollectionName " + name + "\n";
}

class Loaded {
public:
    explicit Loaded(const std::string &collections) {
        AttribAlloc::Init();
        std::vector<uint8_t> pack;
        std::string error;
        if (!WriteVaultPack({Classes() + collections}, pack, error) || pack.empty()) {
            mError = error;
            return;
        }
        // The loader gets its own block on a 64-byte boundary. It is freed straight after the
        // load, whereas mData stays until the destructor.
        void *copy = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
        std::memcpy(copy, pack.data(), pack.size());
        mVault = InitializeSingleAttributeVault(copy, static_cast<uint32_t>(pack.size()), "db", &mData, 0,
                                                true, "car stable test database");
        bFree(copy);
        if (!mVault)
            mError = "the vault did not load";
        gDatabaseVault = mVault;
    }
    ~Loaded() {
        if (!mVault)
            return;
        // Order matters: the vault is taken down and garbage collected while it is still held,
        // then it is released, and a second collection follows once its files are unregistered.
        // mData goes last.
        mVault->Clean();
        mVault->Deinitialize();
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        mVault->Release();
        // Both names come from the "db" given to the loader; change them together.
        RemoveDepFile("db.bin");
        RemoveVault("db.vlt");
        if (Attrib::Database::sThis)
            Attrib::Database::sThis->CollectGarbage();
        gDatabaseVault = nullptr;
        bFree(mData);
    }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
    bool Ok() const { return mVault != nullptr; }

    Attrib::Vault *mVault = nullptr;
    void *mData = nullptr;
    std::string mError;
};

} // namespace CarDatabase

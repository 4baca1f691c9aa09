// Registers the "db" and "cars" entries of arbitrary bytes taken as a vault
// pack, then takes them out again: nothing is read outside the pack, and
// afterwards no file of either stays registered.
#include "Misc/AttribAsset.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Registers two vaults from one pack, the second depending on the first, frees the pack at once
// and unloads them in the opposite order. Check aborts the run when a rule is broken. The database
// vault is held in the global gDatabaseVault, which is set back to null before the next input.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CollectGarbage() {
    if (Attrib::Database::sThis)
        Attrib::Database::sThis->CollectGarbage();
}

// The vault may be null when its entry did not load; data is then still freed if there is any.
void Unload(Attrib::Vault *vault, const std::string &name, void *data) {
    if (vault) {
        if (gDatabaseVault && gDatabaseVault != vault)
            gDatabaseVault->Clean();
        vault->Clean();
        vault->Deinitialize();
        CollectGarbage();
        vault->Release();
        // Each name must have been registered exactly once, so each removal has to report 1.
        Check(RemoveDepFile((name + ".bin").c_str()) == 1);
        Check(RemoveVault((name + ".vlt").c_str()) == 1);
        CollectGarbage();
    }
    if (data)
        bFree(data);
}

const char *kDb = R"(
vault db
type float 4
type int 4
class car layout 8
field mass float layout 0
field grip int layout 4
field power float array
collection car default
mass 1000
power 1 2 3
collection car base parent default
grip 2
)";

// The parent collection, base, is defined in kDb, so this vault needs the db entry to be
// registered first.
const char *kCars = R"(
vault cars
database no
depends db.bin
type float 4
class car layout 8
field mass float layout 0
collection car sport parent base
mass 800
)";

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> pack;
    std::string error;
    if (WriteVaultPack({kDb, kCars}, pack, error))
        add(pack.data(), pack.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    void *pack = bMalloc(static_cast<int>(size + 1), bMemoryAlignmentFlags(64));
    if (!pack)
        return 0;
    if (size)
        std::memcpy(pack, data, size);
    const uint32_t n = static_cast<uint32_t>(size);
    void *dbData = nullptr;
    void *carsData = nullptr;
    gDatabaseVault = InitializeSingleAttributeVault(pack, n, "db", &dbData, 0, true, "fuzz pack");
    Attrib::Vault *cars = InitializeSingleAttributeVault(pack, n, "cars", &carsData, 0, true, "fuzz pack");
    // Freed while both vaults are still loaded, so neither may keep a pointer into the pack.
    bFree(pack);
    Unload(cars, "cars", carsData);
    Unload(gDatabaseVault, "db", dbData);
    gDatabaseVault = nullptr;
    for (const char *name : {"db.bin", "db.vlt", "cars.bin", "cars.vlt"})
        Check(FindDepFile(name) == nullptr && FindVault(name) == nullptr);
    return 0;
}

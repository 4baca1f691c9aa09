// carperf: prints the absolute performance figures of cars as CSV, so that
// a data author sees what a change to a car's attributes does without
// driving it.
//   carperf <source> [car ...]
// The source is a vault description file (".vaults"), a vault pack
// (".BIN", its "db" vault) or a disc image (".iso", "GLOBAL\ATTRIBUTES.BIN"
// on it). Cars are pvehicle collections named by key; without names every
// car of the source is printed. Each row gives the figures of the car's
// active physics (element 0 of its "vehicle"), then for each blueprint type
// (grip, drift, drag, speed challenge) its 47 corrected levels and its tier.

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Host/cdvd/sceCd.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/Disculator.hpp"
#include "Misc/bFile.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "ovurcore/filesys/filesys.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"
#include "tools/lib/DiscMount.hpp"
#include "tools/lib/VaultPackWriter.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The source given on the command line is brought to pack bytes in memory, whichever kind it is,
// then loaded as one vault and queried through the generated attribute classes. main fetches the
// bytes and converts a textual description first, LoadBytes passes them to a Database, and
// PrintCars writes the header and has PrintCar write the rows. The lookups go through the global
// Attrib::Database rather than through the Database object, which must therefore stay loaded until
// the last row is out. CSV goes to stdout and messages to stderr, so the table can be redirected
// on its own.
constexpr const char *kPackName = "GLOBAL\\ATTRIBUTES.BIN";
// The header takes its column groups from this order while the rows count from BLUEPRINT_FIRST, so
// the names must stay in the order of the enum.
constexpr const char *kBluePrintNames[BLUEPRINT_NUM] = {"grip", "drift", "drag", "speed_challenge"};

// Only s is folded to lower case, so tail must be given in lower case: "CARS.ISO" matches ".iso",
// but nothing containing capitals in tail could match.
bool EndsWith(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    // Without this check s.size() - n would wrap around for a short name, as both are unsigned.
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = s[s.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

// An empty file counts as read: inserting no characters marks only ss as failed, so bytes ends up
// empty and the result is true.
bool ReadFile(const std::string &path, std::vector<uint8_t> &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    bytes.assign(s.begin(), s.end());
    return static_cast<bool>(in) || in.eof();
}

// The attribute database vault, loaded from a pack.
class Database {
public:
    ~Database() { Unload(); }

    // Meant for one load per object, since a second would overwrite mVault and mData without
    // releasing them. The block returned through mData belongs to this object and is freed by
    // Unload.
    bool LoadPack(const void *pack, uint32_t size, const char *name) {
        mVault = InitializeSingleAttributeVault(pack, size, "db", &mData, 0, true, name);
        if (!mVault)
            std::fprintf(stderr, "carperf: %s holds no loadable \"db\" vault\n", name);
        return mVault != nullptr;
    }

    // Does nothing without a vault, so the destructor may follow an explicit call or an early
    // return from main. The order matters: the vault is emptied and garbage collected while still
    // referenced, then released and its two files deregistered, and mData is freed last, after the
    // second collection.
    void Unload() {
        if (!mVault)
            return;
        mVault->Clean();
        mVault->Deinitialize();
        if (Attrib::Database::sThis)
            Attrib::Database::Get().CollectGarbage();
        mVault->Release();
        mVault = nullptr;
        RemoveDepFile("db.bin");
        RemoveVault("db.vlt");
        if (Attrib::Database::sThis)
            Attrib::Database::Get().CollectGarbage();
        if (mData)
            bFree(mData);
        mData = nullptr;
    }

private:
    Attrib::Vault *mVault = nullptr;
    void *mData = nullptr;
};

// The vault is loaded from a temporary aligned copy that is freed at once, whether or not the load
// worked, so what the vault needs later has to live in the Database's mData and not in pack.
bool LoadBytes(Database &db, const std::vector<uint8_t> &bytes, const char *name) {
    void *pack = bMalloc(static_cast<int>(bytes.size() + 16), bMemoryAlignmentFlags(16));
    if (!pack) {
        std::fprintf(stderr, "carperf: no memory for %s\n", name);
        return false;
    }
    std::memcpy(pack, bytes.data(), bytes.size());
    const bool ok = db.LoadPack(pack, static_cast<uint32_t>(bytes.size()), name);
    bFree(pack);
    return ok;
}

// Both lookups are checked before anything goes to stdout, so a car that fails leaves a message
// but no partial row.
bool PrintCar(Attrib::Key key, const char *label) {
    const Attrib::Gen::pvehicle car(key);
    if (!car.GetConstCollection()) {
        std::fprintf(stderr, "carperf: no car (pvehicle) %s\n", label);
        return false;
    }
    const Attrib::Gen::vehicle physics(car.vehicle(ACTIVE));
    if (!physics.GetConstCollection()) {
        std::fprintf(stderr, "carperf: car %s names no physics (vehicle)\n", label);
        return false;
    }
    Physics::Info::AbsolutePerformanceStats stats;
    stats.Fetch(physics);
    std::printf("%s", label);
    for (int t = Physics::PERFORMANCE_SIMPLE_START; t <= Physics::PERFORMANCE_SIMPLE_LAST; ++t)
        std::printf(",%.6g", static_cast<double>(stats.performanceTypeMap[t]));
    // Columns must follow the header in PrintCars exactly: 47 levels and a tier make 48 per
    // blueprint, 192 for all four.
    for (int b = BLUEPRINT_FIRST; b <= BLUEPRINT_LAST; ++b) {
        const BluePrintType blueprint = static_cast<BluePrintType>(b);
        const Physics::Info::CorrectedPerformance performance(car, blueprint);
        for (int t = Physics::PERFORMANCE_START; t <= Physics::PERFORMANCE_LAST; ++t)
            std::printf(",%.6g", static_cast<double>(performance.performanceLevels.performanceTypeMap[t]));
        std::printf(",%u", Physics::Info::GetTier(
                               car, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(blueprint),
                               blueprint));
    }
    std::printf("\n");
    return true;
}

// Returns the exit code: 0 if every requested row was printed, otherwise 1. The header comes out
// first, even if no car is found afterwards.
int PrintCars(int argc, char **argv) {
    std::printf("car");
    for (int t = Physics::PERFORMANCE_SIMPLE_START; t <= Physics::PERFORMANCE_SIMPLE_LAST; ++t)
        std::printf(",%s", Physics::GetNameForPerformanceType(static_cast<Physics::ePerformanceType>(t)));
    for (const char *blueprint : kBluePrintNames) {
        for (int t = Physics::PERFORMANCE_START; t <= Physics::PERFORMANCE_LAST; ++t)
            std::printf(",%s:%s", blueprint,
                        Physics::GetNameForPerformanceType(static_cast<Physics::ePerformanceType>(t)));
        std::printf(",%s:TIER", blueprint);
    }
    std::printf("\n");
    bool ok = true;
    if (argc > 2) {
        // &= still calls PrintCar after a failure, where && would skip it, so one unknown name
        // doesn't suppress the remaining cars.
        for (int i = 2; i < argc; ++i)
            ok &= PrintCar(Attrib::StringToKey(argv[i]), argv[i]);
        return ok ? 0 : 1;
    }
    const Attrib::Class *cls = Attrib::Database::Get().GetClass(Attrib::Gen::pvehicle::ClassKey());
    if (!cls) {
        std::fprintf(stderr, "carperf: the source has no cars (class pvehicle)\n");
        return 1;
    }
    // A key of zero ends the walk.
    for (Attrib::Key k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k)) {
        const Attrib::Gen::pvehicle car(k);
        // Named as it is asked for: several cars share a model.
        const char *name = car.CollectionName();
        char hex[16];
        // Fallback label for a car whose stored name is missing or doesn't hash back to its key;
        // key 0x1a2b becomes "0x00001a2b", ten characters plus the terminator.
        std::snprintf(hex, sizeof(hex), "0x%08x", k);
        ok &= PrintCar(k, name && *name && Attrib::StringToKey(name) == k ? name : hex);
    }
    return ok ? 0 : 1;
}

} // namespace

// Exits with 2 when no source is given, 0 for --help, and 1 when the source can't be read,
// converted or loaded.
int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        std::fprintf(stderr, "usage: carperf <file.vaults | pack.BIN | disc.iso> [car ...]\n");
        return argc < 2 ? 2 : 0;
    }
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(256 * 1024);
    AttribAlloc::Init();
    const std::string source = argv[1];
    std::vector<uint8_t> bytes;
    Database db;
    DiscMount disc;
    if (EndsWith(source, ".iso")) {
        if (!disc.Mount(source, "carperf"))
            return 1;
        if (!disc.Read(kPackName, bytes)) {
            std::fprintf(stderr, "carperf: %s has no %s\n", source.c_str(), kPackName);
            return 1;
        }
    } else if (!ReadFile(source, bytes)) {
        std::fprintf(stderr, "carperf: cannot read %s\n", source.c_str());
        return 1;
    }
    // The description is text, so it is built into a pack in memory; after the swap all three
    // kinds of source continue alike with pack bytes.
    if (EndsWith(source, ".vaults")) {
        std::string error;
        std::vector<uint8_t> pack;
        if (!WriteVaultPackFromFile(std::string(bytes.begin(), bytes.end()), pack, error)) {
            std::fprintf(stderr, "carperf: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        bytes.swap(pack);
    }
    if (!LoadBytes(db, bytes, source.c_str()))
        return 1;
    Physics::Info::Init();
    return PrintCars(argc, argv);
}

/*
 * Ties a package chunk to the screen shown for it. The name hash read from the chunk picks the
 * factory row, GetDataChunk supplies the bytes, and Activate builds the screen, to which the two
 * notify methods then forward messages. Close unloads the package from the engine and ends in
 * UnActivate, which deletes the screen and frees a decompressed copy. A pointer from GetDataChunk
 * to such a copy is therefore dead after UnActivate.
 */
#include "Frontend/FEPackageData.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEPackageFormat.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/TrackStreamer.hpp"

#include <cstring>
#include <strings.h>

// Above zero while Activate is building a screen. It counts rather than flags, so an Activate
// nested in another does not clear it early.
int32_t FEPackageData::mInScreenConstructor = 0;

namespace {

// Only the pointer is kept, so the caller's text must outlive its use here. The setter turns null
// into "", so readers never get null.
const char *gLoadinScreenPackageName = "";

uint32_t Read32(const void *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Ignores case. Only the first name may be null.
bool SameName(const char *a, const char *b) {
    return a && strcasecmp(a, b) == 0;
}

} // namespace

const char *GetLoadingScreenPackageName() {
    return gLoadinScreenPackageName;
}

void SetLoadingScreenPackageName(const char *name) {
    gLoadinScreenPackageName = name ? name : "";
}

void *FEPackageData::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "FEPackageData");
}

void FEPackageData::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "FEPackageData");
}

// An uncompressed package is used in place, inside the chunk, and is not owned. For a compressed
// one DataChunk stays null until GetDataChunk fills it.
FEPackageData::FEPackageData(bChunk *chunk) : MyChunk(chunk) {
    if (chunk && chunk->GetID() == BCHUNK_FENG_PACKAGE) {
        DataChunk = reinterpret_cast<unsigned char *>(chunk->GetData());
        DataSize = static_cast<uint32_t>(chunk->GetSize());
    }
    CreateData = FindScreenCreateData(GetNameHash());
}

FEPackageData::~FEPackageData() {
    FreeCopy();
    DataChunk = nullptr;
}

// Borrowed chunk data keeps its pointer and size, so an uncompressed record can be loaded again; a
// compressed one has to be decompressed anew.
void FEPackageData::FreeCopy() {
    if (mOwnsCopy && DataChunk) {
        bFree(DataChunk);
        DataChunk = nullptr;
        DataSize = 0;
    }
    mOwnsCopy = false;
}

unsigned int FEPackageData::GetNameHash() const {
    if (!MyChunk)
        return 0;
    const auto *data = reinterpret_cast<const unsigned char *>(MyChunk->GetData());
    uint32_t size = static_cast<uint32_t>(MyChunk->GetSize());
    // A compressed chunk starts with the hash itself, ahead of the LZ block, so the name is known
    // without decompressing.
    if (MyChunk->GetID() == BCHUNK_FENG_PACKAGE_COMPRESSED)
        return size >= 4 ? Read32(data) : 0;
    if (MyChunk->GetID() != BCHUNK_FENG_PACKAGE)
        return 0;
    // The name starts at byte 40, so 41 bytes is the least that can hold even its terminator.
    if (size < 41 || Read32(data) != FEChunk_Package || Read32(data + 8) != FEChunk_Header ||
        Read32(data + 16) <= 0x1FFFF)
        return 0;
    // The terminator must lie inside the chunk, or hashing the name would run past its end.
    const void *end = std::memchr(data + 40, 0, size - 40);
    return end ? FEHashUpper(reinterpret_cast<const char *>(data + 40)) : 0;
}

// On failure the result is null and size is left unwritten.
unsigned char *FEPackageData::GetDataChunk(const char *name, uint32_t *size) {
    if (!MyChunk)
        return nullptr;
    if (MyChunk->GetID() == BCHUNK_FENG_PACKAGE) {
        if (size)
            *size = DataSize;
        return DataChunk;
    }
    if (MyChunk->GetID() != BCHUNK_FENG_PACKAGE_COMPRESSED)
        return nullptr;
    // The copy made for the load still in use serves a second request.
    if (DataChunk) {
        if (size)
            *size = DataSize;
        return DataChunk;
    }
    const auto *payload = reinterpret_cast<const unsigned char *>(MyChunk->GetData());
    uint32_t payloadSize = static_cast<uint32_t>(MyChunk->GetSize());
    if (payloadSize < 4 + sizeof(LZHeader)) {
        EnableReleasePrintf = 1;
        bReleasePrintf("FEPackageData: compressed package %s: the chunk has no LZ header\n",
                       name ? name : "?");
        return nullptr;
    }
    LZHeader header;
    std::memcpy(&header, payload + 4, sizeof header);
    uint32_t unpacked = header.UncompressedSize;
    // The size comes from the data, so it is bounded before anything is allocated. The limit of
    // 4,194,304 also keeps the casts to int below positive.
    if (unpacked == 0 || unpacked > MAX_PACKAGE_SIZE) {
        EnableReleasePrintf = 1;
        bReleasePrintf("FEPackageData: compressed package %s claims %u bytes (at most %u)\n",
                       name ? name : "?", unpacked, MAX_PACKAGE_SIZE);
        return nullptr;
    }
    int flags = 0;
    if (SameName(name, "FeMainMenu.fng") || SameName(name, "FEHubMap.fng") ||
        SameName(name, "FEHubTree.fng")) {
        TheTrackStreamer.MakeSpaceInPool(static_cast<int>(unpacked), true, FORCE_DEFRAG_TOP);
        flags = 0x47;
    } else if (SameName(name, "Loading.fng")) {
        flags = 0x40;
    }
    // Only the three packages that had pool space made for them get a second try, with 0x40; the
    // others fail at once.
    auto *copy = static_cast<unsigned char *>(bMalloc(static_cast<int>(unpacked), flags));
    if (!copy && flags == 0x47)
        copy = static_cast<unsigned char *>(bMalloc(static_cast<int>(unpacked), 0x40));
    if (!copy) {
        EnableReleasePrintf = 1;
        bReleasePrintf("FEPackageData: compressed package %s: no room for %u bytes\n", name ? name : "?",
                       unpacked);
        return nullptr;
    }
    int got =
        LZDecompressBounded(payload + 4, static_cast<int>(payloadSize - 4), copy, static_cast<int>(unpacked));
    // A short decode frees the copy before the record has changed, so a later call starts afresh.
    if (got != static_cast<int>(unpacked)) {
        EnableReleasePrintf = 1;
        bReleasePrintf("FEPackageData: compressed package %s decodes to %d of its %u bytes\n",
                       name ? name : "?", got, unpacked);
        bFree(copy);
        return nullptr;
    }
    DataChunk = copy;
    DataSize = unpacked;
    mOwnsCopy = true;
    if (size)
        *size = DataSize;
    return DataChunk;
}

// The package must not be null. Both links are set before the factory runs, so code run during
// construction can get from package to record; pScreen is still null then, and messages arriving
// meanwhile are dropped.
void FEPackageData::Activate(FEPackage *package, int arg) {
    mInScreenConstructor += 1;
    package->pUserParam = this;
    pPackage = package;
    pScreen = ScreenFactory(GetNameHash(), package, arg);
    // Read after the screen is built, so it includes changes made to Controllers during
    // construction.
    LastKnownControlMask = static_cast<int32_t>(package->Controllers);
    mInScreenConstructor -= 1;
}

void FEPackageData::UnActivate() {
    if (pScreen) {
        MenuScreen *screen = pScreen;
        // Cleared before the delete, so messages sent during destruction find no screen and a
        // nested call cannot delete it twice.
        pScreen = nullptr;
        // The same test as in ScreenFactory, so the manager hears of both ends of a screen's life:
        // priority 99 is reported, 100 is not. It is taken before the delete, while the package is
        // still as the screen left it.
        bool tell = pPackage && !pPackage->bErrorScreen && pPackage->Priority < 100;
        delete screen;
        if (tell && FEManager::mInstance)
            FEManager::mInstance->OnScreenDestructed();
    }
    if (pPackage) {
        pPackage->pUserParam = nullptr;
        pPackage->UserParam = 0;
    }
    pPackage = nullptr;
    FreeCopy();
}

// A second call returns at once, since UnActivate clears pPackage.
void FEPackageData::Close() {
    if (!pPackage)
        return;
    FEPackage *package = pPackage;
    // The objects' caches go before the engine unloads (and may free) the package.
    for (FEObject *obj = package->GetFirstObject(); obj; obj = obj->GetNext())
        obj->Cached = nullptr;
    if (cFEng::mInstance) {
        cFEng::mInstance->HackClearCache(package);
        cFEng::mInstance->UnloadPackage(package);
    }
    UnActivate();
}

void FEPackageData::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
    if (pScreen)
        pScreen->BaseNotify(msg, obj, param1, param2);
}

void FEPackageData::NotifySoundMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
    if (pScreen)
        pScreen->BaseNotifySound(msg, obj, param1, param2);
}

// Returns the first row with this hash, even one without a constructor function, which
// ScreenFactory would skip.
const ScreenFactoryDatum *FEPackageData::FindScreenCreateData(unsigned hash) {
    for (const ScreenFactoryDatum &row : ScreenFactoryData)
        if (FEHashUpper(row.FEngPackageFilename) == hash)
            return &row;
    return nullptr;
}

MenuScreen *FEPackageData::ScreenFactory(unsigned screen_filename_hash, FEPackage *package, int arg) {
    for (const ScreenFactoryDatum &row : ScreenFactoryData) {
        if (!row.ConstructorFunction || FEHashUpper(row.FEngPackageFilename) != screen_filename_hash)
            continue;
        // This lives on the stack, so a screen must copy what it needs and not keep the pointer.
        ScreenConstructorData data;
        data.PackageFilename = row.FEngPackageFilename;
        data.pPackage = package;
        data.Arg = arg;
        MenuScreen *screen = row.ConstructorFunction(&data);
        if (!screen)
            return nullptr;
        // Runs once the constructor function has returned, and before the manager is told, so
        // OnScreenConstructed gets an initialised screen.
        screen->InitInstance();
        if (package && !package->bErrorScreen && package->Priority < 100 && FEManager::mInstance)
            FEManager::mInstance->OnScreenConstructed(screen);
        return screen;
    }
    return nullptr;
}

/*
 * Chunk callbacks create and delete one record per interface package chunk, and the singleton's
 * list owns those records. When a package is reported loaded or about to go, its record is
 * activated or deactivated, and messages then find their record by package pointer. A lookup by
 * name moves the hit to the head of the list, so even a plain query changes the order, and a walk
 * must not rely on it across such a call.
 */
#include "Frontend/FEPackageManager.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

#include <strings.h>
#include <vector>

FEPackageManager *FEPackageManager::mInstance = nullptr;

FEPackageManager::~FEPackageManager() {
    while (FEPackageData *d = First()) {
        ScreenList.Remove(d);
        delete d;
    }
}

void FEPackageManager::Init() {
    if (!mInstance)
        mInstance = new FEPackageManager();
}

// Returns 1 for the two package chunk ids and 0 for any other. The manager is made on the first
// package chunk, so nobody has to call Init beforehand.
int FEPackageManager::LoaderFEngPackage(bChunk *chunk) {
    unsigned id = chunk->GetID();
    if (id != BCHUNK_FENG_PACKAGE && id != BCHUNK_FENG_PACKAGE_COMPRESSED)
        return 0;
    Init();
    mInstance->Loader(chunk, IsCurrentlyHotChunking());
    return 1;
}

int FEPackageManager::UnloaderFEngPackage(bChunk *chunk) {
    unsigned id = chunk->GetID();
    if (id != BCHUNK_FENG_PACKAGE && id != BCHUNK_FENG_PACKAGE_COMPRESSED)
        return 0;
    // With no manager there is no record to drop, but the chunk still counts as handled.
    if (mInstance)
        mInstance->UnLoader(chunk, IsCurrentlyHotChunking());
    return 1;
}

void FEPackageManager::Loader(bChunk *chunk, bool) {
    auto *d = new FEPackageData(chunk);
    // Added at the tail, so if an older record has the same name hash, that one keeps winning
    // lookups by name.
    ScreenList.AddTail(d);
    if (PrintChunkLoading)
        bPrintf("LoaderFEngPackage: record for %s package 0x%08X (%s)\n",
                chunk->GetID() == BCHUNK_FENG_PACKAGE_COMPRESSED ? "compressed" : "plain", d->GetNameHash(),
                d->CreateData ? d->CreateData->FEngPackageFilename : "no screen row");
}

void FEPackageManager::UnLoader(bChunk *chunk, bool) {
    if (cFEng::mInstance)
        cFEng::mInstance->ServiceFengOnly();
    FEPackageData *d = FindFEPackageData(chunk);
    if (!d)
        return;
    d->bWasSetupForHotchunk = 0;
    // Close runs while the record is still listed, so a lookup made during it can still find the
    // record. Unlinking must come before the delete, or the list would keep a freed node.
    d->Close();
    ScreenList.Remove(d);
    delete d;
}

// Cuts everything up to the last backslash: Menus\FeDialog.fng gives FeDialog.fng. Forward slashes
// are not separators. The result points into the argument and lives only as long as it does; null
// gives null.
const char *FEPackageManager::GetBasePkgName(const char *name) {
    const char *base = name;
    for (const char *p = name; p && *p; ++p)
        if (*p == '\\')
            base = p + 1;
    return base;
}

FEPackageData *FEPackageManager::FindFEPackageData(const char *name) {
    if (!name)
        return nullptr;
    unsigned hash = FEHashUpper(GetBasePkgName(name));
    // Only hashes are compared, never the text, so two names with equal hashes are the same
    // package here.
    for (FEPackageData *d = First(); d; d = Next(d)) {
        if (d->GetNameHash() != hash)
            continue;
        // Relinking in mid-walk works because the function returns at once and never steps on from
        // the moved node.
        ScreenList.Remove(d);
        ScreenList.AddHead(d);
        return d;
    }
    return nullptr;
}

// Matches the chunk's address, which tells apart two chunks holding packages of one name. Unlike
// the lookup by name, it leaves the order alone.
FEPackageData *FEPackageManager::FindFEPackageData(bChunk *chunk) {
    for (FEPackageData *d = First(); d; d = Next(d))
        if (d->MyChunk == chunk)
            return d;
    return nullptr;
}

FEPackage *FEPackageManager::FindPackage(const char *name) {
    FEPackageData *d = FindFEPackageData(name);
    // Null means either that no record has the name or that its record has no package at the
    // moment.
    return d ? d->pPackage : nullptr;
}

MenuScreen *FEPackageManager::FindScreen(const char *name) {
    FEPackageData *d = FindFEPackageData(name);
    return d ? d->pScreen : nullptr;
}

unsigned char *FEPackageManager::GetPackageData(const char *name, uint32_t *size) {
    FEPackageData *d = FindFEPackageData(name);
    // Without a record, size is not written, so callers must test the pointer before using it.
    return d ? d->GetDataChunk(name, size) : nullptr;
}

bool FEPackageManager::GetVisibility(const char *name) {
    FEPackageData *d = FindFEPackageData(name);
    return d && d->IsVisible != 0;
}

bool FEPackageManager::SetPackageDataArg(const char *name, int arg) {
    FEPackageData *d = mInstance ? mInstance->FindFEPackageData(name) : nullptr;
    if (!d)
        return false;
    // The value waits in the record until PackageWasLoaded passes it to Activate, so it has to be
    // set before the package finishes loading.
    d->mArg = arg;
    return true;
}

void FEPackageManager::PackageWasLoaded(FEPackage *package) {
    FEPackageData *d = package ? FindFEPackageData(package->GetName()) : nullptr;
    if (d)
        d->Activate(package, d->mArg);
}

void FEPackageManager::PackageWillBeUnloaded(FEPackage *package) {
    // The record bound to this package first: two chunks may carry
    // packages of one name, and the other record must keep its package.
    FEPackageData *d = nullptr;
    for (FEPackageData *e = First(); e && package && !d; e = Next(e))
        if (e->pPackage == package)
            d = e;
    // Reached only when no record holds this pointer. The lookup reorders the list, which is
    // harmless now that the walk above has ended.
    if (!d && package)
        d = FindFEPackageData(package->GetName());
    if (d)
        d->UnActivate();
}

void FEPackageManager::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
    for (FEPackageData *d = First(); d; d = Next(d))
        if (d->pPackage && d->pPackage == param2)
            d->NotificationMessage(msg, obj, param1, param2);
}

void FEPackageManager::NotifySoundMessage(unsigned msg, FEObject *obj, unsigned param1, FEPackage *param2) {
    for (FEPackageData *d = First(); d; d = Next(d))
        if (d->pPackage && d->pPackage == param2)
            d->NotifySoundMessage(msg, obj, param1, param2);
}

void FEPackageManager::BroadcastMessage(unsigned msg) {
    // Collected first: a screen's handler may close packages meanwhile. Every
    // record with a package is reached, however many there are.
    std::vector<FEPackageData *> targets;
    for (FEPackageData *d = First(); d; d = Next(d)) {
        if (!d->pPackage)
            continue;
        // Only the mouse state message respects disabled input; other messages go to every record
        // with a package.
        if (msg == MOUSE_STATE_MESSAGE && !d->pPackage->bInputEnabled)
            continue;
        targets.push_back(d);
    }
    for (FEPackageData *d : targets) {
        // A record closed by an earlier handler is gone from the list.
        bool still = false;
        // Compares addresses only. The record may already be deleted, so d must not be
        // dereferenced until it has been found in the list.
        for (FEPackageData *e = First(); e && !still; e = Next(e))
            still = e == d;
        if (still && d->pPackage)
            d->NotificationMessage(msg, nullptr, 0, d->pPackage);
    }
}

void FEPackageManager::Tick() {
    if (mInstance)
        mInstance->BroadcastMessage(TICK_MESSAGE);
}

void FEPackageManager::ErrorTick() {
    if (mInstance)
        mInstance->BroadcastMessage(ERROR_TICK_MESSAGE);
}

unsigned FEPackageManager::GetActiveScreensChecksum() {
    unsigned sum = 0;
    for (FEPackageData *d = First(); d; d = Next(d)) {
        const char *name = d->pPackage ? d->pPackage->GetName() : nullptr;
        if (!name || strcasecmp(name, "QIV_TUNQ.fng") == 0)
            continue;
        // Addition gives the same sum in any order, which matters because name lookups reshuffle
        // the list. It wraps at 32 bits, and a name held by two records counts twice.
        sum += bStringHash(name);
    }
    return sum;
}

void FEPackageManager::CloseAllPackages(int close_permanent) {
    for (FEPackageData *d = First(); d;) {
        // The successor is taken first, so the walk continues from the right place even if closing
        // relinks the current record.
        FEPackageData *next = Next(d);
        // A permanent package stays open unless close_permanent is nonzero; it only has its cache
        // cleared.
        if (d->IsPermanent == 0 || close_permanent)
            d->Close();
        else if (d->pPackage && cFEng::mInstance)
            cFEng::mInstance->HackClearCache(d->pPackage);
        d = next;
    }
}

int FEPackageManager::GetNumRecords() {
    int n = 0;
    for (FEPackageData *d = First(); d; d = Next(d))
        ++n;
    return n;
}

unsigned FEngGetActiveScreensChecksum() {
    return FEPackageManager::mInstance ? FEPackageManager::mInstance->GetActiveScreensChecksum() : 0;
}

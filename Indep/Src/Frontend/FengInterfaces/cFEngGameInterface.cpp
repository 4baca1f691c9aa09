/*
 * Answers the engine's callbacks by passing them to the package manager, the renderer and the pad
 * input, each of which may be absent. Loading turns resource names into hashes or movie name
 * blocks and then starts the package; unloading detaches its objects and frees those blocks. For
 * drawing, BeginPackageRendering decides once per package whether it is shown and leaves the
 * answer in RenderThisPackage, which RenderObject reads for each object that follows.
 */
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"

#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FEObjectCallbacks.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FEngRender.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "PSX2Platform.hpp"

#include <cctype>
#include <cstring>

int g_discErrorOccured = 0;
const char *FEngPleaseRenderSinglePackage = nullptr;
// All three start with every channel at full, so the recolouring in RenderObject looks the same in
// each mode until they are set.
FEColor gNormal(0xFFFFFFFFu);
FEColor gTint(0xFFFFFFFFu);
FEColor gRapsheet(0xFFFFFFFFu);

cFEngGameInterface *cFEngGameInterface::pInstance = nullptr;

namespace {
constexpr unsigned kDroppedA = 0x05922615u;
constexpr unsigned kDroppedB = 0x7E4D1288u;
constexpr unsigned kMovieRequest = 4; // RT_Movie
} // namespace

cFEngGameInterface::cFEngGameInterface() {
    pInstance = this;
}

cFEngGameInterface::~cFEngGameInterface() {
    if (pInstance == this)
        pInstance = nullptr;
}

void cFEngGameInterface::GetBaseName(char *out, int size, const char *path) {
    if (!out || size <= 0)
        return;
    // Terminated first, so each early return below leaves an empty string.
    out[0] = 0;
    if (!path)
        return;
    // For "a/b.c.d" start is 2 and dot is 5, which gives "b.c". The name ".abc" is kept whole, but
    // "a/.b" comes out empty because dot and start are both 2.
    const int len = static_cast<int>(std::strlen(path));
    int start = 0;
    int dot = -1;
    for (int i = 0; i < len; ++i) {
        if (path[i] == '/' || path[i] == '\\')
            start = i + 1;
        else if (path[i] == '.' && i > 0)
            dot = i;
    }
    int end = len;
    if (dot >= 0) {
        // The last dot lies in a folder name, as in "dir.x/name" with dot 3 and start 6.
        if (dot < start)
            return;
        end = dot;
    }
    int n = 0;
    for (int i = start; i < end && n < size - 1; ++i)
        out[n++] = path[i];
    out[n] = 0;
}

unsigned char *cFEngGameInterface::GetPackageData(const char *name, unsigned char **, bool &free,
                                                  unsigned int &size) {
    // Tells the engine not to free the bytes, which come from the package manager. Without a
    // manager the result is null and size keeps the caller's value.
    free = false;
    if (!FEPackageManager::mInstance)
        return nullptr;
    uint32_t n = 0;
    unsigned char *bytes = FEPackageManager::mInstance->GetPackageData(name, &n);
    size = n;
    return bytes;
}

int cFEngGameInterface::LoadResources(FEPackage *, int count, FEResourceRequest *requests) {
    for (int i = 0; i < count; ++i) {
        FEResourceRequest &r = requests[i];
        char name[kMovieNameSize];
        GetBaseName(name, sizeof name, r.pFilename);
        // Upper case makes the hash independent of spelling: "Tex/Logo.tga" and "LOGO.TGA" both
        // become "LOGO". The cast matters because toupper is undefined for negative character
        // values.
        for (char *c = name; *c; ++c)
            *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        if (r.Type == kMovieRequest) {
            // The name block is pointer-sized, never squeezed into the 32-bit handle.
            char *block = static_cast<char *>(bMalloc(kMovieNameSize, 0));
            // If the allocation fails the handle stays null, which UnloadResources skips, and the
            // load still reports 1.
            if (block)
                std::memcpy(block, name, sizeof name);
            r.pHandle = block;
            r.Handle = 0;
        } else {
            r.Handle = bStringHash(name);
        }
        r.UserParam = 0;
    }
    return 1;
}

bool cFEngGameInterface::UnloadResources(FEPackage *, int count, FEResourceRequest *requests) {
    // Only movie requests own memory, since the others hold just a hash and their pHandle is not
    // set by LoadResources. Clearing the pointer keeps a second call from freeing the block twice.
    for (int i = 0; i < count; ++i)
        if (requests[i].Type == kMovieRequest && requests[i].pHandle) {
            bFree(requests[i].pHandle);
            requests[i].pHandle = nullptr;
        }
    return true;
}

void cFEngGameInterface::PackageWasLoaded(FEPackage *package) {
    package->InitializePackage();
    package->bExecuting = true;
    // A package that is not a library gets one update of zero ticks, before the package manager is
    // told about it.
    if (!package->bIsLibrary)
        package->Update(pEngine, 0);
    if (FEPackageManager::mInstance)
        FEPackageManager::mInstance->PackageWasLoaded(package);
    FEngMovieStarter movies(package);
    package->ForAllObjects(&movies);
    FEngHidePCObjects hide;
    package->ForAllObjects(&hide);
    // Sampled at load, not at each draw, so a race status that appears later changes the mode only
    // when another package loads.
    iGameMode = GRaceStatus::fObj ? 1 : 0;
}

bool cFEngGameInterface::PackageWillUnload(FEPackage *package) {
    // Movies are stopped and cached drawing data released while the package's objects can still be
    // visited, and only then does the manager hear of the unload.
    FEngMovieStopper stop;
    package->ForAllObjects(&stop);
    RenderObjectDisconnect disconnect;
    package->ForAllObjects(&disconnect);
    if (FEPackageManager::mInstance)
        FEPackageManager::mInstance->PackageWillBeUnloaded(package);
    return true;
}

void cFEngGameInterface::NotificationMessage(unsigned int msg, FEObject *object, unsigned int param1,
                                             FEPackage *param2) {
    // These two messages end here and do not reach the screens.
    if (msg == kDroppedA || msg == kDroppedB)
        return;
    if (FEPackageManager::mInstance)
        FEPackageManager::mInstance->NotificationMessage(msg, object, param1, param2);
}

void cFEngGameInterface::NotifySoundMessage(unsigned int msg, FEObject *object, unsigned int param1,
                                            FEPackage *param2) {
    if (FEPackageManager::mInstance)
        FEPackageManager::mInstance->NotifySoundMessage(msg, object, param1, param2);
}

void cFEngGameInterface::BeginPackageRendering(FEPackage *package) {
    // Starts as true and each test can only clear it, so a package must pass them all. After a
    // disc error with a different single package named, nothing is drawn. A package without a name
    // skips the visibility test.
    RenderThisPackage = true;
    const unsigned hash = package->GetNameHash();
    if (g_discErrorOccured && hash != kDiscErrorHash)
        RenderThisPackage = false;
    if (FEngPleaseRenderSinglePackage && FEHashUpper(FEngPleaseRenderSinglePackage) != hash)
        RenderThisPackage = false;
    if (FEPackageManager::mInstance && package->GetName() &&
        !FEPackageManager::mInstance->GetVisibility(package->GetName()))
        RenderThisPackage = false;
    // Called for hidden packages too, because RenderThisPackage holds back only the objects.
    // EndPackageRendering makes the closing call just as unconditionally.
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->PrepForPackage(package);
}

void cFEngGameInterface::EndPackageRendering(FEPackage *package) {
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->PackageFinished(package);
}

void cFEngGameInterface::GenerateRenderContext(unsigned short context, FEObject *object) {
    if (cFEngRender::mInstance)
        cFEngRender::mInstance->GenerateRenderContext(context, object);
}

bool cFEngGameInterface::GetContextTransform(unsigned short context, FEMatrix4 &matrix) {
    // Context 0 and a missing renderer both leave the identity. The copy below is by bytes between
    // two matrix types, so their layouts must stay the same.
    matrix.Identify();
    if (context != 0 && cFEngRender::mInstance)
        if (const auto *rc = cFEngRender::mInstance->GetRenderContext(context))
            std::memcpy(&matrix, &rc->matrix, sizeof(matrix));
    return true;
}

void cFEngGameInterface::RenderObject(FEObject *object) {
    // The colour is written into the object's own data, replacing what was there, even when the
    // package is not drawn. A mode outside 0 to 2 leaves it alone.
    if (object->Flags & 0x10) {
        if (FEObjData *d = object->GetObjData()) {
            if (iGameMode == 0)
                d->Col = gNormal;
            else if (iGameMode == 1)
                d->Col = gTint;
            else if (iGameMode == 2)
                d->Col = gRapsheet;
        }
    }
    if (RenderThisPackage && cFEngRender::mInstance)
        cFEngRender::mInstance->AddToRenderList(object);
}

unsigned int cFEngGameInterface::GetJoyPadMask(unsigned char pad) {
    return cFEngJoyInput::mInstance ? cFEngJoyInput::mInstance->GetJoyPadMask(pad) : 0;
}

bool cFEngGameInterface::DoesPointTouchObject(float x, float y, FEObject *object) {
    return FE::Object::TestForIntersection(x, y, object);
}

bool cFEngGameInterface::IsFEObjectVisible(FEObject *object) {
    // Bit 0 set means hidden, and a null object counts as not visible.
    return object && !(object->Flags & 1u);
}

void cFEngGameInterface::HackClearCache(FEPackage *package) {
    // The same visitor as on unload, but the package stays loaded.
    RenderObjectDisconnect disconnect;
    if (package)
        package->ForAllObjects(&disconnect);
}

void cFEngGameInterface::OutputWarning(const char *text, FEng_WarningLevel level) {
    if (!text || level == FEng_NonWarning)
        return;
    bPrintf("FEng: %s\n", text);
    // The match depends on the exact wording of the engine's message, quotes included. If that
    // text changes, the program no longer stops here. The message is logged first so that the
    // reason comes before the abort.
    if (level == FEng_HardWarning && std::strstr(text, "\"FeMainMenu.fng\" cannot be pushed"))
        PlatformAbort("the main menu's package \"FeMainMenu.fng\" was refused (the reason is above); the "
                      "front end cannot go on without it");
}

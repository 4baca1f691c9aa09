// Interface packages of arbitrary bytes through the package reader (with a
// library the host serves), and bundles of arbitrary chunks through the
// chunk loaders: package records are made, each package's data is handed to
// the engine (compressed ones decoded), loaded, updated, drawn and unloaded,
// and the bundle is unloaded. Nothing may read outside the data, and
// everything goes back to the engine pool.
#include "fuzz/support/FuzzCheck.hpp"
#include "FEng/FEGameInterface.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FngWriter.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first input byte picks the path: odd sends the rest through the chunk loaders as a bundle,
// even hands it to the engine's reader as one bare package. Both paths give a package that loads
// to the same exercise, which links it, runs a few frames with changing buttons and unloads it.
// The host answers the engine's calls, serving one library from its own bytes and passing other
// names to the package manager. The pool's allocation count is taken before host and engine exist
// and must be the same once both are gone.
#define Check(ok) TwFuzzCheckAt((ok), "feng_package", __LINE__)

// Turns description lines into package bytes. A description that does not parse gives an empty
// vector, and the error text is dropped. The lz flag counts only together with chunk; the bare
// form ignores it.
std::vector<uint8_t> Package(const std::vector<std::string> &lines, bool chunk = false, bool lz = false) {
    fng::Package pkg;
    std::string error;
    std::vector<uint8_t> out;
    if (fng::ReadPackageDescription(lines, 1, pkg, error))
        chunk ? fng::WritePackageChunk(pkg, lz, out, error) : fng::WritePackage(pkg, out, error);
    return out;
}

// The name and the guid 77 are a contract with other code here: the menu's libref line asks for
// exactly these, and the host compares the name before it serves the bytes.
const std::vector<std::string> kLibrary = {"package Lib.fng",
                                           "file C:Lib.fng",
                                           "object Image SHARED guid 77",
                                           "  data Color 1 2 3 4",
                                           "  script Init length 10",
                                           "    track Color",
                                           "      key 0 1 2 3 4",
                                           "  endscript",
                                           "endobject"};

// One package that touches many record kinds: a parented button with a response, a script with
// keys and an event, a string, a library object and a package response. Object L carries no data
// of its own; the libref line ties it to guid 77 in the library.
const std::vector<std::string> kMenu = {"package FeMainMenu.fng",
                                        "library Lib.fng",
                                        "resource 1 Image 0 a.tga",
                                        "object Group G",
                                        "  data Color 255 255 255 255",
                                        "endobject",
                                        "object Image B parent G flags button resource 0",
                                        "  data Color 255 255 255 255",
                                        "  data Position 0 0 5",
                                        "  response PAD_ACCEPT",
                                        "    command PostMessageToGame param 1 target game",
                                        "  endresponse",
                                        "  script Init length 100",
                                        "    track Position",
                                        "      key 0 0 0 5",
                                        "      key 100 10 0 0",
                                        "    event 0x1234 game 50",
                                        "  endscript",
                                        "endobject",
                                        "object String S",
                                        "  labelhash 0x55",
                                        "  text Hi",
                                        "endobject",
                                        "object Image L flags library",
                                        "endobject",
                                        "libref L Lib.fng 77",
                                        "packageresponse PAD_BACK",
                                        "endresponse"};

class Host : public FEGameInterface {
public:
    // Built again for each host, thus once per input. The engine is given a pointer into this
    // vector, so it must not be resized while an engine uses the host.
    std::vector<uint8_t> Library = Package(kLibrary);
    unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                  unsigned int &size) override {
        if (name && std::strcmp(name, "Lib.fng") == 0) {
            *data = nullptr;
            // The bytes belong to the host's vector, so the caller is told not to release them.
            free = false;
            size = static_cast<unsigned int>(Library.size());
            return Library.data();
        }
        // Other names are looked up among the manager's records, which exist only while a bundle
        // is loaded.
        if (FEPackageManager::mInstance)
            return FEPackageManager::mInstance->GetPackageData(name, &size);
        return nullptr;
    }
    int LoadResources(FEPackage *, int, FEResourceRequest *) override { return 1; }
    bool UnloadResources(FEPackage *, int, FEResourceRequest *) override { return true; }
    void PackageWasLoaded(FEPackage *p) override {
        if (FEPackageManager::mInstance)
            FEPackageManager::mInstance->PackageWasLoaded(p);
    }
    // Returning true lets the unload go on after the manager has been told.
    bool PackageWillUnload(FEPackage *p) override {
        if (FEPackageManager::mInstance)
            FEPackageManager::mInstance->PackageWillBeUnloaded(p);
        return true;
    }
    bool UnloadUnreferencedLibrary(FEPackage *) override { return true; }
    void NotificationMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void NotifySoundMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void BeginPackageRendering(FEPackage *) override {}
    void EndPackageRendering(FEPackage *) override {}
    void GenerateRenderContext(unsigned short, FEObject *) override {}
    // False reports that no transform was supplied; the matrix is left as it came.
    bool GetContextTransform(unsigned short, FEMatrix4 &) override { return false; }
    void RenderObject(FEObject *) override {}
    void GetViewTransformation(FEMatrix4 *m) override { m->Identify(); }
    // Only pad 0 has buttons, matching the single joypad the target sets on the engine.
    unsigned int GetJoyPadMask(unsigned char pad) override { return pad == 0 ? Pad : 0; }
    void GetMouseInfo(FEMouseInfo &info) override { info = {}; }
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    bool IsFEObjectVisible(FEObject *) override { return true; }
    void OutputWarning(const char *, FEng_WarningLevel) override {}
    unsigned int Pad = 0;
};

// Counts allocations, not bytes. A negative pool number falls back to pool 0, and a pool that does
// not exist counts as 0.
int PoolAllocations() {
    MemoryPool *pool = MemoryPools[FEngMemoryPoolNumber < 0 ? 0 : FEngMemoryPoolNumber];
    return pool ? pool->NumAllocations : 0;
}

// Expects a package that is loaded but not yet in the engine's list. It is unloaded at the end, so
// the caller must not touch the pointer afterwards.
void Exercise(FEngine &engine, Host &host, FEPackage *p) {
    // These fields are set before the package joins the list, so the first update already finds
    // input enabled and the engine pointer in place.
    p->Priority = 0;
    p->Controllers = 1;
    p->bInputEnabled = true;
    p->pEnginePtr = &engine;
    engine.PackList.AddPackage(p);
    for (int i = 0; i < 6; ++i) {
        // Gives a new button pattern each frame: 0, 0x11, 0x22, 0x33, 0x44, 0x55. The mask keeps
        // seven bits and would first change a value at i = 8, where 0x88 becomes 0x08.
        host.Pad = static_cast<unsigned int>(i * 0x11) & 0x7F;
        // Six updates of 40 come to 240, more than the length of 100 given to the menu seed's Init
        // script.
        engine.Update(40, 0);
        engine.Render();
    }
    engine.UnloadPackage(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    // Runs once per process, and before the first count, so what the setup itself allocates is
    // never taken for a leak.
    static bool started = [] {
        InitFEngMemoryPool();
        FEPackageManager::Init();
        return true;
    }();
    (void)started;
    const int before = PoolAllocations();
    {
        // The host is declared before the engine, so it is destroyed after it and the interface
        // pointer stays valid through the engine's destructor. The enclosing block ends both
        // before the final count.
        Host host;
        FEngine engine;
        engine.pInterface = &host;
        engine.SetNumJoyPads(1);
        const uint8_t mode = data[0];
        data += 1;
        size -= 1;
        // Only the lowest bit matters; the remaining bits of the mode byte are ignored.
        if (mode & 1) {
            // A bundle: aligned as bundles are read.
            const int n = static_cast<int>(size);
            // An input of just the mode byte gives n = 0. One byte is still requested, so the
            // loaders get a real block with a length of zero.
            void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
            if (size)
                std::memcpy(block, data, size);
            auto *chunks = static_cast<bChunk *>(block);
            LoadChunks(chunks, n, "FUZZ.BUN");
            FEPackageManager *mgr = FEPackageManager::mInstance;
            // Finding a record by name moves it to the head: collect first.
            std::vector<FEPackageData *> records;
            for (FEPackageData *d = mgr->First(); d; d = mgr->Next(d))
                records.push_back(d);
            for (FEPackageData *d : records) {
                uint32_t bytes = 0;
                // The same name is asked of whatever record was found, and it is the name of the
                // menu seed's package. A record that yields no data is skipped.
                unsigned char *pkg = d->GetDataChunk("FeMainMenu.fng", &bytes);
                if (!pkg)
                    continue;
                if (FEPackage *p = engine.LoadPackage(pkg, bytes, false)) {
                    // The record learns of its package before any update or unload, since the host
                    // passes the engine's notices on to the manager that holds these records.
                    d->Activate(p, 0);
                    Exercise(engine, host, p);
                }
            }
            // The chunks are unloaded while their block still exists, and the record count must be
            // back at zero before the memory is freed.
            UnloadChunks(chunks, n, "FUZZ.BUN");
            Check(mgr->GetNumRecords() == 0);
            bFree(block);
        } else {
            // The reader takes writable bytes, so it works on a copy and the fuzzer's input stays
            // unchanged.
            std::vector<uint8_t> copy(data, data + size);
            if (FEPackage *p = engine.LoadPackage(copy.data(), static_cast<uint32_t>(copy.size()), false))
                Exercise(engine, host, p);
        }
        // Messages left over from the frames are handled before the libraries are deleted.
        engine.ProcessMessageQueue();
        // Libraries pulled in by references stay on the engine's own list. Each is taken off
        // before it is deleted; otherwise the next call would return the same, already deleted
        // one.
        while (FEPackage *lib = engine.GetFirstLibrary()) {
            engine.RemoveFromLibraryList(lib);
            delete lib;
        }
    }
    Check(PoolAllocations() == before);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    std::vector<uint8_t> menu = Package(kMenu);
    std::vector<uint8_t> seed = {0};
    seed.insert(seed.end(), menu.begin(), menu.end());
    add(seed.data(), seed.size());
    ChunkWriter c;
    for (bool lz : {false, true}) {
        // Alignment is worked out from the start of the bundle, without the mode byte. That fits
        // the target, which drops the byte before it copies the rest into an aligned block.
        c.AlignChunk(16);
        std::vector<uint8_t> chunk = Package(kMenu, true, lz);
        c.Write(chunk.data(), chunk.size());
    }
    // The leading 1 selects the bundle path, as the 0 above selects the bare one.
    std::vector<uint8_t> bundle = {1};
    bundle.insert(bundle.end(), c.Bytes().begin(), c.Bytes().end());
    add(bundle.data(), bundle.size());
}

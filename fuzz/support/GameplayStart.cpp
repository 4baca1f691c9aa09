/*
 * Brings up the attribute, string and event systems with the database vault once per process, then
 * serves each input as the gameplay pack. The start-up runs in the initializer of a local static,
 * so later calls pass straight through. For each input a memory-file image is built in one block,
 * with the bytes both plain and LZ-written. The caller holds that block while the files are in
 * use, then hands it back to be withdrawn and freed.
 */
#include "fuzz/support/GameplayStart.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "AttribSys/AttribAlloc.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Gameplay/GManager.hpp"
#include "Misc/AttribAsset.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"
#include "eventsys/EventSys.hpp"
#include "Misc/bFile.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/MemoryFileWriter.hpp"
#include "tools/lib/StartupDisc.hpp"

namespace {

class EventAllocator : public EventSys::IAllocator {
public:
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

} // namespace

void TwStartGameplayOnce() {
    static bool started = [] {
        AttribAlloc::Init();
        bInitSharedStringPool(64 * 1024);
        // Static, because the event runtime is given its address and goes on running after this
        // function returns.
        static EventAllocator events;
        EventSys::InitParameters p;
        p.allocator = &events;
        p.event_pool_sizes[0] = 16384;
        p.event_pool_sizes[1] = 16384;
        p.sequencer_limit = 416;
        p.allow_messages = true;
        p.disable_dictionary = true;
        EventSys::Init(&p);
        const std::vector<uint8_t> pack = StartupDisc::DatabasePack();
        void *copy = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
        std::memcpy(copy, pack.data(), pack.size());
        static void *data = nullptr;
        gDatabaseVault = InitializeSingleAttributeVault(copy, static_cast<uint32_t>(pack.size()), "db", &data,
                                                        0, true, "db");
        bFree(copy);
        // Without the database the targets would run on nothing, so a failed load stops the
        // program.
        if (!gDatabaseVault)
            std::abort();
        GManager::sMeasuringPoolSource = 0;
        return true;
    }();
    (void)started;
}

void *TwAddGameplayPackFiles(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> pack(data, data + size);
    MemoryFileWriter writer;
    writer.AddFile("GLOBAL\\GAMEPLAY.BIN", pack);
    writer.AddFile("GLOBAL\\GAMEPLAY.LZC", LZWriteRAWW(pack));
    const std::vector<uint8_t> image = writer.Build();
    void *files = bMalloc(static_cast<int>(image.size()), bMemoryAlignmentFlags(64));
    std::memcpy(files, image.data(), image.size());
    if (!AddMemoryFile(files, static_cast<int>(image.size()), "fuzz files"))
        std::abort();
    return files;
}

void TwRemoveGameplayPackFiles(void *files) {
    RemoveMemoryFile(files);
    bFree(files);
}

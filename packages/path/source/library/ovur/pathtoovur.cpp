// The platform adapter on the core system layer, and the allocator hooks.

#include "path/source/library/ovur/pathtoovur.hpp"

#include "path/source/library/cmn/pathi.hpp"
#include "path/source/library/ovur/pathtoiallocator.hpp"

#include "QivXSound/OvurStream/src/stream.hpp"
#include "ovurcore/filesys/hlafile.hpp"
#include "ovurcore/filesys/hlsfile.hpp"
#include "ovurcore/filesys/syncfile.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/System.hpp"
#include "snd/source/library/cmn/snd.hpp"

#include <cstdio>
#include <cstring>

namespace Path {

// Gives the engine its clock, its periodic task and its file loads, and routes its memory requests
// to an allocator. CountPass counts 100 Hz sound passes, GetMilliseconds turns the count into
// time, and TaskService compares that with sNextTask to decide when the engine runs.
// PATH_setallocator has to come before PATH_vectortoovur6, which takes memory for the lock and the
// adapter through those hooks.
IPathToOvur *IPathToOvur::ovurimp = nullptr;
std::atomic<uint64_t> PathToOvur6::sPasses{0};
uint64_t PathToOvur6::sNextTask = 0;
Qiv::Allocator::IAllocator *PathToIAllocator::memimp = nullptr;
Qiv::Allocator::TagValuePair PathToIAllocator::tags{};

void *PathToIAllocator::Alloc(unsigned int size) {
    return memimp ? memimp->Alloc(size, &tags) : nullptr;
}

void PathToIAllocator::Free(void *p) {
    if (memimp)
        memimp->Free(p, 0);
}

// Whole seconds and the remainder are converted apart, so a large count is not multiplied by 1000
// before the division. 250 ticks at 100 Hz give 2000 + 500 = 2500.
uint64_t PathToOvur6::TicksToMilliseconds(uint64_t ticks, uint32_t hz) {
    return hz ? ticks / hz * 1000 + ticks % hz * 1000 / hz : 0;
}

void PathToOvur6::CountPass() {
    sPasses.fetch_add(1, std::memory_order_relaxed);
}

PathToOvur6::PathToOvur6() {
    pathprintf = std::printf;
    pathlogf = nullptr;
    pathabortmsg = OVUR_abortmessage;
    SNDSYS_add100hzclient(CountPass);
    sNextTask = GetMilliseconds() + 1000;
    // Asked at every run: the pass keeps to the adapter's own time, which a
    // headless run advances per field, rather than to the task timer's ticks.
    SYNCTASK_add(TaskService, -1, 0, nullptr);
}

PathToOvur6::~PathToOvur6() {
    pathprintf = nullptr;
    pathlogf = nullptr;
    pathabortmsg = nullptr;
    SYNCTASK_del(TaskService);
    SNDSYS_remove100hzclient(CountPass);
}

void PathToOvur6::TaskService(void *, int) {
    // The constructor registers this task before ovurimp is assigned, so the pointer can still be
    // null here.
    if (!ovurimp)
        return;
    const uint64_t now = ovurimp->GetMilliseconds();
    if (now < sNextTask)
        return;
    // Counted from the actual time, so late runs are not made up: due at 1000 but run at 1030, the
    // next is due at 1080.
    sNextTask = now + 50;
    PATHI_servicetask();
}

uint64_t PathToOvur6::GetMilliseconds() {
    return TicksToMilliseconds(sPasses.load(std::memory_order_relaxed), 100);
}

int PathToOvur6::GetMinStreamBufferSize(int requests) {
    return STREAM_overhead(requests, 0, 0) + 6144;
}

int PathToOvur6::FileExists(const char *name) {
    return FILE_exists(name) ? 1 : 0;
}

int PathToOvur6::FileSize(const char *name) {
    const int64_t size = FILE_size(name);
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

// A size of 0 means the whole file. The buffer comes from PATHI_memalloc and passes to the caller,
// so it goes back through PATHI_memfree; op goes up even when the read fails.
char *PathToOvur6::LoadFile(const char *name, int &op, int size) {
    if (!name)
        return nullptr;
    if (size == 0)
        size = FileSize(name);
    if (size <= 0)
        return nullptr;
    auto *data = static_cast<char *>(PATHI_memalloc(static_cast<unsigned int>(size)));
    if (data) {
        const int file = FILESYS_opensync(name, 1, 100);
        const int64_t read = file ? FILESYS_readsync(file, 0, data, size, 100) : 0;
        if (file)
            FILESYS_closesync(file, 100);
        // A file that does not open or gives fewer bytes is no load.
        if (read != size) {
            PATHI_memfree(data);
            data = nullptr;
        }
    }
    ++op;
    return data;
}

char *PathToOvur6::LoadFileSync(const char *name, int size) {
    return LoadFile(name, mSyncOps, size);
}

int PathToOvur6::LoadFileDone(int, char *&) {
    return 1;
}

void PathToOvur6Async::AsyncCallback(int) {}

char *PathToOvur6Async::LoadFile(const char *name, int &op, int size) {
    if (synchmode != FILELOAD_ASYNC) {
        op = kSyncLoadOp;
        return LoadFileSync(name, size);
    }
    if (!name)
        return nullptr;
    if (size < 1)
        size = FileSize(name);
    if (size < 1)
        return nullptr;
    auto *data = static_cast<char *>(PATHI_memalloc(static_cast<unsigned int>(size)));
    if (!data)
        return nullptr;
    const int id = ASYNCFILE_loadat(name, data, size);
    if (id == 0) {
        PATHI_memfree(data);
        return nullptr;
    }
    ASYNCFILE_setcallback(id, AsyncCallback);
    op = id;
    return data;
}

// Has to be polled, since the callback does nothing. Status 1 releases the request and takes the
// buffer it hands back.
int PathToOvur6Async::LoadFileDone(int op, char *&data) {
    if (op == kSyncLoadOp)
        return 1;
    const int status = ASYNCFILE_getstatus(op);
    if (status == -1)
        return 1;
    if (status == 1) {
        void *buffer = nullptr;
        ASYNCFILE_release(op, &buffer, nullptr);
        if (buffer)
            data = static_cast<char *>(buffer);
        return 1;
    }
    return 0;
}

} // namespace Path

using namespace Path;

// The tags are copied but the allocator is only pointed to, so it must outlive the blocks taken
// from it. Changing it while such blocks exist would send them back to the wrong allocator.
void PATH_setallocator(Qiv::Allocator::IAllocator *allocator, const Qiv::Allocator::TagValuePair *tags) {
    PathToIAllocator::memimp = allocator;
    PathToIAllocator::tags = tags ? *tags : Qiv::Allocator::TagValuePair{};
    memalloc = PathToIAllocator::Alloc;
    memfree = PathToIAllocator::Free;
}

IPathToOvur *PATH_vectortoovur6() {
    // The old adapter goes first because its destructor unregisters the same static callbacks that
    // the new constructor registers.
    delete IPathToOvur::ovurimp;
    IPathToOvur::ovurimp = nullptr;
    // This pair leaves one lasting effect: the mutex exists before the constructor registers the
    // task.
    if (PATHI_lock("PATH_vectortoovur6", 0x7FFFFFFF))
        PATHI_unlock();
    IPathToOvur::ovurimp = new PathToOvur6();
    return IPathToOvur::ovurimp;
}

/*
 * Keeps a list of subscribed images, whose descriptors each carry a key and the head of a client
 * list, and turns calls, instance creation and value changes into walks over those lists.
 * System::Init must run first, because it settles the allocators and creates the semaphore.
 * Subscribe then links an image, a handle copies a descriptor's address and key, and every later
 * use of the handle compares that key with the descriptor again. Client records belong to their
 * callers and are linked in place, so one must stay in memory until it is unsubscribed. Where a
 * method has a plain and a Fast form, the plain one holds the lock around the Fast one.
 */
#include "ruri/source/library/cmn/ruri.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bStringHash.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace Ruri {

bPtr32<RuriDef::SystemDesc> gSystems{0};
// The last key handed out, shared by all images so that an image subscribed again gets fresh keys
// and handles from its earlier life no longer match.
uint16_t gUniqueKeyId = 0;
Qiv::Allocator::ICoreAllocator *gpCoreAllocator = nullptr;
Qiv::Allocator::IAllocator *gpAllocator = nullptr;
bool gIsAllocSet = false;
bool gIsCoreAllocatorCreated = false;
bool gIsAllocatorCreated = false;
bool gIsInited = false;
int gMutexHandle = -1;
// The thread id holding the semaphore, or -1 for none. It is atomic because Lock and Unlock read
// it before they know whether they hold the semaphore; gMutexLocks changes only while it is held.
std::atomic<int> gMutexOwner{-1};
int gMutexLocks = 0;

namespace {

// The general allocator over the core one.
class IAllocatorToICoreAdaptor : public Qiv::Allocator::IAllocator {
public:
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *) override {
        return gpCoreAllocator->Alloc(size, "RuriAlloc", 1);
    }
    void Free(void *p, size_t) override { gpCoreAllocator->Free(p, 0); }
    int AddRef() override { return 0; }
    // There is no real count behind AddRef, so the first Release destroys the adaptor. Its memory
    // came from the core allocator, which must therefore still be set at this point.
    int Release() override {
        this->~IAllocatorToICoreAdaptor();
        gpCoreAllocator->Free(this, 0);
        return 0;
    }
};

// The core allocator over a general one.
class ICoreToIAllocatorAdaptor : public Qiv::Allocator::ICoreAllocator {
public:
    void *Alloc(size_t size, const char *, unsigned int) override {
        return gpAllocator->Alloc(size, nullptr);
    }
    void *Alloc(size_t size, const char *, unsigned int, unsigned int, unsigned int) override {
        return gpAllocator->Alloc(size, nullptr);
    }
    void Free(void *p, size_t) override { gpAllocator->Free(p, 0); }
};

// Host functions behind the 32-bit client function ids.
enum ClientKind : uint8_t { KIND_PARAMETER = 1, KIND_CONSTRUCTOR = 2, KIND_DESTRUCTOR = 3 };
struct ClientFunction {
    ClientKind kind;
    void (*fn)();
};
constexpr uint32_t kMaxClientFunctions = 256;
// Filled from the front and never reordered or emptied, so an id stays good for the life of the
// process. Slots below gNumClientFunctions are not written again, which lets readers go without
// the mutex.
ClientFunction gClientFunctions[kMaxClientFunctions];
std::atomic<uint32_t> gNumClientFunctions{0};
std::mutex gClientFunctionsMutex;

// Returns the slot number plus one, which keeps 0 free to mean no function: with 5 entries in the
// table, a new function goes into slot 5 and gets id 6. The kind is part of the match, so one
// address used under two kinds takes two slots.
uint32_t Intern(ClientKind kind, void (*fn)()) {
    const uint32_t n = gNumClientFunctions.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < n; ++i)
        if (gClientFunctions[i].fn == fn && gClientFunctions[i].kind == kind)
            return i + 1;
    std::lock_guard<std::mutex> lock(gClientFunctionsMutex);
    const uint32_t m = gNumClientFunctions.load(std::memory_order_relaxed);
    // Another thread may have entered the same function between the first scan and taking the
    // mutex, so the entries added since then are searched before a new one is made.
    for (uint32_t i = n; i < m; ++i)
        if (gClientFunctions[i].fn == fn && gClientFunctions[i].kind == kind)
            return i + 1;
    if (m == kMaxClientFunctions || !fn)
        return 0;
    gClientFunctions[m] = ClientFunction{kind, fn};
    // The count is raised after the slot is written, with release order, so that a reader who sees
    // the new count also sees the finished entry.
    gNumClientFunctions.store(m + 1, std::memory_order_release);
    return m + 1;
}

// An id entered under another kind gives null, so a function is never called through a signature
// it was not registered with. Callers skip a client whose lookup gives null.
void (*Lookup(uint32_t id, ClientKind kind))() {
    if (id == 0 || id > gNumClientFunctions.load(std::memory_order_acquire))
        return nullptr;
    const ClientFunction &f = gClientFunctions[id - 1];
    return f.kind == kind ? f.fn : nullptr;
}

void CallParameter(ClientRecord *c, Parameter *params) {
    if (auto fn = reinterpret_cast<ParameterFn>(Lookup(c->pClientFunc, KIND_PARAMETER)))
        fn(params, c->pClientData.get());
}

// The cast holds because link is the first member of ClientRecord, so both share one address.
ClientRecord *Record(ClientLink *link) {
    return reinterpret_cast<ClientRecord *>(link);
}

// Pushes a client at the head of a list; false for a record outside the arena.
bool Push(bPtr32<ClientLink> &head, ClientRecord *client) {
    if (!client || !bArenaContains(client))
        return false;
    ClientLink *first = head.get();
    client->link.prev.set(nullptr);
    client->link.next.set(first);
    if (first)
        first->prev.set(&client->link);
    head.set(&client->link);
    return true;
}

// Unlinks a client that is on the list; false when it is not.
bool Remove(bPtr32<ClientLink> &head, ClientRecord *client) {
    if (!client)
        return false;
    ClientLink *at = head.get();
    while (at && at != &client->link)
        at = at->next.get();
    if (!at)
        return false;
    ClientLink *prev = at->prev.get();
    ClientLink *next = at->next.get();
    if (prev)
        prev->next.set(next);
    else
        head.set(next);
    if (next)
        next->prev.set(prev);
    at->next.set(nullptr);
    at->prev.set(nullptr);
    return true;
}

// Whether a descriptor lies in the tables of a system still subscribed. A
// handle bound to an image that has since gone points into freed memory:
// it is unbound without reading its old descriptor.
template <class Desc> bool InLiveSystem(const Desc *d) {
    // Only addresses are compared here; the descriptor itself is not read. The end is exclusive: a
    // table of 3 entries of 12 bytes covers offsets 0 to 35.
    const auto within = [d](const auto *table, int count) {
        if (!table || count <= 0)
            return false;
        const auto *first = reinterpret_cast<const unsigned char *>(table);
        const auto *at = reinterpret_cast<const unsigned char *>(d);
        return at >= first && at < first + sizeof(*table) * static_cast<size_t>(count);
    };
    for (RuriDef::SystemDesc *s = gSystems.get(); s; s = s->linkNode.pnext.get()) {
        // The descriptor's size picks the table at compile time: 16 bytes for globals, 12 for
        // functions and classes, which share one type and are therefore both searched.
        if constexpr (sizeof(Desc) == sizeof(RuriDef::GlobalVariableDesc)) {
            if (within(s->pGlobalVariableDesc.get(), s->numGlobalVariables))
                return true;
        } else {
            if (within(s->pFunctionDesc.get(), s->numFunctions) || within(s->pClassDesc.get(), s->numClasses))
                return true;
        }
    }
    return false;
}

// Returns 0 for a live binding. A negative key is itself the error to return, so once a stale
// handle has been reset here, later calls return ERROR_UNBOUND without searching the systems.
template <class Desc> int Validate(bPtr32<Desc> &entry, int32_t &key) {
    if (key < 0)
        return key;
    Desc *d = entry.get();
    if (!d)
        return ERROR_NOENTRY;
    // The order matters: the descriptor's key may be read only after its address is known to lie
    // in a subscribed image. The key comparison then catches an image that was removed and
    // subscribed again at the same address.
    if (InLiveSystem(d) && d->u == key)
        return 0;
    entry.set(nullptr);
    key = ERROR_UNBOUND;
    return ERROR_UNBOUND;
}

enum Kind { KIND_FUNCTIONS, KIND_CLASSES, KIND_GLOBALS };

template <class Desc> Desc *Find(const InterfaceId *id, Kind kind) {
    if (!id)
        return nullptr;
    const char *name = id->pString.get();
    if (!name)
        return nullptr;
    // The first pass accepts only systems whose checksum matches the id; the second takes any
    // system, so an entry is still found by name when the system checksum differs. Within a pass
    // the most recently subscribed image wins, as it is at the head of the list.
    for (int pass = 0; pass < 2; ++pass) {
        for (RuriDef::SystemDesc *s = gSystems.get(); s; s = s->linkNode.pnext.get()) {
            if (pass == 0 && s->crc != id->systemCrc)
                continue;
            int count = 0;
            Desc *table = nullptr;
            if constexpr (sizeof(Desc) == sizeof(RuriDef::GlobalVariableDesc)) {
                count = s->numGlobalVariables;
                table = s->pGlobalVariableDesc.get();
            } else {
                count = kind == KIND_FUNCTIONS ? s->numFunctions : s->numClasses;
                table = kind == KIND_FUNCTIONS ? s->pFunctionDesc.get() : s->pClassDesc.get();
            }
            for (int i = 0; table && i < count; ++i) {
                Desc &d = table[i];
                // The low half is compared as a signed 16-bit value, the type NameCrc returns:
                // 0x8A21 in the word matches an interfaceCrc of -30175. The cheap number test
                // spares most string comparisons, while the name decides when checksums collide.
                if (static_cast<int16_t>(d.u & 0xFFFF) == id->interfaceCrc && d.u >= 0) {
                    const char *entryName = d.pStringId.get();
                    if (entryName && std::strcmp(entryName, name) == 0)
                        return &d;
                }
            }
        }
    }
    return nullptr;
}

// A failed search also clears any earlier binding. The caller gets ERROR_NOTFOUND now, while later
// uses of the handle report ERROR_UNBOUND.
template <class H, class Desc> int Bind(H &handle, const InterfaceId *id, Kind kind) {
    Desc *d = Find<Desc>(id, kind);
    if (!d) {
        handle.mpPrivate.set(nullptr);
        handle.mKey = ERROR_UNBOUND;
        return ERROR_NOTFOUND;
    }
    handle.mpPrivate.set(d);
    handle.mKey = d->u;
    return 0;
}

// Holds the lock for a scope, so each early return releases it. Nesting is fine because Lock
// counts, and clients called under it may use the locking methods themselves.
struct Locked {
    Locked() { System::Lock(); }
    ~Locked() { System::Unlock(); }
};

// May free the instance, so callers must not touch it afterwards. The memory goes back without a
// destructor call.
void DropReference(Class *c) {
    c->mRefCount -= 1;
    if (c->mRefCount == 0)
        System::FreeFast(c);
}

bool Problem(char *problem, int size, const char *what, long value) {
    if (problem && size > 0)
        std::snprintf(problem, static_cast<size_t>(size), what, value);
    return false;
}

} // namespace

uint32_t ClientFunctionId(ParameterFn fn) {
    return Intern(KIND_PARAMETER, reinterpret_cast<void (*)()>(fn));
}
uint32_t ClientFunctionId(ConstructorFn fn) {
    return Intern(KIND_CONSTRUCTOR, reinterpret_cast<void (*)()>(fn));
}
uint32_t ClientFunctionId(DestructorFn fn) {
    return Intern(KIND_DESTRUCTOR, reinterpret_cast<void (*)()>(fn));
}

int16_t NameCrc(const char *name) {
    return static_cast<int16_t>(bStringHash(name) & 0xFFFF);
}

// System.

int System::SetAllocator(Qiv::Allocator::ICoreAllocator *allocator) {
    if (gIsInited)
        return ERROR_INITED;
    gpCoreAllocator = allocator;
    gpAllocator = nullptr;
    gIsAllocSet = allocator != nullptr;
    return 0;
}

// Whichever allocator interface is absent is built as an adaptor over the one present; with
// neither set, it fails with ERROR_NOMEMORY. Running it again forgets all linked images but does
// not restart the keys.
int System::Init() {
    if (!gpCoreAllocator && gpAllocator) {
        void *m = gpAllocator->Alloc(sizeof(ICoreToIAllocatorAdaptor), nullptr);
        if (!m)
            return ERROR_NOMEMORY;
        gpCoreAllocator = new (m) ICoreToIAllocatorAdaptor();
        gIsCoreAllocatorCreated = true;
    } else if (gpCoreAllocator && !gpAllocator) {
        void *m = gpCoreAllocator->Alloc(sizeof(IAllocatorToICoreAdaptor), "RuriAlloc", 1);
        if (!m)
            return ERROR_NOMEMORY;
        gpAllocator = new (m) IAllocatorToICoreAdaptor();
        gIsAllocatorCreated = true;
    }
    if (!gpCoreAllocator)
        return ERROR_NOMEMORY;
    // Shutdown leaves the semaphore in place, so a later Init reuses the handle.
    if (gMutexHandle < 0)
        gMutexHandle = KernelCreateSema(1, 20);
    gMutexOwner = -1;
    gMutexLocks = 0;
    gIsInited = true;
    gSystems.set(nullptr);
    return 0;
}

bool System::IsInited() {
    return gIsInited;
}

void System::Shutdown() {
    // Must come before the pointers are cleared, because the adaptor frees itself through
    // gpCoreAllocator.
    if (gIsAllocatorCreated && gpAllocator)
        gpAllocator->Release();
    gIsAllocatorCreated = false;
    gpAllocator = nullptr;
    gpCoreAllocator = nullptr;
    gIsAllocSet = false;
    gIsCoreAllocatorCreated = false;
    gIsInited = false;
    gSystems.set(nullptr);
    gUniqueKeyId = 0;
}

void System::Lock() {
    const int self = KernelGetThreadId();
    // Only this thread can have stored its own id, so a match proves that it already holds the
    // semaphore, and waiting again would block it forever. A client that calls System::Alloc from
    // within Function::Call thus takes the count from 1 to 2 and back.
    if (gMutexOwner.load(std::memory_order_acquire) != self) {
        KernelWaitSema(gMutexHandle);
        gMutexOwner.store(self, std::memory_order_release);
    }
    gMutexLocks += 1;
}

void System::Unlock() {
    if (gMutexOwner.load(std::memory_order_acquire) != KernelGetThreadId())
        return;
    gMutexLocks -= 1;
    if (gMutexLocks == 0) {
        // The owner is cleared before the signal. Done the other way round, a waiting thread could
        // store its id first and have it wiped by this store.
        gMutexOwner.store(-1, std::memory_order_release);
        KernelSignalSema(gMutexHandle);
    }
}

void *System::AllocFast(int size) {
    if (!gpCoreAllocator || size <= 0)
        return nullptr;
    return gpCoreAllocator->Alloc(static_cast<size_t>(size), "RuriAlloc", 1);
}

void *System::Alloc(int size) {
    Locked lock;
    return AllocFast(size);
}

void System::FreeFast(void *p) {
    if (!p)
        return;
    if (gpCoreAllocator)
        gpCoreAllocator->Free(p, 0);
    else if (gpAllocator)
        gpAllocator->Free(p, 0);
}

void System::Free(void *p) {
    Locked lock;
    FreeFast(p);
}

// Makes sure that Subscribe can follow every table and name without leaving the image. Each
// failure uses the comma operator: Problem fills the buffer, its result is dropped and
// ERROR_BADIMAGE is returned.
int System::Check(const void *image, int size, char *problem, int problemSize) {
    if (problem && problemSize > 0)
        problem[0] = 0;
    const auto *bytes = static_cast<const uint8_t *>(image);
    if (!image || size < static_cast<int>(sizeof(RuriDef::SystemDesc)))
        return Problem(problem, problemSize, "the image of %ld bytes is shorter than its header", size),
               ERROR_BADIMAGE;
    if (reinterpret_cast<uintptr_t>(image) % 4 != 0 || !bArenaContains(image))
        return Problem(problem, problemSize, "the image at %ld is not 4-byte aligned in the arena",
                       static_cast<long>(bArenaOffset(image))),
               ERROR_BADIMAGE;
    RuriDef::SystemDesc h;
    std::memcpy(&h, image, sizeof(h));
    // The header takes 40 bytes, then come functions, classes and globals in that order. With 2
    // functions, 1 class and 1 global that makes 40 + 24 + 12 + 16 = 92 bytes.
    const long tables = 40 + 12L * h.numFunctions + 12L * h.numClasses + 16L * h.numGlobalVariables;
    if (tables > size)
        return Problem(problem, problemSize, "its tables need %ld bytes, more than the image holds", tables),
               ERROR_BADIMAGE;
    const int entries = h.numFunctions + h.numClasses + h.numGlobalVariables;
    for (int i = 0; i < entries; ++i) {
        const bool global = i >= h.numFunctions + h.numClasses;
        // Finds the entry's name field, which is 4 bytes into a function or class and 8 into a
        // global, where the current value comes first. In the 92-byte example the global is entry
        // 3 and its field is at 40 + 36 + 8 = 84.
        const long at = global ? 40 + 12L * (h.numFunctions + h.numClasses) +
                                     16L * (i - h.numFunctions - h.numClasses) + 8
                               : 40 + 12L * i + 4;
        uint32_t name;
        std::memcpy(&name, bytes + at, 4);
        // The range test comes first so that the length given to memchr cannot wrap below zero.
        if (name >= static_cast<uint32_t>(size) ||
            !std::memchr(bytes + name, 0, static_cast<size_t>(size) - name))
            return Problem(problem, problemSize, "entry %ld's name lies outside the image or has no end", i),
                   ERROR_BADIMAGE;
        // Subscribing rewrites the header and the tables, so a name there
        // would lose its bytes and its end.
        if (name < static_cast<uint32_t>(tables))
            return Problem(problem, problemSize, "entry %ld's name lies inside the image's header or tables",
                           i),
                   ERROR_BADIMAGE;
    }
    return 0;
}

int System::Subscribe(void *image, int size) {
    char problem[128];
    // Everything is checked before the first write, which is why a refused image stays as it was.
    if (Check(image, size, problem, sizeof(problem)) < 0) {
        std::printf("Ruri: interface image refused: %s\n", problem);
        return ERROR_BADIMAGE;
    }
    auto *s = static_cast<RuriDef::SystemDesc *>(image);
    auto *base = static_cast<uint8_t *>(image);
    s->pFunctionDesc.set(reinterpret_cast<RuriDef::FunctionDesc *>(base + 40));
    s->pClassDesc.set(s->pFunctionDesc.get() + s->numFunctions);
    s->pGlobalVariableDesc.set(
        reinterpret_cast<RuriDef::GlobalVariableDesc *>(s->pClassDesc.get() + s->numClasses));
    // Keeps the checksum in the low half and puts the next key in the high half: key 3 with
    // checksum 0x8A21 gives 0x00038A21. Keys run from 1 to 0x7FFF and then start at 1 again, so
    // the word of a live entry is never negative and cannot be mistaken for an error code.
    auto key = [](int32_t &u) {
        gUniqueKeyId = static_cast<uint16_t>(gUniqueKeyId + 1);
        if (gUniqueKeyId & 0x8000)
            gUniqueKeyId = 1;
        u = static_cast<int32_t>((static_cast<uint32_t>(gUniqueKeyId) << 16) |
                                 (static_cast<uint32_t>(u) & 0xFFFF));
    };
    // One loop serves functions and classes because the class table directly follows the function
    // table and has the same entry type.
    for (int i = 0; i < s->numFunctions + s->numClasses; ++i) {
        RuriDef::FunctionDesc &d = s->pFunctionDesc.get()[i];
        // The image stores names as offsets from its own start; this turns them into arena
        // pointers. For an image at arena offset 0x1000, a name at 0x5C becomes 0x105C, and
        // Unsubscribe subtracts 0x1000 again.
        d.pStringId.set(reinterpret_cast<const char *>(base + d.pStringId.Offset));
        d.clients.set(nullptr);
        key(d.u);
    }
    for (int i = 0; i < s->numGlobalVariables; ++i) {
        RuriDef::GlobalVariableDesc &d = s->pGlobalVariableDesc.get()[i];
        d.pStringId.set(reinterpret_cast<const char *>(base + d.pStringId.Offset));
        d.clients.set(nullptr);
        key(d.u);
    }
    RuriDef::SystemDesc *first = gSystems.get();
    s->linkNode.pprev.set(nullptr);
    s->linkNode.pnext.set(first);
    if (first)
        first->linkNode.pprev.set(s);
    gSystems.set(s);
    return 0;
}

// Only an image found on the list is changed, so a second call returns ERROR_NOTFOUND and does not
// shift the names twice. A global's current value is left in the image and is what it starts with
// if subscribed again.
int System::Unsubscribe(void *image) {
    auto *s = static_cast<RuriDef::SystemDesc *>(image);
    RuriDef::SystemDesc *at = gSystems.get();
    while (at && at != s)
        at = at->linkNode.pnext.get();
    if (!at)
        return ERROR_NOTFOUND;
    // Every key turns stale (its half of the word -1, so the word is
    // negative); the checksums stay and the names go back to image offsets,
    // so that the same image can be subscribed again.
    const uint32_t base = bArenaOffset(s);
    for (int i = 0; i < s->numFunctions + s->numClasses; ++i) {
        s->pFunctionDesc.get()[i].u |= static_cast<int32_t>(0xFFFF0000u);
        s->pFunctionDesc.get()[i].pStringId.Offset -= base;
    }
    for (int i = 0; i < s->numGlobalVariables; ++i) {
        s->pGlobalVariableDesc.get()[i].u |= static_cast<int32_t>(0xFFFF0000u);
        s->pGlobalVariableDesc.get()[i].pStringId.Offset -= base;
    }
    RuriDef::SystemDesc *prev = s->linkNode.pprev.get();
    RuriDef::SystemDesc *next = s->linkNode.pnext.get();
    if (prev)
        prev->linkNode.pnext.set(next);
    else
        gSystems.set(next);
    if (next)
        next->linkNode.pprev.set(prev);
    s->linkNode.pnext.set(nullptr);
    s->linkNode.pprev.set(nullptr);
    return 0;
}

// Handles.

int FunctionHandle::SetFast(const InterfaceId *id) {
    return Bind<FunctionHandle, RuriDef::FunctionDesc>(*this, id, KIND_FUNCTIONS);
}
int FunctionHandle::Set(const InterfaceId *id) {
    Locked lock;
    return SetFast(id);
}
int FunctionHandle::Valid() {
    return Validate(mpPrivate, mKey);
}
int ClassHandle::SetFast(const InterfaceId *id) {
    // Classes use the function descriptor type, so the kind argument is what sends the search to
    // the class table.
    return Bind<ClassHandle, RuriDef::FunctionDesc>(*this, id, KIND_CLASSES);
}
int ClassHandle::Set(const InterfaceId *id) {
    Locked lock;
    return SetFast(id);
}
int ClassHandle::Valid() {
    return Validate(mpPrivate, mKey);
}
int GlobalVariableHandle::SetFast(const InterfaceId *id) {
    return Bind<GlobalVariableHandle, RuriDef::GlobalVariableDesc>(*this, id, KIND_GLOBALS);
}
int GlobalVariableHandle::Valid() {
    return Validate(mpPrivate, mKey);
}

// Functions.

int Function::CallFast(FunctionHandle *handle, void *params) {
    if (const int v = handle->Valid())
        return v;
    ClientLink *c = handle->mpPrivate->clients.get();
    if (!c)
        return ERROR_NOCLIENTS;
    while (c) {
        // The next link is read before the call because a client may unsubscribe itself, which
        // clears its links.
        ClientLink *next = c->next.get();
        CallParameter(Record(c), static_cast<Parameter *>(params));
        c = next;
    }
    return 0;
}

int Function::Call(FunctionHandle *handle, void *params) {
    Locked lock;
    return CallFast(handle, params);
}

int Function::SubscribeFast(FunctionHandle *handle, FunctionClient *client) {
    if (const int v = handle->Valid())
        return v;
    return Push(handle->mpPrivate->clients, client) ? 0 : ERROR_NOENTRY;
}

int Function::Subscribe(FunctionHandle *handle, FunctionClient *client) {
    Locked lock;
    return SubscribeFast(handle, client);
}

int Function::UnsubscribeFast(FunctionHandle *handle, FunctionClient *client) {
    if (const int v = handle->Valid())
        return v;
    // A client that was not on the list is not an error; the result is 0 either way.
    Remove(handle->mpPrivate->clients, client);
    return 0;
}

// Classes.

int ClassData::SendParameters(Parameter *params) {
    for (ClientLink *c = mUpdateClients.get(); c;) {
        ClientLink *next = c->next.get();
        CallParameter(Record(c), params);
        c = next;
    }
    return 0;
}

// The instance starts with one reference, which belongs to the creator and is given up by Release.
// On failure the out pointer is null.
int Class::CreateInstanceFast(ClassHandle *handle, void *params, int numMembers, Class **out) {
    if (out)
        *out = nullptr;
    if (const int v = handle->Valid())
        return v;
    void *m = System::AllocFast(sizeof(Class));
    // Instances are reached through 32-bit arena pointers, so a block from elsewhere is given back
    // and counts as out of memory.
    if (!m || !bArenaContains(m)) {
        System::FreeFast(m);
        return ERROR_NOMEMORY;
    }
    auto *c = static_cast<Class *>(m);
    std::memset(static_cast<void *>(c), 0, sizeof(*c));
    c->mpClassDesc.set(handle->mpPrivate.get());
    c->mRefCount = 1;
    // Sets the minimum size for later member data; without a block it is 0, and any later count
    // from 0 up is accepted.
    c->mNumMembers = params && numMembers > 0 ? numMembers : 0;
    for (ClientLink *k = handle->mpPrivate->clients.get(); k;) {
        ClientLink *next = k->next.get();
        ClientRecord *r = Record(k);
        if (auto fn = reinterpret_cast<ConstructorFn>(Lookup(r->pClientFunc, KIND_CONSTRUCTOR)))
            fn(c, static_cast<Parameter *>(params), r->pClientData.get());
        k = next;
    }
    // Sent after the constructors, so that clients which subscribed to member data inside them
    // receive the starting values too.
    c->SendParameters(static_cast<Parameter *>(params));
    if (out)
        *out = c;
    return 0;
}

int Class::CreateInstance(ClassHandle *handle, void *params, int numMembers, Class **out) {
    Locked lock;
    return CreateInstanceFast(handle, params, numMembers, out);
}

int Class::SubscribeConstructorFast(ClassHandle *handle, ClassConstructorClient *client) {
    if (const int v = handle->Valid())
        return v;
    return Push(handle->mpPrivate->clients, client) ? 0 : ERROR_NOENTRY;
}

int Class::UnsubscribeConstructorFast(ClassHandle *handle, ClassConstructorClient *client) {
    if (const int v = handle->Valid())
        return v;
    Remove(handle->mpPrivate->clients, client);
    return 0;
}

int Class::UnsubscribeConstructor(ClassHandle *handle, ClassConstructorClient *client) {
    Locked lock;
    return UnsubscribeConstructorFast(handle, client);
}

// Destructor clients run on each call, whatever the count, and the caller's reference keeps the
// instance alive meanwhile. With one destructor and one member data client the count is 3; if the
// callback unsubscribes both it falls to 1, and the last drop frees the instance. Clients that
// stay subscribed keep it allocated.
int Class::ReleaseFast() {
    for (ClientLink *c = mDestroyClients.get(); c;) {
        ClientLink *next = c->next.get();
        ClientRecord *r = Record(c);
        if (auto fn = reinterpret_cast<DestructorFn>(Lookup(r->pClientFunc, KIND_DESTRUCTOR)))
            fn(this, r->pClientData.get());
        c = next;
    }
    DropReference(this);
    return 0;
}

int Class::Release() {
    Locked lock;
    return ReleaseFast();
}

int Class::GetRefCount(int *count) {
    if (count)
        *count = mRefCount;
    return 0;
}

int Class::SetMemberDataFast(void *params, int numMembers) {
    // Tested before any client is called, so a short block reaches none of them. An instance made
    // with 3 values refuses a block of 2 and accepts 3 or 5.
    if (params && numMembers < mNumMembers)
        return ERROR_SHORTDATA;
    return SendParameters(static_cast<Parameter *>(params));
}

int Class::SetMemberData(void *params, int numMembers) {
    Locked lock;
    return SetMemberDataFast(params, numMembers);
}

int Class::SubscribeDestructorFast(ClassDestructorClient *client) {
    if (!Push(mDestroyClients, client))
        return ERROR_NOENTRY;
    // Each subscribed client holds a reference, so the instance outlives the creator's Release
    // until the client has left as well.
    mRefCount += 1;
    return 0;
}

int Class::SubscribeDestructor(ClassDestructorClient *client) {
    Locked lock;
    return SubscribeDestructorFast(client);
}

int Class::UnsubscribeDestructorFast(ClassDestructorClient *client) {
    // The reference is dropped only if the client was really on the list, so unsubscribing twice
    // cannot drop two. This may free the instance, and no member may be used after it.
    if (Remove(mDestroyClients, client))
        DropReference(this);
    return 0;
}

int Class::UnsubscribeDestructor(ClassDestructorClient *client) {
    Locked lock;
    return UnsubscribeDestructorFast(client);
}

int Class::SubscribeMemberDataFast(FunctionClient *client) {
    if (!Push(mUpdateClients, client))
        return ERROR_NOENTRY;
    mRefCount += 1;
    return 0;
}

int Class::SubscribeMemberData(FunctionClient *client) {
    Locked lock;
    return SubscribeMemberDataFast(client);
}

int Class::UnsubscribeMemberDataFast(FunctionClient *client) {
    if (Remove(mUpdateClients, client))
        DropReference(this);
    return 0;
}

int Class::UnsubscribeMemberData(FunctionClient *client) {
    Locked lock;
    return UnsubscribeMemberDataFast(client);
}

// Global variables.

int GlobalVariable::SetFast(GlobalVariableHandle *handle, void *value) {
    if (const int v = handle->Valid())
        return v;
    RuriDef::GlobalVariableDesc *d = handle->mpPrivate.get();
    // Compares raw bytes, since the type of the value is not known here: setting the same bits
    // again notifies nobody, while going from 0.0f to -0.0f counts as a change. A null value is
    // ignored and also returns 0.
    if (!value || std::memcmp(&d->curVal, value, sizeof(Parameter)) == 0)
        return 0;
    std::memcpy(&d->curVal, value, sizeof(Parameter));
    for (ClientLink *c = d->clients.get(); c;) {
        ClientLink *next = c->next.get();
        // Clients get a pointer to the stored value, not a copy. If one of them sets the global
        // again, the rest of this walk sees the newer value.
        CallParameter(Record(c), &d->curVal);
        c = next;
    }
    return 0;
}

int GlobalVariable::SubscribeFast(GlobalVariableHandle *handle, FunctionClient *client) {
    if (const int v = handle->Valid())
        return v;
    RuriDef::GlobalVariableDesc *d = handle->mpPrivate.get();
    if (!Push(d->clients, client))
        return ERROR_NOENTRY;
    // The new client is told the current value at once, so it need not wait for the next change to
    // learn it.
    CallParameter(client, &d->curVal);
    return 0;
}

int GlobalVariable::UnsubscribeFast(GlobalVariableHandle *handle, FunctionClient *client) {
    if (const int v = handle->Valid())
        return v;
    Remove(handle->mpPrivate->clients, client);
    return 0;
}

} // namespace Ruri

/*
 * Answers the console's I/O-processor calls from one registry: a first-fit allocator over a RAM
 * image, the loaded modules, and tables of servers, command receivers, handlers and arrival
 * watches. A module image is copied into an allocated block by sceSifSetDma and loaded from there;
 * a module the host provides then has its start function called, which can fill those tables.
 * Remote calls and commands look a function up and run it on the caller's thread before they
 * return. The registry has one non-recursive mutex, released before module, server, receiver,
 * handler or hook functions run, because these call back into this code.
 */
#include "Host/iop/sif.hpp"

#include "Host/iop/snddrv.hpp"
#include "Host/kernel/Kernel.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Clients hold a pointer to this record once bound, so it is updated in place or taken out of the
// list, but not deleted.
struct sceSifServeData {
    unsigned int id;
    Host::Iop::RpcServer server;
    void *context;
};

namespace {

// Address 0 is no block; the bottom page stays unused.
constexpr uint32_t kFirstAddress = 0x1000;

struct IopBlock {
    uint32_t address;
    uint32_t size;
};

// A module's id is its position in the list plus one, so entries are appended and the list is
// emptied as a whole.
struct Module {
    std::string name;
    std::string args;
};

struct Watch {
    uint32_t address;
    uint32_t size;
    Host::Iop::ArrivalHook hook;
    void *context;
};

struct Receiver {
    int cid;
    Host::Iop::CommandReceiver receiver;
    void *context;
};

// The modules the host provides, started when loaded and stopped by a reboot.
struct HostModule {
    const char *name;
    void (*start)();
    void (*stop)();
};
// Compared with upper-cased names, so entries must be in capitals. A null function means there is
// nothing to run.
const HostModule kHostModules[] = {
    {"LIBSD.IRX", nullptr, nullptr},
    {"SNDDRV.IRX", Host::Iop::StartSoundDriverModule, Host::Iop::StopSoundDriverModule},
};

struct IopState {
    std::mutex lock;
    uint8_t *ram = nullptr;
    std::vector<IopBlock> blocks; // sorted by address
    std::vector<Module> modules;
    std::vector<sceSifServeData *> servers;
    std::vector<Watch> watches;
    std::vector<Receiver> receivers;
    // The caller's own table, used in place: it has to stay valid until another is set.
    sceSifCmdData *eeHandlers = nullptr;
    int eeHandlerCount = 0;
    std::string rebootImage;
    int reboots = 0;
    // Loads that still succeed before one fails, -1 for no failure. With 2, two loads pass (2 to
    // 1, 1 to 0), the third fails and leaves -1.
    int failAt = -1;
    unsigned int dmaId = 0;
};

// Made on first use and not deleted, so it outlives static destructors. If calloc fails, ram stays
// null and allocation refuses; with no blocks, nothing reaches the null image.
IopState &State() {
    static IopState *s = [] {
        IopState *state = new IopState();
        state->ram = static_cast<uint8_t *>(std::calloc(1, Host::Iop::kIopMemorySize));
        return state;
    }();
    return *s;
}

// A pointer beyond 32 bits becomes 0, which no block has as its address, so it fails the lookup
// instead of matching by its low bits.
uint32_t AddressOf(const void *p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(a);
}

// The block that holds [address, address + size), or null.
const IopBlock *FindBlock(const IopState &s, uint32_t address, uint64_t size) {
    // The sums are 64-bit: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass as inside. A
    // range across two adjoining blocks is not found.
    for (const IopBlock &b : s.blocks)
        if (address >= b.address && uint64_t(address) + size <= uint64_t(b.address) + b.size)
            return &b;
    return nullptr;
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Records a module; returns its id, or negative when an injected failure hits it.
int AddModuleLocked(IopState &s, const std::string &name, int argLength, const char *args, void (**start)()) {
    // Tested first, so an injected failure records no module.
    if (s.failAt >= 0 && s.failAt-- == 0)
        return -2;
    Module m;
    m.name = name;
    if (args && argLength > 0)
        m.args.assign(args, strnlen(args, static_cast<size_t>(argLength)));
    s.modules.push_back(m);
    *start = nullptr;
    // The start function is handed back rather than called, as the caller holds the lock and
    // starting a module takes it again to allocate blocks and register servers.
    for (const HostModule &h : kHostModules)
        if (Upper(name) == h.name)
            *start = h.start;
    return static_cast<int>(s.modules.size());
}

} // namespace

int sceSifInitRpc(int) {
    return 0;
}

int sceSifRebootIop(const char *imagePath) {
    IopState &s = State();
    std::vector<void (*)()> stops;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.rebootImage = imagePath ? imagePath : "";
        s.reboots += 1;
        // The stop functions are gathered here and run after the lock is released, as they
        // unregister and free under it. A module loaded twice is stopped twice, which its stop
        // function must tolerate.
        for (const Module &m : s.modules)
            for (const HostModule &h : kHostModules)
                if (Upper(m.name) == h.name && h.stop)
                    stops.push_back(h.stop);
        s.modules.clear();
    }
    for (void (*stop)() : stops)
        stop();
    return 1;
}

int sceSifSyncIop() {
    return 1;
}

int sceSifInitIopHeap() {
    return 0;
}

void *sceSifAllocSysMemory(int, int size, void *) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (size <= 0 || size > Host::Iop::kIopMemorySize || !s.ram)
        return nullptr;
    // Rounded up to 16 bytes, so 100 becomes 112. The size check above keeps the sum from
    // overflowing.
    const uint32_t bytes = (static_cast<uint32_t>(size) + 15u) & ~15u;
    uint32_t at = kFirstAddress;
    size_t place = 0;
    // Here at is the end of the previous block, so the difference is the gap before place. With
    // blocks of 0x100 bytes at 0x1000 and 0x1200, a request for 0x100 finds no gap at 0x1000, then
    // 0x100 free bytes at 0x1100, and goes in at index 1.
    for (; place < s.blocks.size(); ++place) {
        if (s.blocks[place].address - at >= bytes)
            break;
        at = s.blocks[place].address + s.blocks[place].size;
    }
    if (uint64_t(at) + bytes > uint64_t(Host::Iop::kIopMemorySize))
        return nullptr;
    // Inserting at place keeps the list sorted, which the gap arithmetic relies on.
    s.blocks.insert(s.blocks.begin() + static_cast<long>(place), IopBlock{at, bytes});
    std::memset(s.ram + at, 0, bytes);
    return reinterpret_cast<void *>(uintptr_t(at));
}

// Takes the exact start of a block; null or a pointer into its middle gives -1.
int sceSifFreeSysMemory(void *block) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const uint32_t address = AddressOf(block);
    for (size_t i = 0; i < s.blocks.size(); ++i) {
        if (s.blocks[i].address == address) {
            s.blocks.erase(s.blocks.begin() + static_cast<long>(i));
            return 0;
        }
    }
    return -1;
}

void *sceSifAllocIopHeap(int size) {
    return sceSifAllocSysMemory(0, size, nullptr);
}

int sceSifFreeIopHeap(void *block) {
    return sceSifFreeSysMemory(block);
}

unsigned int sceSifSetDma(const sceSifDmaData *transfers, int count) {
    IopState &s = State();
    // The arrivals to report, kept on the stack: on the console this side has
    // its own memory, and a block taken here on the sound thread while a race
    // loads would land in the pool the main pool then overflows into, moving
    // where the game's own blocks go by thread timing. Only more arrivals in
    // one call than fit here take memory.
    struct Arrival {
        Watch watch;
        uint32_t address;
        int size;
    };
    constexpr int kInline = 16;
    Arrival inlined[kInline];
    std::vector<Arrival> more;
    int arrivals = 0;
    unsigned int id = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // Checked in full before the first copy, so a refused call changes no IOP memory.
        for (int i = 0; i < count; ++i) {
            const sceSifDmaData &t = transfers[i];
            if (t.addr > 0xFFFFFFFFu || t.size < 0 || !t.data ||
                !FindBlock(s, static_cast<uint32_t>(t.addr), static_cast<uint64_t>(t.size)))
                return 0;
        }
        for (int i = 0; i < count; ++i) {
            const sceSifDmaData &t = transfers[i];
            const uint32_t address = static_cast<uint32_t>(t.addr);
            std::memcpy(s.ram + address, reinterpret_cast<const void *>(t.data), static_cast<size_t>(t.size));
            // A watch matches on the transfer's first byte, and several watches may match the same
            // transfer.
            for (const Watch &w : s.watches)
                if (address >= w.address && address < w.address + w.size) {
                    const Arrival a{w, address, t.size};
                    if (arrivals < kInline)
                        inlined[arrivals] = a;
                    else
                        more.push_back(a);
                    ++arrivals;
                }
        }
        // Skips 0 when the counter wraps, as 0 means a refused call.
        id = ++s.dmaId ? s.dmaId : ++s.dmaId;
    }
    // Hooks run without the lock. The sound driver's hook takes the driver's lock, and the driver
    // calls Memory while holding that one; calling hooks under this lock would take the two in
    // opposite orders and could deadlock.
    for (int i = 0; i < arrivals; ++i) {
        const Arrival &a = i < kInline ? inlined[i] : more[static_cast<size_t>(i - kInline)];
        a.watch.hook(a.address, a.size, a.watch.context);
    }
    return id;
}

int sceSifLoadModuleBuffer(const void *iopBlock, int argLength, const char *args) {
    IopState &s = State();
    void (*start)() = nullptr;
    int id;
    {
        std::lock_guard<std::mutex> g(s.lock);
        const IopBlock *b = nullptr;
        for (const IopBlock &candidate : s.blocks)
            if (candidate.address == AddressOf(iopBlock))
                b = &candidate;
        if (!b)
            return -1;
        std::string name;
        const uint8_t *data = s.ram + b->address;
        // The six bytes include the NUL after TWIRX, so the name starts at offset 6. The block's
        // size bounds the search for its end, in case no NUL follows.
        if (b->size > 6 && std::memcmp(data, "TWIRX", 6) == 0) {
            const char *text = reinterpret_cast<const char *>(data) + 6;
            name.assign(text, strnlen(text, static_cast<size_t>(b->size - 6)));
        }
        id = AddModuleLocked(s, name, argLength, args, &start);
    }
    if (id >= 0 && start)
        start();
    return id;
}

int sceSifLoadModule(const char *path, int argLength, const char *args) {
    if (!path)
        return -1;
    // Keeps what follows the last colon, slash or backslash: host0:modules/snddrv.irx gives
    // snddrv.irx, which matches SNDDRV.IRX.
    std::string name = path;
    const size_t cut = name.find_last_of(":/\\");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    bool provided = false;
    for (const HostModule &h : kHostModules)
        provided = provided || Upper(name) == h.name;
    // Refused before AddModuleLocked, so an unknown path does not use up the countdown of
    // InjectLoadFailure.
    if (!provided)
        return -1;
    IopState &s = State();
    void (*start)() = nullptr;
    int id;
    {
        std::lock_guard<std::mutex> g(s.lock);
        id = AddModuleLocked(s, Upper(name), argLength, args, &start);
    }
    if (id >= 0 && start)
        start();
    return id;
}

int sceFsReset() {
    return 0;
}

// Returns 0 even when no server has the id; the caller must look at serve and may bind again
// later.
int sceSifBindRpc(sceSifClientData *client, unsigned int request, int) {
    if (!client)
        return -1;
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    client->command = request;
    client->serve = nullptr;
    client->busy = 0;
    for (sceSifServeData *d : s.servers)
        if (d->id == request)
            client->serve = d;
    return 0;
}

// Runs the server on the caller's thread. The mode and the receive buffer are not used: the answer
// is the server's return value. A server registered again after removal has a new record, so
// clients bound to the old one get -1 until they bind again.
int sceSifCallRpc(sceSifClientData *client, int function, unsigned int, void *send, int sendSize, void *, int,
                  void (*end)(void *), void *endArg) {
    if (!client || !client->serve)
        return -1;
    Host::Iop::RpcServer server = nullptr;
    void *context = nullptr;
    {
        IopState &s = State();
        std::lock_guard<std::mutex> g(s.lock);
        // The server may have gone since the binding (its module unloaded).
        for (sceSifServeData *d : s.servers)
            if (d == client->serve) {
                server = d->server;
                context = d->context;
            }
    }
    if (!server)
        return -1;
    client->busy = 1;
    int result = server(function, send, send ? sendSize : 0, context);
    client->busy = 0;
    // Busy is already 0 here, so the end function may start another call on the same client.
    if (end)
        end(endArg);
    return result;
}

int sceSifCheckStatRpc(sceSifClientData *client) {
    return client && client->busy ? 1 : 0;
}

sceSifCmdData *sceSifSetCmdBuffer(sceSifCmdData *table, int length) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    sceSifCmdData *previous = s.eeHandlers;
    s.eeHandlers = table;
    s.eeHandlerCount = table ? length : 0;
    return previous;
}

void sceSifAddCmdHandler(int cid, sceSifCmdHandler handler, void *arg) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // With no table set the count is 0, so this also drops handlers added too early.
    if (cid < 0 || cid >= s.eeHandlerCount)
        return;
    s.eeHandlers[cid].func = handler;
    s.eeHandlers[cid].data = arg;
}

void sceSifRemoveCmdHandler(int cid) {
    sceSifAddCmdHandler(cid, nullptr, nullptr);
}

unsigned int sceSifSendCmd(int cid, void *packet, int packetSize, void *, void *, int) {
    IopState &s = State();
    Host::Iop::CommandReceiver receiver = nullptr;
    void *context = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (const Receiver &r : s.receivers)
            if (r.cid == cid) {
                receiver = r.receiver;
                context = r.context;
            }
    }
    // A packet must hold at least the 16-byte header.
    if (!receiver || !packet || packetSize < static_cast<int>(sizeof(sceSifCmdHdr)))
        return 0;
    receiver(packet, packetSize, context);
    return 1;
}

namespace Host::Iop {

int GetRebootCount() {
    std::lock_guard<std::mutex> g(State().lock);
    return State().reboots;
}

const char *GetRebootImage() {
    return State().rebootImage.c_str();
}

int GetModuleCount() {
    std::lock_guard<std::mutex> g(State().lock);
    return static_cast<int>(State().modules.size());
}

const char *GetModuleName(int index) {
    IopState &s = State();
    if (index < 0 || index >= static_cast<int>(s.modules.size()))
        return "";
    return s.modules[static_cast<size_t>(index)].name.c_str();
}

const char *GetModuleArgs(int index) {
    IopState &s = State();
    if (index < 0 || index >= static_cast<int>(s.modules.size()))
        return "";
    return s.modules[static_cast<size_t>(index)].args.c_str();
}

bool IsModuleLoaded(const char *name) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const std::string wanted = Upper(name ? name : "");
    return std::any_of(s.modules.begin(), s.modules.end(),
                       [&](const Module &m) { return Upper(m.name) == wanted; });
}

// Runs no stop functions, unlike sceSifRebootIop, and leaves blocks, servers, receivers and
// watches as they are.
void Reset() {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.modules.clear();
    s.reboots = 0;
    s.rebootImage.clear();
    s.failAt = -1;
}

void InjectLoadFailure(int ordinal) {
    std::lock_guard<std::mutex> g(State().lock);
    State().failAt = ordinal;
}

// The pointer leads straight into the RAM image and the lock is released on return, so the block
// has to stay allocated while it is used.
uint8_t *Memory(uint32_t address, uint32_t size) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return FindBlock(s, address, size) ? s.ram + address : nullptr;
}

void RegisterServer(unsigned int id, RpcServer server, void *context) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // A known id keeps its record, so clients already bound reach the new function without binding
    // again.
    for (sceSifServeData *d : s.servers)
        if (d->id == id) {
            d->server = server;
            d->context = context;
            return;
        }
    // Kept for the run: a client may still name it after it goes.
    s.servers.push_back(new sceSifServeData{id, server, context});
}

void UnregisterServer(unsigned int id) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.servers.erase(
        std::remove_if(s.servers.begin(), s.servers.end(), [&](sceSifServeData *d) { return d->id == id; }),
        s.servers.end());
}

void SetCommandReceiver(int cid, CommandReceiver receiver, void *context) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // The old receiver goes first, which keeps one per command id; a null receiver just removes
    // it.
    s.receivers.erase(std::remove_if(s.receivers.begin(), s.receivers.end(),
                                     [&](const Receiver &r) { return r.cid == cid; }),
                      s.receivers.end());
    if (receiver)
        s.receivers.push_back(Receiver{cid, receiver, context});
}

bool SendCommandToEE(int cid, void *packet, int size) {
    IopState &s = State();
    sceSifCmdHandler handler = nullptr;
    void *arg = nullptr;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (cid >= 0 && cid < s.eeHandlerCount) {
            handler = s.eeHandlers[cid].func;
            arg = s.eeHandlers[cid].data;
        }
    }
    // The handler is called without the lock, as it may answer at once with a DMA or a command.
    if (!handler || size < static_cast<int>(sizeof(sceSifCmdHdr)))
        return false;
    const int was = KernelDisableInterrupts();
    handler(packet, arg);
    if (was)
        KernelEnableInterrupts();
    return true;
}

void WatchArrivals(uint32_t address, uint32_t size, ArrivalHook hook, void *context) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.watches.push_back(Watch{address, size, hook, context});
}

// A report that sceSifSetDma has already gathered can still reach its hook after this, so the hook
// and its context must outlive the watch.
void StopWatching(uint32_t address) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.watches.erase(std::remove_if(s.watches.begin(), s.watches.end(),
                                   [&](const Watch &w) { return w.address == address; }),
                    s.watches.end());
}

} // namespace Host::Iop

int sceSifSearchModuleByName(const char *name) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    const std::string wanted = Upper(name ? name : "");
    for (size_t i = 0; i < s.modules.size(); ++i) {
        std::string n = Upper(s.modules[i].name);
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".IRX") == 0)
            n.resize(n.size() - 4);
        // The module LIBSD.IRX is found as libsd and as libsd.irx. An empty name matches nothing,
        // though unnamed modules are stored with one.
        if (!wanted.empty() && (n == wanted || Upper(s.modules[i].name) == wanted))
            return static_cast<int>(i + 1);
    }
    return -1;
}

#include "Host/iop/sif.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct IopBlock {
    uint8_t *data;
    int size;
};

struct Module {
    std::string name;
    std::string args;
};

struct IopState {
    std::mutex lock;
    std::vector<IopBlock> blocks;
    int used = 0;
    std::vector<Module> modules;
    std::string rebootImage;
    int reboots = 0;
    int failAt = -1;
};

IopState &State() {
    static IopState *s = new IopState();
    return *s;
}

IopBlock *FindBlock(IopState &s, uintptr_t address, int size) {
    for (IopBlock &b : s.blocks) {
        uintptr_t start = reinterpret_cast<uintptr_t>(b.data);
        if (address >= start && size >= 0 && address - start <= static_cast<uintptr_t>(b.size) &&
            static_cast<uintptr_t>(size) <= static_cast<uintptr_t>(b.size) - (address - start))
            return &b;
    }
    return nullptr;
}

} // namespace

int sceSifInitRpc(int) {
    return 0;
}

int sceSifRebootIop(const char *imagePath) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.rebootImage = imagePath ? imagePath : "";
    s.reboots += 1;
    s.modules.clear();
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
    if (size <= 0 || size > Host::Iop::kIopMemorySize - s.used)
        return nullptr;
    uint8_t *p = static_cast<uint8_t *>(std::calloc(1, static_cast<size_t>(size)));
    if (!p)
        return nullptr;
    s.blocks.push_back({p, size});
    s.used += size;
    return p;
}

int sceSifFreeSysMemory(void *block) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (size_t i = 0; i < s.blocks.size(); ++i) {
        if (s.blocks[i].data == block) {
            s.used -= s.blocks[i].size;
            std::free(s.blocks[i].data);
            s.blocks.erase(s.blocks.begin() + static_cast<long>(i));
            return 0;
        }
    }
    return -1;
}

unsigned int sceSifSetDma(const sceSifDmaData *transfers, int count) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (int i = 0; i < count; ++i) {
        const sceSifDmaData &t = transfers[i];
        IopBlock *b = FindBlock(s, t.addr, t.size);
        if (!b || !t.data)
            return 0;
        std::memcpy(reinterpret_cast<void *>(t.addr), reinterpret_cast<const void *>(t.data),
                    static_cast<size_t>(t.size));
    }
    static unsigned int id = 0;
    return ++id ? id : ++id;
}

int sceSifLoadModuleBuffer(const void *iopBlock, int argLength, const char *args) {
    IopState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    IopBlock *b = nullptr;
    for (IopBlock &candidate : s.blocks)
        if (candidate.data == iopBlock)
            b = &candidate;
    if (!b)
        return -1;
    if (s.failAt >= 0 && s.failAt-- == 0)
        return -2;
    Module m;
    if (b->size > 6 && std::memcmp(b->data, "TWIRX", 6) == 0) {
        const char *name = reinterpret_cast<const char *>(b->data) + 6;
        m.name.assign(name, strnlen(name, static_cast<size_t>(b->size - 6)));
    }
    if (args && argLength > 0)
        m.args.assign(args, strnlen(args, static_cast<size_t>(argLength)));
    s.modules.push_back(m);
    return static_cast<int>(s.modules.size());
}

int sceFsReset() {
    return 0;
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

} // namespace Host::Iop

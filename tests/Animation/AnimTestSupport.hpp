#pragma once
// What the animation tests share: the engine started once, writer-made
// bank and skeleton images in the arena (linked directly or through their
// chunk loaders), and a bank of named animations around channel records.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimEngineManager.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivGL4Anim/AnimBank.hpp"
#include "QivGL4Anim/DynamicLoader.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "tests/Support/ArenaChunk.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/ElfObjectWriter.hpp"

namespace AnimTest {

inline void Start() {
    static const bool started = [] {
        InitJyxAnimEngine();
        return true;
    }();
    (void)started;
}

// Bytes copied into the arena on a 16-byte boundary.
struct ArenaImage {
    explicit ArenaImage(const std::vector<uint8_t> &bytes) : chunk(bytes) {}
    uint8_t *Data() { return chunk.at; }
    unsigned int Size() const { return static_cast<unsigned int>(chunk.size); }
    ArenaChunk chunk;
};

// An image linked by its own loader, unlinked when it goes.
struct Linked {
    explicit Linked(const std::vector<uint8_t> &bytes, QivGL4::DynamicUserCallback search = nullptr)
        : image(bytes), loader(new QivGL4::DynamicLoader(image.Data(), image.Size(), search)) {}
    ~Linked() { delete loader; }
    Linked(const Linked &) = delete;
    Linked &operator=(const Linked &) = delete;
    void *Find(const char *type) const {
        int index = 0;
        void *at = nullptr;
        return loader->GetNextAddr(type, index, at) ? at : nullptr;
    }
    ArenaImage image;
    QivGL4::DynamicLoader *loader;
};

// The image's chunk of bytes LoadedChunk::Bytes made (after the filler).
inline bChunk *ImageChunk(ArenaChunk &chunk) {
    bChunk *first = reinterpret_cast<bChunk *>(chunk.at);
    return first->GetID() == 0 ? first->GetNext() : first;
}

// A chunk of one image, its payload's image on a 16-byte boundary, loaded
// by a chunk loader and unloaded when it goes.
struct LoadedChunk {
    LoadedChunk(uint32_t id, const std::vector<uint8_t> &image, int (*load)(bChunk *),
                int (*unload)(bChunk *))
        : chunk(Bytes(id, image)), unloader(unload) {
        loaded = load(Chunk());
    }
    ~LoadedChunk() {
        if (unloader)
            unloader(Chunk());
    }
    LoadedChunk(const LoadedChunk &) = delete;
    LoadedChunk &operator=(const LoadedChunk &) = delete;
    static std::vector<uint8_t> Bytes(uint32_t id, const std::vector<uint8_t> &image) {
        ChunkWriter w;
        w.AlignPayload(16);
        w.AddChunk(id, image);
        return w.Bytes();
    }
    // The image's chunk (after the leading filler).
    bChunk *Chunk() { return ImageChunk(chunk); }
    ArenaChunk chunk;
    int (*unloader)(bChunk *);
    int loaded = 0;
};

struct TestBone {
    int parent;
    float q[4];
    float t[3];
    int mirror;
    float s[3] = {1, 1, 1};
};

// A skeleton object named `name` in .data; returns its offset.
inline uint32_t WriteSkeleton(ElfObject::Writer &w, const std::string &name, uint16_t checkSum,
                              const std::vector<TestBone> &bones,
                              const std::vector<float> *scales = nullptr) {
    uint32_t scalesAt = 0;
    if (scales) {
        w.Align(4);
        scalesAt = w.Size();
        for (float s : *scales)
            w.PutFloat(s);
    }
    w.Align(16);
    const uint32_t at = w.Put16(checkSum);
    w.Put16(static_cast<uint16_t>(12 * bones.size()));
    w.Put16(checkSum);
    w.Put16(0);
    w.Put32(static_cast<uint32_t>(bones.size()));
    if (scales)
        w.PutPointer(scalesAt);
    else
        w.PutNull();
    for (const TestBone &b : bones) {
        for (float v : b.s)
            w.PutFloat(v);
        w.Put32(static_cast<uint32_t>(b.parent));
        for (float v : b.q)
            w.PutFloat(v);
        for (float v : b.t)
            w.PutFloat(v);
        w.Put32(static_cast<uint32_t>(b.mirror));
        for (int i = 0; i < 16; ++i)
            w.PutFloat(i % 5 == 0 ? 1.0f : 0.0f);
    }
    w.DefineObject("Skeleton", name, at, static_cast<uint32_t>(16 + 112 * bones.size()));
    return at;
}

// A chain of n bones, each 0.5 above its parent, unrotated.
inline std::vector<uint8_t> ChainSkeleton(uint16_t checkSum, int n, const std::string &name = "ROOT") {
    ElfObject::Writer w;
    std::vector<TestBone> bones;
    for (int i = 0; i < n; ++i)
        bones.push_back({i - 1, {0, 0, 0, 1}, {0, i ? 0.5f : 0.0f, 0}, i});
    WriteSkeleton(w, name, checkSum, bones);
    return w.Build();
}

// An attribute block with ID_FPS at `fps`; returns its offset.
inline uint32_t WriteFpsAttributes(ElfObject::Writer &w, uint32_t fps) {
    w.Align(4);
    const uint32_t at = w.Put32(1);
    w.Put16(1);
    w.Put16(1);
    w.Put32(fps);
    return at;
}

// A compound of the channels at the offsets; returns its offset.
inline uint32_t WriteCompound(ElfObject::Writer &w, uint16_t checkSum, const std::vector<uint32_t> &channels,
                              uint16_t frames, uint32_t attributes = 0) {
    w.Align(4);
    const uint32_t at = w.Put16(15);
    w.Put16(checkSum);
    if (attributes)
        w.PutPointer(attributes);
    else
        w.PutNull();
    w.Put16(static_cast<uint16_t>(channels.size()));
    w.Put16(frames);
    for (uint32_t c : channels)
        w.PutPointer(c);
    return at;
}

// The bank object over named animations (sorted by the caller).
inline uint32_t WriteBank(ElfObject::Writer &w, const std::string &name,
                          const std::vector<std::pair<std::string, uint32_t>> &anims) {
    std::vector<uint32_t> names;
    for (const auto &a : anims) {
        w.Align(4);
        names.push_back(w.PutText(a.first));
    }
    w.Align(4);
    const uint32_t animTable = w.Size();
    for (const auto &a : anims)
        w.PutPointer(a.second);
    const uint32_t nameTable = w.Size();
    for (uint32_t n : names)
        w.PutPointer(n);
    const uint32_t at = w.Put32(0);
    w.Put32(static_cast<uint32_t>(anims.size()));
    w.PutNull();
    w.PutNull();
    if (anims.empty()) {
        w.PutNull();
        w.PutNull();
    } else {
        w.PutPointer(animTable);
        w.PutPointer(nameTable);
    }
    w.PutNull();
    w.DefineObject("AnimationBank", name, at, 28);
    return at;
}

// An evaluator given back to the pool when it goes.
struct FnDeleter {
    void operator()(QivGL4Anim::FnAnim *fn) const { QivGL4Anim::MemoryPoolManager::DeleteFnAnim(fn); }
};
typedef std::unique_ptr<QivGL4Anim::FnAnim, FnDeleter> Fn;

// A linked bank of named records (names sorted here), its animations
// prepared as the game's banks are; records by name.
struct TestBank {
    template <class Write> explicit TestBank(Write write) {
        ElfObject::Writer w;
        std::vector<std::pair<std::string, uint32_t>> anims = write(w);
        std::sort(anims.begin(), anims.end());
        WriteBank(w, "test", anims);
        image = std::make_unique<Linked>(w.Build());
        offsets = anims;
    }
    QivGL4Anim::AnimMemoryMap *Anim(const std::string &name) const {
        for (const auto &a : offsets)
            if (a.first == name)
                return At(a.second);
        return nullptr;
    }
    QivGL4Anim::AnimMemoryMap *At(uint32_t offset) const {
        return reinterpret_cast<QivGL4Anim::AnimMemoryMap *>(image->image.Data() +
                                                             ElfObject::Writer::kDataOffset + offset);
    }
    bool Linked_() const { return image->loader->IsResolved(); }
    std::unique_ptr<Linked> image;
    std::vector<std::pair<std::string, uint32_t>> offsets;
};

// A loaded skeleton of n bones, each 0.5 above its parent, for the test's life.
struct LoadedSkeleton {
    LoadedSkeleton(uint16_t checkSum, int bones)
        : chunk(BCHUNK_QIVGL_SKELETONS, ChainSkeleton(checkSum, bones, "test"), LoaderQivGLSkeletons,
                UnloaderQivGLSkeletons) {}
    QivGL4Anim::Skeleton *Get() const { return GetSkeletonFromList(bStringHash("test"))->m_pSkeleton; }
    LoadedChunk chunk;
};

} // namespace AnimTest

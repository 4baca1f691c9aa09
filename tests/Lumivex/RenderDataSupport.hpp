/*
 * Turns short descriptions of textures and solids into the bytes of a bundle and feeds them to the
 * game's own chunk loaders. Texture32, Texture8, Quad and Solid fill the sources, PackBytes and
 * SolidBytes write them out, and a Bundle copies the result and loads it. StartRenderer has to run
 * before the first load. Printed stands apart: it takes over the process-wide print hook while it
 * lives, so two of them must not overlap.
 */
#pragma once
// Fixtures of render data: bundles written by the tools' writers, loaded
// in place from an arena block as the resource loader does, unloaded and
// freed at the end; a capture of the renderer's refusal messages.

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSharedString.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/LoadedTable.hpp"
#include "tools/lib/SolidListWriter.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace RenderData {

// The function is inline, so its flag is one for the whole program and each test file may call
// this freely; the tables are set up once per process.
inline void StartRenderer() {
    static bool started = false;
    if (started)
        return;
    started = true;
    // A pool that exists already is kept, since strings may be held in it.
    if (!gSharedStringPool.StringTable)
        bInitSharedStringPool(40960);
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
}

// A bundle in an arena block aligned as the resource loader aligns them.
class Bundle {
public:
    // Copies the bytes, so the caller's vector may go at once and the loaders may change the block
    // in place.
    explicit Bundle(const std::vector<uint8_t> &bytes, const char *name = "TEST.BUN")
        : mSize(static_cast<int>(bytes.size())), mName(name) {
        mData = bMalloc(mSize, bMemoryAlignmentFlags(128));
        std::memcpy(mData, bytes.data(), bytes.size());
    }
    ~Bundle() {
        Unload();
        bFree(mData);
    }
    // A copy would own the same block and unload and free it a second time.
    Bundle(const Bundle &) = delete;
    Bundle &operator=(const Bundle &) = delete;

    bool Load() {
        // Set before the result is known, so chunks taken in before a failure are unloaded too.
        mLoaded = true;
        return LoadChunks(Chunks(), mSize, mName.c_str());
    }
    void Unload() {
        if (mLoaded)
            UnloadChunks(Chunks(), mSize, mName.c_str());
        // Lets a test unload by hand; the destructor's call then does nothing.
        mLoaded = false;
    }
    // Moves the loaded bundle to a new block as the defragmenter does.
    void Move() {
        void *to = bMalloc(mSize, bMemoryAlignmentFlags(128));
        // The destination comes first. Both blocks must exist during the move, and pointers got
        // earlier from Chunks or Bytes are stale once the old one is freed.
        MoveChunks(to, mData, mSize, mName.c_str());
        bFree(mData);
        mData = to;
    }
    bChunk *Chunks() const { return static_cast<bChunk *>(mData); }
    uint8_t *Bytes() const { return static_cast<uint8_t *>(mData); }
    int Size() const { return mSize; }

private:
    void *mData;
    int mSize;
    std::string mName;
    bool mLoaded = false;
};

// Every line the game prints while it lives.
class Printed {
public:
    Printed() : mSavedEnable(EnableReleasePrintf) {
        EnableReleasePrintf = 1;
        // Put needs its object in place before the hook can be called; the destructor takes the
        // hook away first for the same reason.
        sSelf = this;
        mPrevious = bGetUserPutStringFunction();
        bSetUserPutStringFunction(&Printed::Put);
    }
    ~Printed() {
        bSetUserPutStringFunction(mPrevious);
        EnableReleasePrintf = mSavedEnable;
        sSelf = nullptr;
    }
    int Count(const std::string &part) const {
        int n = 0;
        // Goes on one character past each match, so overlapping matches count as well.
        for (size_t at = mText.find(part); at != std::string::npos; at = mText.find(part, at + 1))
            ++n;
        return n;
    }
    const std::string &Text() const { return mText; }

private:
    static int Put(int, const char *text) {
        if (!sSelf)
            return 0;
        sSelf->mText += text;
        return 1;
    }
    static inline Printed *sSelf = nullptr;
    int mSavedEnable;
    bUserPutStringFunction mPrevious;
    std::string mText;
};

inline TextureSource Texture32(const std::string &name, int w, int h, uint32_t salt) {
    TextureSource t;
    t.Name = name;
    t.Width = w;
    t.Height = h;
    t.Compression = TEXCOMP_32BIT;
    t.Image.resize(static_cast<size_t>(w * h * 4));
    // Wraps at 256: with salt 3 byte 36 is 255 and byte 37 is 6. Another salt gives another image,
    // which tells textures apart.
    for (size_t i = 0; i < t.Image.size(); ++i)
        t.Image[i] = static_cast<uint8_t>(i * 7 + salt);
    return t;
}

inline TextureSource Texture8(const std::string &name, int w, int h, uint32_t salt) {
    TextureSource t;
    t.Name = name;
    t.Width = w;
    t.Height = h;
    t.Compression = TEXCOMP_8BIT;
    t.Image.resize(static_cast<size_t>(w * h));
    for (size_t i = 0; i < t.Image.size(); ++i)
        t.Image[i] = static_cast<uint8_t>(i + salt);
    // 256 colours of four bytes; the pixels above are one-byte indices into them.
    t.Palette.resize(256 * 4);
    for (size_t i = 0; i < t.Palette.size(); ++i)
        t.Palette[i] = static_cast<uint8_t>(i ^ salt);
    return t;
}

inline std::vector<uint8_t> PackBytes(const TexturePackSource &pack, TexturePackLayout *layout = nullptr) {
    ChunkWriter w;
    WriteTexturePack(w, pack, layout);
    return w.Bytes();
}

inline std::vector<uint8_t> SolidBytes(const SolidListSource &list, SolidListLayout *layout = nullptr) {
    ChunkWriter w;
    WriteSolidList(w, list, layout);
    return w.Bytes();
}

// A quad strip of four vertices around the origin.
inline StripSource Quad(int texture, float size = 1.0f) {
    StripSource s;
    s.TextureNumber = texture;
    // Zigzag order, as a strip needs: the two triangles share the edge between the second and
    // third corners.
    const float c[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto &p : c) {
        StripVertex v;
        v.x = p[0] * size;
        v.y = p[1] * size;
        // Taken from the unscaled corner, so the texture spans 0 to 1 whatever the size.
        v.s = (p[0] + 1) / 2;
        v.t = (p[1] + 1) / 2;
        s.Vertices.push_back(v);
    }
    return s;
}

inline SolidSource Solid(const std::string &name, std::vector<uint32_t> textures) {
    SolidSource s;
    s.Name = name;
    s.Textures = std::move(textures);
    // Reads the moved-to member, as the parameter is empty by now. Strip i uses texture i of the
    // list, and an empty list gives a solid without strips.
    for (size_t i = 0; i < s.Textures.size(); ++i)
        s.Strips.push_back(Quad(static_cast<int>(i)));
    return s;
}

} // namespace RenderData

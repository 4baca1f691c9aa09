// What the front-end benchmarks share: the renderer set up on player 1's
// target, frame memory emptied as a frame empties it, a host serving
// packages made in the benchmark, a monospaced test font, and a timer.
#pragma once

#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/FontWriter.hpp"
#include "tools/lib/FrontEndPicture.hpp"
#include "tools/lib/TexturePackWriter.hpp"

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace benchfe {

// The host of the picture tools, the renderer's queue on player 1's target
// and 16 MB of frame memory for its packets.
inline void StartDrawing() {
    FrontEndPicture::Start();
    eAllocateFrameMallocBuffers(16 * 1024 * 1024, 0);
    eSetCurrentRenderTarget(eGetRenderTarget(TARGET_PLAYER1));
}

// Empties the queue and frame memory as the end of a frame does.
inline void FlushFrame() {
    eDeleteActiveTextures(&SolidTextureList);
    eDeleteActiveTextures(&AlphaTextureList);
    eInitAlphaLists();
    eSwapFrameMallocBuffers();
}

template <typename F> double SecondsFor(int n, F &&f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The game's host, serving packages by name; every package is drawn (they
// have no package-manager record here).
class PackageHost : public cFEngGameInterface {
public:
    std::map<std::string, std::vector<uint8_t>> Packages;
    unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                  unsigned int &size) override {
        auto it = Packages.find(name ? name : "");
        if (it == Packages.end())
            return nullptr;
        *data = nullptr;
        free = false;
        size = static_cast<unsigned int>(it->second.size());
        return it->second.data();
    }
    void BeginPackageRendering(FEPackage *package) override {
        cFEngGameInterface::BeginPackageRendering(package);
        RenderThisPackage = true;
    }
};

// Starts the drawing and the front end with `host` serving the package of
// the description and pushes it; false with the problem when it cannot.
inline bool ServeAndPush(PackageHost *host, const char *name, const std::vector<std::string> &lines,
                         std::string &error) {
    fng::Package pkg;
    if (!fng::ReadPackageDescription(lines, 1, pkg, error) ||
        !fng::WritePackage(pkg, host->Packages[name], error))
        return false;
    StartDrawing();
    FEManager::Init();
    cFEng::mInstance->mpEngine->pInterface = host;
    if (!cFEng::mInstance->mpEngine->PushPackage(name, 0, 0xFF, false)) {
        error = "the package did not load";
        return false;
    }
    return true;
}

// Loads a texture pack of 128 x 64 textures and, on the first of them, a
// font of 7 x 12 glyphs 8 units apart for the printable ASCII characters
// ('V' and 'o' kerned against 'A' when asked).
inline void LoadMonospacedFont(const char *packName, const char *file,
                               std::initializer_list<const char *> textures, const char *fontName,
                               bool kerned) {
    TexturePackSource pack;
    pack.Name = packName;
    pack.Filename = file;
    for (const char *name : textures) {
        TextureSource t;
        t.Name = name;
        t.Width = 128;
        t.Height = 64;
        t.Compression = 8;
        t.Image.assign(128 * 64, 1);
        t.Palette.assign(256 * 4, 0x80);
        pack.Textures.push_back(t);
    }
    fontw::Font f;
    f.Name = fontName;
    f.TextureName = *textures.begin();
    f.LineHeight = 16;
    for (int c = 32; c < 127; ++c) {
        fontw::Glyph g;
        g.Unicode = static_cast<uint16_t>(c);
        g.Width = 7;
        g.Height = 12;
        g.U = static_cast<uint16_t>((c - 32) % 16 * 8);
        g.V = static_cast<uint16_t>((c - 32) / 16 * 13);
        g.AdvanceX = 8;
        if (kerned && (c == 'V' || c == 'o'))
            g.Kerns.push_back({'A', -1, 0});
        f.Glyphs.push_back(g);
    }
    ChunkWriter w;
    WriteTexturePack(w, pack, nullptr);
    w.AlignChunk(16);
    fontw::AddFontChunk(w, f);
    const std::vector<uint8_t> &bytes = w.Bytes();
    void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(128));
    std::memcpy(block, bytes.data(), bytes.size());
    LoadChunks(static_cast<bChunk *>(block), static_cast<int>(bytes.size()), file);
}

} // namespace benchfe

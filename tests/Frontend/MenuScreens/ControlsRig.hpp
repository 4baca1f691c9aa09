#pragma once
// A front end for the controls' tests: the engine with the game's host, the
// package manager with packages from the sample disc's descriptions or from
// lines given in the test, a root state manager that records what reaches
// it, the sound template stack, and a monospaced "FONT_BODY" (8 units a
// character) so that text widths are known.

#include "tests/Frontend/DrawingSupport.hpp"
#include "tests/Support/FengRig.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "FEng/FEString.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Nokra/bChunk.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Nokra/bMemory.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/FngWriter.hpp"
#include "tools/lib/LanguageWriter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Controls {

class RecordingRoot : public FEManager {
public:
    void HandleButtonPressed(unsigned h) override { Pressed.push_back(h); }
    void HandleOptionHighlighted(unsigned o) override { Highlighted.push_back(o); }
    void HandleOptionSelected(unsigned o, ePadButton b) override { Selected.push_back({o, b}); }
    void HandleEvent(int e) override { Events.push_back(e); }
    std::vector<unsigned> Pressed;
    std::vector<unsigned> Highlighted;
    std::vector<std::pair<unsigned, ePadButton>> Selected;
    std::vector<int> Events;
};

// The sounds asked for while f runs: how many, and the last one (an id, or
// 0 and a name's hash).
struct Played {
    int Count = 0;
    int Id = 0;
    unsigned Name = 0;
};
template <class F> Played Play(F f) {
    const int start = FESound::sRequestCount;
    f();
    Played p;
    p.Count = FESound::sRequestCount - start;
    if (p.Count) {
        p.Id = FESound::sLastRequestedId;
        p.Name = FESound::sLastRequestedName;
    }
    return p;
}

// A language table of the given labels, loaded for the test's time.
class Texts {
public:
    explicit Texts(const std::vector<LanguageWriter::Label> &labels) {
        LanguageWriter::Histogram histogram;
        std::string error;
        EXPECT_TRUE(LanguageWriter::MakeHistogram({labels}, histogram, error)) << error;
        ChunkWriter w;
        LanguageWriter::AddHistogramChunk(w, histogram);
        EXPECT_TRUE(LanguageWriter::AddLanguageChunk(w, "CONTROLS", labels, histogram, error)) << error;
        mSize = static_cast<int>(w.Bytes().size());
        mBlock = static_cast<char *>(bMalloc(mSize, bMemoryAlignmentFlags(16)));
        std::memcpy(mBlock, w.Bytes().data(), w.Bytes().size());
        for (bChunk *c = First(); c; c = Next(c))
            EXPECT_EQ(Localize::LoaderLanguageHistogram(c) + Localize::LoaderLanguage(c), 1);
    }
    ~Texts() {
        for (bChunk *c = First(); c; c = Next(c))
            Localize::UnloaderLanguage(c) || Localize::UnloaderLanguageHistogram(c);
        bFree(mBlock);
    }
    Texts(const Texts &) = delete;
    Texts &operator=(const Texts &) = delete;

private:
    bChunk *First() { return reinterpret_cast<bChunk *>(mBlock); }
    bChunk *Next(bChunk *c) {
        char *next = reinterpret_cast<char *>(c) + 8 + c->GetSize();
        while (next < mBlock + mSize && reinterpret_cast<bChunk *>(next)->GetID() == 0)
            next += 8 + reinterpret_cast<bChunk *>(next)->GetSize();
        return next + 8 <= mBlock + mSize ? reinterpret_cast<bChunk *>(next) : nullptr;
    }
    char *mBlock = nullptr;
    int mSize = 0;
};

class Rig : public FengRig::Bridge {
public:
    Rig() {
        Drawing::Start();
        if (!FESound::mInstance)
            mSound = std::make_unique<FESound>(FESound::kInitialTemplate);
        mFonts = std::make_unique<Drawing::Loaded>(
            std::vector<TextureSource>{Drawing::White("CONTROLS_FONT_TEX", 128, 16)},
            std::vector<fontw::Font>{
                Drawing::MonoFont("FONT_BODY", "CONTROLS_FONT_TEX",
                                  " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789*.,@!?")});
    }
    ~Rig() { Clear(); }

    // A package of the sample disc (data/frontend/NAME.txt).
    bool AddSample(const std::string &name) {
        const char *source = std::getenv("TW_SOURCE_DIR");
        if (!source) {
            ADD_FAILURE() << "TW_SOURCE_DIR is not set";
            return false;
        }
        std::ifstream in(std::string(source) + "/data/frontend/" + name + ".txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_FALSE(lines.empty()) << name;
        return !lines.empty() && Add(lines);
    }
    // Pushes a package as the engine does (its screen is built).
    FEPackage *Push(const char *name) { return mEngine.PushPackage(name, 0, 0xFF, false); }
    void Pop(FEPackage *p) { mEngine.UnloadPackage(p); }
    MenuScreen *Screen(const char *name) { return FEPackageManager::mInstance->FindScreen(name); }
    // Messages the engine was given for packages and for the game since the last call.
    std::vector<unsigned> TakePackageMessages() { return TakeMessages(false); }
    std::vector<unsigned> TakeGameMessages() { return TakeMessages(true); }

    RecordingRoot mRoot;
    std::unique_ptr<FESound> mSound;
    std::unique_ptr<Drawing::Loaded> mFonts;
};

// The text of a package's string object as bytes ("?" when there is none).
inline std::string TextOf(const char *package, unsigned hash) {
    FEObject *obj = FE::Object::FindObject(package, hash);
    if (!obj || obj->Type != FE_String)
        return "?";
    std::string s;
    for (const short *c = static_cast<FEString *>(obj)->GetString(); c && *c; ++c)
        s += static_cast<char>(*c);
    return s;
}

inline bool Has(const std::vector<unsigned> &v, unsigned x) {
    for (unsigned e : v)
        if (e == x)
            return true;
    return false;
}

} // namespace Controls

/*
 * Gives the engine tests a common starting state, a host that stands in for the game, and builders
 * for the structures the engine works on. A test builds objects, scripts and responses with the
 * helpers, lets the engine act on them, and reads what arrived from the vectors and counters of
 * TestHost. Builders that fill arrays set the count first, and a script needs its length and track
 * count before its tracks are described. The memory pools, the dirty-hold flag and the
 * release-print switch are global, so the fixture and PrintCapture put the latter two back after
 * use.
 */
#pragma once
// Fixtures of the interface-engine tests: the engine pool, a host that
// records what reaches it, and small builders of objects, scripts, tracks
// and responses.

#include "FEng/FEGameInterface.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEJoyPad.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEScript.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <initializer_list>
#include <string>
#include <vector>

// The engine pool exists once per test program, as at the front end's start.
inline void FEngTestPool() {
    // The function is inline, so this static is one variable across all test sources, and the pool
    // is made on the first call only.
    static bool made = false;
    if (!made) {
        InitFEngMemoryPool();
        made = true;
    }
}

// Allocations of the engine pool (or pool 0 when it shares that).
inline int FEngPoolAllocations() {
    // A negative number means the engine has no pool of its own, so pool 0 is counted. That count
    // can include other users' blocks, which is why only differences between two calls are
    // meaningful.
    MemoryPool *pool = MemoryPools[FEngMemoryPoolNumber < 0 ? 0 : FEngMemoryPoolNumber];
    return pool ? pool->NumAllocations : 0;
}

class FEngTest : public ::testing::Test {
protected:
    void SetUp() override {
        FEngTestPool();
        // The flag is static to FEPackage. Clearing it before and after each test keeps a value
        // left by one test out of the next.
        FEPackage::uHoldDirtyFlags = 0;
    }
    void TearDown() override { FEPackage::uHoldDirtyFlags = 0; }
};

// One recorded call. The pointers are neither owned nor followed, only compared by identity, so
// two messages are equal when all four values match.
struct HostMessage {
    unsigned int Msg;
    FEObject *Object;
    unsigned int Mask;
    FEPackage *Package;
    bool operator==(const HostMessage &o) const {
        return Msg == o.Msg && Object == o.Object && Mask == o.Mask && Package == o.Package;
    }
};

class TestHost : public FEGameInterface {
public:
    std::vector<HostMessage> Game;
    std::vector<HostMessage> Sound;
    // Column 2, row 5 is stored as 0x20005; the two stay separable while the row is below 0x10000.
    std::vector<unsigned int> Cells; // column << 16 | row asked of SetCellData
    int LoadAnswer = 1;
    // Runs on across calls: two requests in a first call get 100 and 101, and the next call starts
    // at 102.
    uint32_t NextHandle = 100;
    bool HaveContext = false;
    FEMatrix4 Context{};
    FEMouseInfo MouseInfo{};
    unsigned int PadMask[4] = {};
    // Called with each game message as it arrives.
    std::function<void(unsigned int)> OnGame;

    // Packages the host hands out by name, and what it was told.
    std::map<std::string, std::vector<uint8_t>> Packages;
    int Loaded = 0;
    int WillUnload = 0;
    bool AgreeLibraryUnload = true;
    unsigned char *GetPackageData(const char *name, unsigned char **data, bool &free,
                                  unsigned int &size) override {
        // A null name is looked up as the empty string, because a std::string key cannot be built
        // from null. An unknown name returns null and leaves the output arguments as they were.
        auto it = Packages.find(name ? name : "");
        if (it == Packages.end())
            return nullptr;
        // A copy the engine releases, as the game's bridge may hand out.
        auto *copy = new unsigned char[it->second.size() + 1];
        // The block is one byte longer than the package; that last byte is not set, and the
        // reported size does not include it.
        std::memcpy(copy, it->second.data(), it->second.size());
        *data = copy;
        // Passes ownership of the copy to the caller, so the stored package stays intact and can
        // be handed out again.
        free = true;
        size = static_cast<unsigned int>(it->second.size());
        return copy;
    }
    bool UnloadUnreferencedLibrary(FEPackage *) override { return AgreeLibraryUnload; }
    int LoadResources(FEPackage *, int count, FEResourceRequest *requests) override {
        // Handles are filled in whatever LoadAnswer says, so a test can combine valid handles with
        // a refusing answer.
        for (int i = 0; i < count; ++i) {
            requests[i].Handle = NextHandle++;
            requests[i].UserParam = 7;
        }
        return LoadAnswer;
    }
    bool UnloadResources(FEPackage *, int, FEResourceRequest *) override { return true; }
    void PackageWasLoaded(FEPackage *) override { ++Loaded; }
    bool PackageWillUnload(FEPackage *) override {
        ++WillUnload;
        return true;
    }
    void NotificationMessage(unsigned int msg, FEObject *obj, unsigned int p1, FEPackage *p2) override {
        // Recorded before the callback runs, so OnGame already finds its own message in Game, and
        // messages it triggers in turn are stored after it.
        Game.push_back({msg, obj, p1, p2});
        if (OnGame)
            OnGame(msg);
    }
    void NotifySoundMessage(unsigned int msg, FEObject *obj, unsigned int p1, FEPackage *p2) override {
        Sound.push_back({msg, obj, p1, p2});
    }
    void BeginPackageRendering(FEPackage *) override {}
    void EndPackageRendering(FEPackage *) override {}
    void GenerateRenderContext(unsigned short, FEObject *) override {}
    bool GetContextTransform(unsigned short, FEMatrix4 &m) override {
        // Without a context the matrix is left untouched, and the caller has to go by the return
        // value.
        if (!HaveContext)
            return false;
        m = Context;
        return true;
    }
    std::vector<FEObject *> Rendered;
    void RenderObject(FEObject *obj) override { Rendered.push_back(obj); }
    void GetViewTransformation(FEMatrix4 *) override {}
    unsigned int GetJoyPadMask(unsigned char pad) override { return pad < 4 ? PadMask[pad] : 0; }
    void GetMouseInfo(FEMouseInfo &info) override { info = MouseInfo; }
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    void SetCellData(FECodeListBox *, unsigned int column, unsigned int row) override {
        Cells.push_back(column << 16 | row);
    }
    bool IsFEObjectVisible(FEObject *) override { return true; }
    void OutputWarning(const char *, FEng_WarningLevel) override {}

    std::vector<unsigned int> GameIds() const {
        std::vector<unsigned int> ids;
        for (const HostMessage &m : Game)
            ids.push_back(m.Msg);
        return ids;
    }
};

// An object of a kind with a zeroed data block of its kind's size.
template <class T = FEImage> T *MakeObject(uint32_t dataSize = sizeof(FEImageData)) {
    T *obj = new T();
    // The size has to be set before the clear, which works on the block and size the object then
    // holds. The default fits the image record; for another class the caller passes the size of
    // its own record.
    obj->SetDataSize(dataSize);
    std::memset(obj->pData, 0, obj->DataSize);
    return obj;
}

inline FEObjData *Data(FEObject *obj) {
    return obj->GetObjData();
}

inline FEScript *AddScript(FEObject *obj, const char *name, int length, int action, int tracks = 0) {
    auto *s = new FEScript();
    s->SetName(name);
    s->Length = length;
    // The action becomes the entire flags word, so further flags must be or-ed in after this call.
    s->Flags = static_cast<uint32_t>(action);
    s->SetTrackCount(tracks);
    obj->AddScript(s);
    return s;
}

// Track i of the script animates the field of a track index.
inline FEKeyTrack &SetTrack(FEScript *s, uint32_t i, FEKeyTrack_Indices index, FEParamType type,
                            FEInterpMethod interp = IT_Linear, FEPlayActions action = AT_Once) {
    // The index is not checked: i must be below the track count given to AddScript.
    FEKeyTrack &t = s->pTracks[i];
    t.ParamType = type;
    // Only the type determines the size, and only the index determines the offset. They must
    // describe the same field, as nothing here compares them.
    t.ParamSize = FEKeyTypeSize[type];
    t.InterpType = interp;
    t.InterpAction = action;
    // Copied at this moment; a later change to the script's length does not reach the track.
    t.Length = s->Length;
    t.LongOffset = FETrackOffsets[index];
    t.BaseKey.tTime = -1;
    return t;
}

inline void AddEvents(FEScript *s, std::initializer_list<FEEvent> events) {
    // Makes room for all events before the loop writes them by position.
    s->Events.SetCount(static_cast<int>(events.size()));
    int i = 0;
    for (const FEEvent &e : events)
        s->Events.pEvent[i++] = e;
}

inline FEEvent Event(uint32_t id, uint32_t target, uint32_t time) {
    FEEvent e;
    e.EventID = id;
    e.Target = target;
    e.tTime = time;
    return e;
}

struct Command {
    uint32_t ID;
    uint32_t Param = 0;
    uint32_t Target = 0;
    // Null means the command carries no text, and SetParam is then not called.
    const char *Text = nullptr;
};

inline void FillResponse(FEMessageResponse *r, uint32_t msg, std::initializer_list<Command> commands) {
    r->MsgID = msg;
    r->SetCount(static_cast<uint32_t>(commands.size()));
    uint32_t i = 0;
    for (const Command &c : commands) {
        FEResponse &e = r->pResponseList[i++];
        e.ResponseID = c.ID;
        if (c.Text)
            e.SetParam(c.Text);
        // Written after the text, so ResponseParam ends up as Param even for a command with text,
        // which means 0 when only a text was given.
        e.ResponseParam = c.Param;
        e.ResponseTarget = c.Target;
    }
}

inline FEMessageResponse *AddResponse(FEObject *obj, uint32_t msg, std::initializer_list<Command> commands) {
    auto *r = new FEMessageResponse();
    // The response is filled before it is attached, so the object never holds it half built; the
    // package overload keeps the same order.
    FillResponse(r, msg, commands);
    obj->AddResponse(r);
    return r;
}

inline FEMessageResponse *AddResponse(FEPackage *pkg, uint32_t msg, std::initializer_list<Command> commands) {
    auto *r = new FEMessageResponse();
    FillResponse(r, msg, commands);
    pkg->AddResponse(r);
    return r;
}

inline FEPackage *MakePackage(const char *name, int priority = 0) {
    auto *p = new FEPackage();
    p->SetName(name);
    p->Priority = priority;
    // Set by hand, because the package is built here directly and not loaded through an engine.
    p->bExecuting = true;
    p->bInputEnabled = true;
    return p;
}

// Release printing captured for one check.
struct PrintCapture {
    // Members are initialised before the constructor body, so this holds the old value and not the
    // 1 assigned there.
    int Saved = EnableReleasePrintf;
    PrintCapture() {
        EnableReleasePrintf = 1;
        testing::internal::CaptureStdout();
    }
    // Call it once per capture: it ends the capture and returns the text. The destructor restores
    // only the print switch, and googletest allows one stdout capture at a time, so two of these
    // must not overlap.
    std::string Text() { return testing::internal::GetCapturedStdout(); }
    ~PrintCapture() { EnableReleasePrintf = Saved; }
};

inline int CountOf(const std::string &text, const std::string &part) {
    int n = 0;
    // The search resumes one character after each hit, so overlapping matches count: \"aa\" occurs
    // twice in \"aaa\".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n += 1;
    return n;
}

#pragma once
// The bridge over a real interface engine for the front end's tests: the
// game's host and the package manager, packages made from description lines
// (blank ones for the names a flow only pushes), the engine's queued package
// commands serviced on request, and what the engine holds and was sent.

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEResponseCommands.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Nokra/bChunk.hpp"
#include "tools/lib/FngWriter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace FengRig {

// A message as the engine holds it in its queue.
struct Queued {
    unsigned Hash = 0;
    std::string Package; // the sending package's name ("" for none)
    bool ToGame = false;
    bool operator==(const Queued &o) const {
        return Hash == o.Hash && Package == o.Package && ToGame == o.ToGame;
    }
};

// An engine's message queue as it stands, oldest first.
inline std::vector<Queued> QueuedMessages(const FEngine &engine) {
    std::vector<Queued> v;
    for (FEMinNode *n = engine.MsgQ.head; n; n = n->next) {
        auto *m = static_cast<FEMessageNode *>(n);
        v.push_back({m->MsgID,
                     m->pFromPackage && m->pFromPackage->GetName() ? m->pFromPackage->GetName() : "",
                     m->pMsgTarget.Is(FETarget_Game)});
    }
    return v;
}

class Bridge {
public:
    Bridge() {
        InitFEngMemoryPool();
        FEPackageManager::Init();
        mEngine.pInterface = &mHost;
        mEng.mpEngine = &mEngine;
    }
    ~Bridge() {
        Clear();
        for (std::vector<uint32_t> &c : mChunks)
            FEPackageManager::UnloaderFEngPackage(reinterpret_cast<bChunk *>(c.data()));
    }
    Bridge(const Bridge &) = delete;
    Bridge &operator=(const Bridge &) = delete;

    // Every active package unloaded, nothing left queued (before what the
    // screens talk to goes).
    void Clear() {
        mEngine.PackageCommands.Purge();
        mEngine.MsgQ.Purge();
        while (FEPackage *p = mEngine.PackList.GetFirstPackage())
            if (!mEngine.UnloadPackage(p))
                break;
    }

    // A package from its description lines, given to the package manager.
    bool Add(const std::vector<std::string> &lines) {
        fng::Package pkg;
        std::string error;
        if (!fng::ReadPackageDescription(lines, 1, pkg, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        std::vector<uint8_t> bytes;
        if (!fng::WritePackageChunk(pkg, false, bytes, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        mChunks.emplace_back((bytes.size() + 3) / 4);
        std::memcpy(mChunks.back().data(), bytes.data(), bytes.size());
        return FEPackageManager::LoaderFEngPackage(reinterpret_cast<bChunk *>(mChunks.back().data())) == 1;
    }
    // Packages without objects, for names the package manager lacks.
    void Blank(std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (!FEPackageManager::mInstance->FindFEPackageData(name)) {
                EXPECT_TRUE(Add({std::string("package ") + name})) << name;
            }
        }
    }

    // Lets the engine carry out its queued package commands and messages.
    void Service() {
        for (int pass = 0; pass < 8 && (mEngine.PackageCommands.head || mEngine.MsgQ.head); ++pass)
            mEng.ServiceFengOnly();
    }

    // Active packages below the overlays' priority, lowest first.
    std::vector<std::string> Controlling() const { return Names(0, 100); }
    // The overlays (priority 100 and up), lowest first.
    std::vector<std::string> NoControl() const { return Names(100, 256); }
    // The package with control ("" when none has).
    std::string InControl() const {
        FEPackage *p = mEngine.FindPackageWithControl();
        return p && p->GetName() ? p->GetName() : "";
    }
    // The names of the pushes and switches waiting in the engine's command
    // queue, oldest first.
    std::vector<std::string> QueuedPushes() const {
        std::vector<std::string> v;
        for (auto *c = static_cast<FEPackageCommand *>(mEngine.PackageCommands.head); c; c = c->GetNext())
            if (c->iCommand & FEPackageCommand::Push)
                v.push_back(c->GetName() ? c->GetName() : "");
        return v;
    }
    std::string LastQueuedPush() const {
        const std::vector<std::string> v = QueuedPushes();
        return v.empty() ? "" : v.back();
    }
    // The engine's command queue ("push NAME", "switch NAME", "pop"), oldest
    // first.
    std::vector<std::string> QueuedCommands() const {
        std::vector<std::string> v;
        for (auto *c = static_cast<FEPackageCommand *>(mEngine.PackageCommands.head); c; c = c->GetNext()) {
            const bool push = c->iCommand & FEPackageCommand::Push, pop = c->iCommand & FEPackageCommand::Pop;
            const std::string name = c->GetName() ? c->GetName() : "";
            v.push_back(push && pop ? "switch " + name : push ? "push " + name : pop ? "pop" : "transfer");
        }
        return v;
    }
    // The same, taken out of the queue undone (for tests that build the
    // screens themselves).
    std::vector<std::string> TakeQueuedCommands() {
        std::vector<std::string> v = QueuedCommands();
        mEngine.PackageCommands.Purge();
        return v;
    }

    // The engine's message queue as it stands.
    std::vector<Queued> Messages() const { return QueuedMessages(mEngine); }
    // The hashes queued to packages (or to the game) since the last take,
    // taken out of the queue undelivered.
    std::vector<unsigned> TakeMessages(bool toGame) {
        std::vector<unsigned> v;
        for (FEMinNode *n = mEngine.MsgQ.head; n;) {
            auto *m = static_cast<FEMessageNode *>(n);
            n = n->next;
            if (m->pMsgTarget.Is(FETarget_Game) != toGame)
                continue;
            v.push_back(m->MsgID);
            mEngine.MsgQ.RemNode(m);
            delete m;
        }
        return v;
    }

    FEngine mEngine;
    cFEngGameInterface mHost;
    cFEng mEng;
    std::vector<std::vector<uint32_t>> mChunks;

private:
    std::vector<std::string> Names(int low, int high) const {
        std::vector<std::string> v;
        for (FEPackage *p = mEngine.PackList.GetFirstPackage(); p; p = p->GetNext())
            if (p->Priority >= low && p->Priority < high)
                v.push_back(p->GetName() ? p->GetName() : "");
        return v;
    }
};

// The lookups the loaded packages could not answer while one lives, each
// once: "PACKAGE has no 0xOBJECT" for an object, "0xOBJECT has no script
// 0xSCRIPT" for a script played on an object without it.
class MissedLookups {
public:
    MissedLookups() {
        Log().clear();
        FE::Object::SetMissedLookupWatch(&Note);
    }
    ~MissedLookups() { FE::Object::SetMissedLookupWatch(nullptr); }
    MissedLookups(const MissedLookups &) = delete;
    MissedLookups &operator=(const MissedLookups &) = delete;
    std::set<std::string> Take() {
        std::set<std::string> seen;
        seen.swap(Log());
        return seen;
    }
    // The same without the objects every screen looks for and a package
    // has only where it shows them: the title bar (its text and grower) and the pad
    // glyphs' objects.
    std::set<std::string> TakeBesidesTheOptionalOnes() {
        std::set<unsigned> optional = {FEHashUpper("TITLE_DATA"), FEHashUpper("TITLE_GROWER")};
        for (const char *glyph :
             {"LEFT_ANALOG", "RIGHT_ANALOG", "L1_SCALER", "L1_CENTER", "R1_SCALER", "R1_CENTER",
              "LEFT_TOGGLE", "RIGHT_TOGGLE", "RIGHT_ANALOGPRESS", "RIGHT_ANALOGPRESS_SCALER"})
            optional.insert(FEHashUpper(glyph));
        std::set<std::string> left;
        for (const std::string &miss : Take()) {
            unsigned hash = 0;
            const size_t at = miss.find(" has no 0x");
            if (at == std::string::npos || std::sscanf(miss.c_str() + at, " has no 0x%X", &hash) != 1 ||
                !optional.count(hash))
                left.insert(miss);
        }
        return left;
    }

private:
    static std::set<std::string> &Log() {
        static std::set<std::string> log;
        return log;
    }
    static void Note(const char *package, unsigned int hash, unsigned int script) {
        char line[160];
        if (script)
            std::snprintf(line, sizeof(line), "0x%08X has no script 0x%08X", hash, script);
        else
            std::snprintf(line, sizeof(line), "%s has no 0x%08X", package ? package : "", hash);
        Log().insert(line);
    }
};

} // namespace FengRig

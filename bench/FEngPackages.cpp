// Interface packages: loading a 300-object package through the engine
// beside building the same objects, scripts and responses with the engine's
// own calls; and engine updates of four 100-object packages with running
// scripts and idle pads, beside the same updates without input handling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "FEng/FEGameInterface.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FETypeLib.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "tools/lib/FngWriter.hpp"

namespace {

// The static's initialiser runs InitFEngMemoryPool on the first call only. Google Benchmark may
// enter a benchmark function several times while it settles the iteration count, so each benchmark
// can call this first without setting the pool up again.
void Pool() {
    static bool made = [] {
        InitFEngMemoryPool();
        return true;
    }();
    (void)made;
}

// A host that does no work of its own: callbacks are empty or give a fixed answer, so the timings
// hold the engine's cost and not a game's.
class Host : public FEGameInterface {
public:
    // Not owned: the vector must stay alive and unchanged while the engine loads from it. It stays
    // null in the load benchmark, which hands its bytes to LoadPackage directly.
    std::vector<uint8_t> *Served = nullptr;
    // The requested name is ignored and whatever Served points at is returned, so Served has to be
    // switched before each push. `free` is false because the bytes belong to the vector. With
    // Served null the answer is a null pointer and size 0.
    unsigned char *GetPackageData(const char *, unsigned char **data, bool &free,
                                  unsigned int &size) override {
        *data = nullptr;
        free = false;
        size = Served ? static_cast<unsigned int>(Served->size()) : 0;
        return Served ? Served->data() : nullptr;
    }
    int LoadResources(FEPackage *, int, FEResourceRequest *) override { return 1; }
    bool UnloadResources(FEPackage *, int, FEResourceRequest *) override { return true; }
    void PackageWasLoaded(FEPackage *) override {}
    bool PackageWillUnload(FEPackage *) override { return true; }
    void NotificationMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void NotifySoundMessage(unsigned int, FEObject *, unsigned int, FEPackage *) override {}
    void BeginPackageRendering(FEPackage *) override {}
    void EndPackageRendering(FEPackage *) override {}
    void GenerateRenderContext(unsigned short, FEObject *) override {}
    bool GetContextTransform(unsigned short, FEMatrix4 &) override { return false; }
    void RenderObject(FEObject *) override {}
    void GetViewTransformation(FEMatrix4 *m) override { m->Identify(); }
    // A zero mask for every pad means no button is ever down, which is what makes the pads idle in
    // the update benchmarks.
    unsigned int GetJoyPadMask(unsigned char) override { return 0; }
    void GetMouseInfo(FEMouseInfo &info) override { info = {}; }
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    bool IsFEObjectVisible(FEObject *) override { return true; }
    void OutputWarning(const char *, FEng_WarningLevel) override {}
};

// n images, each with an Init and a looping PULSE script and one response.
fng::Package Described(int n, const std::string &name) {
    std::vector<std::string> lines = {"package " + name};
    for (int i = 0; i < n; ++i) {
        std::string o = "O" + std::to_string(i);
        // Every tenth object is a button: 30 of them for n = 300, 10 for n = 100. Each response
        // targets its own object by name, so the names have to be unique within the package, which
        // the running index ensures.
        lines.insert(lines.end(),
                     {"object Image " + o + (i % 10 == 0 ? " flags button" : ""),
                      "  data Color 255 255 255 255", "  data Position 0 0 1", "  script Init length 100",
                      "    track Color", "      key 0 255 255 255 255", "      key 100 0 0 0 0",
                      "  endscript", "  script PULSE length 200 flags 1", "    track Position",
                      "      key 0 0 0 1", "      key 200 10 10 0", "  endscript", "  response PAD_ACCEPT",
                      "    command SetScript param PULSE target " + o, "  endresponse", "endobject"});
    }
    fng::Package pkg;
    std::string error;
    fng::ReadPackageDescription(lines, 1, pkg, error);
    return pkg;
}

// Serialises a description to the bytes the engine loads. Callers do this before their timed loop,
// so writing is never measured.
std::vector<uint8_t> Bytes(const fng::Package &pkg) {
    std::vector<uint8_t> out;
    std::string error;
    fng::WritePackage(pkg, out, error);
    return out;
}

void BM_LoadPackage300(benchmark::State &state) {
    Pool();
    std::vector<uint8_t> bytes = Bytes(Described(300, "Bench.fng"));
    Host host;
    FEngine engine;
    engine.pInterface = &host;
    for (auto _ : state) {
        FEPackage *p = engine.LoadPackage(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
        benchmark::DoNotOptimize(p);
        // Deleting inside the loop keeps packages from piling up over the iterations. The teardown
        // is therefore part of the time, as it is in the reference below.
        delete p;
    }
}
BENCHMARK(BM_LoadPackage300);

// The same objects, scripts, tracks, keys and responses through the engine's calls.
void BM_BuildPackage300Reference(benchmark::State &state) {
    Pool();
    // The description is read once, outside the timing. The loop starts from decoded values, so
    // the reference pays for building objects but not for parsing package bytes.
    fng::Package desc = Described(300, "Bench.fng");
    Host host;
    FEngine engine;
    for (auto _ : state) {
        auto *p = new FEPackage();
        p->SetName(desc.Name.c_str());
        p->SetFilename(desc.Name.c_str());
        for (const fng::Object &o : desc.Objects) {
            FEObject *obj = FECreateObject(o.Type, &host);
            obj->GUID = o.GUID;
            obj->SetName(o.Name.c_str());
            // The size is set before the copy because pData must have room for it. Data is counted
            // in 4-byte words, hence the factor 4, and must not exceed the type's data size.
            obj->SetDataSize(fng::TypeDataSize(o.Type));
            std::memcpy(obj->pData, o.Data.data(), o.Data.size() * 4);
            for (const fng::Script &s : o.Scripts) {
                auto *script = new FEScript();
                script->SetName(s.Name.c_str());
                script->Length = s.Length;
                script->Flags = s.Flags;
                // The track count has to be set before pTracks is indexed below.
                script->SetTrackCount(static_cast<int>(s.Tracks.size()));
                for (size_t t = 0; t < s.Tracks.size(); ++t) {
                    const fng::Track &src = s.Tracks[t];
                    FEKeyTrack &tr = script->pTracks[t];
                    tr.ParamType = src.ParamType;
                    tr.ParamSize = src.ParamSize;
                    tr.InterpType = src.InterpType;
                    tr.InterpAction = src.InterpAction;
                    tr.Length = static_cast<int32_t>(src.Length);
                    tr.LongOffset = static_cast<int32_t>(src.OffsetWords);
                    for (size_t k = 0; k < src.Keys.size(); ++k) {
                        // The first key lives inside the track as BaseKey; later keys are separate
                        // nodes appended to DeltaKeys in time order. The Color track with keys at
                        // 0 and 100 fills BaseKey with the first and allocates one node for the
                        // second.
                        FEKeyNode *key = k == 0 ? &tr.BaseKey : new FEKeyNode();
                        key->tTime = src.Keys[k].Time;
                        std::memcpy(key->Val, src.Keys[k].Words.data(), src.Keys[k].Words.size() * 4);
                        if (k)
                            tr.DeltaKeys.AddTail(key);
                    }
                }
                obj->AddScript(script);
            }
            for (const fng::Response &r : o.Responses) {
                auto *resp = new FEMessageResponse();
                resp->MsgID = r.MsgID;
                // As with tracks, the count comes first, then the entries of pResponseList are
                // filled by index.
                resp->SetCount(static_cast<uint32_t>(r.Commands.size()));
                for (size_t c = 0; c < r.Commands.size(); ++c) {
                    resp->pResponseList[c].ResponseID = r.Commands[c].ID;
                    resp->pResponseList[c].ResponseParam = r.Commands[c].Param;
                    resp->pResponseList[c].ResponseTarget = r.Commands[c].Target;
                }
                obj->AddResponse(resp);
            }
            // An object without an Init script keeps the current script it already has.
            if (FEScript *init = obj->FindScript(FEScriptID_Init))
                obj->SetCurrentScript(init);
            p->AddObject(obj);
        }
        // The target lists are built after the last AddObject, when every object and its responses
        // are in place, and before the package is started.
        p->BuildMessageTargetLists();
        p->Startup(&host);
        benchmark::DoNotOptimize(p);
        delete p;
    }
}
BENCHMARK(BM_BuildPackage300Reference);

// Shared body of the two update benchmarks. `input` reaches only SetProcessInput, so packages,
// scripts and time steps are the same in both runs and their difference comes from input handling.
void Updates(benchmark::State &state, bool input) {
    Pool();
    // Declared before the host and the engine, so it is destroyed after them and the served bytes
    // outlive both.
    std::vector<std::vector<uint8_t>> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(Bytes(Described(100, "U" + std::to_string(i) + ".fng")));
    Host host;
    FEngine engine;
    engine.pInterface = &host;
    // Four pads give the engine something to read at each update; the host reports all of them as
    // idle.
    engine.SetNumJoyPads(4);
    for (int i = 0; i < 4; ++i) {
        // Must precede the push, since the host serves by this pointer and not by name; otherwise
        // all packages would get the same bytes.
        host.Served = &bytes[static_cast<size_t>(i)];
        FEPackage *p =
            engine.PushPackage(("U" + std::to_string(i) + ".fng").c_str(), i, i == 3 ? 1 : 0, false);
        engine.SetProcessInput(p, input);
        // Starts PULSE on every object. Because that script loops, the tracks keep running however
        // many iterations the benchmark takes, whereas Init would end after 100.
        for (FEObject *o = p->GetFirstObject(); o; o = o->GetNext())
            o->SetScript(FEHashUpper("PULSE"), true);
    }
    // Each update advances time by 20, so a PULSE of length 200 comes round every 10 updates.
    for (auto _ : state)
        engine.Update(20, 0);
    // kIsRate divides the count by the measured time. One update covers all four packages, 400
    // objects in total.
    state.counters["updates/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Update4x100(benchmark::State &state) {
    Updates(state, true);
}
BENCHMARK(BM_Update4x100);

// The same packages with input handling off: the difference is the cost of
// reading idle pads.
void BM_Update4x100NoInputReference(benchmark::State &state) {
    Updates(state, false);
}
BENCHMARK(BM_Update4x100NoInputReference);

} // namespace

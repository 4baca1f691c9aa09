// The interface engine's per-frame paths, each beside the reference it is
// judged against in the same run: the depth sort against std::stable_sort,
// the update of finished scripts against running ones, delivery through a
// package's target lists against walking every object, and the fast
// evaluation of a linear track.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "FEng/FEGameInterface.hpp"
#include "FEng/FEGroup.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEKeyTrack.hpp"
#include "FEng/FEMessageResponse.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Nokra/bMemory.hpp"

namespace {

// Creates the engine's memory pool once for the whole process. It must run before the first engine
// object is made and before the pool's counters are read, so the benchmarks that need it call it
// first and repeated calls cost nothing.
void Pool() {
    static bool made = [] {
        InitFEngMemoryPool();
        return true;
    }();
    (void)made;
}

// ---- depth sort ----

std::vector<FEObjectListEntry> RandomDepths() {
    // The fixed seed gives both sorts the same 1024 entries.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> depth(0.01f, 5000.0f);
    std::vector<FEObjectListEntry> e(1024);
    // The bits of positive floats, read as unsigned integers, order like the floats themselves:
    // 1.0 is 0x3F800000 and 2.0 is 0x40000000. Depths start at 0.01, so no sign bit spoils this.
    // The object pointers are made-up distinct non-null values and must never be dereferenced.
    for (size_t i = 0; i < e.size(); ++i)
        e[i] = {reinterpret_cast<FEObject *>((i + 1) * 16), std::bit_cast<uint32_t>(depth(random))};
    return e;
}

void BM_SorterRadix(benchmark::State &state) {
    Pool();
    const std::vector<FEObjectListEntry> entries = RandomDepths();
    auto *sorter = new FEObjectSorter<1024>();
    for (auto _ : state) {
        // Filled as the reference's copy is, then sorted.
        std::memcpy(sorter->mastFinalList, entries.data(), entries.size() * sizeof(FEObjectListEntry));
        // The 1024 entries fill the sorter to its capacity. List and count are both set on every
        // pass, so each sort starts from the same unsorted input.
        sorter->mulNumObjects = static_cast<uint32_t>(entries.size());
        sorter->SortObjects();
        benchmark::DoNotOptimize(sorter->mastFinalList[0].pObj);
    }
    delete sorter;
}
BENCHMARK(BM_SorterRadix);

void BM_SorterStableSortReference(benchmark::State &state) {
    const std::vector<FEObjectListEntry> entries = RandomDepths();
    std::vector<FEObjectListEntry> work(entries.size());
    for (auto _ : state) {
        // Copied afresh each time, since after the first pass the work array is already sorted and
        // would no longer be a fair comparison.
        std::copy(entries.begin(), entries.end(), work.begin());
        std::stable_sort(
            work.begin(), work.end(),
            [](const FEObjectListEntry &a, const FEObjectListEntry &b) { return a.uSortKey < b.uSortKey; });
        benchmark::DoNotOptimize(work[0].pObj);
    }
}
BENCHMARK(BM_SorterStableSortReference);

// ---- package update ----

// 400 images, each with a script of colour, position and size tracks.
FEPackage *Package400(bool looping) {
    // Both variants have the same objects, tracks and keys. They differ only in the loop or once
    // flags and in the starting time, so the gap between the two benchmarks is the cost of running
    // scripts over finished ones.
    auto *p = new FEPackage();
    p->SetName("Bench.fng");
    p->bExecuting = true;
    for (int i = 0; i < 400; ++i) {
        auto *o = new FEImage();
        o->SetDataSize(sizeof(FEImageData));
        std::memset(o->pData, 0, o->DataSize);
        auto *s = new FEScript();
        s->SetName("Init");
        s->Length = 600;
        s->Flags = looping ? AT_Loop : AT_Once;
        s->SetTrackCount(3);
        const FEKeyTrack_Indices fields[3] = {FETrack_Color, FETrack_Position, FETrack_Size};
        for (int t = 0; t < 3; ++t) {
            FEKeyTrack &k = s->pTracks[t];
            k.ParamType = t == 0 ? PT_Color : PT_Vector3;
            // Sizes in bytes: four 4-byte colour channels make 16, three floats make 12.
            k.ParamSize = t == 0 ? 16 : 12;
            k.InterpType = IT_Linear;
            // The low two bits of the script's flags carry the action, so the tracks loop or stop
            // together with their script.
            k.InterpAction = s->Flags & 3;
            k.Length = 600;
            k.LongOffset = FETrackOffsets[fields[t]];
            if (t == 0) {
                k.BaseKey.SetVal(FEColor(255, 255, 255, 255));
                k.SetKeyValueAt(0, FEColor(255, 255, 255, 255));
                k.SetKeyValueAt(600, FEColor(0, 128, 255, 255));
            } else {
                // Position and size get the same three keys. The middle one depends on the object:
                // for object 100, x rises linearly from 0 to 100 at time 300, so it is 50 at time
                // 150.
                k.SetKeyValueAt(0, FEVector3{0, 0, 0});
                k.SetKeyValueAt(300, FEVector3{static_cast<float>(i), 10, 1});
                k.SetKeyValueAt(600, FEVector3{1, 1, 1});
            }
        }
        o->AddScript(s);
        o->SetCurrentScript(s);
        // One past the length of 600, so a play-once script counts as over from the first update.
        // Set after the script has been made current, so that selecting it cannot undo the value.
        if (!looping)
            s->CurTime = 601; // finished
        p->AddObject(o);
    }
    return p;
}

void UpdatePackage(benchmark::State &state, bool looping) {
    Pool();
    auto *engine = new FEngine();
    // Read after the engine is made and before the package is, so the difference covers the
    // package alone.
    int highBefore = MemoryPools[FEngMemoryPoolNumber]->AmountAllocated;
    FEPackage *p = Package400(looping);
    int bytes = MemoryPools[FEngMemoryPoolNumber]->AmountAllocated - highBefore;
    engine->PackList.AddPackage(p);
    // Two updates settle the dirty bits of the finished scripts.
    p->Update(engine, 20);
    p->Update(engine, 20);
    for (auto _ : state) {
        p->Update(engine, 20);
        benchmark::ClobberMemory();
    }
    // Includes each image's script, tracks and keys, plus a 400th share of the package's own
    // memory. The divisor is a double to keep the fraction.
    state.counters["engine bytes per object"] = bytes / 400.0;
    delete engine;
}

void BM_UpdateFinished400(benchmark::State &state) {
    UpdatePackage(state, false);
}
BENCHMARK(BM_UpdateFinished400);

void BM_UpdateLooping400Reference(benchmark::State &state) {
    UpdatePackage(state, true);
}
BENCHMARK(BM_UpdateLooping400Reference);

// ---- message delivery ----

class QuietHost : public FEGameInterface {
public:
    // Every callback returns a fixed answer or does nothing, so the delivery timings contain the
    // engine's work and none of a game's.
    unsigned char *GetPackageData(const char *, unsigned char **, bool &, unsigned int &) override {
        return nullptr;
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
    void GetViewTransformation(FEMatrix4 *) override {}
    unsigned int GetJoyPadMask(unsigned char) override { return 0; }
    void GetMouseInfo(FEMouseInfo &) override {}
    bool DoesPointTouchObject(float, float, FEObject *) override { return false; }
    bool IsFEObjectVisible(FEObject *) override { return true; }
    void OutputWarning(const char *, FEng_WarningLevel) override {}
};

const uint32_t kMessage = FEHashUpper("BENCH_MESSAGE");

// 500 objects in groups of ten; every hundredth answers the message, the
// others answer two other messages.
FEPackage *Package500() {
    auto *p = new FEPackage();
    p->SetName("Targets.fng");
    p->bExecuting = true;
    for (int g = 0; g < 50; ++g) {
        auto *group = new FEGroup();
        group->SetDataSize(sizeof(FEObjData));
        for (int i = 0; i < 10; ++i) {
            auto *o = new FEImage();
            int n = g * 10 + i;
            auto *r = new FEMessageResponse();
            // n runs from 0 to 499 across the groups, so 0, 100, 200, 300 and 400 answer the
            // message: five objects. The other 495 have a response too, so a walk has to compare
            // message ids and cannot skip objects for having none.
            r->MsgID = n % 100 == 0 ? kMessage : FEHashUpper(n % 2 ? "PAD_UP" : "PAD_DOWN");
            r->SetCount(1);
            r->pResponseList[0].ResponseID = MR_SetInputProcessing;
            r->pResponseList[0].ResponseParam = 1;
            o->AddResponse(r);
            group->AddObject(o);
        }
        p->AddObject(group);
    }
    // Must follow the adding of all groups, because the lists are gathered from the objects the
    // package holds at this moment.
    p->BuildMessageTargetLists();
    return p;
}

// One engine with the package of 500 objects, set up alike for each delivery benchmark. The engine
// keeps a pointer to the host member, so a Delivery must stay where it was built.
struct Delivery {
    QuietHost host;
    FEngine *engine;
    FEPackage *pkg;
    Delivery() {
        Pool();
        engine = new FEngine();
        engine->pInterface = &host;
        pkg = Package500();
        engine->PackList.AddPackage(pkg);
    }
    // The destructor body runs before the members are destroyed, so the host is still alive while
    // the engine shuts down.
    ~Delivery() { delete engine; }
};

// Delivery to the package, as the engine serves a message for the sender
// and its target lists, against the same delivery walking every object.
void BM_DeliverThroughTargetList(benchmark::State &state) {
    Delivery d;
    for (auto _ : state) {
        d.engine->ProcessGlobalMessage(d.pkg, kMessage, 1);
        d.engine->ProcessTargetList(d.pkg, kMessage, 1);
    }
    // The matching responses switch input processing on with parameter 1; a flag found clear turns
    // the result into an error.
    if (!d.pkg->bInputEnabled)
        state.SkipWithError("the responses did not run");
}
BENCHMARK(BM_DeliverThroughTargetList);

void BM_DeliverByWalkingEveryObjectReference(benchmark::State &state) {
    Delivery d;
    class Ask : public FEObjectCallback {
    public:
        Delivery *D;
        // Filters by FindResponse first, so of 500 objects visited only five go on to have the
        // message processed. It returns true for hit and miss alike, so the walk does not end at
        // the first match.
        bool Callback(FEObject *obj) override {
            if (obj->FindResponse(kMessage))
                D->engine->ProcessObjectMessage(obj, D->pkg, kMessage, 1);
            return true;
        }
    } ask;
    ask.D = &d;
    for (auto _ : state) {
        // The same call as in the target-list benchmark, so the two differ only in how the
        // answering objects are found.
        d.engine->ProcessGlobalMessage(d.pkg, kMessage, 1);
        d.pkg->ForAllObjects(&ask);
    }
}
BENCHMARK(BM_DeliverByWalkingEveryObjectReference);

// The whole road of one message: its queue record made and freed as well.
void BM_QueueAndDeliverThroughTargetList(benchmark::State &state) {
    Delivery d;
    for (auto _ : state) {
        // One message is queued and processed per iteration, so the queue never grows. The target
        // is a special value standing for the sender and the target lists, not an object's
        // address.
        d.engine->QueueMessage(kMessage, nullptr, d.pkg, FEMsgTarget::ToSpecial(FETarget_SenderAndTargets),
                               1);
        d.engine->ProcessMessageQueue();
    }
}
BENCHMARK(BM_QueueAndDeliverThroughTargetList);

// ---- track evaluation ----

void BM_KeyInterpFastLinearVector3(benchmark::State &state) {
    Pool();
    FEKeyTrack t;
    t.ParamType = PT_Vector3;
    t.ParamSize = 12;
    t.InterpType = IT_Linear;
    t.InterpAction = AT_Loop;
    t.Length = 400;
    // The keys are unevenly spaced, so each segment has its own scale. Time 50 gives (0.5, 1,
    // 1.5), and time 175, halfway from 100 to 250, gives (0, 3.5, 1.5).
    t.SetKeyValueAt(0, FEVector3{0, 0, 0});
    t.SetKeyValueAt(100, FEVector3{1, 2, 3});
    t.SetKeyValueAt(250, FEVector3{-1, 5, 0});
    t.SetKeyValueAt(350, FEVector3{2, 2, 2});
    FEVector3 out{};
    int time = 0;
    for (auto _ : state) {
        FEKeyInterpFast(&t, time, &out);
        benchmark::DoNotOptimize(out);
        // Steps through 0 to 399 and wraps before reaching the length of 400, so every segment is
        // visited, including the stretch after the last key at 350.
        time = time == 399 ? 0 : time + 1;
    }
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyInterpFastLinearVector3);

} // namespace

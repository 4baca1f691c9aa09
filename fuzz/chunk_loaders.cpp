// A bundle of arbitrary bytes through the resource loader: LoadChunks hands
// every chunk to its registered loader or the fixed table (front-end
// vault, event sequences, track information, quick splines, the loader's
// own stubs), the engines of loaded sequencer images are created and
// driven, the event queues are flushed, and UnloadChunks takes it all back.
// Nothing may read outside the bundle, stop the game or fill a queue.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Math/QuickSpline.hpp"
#include "Misc/AttribAllocator.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/TrackInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "eventsys/EventSeqData.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "eventsys/EventSequencer.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/SequencerWriter.hpp"
#include "tools/lib/VaultPackWriter.hpp"

namespace {

// The database vault's source text, built once by StartOnce. Its vault name, db, is the same name
// passed when the pack is initialized, so the two must change together.
const char *kDbVault = R"(
vault db
type float 4
class car layout 4
field mass float layout 0
collection car default
mass 1000
)";

// Unlike the database text, this one is not loaded at start-up: it travels as a chunk inside the
// first seed and comes in through LoadChunks.
const char *kFrontEndVault = R"(
vault frontend
database no
type float 4
class frontend
field alpha float
collection frontend menu
alpha 0.5
)";

// Engine names the seeds use; an engine by another name is loaded but not run.
const char *const kEngines[] = {"fuzz", "fan", "chain"};

int Quiet(int, const char *) {
    return 1; // damaged input is expected: no message flood
}

// The initializer of a function-local static runs once per process, so the inputs share one
// allocator, database vault, event system and loader table. Whatever an input adds on top must be
// gone before the next one starts.
void StartOnce() {
    static bool started = [] {
        AttribAlloc::Init();
        std::vector<uint8_t> pack;
        std::string error;
        // If the pack cannot be built, start-up goes on without a database vault.
        if (WriteVaultPack({kDbVault}, pack, error)) {
            void *p = bMalloc(static_cast<int>(pack.size()), bMemoryAlignmentFlags(64));
            std::memcpy(p, pack.data(), pack.size());
            static void *data = nullptr;
            gDatabaseVault = InitializeSingleAttributeVault(p, static_cast<uint32_t>(pack.size()), "db",
                                                            &data, 0, true, "fuzz db");
            bFree(p);
        }
        EventTest::Start();
        InitResourceLoaderTable();
        InitTrackLoaders();
        return true;
    }();
    (void)started;
}

// Aborts directly instead of using assert, so the check still works in a build with NDEBUG.
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Runs the engines through a full life: create, stimulate, advance time, pause, resume, complete,
// reset, release. Queue 1 is flushed after each stage, so events raised in one stage are delivered
// before the next begins.
void Drive() {
    std::vector<EventSequencer::IEngine *> engines;
    for (const char *name : kEngines) {
        // Create may give null, as when the bundle holds no engine of that name, and such names
        // are skipped.
        if (EventSequencer::IEngine *e = EventSequencer::Create(nullptr, EventSys::Hash32(name), 0.0f, 1.0f))
            engines.push_back(e);
        EventSys::Flush(1);
    }
    float time = EventSequencer::GetTime();
    for (EventSequencer::IEngine *e : engines) {
        for (const char *stimulus : {"go", "trigger", "create"})
            e->ProcessStimulus(EventSys::Hash32(stimulus).Value, time, nullptr, EventSequencer::QUEUE_ALLOW);
        // In the seeds the tag t belongs to fan and chain, whose event lists fire t again; this
        // starts that feedback from outside as well.
        e->FireEventTag(EventSys::Hash32("t").Value, nullptr);
        EventSys::Flush(1);
    }
    // The steps add up: updates come at 0.5, 1.5 and 11.5 past the starting time, so both small
    // steps and a long jump are tried.
    for (float step : {0.5f, 1.0f, 10.0f}) {
        time += step;
        EventSequencer::Update(time);
        EventSys::Flush(1);
    }
    for (EventSequencer::IEngine *e : engines) {
        e->Pause(time, nullptr);
        e->Resume(time + 1.0f, nullptr);
        e->Complete(time + 1.0f, true, nullptr);
        e->Reset(time + 1.0f);
        EventSys::Flush(1);
        // Release comes last, as the pointer must not be used after it.
        e->Release();
    }
    // Events that keep firing further events must still leave room in both queues.
    Check(EventSys::Internal::FreeBytes(0) > 0 && EventSys::Internal::FreeBytes(1) > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The limit is 262144 bytes, which also keeps the cast of size to int exact.
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(Quiet);
    StartOnce();
    // Bundles are read into 64-byte aligned blocks of the arena.
    const int n = static_cast<int>(size);
    // Empty input still gets a one-byte block, and the copy is skipped because data may then be
    // null.
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    bChunk *chunks = static_cast<bChunk *>(block);
    // The chunks are loaded from block itself, so it has to stay allocated until the unloading
    // below is finished.
    LoadChunks(chunks, n, "FUZZ.BUN");
    Drive();
    // 6000 is the track number the first seed carries; 0 and 6001 try numbers it does not. The
    // last byte of Name must be zero so that reading it as text stops inside the array.
    for (int track : {0, 6000, 6001})
        if (TrackInfo *t = TrackInfo::GetTrackInfo(track))
            Check(t->Name[sizeof(t->Name) - 1] == 0);
    // The point itself is not checked; evaluating the spline is the test, since it makes the code
    // read the loaded control points.
    for (bPNode *node : LoadedSplineList) {
        bVector4 out;
        static_cast<QuickSpline *>(node->GetObject())->GetPoint(&out, 0.5f, 0);
    }
    // Takes the same pointer, size and name as the load, so that the same chunks are walked again.
    UnloadChunks(chunks, n, "FUZZ.BUN");
    if (sFrontEndVault)
        UnloadFrontEndVault();
    EventSys::ClearQueues(-1);
    // Anything still registered here could point into block, which is about to be freed, and would
    // leak into the next input.
    Check(TrackInfo::TrackInfoTable == nullptr && LoadedSplineList.IsEmpty());
    Check(EventSequencer::GetRegisteredImageCount() == 0);
    bFree(block);
    return 0;
}

namespace {

using Ev = SequencerWriter::Event;

uint32_t H(const char *name) {
    return EventSys::Hash32(name).Value;
}

// The payload is 13 words, four set here and nine zeros; marker is the fourth and tells the seeds'
// events apart.
Ev Example(int marker) {
    Ev e = Ev::Named("EExampleEvent");
    e.U32(0).U32(0).F32(0.0f).U32(static_cast<uint32_t>(marker));
    for (int i = 0; i < 9; ++i)
        e.U32(0);
    return e;
}

Ev FireTag(const char *tag, int delayed) {
    Ev e = Ev::Named("EFireEventTag");
    e.Hash(tag).U32(static_cast<uint32_t>(delayed)).U32(0);
    return e;
}

// Engines whose tags fire tags, at once and from processed records, and a
// transition answering "go".
// `stray`: a plain record under the first engine's tag, whose words are no
// resolved name.
std::vector<uint8_t> SequencerImage(bool stray = false) {
    SequencerWriter w;
    if (stray)
        w.AddRaw(EventSys::Data::kTagEngineIndexed, {0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    // Handling t fires t twice more, so the count can double each round: 1, 2, 4, 8. This is the
    // seed that presses hardest on the event queue.
    uint32_t fan =
        w.AddAction(-1.0f, {{H("t"), w.AddEventList({FireTag("t", 0), FireTag("t", 0), Example(1)})}},
                    {{0.0f, w.AddEventList({FireTag("t", 0)})}});
    uint32_t s = w.AddState(fan, 1, {});
    w.AddEngine("fan", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), s}})}});
    // Here t fires itself once with the delayed word set, so the chain does not grow but has no
    // end of its own.
    uint32_t chain = w.AddAction(-1.0f, {{H("t"), w.AddEventList({FireTag("t", 1), Example(2)})}},
                                 {{0.0f, w.AddEventList({FireTag("t", 1)})}});
    s = w.AddState(chain, 1, {});
    w.AddEngine("chain", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), s}})}});
    uint32_t move = w.AddAction(1.0f, {{H("end"), w.AddEventList({Example(3)})}},
                                {{0.0f, w.AddEventList({Example(4)})}, {0.5f, w.AddEventList({Example(5)})}});
    // States a and b name each other as the target of go, both through the action move, so
    // repeated stimuli alternate between them.
    uint32_t a = w.AddState(0, 0, {{H("go"), H("b"), move}});
    uint32_t b = w.AddState(0, 0, {{H("go"), H("a"), move}});
    w.AddEngine("fuzz", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}, {H("b"), b}})}});
    w.AddStrings({"fuzz", "fan", "chain"});
    return w.Bytes();
}

void AddSequence(ChunkWriter &c, const std::vector<uint8_t> &image) {
    c.BeginChunk(BCHUNK_EVENT_SEQUENCE);
    c.AlignData(16);
    // Four words make a 16-byte header, image size first, so the image that follows keeps the
    // 16-byte alignment set above.
    c.WriteU32(static_cast<uint32_t>(image.size()));
    c.WriteU32(0);
    c.WriteU32(0);
    c.WriteU32(0);
    c.Write(image.data(), image.size());
    c.EndChunk();
}

} // namespace

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter c;
    c.AddChunk(0x34026, "stub-1", 6);
    c.AddChunk(0x17006, "cube", 4);
    c.AlignChunk(16);
    c.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    AddSequence(c, SequencerImage());
    c.EndChunk();
    // The front-end vault pack on a 64-byte boundary.
    std::vector<uint8_t> fe;
    std::string error;
    if (WriteVaultPack({kFrontEndVault}, fe, error)) {
        c.AlignPayload(64);
        c.AddChunk(ATTRIB_FE_VAULT_CHUNK_ID, fe.data(), fe.size());
    }
    c.AlignPayload(16);
    c.BeginChunk(BCHUNK_TRACKINFO);
    std::vector<uint8_t> record(sizeof(TrackInfo), 0);
    // Copies ten characters without a terminator; the zero-filled record supplies it.
    std::memcpy(record.data(), "Track 6000", 10);
    // The number is stored low byte first: 6000 is 0x1770, so 0x70 and then 0x17.
    record[offsetof(TrackInfo, TrackNumber)] = 6000 & 0xFF;
    record[offsetof(TrackInfo, TrackNumber) + 1] = 6000 >> 8;
    c.Write(record.data(), record.size());
    c.EndChunk();
    // Splines: a container with one spline chunk, its record at payload + 16.
    c.AlignChunk(16);
    c.BeginChunk(QUICKSPLINE_CHUNK_ID);
    c.BeginChunk(0x0003B001);
    c.WriteU32(0);
    c.WriteU32(48);
    c.WriteU32(0);
    c.WriteU32(0);
    QuickSpline rec;
    // The record is written out as raw bytes, so clearing it first keeps unset fields and padding
    // from putting random values in the seed.
    std::memset(&rec, 0, sizeof(rec));
    rec.nHash = 0x1234;
    rec.EndPointType = QUICKSPLINE_LINE;
    rec.BasisType = QUICKSPLINE_OVERHAUSER;
    rec.MaxParam = 2.0f;
    rec.NumControlPoints = 3;
    c.Write(&rec, sizeof(rec));
    c.WriteU32(0);
    std::vector<bVector4> points(6, bVector4(1, 2, 3, 0));
    c.Write(points.data(), points.size() * sizeof(bVector4));
    c.EndChunk();
    c.EndChunk();
    add(c.Bytes().data(), c.Bytes().size());
    // The stray record gets a bundle of its own, so the first seed stays well formed.
    ChunkWriter strayRecord;
    strayRecord.BeginChunk(BCHUNK_EVENT_SEQUENCE_LIST);
    AddSequence(strayRecord, SequencerImage(true));
    strayRecord.EndChunk();
    add(strayRecord.Bytes().data(), strayRecord.Bytes().size());
    TwAddKeptInputs("chunk_loaders", add);
}

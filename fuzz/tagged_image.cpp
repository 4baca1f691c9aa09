// Tagged data images over arbitrary bytes: the group reader, the CARP
// resolver and the sequencer's registration either refuse the bytes or
// leave a tree that the sequencer can run without reading or writing
// outside the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Support/CARP.hpp"
#include "Support/UGroup.hpp"
#include "eventsys/EventSeqData.hpp"
#include "eventsys/EventSequencer.hpp"
#include "eventsys/EventSys.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/SequencerWriter.hpp"

namespace {

class MallocAllocator : public EventSys::IAllocator {
public:
    // A request for zero bytes gives null instead of whatever malloc would return for it.
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

void Start() {
    static bool started = [] {
        // Static, so that it outlives this call along with the event system that is given its
        // address.
        static MallocAllocator allocator;
        EventSys::InitParameters p;
        p.allocator = &allocator;
        p.event_pool_sizes[0] = 8 << 20;
        p.event_pool_sizes[1] = 1 << 16;
        p.sequencer_limit = 8;
        p.allow_messages = true;
        EventSys::Init(&p);
        EventSys::SetQueueDependancy(1, 0);
        return true;
    }();
    (void)started;
}

// Actions may keep posting to the queue they are flushed from: bounded.
void Drain() {
    for (int i = 0; i < 20000 && EventSys::Pop(0); ++i) {
    }
    // Drops what the bound left queued, so that no event carries over into the next step or input.
    EventSys::ClearQueues(-1);
}

uint32_t H(const char *s) {
    return EventSys::Hash32(s).Value;
}

// Takes one engine through its calls: each stimulus in both queue modes, four updates, then a tag,
// pause, resume, completion and reset. The events are drained after each update and once more at
// the end, while the engine still exists.
void Run(EventSequencer::IEngine *e) {
    float t = EventSequencer::GetTime();
    // The seed image answers to "go" here and to "ping" below, so a run on it takes real
    // transitions.
    const uint32_t stimuli[] = {H("go"), H("trigger"), H("create"), 0x3F800000u};
    for (uint32_t s : stimuli) {
        e->ProcessStimulus(s, t, nullptr, EventSequencer::QUEUE_ALLOW);
        e->ProcessStimulus(s, t, nullptr, EventSequencer::QUEUE_ABORT);
    }
    for (int i = 0; i < 4; ++i) {
        // Half a second a step brings the clock to two seconds past the start; the later calls use
        // that time or one second more, so time never runs backwards within a run.
        t += 0.5f;
        EventSequencer::Update(t);
        Drain();
    }
    e->FireEventTag(H("ping"), nullptr);
    e->Pause(t, nullptr);
    e->Resume(t + 1.0f, nullptr);
    e->Complete(t + 1.0f, true, nullptr);
    e->Reset(t + 1.0f);
    Drain();
}

} // namespace

// Gives two images, one with a sequencer engine and one with tagged groups for the resolver, then
// the kept inputs.
extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    using Ev = SequencerWriter::Event;
    SequencerWriter w;
    Ev poke = Ev::Named("EProcessStimulus");
    poke.Hash("this").Hash("go").U32(0);
    Ev tag = Ev::Named("EFireEventTag");
    tag.Hash("ping").U32(0).U32(1);
    Ev example = Ev::Named("EExampleEvent");
    example.U32(w.AddText("text"));
    for (int i = 0; i < 12; ++i)
        example.U32(0);
    // The same list serves both times of the action, 0.0 and 0.5, so its events are shared and not
    // stored twice.
    uint32_t list = w.AddEventList({poke, tag, example});
    uint32_t action =
        w.AddAction(1.0f, {{H("ping"), w.AddEventList({example})}}, {{0.0f, list}, {0.5f, list}});
    ExpressionWriter x;
    x.Input(H("stim")).Literal(1.0f).Op(12).LiteralBits(H("go")).Input(H("stim")).Op(18);
    uint32_t filter = w.AddFilter(WriteStimulusFilter({{0, H("stim"), 0, 1, {}}}, x.Bytes()));
    // The two states name each other on "go", so repeating that stimulus can move the engine back
    // and forth. Only the first has a filter.
    uint32_t a = w.AddState(action, 1, {{H("go"), H("b"), action}}, filter);
    uint32_t b = w.AddState(0, 0, {{H("go"), H("a"), action}});
    w.AddEngine("fuzz", {{H("main"), w.AddSystem(H("a"), H("a"), {{H("a"), a}, {H("b"), b}})}});
    w.AddStrings({"fuzz", "main"});
    std::vector<uint8_t> bytes = w.Bytes();
    add(bytes.data(), bytes.size());

    TaggedDataWriter carp;
    std::vector<uint8_t> ci(64, 0);
    uint32_t article = 0x61727420;
    // Writes the tag of the data added just below into the record, so that the record has
    // something in the image to refer to.
    std::memcpy(ci.data() + 28, &article, 4);
    carp.AddData(0, 0x63690000, ci, true);
    carp.AddData(0, article, std::vector<uint8_t>(16, 1));
    carp.AddData(0, CARP::kSectTag, std::vector<uint8_t>(128, 2));
    int child = carp.AddGroup(0, 0x6B696420);
    // The same record again inside a child group, while the data it names sits in the parent.
    carp.AddData(child, 0x63690001, ci, true);
    bytes = carp.Bytes();
    add(bytes.data(), bytes.size());
    TwAddKeptInputs("tagged_image", add);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Start();
    std::vector<uint8_t> bytes(data, data + size);
    {
        // The group reader and resolver work on an image of their own, gone at the end of this
        // scope, so the sequencer starts from one they have not touched.
        ArenaImage copy(bytes);
        if (UGroup *g = UGroup::Deserialize(copy.Data(), static_cast<uint32_t>(size), 0))
            CARP::ResolveTagReferences(g, 0);
    }
    ArenaImage image(bytes);
    // A refusal ends the run; the bytes are treated as a group below only once registration has
    // accepted them.
    if (!EventSequencer::RegisterEngines(image.Data(), image.Size()))
        return 0;
    // Run every engine the image names.
    auto *root = static_cast<EventSys::Pipe::Group *>(static_cast<void *>(image.Data()));
    uint32_t engines = root->DataCountType(EventSys::Data::kTagEngine);
    for (uint32_t i = 0; i < engines && i < 8; ++i) {
        // The count goes by type but the lookup by tag, so an index below the count may still find
        // nothing or a record of another type.
        EventSys::Pipe::Data *d = root->DataLocateTag(EventSys::Data::kTagEngineIndexed + i);
        // As the sequencer takes them: only engine records had their names
        // checked, and a plain record may carry an engine's tag.
        if (!d || d == root->DataEnd() || d->GetType() != EventSys::Data::kTagEngine ||
            d->GetBytes() < sizeof(EventSys::Data::EventSeqEngine))
            continue;
        const auto *rec = static_cast<const EventSys::Data::EventSeqEngine *>(d->GetData());
        const char *name = rec ? rec->mName.get() : nullptr;
        if (!name)
            continue;
        EventSequencer::IEngine *e =
            EventSequencer::Create(nullptr, EventSys::Hash32(name), EventSequencer::GetTime(), 1.0f);
        if (!e)
            continue;
        Run(e);
        // Released before the image is unregistered, since the engine was created from its
        // records.
        e->Release();
    }
    // Queued events are cleared while the image is still registered and in memory; the image
    // itself goes when the function returns.
    Drain();
    EventSequencer::UnregisterEngines(image.Data(), image.Size());
    return 0;
}

/*
 * Builds sequencer images in memory, registers them and reads back the events their engines post
 * to queue 0. A test hands a writer to Register, makes engines through Create and compares the
 * markers that Take returns. The fixture holds images and engines until TearDown, which releases
 * the engines before it unregisters the images.
 */
#pragma once
// Small sequencer images built with the writers, registered for one test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "generated/Events/EExampleEvent.hpp"
#include "eventsys/EventSequencer.hpp"
#include "tests/EventSys/EventTestSupport.hpp"
#include "tools/lib/SequencerWriter.hpp"

namespace SeqTest {

using Ev = SequencerWriter::Event;
using EventSys::Hash32;

inline uint32_t H(const char *name) {
    return Hash32(name).Value;
}

// EExampleEvent carrying a marker in fInt and optional text tags.
inline Ev Example(int marker, uint32_t stringTag = 0) {
    Ev e = Ev::Named("EExampleEvent");
    // The marker goes in as the fourth word, which Pending reads back as fInt.
    e.U32(stringTag).U32(0).F32(0.0f).U32(static_cast<uint32_t>(marker));
    for (int i = 0; i < 9; ++i)
        e.U32(0);
    return e;
}

// Markers of the EExampleEvent records waiting in queue 0, oldest first.
inline std::vector<int> Pending() {
    std::vector<int> out;
    EventSys::Internal::Queue &q = EventTest::Q(0);
    // Steps from record to record by fEventSize and removes nothing. Records of other types are
    // passed over, so an EFireEventTag waiting in the queue leaves no marker.
    for (uint8_t *p = q.mDeletionPoint; p < q.mCreationPoint;) {
        auto *e = reinterpret_cast<EventSys::Event *>(p);
        if (e->GetEventName() == EExampleEvent::EventDefinition.Name)
            out.push_back(static_cast<EExampleEvent *>(e)->fInt);
        p += e->fEventSize;
    }
    return out;
}

// Pending markers, then the queue is processed.
inline std::vector<int> Take() {
    std::vector<int> out = Pending();
    EventSys::Flush(0);
    return out;
}

class SequencerTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<ArenaImage>> mImages;
    std::vector<EventSequencer::IEngine *> mEngines;

    void SetUp() override {
        EventTest::Start();
        EventSequencer::Reset(0.0f);
    }
    void TearDown() override {
        for (EventSequencer::IEngine *e : mEngines)
            e->Release();
        for (auto &i : mImages)
            EventSequencer::UnregisterEngines(i->Data(), i->Size());
        EventSys::ClearQueues(-1);
    }
    ArenaImage *Register(const SequencerWriter &w) {
        mImages.push_back(std::make_unique<ArenaImage>(w.Bytes()));
        ArenaImage *i = mImages.back().get();
        EXPECT_TRUE(EventSequencer::RegisterEngines(i->Data(), i->Size()));
        return i;
    }
    EventSequencer::IEngine *Create(const char *name, float time, float rate = 1.0f,
                                    EventSequencer::IContext *context = nullptr) {
        EventSequencer::IEngine *e = EventSequencer::Create(context, Hash32(name), time, rate);
        if (e)
            mEngines.push_back(e);
        return e;
    }
    void Release(EventSequencer::IEngine *e) {
        // The engine leaves mEngines before it is released; otherwise TearDown would release it a
        // second time.
        for (auto it = mEngines.begin(); it != mEngines.end(); ++it) {
            if (*it == e) {
                mEngines.erase(it);
                break;
            }
        }
        e->Release();
    }
};

} // namespace SeqTest

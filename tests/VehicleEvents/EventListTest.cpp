/*
 * Builds an event list in memory in the layout of sequencer data and fires it through
 * FireEventList, then checks what the events did to a fake car and model once the queue was
 * flushed. ListImage places the header and entries first and appends each event's data behind
 * them. The same image is fired a second time with one entry's size cut down, which must drop that
 * event and leave the others working.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Support/GameFakes.hpp"
#include "generated/Events/EDamageLights.hpp"
#include "generated/Events/EEndCarStop.hpp"
#include "generated/Events/EForceCarStop.hpp"
#include "generated/Events/EHideObject.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// An event list image as the sequencer data holds it: the list header, one
// entry per event, then each event's authored data.
std::vector<uint32_t> ListImage(const std::vector<StaticBlob> &events) {
    size_t header = sizeof(EventSys::Data::EventList) / 4, entry = sizeof(EventSys::Data::EventData) / 4;
    std::vector<uint32_t> image(header + entry * events.size());
    image[0] = static_cast<uint32_t>(events.size());
    image[1] = 0x1234;
    for (size_t i = 0; i < events.size(); ++i) {
        size_t at = image.size();
        // Rounds the size up to whole words, so that the next event's data starts on a word
        // boundary; 5 bytes would take 2 words.
        image.resize(at + (events[i].Size() + 3) / 4);
        std::memcpy(&image[at], events[i].Data(), events[i].Size());
        // Taken only after the resize, which may move the vector's storage and leave an earlier
        // pointer dangling.
        uint32_t *e = &image[header + entry * i];
        e[0] = reinterpret_cast<const uint32_t *>(events[i].Data())[0];
        e[1] = static_cast<uint32_t>(events[i].Size());
        // Counted in bytes from this entry's own start, not from the start of the image.
        e[2] = static_cast<uint32_t>((at - (header + entry * i)) * 4);
    }
    return image;
}

TEST(EventListFiring, ActsAsFromCode) {
    EventTest::Start();
    Log log;
    Car car(log);
    ModelObject model(log);
    std::vector<StaticBlob> events;
    events.push_back(std::move(StaticBlob(EForceCarStop::kEventID).I(0)));
    events.push_back(std::move(StaticBlob(EDamageLights::kEventID).U(Hash32("LIGHT_HEADLIGHTS").Value)));
    events.push_back(StaticBlob(EHideObject::kEventID));
    events.push_back(std::move(StaticBlob(EEndCarStop::kEventID).I(0)));
    std::vector<uint32_t> image = ListImage(events);
    EventSys::DynamicData d = ForSimable(car.Handle());
    d.fhModel = model.Handle();
    EXPECT_EQ(EventSys::Internal::FireEventList(
                  reinterpret_cast<const EventSys::Data::EventList *>(image.data()), &d, false),
              0);
    EventSys::Flush(0);
    EXPECT_EQ(log, (Log{"ForceStopOn(1)", "DamageLight(7,1)", "HideModel", "ForceStopOff(3)"}));

    // An entry shorter than its event's authored data is skipped.
    image[4 + 1] = 4;
    // Word 4 is where the first entry begins and word 5 holds its size, so only the EForceCarStop
    // entry is affected.
    log.clear();
    EventSys::Internal::FireEventList(reinterpret_cast<const EventSys::Data::EventList *>(image.data()), &d,
                                      false);
    EventSys::Flush(0);
    EXPECT_EQ(log, (Log{"DamageLight(7,1)", "HideModel", "ForceStopOff(3)"}));
    EventSys::ClearQueues(-1);
}

} // namespace

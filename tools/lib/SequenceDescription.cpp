/*
 * Parses the text lines into responses with timed events, then writes them through a
 * SequencerWriter from the leaves up. Each Add call returns the tag that the next level stores, so
 * event lists come before actions, actions before the one idle state, and the state before its
 * system and engine. Parsing stops at the first bad line, and image is assigned only once
 * everything has been written, so a failure leaves it as it was.
 */
#include "tools/lib/SequenceDescription.hpp"

#include <algorithm>
#include <exception>
#include <sstream>

#include "eventsys/EventHash.hpp"
#include "tools/lib/SequencerWriter.hpp"

namespace {

struct Timed {
    float time;
    SequencerWriter::Event event;
};
struct Response {
    std::string stimulus;
    float duration;
    std::vector<Timed> events;
};

// Names are stored in the image only as hashes, apart from the engine's, which AddEngine also
// writes as text.
uint32_t H(const std::string &name) {
    return EventSys::Hash32(name.c_str()).Value;
}

} // namespace

bool WriteSequenceDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                              std::string &error) {
    std::string engine;
    std::vector<Response> responses;
    int number = 0;
    for (const std::string &raw : lines) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. Blank and comment lines
        // are skipped but still counted, so error numbers match the source.
        std::istringstream words(raw.substr(0, raw.find('#')));
        std::string key;
        if (!(words >> key))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (key == "engine") {
            if (!(words >> engine) || !engine.size()) {
                error = where + "an engine needs a name";
                return false;
            }
        } else if (key == "on") {
            Response r;
            if (!(words >> r.stimulus >> r.duration) || r.duration < 0.0f) {
                error = where + "\"on\" needs a stimulus and a length of 0 s or more";
                return false;
            }
            responses.push_back(r);
        } else if (key == "at") {
            Timed t{0.0f, {}};
            std::string name;
            // The empty test must come first, because back() needs an element. The end is
            // inclusive: after "on X 2", a time of 2 is accepted and 2.5 refused.
            if (responses.empty() || !(words >> t.time >> name) || t.time < 0.0f ||
                t.time > responses.back().duration) {
                error = where + "\"at\" needs a time within the last \"on\" and an event name";
                return false;
            }
            t.event = SequencerWriter::Event::Named(name.c_str());
            // Fields are appended in the order written, behind the four-byte name hash: "int 5
            // float 1.5" makes an event of 12 bytes.
            for (std::string type; words >> type;) {
                std::string value;
                if (!(words >> value)) {
                    error = where + "the field \"" + type + "\" has no value";
                    return false;
                }
                try {
                    if (type == "int")
                        t.event.U32(static_cast<uint32_t>(std::stol(value)));
                    else if (type == "float")
                        t.event.F32(std::stof(value));
                    else if (type == "hash")
                        t.event.Hash(value.c_str());
                    else {
                        error = where + "\"" + type + "\" is not a field type (int, float, hash)";
                        return false;
                    }
                } catch (const std::exception &) {
                    // stol and stof throw both for text that is no number and for one out of
                    // range.
                    error = where + "\"" + value + "\" is not a " + type;
                    return false;
                }
            }
            responses.back().events.push_back(t);
        } else {
            error = where + "\"" + key + "\" is not an event-track line";
            return false;
        }
    }
    // Checked after the loop because the engine line may stand anywhere; a repeated one replaces
    // the name.
    if (engine.empty() || responses.empty()) {
        error = "an event track needs an engine and at least one \"on\"";
        return false;
    }
    SequencerWriter w;
    std::vector<SequencerWriter::Response> answers;
    for (const Response &r : responses) {
        std::vector<SequencerWriter::TimeList> times;
        std::vector<Timed> events = r.events;
        // A stable sort keeps events of equal time in line order: B at 2, A at 1, C at 2 become A,
        // B, C.
        std::stable_sort(events.begin(), events.end(),
                         [](const Timed &a, const Timed &b) { return a.time < b.time; });
        for (const Timed &t : events)
            times.push_back({t.time, w.AddEventList({t.event})});
        const uint32_t action = w.AddAction(r.duration, {}, times);
        // The end state must be the same hash under which AddSystem registers the state below.
        answers.push_back({H(r.stimulus), H("idle"), action});
    }
    const uint32_t idle = w.AddState(0, 0, answers);
    const uint32_t system = w.AddSystem(H("idle"), H("idle"), {{H("idle"), idle}});
    w.AddEngine(engine, {{H("GLOBAL"), system}});
    image = w.Bytes();
    return true;
}

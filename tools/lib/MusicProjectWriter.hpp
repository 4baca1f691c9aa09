#pragma once
// Writes music projects: the project image ("xDWR", fields by the format's
// names), the stream that holds its regions (each an "SCHl" ... "SCEl"
// request of tones at a 128-byte boundary) and ".mus" sub-bank files.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MusicProject {

// A record's fields by their names in the format: a node's ("index",
// "trackID", "bars", "beat_playbeats", ...), an event's ("eventID",
// "expiry", "priority", ...), an action's ("type", "track" for the whole
// first word, "leftvaluetype", "branch_node", "fade_tovol", ...), a track
// info's, a sub-bank info's or the header's. Set in order; a later value of
// a field replaces an earlier one, and values set here replace the ones the
// writer works out (counts, offsets, the length), so that tests can write
// damaged images.
struct Fields {
    std::vector<std::pair<std::string, int64_t>> values;
    Fields &Set(const std::string &name, int64_t value) {
        values.emplace_back(name, value);
        return *this;
    }
};

struct Branch {
    int controlmin;
    int controlmax;
    int dstnode;
};

struct Node {
    Fields fields;
    std::vector<Branch> branches;
};

struct Action {
    Fields fields;
};

struct Event {
    Fields fields;
    std::vector<Action> actions;
};

struct Track {
    Fields fields;
    std::vector<Fields> subbanks;
};

struct Sample {
    uint32_t offset;   // 128-byte units of the stream (bank tracks: sub-bank << 16 | first patch)
    uint32_t duration; // ms
};

struct NamedValue {
    std::string name; // lower case, at most 16 characters
    int32_t value;
};

struct Project {
    Fields header;
    std::vector<Node> nodes; // node n is nodes[n]
    // Router r (1 or more) is routers[r - 1]: its entries, "from" << 16 | "to".
    std::vector<std::vector<uint32_t>> routers;
    std::vector<Event> events;
    std::vector<NamedValue> named;
    std::vector<Track> tracks;
    std::vector<Sample> samples;
};

// The image; false with the problem (a field the format does not have, a
// name too long).
bool Build(const Project &project, std::vector<uint8_t> &image, std::string &error);

// A ".mus" sub-bank file: the 40-byte header and the sound bank.
std::vector<uint8_t> SubBankFile(const std::vector<uint8_t> &bank, int numsamples);

// One region of music: `seconds` of the tones (Hz) sounding together, as a
// stream request of 16-bit PCM or QivXA at `rate` Hz.
struct Region {
    std::string name;
    double seconds = 2.0;
    std::vector<double> tones;
    int amplitude = 9000;
};
struct StreamFormat {
    int rate = 22050;
    int rep = 10; // 8 16-bit PCM, 10 QivXA
    int chunkFrames = 2800;
};
// The regions one after the other, each at a 128-byte boundary; the
// sample entries that name them are appended to `samples`.
std::vector<uint8_t> BuildStream(const StreamFormat &format, const std::vector<Region> &regions,
                                 std::vector<Sample> &samples);

// A project description, one record a line ('#' starts a comment; words
// are NAME=VALUE, values decimal, 0x hexadecimal, an engine name such as
// PATHACTION_BRANCHTO, or a region's name for its sample number):
//   project FIELD=V ...            header fields (projectID, generateID)
//   stream rate=HZ rep=8|10 chunk=FRAMES
//   region NAME seconds=S tones=HZ,HZ,... [amp=A]
//   track FIELD=V ...              the next track's info
//   subbank FIELD=V ...            a sub-bank of the last track
//   node N FIELD=V ... [branch=MIN..MAX:DST ...]
//   router R FROM:TO ...
//   named NAME VALUE
//   event FIELD=V ...              (eventID=...)
//   action FIELD=V ...             an action of the last event
// The image and the stream of its regions; false with the problem and its line.
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                        std::vector<uint8_t> &stream, std::string &error);

} // namespace MusicProject

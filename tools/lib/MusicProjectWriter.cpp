/*
 * Turns a text description into two matching results: a binary project image and the sound stream
 * its sample table points into. CompileDescription reads the lines into a Project and a list of
 * regions, with Parser resolving names to numbers. BuildStream then renders the regions and
 * appends a Sample for each, and Build lays the whole Project out, so the stream has to be made
 * before the image. Image sections are found through byte offsets in the header, while records
 * inside them are found through tables of word offsets, so records have to start on multiples of
 * 4.
 */
#include "tools/lib/MusicProjectWriter.hpp"

#include "path/source/library/cmn/pathmap.hpp"
#include "path/source/library/cmn/pathtables.hpp"
#include "tools/lib/SoundStreamWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace MusicProject {

namespace {

using Path::MapField;
using Path::MapFieldName;

// A name table together with its length, so that tables of different sizes can go in one list.
struct FieldTable {
    const MapFieldName *names;
    size_t count;
};

// The array length is deduced from the argument, so it cannot disagree with the table.
template <size_t N> FieldTable Table(const MapFieldName (&t)[N]) {
    return FieldTable{t, N};
}

// The whole first word of an action: tracks, project ids and the voice bits.
constexpr MapField kActionTrack{0, 0, 32, false};

// Searches the tables in the order given, so the first match wins when two tables share a name.
bool Find(std::initializer_list<FieldTable> tables, const std::string &name, MapField &out) {
    for (const FieldTable &t : tables)
        for (size_t i = 0; i < t.count; ++i)
            if (name == t.names[i].name) {
                out = t.names[i].field;
                return true;
            }
    return false;
}

// Writes each named value into its field of the record, in the order of `fields`. It stops at the
// first unknown name and leaves the earlier fields written; the callers then give up the whole
// build.
bool Apply(uint8_t *record, const Fields &fields, std::initializer_list<FieldTable> tables, const char *what,
           std::string &error) {
    for (const auto &[name, value] : fields.values) {
        MapField f{};
        // An action's "track" is taken before the tables are searched, so it stands for the whole
        // first word whatever they hold.
        if (what == std::string("action") && name == "track")
            f = kActionTrack;
        else if (!Find(tables, name, f)) {
            error = std::string("a ") + what + " has no field \"" + name + "\"";
            return false;
        }
        Path::MapSet(record, f, static_cast<int32_t>(value));
    }
    return true;
}

// Stores the low 16 bits, low byte first. The bytes have to exist already: callers reserve a table
// and fill in its entries later.
void Put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Pads with zeros to the next word. An offset table with 2-byte entries needs this when the count
// is odd: 3 entries take 6 bytes and grow to 8.
void Align4(std::vector<uint8_t> &v) {
    v.resize((v.size() + 3) / 4 * 4, 0);
}

// The word offset of the next byte (records start on words).
uint32_t Words(const std::vector<uint8_t> &v) {
    // The division drops a remainder, so the result is exact only while v ends on a word.
    return static_cast<uint32_t>(v.size() / 4);
}

} // namespace

// Writes the sections one after another into `m`, noting in the header where each starts. The
// result goes to `out` only at the end, so a failed build leaves `out` as it was.
bool Build(const Project &p, std::vector<uint8_t> &out, std::string &error) {
    using namespace Path;
    std::vector<uint8_t> m(kSize_ROUTEWEAVEHEADER, 0);
    // The header is built apart from `m`, which may move in memory as it grows, and is copied over
    // the bytes reserved for it once all offsets are known.
    uint8_t header[kSize_ROUTEWEAVEHEADER] = {};
    std::memcpy(header, kMapTag, 4);
    MapSet(header, kHeader_majorRev, kMapVersion & 0xFF);
    MapSet(header, kHeader_minorRev, kMapVersion >> 8);
    MapSet(header, kHeader_numtracks, static_cast<int32_t>(p.tracks.size()));
    MapSet(header, kHeader_numevents, static_cast<int32_t>(p.events.size()));
    MapSet(header, kHeader_numrouters, static_cast<int32_t>(p.routers.size()));
    MapSet(header, kHeader_numnamedvars, static_cast<int32_t>(p.named.size()));
    MapSet(header, kHeader_numnodes, static_cast<int32_t>(p.nodes.size()));

    // Nodes: the offset table, then each node with its branches.
    MapSet(header, kHeader_nodeoffsets, static_cast<int32_t>(m.size()));
    // Kept as an index and not as a pointer, since each insert below may reallocate the image.
    const size_t nodeTable = m.size();
    m.resize(m.size() + 2 * p.nodes.size(), 0);
    Align4(m);
    MapSet(header, kHeader_nodedata, static_cast<int32_t>(m.size()));
    for (size_t n = 0; n < p.nodes.size(); ++n) {
        const Node &node = p.nodes[n];
        // Filled in just before the node is appended, so that it holds the node's own start: a
        // node at byte 80 gets 20.
        Put16(m, nodeTable + 2 * n, Words(m));
        uint8_t r[kSize_ROUTEWEAVENODE] = {};
        MapSet(r, kNode_numbranches, static_cast<int32_t>(node.branches.size()));
        // The count is set before the description's fields are applied, so a field that covers the
        // same bits would win over it. The other records with counts follow the same order.
        if (!Apply(r, node.fields, {Table(kNodeFieldNames), Table(kExtraFieldNames)}, "node", error))
            return false;
        m.insert(m.end(), r, r + sizeof(r));
        for (const Branch &b : node.branches) {
            uint8_t br[kSize_ROUTEWEAVEBRANCH] = {};
            MapSet(br, kBranch_controlmin, b.controlmin);
            MapSet(br, kBranch_controlmax, b.controlmax);
            MapSet(br, kBranch_dstnode, b.dstnode);
            m.insert(m.end(), br, br + sizeof(br));
        }
    }

    // Events: the offset table, then each event with its actions.
    MapSet(header, kHeader_eventoffsets, static_cast<int32_t>(m.size()));
    const size_t eventTable = m.size();
    m.resize(m.size() + 2 * p.events.size(), 0);
    Align4(m);
    MapSet(header, kHeader_eventdata, static_cast<int32_t>(m.size()));
    for (size_t e = 0; e < p.events.size(); ++e) {
        const Event &event = p.events[e];
        // Event offsets are 16-bit word offsets from the start of the image, like those of the
        // nodes. An event's actions follow it directly, so they need no table of their own.
        Put16(m, eventTable + 2 * e, Words(m));
        uint8_t r[kSize_PATHEVENT] = {};
        MapSet(r, kEvent_numactions, static_cast<int32_t>(event.actions.size()));
        if (!Apply(r, event.fields, {Table(kEventFieldNames)}, "event", error))
            return false;
        m.insert(m.end(), r, r + sizeof(r));
        for (const Action &a : event.actions) {
            uint8_t ar[kSize_PATHACTION] = {};
            if (!Apply(ar, a.fields, {Table(kActionFieldNames), Table(kActFieldNames)}, "action", error))
                return false;
            m.insert(m.end(), ar, ar + sizeof(ar));
        }
    }

    MapSet(header, kHeader_namedvars, static_cast<int32_t>(m.size()));
    for (const NamedValue &v : p.named) {
        // The limit keeps the copy below within the first 16 bytes of the record. Shorter names
        // are filled up by the zeros already in r.
        if (v.name.size() > 16) {
            error = "the named value \"" + v.name + "\" is longer than 16 characters";
            return false;
        }
        uint8_t r[kSize_PATHNAMEDVAR] = {};
        std::memcpy(r, v.name.data(), v.name.size());
        MapSet(r, kNamedVar_value, v.value);
        m.insert(m.end(), r, r + sizeof(r));
    }

    // Routers: the index (one word more than there are routers), then the entries.
    MapSet(header, kHeader_noderouters, static_cast<int32_t>(m.size()));
    const size_t routerIndex = m.size();
    m.resize(m.size() + 4 * (p.routers.size() + 1), 0);
    for (size_t r = 0; r < p.routers.size(); ++r) {
        Put32(m, routerIndex + 4 * r, Words(m));
        for (uint32_t entry : p.routers[r]) {
            m.resize(m.size() + 4);
            Put32(m, m.size() - 4, entry);
        }
    }
    // The extra word marks where the last router ends, so router r always runs from index r to
    // index r + 1. Two routers with 3 and 0 entries, starting at word 100, give 100, 103, 103.
    Put32(m, routerIndex + 4 * p.routers.size(), Words(m));

    MapSet(header, kHeader_trackoffsets, static_cast<int32_t>(m.size()));
    const size_t trackTable = m.size();
    // Track offsets take a full word each, so this table needs no padding after it.
    m.resize(m.size() + 4 * p.tracks.size(), 0);
    MapSet(header, kHeader_trackinfos, static_cast<int32_t>(m.size()));
    for (size_t t = 0; t < p.tracks.size(); ++t) {
        const Track &track = p.tracks[t];
        Put32(m, trackTable + 4 * t, Words(m));
        uint8_t r[kSize_PATHTRACKINFO] = {};
        MapSet(r, kTrackInfo_numsubbanks, static_cast<int32_t>(track.subbanks.size()));
        if (!Apply(r, track.fields, {Table(kTrackInfoFieldNames)}, "track", error))
            return false;
        m.insert(m.end(), r, r + sizeof(r));
        for (const Fields &s : track.subbanks) {
            uint8_t sr[kSize_PATHSUBBANKINFO] = {};
            if (!Apply(sr, s, {Table(kSubBankFieldNames)}, "sub-bank", error))
                return false;
            m.insert(m.end(), sr, sr + sizeof(sr));
        }
    }

    MapSet(header, kHeader_sampleoffsets, static_cast<int32_t>(m.size()));
    // The samples stay in the order BuildStream appended them, which is what makes a region's
    // number valid as a sample number.
    for (const Sample &s : p.samples) {
        uint8_t r[kSize_ROUTEWEAVESAMPLE] = {};
        MapSet(r, kSample_offset, static_cast<int32_t>(s.offset));
        MapSet(r, kSample_duration, static_cast<int32_t>(s.duration));
        m.insert(m.end(), r, r + sizeof(r));
    }
    // The length is final here, as the header copy below overwrites reserved bytes and adds none.
    MapSet(header, kHeader_mapfilelen, static_cast<int32_t>(m.size()));
    // Applied last, so a header field named in the description replaces the value computed above.
    if (!Apply(header, p.header, {Table(kHeaderFieldNames)}, "project", error))
        return false;
    std::memcpy(m.data(), header, sizeof(header));
    out = std::move(m);
    return true;
}

// Puts a header in front of the bank bytes; apart from the sample count the header stays zero.
std::vector<uint8_t> SubBankFile(const std::vector<uint8_t> &bank, int numsamples) {
    std::vector<uint8_t> file(Path::kSize_PATHMUSHEADER, 0);
    Path::MapSet(file.data(), Path::kMusHeader_numsamples, numsamples);
    file.insert(file.end(), bank.begin(), bank.end());
    return file;
}

// Renders each region as a sum of tones and encodes it as a sound request of its own, appended to
// one stream. One Sample is added to `samples` per region, in order, without clearing what is
// there.
std::vector<uint8_t> BuildStream(const StreamFormat &format, const std::vector<Region> &regions,
                                 std::vector<Sample> &samples) {
    std::vector<uint8_t> stream;
    SoundStream::Format f;
    f.samplerate = format.rate;
    f.samplerep = format.rep;
    for (const Region &r : regions) {
        // Whole QivXA blocks, so that one region joins the next without a step.
        int frames = static_cast<int>(std::lround(r.seconds * format.rate));
        // One second at 22050 Hz loses 22050 % 28 = 14 frames and becomes 22036.
        if (format.rep == 10)
            frames -= frames % 28;
        std::vector<int32_t> sum(static_cast<size_t>(frames), 0);
        // The amplitude is shared out so that the sum of the tones stays near it: 9000 over three
        // tones is 3000 each. A region without tones is silence, and the test avoids dividing by
        // zero.
        const int each = r.tones.empty() ? 0 : r.amplitude / static_cast<int>(r.tones.size());
        for (double hz : r.tones) {
            const std::vector<int16_t> tone = SoundSynth::Tone(hz, format.rate, frames, each);
            for (int i = 0; i < frames; ++i)
                sum[static_cast<size_t>(i)] += tone[static_cast<size_t>(i)];
        }
        std::vector<int16_t> pcm(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            pcm[static_cast<size_t>(i)] =
                static_cast<int16_t>(std::clamp(sum[static_cast<size_t>(i)], -32768, 32767));
        // Sample offsets count units of 128 bytes, so each region has to start on one: a stream of
        // 300 bytes grows to 384 and the next region gets offset 3.
        stream.resize((stream.size() + 127) / 128 * 128, 0);
        samples.push_back(Sample{static_cast<uint32_t>(stream.size() / 128),
                                 static_cast<uint32_t>(std::lround(1000.0 * frames / format.rate))});
        const std::vector<uint8_t> request = SoundStream::Request(f, {pcm}, format.chunkFrames);
        stream.insert(stream.end(), request.begin(), request.end());
    }
    return stream;
}

namespace {

// Holds what has to last from one line to the next: the regions named so far and the latest
// complaint. A region's name works as a value only on lines after its own, because the map grows
// as lines are read.
struct Parser {
    std::map<std::string, int> regions; // name -> sample number (1-based)
    std::string error;

    // Tries a number first, then the engine's names, then the regions, so a region called like one
    // of the former is not reached by its name.
    bool Value(const std::string &text, int64_t &out) {
        if (text.empty())
            return false;
        char *end = nullptr;
        // Base 0 takes C notation: 0x10 is 16 and 010 is 8. The text counts as a number only if
        // all of it was used, so "12ab" goes on to the name lookups.
        const long long v = std::strtoll(text.c_str(), &end, 0);
        if (*end == 0) {
            out = v;
            return true;
        }
        for (const auto &n : kPathNames)
            if (text == n.name) {
                out = n.value;
                return true;
            }
        const auto r = regions.find(text);
        if (r != regions.end()) {
            out = r->second;
            return true;
        }
        error = "\"" + text + "\" is no number, engine name or region";
        return false;
    }

    // NAME=VALUE words into fields; branch=MIN..MAX:DST words into branches.
    bool Words(std::istringstream &in, Fields &fields, std::vector<Branch> *branches = nullptr) {
        for (std::string w; in >> w;) {
            // The first "=" splits the word, and one at position 0 would mean an empty name.
            const size_t eq = w.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "\"" + w + "\" is not NAME=VALUE";
                return false;
            }
            const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
            // Only callers that pass a branch list get this form; for other records "branch" is a
            // field name like any other.
            if (branches && name == "branch") {
                const size_t dots = value.find(".."), colon = value.find(':');
                int64_t lo = 0, hi = 0, dst = 0;
                // The position tests run before any substr, so the lengths cannot go negative. In
                // "0..127:3" the dots are at 1 and the colon at 6, which gives 0, then 3
                // characters "127", then 3.
                if (dots == std::string::npos || colon == std::string::npos || colon < dots ||
                    !Value(value.substr(0, dots), lo) ||
                    !Value(value.substr(dots + 2, colon - dots - 2), hi) ||
                    !Value(value.substr(colon + 1), dst)) {
                    error = "\"" + w + "\" is not branch=MIN..MAX:DST";
                    return false;
                }
                branches->push_back(
                    Branch{static_cast<int>(lo), static_cast<int>(hi), static_cast<int>(dst)});
                continue;
            }
            int64_t v = 0;
            if (!Value(value, v))
                return false;
            fields.Set(name, v);
        }
        return true;
    }
};

// Moves a value out of `fields`. Every entry of that name is removed and the last one counts;
// `out` keeps its old value when there is none.
bool Take(Fields &fields, const char *name, int64_t &out) {
    bool found = false;
    auto &v = fields.values;
    for (auto i = v.begin(); i != v.end();) {
        if (i->first == name) {
            out = i->second;
            found = true;
            i = v.erase(i);
        } else {
            ++i;
        }
    }
    return found;
}

} // namespace

// Reads one record a line and stops at the first bad one, before `image` or `stream` is touched.
// Sub-banks and actions attach to the latest track or event, so their order in the text matters.
bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &image,
                        std::vector<uint8_t> &stream, std::string &error) {
    Project p;
    StreamFormat format;
    std::vector<Region> regions;
    Parser parser;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i].substr(0, lines[i].find('#')));
        std::string op;
        if (!(in >> op))
            continue;
        bool ok = true;
        Fields f;
        if (op == "project") {
            ok = parser.Words(in, p.header);
        } else if (op == "stream") {
            ok = parser.Words(in, f);
            int64_t v = 0;
            if (Take(f, "rate", v))
                format.rate = static_cast<int>(v);
            if (Take(f, "rep", v))
                format.rep = static_cast<int>(v);
            if (Take(f, "chunk", v))
                format.chunkFrames = static_cast<int>(v);
            // The known settings have been taken out above, so whatever is left is a name a stream
            // does not have.
            if (ok && !f.values.empty()) {
                parser.error = "a stream has no \"" + f.values[0].first + "\"";
                ok = false;
            }
        } else if (op == "region") {
            Region r;
            std::string w;
            // A name may be used once, since the map from names to sample numbers holds one number
            // for each.
            ok = static_cast<bool>(in >> r.name) && !parser.regions.count(r.name);
            if (!ok)
                parser.error = "a region needs a name of its own";
            while (ok && in >> w) {
                const size_t eq = w.find('=');
                // A word without "=" counts as a name with an empty value, so an unknown one is
                // still named in the complaint.
                const std::string name = w.substr(0, eq == std::string::npos ? w.size() : eq);
                const std::string value = eq == std::string::npos ? "" : w.substr(eq + 1);
                if (name == "seconds") {
                    r.seconds = std::atof(value.c_str());
                } else if (name == "amp") {
                    r.amplitude = std::atoi(value.c_str());
                } else if (name == "tones") {
                    // Frequencies are split at commas: tones=440,660 gives a region of two tones.
                    std::istringstream hz(value);
                    for (std::string t; std::getline(hz, t, ',');)
                        r.tones.push_back(std::atof(t.c_str()));
                } else {
                    parser.error = "a region has no \"" + name + "\"";
                    ok = false;
                }
            }
            if (ok && (r.seconds <= 0.0 || r.seconds > 60.0)) {
                parser.error = "a region lasts more than 0 and at most 60 seconds";
                ok = false;
            }
            if (ok) {
                regions.push_back(r);
                // Taken after the push, so the first region is number 1, in step with the order in
                // which BuildStream appends the samples.
                parser.regions[r.name] = static_cast<int>(regions.size());
            }
        } else if (op == "track") {
            p.tracks.emplace_back();
            ok = parser.Words(in, p.tracks.back().fields);
        } else if (op == "subbank") {
            // The emptiness test comes first because back() on an empty vector is undefined.
            ok = !p.tracks.empty() && parser.Words(in, p.tracks.back().subbanks.emplace_back());
            if (p.tracks.empty())
                parser.error = "a sub-bank comes after its track";
        } else if (op == "node") {
            int n = -1;
            // The written number has to equal the node's position, as branches refer to nodes by
            // number. A branch may name a node that comes later, since its number is simply
            // stored.
            ok = static_cast<bool>(in >> n) && n == static_cast<int>(p.nodes.size());
            if (!ok)
                parser.error = "nodes are numbered from 0 in order";
            else {
                p.nodes.emplace_back();
                ok = parser.Words(in, p.nodes.back().fields, &p.nodes.back().branches);
            }
        } else if (op == "router") {
            int r = -1;
            // Routers count from 1, so router 1 is the first entry of the index that Build writes.
            ok = static_cast<bool>(in >> r) && r == static_cast<int>(p.routers.size()) + 1;
            if (!ok)
                parser.error = "routers are numbered from 1 in order";
            std::vector<uint32_t> entries;
            for (std::string w; ok && in >> w;) {
                const size_t colon = w.find(':');
                int64_t from = 0, to = 0;
                ok = colon != std::string::npos && parser.Value(w.substr(0, colon), from) &&
                     parser.Value(w.substr(colon + 1), to);
                // A complaint from Value names the exact word at fault, so it is kept and this one
                // only fills in when there is none.
                if (!ok && parser.error.empty())
                    parser.error = "\"" + w + "\" is not FROM:TO";
                // FROM goes into the high half and TO into the low half: 2:5 becomes 0x00020005.
                // The masks keep a negative value in its own half, so -1 is 0xFFFF there.
                entries.push_back(static_cast<uint32_t>((from & 0xFFFF) << 16 | (to & 0xFFFF)));
            }
            if (ok)
                p.routers.push_back(entries);
        } else if (op == "named") {
            NamedValue v;
            int64_t value = 0;
            std::string text;
            // Value also accepts engine names and earlier regions here, not only numbers.
            ok = static_cast<bool>(in >> v.name >> text) && parser.Value(text, value);
            v.value = static_cast<int32_t>(value);
            if (ok)
                p.named.push_back(v);
            else if (parser.error.empty())
                parser.error = "a named value is: named NAME VALUE";
        } else if (op == "event") {
            p.events.emplace_back();
            ok = parser.Words(in, p.events.back().fields);
        } else if (op == "action") {
            // The new action is appended to the latest event before its words are read, and the
            // emptiness test guards back() as it does for sub-banks.
            ok = !p.events.empty() && parser.Words(in, p.events.back().actions.emplace_back().fields);
            if (p.events.empty())
                parser.error = "an action comes after its event";
        } else {
            parser.error = "\"" + op + "\" is no record";
            ok = false;
        }
        if (!ok) {
            // Lines are counted from 1, blank and comment lines included, so the number matches a
            // text editor's.
            error = "line " + std::to_string(i + 1) + ": " + parser.error;
            return false;
        }
    }
    // This has to come before Build, which writes the p.samples filled here. It also waits for the
    // last line, so a stream line applies to every region wherever it stands.
    stream = BuildStream(format, regions, p.samples);
    if (!Build(p, image, error)) {
        // Unknown field names come to light only in Build, where no line number is known any more.
        // By then `stream` has been replaced, while `image` is unchanged.
        error = "the project: " + error;
        return false;
    }
    return true;
}

} // namespace MusicProject

/*
 * Encodes camera takes into the little-endian payload of a camera chunk and parses the text
 * description they can come from. ReadCameraDescription fills CameraSet values, WriteCameraChunk
 * passes them to WriteCameraPayload, and that calls EncodeTake for each take. Element layouts and
 * encodings come from TheICEElementManager, so both the reader and the encoder call
 * InitICEDescriptions before they look anything up. Failures return false with a message, and the
 * writers hand over their output only once all of it has been encoded.
 */
#include "tools/lib/IceTakeWriter.hpp"

#include "ICE/runtime/common/ICEData.hpp"
#include "ICE/runtime/common/ICEElements.hpp"
#include "ICE/runtime/common/ICEMath.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <cmath>
#include <cstring>
#include <sstream>

namespace icetake {

namespace {

// Overwrites in place, low byte first; the caller must have grown the vector to cover both bytes.
void Put16(std::vector<uint8_t> &o, size_t at, uint16_t v) {
    o[at] = static_cast<uint8_t>(v);
    o[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t> &o, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append32(std::vector<uint8_t> &o, uint32_t v) {
    o.resize(o.size() + 4);
    Put32(o, o.size() - 4, v);
}

// Sets *index only when the tag is found, so callers may read it only after a non-null result.
const ICEElementDesc *FindElement(const std::string &tag, int *index) {
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
        if (d && tag == d->sTag) {
            *index = e;
            return d;
        }
    }
    return nullptr;
}

int ChannelByName(const std::string &name) {
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c)
        if (name == ICEChannelNames[c])
            return c;
    return -1;
}

} // namespace

// Replaces the whole channel. The lists may be shorter than the counts call for, since EncodeTake
// fills in the entries that are not given.
void Take::SetChannel(int channel, int intervals, int keys, std::vector<float> boundaries,
                      std::vector<uint16_t> keyIndices) {
    Channel &c = Channels[channel];
    c.Intervals = intervals;
    c.Keys = keys;
    c.Boundaries = std::move(boundaries);
    c.KeyIndices = std::move(keyIndices);
}

bool EncodeTake(const Take &take, std::vector<uint8_t> &out, std::string &error) {
    // The quantisers come from the game's own descriptions.
    InitICEDescriptions();
    std::vector<uint8_t> o(kICETakeHeaderSize, 0);
    uint32_t length;
    // The length is stored as the bit pattern of the float, not as a converted integer.
    std::memcpy(&length, &take.Length, 4);
    Put32(o, 12, length);
    Put32(o, 16, take.Allocated);
    // Each channel has four bytes from offset 20, the interval count and then the key count, so
    // channel 3 has them at 32 and 34.
    for (int c = 0; c < eICE_NUM_CHANNELS; ++c) {
        Put16(o, 20 + 4 * c, static_cast<uint16_t>(take.Channels[c].Intervals));
        Put16(o, 22 + 4 * c, static_cast<uint16_t>(take.Channels[c].Keys));
    }
    // The key indices of all channels come first, then the boundaries of all channels. A channel
    // stores Intervals - 2 indices, none for the first and last intervals; a missing one defaults
    // to i + 1, so four intervals give 1 and 2. With two intervals or fewer nothing is written.
    for (const Channel &c : take.Channels)
        for (int i = 0; i + 2 < c.Intervals; ++i) {
            o.resize(o.size() + 2);
            Put16(o, o.size() - 2,
                  i < static_cast<int>(c.KeyIndices.size()) ? c.KeyIndices[i] : static_cast<uint16_t>(i + 1));
        }
    for (const Channel &c : take.Channels)
        for (int i = 0; i + 1 < c.Intervals; ++i) {
            o.resize(o.size() + 2);
            // Missing boundaries divide the take evenly: four intervals give 0.25, 0.5 and 0.75,
            // each packed into 16 bits.
            const float b = i < static_cast<int>(c.Boundaries.size())
                                ? c.Boundaries[i]
                                : static_cast<float>(i + 1) / c.Intervals;
            Put16(o, o.size() - 2, ICEParameter::Pack(b));
        }
    // The element data starts on a multiple of four bytes, so 94 bytes are padded to 96.
    o.resize((o.size() + 3) & ~size_t{3}, 0);
    std::map<std::string, bool> used;
    for (int e = 0; e < eICE_NUM_ELEMENTS; ++e) {
        const ICEElementDesc *d = TheICEElementManager.GetElementDescByIndex(e);
        const Channel &c = take.Channels[d->nChannelNumber];
        // Elements of an empty channel take no space. Values given for one are not marked as used,
        // and the check after this loop reports them.
        if (c.Intervals == 0)
            continue;
        // Key elements store one value per key and the others one per interval. With three
        // intervals and four keys, that is four values against three.
        const int count = d->nElementType == eICE_KEY ? c.Keys : c.Intervals;
        const size_t at = o.size();
        o.resize(at + d->GetDataSize(count), 0);
        auto it = take.Values.find(d->sTag);
        // An element the take does not mention has every slot filled with one value from its own
        // description.
        std::vector<double> values(static_cast<size_t>(count), static_cast<double>(d->GetValueFloat(2)));
        if (it != take.Values.end()) {
            used[d->sTag] = true;
            if (it->second.size() != static_cast<size_t>(count)) {
                error = std::string(d->sTag) + " has " + std::to_string(it->second.size()) +
                        " value(s) for " + std::to_string(count) + " " +
                        (d->nElementType == eICE_KEY ? "key(s)" : "interval(s)");
                return false;
            }
            values = it->second;
        }
        for (int i = 0; i < count; ++i) {
            ICEValue v;
            if (d->IsFloatType())
                v.Float = static_cast<float>(values[static_cast<size_t>(i)]);
            else
                v.SignedInt = static_cast<int32_t>(std::llround(values[static_cast<size_t>(i)]));
            d->SetValue(o.data() + at, i, v);
        }
    }
    // Whatever was not used above is an error; looking the tag up again tells a known element on
    // an empty channel from a misspelt tag.
    for (const auto &kv : take.Values)
        if (!used.count(kv.first)) {
            int index;
            error = FindElement(kv.first, &index) ? kv.first + " belongs to a channel with no intervals"
                                                  : "no element is called " + kv.first;
            return false;
        }
    out = std::move(o);
    return true;
}

// Every level starts with two words, the second being the byte size of what follows them. The
// sizes are written as 0 and patched once the contents are in place. A group without takes fills
// 16 bytes and has size 8; a set holding just that group has size 16, and the payload around it
// size 24.
bool WriteCameraPayload(const std::vector<CameraSet> &sets, std::vector<uint8_t> &out, std::string &error) {
    std::vector<uint8_t> o;
    Append32(o, 0);
    Append32(o, 0);
    for (const CameraSet &s : sets) {
        const size_t setAt = o.size();
        Append32(o, s.ID);
        Append32(o, 0);
        for (const Group &g : s.Groups) {
            const size_t recordAt = o.size();
            Append32(o, 0);
            Append32(o, 0);
            Append32(o, g.Handle);
            Append32(o, static_cast<uint32_t>(g.Takes.size()));
            for (const Take &t : g.Takes) {
                std::vector<uint8_t> bytes;
                if (!EncodeTake(t, bytes, error))
                    return false;
                o.insert(o.end(), bytes.begin(), bytes.end());
            }
            Put32(o, recordAt + 4, static_cast<uint32_t>(o.size() - recordAt - 8));
        }
        Put32(o, setAt + 4, static_cast<uint32_t>(o.size() - setAt - 8));
    }
    Put32(o, 4, static_cast<uint32_t>(o.size() - 8));
    out = std::move(o);
    return true;
}

bool WriteCameraChunk(ChunkWriter &w, const std::vector<CameraSet> &sets, std::string &error) {
    std::vector<uint8_t> payload;
    if (!WriteCameraPayload(sets, payload, error))
        return false;
    // The alignment has to come before the chunk is added. Encoding is finished by now, so a
    // failed take leaves the writer untouched.
    w.AlignPayload(16);
    w.AddChunk(0x0003B200, payload);
    return true;
}

// Adds to sets, which keeps what was read before a failing line. firstLine is the number given to
// lines[0] in messages, for a description that sits inside a larger text.
bool ReadCameraDescription(const std::vector<std::string> &lines, int firstLine, std::vector<CameraSet> &sets,
                           std::string &error) {
    InitICEDescriptions();
    Take *take = nullptr;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string where = "line " + std::to_string(firstLine + static_cast<int>(n)) + ": ";
        std::istringstream in(lines[n]);
        std::string op;
        if (!(in >> op) || op[0] == '#')
            continue;
        if (op == "set") {
            std::string id;
            in >> id;
            char *end = nullptr;
            const unsigned long v = std::strtoul(id.c_str(), &end, 0);
            if (id.empty() || *end) {
                error = where + "\"set\" takes a chunk id";
                return false;
            }
            // Adding a set or a group closes the open take, so element lines cannot land in the
            // previous group.
            sets.push_back(CameraSet{static_cast<uint32_t>(v), {}});
            take = nullptr;
        } else if (op == "group") {
            std::string name;
            if (sets.empty() || !(in >> name)) {
                error = where + "\"group\" takes a name, after a \"set\"";
                return false;
            }
            sets.back().Groups.push_back(Group{ICE::StringHash(name.c_str()), {}});
            take = nullptr;
        } else if (op == "take") {
            float length = 0.0f;
            if (sets.empty() || sets.back().Groups.empty() || !(in >> length)) {
                error = where + "\"take\" takes a length, inside a group";
                return false;
            }
            sets.back().Groups.back().Takes.emplace_back();
            // Points into the Takes vector, which may have moved when it grew, so the pointer is
            // fetched anew for each take.
            take = &sets.back().Groups.back().Takes.back();
            take->Length = length;
        } else if (op == "endtake") {
            take = nullptr;
        } else if (!take) {
            error = where + "\"" + op + "\" outside a take";
            return false;
        } else if (op == "channel") {
            std::string name;
            // A line that ends before both counts leaves -1 in place and is refused below. The
            // upper limit is that of the 16-bit fields in the take header.
            int intervals = -1, keys = -1;
            in >> name >> intervals >> keys;
            const int c = ChannelByName(name);
            if (c < 0 || intervals < 0 || keys < 0 || intervals > 0xFFFF || keys > 0xFFFF) {
                error = where + "\"channel\" takes a channel name, an interval count and a key count";
                return false;
            }
            std::vector<float> bounds;
            std::vector<uint16_t> indices;
            std::string word;
            bool inKeys = false;
            // Numbers are boundaries until the word "keys" and key indices after it: three
            // intervals with "0.25 0.5 keys 2" give two boundaries and one index.
            while (in >> word) {
                if (word == "keys") {
                    inKeys = true;
                    continue;
                }
                char *end = nullptr;
                const double v = std::strtod(word.c_str(), &end);
                if (*end) {
                    error = where + "cannot read \"" + word + "\"";
                    return false;
                }
                if (inKeys)
                    indices.push_back(static_cast<uint16_t>(v));
                else
                    bounds.push_back(static_cast<float>(v));
            }
            take->SetChannel(c, intervals, keys, bounds, indices);
        } else {
            int index;
            // Only the tag is checked here. The number of values is left to EncodeTake, so an
            // element may be listed before its channel.
            if (!FindElement(op, &index)) {
                error = where + "no element is called " + op;
                return false;
            }
            std::vector<double> values;
            for (double v; in >> v;)
                values.push_back(v);
            // The loop also stops at a word that is not a number; in "1 2 x" the x is still
            // unread, so the end has not been reached.
            if (!in.eof()) {
                error = where + "cannot read the values of " + op;
                return false;
            }
            // A tag given twice in a take keeps the later values.
            take->Set(op, values);
        }
    }
    return true;
}

} // namespace icetake

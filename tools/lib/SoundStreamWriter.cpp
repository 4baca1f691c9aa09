/*
 * Turns sample data or a line-based text description into a stream of tagged chunks, and can pair
 * that stream with a table of byte offsets into it. Each request becomes a header chunk, a run of
 * data chunks and an end chunk, and requests are laid end to end. The description compiler
 * synthesizes the samples, cuts out the wanted span and hands it to the request builder, noting
 * where each request starts. The index compiler runs on top of that: it takes its own lines out,
 * compiles the rest, then resolves request numbers to those starts. No state is kept between
 * calls.
 */
#include "tools/lib/SoundStreamWriter.hpp"

#include "tools/lib/SoundBankWriter.hpp"
#include "tools/lib/SoundSynth.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace SoundStream {

namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x, bool big) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (big ? 8 * (3 - i) : 8 * i)));
}

// Writes type, length, value. A length byte of 0xFF announces a four-byte big-endian length, so
// 254 bytes is the longest value with a one-byte length; a value of exactly 255 bytes must already
// take the long form.
void PutTag(std::vector<uint8_t> &out, uint8_t type, const std::vector<uint8_t> &value) {
    out.push_back(type);
    if (value.size() >= 0xFF) {
        out.push_back(0xFF);
        Put32(out, static_cast<uint32_t>(value.size()), true);
    } else {
        out.push_back(static_cast<uint8_t>(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

// Integers take four bytes whatever their size, and are big-endian in both header formats, unlike
// the chunk sizes and the non-generic data chunk fields.
void PutInt(std::vector<uint8_t> &out, uint8_t type, int32_t value) {
    std::vector<uint8_t> b;
    Put32(b, static_cast<uint32_t>(value), true);
    PutTag(out, type, b);
}

} // namespace

std::vector<uint8_t> Chunk(const char type[4], const std::vector<uint8_t> &payload) {
    std::vector<uint8_t> c(type, type + 4);
    // The stored size counts the 8-byte chunk header and the zero padding, so adding it to a
    // chunk's start gives the next chunk's start. A 5-byte payload gives 8 + 5 = 13, rounded up to
    // 16.
    const size_t size = (8 + payload.size() + 3) / 4 * 4;
    Put32(c, static_cast<uint32_t>(size), false);
    c.insert(c.end(), payload.begin(), payload.end());
    c.resize(size, 0);
    return c;
}

std::vector<uint8_t> HeaderChunk(const Format &format, int channels, int totalframes,
                                 const std::vector<std::vector<uint8_t>> &userdata) {
    std::vector<uint8_t> p;
    if (format.generic)
        p = {'G', 'S', 'T', 'R', 1, 0, 0, 0};
    else
        p = {'P', 'T', 2, 0};
    // Only the non-generic header carries these two tags; the tags after them are common to both
    // formats.
    if (!format.generic) {
        PutInt(p, 0x8C, 4); // played by the main processor's mixer
        PutInt(p, 0x80, 3);
    }
    PutInt(p, 0x82, channels);
    PutInt(p, 0x84, format.samplerate);
    PutInt(p, 0xA0, format.samplerep);
    PutInt(p, 0x85, totalframes);
    for (const std::vector<uint8_t> &u : userdata)
        PutTag(p, 0x14, u);
    // In the type position 0xFF closes the tag list, so what follows it is only the chunk's
    // padding.
    p.push_back(0xFF);
    return Chunk("SCHl", p);
}

// The payload is the frame count, one offset per channel, then the channels' bytes. `generic`
// selects big-endian for the count and offsets; the chunk's own size stays little-endian.
std::vector<uint8_t> DataChunk(bool generic, uint32_t frames, const std::vector<std::vector<uint8_t>> &data) {
    std::vector<uint8_t> p;
    Put32(p, frames, generic);
    // Offsets count from the first byte after the offset table, not from the chunk's start. Two
    // channels of 15 bytes get offsets 0 and 16.
    uint32_t offset = 0;
    for (const std::vector<uint8_t> &d : data) {
        Put32(p, offset, generic);
        offset += static_cast<uint32_t>((d.size() + 3) / 4 * 4);
    }
    for (const std::vector<uint8_t> &d : data) {
        p.insert(p.end(), d.begin(), d.end());
        // Pads each channel to match the rounding used for the offsets above. This works on the
        // whole payload's size because the count and offset table are themselves a multiple of 4
        // bytes.
        p.resize((p.size() + 3) / 4 * 4, 0);
    }
    return Chunk("SCDl", p);
}

std::vector<uint8_t> EndChunk() {
    return Chunk("SCEl", {});
}

std::vector<uint8_t> Request(const Format &format, const std::vector<std::vector<int16_t>> &channels,
                             int framesPerChunk, const std::vector<std::vector<uint8_t>> &userdata) {
    // The first channel sets the length for all of them. A shorter channel runs out early and
    // contributes fewer or no bytes to the later chunks; with no channels or no samples, only the
    // header and end chunks are written.
    const int frames = channels.empty() ? 0 : static_cast<int>(channels[0].size());
    std::vector<uint8_t> out = HeaderChunk(format, static_cast<int>(channels.size()), frames, userdata);
    const bool xa = format.samplerep == 10;
    // QivXA chunks must hold whole 28-frame blocks, or a cut would fall inside a block. A request
    // for 100 frames per chunk gives 84, and anything below 28 is raised to 28.
    int step = xa ? std::max(28, framesPerChunk / 28 * 28) : std::max(1, framesPerChunk);
    // QivXA is encoded whole, so that each block is predicted across chunks.
    std::vector<std::vector<uint8_t>> coded;
    for (const std::vector<int16_t> &c : channels)
        coded.push_back(xa ? SoundBank::EncodeQivXA(c, false) : SoundBank::PcmBytes(c));
    for (int at = 0; at < frames; at += step) {
        const int n = std::min(step, frames - at);
        std::vector<std::vector<uint8_t>> data;
        for (const std::vector<uint8_t> &c : coded) {
            const size_t from = xa ? static_cast<size_t>(at / 28) * 15 : static_cast<size_t>(at) * 2;
            // The last chunk may end in a partly filled block, which is still stored whole: 30
            // frames left take 2 blocks, 30 bytes, while the chunk's frame count says 30.
            const size_t bytes = xa ? static_cast<size_t>((n + 27) / 28) * 15 : static_cast<size_t>(n) * 2;
            data.emplace_back(c.begin() + static_cast<long>(std::min(from, c.size())),
                              c.begin() + static_cast<long>(std::min(from + bytes, c.size())));
        }
        const std::vector<uint8_t> chunk = DataChunk(format.generic, static_cast<uint32_t>(n), data);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    const std::vector<uint8_t> end = EndChunk();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// For callers that don't need to know where the requests start.
bool CompileStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                              std::string &error) {
    std::vector<uint32_t> offsets;
    return CompileStreamDescription(lines, stream, offsets, error);
}

// On failure `error` names the line, counted from 1, and `stream` may still hold the requests
// compiled before it.
bool CompileStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                              std::vector<uint32_t> &requestOffsets, std::string &error) {
    stream.clear();
    requestOffsets.clear();
    int requests = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n].substr(0, lines[n].find('#'));
        std::istringstream words(line);
        std::string word, kind;
        if (!(words >> word))
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(n + 1) + ": " + what;
            return false;
        };
        if (word != "request" || !(words >> kind))
            return fail("expected \"request KIND\"");
        // These are the defaults and also the list of accepted keys: a setting that isn't in this
        // map is rejected below. The large `to` means "up to the end", as it is clamped to the
        // sound's length.
        std::map<std::string, double> v = {{"rate", 22050}, {"rep", 10},    {"generic", 0},
                                           {"chunk", 2800}, {"from", 0},    {"to", 1e9},
                                           {"hz", 440},     {"amp", 12000}, {"seconds", 1}};
        while (words >> word) {
            const size_t eq = word.find('=');
            char *end = nullptr;
            const double value = eq == std::string::npos ? 0 : std::strtod(word.c_str() + eq + 1, &end);
            // The missing '=' has to be tested first, since `end` is still null then and must not
            // be dereferenced. The last two tests reject an empty value and trailing characters,
            // as in "hz=" or "hz=44x".
            if (eq == std::string::npos || !v.count(word.substr(0, eq)) || end == word.c_str() + eq + 1 ||
                *end)
                return fail("\"" + word + "\" is not a setting");
            v[word.substr(0, eq)] = value;
        }
        const int rate = static_cast<int>(v["rate"]);
        const int rep = static_cast<int>(v["rep"]);
        if (rate < 4000 || rate > 48000 || (rep != 8 && rep != 10) || v["chunk"] < 28)
            return fail("rate 4000-48000, rep 8 or 10 and chunks of at least 28 frames");
        std::vector<int16_t> pcm;
        if (kind == "jingle")
            pcm = SoundSynth::Jingle(rate);
        else if (kind == "tone")
            pcm = SoundSynth::Tone(v["hz"], rate, static_cast<int>(v["seconds"] * rate),
                                   static_cast<int>(v["amp"]));
        else
            return fail("unknown kind \"" + kind + "\"");
        // `from` and `to` are in seconds and are clamped to the sound: from=0.5 at rate 22050
        // starts at frame 11025. A start past the end makes both equal, which fails below.
        const size_t from = std::min(pcm.size(), static_cast<size_t>(std::max(0.0, v["from"]) * rate));
        const size_t to = std::min(pcm.size(), static_cast<size_t>(std::max(0.0, v["to"]) * rate));
        if (to <= from)
            return fail("the request holds no frames");
        std::vector<int16_t> part(pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to));
        const Format f{rate, rep, v["generic"] != 0};
        const std::vector<uint8_t> r = Request(f, {part}, static_cast<int>(v["chunk"]));
        // Must be taken before the insert, while the stream's size is still the position of this
        // request's header chunk.
        requestOffsets.push_back(static_cast<uint32_t>(stream.size()));
        stream.insert(stream.end(), r.begin(), r.end());
        ++requests;
    }
    if (requests == 0) {
        error = "the description has no request";
        return false;
    }
    return true;
}

// The tables are written at full size one after another, so an entry's position follows from its
// table and index alone. Entries that `tables` doesn't supply become 0xFFFFFFFF.
std::vector<uint8_t> NISOffsetFile(const std::vector<std::vector<uint32_t>> &tables, uint32_t streamSize) {
    std::vector<uint8_t> out = {'N', 'I', 'S', 'O'};
    Put32(out, kNISTables, false);
    Put32(out, kNISEntries, false);
    Put32(out, streamSize, false);
    for (int t = 0; t < kNISTables; ++t)
        for (int i = 0; i < kNISEntries; ++i)
            Put32(out,
                  t < static_cast<int>(tables.size()) && i < static_cast<int>(tables[t].size()) ? tables[t][i]
                                                                                                : 0xFFFFFFFFu,
                  false);
    return out;
}

bool CompileNISStreamDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &stream,
                                 std::vector<uint8_t> &offsets, std::string &error) {
    // Index lines leave an empty string in their place, which the stream compiler skips, so the
    // line numbers in its errors still match the caller's description.
    std::vector<std::string> requests(lines.size());
    struct Index {
        size_t line;
        int index, request, table;
    };
    std::vector<Index> indexes;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string line = lines[n].substr(0, lines[n].find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != "index") {
            requests[n] = lines[n];
            continue;
        }
        // -1 marks what the line hasn't given: a missing request is an error, a missing table
        // means every table.
        Index x{n, -1, -1, -1};
        bool ok = static_cast<bool>(words >> x.index);
        while (ok && words >> word) {
            if (word.rfind("request=", 0) == 0)
                x.request = std::atoi(word.c_str() + 8);
            else if (word.rfind("table=", 0) == 0)
                x.table = std::atoi(word.c_str() + 6);
            else
                ok = false;
        }
        if (!ok || x.index < 0 || x.index >= kNISEntries || x.request < 0 || x.table < -1 ||
            x.table >= kNISTables) {
            error = "line " + std::to_string(n + 1) + ": expected \"index 0-59 request=R [table=0-6]\"";
            return false;
        }
        indexes.push_back(x);
    }
    std::vector<uint32_t> starts;
    // Requests are compiled before any index is resolved, so an index line may come before the
    // request it names.
    if (!CompileStreamDescription(requests, stream, starts, error))
        return false;
    std::vector<std::vector<uint32_t>> tables(kNISTables, std::vector<uint32_t>(kNISEntries, 0xFFFFFFFFu));
    std::vector<std::vector<bool>> own(kNISTables, std::vector<bool>(kNISEntries, false));
    // A table's own line for an index wins over a line for every table.
    for (int pass = 0; pass < 2; ++pass)
        for (const Index &x : indexes) {
            // The first pass takes the lines that name a table, the second those that don't. With
            // "index 5 request=2" and "index 5 request=0 table=3", table 3 gets the start of
            // request 0 and the others that of request 2, in whichever order the lines stand.
            if ((pass == 0) != (x.table >= 0))
                continue;
            // Requests are numbered from 0 in the order they appear, not by line.
            if (x.request >= static_cast<int>(starts.size())) {
                error = "line " + std::to_string(x.line + 1) + ": there is no request " +
                        std::to_string(x.request);
                return false;
            }
            for (int t = 0; t < kNISTables; ++t) {
                if (x.table >= 0 ? t != x.table : own[t][x.index])
                    continue;
                tables[t][x.index] = starts[x.request];
                // Only lines naming a table claim an entry, so among lines of the same sort for
                // one index the later one wins.
                own[t][x.index] = own[t][x.index] || x.table >= 0;
            }
        }
    offsets = NISOffsetFile(tables, static_cast<uint32_t>(stream.size()));
    return true;
}

} // namespace SoundStream

/*
 * Turns a text description of stitched samples into little-endian records and wraps them in one
 * chunk. ReadDescription builds the list of stitches line by line and hangs each ref on the last
 * stitch, so the order of the lines decides ownership. WriteChunk then gets the bytes of each
 * stitch from StitchRecord and RefRecords and writes them as two adjoining chunks. No state is
 * kept between calls; the caller carries the list from one step to the next.
 */
#include "tools/lib/StitchWriter.hpp"

#include "tools/lib/ChunkWriter.hpp"

#include <cstdlib>
#include <map>
#include <sstream>

namespace StitchWriter {

namespace {

// A word outside the three names is read as a number whose base follows its prefix, so "0x10"
// gives 16. It must use up the whole word and fit a signed byte: 127 passes, 128 does not.
bool Type(const std::string &w, int &type) {
    if (w == "collision")
        type = 0;
    else if (w == "woosh")
        type = 1;
    else if (w == "static")
        type = 2;
    else {
        char *end = nullptr;
        const long v = std::strtol(w.c_str(), &end, 0);
        if (!end || *end || w.empty() || v < -128 || v > 127)
            return false;
        type = static_cast<int>(v);
    }
    return true;
}

void Put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

// Stitches are appended to out, which is not cleared, and those read before a faulty line stay
// there when false is returned. Text after '#' is dropped and a line left blank is skipped, but it
// still counts in the line numbers of errors.
bool ReadDescription(const std::vector<std::string> &lines, std::vector<Stitch> &out, std::string &error) {
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n].substr(0, lines[n].find('#')));
        std::string op;
        if (!(words >> op))
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(n + 1) + ": " + what;
            return false;
        };
        std::string typeWord;
        int type = 0;
        uint32_t sample = 0;
        if (op == "ref") {
            std::string s;
            char *end = nullptr;
            // The comma expression converts the number before its end is tested, so trailing
            // letters as in "12x" are refused.
            if (!(words >> s) || (sample = static_cast<uint32_t>(std::strtoul(s.c_str(), &end, 0)), *end))
                return fail("a ref starts with its sample number");
        } else if (op != "stitch") {
            return fail("\"" + op + "\" is neither stitch nor ref");
        }
        if (!(words >> typeWord) || !Type(typeWord, type))
            return fail("expected a type (collision, woosh, static or a number)");
        std::map<std::string, long> v;
        for (std::string word; words >> word;) {
            const size_t eq = word.find('=');
            char *end = nullptr;
            const long value = eq == std::string::npos ? 0 : std::strtol(word.c_str() + eq + 1, &end, 0);
            if (eq == std::string::npos || !end || *end)
                return fail("\"" + word + "\" is not KEY=NUMBER");
            v[word.substr(0, eq)] = value;
        }
        auto get = [&](const char *k, long d) { return v.count(k) ? v[k] : d; };
        if (op == "stitch") {
            Stitch s;
            s.Type = static_cast<int8_t>(type);
            s.NameHash = static_cast<uint32_t>(get("name", 0));
            s.Volume = static_cast<uint16_t>(get("vol", 32767));
            s.RndPitch = static_cast<int16_t>(get("rndpitch", 0));
            s.RndVol = static_cast<uint16_t>(get("rndvol", 0));
            // The index is the stitch's position in out, so numbering carries on from stitches
            // that were there before the call.
            s.Index = static_cast<uint16_t>(out.size());
            out.push_back(s);
            continue;
        }
        if (out.empty())
            return fail("a ref before any stitch");
        SampleRef r;
        r.SampleIndex = sample;
        r.Type = static_cast<int16_t>(type);
        r.Volume = static_cast<uint16_t>(get("vol", 32767));
        r.Pitch = static_cast<uint16_t>(get("pitch", 4096));
        r.Offset = static_cast<uint16_t>(get("offset", 0));
        r.Az = static_cast<uint16_t>(get("az", 0));
        r.RndVol = static_cast<uint16_t>(get("rndvol", 0));
        r.RndPitch = static_cast<int16_t>(get("rndpitch", 0));
        r.Priority = static_cast<uint8_t>(get("priority", 0));
        r.RollOff = static_cast<uint8_t>(get("rolloff", 0));
        // The record holds the count in one byte, so 255 is the largest it can state.
        if (out.back().Refs.size() >= 255)
            return fail("a stitch holds at most 255 references");
        out.back().Refs.push_back(r);
    }
    return true;
}

std::vector<uint8_t> StitchRecord(const Stitch &s) {
    std::vector<uint8_t> b;
    Put32(b, s.NameHash);
    Put16(b, s.Volume);
    Put16(b, s.Index);
    b.push_back(static_cast<uint8_t>(s.Type));
    // A negative NumRefs stands for the real length of Refs; any other value is written as given.
    b.push_back(static_cast<uint8_t>(s.NumRefs >= 0 ? s.NumRefs : static_cast<int>(s.Refs.size())));
    Put16(b, static_cast<uint16_t>(s.RndPitch));
    Put16(b, s.RndVol);
    Put16(b, 0);
    Put32(b, 0); // the loader writes the reference array's place
    return b;
}

std::vector<uint8_t> RefRecords(const std::vector<SampleRef> &refs) {
    std::vector<uint8_t> b;
    // Each reference takes 4 + 7 * 2 + 2 = 20 bytes, and an empty list gives an empty array.
    for (const SampleRef &r : refs) {
        Put32(b, r.SampleIndex);
        Put16(b, static_cast<uint16_t>(r.Type));
        Put16(b, r.Volume);
        Put16(b, r.Pitch);
        Put16(b, r.Offset);
        Put16(b, r.Az);
        Put16(b, r.RndVol);
        Put16(b, static_cast<uint16_t>(r.RndPitch));
        b.push_back(r.Priority);
        b.push_back(r.RollOff);
    }
    return b;
}

void WriteChunk(ChunkWriter &w, const std::vector<Stitch> &stitches) {
    w.BeginChunk(0x8003B500u);
    for (const Stitch &s : stitches) {
        w.AddChunk(0x3B502u, StitchRecord(s));
        // Written even when empty, so that each stitch record is followed by a reference chunk.
        w.AddChunk(0x3B503u, RefRecords(s.Refs));
    }
    w.EndChunk();
}

} // namespace StitchWriter

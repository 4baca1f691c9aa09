#include "tools/lib/AnimChannelWriter.hpp"

#include "tools/lib/ElfObjectWriter.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace AnimChannel {

namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x) {
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&x);
    v.insert(v.end(), b, b + 4);
}
void PutFloat(std::vector<uint8_t> &v, float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    Put32(v, x);
}

struct DofQuant {
    float min, range;
    std::vector<unsigned int> q;
};

// Quantises one dof's frames with the rounding fed back; the decoded sum
// uses the decoder's own arithmetic.
DofQuant Quantise(const std::vector<float> &v, unsigned int levels) {
    DofQuant out{0.0f, 0.0f, {}};
    if (v.size() < 2)
        return out;
    float lo = v[1] - v[0], hi = lo;
    for (size_t f = 1; f + 1 < v.size(); ++f) {
        lo = std::min(lo, v[f + 1] - v[f]);
        hi = std::max(hi, v[f + 1] - v[f]);
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const float range = (hi - lo) / static_cast<float>(levels);
        out = {lo, range, {}};
        float r = v[0], worst = 0.0f;
        for (size_t f = 0; f + 1 < v.size(); ++f) {
            const float target = v[f + 1] - r;
            long q = range > 0.0f ? std::lround((target - lo) / range) : 0;
            q = std::clamp(q, 0L, static_cast<long>(levels));
            out.q.push_back(static_cast<unsigned int>(q));
            r = r + (static_cast<float>(q) * range + lo);
            worst = std::max(worst, std::fabs(r - v[f + 1]));
        }
        // A step the range could not reach: widen it and try again.
        if (worst <= range * 0.5f + 1e-6f * std::max(1.0f, std::fabs(hi)))
            break;
        lo -= range;
        hi += range;
    }
    return out;
}

const char *TypeName(uint16_t type) {
    switch (type) {
    case DeltaLerp:
        return "deltalerp";
    case DeltaQuat:
        return "deltaquat";
    case KeyLerp:
        return "keylerp";
    case KeyQuat:
        return "keyquat";
    default:
        return nullptr;
    }
}

bool Keyed(uint16_t type) {
    return type == KeyLerp || type == KeyQuat;
}

bool Quat(uint16_t type) {
    return type == DeltaQuat || type == KeyQuat;
}

} // namespace

std::vector<uint8_t> EncodeDelta(const Frames &values, int bits) {
    const size_t frames = values.size();
    const size_t n = frames ? values[0].size() : 0;
    const unsigned int levels = (1u << bits) - 1u;
    std::vector<DofQuant> quant;
    for (size_t d = 0; d < n; ++d) {
        std::vector<float> v;
        for (size_t f = 0; f < frames; ++f)
            v.push_back(values[f][d]);
        quant.push_back(Quantise(v, levels));
    }
    std::vector<uint8_t> out;
    const uint16_t dofs = static_cast<uint16_t>(n);
    out.push_back(static_cast<uint8_t>(dofs));
    out.push_back(static_cast<uint8_t>(dofs >> 8));
    out.push_back(static_cast<uint8_t>(bits));
    out.push_back(0);
    for (size_t d = 0; d < n; ++d) {
        PutFloat(out, quant[d].min);
        PutFloat(out, quant[d].range);
        PutFloat(out, values[0][d]);
    }
    for (size_t s = 0; s + 1 < frames; ++s) {
        if (bits == 16) {
            for (size_t d = 0; d < n; ++d) {
                out.push_back(static_cast<uint8_t>(quant[d].q[s]));
                out.push_back(static_cast<uint8_t>(quant[d].q[s] >> 8));
            }
        } else if (bits == 8) {
            for (size_t d = 0; d < n; ++d)
                out.push_back(static_cast<uint8_t>(quant[d].q[s]));
        } else {
            for (size_t d = 0; d < n; d += 2) {
                const unsigned int hi = d + 1 < n ? quant[d + 1].q[s] : 0;
                out.push_back(static_cast<uint8_t>(quant[d].q[s] | (hi << 4)));
            }
        }
    }
    return out;
}

std::string CheckChannel(const Channel &c) {
    if (!TypeName(c.type))
        return "an unknown channel type";
    if (c.bits != 16 && c.bits != 8 && c.bits != 4)
        return "the bits are not 16, 8 or 4";
    if (c.values.empty())
        return "it has no frames";
    const size_t n = c.values[0].size();
    for (const std::vector<float> &f : c.values)
        if (f.size() != n)
            return "its frames hold different numbers of values";
    if (Quat(c.type) && n % 4 != 0)
        return "a quaternion channel's frames hold a multiple of 4 values";
    const size_t places = Quat(c.type) ? n / 4 : n;
    if (c.places.size() != places)
        return "it has " + std::to_string(c.places.size()) + " places for " + std::to_string(places) +
               " values";
    if (Keyed(c.type) && c.keyTimes.size() + 1 != c.values.size())
        return "it has " + std::to_string(c.keyTimes.size()) + " key times for " +
               std::to_string(c.values.size()) + " keys";
    if (Keyed(c.type) && c.values.size() < 2)
        return "a key channel needs two keys";
    if (c.values.size() > 0xFFFF || n > 0xFFFF)
        return "it is too large";
    return "";
}

uint32_t Write(ElfObject::Writer &w, const Channel &c) {
    const std::vector<uint8_t> data = EncodeDelta(c.values, c.bits);
    w.Align(4);
    const uint32_t dataAt = w.PutBytes(data.data(), data.size());
    uint32_t timesAt = 0;
    if (Keyed(c.type)) {
        w.Align(4);
        timesAt = w.Size();
        for (uint16_t t : c.keyTimes)
            w.Put16(t);
    }
    w.Align(4);
    const uint32_t at = w.Put16(c.type);
    w.Put16(c.checkSum);
    w.PutPointer(dataAt);
    if (Keyed(c.type)) {
        w.PutPointer(timesAt);
        w.Put16(static_cast<uint16_t>(c.values.size()));
    } else {
        w.Put16(static_cast<uint16_t>(c.values.size()));
    }
    for (uint16_t p : c.places)
        w.Put16(p);
    w.Align(4);
    return at;
}

std::string WriteC(const Channel &c) {
    std::ostringstream s;
    const std::vector<uint8_t> data = EncodeDelta(c.values, c.bits);
    s << "/* " << c.name << ": " << TypeName(c.type) << ", " << c.values.size()
      << (Keyed(c.type) ? " keys" : " frames") << " at " << c.bits
      << " bits; written by the channel writer. */\n";
    s << "unsigned char " << c.name << "_data[] __attribute__((aligned(4))) = {";
    for (size_t i = 0; i < data.size(); ++i)
        s << (i % 16 ? " " : "\n    ") << static_cast<unsigned int>(data[i]) << ",";
    s << "\n};\n";
    if (Keyed(c.type)) {
        s << "unsigned short " << c.name << "_times[] __attribute__((aligned(4))) = {";
        for (uint16_t t : c.keyTimes)
            s << t << ", ";
        s << "};\n";
    }
    s << "struct {\n    unsigned short type, check;\n    void *data;\n";
    if (Keyed(c.type))
        s << "    void *times;\n";
    s << "    unsigned short count;\n";
    if (!c.places.empty())
        s << "    unsigned short places[" << c.places.size() << "];\n";
    s << "} " << c.name << " __attribute__((aligned(4))) = {" << c.type << ", " << c.checkSum << ", "
      << c.name << "_data, ";
    if (Keyed(c.type))
        s << c.name << "_times, ";
    s << c.values.size();
    if (!c.places.empty()) {
        s << ", {";
        for (uint16_t p : c.places)
            s << p << ", ";
        s << "}";
    }
    s << "};\n";
    return s.str();
}

bool ReadDescription(const std::vector<std::string> &lines, std::vector<Channel> &out, std::string &error) {
    Channel current;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, lines[i].find('#'));
        std::istringstream words(line);
        std::string op;
        if (!(words >> op))
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(i + 1) + ": " + what;
            return false;
        };
        if (op == "channel") {
            if (open)
                return fail("\"channel\" inside a channel");
            current = Channel();
            std::string type, key;
            if (!(words >> current.name >> type))
                return fail("\"channel\" takes a name and a type");
            current.type = 0;
            for (uint16_t t : {DeltaLerp, DeltaQuat, KeyLerp, KeyQuat})
                if (type == TypeName(t))
                    current.type = t;
            if (!current.type)
                return fail("no channel type \"" + type + "\"");
            while (words >> key) {
                std::string value;
                if (!(words >> value))
                    return fail("\"" + key + "\" takes a value");
                const unsigned long v = std::strtoul(value.c_str(), nullptr, 0);
                if (key == "check")
                    current.checkSum = static_cast<uint16_t>(v);
                else if (key == "bits")
                    current.bits = static_cast<int>(v);
                else
                    return fail("no channel setting \"" + key + "\"");
            }
            open = true;
        } else if (!open) {
            return fail("\"" + op + "\" outside a channel");
        } else if (op == "places" || op == "keys") {
            long v;
            while (words >> v) {
                if (v < 0 || v > 0xFFFF)
                    return fail("a place or key time is not 0 to 65535");
                (op == "places" ? current.places : current.keyTimes).push_back(static_cast<uint16_t>(v));
            }
        } else if (op == "frame") {
            std::vector<float> values;
            float v;
            while (words >> v)
                values.push_back(v);
            current.values.push_back(values);
        } else if (op == "end") {
            const std::string fault = CheckChannel(current);
            if (!fault.empty())
                return fail("channel \"" + current.name + "\": " + fault);
            out.push_back(current);
            open = false;
        } else {
            return fail("cannot read \"" + op + "\"");
        }
        if ((op == "places" || op == "keys" || op == "frame") && !words.eof())
            return fail("a value that is not a number");
    }
    if (open) {
        error = "channel \"" + current.name + "\" is not closed with \"end\"";
        return false;
    }
    return true;
}

} // namespace AnimChannel

/*
 * Turns a text description of effect graphs into the binary form, or builds that form from
 * sections made in code. CompileDescription parses line by line into six Section values and hands
 * them to Build, which writes the counts, the records and last the total size. Parsing stops at
 * the first bad line with a numbered message.
 */
#include "tools/lib/FxWriter.hpp"

#include <cstdlib>
#include <map>
#include <sstream>

namespace Fx {

namespace {

// Record size in bytes by module type, so the entries must stay in the order of ModuleType. Build
// indexes this table with m.type unchecked, so a type has to lie between 0 and 9.
constexpr int kLength[10] = {4, 8, 4, 4, 8, 8, 4, 8, 4, 4};

void Put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 3; i >= 0; --i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Overwrites two bytes that must exist already, high byte first; a negative value is stored in
// two's complement, so -2 becomes FF FE.
void Put16At(std::vector<uint8_t> &v, size_t at, int x) {
    v[at] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
    v[at + 1] = static_cast<uint8_t>(x);
}

} // namespace

std::vector<uint8_t> Build(const Section sections[6]) {
    // Bytes 4 to 7 hold the place of the total size, which is known only at the end. With 24 bytes
    // of module counts and 24 of connection counts, the header comes to 56.
    std::vector<uint8_t> out = {'F', 'X', 1, 0, 0, 0, 0, 0};
    for (int s = 0; s < 6; ++s)
        Put32(out, static_cast<uint32_t>(sections[s].modules.size()));
    for (int s = 0; s < 6; ++s)
        Put32(out, static_cast<uint32_t>(sections[s].connections.size()));
    for (int s = 0; s < 6; ++s) {
        for (const Module &m : sections[s].modules) {
            const size_t at = out.size();
            // The new record is zeroed, so bytes that no case below writes, such as 2 and 3 of a
            // LOWRC or 6 and 7 of an ECHO, are stored as 0.
            out.resize(at + static_cast<size_t>(kLength[m.type]), 0);
            out[at] = static_cast<uint8_t>(m.type);
            out[at + 1] = static_cast<uint8_t>(m.head);
            switch (m.type) {
            case LOWRC:
            case BANDFIR:
                Put16At(out, at + 4, m.p[0]);
                Put16At(out, at + 6, m.p[1]);
                break;
            case RESON:
                Put16At(out, at + 2, m.p[0]);
                Put16At(out, at + 4, m.p[1]);
                Put16At(out, at + 6, m.p[2]);
                break;
            case ECHO:
                Put16At(out, at + 2, m.p[0]);
                Put16At(out, at + 4, m.p[1]);
                break;
            case LOWFIR:
            case HIGHFIR:
            case AMP:
                Put16At(out, at + 2, m.p[0]);
                break;
            default:
                break;
            }
        }
        // A connection takes 12 bytes: two 32-bit module indices, the output, the input and two
        // zero bytes.
        for (const Connection &c : sections[s].connections) {
            Put32(out, c.from);
            Put32(out, c.to);
            out.push_back(static_cast<uint8_t>(c.output));
            out.push_back(static_cast<uint8_t>(c.input));
            out.push_back(0);
            out.push_back(0);
        }
    }
    // The size counts the header too: a single SOURCE module and no connections give 56 + 4 = 60,
    // stored as 00 00 00 3C.
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * (3 - i)));
    return out;
}

bool CompileDescription(const std::vector<std::string> &lines, std::vector<uint8_t> &bytes,
                        std::string &error) {
    // The position of a key in its list is its index in Module::p, so the lists must keep the
    // parameter order that Build writes. For reson, "bw" is found at 1, goes to p[1] and ends up
    // at byte 4 of the record.
    static const std::map<std::string, std::pair<int, std::vector<std::string>>> kinds = {
        {"source", {SOURCE, {}}},
        {"rc", {LOWRC, {"a", "g"}}},
        {"lowfir", {LOWFIR, {"f"}}},
        {"highfir", {HIGHFIR, {"f"}}},
        {"bandfir", {BANDFIR, {"low", "high"}}},
        {"reson", {RESON, {"f", "bw", "g"}}},
        {"amp", {AMP, {"g"}}},
        {"echo", {ECHO, {"fb", "delay"}}},
        {"mixer", {MIXER, {}}},
        {"split", {SPLIT, {}}}};
    Section sections[6];
    int current = -1;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::istringstream words(lines[n]);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(n + 1) + ": " + what;
            return false;
        };
        if (op == "section") {
            if (!(words >> current) || current < 1 || current > 6)
                return fail("expected \"section S\" with S from 1 to 6");
            // Kept zero-based from here on. Naming a section again goes on adding to it.
            --current;
            continue;
        }
        if (current < 0)
            return fail("a statement before the first section");
        if (op == "module") {
            std::string kind;
            words >> kind;
            const auto k = kinds.find(kind);
            if (k == kinds.end())
                return fail("unknown module \"" + kind + "\"");
            Module m;
            m.type = k->second.first;
            std::string word;
            while (words >> word && word[0] != '#') {
                const size_t eq = word.find('=');
                if (eq == std::string::npos)
                    return fail("\"" + word + "\" is not key=value");
                const std::string key = word.substr(0, eq);
                char *end = nullptr;
                // Base 0 lets a value be decimal, hexadecimal with 0x or octal with a leading 0.
                // The range is signed, so 0xFFFF is refused and -1 is the way to get those bits.
                const long value = std::strtol(word.c_str() + eq + 1, &end, 0);
                if (!end || *end || value < -32768 || value > 32767)
                    return fail("\"" + word + "\" has no 16-bit number");
                // "head" is accepted for every kind, so it is taken out before the search through
                // the kind's own keys.
                if (key == "head") {
                    m.head = static_cast<int>(value);
                    continue;
                }
                size_t i = 0;
                while (i < k->second.second.size() && k->second.second[i] != key)
                    ++i;
                if (i == k->second.second.size())
                    return fail("module " + kind + " has no key \"" + key + "\"");
                m.p[i] = static_cast<int>(value);
            }
            sections[current].modules.push_back(m);
            continue;
        }
        if (op == "connect") {
            std::string a, b;
            Connection c;
            char dot1 = 0, dot2 = 0;
            if (!(words >> a >> b))
                return fail("expected \"connect FROM.OUTPUT TO.INPUT\"");
            std::istringstream pa(a), pb(b);
            // The index is read as an integer, so reading stops at the dot: "2.1" gives module 2,
            // the dot, then output 1.
            if (!(pa >> c.from >> dot1 >> c.output) || !(pb >> c.to >> dot2 >> c.input) || dot1 != '.' ||
                dot2 != '.')
                return fail("expected \"connect FROM.OUTPUT TO.INPUT\"");
            sections[current].connections.push_back(c);
            continue;
        }
        return fail("unknown statement \"" + op + "\"");
    }
    // Reached only when every line has parsed, so a failure leaves the caller's bytes as they
    // were.
    bytes = Build(sections);
    return true;
}

} // namespace Fx

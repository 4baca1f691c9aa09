/*
 * Compile turns source lines into key and text pairs, and Write lays such pairs out as a
 * little-endian table: header, optional index, language chunk. Sizes and offsets not known yet are
 * written as zero and patched through Put32 once the data exists. Compile refuses duplicate keys
 * but Write does not look for them, so texts built by hand need distinct keys when an index is
 * wanted.
 */
#include "tools/lib/LocaleWriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace LocaleWriter {

namespace {

// The four bytes must already exist, which is why Append32 resizes first.
void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Append32(std::vector<uint8_t> &out, uint32_t v) {
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, v);
}

// Turns one-, two- and three-byte sequences into one 16-bit unit each; four-byte ones fail, as
// their code points would not fit. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
bool DecodeUtf8(const std::string &s, std::u16string &out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            return false;
        }
        // Catches a sequence cut off by the end of the string before its later bytes are read.
        if (i + extra >= s.size() + (extra ? 0 : 1))
            return false;
        for (int k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += 1 + extra;
        // i is already past the backslash, so s[i] is the escaped letter. A backslash before
        // anything else stays in the text.
        if (cp == '\\' && i < s.size() && (s[i] == 'n' || s[i] == '\\')) {
            out.push_back(s[i] == 'n' ? u'\n' : u'\\');
            ++i;
            continue;
        }
        out.push_back(static_cast<char16_t>(cp));
    }
    return true;
}

} // namespace

std::vector<uint8_t> Write(const std::vector<Text> &texts, bool withIndex, uint16_t languageId) {
    std::vector<Text> sorted = texts;
    if (withIndex)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Text &a, const Text &b) { return a.Key < b.Key; });
    const uint32_t count = static_cast<uint32_t>(sorted.size());
    const uint32_t headerSize = 16 + 4;
    std::vector<uint8_t> out(headerSize);
    Put32(out, 0, kHeaderChunkId);
    Put32(out, 4, headerSize);
    Put32(out, 8, withIndex ? 1 : 0);
    out[12] = 1;
    out[13] = 0;
    out[14] = static_cast<uint8_t>(languageId);
    out[15] = static_cast<uint8_t>(languageId >> 8);
    if (withIndex) {
        Append32(out, kIndexChunkId);
        Append32(out, 16 + 4 * count);
        Append32(out, count);
        Append32(out, 0);
        // Key in the low half, position in the high half: key 7 at position 2 gives 0x00020007.
        // The texts below must follow the same sorted order.
        for (uint32_t i = 0; i < count; ++i)
            Append32(out, uint32_t(sorted[i].Key) | i << 16);
    }
    const size_t language = out.size();
    Put32(out, 16, static_cast<uint32_t>(language));
    Append32(out, kLanguageChunkId);
    Append32(out, 0);
    Append32(out, languageId);
    Append32(out, count);
    const size_t offsets = out.size();
    out.resize(out.size() + 4 * count);
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets count from the start of the language chunk, so with 3 texts the first is 16 + 12
        // = 28.
        Put32(out, offsets + 4 * i, static_cast<uint32_t>(out.size() - language));
        for (char16_t c : sorted[i].Value) {
            out.push_back(static_cast<uint8_t>(c));
            out.push_back(static_cast<uint8_t>(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    Put32(out, language + 4, static_cast<uint32_t>(out.size() - language));
    return out;
}

bool Compile(const std::string &source, std::vector<Text> &texts, std::string &error) {
    std::istringstream in(source);
    std::string line;
    int number = 0;
    texts.clear();
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find(" = ");
        char *end = nullptr;
        const long key = eq == std::string::npos ? -1 : std::strtol(line.c_str(), &end, 10);
        // strtol has to stop exactly at the separator, so "12x = a" is refused. Only the first " =
        // " splits; later ones belong to the text.
        if (eq == std::string::npos || key < 0 || key > 0xFFFF || end != line.c_str() + eq) {
            error = "line " + std::to_string(number) + ": not \"KEY = text\"";
            return false;
        }
        Text t;
        t.Key = static_cast<uint16_t>(key);
        if (!DecodeUtf8(line.substr(eq + 3), t.Value)) {
            error = "line " + std::to_string(number) + ": bad UTF-8";
            return false;
        }
        for (const Text &other : texts)
            if (other.Key == t.Key) {
                error = "line " + std::to_string(number) + ": key " + std::to_string(key) + " twice";
                return false;
            }
        texts.push_back(std::move(t));
    }
    return true;
}

} // namespace LocaleWriter

/*
 * Builds language files from text sources: lines are parsed into labels, all labels of a language
 * are counted into one histogram, and each category is packed with it into a chunk. MakeHistogram
 * and Pack must agree on folding and on the code layout, since one assigns the entries that the
 * other searches. Entries 128 to 255 are one-byte codes or page selectors, and entries from 256 on
 * are reached through a selector and a second byte. Functions that can fail return false and leave
 * a message in error, to which the callers in MakeLanguageFiles add the source or language name.
 */
#include "tools/lib/LanguageWriter.hpp"

#include "tools/lib/ChunkWriter.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace LanguageWriter {

namespace {

// Pages 0 and 1 would be entries 0 to 255, which are the single bytes themselves, so two-byte
// codes begin at entry 256.
constexpr int kFirstPage = 2;
// 3072 / 128 - 2 leaves 22 pages.
constexpr int kMaxPages = kHistogramEntries / 128 - kFirstPage;

// What the game's packer does first: the top of the range folds down.
char16_t Folded(char16_t c) {
    // Maps 0xFF80-0xFFFF onto 0x80-0xFF. Counting and packing both go through this, so a folded
    // character finds the entry made for it.
    return c > 0xFF7F ? static_cast<char16_t>(c - 0xFF00) : c;
}

// The carriage return is trimmed too, so sources with CRLF line ends read the same.
std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

// The arithmetic wraps at 32 bits, so "A" gives 0xFFFFFFFF * 33 + 65 = 32. Bytes are taken as
// unsigned, which keeps names with bytes above 0x7F independent of the sign of char.
uint32_t LabelHash(const std::string &name) {
    uint32_t h = 0xFFFFFFFFu;
    for (unsigned char c : name)
        h = h * 33u + c;
    return h;
}

Label MakeLabel(const std::string &name, const std::u16string &text) {
    return Label{name, LabelHash(name), text};
}

Label MakeLabel(uint32_t hash, const std::u16string &text) {
    return Label{"", hash, text};
}

// A character without a code is left out and the rest is still packed, so out is filled even when
// the result is false. A zero character ends the text; LanguagePayload appends the terminator.
bool Histogram::Pack(const std::u16string &text, std::string &out) const {
    out.clear();
    bool ok = true;
    for (char16_t raw : text) {
        const char16_t c = Folded(raw);
        if (c == 0)
            break;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // Selector entries hold page numbers far below 0x80, so this search cannot take one for a
        // character.
        int k = 128;
        while (k < NumEntries && Entries[k] != c)
            ++k;
        if (k >= NumEntries) {
            ok = false;
            continue;
        }
        if (k < 256) {
            out += static_cast<char>(k);
            continue;
        }
        // Finds the byte whose entry names the page. Entry 300 is on page 2 at place 44, so it
        // packs as the selector of page 2 followed by 0x80 + 44 = 0xAC.
        int j = 128;
        while (j < 256 && Entries[j] != k / 128)
            ++j;
        if (j >= 256) {
            ok = false;
            continue;
        }
        out += static_cast<char>(j);
        out += static_cast<char>(0x80 + k % 128);
    }
    return ok;
}

bool MakeHistogram(const std::vector<std::vector<Label>> &tables, Histogram &out, std::string &error) {
    out = Histogram{};
    // An ordered map, so that equally frequent characters stay in code order through the stable
    // sort and the same texts give the same histogram.
    std::map<char16_t, long> counts;
    for (const std::vector<Label> &table : tables)
        for (const Label &label : table)
            for (char16_t raw : label.Text) {
                const char16_t c = Folded(raw);
                if (c >= 0x80)
                    counts[c] += 1;
            }
    // Characters of 0x80-0xFF keep their own byte.
    std::vector<bool> taken(256, false);
    std::vector<std::pair<char16_t, long>> others;
    for (const auto &[c, n] : counts) {
        if (c < 256) {
            out.Entries[c] = c;
            taken[c] = true;
        } else {
            others.push_back({c, n});
        }
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    // Byte codes not claimed by a character of 0x80-0xFF, in rising order.
    std::vector<int> free;
    for (int b = 128; b < 256; ++b)
        if (!taken[b])
            free.push_back(b);
    int pages = 0;
    // Each page costs one free byte and brings 128 codes. With 128 free bytes and 200 characters
    // one page is enough: 127 + 128 = 255. Then 127 characters get one byte and the other 73 fill
    // entries 256 to 328.
    while (static_cast<int>(others.size()) > static_cast<int>(free.size()) - pages + pages * 128) {
        if (++pages > kMaxPages || pages > static_cast<int>(free.size())) {
            error = std::to_string(counts.size()) + " different characters are more than a histogram holds";
            return false;
        }
    }
    const int oneByte = static_cast<int>(free.size()) - pages;
    // The last free bytes select the pages.
    for (int p = 0; p < pages; ++p)
        out.Entries[free[static_cast<size_t>(oneByte + p)]] = static_cast<uint16_t>(kFirstPage + p);
    // The highest used entry must count kept bytes and selectors as well as the codes given out
    // below. Text with no character from 0x80 up leaves it at 127, so NumEntries becomes 128.
    int highest = 127;
    for (int b = 128; b < 256; ++b)
        if (out.Entries[b])
            highest = b;
    for (size_t i = 0; i < others.size(); ++i) {
        // The others are sorted by falling count, so the most frequent take the single bytes and
        // the rest run through the pages without gaps.
        int entry;
        if (static_cast<int>(i) < oneByte)
            entry = free[i];
        else
            entry = kFirstPage * 128 + static_cast<int>(i) - oneByte;
        out.Entries[entry] = others[i].first;
        highest = std::max(highest, entry);
    }
    // Pack searches only below this bound.
    out.NumEntries = highest + 1;
    return true;
}

bool LanguagePayload(const std::string &category, const std::vector<Label> &labels,
                     const Histogram &histogram, std::vector<uint8_t> &out, std::string &error) {
    if (category.size() > static_cast<size_t>(kCategoryNameSize)) {
        error = "category \"" + category + "\" is longer than 16 characters";
        return false;
    }
    // Sorts pointers, so the caller's labels keep their order and are not copied.
    std::vector<const Label *> sorted;
    for (const Label &l : labels)
        sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Label *a, const Label *b) { return a->Hash < b->Hash; });
    // After sorting, equal hashes are neighbours, so one pass finds every clash.
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->Hash == sorted[i - 1]->Hash) {
            error = "labels \"" + sorted[i - 1]->Name + "\" and \"" + sorted[i]->Name + "\" have one hash";
            return false;
        }
    ChunkWriter w;
    // Three 32-bit numbers and 16 bytes of category name come before the table. The resize below
    // brings the header to exactly this length, so the records start where the offset says.
    const uint32_t tablePos = 28;
    // Each record takes 8 bytes; with three labels the strings begin at 28 + 24 = 52.
    const uint32_t stringsPos = tablePos + 8 * static_cast<uint32_t>(sorted.size());
    w.WriteU32(static_cast<uint32_t>(sorted.size()));
    w.WriteU32(tablePos);
    w.WriteU32(stringsPos);
    w.WriteString(category, kCategoryNameSize + 1);
    w.MutableBytes().resize(tablePos);
    std::string strings;
    for (const Label *l : sorted) {
        std::string packed;
        if (!histogram.Pack(l->Text, packed)) {
            error = "the text of \"" + (l->Name.empty() ? std::to_string(l->Hash) : l->Name) +
                    "\" has a character the histogram lacks";
            return false;
        }
        w.WriteU32(l->Hash);
        // The offset counts from the start of the strings, not of the payload. If the first text
        // packs to 5 bytes, the second starts at 6.
        w.WriteU32(static_cast<uint32_t>(strings.size()));
        strings += packed;
        strings += '\0';
    }
    w.Write(strings.data(), strings.size());
    out = w.Bytes();
    return true;
}

bool AddLanguageChunk(ChunkWriter &w, const std::string &category, const std::vector<Label> &labels,
                      const Histogram &histogram, std::string &error) {
    std::vector<uint8_t> payload;
    // The payload is finished before the writer is touched, so a failure adds nothing to it.
    if (!LanguagePayload(category, labels, histogram, payload, error))
        return false;
    w.AlignChunk(16);
    w.AddChunk(kLanguageChunk, payload);
    return true;
}

void AddHistogramChunk(ChunkWriter &w, const Histogram &histogram) {
    w.AlignChunk(16);
    w.BeginChunk(kHistogramChunk);
    w.WriteI32(histogram.NumEntries);
    // The whole table is written however few entries are used, so the chunk's size does not depend
    // on NumEntries.
    for (uint16_t e : histogram.Entries)
        w.WriteU16(e);
    w.EndChunk();
}

bool FromUtf8(const std::string &utf8, std::u16string &out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // A stray continuation byte or the lead of a four-byte sequence gives -1 and is refused.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= utf8.size()))
            return false;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1Fu) : (b & 0x0Fu);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 =
            // 0x416.
            c = (c << 6) | (n & 0x3Fu);
        }
        out += static_cast<char16_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// The result is dropped, so bad input yields the characters before the first bad sequence.
std::u16string FromUtf8(const std::string &utf8) {
    std::u16string out;
    FromUtf8(utf8, out);
    return out;
}

// Appends to labels; when a line fails, the labels of the lines before it remain.
bool ReadSource(const std::string &source, std::vector<Label> &labels, std::string &error) {
    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Only the first '=' separates, so the text may contain more of them. Without one the name
        // is empty and the line is refused before eq is used again.
        const size_t eq = trimmed.find('=');
        const std::string name = eq == std::string::npos ? std::string() : Trim(trimmed.substr(0, eq));
        if (name.empty()) {
            error = "line " + std::to_string(number) + ": not \"LABEL = text\"";
            return false;
        }
        std::string text;
        const std::string raw = Trim(trimmed.substr(eq + 1));
        for (size_t i = 0; i < raw.size(); ++i) {
            // Other backslash pairs, and a backslash at the very end, stay as written. Skipping
            // the second character keeps "\\\\n" from being read as a line break.
            if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
                text += raw[i + 1] == 'n' ? '\n' : '\\';
                ++i;
            } else {
                text += raw[i];
            }
        }
        Label label;
        // A bare "0x" is too short for a hash and counts as an ordinary name.
        if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
            char *end = nullptr;
            const unsigned long hash = std::strtoul(name.c_str(), &end, 16);
            if (!end || *end || hash > 0xFFFFFFFFul) {
                error = "line " + std::to_string(number) + ": \"" + name + "\" is not a hash";
                return false;
            }
            label.Hash = static_cast<uint32_t>(hash);
        } else {
            label.Name = name;
            label.Hash = LabelHash(name);
        }
        if (!FromUtf8(text, label.Text)) {
            error = "line " + std::to_string(number) + ": the text is not UTF-8 of 16-bit characters";
            return false;
        }
        labels.push_back(std::move(label));
    }
    return true;
}

bool MakeLanguageFiles(const std::map<std::string, std::string> &sources,
                       std::map<std::string, std::vector<uint8_t>> &files, std::string &error) {
    std::map<std::string, std::map<std::string, std::vector<Label>>> languages;
    for (const auto &[name, text] : sources) {
        // The first underscore separates, so a category may contain further ones but a language
        // may not.
        const size_t cut = name.find('_');
        if (cut == std::string::npos || cut == 0 || cut + 1 == name.size()) {
            error = name + ": not named <LANGUAGE>_<CATEGORY>";
            return false;
        }
        std::vector<Label> labels;
        if (!ReadSource(text, labels, error)) {
            error = name + ": " + error;
            return false;
        }
        languages[name.substr(0, cut)][name.substr(cut + 1)] = std::move(labels);
    }
    for (const auto &[language, categories] : languages) {
        if (!categories.count("GLOBAL")) {
            error = language + ": no GLOBAL source to carry the histogram";
            return false;
        }
        std::vector<std::vector<Label>> all;
        for (const auto &entry : categories)
            all.push_back(entry.second);
        // One histogram over all categories, because the files without their own copy are packed
        // with it too.
        Histogram histogram;
        if (!MakeHistogram(all, histogram, error)) {
            error = language + ": " + error;
            return false;
        }
        for (const auto &[category, labels] : categories) {
            ChunkWriter w;
            if (category == "GLOBAL")
                AddHistogramChunk(w, histogram);
            if (!AddLanguageChunk(w, category, labels, histogram, error)) {
                error = language + "_" + category + ": " + error;
                return false;
            }
            // Files are stored as they are made, so a later failure leaves the earlier ones in the
            // map.
            files["LANGUAGES/" + language + "_" + category + ".BIN"] = w.Bytes();
        }
    }
    return true;
}

std::vector<uint8_t> Utf16File(const std::u16string &text, bool bigEndian, bool byteOrderMark) {
    std::vector<uint8_t> out;
    auto put = [&](char16_t c) {
        const uint8_t hi = static_cast<uint8_t>(c >> 8), lo = static_cast<uint8_t>(c);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    // The mark goes through the same byte order as the text: FE FF for big-endian, FF FE for
    // little-endian.
    if (byteOrderMark)
        put(0xFEFF);
    for (char16_t c : text)
        put(c);
    return out;
}

} // namespace LanguageWriter

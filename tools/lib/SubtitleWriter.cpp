/*
 * Converts subtitle descriptions to timed entries and those entries to the bytes of a timing file.
 * ParseDescription checks the text and rounds times to tenths of a second; Write only serialises,
 * so a list built by hand must already be in time order.
 */
#include "tools/lib/SubtitleWriter.hpp"

#include "tools/lib/LanguageWriter.hpp"

#include <cmath>
#include <sstream>

namespace SubtitleWriter {

std::vector<uint8_t> Write(const std::vector<Entry> &entries, bool terminate) {
    std::vector<uint8_t> out;
    auto put = [&](uint16_t tenths, uint32_t key) {
        out.push_back(static_cast<uint8_t>(tenths));
        out.push_back(static_cast<uint8_t>(tenths >> 8));
        out.push_back(0);
        out.push_back(0);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(key >> (8 * i)));
    };
    for (const Entry &e : entries)
        put(e.Tenths, e.Key);
    if (terminate)
        put(0xFFFF, 0);
    return out;
}

bool ParseDescription(const std::vector<std::string> &lines, std::vector<Entry> &entries,
                      std::string &error) {
    entries.clear();
    int n = 0;
    for (const std::string &raw : lines) {
        ++n;
        std::istringstream in(raw.substr(0, raw.find('#')));
        double seconds = 0.0;
        std::string label;
        // The failed read of a number may mean an empty line or a wrong one. Reading the text
        // again as a word tells them apart: a line with nothing before '#' is skipped.
        if (!(in >> seconds)) {
            std::string rest;
            if (std::istringstream(raw.substr(0, raw.find('#'))) >> rest) {
                error = "line " + std::to_string(n) + ": \"" + raw + "\" is not a time and a label";
                return false;
            }
            continue;
        }
        // The limit keeps the rounded time at 65534 or below, since 65535 (0xFFFF) marks the end
        // of the file.
        if (!(in >> label) || seconds < 0.0 || seconds >= 6553.4) {
            error = "line " + std::to_string(n) + ": \"" + raw + "\" is not a time and a label";
            return false;
        }
        Entry e;
        // Rounds to the nearest tenth: 12.34 seconds becomes 123.
        e.Tenths = static_cast<uint16_t>(std::lround(seconds * 10.0));
        // "NULL" is the key of the string that clears the line.
        e.Key = label == "NULL" ? 0x001A20BAu : LanguageWriter::LabelHash(label);
        // Compared after rounding, and equal times are allowed. Entries accepted before the error
        // stay in the list.
        if (!entries.empty() && e.Tenths < entries.back().Tenths) {
            error = "line " + std::to_string(n) + ": the time goes back";
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

} // namespace SubtitleWriter

#pragma once
// Writes subtitle timing files: 8-byte entries {tenths of a second, 2 bytes
// of padding, string key}, little-endian, ended by an entry of time 0xFFFF.

#include <cstdint>
#include <string>
#include <vector>

namespace SubtitleWriter {

struct Entry {
    uint16_t Tenths = 0;
    uint32_t Key = 0;
};

// The entries and the end entry (left out with `terminate` false, for
// damaged files in tests).
std::vector<uint8_t> Write(const std::vector<Entry> &entries, bool terminate = true);

// A description, one subtitle a line ('#' starts a comment):
//   SECONDS LABEL      the label's text from that time on (LABEL NULL clears)
// Times must not go back. False with the problem.
bool ParseDescription(const std::vector<std::string> &lines, std::vector<Entry> &entries, std::string &error);

} // namespace SubtitleWriter

// Generated from the character tables of the Shift-JIS conversion and the
// argument types of formatted texts. Do not edit.

#pragma once

#include <cstdint>

namespace Ovurmc {

struct SjisPair {
    uint16_t sjis;
    uint16_t ascii;
};

// Single characters: Shift-JIS code, ASCII code.
inline constexpr SjisPair ascii_special[33] = {
    {0x8140, 0x20},
    {0x8149, 0x21},
    {0x8168, 0x22},
    {0x8194, 0x23},
    {0x8190, 0x24},
    {0x8193, 0x25},
    {0x8195, 0x26},
    {0x8166, 0x27},
    {0x8169, 0x28},
    {0x816A, 0x29},
    {0x8196, 0x2A},
    {0x817B, 0x2B},
    {0x8143, 0x2C},
    {0x817C, 0x2D},
    {0x8144, 0x2E},
    {0x815E, 0x2F},
    {0x8146, 0x3A},
    {0x8147, 0x3B},
    {0x8171, 0x3C},
    {0x8181, 0x3D},
    {0x8172, 0x3E},
    {0x8148, 0x3F},
    {0x8197, 0x40},
    {0x816D, 0x5B},
    {0x818F, 0x5C},
    {0x816E, 0x5D},
    {0x814F, 0x5E},
    {0x8151, 0x5F},
    {0x8165, 0x60},
    {0x816F, 0x7B},
    {0x8162, 0x7C},
    {0x8170, 0x7D},
    {0x8150, 0x7E},
};

// Runs: first Shift-JIS code, first ASCII code; kAsciiRunLength the run sizes.
inline constexpr SjisPair ascii_table[3] = {
    {0x824F, 0x30},
    {0x8260, 0x41},
    {0x8281, 0x61},
};
inline constexpr uint8_t kAsciiRunLength[3] = {10, 26, 26};

enum ArgKind { kArgNone = 0, kArgInt, kArgChar, kArgPointer };

struct ArgType {
    char type;
    ArgKind kind;
};

// The type characters of a formatted text and what each takes.
inline constexpr ArgType kArgTypes[4] = {
    {'d', kArgInt},
    {'c', kArgChar},
    {'p', kArgPointer},
    {'s', kArgPointer},
};

} // namespace Ovurmc

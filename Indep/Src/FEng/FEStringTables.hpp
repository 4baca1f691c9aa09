#pragma once
// Generated from the engine's design tables by a table extraction script;
// do not edit by hand. The tests check it against the known values.

struct FESpecialColorCharacter {
    const char *Name;
    unsigned short Code;
};

constexpr FESpecialColorCharacter SpecialColorCharacters[13] = {
    {"cmod", 0xC100},
    {"cset", 0xC200},
    {"cseta", 0xC300},
    {"cadd", 0xC400},
    {"wa", 0x8600},
    {"sr", 0x8700},
    {"sg", 0x8800},
    {"sb", 0x8900},
    {"r", 0x8100},
    {"g", 0x8200},
    {"b", 0x8300},
    {"a", 0x8400},
    {"w", 0x8500},
};

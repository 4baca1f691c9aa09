#pragma once
// Name hashes of the interface-package engine. Every front-end name
// (package, object, script, message) is keyed by FEHashUpper, which folds
// only the ASCII letters; bytes above 0x7F are hashed as unsigned values.

unsigned int FEHash(const char *name);
unsigned int FEHashUpper(const char *name);

// 'a'-'z' to 'A'-'Z'; every other byte unchanged (no locale).
inline unsigned char FEUpperCase(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Upper-cased bytes compared up to the first difference or the end of a;
// the difference of the two bytes taken as signed 8-bit values.
int FEStricmp(const char *a, const char *b);

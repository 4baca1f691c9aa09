#pragma once
// The base library's string and memory routines. Upper-casing maps only
// 'a'-'z'; the C locale never enters.

#include <cstddef>
#include <cstring>

int bStrLen(const char *s);
int bStrLen(const unsigned short *s);
char *bStrCpy(char *dest, const char *src);
unsigned short *bStrCpy(unsigned short *dest, const unsigned short *src);
unsigned short *bStrCpy(unsigned short *dest, const char *src);
char *bStrNCpy(char *dest, const char *src, int n);
unsigned short *bStrNCpy(unsigned short *dest, const unsigned short *src, int n);
char *bSafeStrCpy(char *dest, const char *src, int size);
template <std::size_t N> char *bSafeStrCpy(char (&dest)[N], const char *src) {
    return bSafeStrCpy(dest, src, static_cast<int>(N));
}
char *bStrCat(char *dest, const char *a, const char *b);
int bStrCmp(const char *a, const char *b);
int bStrICmp(const char *a, const char *b);
int bStrNCmp(const char *a, const char *b, int n);
int bStrNICmp(const char *a, const char *b, int n);
const char *bStrChr(const char *s, int c);
char *bStrChr(char *s, int c);
const char *bStrStr(const char *s, const char *t);
const char *bStrIStr(const char *s, const char *t);
char *bToUpper(char *s);
char *bToLower(char *s);
int bStrToLong(const char *s);
float bStrToFloat(const char *s, const char **end = nullptr);
bool bMatchNameWithWildcard(const char *pattern, const char *name);

inline char bUpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c & ~0x20) : c;
}

// Plain copy and fill; the C library's routines already use the widest
// aligned stores the processor has.
inline void *bMemCpy(void *dest, const void *src, int n) {
    return std::memcpy(dest, src, n > 0 ? static_cast<std::size_t>(n) : 0);
}
inline void *bMemSet(void *dest, int byte, int n) {
    return std::memset(dest, byte, n > 0 ? static_cast<std::size_t>(n) : 0);
}
inline void *bMemZero(void *dest, int n) {
    return bMemSet(dest, 0, n);
}
// Safe for any overlap of the two ranges.
inline void *bOverlappedMemCpy(void *dest, const void *src, int n) {
    return std::memmove(dest, src, n > 0 ? static_cast<std::size_t>(n) : 0);
}
int bMemCmp(const void *a, const void *b, int n);

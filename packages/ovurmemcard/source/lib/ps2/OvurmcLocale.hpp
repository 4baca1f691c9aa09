#pragma once
// The library's texts: fetched by id through the game's text callback and
// filled in with arguments (%1 .. %8), into five rotating buffers.

#include <cstdint>

#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Ovurmc {
namespace Locale {

constexpr int kBufferCount = 5;
constexpr int kBufferChars = 1024;

void SetLocaleGetStrCallback(LocaleCallback callback);
LocaleCallback GetLocaleGetStrCallback();

// The text of strID with the arguments that parameterTypes names ('d' an
// int, 'c' a char, 'p' and 's' a pointer; 's' texts are 16-bit), or null
// when the callback has none. The text stays valid until five more are
// formatted; it is cut at 1,023 characters.
const char16_t *GetString(int strID, const char *parameterTypes, ...);

// Bytes to 16-bit characters; "\x" and four lower-case hex digits make one
// character. dst needs strlen(src) + 1 units.
void ConvertAsciiToUnicode(const char *src, unsigned short *dst);
int GetWstrLength(const char16_t *s);

// The buffer the next text goes to (0 .. 4).
int GetBufferIndex();

} // namespace Locale
} // namespace Ovurmc

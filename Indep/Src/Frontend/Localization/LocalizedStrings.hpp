#pragma once
// Texts by label hash in the current language, from the loaded language
// tables. Texts are packed (see PackedStringToWideString).

#include <cstddef>

namespace Localize {

bool DoesStringExist(unsigned int hash);
// The text of the hash, else the "DEBUG_UNLOCALIZED" text; an empty text
// when neither is loaded (never null).
const char *GetLocalizedString(unsigned int hash);
// Copies the text of the hash (as above) into out, cut to max - 1 bytes,
// padded with 0 and always terminated.
void GetLocalizedString(char *out, unsigned int max, unsigned int hash);
// 1 and the unpacked text, or 0 and out unchanged when there is none.
int GetLocalizedWideString(short *out, int maxChars, unsigned int hash);

// Fills a localised text's "%s" with text and "%d"/"%i" with number ("%%"
// is a percent sign). Nothing else in the text is interpreted: texts come
// from data and are never handed to a formatter. Always terminates out.
void SubstituteParams(char *out, size_t size, const char *text, const char *stringParam, int integerParam);

} // namespace Localize

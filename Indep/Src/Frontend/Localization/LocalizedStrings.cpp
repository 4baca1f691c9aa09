/*
 * Turns label hashes into text of the current language through the one LocalizerManager. The
 * lookups share Lookup, which falls back to the default text and reports the missing hash, so
 * callers differ just in how they receive the text: as a pointer, a byte copy or wide characters.
 * SubstituteParams stands apart and fills placeholders in a text it is given, without passing that
 * text to printf.
 */
#include "Frontend/Localization/LocalizedStrings.hpp"

#include "Frontend/Localization/Localize.hpp"
#include "Nokra/bPrintf.hpp"

#include <cstdio>
#include <cstring>

namespace Localize {

namespace {

// Each hash asked for that no loaded table holds is said once, so that a
// screen's missing texts can be found and added to the language files.
void ReportMissing(unsigned int hash) {
    static unsigned int reported[256];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (reported[i] == hash)
            return;
    if (count < 256)
        reported[count++] = hash;
    bPrintf("Localize: no text 0x%08X in the loaded %s tables; the missing-text marker shows\n", hash,
            GetLanguageName(GetCurrentLanguage()));
}

// The text of the hash, else the "DEBUG_UNLOCALIZED" text.
const char *Lookup(unsigned int hash) {
    Qiv::Localizer::LocalizerManager &localizer = GetLocalizer();
    // The first query refuses the default text, so that a miss can be noticed and reported; the
    // second, after the report, accepts it and may still give null.
    if (const char *text = localizer.GetPackedString(hash, false))
        return text;
    ReportMissing(hash);
    return localizer.GetPackedString(hash, true);
}

} // namespace

bool DoesStringExist(unsigned int hash) {
    return GetLocalizer().DoesStringExist(hash);
}

const char *GetLocalizedString(unsigned int hash) {
    const char *text = Lookup(hash);
    return text ? text : "";
}

void GetLocalizedString(char *out, unsigned int max, unsigned int hash) {
    if (!out || max == 0)
        return;
    const char *text = Lookup(hash);
    Qiv::Localizer::LocalizerManager::CopyString(out, text ? text : "", static_cast<int>(max));
    // Terminates the buffer whatever the length of the text; with max 1 the result is an empty
    // string.
    out[max - 1] = 0;
}

// A hash without a text still gives 1 when the default text is loaded, since Lookup returns that
// instead. maxChars counts 16-bit characters, not bytes.
int GetLocalizedWideString(short *out, int maxChars, unsigned int hash) {
    const char *text = Lookup(hash);
    if (!text || !out || maxChars <= 0)
        return 0;
    GetLocalizer().PackedToUCS2(reinterpret_cast<unsigned short *>(out), maxChars, text);
    return 1;
}

void SubstituteParams(char *out, size_t size, const char *text, const char *stringParam, int integerParam) {
    if (!out || size == 0)
        return;
    size_t n = 0;
    auto put = [&](const char *s, size_t len) {
        // The n + 1 keeps one byte free for the terminator: with size 4, three characters are
        // stored and the rest is dropped.
        for (size_t i = 0; i < len && n + 1 < size; ++i)
            out[n++] = s[i];
    };
    for (const char *p = text ? text : ""; *p; ++p) {
        // A '%' before any other character, or at the very end, is copied as it stands: in "50%"
        // p[1] is the terminator and no case matches.
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd' || p[1] == 'i' || p[1] == '%')) {
            if (p[1] == 's') {
                const char *s = stringParam ? stringParam : "";
                put(s, std::strlen(s));
            } else if (p[1] == '%') {
                put("%", 1);
            } else {
                char number[16];
                int len = std::snprintf(number, sizeof(number), "%d", integerParam);
                put(number, len > 0 ? static_cast<size_t>(len) : 0);
            }
            // Steps over the letter, and the loop's own increment then leaves the pair behind.
            ++p;
            continue;
        }
        put(p, 1);
    }
    out[n] = 0;
}

} // namespace Localize
